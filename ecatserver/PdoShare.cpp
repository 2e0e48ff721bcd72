/*
 * Exchanges PDO values with a driver through a memory block: a header byte, then 16-byte records,
 * ended early by a record whose pdo_index is 0. Table finds a record by its Key, stores a value
 * and sets kOverride; DriverStandIn::cycle then takes that value over instead of producing its
 * own. Each class has its own lock_, which orders its own calls only, so between the two sides the
 * order of writes matters: the data first, then the flag.
 */
#include "ecatserver/PdoShare.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <utility>

#include "ecatserver/CommandConfig.h"

namespace pdo_share {

int mapped_entries(const myconfig_info* configs, int count) {
  // Null configs count as none and give 0.
  int total = 0;
  for (int c = 0; configs != nullptr && c < count; ++c)
    for (const myconfig_sync& sync : configs[c].syncs)
      for (uint32_t p = 0; p < sync.pdo_count && p < static_cast<uint32_t>(kConfigPdosPerSync); ++p)
        total += sync.pdos[p].pdo_entry_count;
  return total;
}

Key make_key(int8_t master_index, int16_t slave_position, int16_t pdo_index, int8_t pdo_subindex) {
  // The signed arguments are reinterpreted as unsigned to match the record fields: a pdo_index of
  // -24576 becomes 40960, which is 0xA000.
  return Key{static_cast<uint8_t>(master_index), static_cast<uint16_t>(slave_position),
             static_cast<uint16_t>(pdo_index), static_cast<uint8_t>(pdo_subindex)};
}

namespace {

Key key_of(const pdo_share_record& r) { return Key{r.master_index, r.slave_position, r.pdo_index, r.pdo_subindex}; }

uint8_t load_byte(const uint8_t* at) { return __atomic_load_n(at, __ATOMIC_ACQUIRE); }
void store_byte(uint8_t* at, uint8_t v) { __atomic_store_n(at, v, __ATOMIC_RELEASE); }

}  // namespace

std::function<void()> hold_for(std::chrono::nanoseconds period) {
  // Two periods contain a whole driver period wherever the wait begins, as long as the driver
  // keeps its pace: 10 ms gives a 20 ms hold. The period is captured by value, so the callable can
  // outlive this call.
  return [period] { std::this_thread::sleep_for(2 * period); };
}

Table::Table(uint8_t* base, int entries, std::function<void()> hold)
    : base_(base),
      entries_(entries < 0 ? 0 : entries),
      hold_(std::move(hold)),
      holding_(static_cast<size_t>(entries_), 0),
      forced_(static_cast<size_t>(entries_), 0) {}

pdo_share_record Table::copy_of(int k) const {
  pdo_share_record r;
  std::atomic_thread_fence(std::memory_order_acquire);
  std::memcpy(&r, record_at(k), sizeof r);
  return r;
}

int Table::used() const {
  // Stops at the first record with pdo_index 0, or at entries_ when the table is full and has no
  // end record. Records behind the end are ignored.
  int k = 0;
  while (k < entries_ && copy_of(k).pdo_index != 0) ++k;
  return k;
}

int Table::first_match(const Key& key) const {
  for (int k = 0, n = used(); k < n; ++k)
    if (key_of(copy_of(k)) == key) return k;
  return -1;
}

void Table::set_override(int k, bool on) {
  uint8_t* flags = record_at(k);
  // The load and the store are separate steps, so the methods here call this with lock_ held;
  // otherwise two callers could lose each other's change. The other flag bits are kept.
  const uint8_t now = load_byte(flags);
  store_byte(flags, on ? static_cast<uint8_t>(now | kOverride) : static_cast<uint8_t>(now & ~kOverride));
}

void Table::store_data(int k, uint32_t data) {
  std::memcpy(record_at(k) + offsetof(pdo_share_record, data), &data, sizeof data);
  std::atomic_thread_fence(std::memory_order_release);  // the value before the flag that applies it
}

uint8_t Table::header() const { return load_byte(base_); }

std::vector<Entry> Table::snapshot() {
  std::lock_guard<std::mutex> guard(lock_);
  store_byte(base_, 1);
  std::this_thread::yield();
  std::vector<Entry> out;
  for (int k = 0, n = used(); k < n; ++k) {
    const pdo_share_record r = copy_of(k);
    out.push_back(Entry{key_of(r), r.flags, r.data});
  }
  return out;
}

Entry Table::read_one(const Key& key) {
  // Takes no lock itself, because snapshot already locks the non-recursive mutex. The first match
  // wins, and an unknown key gives a default Entry.
  for (const Entry& e : snapshot())
    if (e.key == key) return e;
  return Entry{};
}

uint8_t Table::write(const Key& key, uint32_t data) {
  std::unique_lock<std::mutex> guard(lock_);
  const int k = first_match(key);
  // An unknown key changes nothing, doesn't wait, and still returns the header byte.
  if (k < 0) return header();
  store_data(k, data);
  set_override(k, true);
  ++holding_[k];
  // Remembered to notice a forced write during the hold: if it is 3 here and write_force raises
  // the counter to 4, the comparison below fails and the override stays. With two overlapping
  // writes, the first to finish sees holding_ at 1 and leaves the flag to the second.
  const uint32_t forced = forced_[k];
  // The override is held without the lock, so the other calls go on meanwhile.
  guard.unlock();
  hold_();
  guard.lock();
  --holding_[k];
  // The last hold on the record ends the override, unless a forced write came during it (or the
  // driver has put another entry in the record).
  if (holding_[k] == 0 && forced_[k] == forced && key_of(copy_of(k)) == key) set_override(k, false);
  return header();
}

uint8_t Table::write_force(const Key& key, uint32_t data) {
  std::lock_guard<std::mutex> guard(lock_);
  const int k = first_match(key);
  if (k >= 0) {
    store_data(k, data);
    set_override(k, true);
    ++forced_[k];
  }
  return header();
}

uint8_t Table::release(const Key& key) {
  std::lock_guard<std::mutex> guard(lock_);
  // Clears every record with this key, whereas the writes touch just the first match.
  for (int k = 0, n = used(); k < n; ++k)
    if (key_of(copy_of(k)) == key) set_override(k, false);
  return header();
}

int Table::flags_of(const Key& key) {
  std::lock_guard<std::mutex> guard(lock_);
  const int k = first_match(key);
  // The flags byte is 0 to 255, so -1 can't be mistaken for a found record.
  return k < 0 ? -1 : load_byte(record_at(k));
}

uint8_t Table::release_all() {
  std::lock_guard<std::mutex> guard(lock_);
  for (int k = 0, n = used(); k < n; ++k) set_override(k, false);
  return header();
}

// ---------------------------------------------------------------------------------------------

DriverStandIn::DriverStandIn(uint8_t* base, int entries) : base_(base), entries_(entries < 0 ? 0 : entries) {}

void DriverStandIn::attach(const std::vector<Slot>& slots) {
  std::lock_guard<std::mutex> guard(lock_);
  slots_.assign(slots.begin(), slots.begin() + std::min<size_t>(slots.size(), entries_));
  values_.assign(slots_.size(), 0);
  for (size_t k = 0; k < slots_.size(); ++k) {
    pdo_share_record r{};
    r.master_index = slots_[k].key.master_index;
    r.slave_position = slots_[k].key.slave_position;
    r.pdo_index = slots_[k].key.pdo_index;
    r.pdo_subindex = slots_[k].key.pdo_subindex;
    std::memcpy(base_ + 1 + 16 * k, &r, sizeof r);
  }
  // Writes the end record that used() stops at, so leftovers of a longer earlier attach aren't
  // seen. With 3 slots in 5 entries it lies at offset 49; a full table has no room for it and
  // needs none.
  if (slots_.size() < static_cast<size_t>(entries_)) std::memset(base_ + 1 + 16 * slots_.size(), 0, 16);
  std::atomic_thread_fence(std::memory_order_release);
}

void DriverStandIn::cycle() {
  std::lock_guard<std::mutex> guard(lock_);
  const uint32_t period = periods_ + 1;
  for (size_t k = 0; k < slots_.size(); ++k) {
    uint8_t* record = base_ + 1 + 16 * k;
    uint8_t* data = record + offsetof(pdo_share_record, data);
    if (load_byte(record) & kOverride) {
      std::atomic_thread_fence(std::memory_order_acquire);  // the value the flag was set after
      std::memcpy(&values_[k], data, sizeof(uint32_t));
      applied_.push_back(Applied{static_cast<int>(k), values_[k], period});
    } else if (slots_[k].input) {
      // Derived from period and slot, so a reader can tell which cycle wrote it: slot 3 in period
      // 2 gets 35. An input under override skips this and keeps the written value until the flag
      // is cleared.
      values_[k] = period * 16 + static_cast<uint32_t>(k);
      std::memcpy(data, &values_[k], sizeof(uint32_t));
    }
  }
  periods_ = period;
}

std::vector<DriverStandIn::Applied> DriverStandIn::applied() {
  std::lock_guard<std::mutex> guard(lock_);
  return applied_;
}

std::vector<DriverStandIn::Applied> DriverStandIn::take_applied() {
  std::lock_guard<std::mutex> guard(lock_);
  // Leaves the log empty, so the next call returns just what was applied since; applied() copies
  // and keeps it.
  return std::exchange(applied_, {});
}

std::vector<DriverStandIn::Slot> configured_slots(const myconfig_info* configs, int count) {
  std::vector<DriverStandIn::Slot> slots;
  for (int c = 0; configs != nullptr && c < count; ++c)
    for (const myconfig_sync& sync : configs[c].syncs)
      for (uint32_t p = 0; p < sync.pdo_count && p < static_cast<uint32_t>(kConfigPdosPerSync); ++p) {
        const myconfig_pdo& pdo = sync.pdos[p];
        // Slots follow configuration, sync, PDO and entry order, which attach turns into record
        // numbers. The master index is fixed at 0, and dir 1 marks an input.
        for (int e = 0; e < pdo.pdo_entry_count && e < kConfigEntriesPerPdo; ++e)
          slots.push_back({Key{0, configs[c].position, pdo.entries[e].entry_index, pdo.entries[e].entry_subindex},
                           sync.dir == 1});
      }
  return slots;
}

}  // namespace pdo_share
