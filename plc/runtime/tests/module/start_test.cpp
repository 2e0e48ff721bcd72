// The PLC module's start and stop on the fake RTAPI and HAL: the order of the start, its messages,
// the pins and functions, what each failure prints and that nothing stays behind after a failed
// start or a stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fake_rtapi.h"
#include "hal.h"
#include "plc/interface/CNCInterface.h"
#include "plc/interface/NCInterface.h"
#include "plc/interface/orvexinterface.h"
#include "plc/runtime/configuration0.h"
#include "plc/runtime/plc_module.h"
#include "plc/runtime/plc_module_params.h"
#include "plc/runtime/plc_segment.h"

namespace {

// The fake keeps one state for the whole process. Tests set its fail_ members to make a call fail
// and read back what the module did from its calls, messages, pins and threads.
fake_rtapi::State& rt() { return fake_rtapi::state(); }

// A real-time process in which the NC kernel has loaded: its segment with its version text.
void fresh_machine() {
  // The reset comes first, since the kernel's segment is then created in the emptied fake. The
  // period is a module parameter outside the fake, so it is put back by hand: some tests change it
  // to 500000.
  fake_rtapi::reset();
  plc_period_nsec = 1000000;
  uint8_t* nc = fake_rtapi::create(301, NC_SHM_SIZE);
  // The module accepts the segment only with this text in it. The failure case that zeroes the
  // first 64 bytes expects the same error as a missing kernel.
  std::strcpy(reinterpret_cast<NC_hal_data_t*>(nc)->Version, NC_VERSION_TEXT);
}

// The constructor gives each test a fresh machine. Tests that loop over several cases call
// fresh_machine() again for each, because failure switches and recorded calls would otherwise
// carry over.
struct ModuleStart : ::testing::Test {
  ModuleStart() { fresh_machine(); }

  // The fake records a message as its level, a colon and the text. messages(3) turns "3:plc:
  // init_module() complete\n" into "plc: init_module() complete\n" and skips other levels. Level 1
  // is RTAPI's error level and 3 its information level.
  std::vector<std::string> messages(int level) {
    std::vector<std::string> out;
    const std::string prefix = std::to_string(level) + ":";
    for (const std::string& m : rt().messages)
      if (m.compare(0, prefix.size(), prefix) == 0) out.push_back(m.substr(prefix.size()));
    return out;
  }
  // Looks for the exact text at any level. Only the first colon is cut at, so colons within the
  // text stay.
  bool said(const std::string& text) {
    for (const std::string& m : rt().messages)
      if (m.substr(m.find(':') + 1) == text) return true;
    return false;
  }
  // Keeps the recorded order, so a test can compare the sequence as well as the number of calls.
  std::vector<std::string> calls_starting(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : rt().calls)
      if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
  }
  // Only the segments other programs hold are left: no registration, no attachment of ours.
  void expect_nothing_left(const std::string& what) {
    EXPECT_TRUE(rt().registrations.empty()) << what;
    EXPECT_TRUE(rt().attachments.empty()) << what;
    EXPECT_TRUE(rt().comps.empty()) << what;
    EXPECT_TRUE(rt().pins.empty()) << what;
    EXPECT_TRUE(rt().functs.empty()) << what;
    // One user is the kernel itself; a second would be an attachment the module did not give back.
    // The pointer is not checked, so call this only while segment 301 exists.
    EXPECT_EQ(fake_rtapi::find(301)->users, 1) << what << ": the kernel keeps its segment";
    // These segments exist only through the module here, so releasing them must make them vanish.
    // A test that creates one of them itself, as the stop test does with 105, has to check its
    // users instead.
    for (int key : {105, 106, 116, 500}) EXPECT_EQ(fake_rtapi::find(key), nullptr) << what << ", key " << key;
    // The module's pointers must be cleared too, or later code would take a detached segment for a
    // present one.
    EXPECT_EQ(NcShmem, nullptr) << what;
    EXPECT_EQ(muserCommand, nullptr) << what;
    EXPECT_EQ(ve_double_array, nullptr) << what;
    EXPECT_EQ(ambrelplcCncData, nullptr) << what;
  }
};

