// The real PLC module beside motcore: it refuses to run without the NC kernel, creates its 1,426
// located pins and its thread, and with its three functions in that thread moves values between
// the pins and the PLC memory segment, serves M-code requests of the task controller, obeys single
// step, comes back after a reload and leaves no segment behind once both modules are unloaded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>

#include "hal_harness.h"
#include "sim_machine.h"
#include "ulapi_segment.h"

#include "plc/interface/CNCInterface.h"
#include "plc/runtime/plc_segment.h"
#include "waiting.h"

using halharness::HalSession;

namespace {

constexpr const char* kModule = "plc_Q7MVersion2_0";
constexpr const char* kThread = "pt_Q7MVersion2_0_Task1";
// Entry 7 (M107): the program has no handler for it, so the request stays until the test clears it.
constexpr unsigned long kEnable7 = PLC_M_OFFSET + 7 * sizeof(INT);                        // ENABLE[7]
constexpr unsigned long kParameterH7 = PLC_M_OFFSET + offsetof(CNC_MCONTROL, PARAMETER_H) + 7 * sizeof(LREAL);
constexpr unsigned long kSingleflag = offsetof(PLCANDPIN_MOMERY, singleflag);
constexpr unsigned long kTimeflag = offsetof(PLCANDPIN_MOMERY, timeflag);
// The located variable of G_NOHEART_BEAT (%QW4.05), which the start sets to 58.
constexpr unsigned long kHeartbeat = PLC_PINMOMERY_OFFSET + offsetof(PINMOMERY, ____QW4_05);

bool segment_exists(int key) { return shmget(key, 0, 0) >= 0; }

bool eventually(const std::function<bool()>& done, int ms = 2000) { return halharness::eventually(done, ms); }

void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

// Type and direction of a pin as halcmd shows them ("bit IN"), empty when there is no such pin.
std::string pin_kind(HalSession& hal, const std::string& name) {
  std::istringstream in(hal.halcmd("-s show pin " + name).output);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string owner, type, dir, value, pin;
    if (fields >> owner >> type >> dir >> value >> pin && pin == name) return type + " " + dir;
  }
  return "";
}

// motcore and the PLC with its three functions in its thread, running.
void run_machine(HalSession& hal) {
  hal.must("loadrt motcore");
  hal.must(std::string("loadrt ") + kModule);
  halharness::add_plc_tasks(hal, kThread);
  hal.must("start");
}

TEST(PlcModule, RefusesWithoutTheNcKernelAndLoadsBesideIt) {
  HalSession hal;
  EXPECT_NE(hal.halcmd(std::string("loadrt ") + kModule).status, 0);
  EXPECT_NE(hal.log().find("nc_plc: link nc shared memory failed\n"), std::string::npos) << hal.log();
  EXPECT_EQ(hal.count_pins("pin_0."), 0);
  EXPECT_EQ(hal.halcmd("show thread").output.find(kThread), std::string::npos);
  for (int key : {301, 105, 106, 116, 500}) EXPECT_FALSE(segment_exists(key)) << key;

  hal.must("loadrt motcore");
  hal.must(std::string("loadrt ") + kModule);
  EXPECT_EQ(hal.count_pins("pin_0."), 1426);
  const struct {
    const char* pin;
    const char* kind;
  } pins[] = {
      {"pin_0.__IX0_0", "bit IN"},         {"pin_0.__QX8_22", "bit OUT"},  {"pin_0.__IW1_057", "u32 IN"},
      {"pin_0.__QW0_8", "u32 OUT"},        {"pin_0.__IW6077_0__9", "s32 IN"}, {"pin_0.__ID0_1", "float IN"},
      {"pin_0.__QL900", "float OUT"},
  };
  for (const auto& p : pins) EXPECT_EQ(pin_kind(hal, p.pin), p.kind) << p.pin;
  for (const char* f : {"pf_Q7MVersion2_0_Task1", "pf_Q7MVersion2_0_Task2", "pf_Q7MVersion2_0_Task3"})
    EXPECT_TRUE(hal.exists(std::string(f) + ".time")) << f;
  // The thread exists and the module put nothing into it.
  const std::string thread = hal.halcmd(std::string("show thread ") + kThread).output;
  EXPECT_NE(thread.find(kThread), std::string::npos) << thread;
  EXPECT_EQ(thread.find("pf_Q7MVersion2_0"), std::string::npos) << thread;
}

