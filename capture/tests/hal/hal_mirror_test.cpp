// The HAL records as the capture modules read them, proved against the HAL's own answers: the
// value each pin, signal and parameter shows (linked and unlinked), the size of HAL memory and the
// mutex that guards its lists.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <regex>
#include <sys/ipc.h>
#include <sys/shm.h>

#include "capture/hal_memory.h"
#include "capture/tests/support/hal_user.h"
#include "hal_harness.h"

using halharness::HalSession;

namespace {

// Compares what the capture modules read from HAL memory with what the running HAL reports about
// itself. `PinData`, `SignalData` and `ParamData` ask the HAL for a value's address by name, while
// `HalUser` finds the offset of the same record for the capture functions to resolve. Comparing
// addresses instead of values catches a wrong record layout even where two places hold the same
// number. The other tests compare the size and base of HAL memory and prove the mutex by blocking
// another process with it.
const void* PinData(const char* name) {
  hal_type_t type;
  hal_data_u* data = nullptr;
  bool connected = false;
  return hal_get_pin_value_by_name(name, &type, &data, &connected) == 0 ? data : nullptr;
}
const void* SignalData(const char* name) {
  hal_type_t type;
  hal_data_u* data = nullptr;
  bool writers = false;
  return hal_get_signal_value_by_name(name, &type, &data, &writers) == 0 ? data : nullptr;
}
const void* ParamData(const char* name) {
  hal_type_t type;
  hal_data_u* data = nullptr;
  return hal_get_param_value_by_name(name, &type, &data) == 0 ? data : nullptr;
}

TEST(HalMirror, EveryRecordShowsTheValueTheHalShows) {
  HalSession hal;
  hal.must("loadrt cia402sim count=1");
  hal.must("newsig cap-float float");
  hal.must("newsig cap-u32 u32");
  hal.must("newsig cap-bit bit");
  capture_test::HalUser user;
  const capture::HalMemory m = capture::hal_memory();
  // With size 0 no offset would resolve, so every comparison below would fail for that one reason.
  ASSERT_GT(m.size, 0u);

  const char* pins[] = {"cia402sim.0.pos-cmd", "cia402sim.0.control", "cia402sim.0.fault", "cia402sim.0.pos-fb"};
  // Paired with `pins` by position, so the types must match for `net` to accept them. The last pin
  // shares the first one's signal, so two pin records have to lead to one value.
  const char* signals[] = {"cap-float", "cap-u32", "cap-bit", "cap-float"};
  // Pass 0 reads pins never linked, pass 1 linked ones, and pass 2 pins unlinked again, which must
  // show their own value once more.
  for (int linked = 0; linked < 3; ++linked) {
    if (linked == 1) {
      for (int i = 0; i < 4; ++i) hal.must(std::string("net ") + signals[i] + " " + pins[i]);
    } else if (linked == 2) {
      for (const char* p : pins) hal.must(std::string("unlinkp ") + p);
    }
    for (const char* p : pins) {
      const void* theirs = PinData(p);
      ASSERT_NE(theirs, nullptr) << p;
      EXPECT_EQ(capture::hal_pin_value(m, user.pin(p), 8), theirs) << p << (linked == 1 ? " linked" : " unlinked");
    }
  }
  for (const char* s : {"cap-float", "cap-u32", "cap-bit"})
    EXPECT_EQ(capture::hal_signal_value(m, user.signal(s), 8), SignalData(s)) << s;
  for (const char* p : {"cia402sim.update.tmax", "cia402sim.update.tmax-increased"})
    EXPECT_EQ(capture::hal_param_value(m, user.param(p), 8), ParamData(p)) << p;

  // And the values themselves, through the records.
  hal.must("setp cia402sim.0.pos-cmd 2.5");
  // The pins were unlinked in the last pass above; `setp` refuses a pin that is connected to a
  // signal.
  hal.must("setp cia402sim.update.tmax 77");
  const void* pos = capture::hal_pin_value(m, user.pin("cia402sim.0.pos-cmd"), 8);
  const void* tmax = capture::hal_param_value(m, user.param("cia402sim.update.tmax"), 4);
  ASSERT_TRUE(pos != nullptr && tmax != nullptr);
  double f;
  int32_t s;
  std::memcpy(&f, pos, 8);
  std::memcpy(&s, tmax, 4);
  EXPECT_EQ(f, 2.5);
  EXPECT_EQ(s, 77);
}

TEST(HalMirror, HalMemorySizeIsTheHalsOwn) {
  HalSession hal;
  const halharness::Result status = hal.halcmd("status");
  std::smatch total;
  // The status line gives used and total bytes as a pair; the group captures the total.
  ASSERT_TRUE(std::regex_search(status.output, total, std::regex("shared memory: *[0-9]+/([0-9]+)"))) << status.output;
  capture_test::HalUser user;
  EXPECT_EQ(capture::hal_memory().size, std::stoul(total[1]));
  EXPECT_EQ(capture::hal_memory().base, reinterpret_cast<const uint8_t*>(hal_shmem_base));
}

// While this process holds the mutex where the capture modules take it, the HAL's own tools wait.
TEST(HalMirror, TheMutexIsTheOneTheHalTakes) {
  HalSession hal;
  hal.must("loadrt cia402sim count=1");
  capture_test::HalUser user;
  // `rtapi_mutex_try` gives 0 when it got the mutex.
  ASSERT_EQ(rtapi_mutex_try(&user.head()->mutex), 0);
  // Runs on its own thread because the command blocks until the mutex is given back.
  auto show = std::async(std::launch::async, [] { return halharness::run("halcmd", "-s show pin cia402sim.0.fault"); });
  // A timeout is the wanted result. The check must not end the test: the mutex would stay held,
  // and the destructor of `show` would wait for a command that cannot finish.
  EXPECT_EQ(show.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
  rtapi_mutex_give(&user.head()->mutex);
  ASSERT_EQ(show.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(show.get().output.find("cia402sim.0.fault"), std::string::npos);
}

}  // namespace
