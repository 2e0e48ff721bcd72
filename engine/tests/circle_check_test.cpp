// The circle check's sampling thread on a capture record of the test's own, with a producer thread
// standing in for pinprobe.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capture/sample_store.h"
#include "engine/circle_check.hh"

namespace {

using pinprobe::PINPROBE_RING_SAMPLES;
using pinprobe::SEGMOD_MOMERY;

// Stores one pair as pinprobe does: the samples, then the write indices; false when a ring is full.
bool produce(SEGMOD_MOMERY& mem, double x, double y) {
  const double values[2] = {x, y};
  // Both rings are checked before either is written, so a pair goes in whole or not at all and the
  // caller can simply retry the same pair.
  for (int r = 0; r < 2; ++r) {
    pinprobe::SCOPEMEMORY& ring = mem.scopecom[r];
    int32_t w = ring.writeindex;
    // One slot always stays free, because equal indices mean an empty ring; a ring therefore holds
    // PINPROBE_RING_SAMPLES - 1 samples. The read index belongs to the consumer, hence the acquire
    // load, while the write index is this side's own and is read plainly.
    if ((w + 1) % PINPROBE_RING_SAMPLES == capture::load_acquire(ring.readindex)) return false;
  }
  for (int r = 0; r < 2; ++r) {
    pinprobe::SCOPEMEMORY& ring = mem.scopecom[r];
    int32_t w = ring.writeindex;
    // The sample must be in its slot before the index moves past it, or the draining thread could
    // read a stale value. Between the two rounds of the loop ring 0 is one sample ahead of ring 1.
    ring.data.tmpd_data[w] = values[r];
    capture::publish_index(ring.writeindex, (w + 1) % PINPROBE_RING_SAMPLES);
  }
  return true;
}

// A file that cannot be opened gives an empty string, just like an empty file, so whether a file
// exists has to be checked separately.
std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// `f` must be open for reading as well as writing, as std::tmpfile provides. The flush and rewind
// are what permit the change from writing to reading on one stream.
std::string drained(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, f)) text += buffer;
  return text;
}

// Value initialisation sets the indices to 0, so both rings start out empty.
std::unique_ptr<SEGMOD_MOMERY> emptyRecord() { return std::make_unique<SEGMOD_MOMERY>(SEGMOD_MOMERY{}); }

// The limit turns a thread that never ends into a failed test instead of a hang.
bool waitUntilEnded(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (circleCheckRunning()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The distance counts from the last written pair, not from the last sample. In the drift case
// 0.004 and 0.008 are within 0.01 of 0, 0.012 is written, and the next line comes only at 0.024.
// The last case lies within the threshold of a fresh CirclePath's start value and so leaves no
// line.
TEST(CircleCheckDrain, WritesPairsThatMovedMoreThanTheThreshold) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> samples;
    std::string lines;
  } cases[] = {
      {"the first pair is written", {{1.5, -2.25}}, "1.500000,-2.250000\n"},
      {"equal to the threshold is not enough, beyond it in x or in y is",
       {{0, 0}, {0.01, 0}, {0.0101, 0}, {0.0101, -0.0001}, {0.0101, -0.0102}},
       "0.000000,0.000000\n0.010100,0.000000\n0.010100,-0.010200\n"},
      {"a drift is written once it adds up",
       {{0, 0}, {0.004, 0}, {0.008, 0}, {0.012, 0}, {0.016, 0}, {0.020, 0}, {0.024, 0}},
       "0.000000,0.000000\n0.012000,0.000000\n0.024000,0.000000\n"},
      {"a pair near the start value is not", {{-9999.0, -9999.005}}, ""},
  };
  for (const Case& c : cases) {
    auto mem = emptyRecord();
    for (auto [x, y] : c.samples) ASSERT_TRUE(produce(*mem, x, y));
    CirclePath path;
    std::FILE* f = std::tmpfile();
    // The result counts the pairs taken from the rings, not the lines written: the drift case
    // gives 7 with three lines.
    EXPECT_EQ(static_cast<int>(c.samples.size()), drainCirclePairs(*mem, path, f)) << c.what;
    EXPECT_EQ(c.lines, drained(f)) << c.what;
    EXPECT_EQ(mem->scopecom[0].writeindex, mem->scopecom[0].readindex) << c.what;
    EXPECT_EQ(mem->scopecom[1].writeindex, mem->scopecom[1].readindex) << c.what;
    std::fclose(f);
  }
}