TEST_F(ModuleStart, StartsInOrderAndInitialisesTheGlobalsAfterDeclaringItselfReady) {
  uint16_t heartbeat_at_ready = 0;
  // The hook runs inside hal_ready() and notes the heartbeat global at that moment. It is still 0
  // there and 58 after init_module(), which places the initialisation of the globals after the
  // ready call.
  rt().on_ready = [&] { heartbeat_at_ready = *__GET_GLOBAL_G_NOHEART_BEAT(); };
  ASSERT_EQ(init_module(), 0);

  EXPECT_EQ(messages(3), (std::vector<std::string>{
                             "plc: init_module() starting...\n",
                             "plc: init_local_comm_buffers() starting...\n",
                             "plc: init_comm_buffers() starting...\n",
                             "plc: init_threads() starting...\n",
                             "plc: init_threads() complete\n",
                             "plc: init_module() complete\n",
                         }));
  // gtest evaluates the streamed part only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(messages(1).empty()) << messages(1).front();

  // The HAL calls in order, pins left out.
  std::vector<std::string> hal;
  for (const std::string& c : rt().calls)
    if (c.compare(0, 4, "hal_") == 0) hal.push_back(c);
  // The fake hands out the component id, so the test takes it from the only registered component
  // instead of assuming a number.
  const int comp = rt().comps.begin()->first;
  // The 11408 bytes are one 8-byte pointer for each of the 1426 pins. The tasks are exported in
  // the order 1, 3, 2, which other tests rely on when they index functs, and the thread comes
  // after the exports.
  EXPECT_EQ(hal, (std::vector<std::string>{
                     "hal_init plc_Q7MVersion2_0",
                     "hal_malloc 11408",
                     "hal_export_funct pf_Q7MVersion2_0_Task1",
                     "hal_export_funct pf_Q7MVersion2_0_Task3",
                     "hal_export_funct pf_Q7MVersion2_0_Task2",
                     "hal_create_thread pt_Q7MVersion2_0_Task1 1000000",
                     "hal_ready " + std::to_string(comp),
                 }));
  EXPECT_EQ(rt().comps.at(comp), "plc_Q7MVersion2_0");
  ASSERT_EQ(rt().threads.size(), 1u);
  EXPECT_EQ(rt().threads[0].uses_fp, 1);

  // Segments: the NC kernel's, the task controller's and the PLC memory segment, attached for good.
  ASSERT_NE(NcShmem, nullptr);
  ASSERT_NE(muserCommand, nullptr);
  ASSERT_NE(ve_double_array, nullptr);
  ASSERT_NE(ambrelplcCncData, nullptr);
  ASSERT_NE(fake_rtapi::find(500), nullptr);
  EXPECT_EQ(fake_rtapi::find(500)->size, PLC_SEGMENT_BYTES);
  EXPECT_EQ(static_cast<void*>(ALLMOMERY), fake_rtapi::find(500)->bytes());

  // The initialisation ran last.
  EXPECT_EQ(heartbeat_at_ready, 0);
  EXPECT_EQ(*__GET_GLOBAL_G_NOHEART_BEAT(), 58);
}