TEST(PlcModule, MovesPinsAndSegmentBothWaysEveryPeriod) {
  HalSession hal;
  run_machine(hal);
  UlapiSegment plc(PLC_SHMEM_KEY, PLC_SEGMENT_BYTES);
  ASSERT_NE(plc.get(), nullptr);

  hal.must("setp pin_0.__IX0_0 1");
  hal.must("setp pin_0.__IW0_0 70000");
  EXPECT_TRUE(eventually([&] { return plc.read<uint8_t>(PLC_PINMOMERY_OFFSET) == 1; })) << "G_BIZABSEXECUTE";
  EXPECT_TRUE(eventually([&] {
    return plc.read<int16_t>(PLC_PINMOMERY_OFFSET + offsetof(PINMOMERY, ____IW0_0)) == 4464;
  }));
  EXPECT_EQ(hal.get_int("pin_0.__QW4_05"), 58) << "G_NOHEART_BEAT";
  EXPECT_DOUBLE_EQ(hal.get_float("pin_0.__QL6072_0__0"), 200.0);

  plc.write<uint16_t>(kHeartbeat, 1234);
  EXPECT_TRUE(eventually([&] { return hal.get_int("pin_0.__QW4_05") == 1234; }));
  hal.must("setp pin_0.__IX0_0 0");
  EXPECT_TRUE(eventually([&] { return plc.read<uint8_t>(PLC_PINMOMERY_OFFSET) == 0; }));
}

TEST(PlcModule, SingleStepLetsOneCycleThroughPerCounterChange) {
  HalSession hal;
  run_machine(hal);
  UlapiSegment plc(PLC_SHMEM_KEY, PLC_SEGMENT_BYTES);
  ASSERT_NE(plc.get(), nullptr);

  plc.write<int32_t>(kTimeflag, 0);
  plc.write<int32_t>(kSingleflag, 1);
  settle();
  plc.write<uint16_t>(kHeartbeat, 777);
  settle();
  EXPECT_EQ(hal.get_int("pin_0.__QW4_05"), 58) << "counter 0: nothing runs";

  plc.write<int32_t>(kTimeflag, 5);
  EXPECT_TRUE(eventually([&] { return hal.get_int("pin_0.__QW4_05") == 777; }));
  plc.write<uint16_t>(kHeartbeat, 888);
  settle();
  EXPECT_EQ(hal.get_int("pin_0.__QW4_05"), 777) << "counter unchanged: nothing runs";

  plc.write<int32_t>(kTimeflag, 6);
  EXPECT_TRUE(eventually([&] { return hal.get_int("pin_0.__QW4_05") == 888; }));

  plc.write<int32_t>(kSingleflag, 0);
  plc.write<uint16_t>(kHeartbeat, 999);
  EXPECT_TRUE(eventually([&] { return hal.get_int("pin_0.__QW4_05") == 999; })) << "free running again";
}

TEST(PlcModule, ServesTheTaskControllersMcodeRequests) {
  HalSession hal;
  run_machine(hal);
  UlapiSegment plc(PLC_SHMEM_KEY, PLC_SEGMENT_BYTES);
  UlapiSegment task(105, CNC_MCONTROL_SHMEM_BYTES, "task_controller");
  ASSERT_NE(plc.get(), nullptr);
  ASSERT_NE(task.get(), nullptr);
  auto* request = static_cast<Cnc_Mcontrol*>(task.get());

  request->m_Num = 7;
  request->h_number = 1.5;
  request->q_number = -2.25;
  __atomic_store_n(&request->_running, 1, __ATOMIC_RELEASE);
  ASSERT_TRUE(eventually([&] { return plc.read<int16_t>(kEnable7) == 1; }));
  EXPECT_EQ(plc.read<double>(kParameterH7), 1.5);
  EXPECT_EQ(plc.read<double>(PLC_M_OFFSET + offsetof(CNC_MCONTROL, PARAMETER_Q) + 7 * sizeof(LREAL)), -2.25);
  settle();
  EXPECT_EQ(__atomic_load_n(&request->_running, __ATOMIC_ACQUIRE), 1) << "not served before the program acknowledges";

  plc.write<int16_t>(kEnable7, 0);  // the program has done the M code
  EXPECT_TRUE(eventually([&] { return __atomic_load_n(&request->_running, __ATOMIC_ACQUIRE) == 0; }));

  request->m_Num = 800;  // beyond the table
  __atomic_store_n(&request->_running, 1, __ATOMIC_RELEASE);
  settle();
  EXPECT_EQ(__atomic_load_n(&request->_running, __ATOMIC_ACQUIRE), 1);
  __atomic_store_n(&request->_running, 0, __ATOMIC_RELEASE);
}