TEST(CircleCheckDrain, TakesAPairOnlyWhenBothRingsHoldASample) {
  auto mem = emptyRecord();
  // Ring 1 is filled by hand because produce always serves both rings.
  mem->scopecom[1].data.tmpd_data[0] = 4.0;
  mem->scopecom[1].writeindex = 1;  // ring 0's producer is behind
  CirclePath path;
  std::FILE* f = std::tmpfile();
  EXPECT_EQ(0, drainCirclePairs(*mem, path, f));
  // The lone sample has to stay in its ring. If it were consumed, every later y would be matched
  // with the wrong x.
  EXPECT_EQ(0, mem->scopecom[1].readindex);
  mem->scopecom[0].data.tmpd_data[0] = 3.0;
  mem->scopecom[0].writeindex = 1;
  EXPECT_EQ(1, drainCirclePairs(*mem, path, f));
  EXPECT_EQ("3.000000,4.000000\n", drained(f));
  std::fclose(f);
}

TEST(CircleCheckDrain, RefusesRingIndicesOutsideTheRing) {
  const int32_t bad[] = {-1, PINPROBE_RING_SAMPLES, 0x7fffffff};
  for (int field = 0; field < 4; ++field) {
    for (int32_t value : bad) {
      auto mem = emptyRecord();
      // With a valid pair in the rings, the -1 can only come from the damaged index, and the empty
      // file shows that nothing was written before the refusal.
      ASSERT_TRUE(produce(*mem, 1, 2));
      // Fields 0 and 1 are the read indices of the two rings, 2 and 3 their write indices.
      int32_t& index = field < 2 ? mem->scopecom[field].readindex : mem->scopecom[field - 2].writeindex;
      index = value;
      CirclePath path;
      std::FILE* f = std::tmpfile();
      EXPECT_EQ(-1, drainCirclePairs(*mem, path, f)) << field << " " << value;
      EXPECT_EQ("", drained(f));
      std::fclose(f);
    }
  }
}

class CircleCheckRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array.
    char name[] = "/tmp/engine_circle_XXXXXX";
    dir_ = mkdtemp(name);
    path_ = dir_ + "/" + kCircleCheckFile;
  }
  // The sampling thread works on mem_, which dies with the fixture, so it must have ended before
  // this returns. The running state is shared by the whole process, and a leftover thread would
  // also disturb the next test. The file goes before the directory, because rmdir removes only
  // empty ones.
  void TearDown() override {
    if (mem_) stopCircleCheck(mem_.get());
    ASSERT_TRUE(waitUntilEnded());
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
  }

  std::unique_ptr<SEGMOD_MOMERY> mem_ = emptyRecord();
  std::string dir_, path_;
};