TEST_F(ModuleStart, PinsFollowTheLocatedVariablesAndTheFunctionsTakeThePinBlock) {
  ASSERT_EQ(init_module(), 0);
  // The counts by type below add up to this total: 840 + 262 + 138 + 186 = 1426. With 800 inputs,
  // 626 pins are outputs.
  ASSERT_EQ(rt().pins.size(), 1426u);
  std::map<int, int> by_type;
  int inputs = 0;
  for (const fake_rtapi::Pin& p : rt().pins) {
    ++by_type[p.type];
    inputs += p.dir == HAL_IN;
    ASSERT_EQ(p.name.compare(0, 8, "pin_0.__"), 0) << p.name;
    ASSERT_EQ(p.dir, p.name[8] == 'I' ? HAL_IN : HAL_OUT) << p.name;
  }
  EXPECT_EQ(by_type[HAL_BIT], 840);
  EXPECT_EQ(by_type[HAL_S32], 262);
  EXPECT_EQ(by_type[HAL_U32], 138);
  EXPECT_EQ(by_type[HAL_FLOAT], 186);
  EXPECT_EQ(inputs, 800);
  // The size letter alone does not settle the HAL type: __IW1_057 is unsigned while __IW6077_0__9
  // is signed. Leading zeros belong to the name, as in __IX6_000.
  const struct {
    const char* name;
    int type, dir;
  } samples[] = {
      {"pin_0.__IX0_0", HAL_BIT, HAL_IN},          {"pin_0.__QX8_22", HAL_BIT, HAL_OUT},
      {"pin_0.__IW1_057", HAL_U32, HAL_IN},        {"pin_0.__QW0_8", HAL_U32, HAL_OUT},
      {"pin_0.__IW6077_0__9", HAL_S32, HAL_IN},    {"pin_0.__ID0_1", HAL_FLOAT, HAL_IN},
      {"pin_0.__QL900", HAL_FLOAT, HAL_OUT},       {"pin_0.__IX6_000", HAL_BIT, HAL_IN},
  };
  for (const auto& s : samples) {
    const fake_rtapi::Pin* p = fake_rtapi::pin(s.name);
    ASSERT_NE(p, nullptr) << s.name;
    EXPECT_EQ(p->type, s.type) << s.name;
    EXPECT_EQ(p->dir, s.dir) << s.name;
  }

  // One block for the three functions, its slots in located-variable order.
  ASSERT_EQ(rt().functs.size(), 3u);
  auto* block = static_cast<emcplc_slave_t*>(rt().functs[0].arg);
  for (const fake_rtapi::Funct& f : rt().functs) {
    EXPECT_EQ(f.arg, block) << f.name;
    EXPECT_EQ(f.uses_fp, 1) << f.name;
    EXPECT_EQ(f.reentrant, 0) << f.name;
  }
  // The first and the last pin must sit in the slots the struct declares for them, which ties the
  // order of creation to the layout of the block.
  EXPECT_EQ(static_cast<void*>(rt().pins.front().slot), static_cast<void*>(&block->__IX0_0));
  EXPECT_EQ(static_cast<void*>(rt().pins.back().slot), static_cast<void*>(&block->__QX8_22));
  EXPECT_EQ(rt().pins.back().name, "pin_0.__QX8_22");
  EXPECT_EQ(static_cast<const volatile void*>(block->__IX0_0), rt().pins.front().value.get());

  // The functions move values between the pins and the segment.
  *block->__IX0_0 = true;
  *block->__QW4_05 = 0;
  // Index 1 is task 3 because of the export order. One call has to move data both ways: the input
  // pin set above reaches the segment, and the heartbeat pin, zeroed above, gets its 58 back from
  // the segment.
  rt().functs[1].funct(block, 1000000);  // task 3
  EXPECT_EQ(fake_rtapi::find(500)->bytes()[PLC_PINMOMERY_OFFSET], 1) << "G_BIZABSEXECUTE";
  EXPECT_EQ(*block->__QW4_05, 58u) << "G_NOHEART_BEAT";
}

