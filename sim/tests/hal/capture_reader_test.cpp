// The capture reader stand-in against the real HAL, run as a user runs it: it needs segmod (pinprobe)
// loaded and never makes their segments itself, refuses HAL sources it cannot sample, counts only
// what the module wrote during its own run (across the halves of each channel, and in the rings), and
// says so by its exit status.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "capture/pinprobe/pinprobe_shm.h"
#include "capture/segmod/segmod_shm.h"
#include "capture/tests/support/hal_user.h"
#include "hal_harness.h"

using capture_test::segment_exists;
using capture_test::UlapiSegment;
using halharness::HalSession;
using halharness::Result;

namespace {

Result Reader(const std::string& args) { return halharness::run(CAPTURE_READER, args); }

bool Says(const Result& r, const std::string& text) { return r.output.find(text) != std::string::npos; }

// The sample count the reader printed for `source` (-1 when it printed no line for it).
long Samples(const std::string& output, const std::string& source) {
  std::smatch m;
  const std::regex line("(^|\n)" + std::regex_replace(source, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                        R"( +(at least )?(\d+) samples)");
  return std::regex_search(output, m, line) ? std::stol(m[3].str()) : -1;
}

volatile segmod::SCOPEMEMORY& Channel(const UlapiSegment& seg, int c) {
  return seg.as<volatile segmod::SEGMOD_MOMERY>()->scopecom[c / 10][c % 10];
}

TEST(CaptureReaderInTheHal, RefusesToRunWithoutItsModuleAndMakesNoSegment) {
  HalSession hal;
  hal.must("loadrt cia402sim count=1");
  const bool unit_before = segment_exists(segmod::SEGMOD_SHMEM_KEY);
  const bool probe_before = segment_exists(pinprobe::PINPROBE_SHMEM_KEY);

  const Result channels = Reader("--seconds 0.1 pin:cia402sim.0.pos-fb");
  EXPECT_EQ(channels.status, 3) << channels.output;
  EXPECT_TRUE(Says(channels, "segmod is not loaded")) << channels.output;
  if (!unit_before) {
    EXPECT_FALSE(segment_exists(segmod::SEGMOD_SHMEM_KEY));
  }

  const Result probe = Reader("--probe --seconds 0.1");
  EXPECT_EQ(probe.status, 3) << probe.output;
  EXPECT_TRUE(Says(probe, "pinprobe is not loaded")) << probe.output;
  if (!probe_before) {
    EXPECT_FALSE(segment_exists(pinprobe::PINPROBE_SHMEM_KEY));
  }
}

TEST(CaptureReaderInTheHal, RefusesHalSourcesItCannotSampleAndWritesNothing) {
  HalSession hal;
  hal.must("loadrt cia402sim count=1");
  hal.must("loadrt segmod");
  hal.must("net drive-status cia402sim.0.status");
  UlapiSegment unit(segmod::SEGMOD_SHMEM_KEY, segmod::SEGMOD_SHMEM_BYTES);
  ASSERT_NE(unit.get(), nullptr);

  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"pin:cia402sim.0.pos-fb pin:cia402sim.0.no-such", "pin:cia402sim.0.no-such: no such pin"},
      {"sig:no-such-signal", "no such sig"},
      {"param:no-such-param", "no such param"},
      {"pin:drive-status", "no such pin"},           // a signal's name as a pin
      {"pin:cia402sim.0.fault:9", "type code 9 is wider than the pin's value"},  // a bit as a double
      {"pin:cia402sim.0.status:3", "type code 3 is wider"},                      // a u32 as 64 bits
      {"sig:drive-status:9", "type code 9 is wider"},
  };
  for (const auto& c : cases) {
    const Result r = Reader(std::string("--seconds 0.1 ") + c.args);
    EXPECT_EQ(r.status, 2) << c.args << "\n" << r.output;
    EXPECT_TRUE(Says(r, c.says)) << c.args << "\n" << r.output;
    EXPECT_EQ(Channel(unit, 0).readflag, -1) << c.args << ": a refused run turned a channel on";
  }
  // Narrower than the value is what a reader may ask for: the low bytes of a u32.
  hal.must("addf unit_func unit-thread");
  hal.must("start");
  hal.must("setp cia402sim.0.fault 1");
  const Result narrow = Reader("--seconds 0.2 sig:drive-status:1 pin:cia402sim.0.fault");
  EXPECT_EQ(narrow.status, 0) << narrow.output;
}

