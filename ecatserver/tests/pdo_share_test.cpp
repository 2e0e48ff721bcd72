// The PDO share table: sizing from the configuration table, the server's seven operations over a
// table the driver stand-in filled, and a momentary write seen from a driver thread.
#include "ecatserver/PdoShare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <memory>
#include <thread>

#include "ecatserver/CommandConfig.h"

namespace {

using namespace pdo_share;
using namespace std::chrono_literals;

TEST(PdoShare, MappedEntriesSizeTheTable) {
  auto configs = std::make_unique<myconfig_info[]>(2);
  std::memset(configs.get(), 0, 2 * sizeof(myconfig_info));
  configs[0].syncs[2].pdo_count = 2;
  configs[0].syncs[2].pdos[0].pdo_entry_count = 3;
  configs[0].syncs[2].pdos[1].pdo_entry_count = 3;
  configs[1].syncs[3].pdo_count = 1;
  configs[1].syncs[3].pdos[0].pdo_entry_count = 8;
  configs[1].syncs[3].pdos[1].pdo_entry_count = 5;  // beyond the sync manager's count
  EXPECT_EQ(mapped_entries(configs.get(), 2), 14);
  EXPECT_EQ(segment_bytes(14), 225u);

  // The driver stand-in keys one record per counted entry, in the same order.
  configs[1].position = 3;
  configs[1].syncs[3].dir = 1;
  configs[1].syncs[3].pdos[0].entries[7] = {0x6041, 2, 16};
  const std::vector<DriverStandIn::Slot> slots = configured_slots(configs.get(), 2);
  ASSERT_EQ(slots.size(), 14u);
  EXPECT_FALSE(slots[0].input);
  EXPECT_EQ(slots[13].key, (Key{0, 3, 0x6041, 2}));
  EXPECT_TRUE(slots[13].input);
  EXPECT_EQ(mapped_entries(configs.get(), 1), 6);
  EXPECT_EQ(mapped_entries(nullptr, 0), 0);
  EXPECT_EQ(segment_bytes(0), 1u);
  configs[1].syncs[3].pdo_count = 1000;  // a count past the PDO slots reads only the slots
  for (auto& pdo : configs[1].syncs[3].pdos) pdo.pdo_entry_count = 1;
  EXPECT_EQ(mapped_entries(configs.get(), 2), 6 + 16);
}

// A segment of n records inside a larger buffer whose bytes after the segment are a used record:
// nothing of it may ever be read or written.
struct Segment {
  explicit Segment(int n) : n(n), bytes(segment_bytes(n) + 16, 0xEE) {
    std::memset(bytes.data(), 0, segment_bytes(n));
  }
  uint8_t* base() { return bytes.data(); }
  uint8_t& flags(int k) { return bytes[1 + 16 * k]; }
  uint32_t data(int k) { uint32_t v; std::memcpy(&v, &bytes[1 + 16 * k + 12], 4); return v; }
  bool tail_untouched() const {
    for (size_t i = segment_bytes(n); i < bytes.size(); ++i)
      if (bytes[i] != 0xEE) return false;
    return true;
  }
  int n;
  std::vector<uint8_t> bytes;
};

const Key A{0, 1, 0x7000, 1};
const Key B{0, 2, 0xA000, 0};
const Key C{1, 0, 0x6041, 0};  // on no record

TEST(PdoShare, ReadsFollowTheTableAndAMissAnswersZeros) {
  Segment seg(4);
  DriverStandIn driver(seg.base(), seg.n);
  driver.attach({{A, true}, {B, false}, {A, false}});
  driver.cycle();
  Table table(seg.base(), seg.n, hold_for(0ns));

  const std::vector<Entry> all = table.snapshot();
  EXPECT_EQ(seg.bytes[0], 1);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].key, A);
  EXPECT_EQ(all[0].data, 16u);  // the input's value of period 1
  EXPECT_EQ(all[1].key, B);
  EXPECT_EQ(all[2].key, A);

  EXPECT_EQ(table.read_one(A).data, 16u);
  const Entry miss = table.read_one(C);
  EXPECT_EQ(miss.key, Key{});
  EXPECT_EQ(miss.data, 0u);
  EXPECT_EQ(make_key(0, 2, -24576, 0), B);
  EXPECT_EQ(make_key(-1, -1, 1, -128), (Key{255, 65535, 1, 128}));
  EXPECT_TRUE(seg.tail_untouched());
}