TEST_F(ModuleStart, FailuresAfterRegistrationEndTheComponentAndReleaseEverything) {
  struct Case {
    const char* what;
    std::function<void()> inject;
    std::vector<std::string> errors;  // level 1, in order
  };
  // Each row breaks one step of the start and lists the full error output, from the failing step
  // outwards. The last line is the same in all rows because they share one teardown. The pin's
  // message spells its name with a dash, pin_0-__IX0_121, unlike the injected name. The thread row
  // also changes the period, to show that the message reports the period asked for.
  const Case cases[] = {
      {"no NC kernel", [] { fake_rtapi::reset(); },
       {"nc_plc: link nc shared memory failed\n", "disconnect map user/RT shared memory\n"}},
      {"NC segment without the kernel", [] { std::memset(fake_rtapi::find(301)->bytes(), 0, 64); },
       {"nc_plc: link nc shared memory failed\n", "disconnect map user/RT shared memory\n"}},
      {"pin block", [] { rt().fail_malloc = true; },
       {"plc: plc_hal_data malloc failed.\n", "disconnect map user/RT shared memory\n"}},
      {"a pin", [] { rt().fail_pin = "pin_0.__IX0_121"; },
       {"plc ERROR:  init hal pin failed pin_0-__IX0_121\n", "plc: init_hal() failed\n",
        "disconnect map user/RT shared memory\n"}},
      {"an export", [] { rt().fail_export = "pf_Q7MVersion2_0_Task3"; },
       {"plc: failed to export [pf_Q7MVersion2_0_Task3] function\n", "plc: init_hal() failed\n",
        "disconnect map user/RT shared memory\n"}},
      {"PLC segment", [] { rt().fail_new = {500}; },
       {"plc: init_comm_buffers(size=3713680) failed\n", "disconnect map user/RT shared memory\n"}},
      {"PLC segment address", [] { rt().fail_getptr = {500}; },
       {"plc: init_comm_buffers(size=3713680) failed\n", "disconnect map user/RT shared memory\n"}},
      {"thread", [] { rt().fail_thread = true; plc_period_nsec = 500000; },
       {"plc: failed to create 500000 nsec plc thread\n", "plc: init_threads() failed\n",
        "disconnect map user/RT shared memory\n"}},
  };
  for (const Case& c : cases) {
    fresh_machine();
    c.inject();
    EXPECT_EQ(init_module(), -1) << c.what;
    // Comparing the whole list also catches an extra, missing or reordered message.
    EXPECT_EQ(messages(1), c.errors) << c.what;
    // A failed start must not have declared itself ready, and it must end its component exactly
    // once.
    EXPECT_EQ(calls_starting("hal_ready").size(), 0u) << c.what;
    EXPECT_EQ(calls_starting("hal_exit").size(), 1u) << c.what;
    // The first case empties the fake and leaves no kernel segment, which expect_nothing_left()
    // would dereference, so that case checks the module's own traces directly.
    if (fake_rtapi::find(301) != nullptr) expect_nothing_left(c.what);
    else EXPECT_TRUE(rt().registrations.empty() && rt().attachments.empty() && rt().comps.empty()) << c.what;
  }
  // A failing pin stops the pins after it and exports nothing.
  fresh_machine();
  rt().fail_pin = "pin_0.__IX0_121";
  init_module();
  EXPECT_TRUE(calls_starting("hal_export_funct").empty());
  // A failing export stops the exports after it.
  fresh_machine();
  rt().fail_export = "pf_Q7MVersion2_0_Task3";
  init_module();
  // The failing call is recorded as well, so the list ends with task 3, and task 2 is not
  // attempted.
  EXPECT_EQ(calls_starting("hal_export_funct"), (std::vector<std::string>{"hal_export_funct pf_Q7MVersion2_0_Task1",
                                                                           "hal_export_funct pf_Q7MVersion2_0_Task3"}));
}

// Without a component id there is nothing to hand to hal_exit(), so the start ends with a single
// message and without the teardown line of the later failures.
TEST_F(ModuleStart, RegistrationFailureLeavesNothingToEnd) {
  rt().fail_hal_init = true;
  EXPECT_EQ(init_module(), -1);
  EXPECT_EQ(messages(1), (std::vector<std::string>{"plc: hal_init() failed\n"}));
  EXPECT_TRUE(calls_starting("hal_exit").empty());
  EXPECT_TRUE(rt().registrations.empty());
}

// These segments are optional, unlike the NC kernel's. Keys 105 and 106 share one message and 116
// has its own, so the last row expects two lines. The load must still succeed, become ready and
// run a cycle of task 1 without them.
TEST_F(ModuleStart, WithoutTheTaskControllersSegmentsTheStartGoesOn) {
  const struct {
    const char* what;
    std::vector<int> fail_new;
    std::vector<std::string> errors;
  } cases[] = {
      {"M-code record", {105}, {"cnc_plc: link cnc shared memory failed\n"}},
      {"user variables", {106}, {"cnc_plc: link cnc shared memory failed\n"}},
      {"exchange", {116}, {"Error: link owner cnc shared memory failed\n"}},
      {"all three", {105, 116}, {"cnc_plc: link cnc shared memory failed\n", "Error: link owner cnc shared memory failed\n"}},
  };
  for (const auto& c : cases) {
    fresh_machine();
    rt().fail_new = c.fail_new;
    ASSERT_EQ(init_module(), 0) << c.what;
    EXPECT_EQ(messages(1), c.errors) << c.what;
    EXPECT_EQ(rt().ready.size(), 1u) << c.what;
    // A cycle of task 1 runs with whatever is there.
    rt().functs[0].funct(rt().functs[0].arg, 0);
    rt().messages.clear();
    cleanup_module();
    expect_nothing_left(c.what);
  }
}