TEST_F(CircleCheckRun, DrainsWhileTheProducerRunsAndWritesTheRestAfterTheStop) {
  ASSERT_EQ(0, startCircleCheck(mem_.get(), path_));
  EXPECT_EQ(1, mem_->scopereadFlag);
  EXPECT_TRUE(circleCheckRunning());

  // More pairs than a ring holds, while the thread drains: nothing may be dropped.
  constexpr int kPairs = 5000;
  // `i` advances only when the pair was stored, so a full ring delays the producer but loses
  // nothing. The step of 0.02 exceeds the writing threshold of 0.01, which is why every pair must
  // produce a line.
  std::thread producer([&] {
    for (int i = 0; i < kPairs;) {
      if (produce(*mem_, i * 0.02, -i * 0.02))
        ++i;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  // The rings allow one producer at a time, so this thread may add its own pairs only after the
  // join.
  producer.join();
  // The last pairs still lie in the rings when sampling stops.
  for (int i = kPairs; i < kPairs + 10; ++i) ASSERT_TRUE(produce(*mem_, i * 0.02, -i * 0.02));
  stopCircleCheck(mem_.get());
  EXPECT_EQ(0, mem_->scopereadFlag);
  ASSERT_TRUE(waitUntilEnded());

  std::istringstream lines(contents(path_));
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    char expected[64];
    // Line n must hold pair n, so a lost, doubled or swapped pair shows at the first line it
    // shifts. The minus applies to the integer, here and in the producer, so pair 0 prints
    // 0.000000 and not -0.000000.
    std::snprintf(expected, sizeof expected, "%lf,%lf", n * 0.02, -n * 0.02);
    ASSERT_EQ(expected, line);
    ++n;
  }
  EXPECT_EQ(kPairs + 10, n);
}

TEST_F(CircleCheckRun, AnEnableWhileRunningStartsNothingAndANewRunEmptiesTheFile) {
  ASSERT_EQ(0, startCircleCheck(mem_.get(), path_));
  ASSERT_TRUE(produce(*mem_, 1, 1));
  // The second start also answers 0, so the return value does not tell whether a new thread began;
  // the missing other.txt does.
  ASSERT_EQ(0, startCircleCheck(mem_.get(), dir_ + "/other.txt"));  // the running thread goes on
  ASSERT_TRUE(produce(*mem_, 2, 2));
  stopCircleCheck(mem_.get());
  ASSERT_TRUE(waitUntilEnded());
  EXPECT_EQ("1.000000,1.000000\n2.000000,2.000000\n", contents(path_));
  EXPECT_NE(0, access((dir_ + "/other.txt").c_str(), F_OK));

  ASSERT_EQ(0, startCircleCheck(mem_.get(), path_));
  stopCircleCheck(mem_.get());
  ASSERT_TRUE(waitUntilEnded());
  EXPECT_EQ("", contents(path_));
}

TEST_F(CircleCheckRun, AFileThatCannotBeOpenedEndsTheThread) {
  // The link's target does not exist, so an open that followed the link would create it, and the
  // check below would see it.
  ASSERT_EQ(0, symlink("/tmp/engine_circle_nowhere", path_.c_str()));
  // The start still answers 0: the failed open shows only in the thread's early end.
  ASSERT_EQ(0, startCircleCheck(mem_.get(), path_));
  ASSERT_TRUE(waitUntilEnded());
  EXPECT_NE(0, access("/tmp/engine_circle_nowhere", F_OK)) << "a link is not followed";
  EXPECT_EQ(1, mem_->scopereadFlag) << "as the operator left it";
}

// A full disk: the run ends with its first failed write, and the stop answers -1 (once), so the
// operator learns that the file is incomplete; a new run starts clean.
TEST_F(CircleCheckRun, AWriteThatFailsEndsTheRunAndTheStopSaysSo) {
  // On Linux every write to /dev/full fails as on a full disk.
  ASSERT_EQ(0, startCircleCheck(mem_.get(), "/dev/full"));
  ASSERT_TRUE(produce(*mem_, 1, 1));
  // Waiting before the stop proves that the run ended by itself.
  ASSERT_TRUE(waitUntilEnded());
  EXPECT_EQ(-1, stopCircleCheck(mem_.get()));
  EXPECT_EQ(0, stopCircleCheck(mem_.get()));

  ASSERT_EQ(0, startCircleCheck(mem_.get(), path_));
  ASSERT_TRUE(produce(*mem_, 2, 2));
  EXPECT_EQ(0, stopCircleCheck(mem_.get()));
  ASSERT_TRUE(waitUntilEnded());
  EXPECT_EQ("2.000000,2.000000\n", contents(path_));
}

TEST_F(CircleCheckRun, ABadIndexEndsTheRun) {
  ASSERT_EQ(0, startCircleCheck(mem_.get(), path_));
  // The index is published with the same call a producer uses, since the thread is already reading
  // it. 2000 must lie outside the ring; with more than 2000 slots it would be a valid index and
  // the run would go on.
  capture::publish_index(mem_->scopecom[1].writeindex, 2000);
  ASSERT_TRUE(waitUntilEnded());
}

}  // namespace