TEST(PdoShare, WriteForceReleaseAndTheFlags) {
  Segment seg(4);
  DriverStandIn driver(seg.base(), seg.n);
  driver.attach({{A, false}, {B, false}, {A, false}});
  Table table(seg.base(), seg.n, hold_for(0ns));
  seg.bytes[0] = 7;

  EXPECT_EQ(table.write(B, 0xdeadbeef), 7);
  EXPECT_EQ(seg.data(1), 0xdeadbeefu);
  EXPECT_EQ(table.flags_of(B), 0);

  // Duplicates: write and force change the first record only; release clears both.
  seg.flags(2) = kOverride | 0x80;
  EXPECT_EQ(table.write_force(A, 5), 7);
  EXPECT_EQ(table.flags_of(A), kOverride);
  EXPECT_EQ(seg.data(0), 5u);
  EXPECT_EQ(seg.data(2), 0u);
  EXPECT_EQ(table.release(A), 7);
  EXPECT_EQ(seg.flags(0), 0);
  EXPECT_EQ(seg.flags(2), 0x80);

  EXPECT_EQ(table.flags_of(C), -1);
  EXPECT_EQ(table.write(C, 1), 7);
  EXPECT_EQ(table.release(C), 7);

  // release_all clears only the override bit, of every used record.
  seg.flags(0) = 0xff;
  seg.flags(1) = kOverride | 0x01;
  EXPECT_EQ(table.release_all(), 7);
  EXPECT_EQ(seg.flags(0), 0xfd);
  EXPECT_EQ(seg.flags(1), 0x01);
  EXPECT_EQ(seg.flags(3), 0);  // the end mark's record stays as it was
  EXPECT_TRUE(seg.tail_untouched());
}

TEST(PdoShare, AFullTableAndAnEmptyOneAreScannedWithinTheirRecords) {
  Segment full(2);
  DriverStandIn driver(full.base(), full.n);
  driver.attach({{A, false}, {B, false}, {C, false}});  // one more than the table holds
  Table table(full.base(), full.n, hold_for(0ns));
  EXPECT_EQ(table.snapshot().size(), 2u);
  EXPECT_EQ(table.flags_of(C), -1);
  EXPECT_EQ(table.release_all(), 1);
  EXPECT_TRUE(full.tail_untouched());

  Segment none(0);
  Table empty(none.base(), 0, hold_for(0ns));
  EXPECT_TRUE(empty.snapshot().empty());
  EXPECT_EQ(empty.read_one(A).key, Key{});
  EXPECT_EQ(empty.flags_of(A), -1);
  EXPECT_EQ(empty.write(A, 1), 1);
  EXPECT_EQ(empty.release_all(), 1);
  EXPECT_TRUE(none.tail_untouched());
}