TEST_F(ModuleStart, StopStopsTheThreadsFirstAndReleasesEveryAttachment) {
  // Creating the segment beforehand gives it a user other than the module. After the stop it must
  // still be there with that one user, which shows that the module detached without removing it.
  fake_rtapi::create(105, CNC_MCONTROL_SHMEM_BYTES);  // the task controller's record
  ASSERT_EQ(init_module(), 0);
  // The second round loads the module again on the same fake, without fresh_machine(), so it also
  // covers a reload that finds the thread of the first.
  for (int result : {0, -5}) {
    if (result != 0) {
      ASSERT_EQ(init_module(), 0) << "loads again; the thread left behind is taken over";
      EXPECT_TRUE(said("plc: pt_Q7MVersion2_0_Task1 exists already, taken over\n"));
    }
    // Cleared after the load, so that the checks below see only what the stop did.
    rt().messages.clear();
    rt().calls.clear();
    rt().stop_threads_result = result;
    cleanup_module();
    std::vector<std::string> expect_errors{"disconnect map user/RT shared memory\n"};
    // A failing hal_stop_threads() is reported first, and the rest of the stop runs all the same.
    if (result != 0) expect_errors.insert(expect_errors.begin(), "plc: hal_stop_threads() failed, returned -5.\n");
    EXPECT_EQ(messages(1), expect_errors);
    EXPECT_EQ(messages(3), (std::vector<std::string>{"plc: cleanup_module() started.\n",
                                                      "plc: cleanup_module() finished.\n"}));
    ASSERT_GE(rt().calls.size(), 3u);
    // The threads stop before any segment is deleted, since a task still running would work on
    // memory that is gone. The PLC segment 500 goes next, then 116. The deletions after these are
    // not checked for order.
    EXPECT_EQ(rt().calls.front(), "hal_stop_threads");
    EXPECT_EQ(rt().calls[1], "rtapi_shmem_delete 500");
    EXPECT_EQ(rt().calls[2], "rtapi_shmem_delete 116");
    // Nine characters cover "hal_exit " and leave the id after it out of the comparison.
    EXPECT_EQ(rt().calls[rt().calls.size() - 2].compare(0, 9, "hal_exit "), 0);
    EXPECT_EQ(rt().calls.back(), "rtapi_exit plc_Q7MVersion2_0");
    EXPECT_EQ(fake_rtapi::find(105)->users, 1);
    EXPECT_TRUE(rt().registrations.empty());
    EXPECT_TRUE(rt().attachments.empty());
    EXPECT_TRUE(rt().comps.empty());
    // Still one after the second round, so the reload took the old thread over and made no second
    // one.
    EXPECT_EQ(rt().threads.size(), 1u) << "the HAL keeps the thread";
  }
}

// A reload with another period: the thread the first load left runs at the old period, so the load is
// refused with both periods named and leaves nothing behind; the same period takes the thread over.
TEST_F(ModuleStart, AThreadLeftAtAnotherPeriodRefusesTheLoad) {
  // This load uses the 1000000 nsec from fresh_machine(), and the thread it creates outlives
  // cleanup_module().
  ASSERT_EQ(init_module(), 0);
  cleanup_module();
  rt().messages.clear();
  plc_period_nsec = 500000;
  EXPECT_EQ(init_module(), -1);
  EXPECT_EQ(messages(1), (std::vector<std::string>{
                             "plc: pt_Q7MVersion2_0_Task1 left by an earlier load runs at 1000000 nsec, not the "
                             "500000 nsec asked for\n",
                             "plc: failed to create 500000 nsec plc thread\n", "plc: init_threads() failed\n",
                             "disconnect map user/RT shared memory\n"}));
  expect_nothing_left("refused reload");
  // The refused load must leave the old thread as it was, at its old period.
  ASSERT_EQ(rt().threads.size(), 1u);
  EXPECT_EQ(rt().threads[0].period, 1000000);
  rt().messages.clear();
  // Going back to the first period, with no reset in between, shows that the refusal does not
  // block a later load.
  plc_period_nsec = 1000000;
  EXPECT_EQ(init_module(), 0);
  EXPECT_TRUE(said("plc: pt_Q7MVersion2_0_Task1 exists already, taken over\n"));
  cleanup_module();
}

}  // namespace
