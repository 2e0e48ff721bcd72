// The PDO share table: an RTAPI segment through which ecatserver and the EtherCAT HAL driver exchange
// PDO entry values. The driver keeps one 16-byte record per mapped entry (key and current value) and
// applies the value of a record whose override bit is set to its output; the server reads the values
// and sets values and override bits for its clients. Byte 0 is a header byte; record k starts at
// 1 + 16 k, so no record is aligned and every record is copied before it is looked at.
#pragma once

#include <chrono>
#include <cstddef>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

struct myconfig_info;

namespace pdo_share {

// A hold of two driver periods of the given length.
std::function<void()> hold_for(std::chrono::nanoseconds period);

constexpr int kSegmentKey = 67601510;
constexpr uint8_t kOverride = 0x02;  // flags bit: apply this record's data to the output

#pragma pack(push, 1)
struct pdo_share_record {
  uint8_t flags;
  uint8_t master_index;
  uint8_t reserved0[2];
  uint16_t slave_position;
  uint16_t pdo_index;  // 0 ends the used records
  uint8_t pdo_subindex;
  uint8_t reserved1[3];
  uint32_t data;
};
#pragma pack(pop)
static_assert(sizeof(pdo_share_record) == 16);
static_assert(offsetof(pdo_share_record, master_index) == 1);
static_assert(offsetof(pdo_share_record, slave_position) == 4);
static_assert(offsetof(pdo_share_record, pdo_index) == 6);
static_assert(offsetof(pdo_share_record, pdo_subindex) == 8);
static_assert(offsetof(pdo_share_record, data) == 12);

constexpr size_t segment_bytes(int entries) { return 1 + 16 * static_cast<size_t>(entries); }

// The number of PDO entries mapped in a configuration table: over every configuration, sync manager
// and assigned PDO, the PDO's entry count. This sizes the table.
int mapped_entries(const myconfig_info* configs, int count);

// The identity of a record, bit for bit as the table holds it.
struct Key {
  uint8_t master_index = 0;
  uint16_t slave_position = 0;
  uint16_t pdo_index = 0;
  uint8_t pdo_subindex = 0;
  bool operator==(const Key& o) const {
    return master_index == o.master_index && slave_position == o.slave_position && pdo_index == o.pdo_index &&
           pdo_subindex == o.pdo_subindex;
  }
};

// A key from the signed fields of a request, bit for bit (an index of -24576 is 0xA000).
Key make_key(int8_t master_index, int16_t slave_position, int16_t pdo_index, int8_t pdo_subindex);

// One used record as read: its key, flags and value.
struct Entry {
  Key key;
  uint8_t flags = 0;
  uint32_t data = 0;
};

// The server's side of a mapped table of `entries` records. Every operation scans from record 0 and
// stops at the first record whose pdo_index is 0, or after `entries` records. Calls from several
// threads are serialised while they touch the table, not while a momentary write holds its override;
// the driver is ordered by fences around the server's stores.
class Table {
 public:
  // hold: waits while a momentary write keeps the override set; it must let the driver run two
  // periods (hold_for gives a sleep of two periods).
  Table(uint8_t* base, int entries, std::function<void()> hold);

  int entries() const { return entries_; }

  // Sets the header byte to 1, then copies the used records in table order.
  std::vector<Entry> snapshot();
  // The first used record with this key, or a record of zeros (whose key never matches a request).
  Entry read_one(const Key& key);
  // Momentary write to the first matching record: stores the value, sets the override, holds it for
  // two driver periods and clears it. Returns the header byte. Other calls run during the hold; the
  // override is cleared by the last momentary write that holds it, and stays when a forced write came
  // to the record during the hold.
  uint8_t write(const Key& key, uint32_t data);
  // As write, but the override stays set until released.
  uint8_t write_force(const Key& key, uint32_t data);
  // Clears the override of every matching record. Returns the header byte.
  uint8_t release(const Key& key);
  // The flags byte of the first matching record, -1 without one.
  int flags_of(const Key& key);
  // Clears the override of every used record. Returns the header byte.
  uint8_t release_all();

 private:
  uint8_t* record_at(int k) const { return base_ + 1 + 16 * static_cast<size_t>(k); }
  pdo_share_record copy_of(int k) const;
  int used() const;  // records before the end mark
  int first_match(const Key& key) const;
  void set_override(int k, bool on);
  void store_data(int k, uint32_t data);
  uint8_t header() const;

  uint8_t* base_;
  int entries_;
  std::function<void()> hold_;
  std::mutex lock_;
  std::vector<unsigned> holding_;  // per record: momentary writes holding its override now
  std::vector<uint32_t> forced_;   // per record: forced writes so far
};

// Stand-in of the HAL driver's side: writes the keys of its entries, and each period applies the
// value of every overridden record to its output (recorded) and publishes the value of every input,
// which changes from period to period. An output's value stays as last applied.
class DriverStandIn {
 public:
  struct Slot {
    Key key;
    bool input = false;
  };
  struct Applied {
    int record;
    uint32_t data;
    uint32_t period;  // the period's number: the first is 1
  };

  DriverStandIn(uint8_t* base, int entries);
  // Writes the keys (at most `entries`), every flag clear and every value 0, and the end mark after
  // the last one when there is room.
  void attach(const std::vector<Slot>& slots);
  // One driver period.
  void cycle();
  // Overrides applied so far, in order.
  std::vector<Applied> applied();
  // As applied, and forgets them (a long run keeps only what it has not taken yet).
  std::vector<Applied> take_applied();
  // Periods run to their end so far.
  uint32_t periods() const { return periods_.load(); }

 private:
  uint8_t* base_;
  int entries_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> values_;
  std::vector<Applied> applied_;
  std::mutex lock_;
  std::atomic<uint32_t> periods_{0};
};

// The driver's records for a configuration table: one per mapped entry, in the order mapped_entries
// counts them (configuration, sync manager, PDO, entry), keyed by master 0, the configuration's
// position and the entry's index and subindex; the entries of input sync managers are inputs.
std::vector<DriverStandIn::Slot> configured_slots(const myconfig_info* configs, int count);

}  // namespace pdo_share