TEST(CaptureReaderInTheHal, CountsWhatSegmodSampledAcrossBothHalvesAndPrintsTheLatestValue) {
  HalSession hal;
  hal.must("loadrt cia402sim count=1");
  hal.must("loadrt segmod unit_period_nsec=250000");
  hal.must("addf unit_func unit-thread");
  hal.must("start");
  hal.must("setp cia402sim.0.pos-cmd 12.5");
  hal.must("setp cia402sim.0.fault 1");
  UlapiSegment unit(segmod::SEGMOD_SHMEM_KEY, segmod::SEGMOD_SHMEM_BYTES);
  ASSERT_NE(unit.get(), nullptr);

  // 0.6 s of a 4 kHz thread: 2,400 samples, more than one half holds.
  const Result r = Reader("--seconds 0.6 pin:cia402sim.0.pos-cmd pin:cia402sim.0.fault plc:16:0");
  EXPECT_EQ(r.status, 0) << r.output;
  const long n = Samples(r.output, "pin:cia402sim.0.pos-cmd");
  EXPECT_GT(n, 1000) << r.output;
  EXPECT_LE(n, 3000) << r.output;
  EXPECT_FALSE(Says(r, "at least")) << "a half filled up between two flips:\n" << r.output;
  EXPECT_TRUE(Says(r, "latest 12.500000")) << r.output;
  EXPECT_NE(r.output.find("pin:cia402sim.0.fault"), std::string::npos);
  EXPECT_TRUE(std::regex_search(r.output, std::regex(R"(pin:cia402sim\.0\.fault +\d+ samples  latest 1\n)")))
      << r.output;
  EXPECT_GT(Samples(r.output, "plc:16:0"), 1000) << r.output;
  // The run turns its channels off at the end.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(Channel(unit, c).readflag, -1) << c;

  // --keep leaves the channel on, filling half 0, and answers at once.
  const Result kept = Reader("--keep pin:cia402sim.0.pos-cmd");
  EXPECT_EQ(kept.status, 0) << kept.output;
  EXPECT_EQ(kept.output, "");
  EXPECT_EQ(Channel(unit, 0).readflag, 0);
  EXPECT_TRUE(capture_test::WaitFor([&] { return Channel(unit, 0).readalreadyflag == 0; }, 1000));
  EXPECT_EQ(unit.as<volatile segmod::SEGMOD_MOMERY>()->scopereadFlag[0], 0);
}

TEST(CaptureReaderInTheHal, ExitsNonZeroWhenSegmodTookNoFreshSample) {
  HalSession hal;
  hal.must("loadrt cia402sim count=1");
  hal.must("loadrt segmod");
  hal.must("addf unit_func unit-thread");
  hal.must("start");
  hal.must("setp cia402sim.0.pos-cmd 7.25");
  const Result sampled = Reader("--seconds 0.3 pin:cia402sim.0.pos-cmd");
  ASSERT_EQ(sampled.status, 0) << sampled.output;
  EXPECT_TRUE(Says(sampled, "latest 7.250000")) << sampled.output;

  // The same channel again once nothing samples any more: what the first run left in the channel
  // is not this run's.
  hal.must("stop");
  const Result stale = Reader("--seconds 0.3 pin:cia402sim.0.pos-cmd plc:0");
  EXPECT_EQ(stale.status, 1) << stale.output;
  EXPECT_EQ(Samples(stale.output, "pin:cia402sim.0.pos-cmd"), 0) << stale.output;
  EXPECT_EQ(Samples(stale.output, "plc:0"), 0) << stale.output;
  EXPECT_TRUE(Says(stale, "(none fresh)")) << stale.output;
  EXPECT_FALSE(Says(stale, "latest")) << stale.output;
}