TEST(PdoShare, AMomentaryWriteReachesTheDriverWithItsNewValue) {
  Segment seg(2);
  DriverStandIn driver(seg.base(), seg.n);
  driver.attach({{A, true}, {B, false}});
  // The hold lasts two whole periods of the driver thread, however late the machine wakes it.
  const auto period = 100us;
  Table table(seg.base(), seg.n, [&driver, period] {
    const uint32_t start = driver.periods();
    while (driver.periods() < start + 2) std::this_thread::sleep_for(period / 4);
  });
  ASSERT_EQ(table.write_force(B, 1), 0);  // the output holds 1 before the momentary write
  driver.cycle();
  ASSERT_EQ(table.release(B), 0);

  std::atomic<bool> stop{false};
  std::thread cycling([&] {
    while (!stop) {
      driver.cycle();
      std::this_thread::sleep_for(period);
    }
  });
  for (uint32_t value = 2; value < 20; ++value) table.write(B, value);
  stop = true;
  cycling.join();

  EXPECT_EQ(table.flags_of(B), 0);
  std::vector<uint32_t> seen;
  for (const DriverStandIn::Applied& a : driver.applied()) {
    EXPECT_EQ(a.record, 1);
    seen.push_back(a.data);
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 1u);
  // Every value written was applied, in order, never an older one once a newer was set.
  std::vector<uint32_t> distinct;
  for (uint32_t v : seen)
    if (distinct.empty() || distinct.back() != v) distinct.push_back(v);
  std::vector<uint32_t> expected;
  for (uint32_t v = 1; v < 20; ++v) expected.push_back(v);
  EXPECT_EQ(distinct, expected);
}

// Holds that end when the test opens them, in the order they began.
class Gates {
 public:
  void hold() {
    std::unique_lock<std::mutex> guard(lock_);
    const unsigned ticket = arrived_++;
    changed_.notify_all();
    changed_.wait(guard, [&] { return opened_ > ticket; });
    ++ended_;
    changed_.notify_all();
  }
  void await_holds(unsigned n) {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [&] { return arrived_ >= n; });
  }
  // Opens the next gate and waits until its hold has ended.
  void open_next() {
    std::unique_lock<std::mutex> guard(lock_);
    const unsigned ended = ended_;
    ++opened_;
    changed_.notify_all();
    changed_.wait(guard, [&] { return ended_ > ended; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  unsigned arrived_ = 0, opened_ = 0, ended_ = 0;
};

TEST(PdoShare, AMomentaryWriteHoldsNoLockWhileItsOverrideIsHeld) {
  Segment seg(2);
  DriverStandIn driver(seg.base(), seg.n);
  driver.attach({{A, false}, {B, false}});
  Gates gates;
  Table table(seg.base(), seg.n, [&gates] { gates.hold(); });

  // While one write holds B's override, every other call goes on.
  std::thread first([&] { table.write(B, 1); });
  gates.await_holds(1);
  EXPECT_EQ(table.flags_of(B), kOverride);
  EXPECT_EQ(table.snapshot().size(), 2u);  // which sets the header byte to 1
  EXPECT_EQ(table.write_force(A, 5), 1);
  EXPECT_EQ(table.release(A), 1);
  EXPECT_EQ(seg.data(1), 1u);

  // A second write to the same record: the override ends with the last hold, with the last value.
  std::thread second([&] { table.write(B, 2); });
  gates.await_holds(2);
  EXPECT_EQ(seg.data(1), 2u);
  gates.open_next();
  first.join();
  EXPECT_EQ(table.flags_of(B), kOverride) << "the second write still holds it";
  gates.open_next();
  second.join();
  EXPECT_EQ(table.flags_of(B), 0);

  // A forced write during a hold keeps the override after it; one before it does not.
  EXPECT_EQ(table.write_force(B, 3), 1);
  std::thread third([&] { table.write(B, 4); });
  gates.await_holds(3);
  gates.open_next();
  third.join();
  EXPECT_EQ(table.flags_of(B), 0);
  std::thread fourth([&] { table.write(B, 6); });
  gates.await_holds(4);
  EXPECT_EQ(table.write_force(B, 7), 1);
  gates.open_next();
  fourth.join();
  EXPECT_EQ(table.flags_of(B), kOverride);
  EXPECT_EQ(seg.data(1), 7u);

  // A release during a hold clears the override at once.
  EXPECT_EQ(table.release(B), 1);
  std::thread fifth([&] { table.write(B, 8); });
  gates.await_holds(5);
  EXPECT_EQ(table.release_all(), 1);
  EXPECT_EQ(table.flags_of(B), 0);
  gates.open_next();
  fifth.join();
  EXPECT_EQ(table.flags_of(B), 0);
  EXPECT_TRUE(seg.tail_untouched());
}

}  // namespace