TEST(PlcModule, ReloadsInALivingHalAndLeavesNoSegmentBehind) {
  HalSession hal;
  hal.must("loadrt harness_probe");
  run_machine(hal);
  hal.must("addf harness-probe.update nc-thread");
  ASSERT_TRUE(eventually([&] { return hal.get_int("harness-probe.calls") > 0; }));
  // The PLC segment held from outside, a flags byte forced (the M table's).
  constexpr unsigned long kMFlags = PLC_M_OFFSET + sizeof(CNC_MCONTROL);
  {
    UlapiSegment plc(PLC_SHMEM_KEY, PLC_SEGMENT_BYTES);
    ASSERT_NE(plc.get(), nullptr);
    plc.write<uint8_t>(kMFlags, 2);
    plc.write<uint16_t>(kHeartbeat, 4321);
    ASSERT_TRUE(eventually([&] { return hal.get_int("pin_0.__QW4_05") == 4321; }));

    hal.must(std::string("unload ") + kModule);
    EXPECT_EQ(hal.count_pins("pin_0."), 0);
    // The stop halted every thread, motcore's too.
    const long long calls = hal.get_int("harness-probe.calls");
    settle();
    EXPECT_EQ(hal.get_int("harness-probe.calls"), calls);

    hal.must(std::string("loadrt ") + kModule);  // takes over the thread left by the first load
    hal.must("start");
    EXPECT_EQ(hal.count_pins("pin_0."), 1426);
    EXPECT_EQ(plc.read<uint8_t>(kMFlags), 2) << "the segment outlived the reload";
    EXPECT_EQ(plc.read<uint16_t>(kHeartbeat), 58) << "the start state was written again";
  }
  // The functions of the earlier load left the thread with it: they go in again.
  halharness::add_plc_tasks(hal, kThread);
  EXPECT_TRUE(eventually([&] { return hal.get_int("pin_0.__QW4_05") == 58; }));

  hal.must(std::string("unload ") + kModule);
  hal.must("unload motcore");
  for (int key : {301, 302, 105, 106, 116, 500}) EXPECT_FALSE(segment_exists(key)) << key;
}

// The thread left by an unloaded PLC is taken over only at the period asked for: a reload with
// another period is refused, naming both, and the thread keeps its period.
TEST(PlcModule, AReloadWithAnotherPeriodIsRefused) {
  HalSession hal;
  hal.must("loadrt motcore");
  hal.must(std::string("loadrt ") + kModule + " plc_period_nsec=2000000");
  hal.must(std::string("unload ") + kModule);
  const auto refused = hal.halcmd(std::string("loadrt ") + kModule + " plc_period_nsec=4000000");
  EXPECT_NE(refused.status, 0);
  EXPECT_TRUE(eventually([&] {
    return hal.log().find("plc: pt_Q7MVersion2_0_Task1 left by an earlier load runs at 2000000 nsec, not the 4000000 "
                          "nsec asked for") != std::string::npos;
  })) << hal.log();
  EXPECT_EQ(hal.count_pins("pin_0."), 0);
  EXPECT_NE(hal.halcmd(std::string("show thread ") + kThread).output.find("2000000"), std::string::npos);
  hal.must(std::string("loadrt ") + kModule + " plc_period_nsec=2000000");
  EXPECT_EQ(hal.count_pins("pin_0."), 1426);
  hal.must(std::string("unload ") + kModule);
  hal.must("unload motcore");
}

}  // namespace