// pinprobe with the stand-in of its two feedback pins, and its segment attached once it is loaded.
struct ProbeMachine {
  HalSession hal;
  std::unique_ptr<UlapiSegment> seg;
  ProbeMachine() {
    hal.must("loadrt axisfbsim count=2");
    hal.must("loadrt pinprobe");
    hal.must("setp axis.0.coarse-pos-fb 3.5");
    hal.must("setp axis.1.coarse-pos-fb -2.25");
    seg = std::make_unique<UlapiSegment>(pinprobe::PINPROBE_SHMEM_KEY, pinprobe::PINPROBE_SHMEM_BYTES);
  }
  volatile pinprobe::SEGMOD_MOMERY* mem() const { return seg->as<volatile pinprobe::SEGMOD_MOMERY>(); }
};

TEST(CaptureReaderInTheHal, ProbeReportsOnlyWhatTheRingsTookDuringItsRun) {
  ProbeMachine m;
  ASSERT_NE(m.seg->get(), nullptr);
  // An earlier consumer left ten samples in each ring that nobody drained.
  for (auto& ring : m.mem()->scopecom) {
    for (int i = 0; i < 10; ++i) ring.data.tmpd_data[i] = 99.0;
    ring.readindex = 0;
    ring.writeindex = 10;
  }
  // pinprobe_func runs in no thread yet: nothing is sampled during the run.
  const Result idle = Reader("--probe --seconds 0.2");
  EXPECT_EQ(idle.status, 1) << idle.output;
  EXPECT_TRUE(Says(idle, "axis.0.coarse-pos-fb  0 samples  (none fresh)")) << idle.output;
  EXPECT_TRUE(Says(idle, "axis.1.coarse-pos-fb  0 samples  (none fresh)")) << idle.output;
  EXPECT_EQ(m.mem()->scopereadFlag, 0);

  m.hal.must("addf pinprobe_func pinprobe-thread");
  m.hal.must("start");
  const Result run = Reader("--probe --seconds 0.3");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(Says(run, "first 3.500000  last 3.500000")) << run.output;
  EXPECT_TRUE(Says(run, "first -2.250000  last -2.250000")) << run.output;
  EXPECT_FALSE(Says(run, "99.0")) << run.output;
  EXPECT_GT(Samples(run.output, "axis.0.coarse-pos-fb"), 50) << run.output;
  EXPECT_EQ(m.mem()->scopereadFlag, 0);
}

TEST(CaptureReaderInTheHal, ProbeRefusesRingIndicesOutsideTheRingAndKeepsItsDeadline) {
  ProbeMachine m;
  ASSERT_NE(m.seg->get(), nullptr);
  m.hal.must("addf pinprobe_func pinprobe-thread");
  m.hal.must("start");

  // Found at the start: nothing is switched on.
  m.mem()->scopecom[1].writeindex = 5000;
  const Result refused = Reader("--probe --seconds 0.3");
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_TRUE(Says(refused, "ring 1 has read index 0 and write index 5000, outside 0 to 1999")) << refused.output;
  EXPECT_EQ(m.mem()->scopereadFlag, 0);
  m.mem()->scopecom[1].writeindex = 0;

  // Found while it drains: that ring is left alone and the run still ends when it should.
  const auto start = std::chrono::steady_clock::now();
  halharness::Background reader(CAPTURE_READER, "--probe --seconds 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int i = 0; i < 40; ++i) {
    m.mem()->scopecom[0].readindex = -7;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(reader.wait_for("axis.1.coarse-pos-fb", 5)) << reader.output();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // it prints its lines as it ends
  EXPECT_EQ(reader.stop(), 1) << reader.output();
  EXPECT_LT(took, 3.0);
  EXPECT_TRUE(Says(Result{0, reader.output()}, "ring 0 has read index -7")) << reader.output();
  EXPECT_TRUE(Says(Result{0, reader.output()}, "(ring indices out of range)")) << reader.output();
  EXPECT_EQ(m.mem()->scopereadFlag, 0);
}

}  // namespace
