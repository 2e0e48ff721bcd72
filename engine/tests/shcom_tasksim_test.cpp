// The engine's NML client against the task controller stand-in running as its own process.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/shcom.hh"
#include "nml_test_file.h"
#include "rcs_print.hh"
#include "sim/tests/tasksim_process.hh"

#ifndef ENGINE_TASKSIM_NML
#error "ENGINE_TASKSIM_NML must name the NML file of the task controller stand-in"
#endif

namespace {

using namespace std::chrono_literals;

// Offset of a status member in the image that tasksim's "set" takes.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define AT(path) (__builtin_offsetof(EMC_STAT, path) - emcStatHeaderSize + emcStatImageHeaderSize)

// The stand-in on a key copy of its NML file, and the client joined to it.
struct WithTaskSim : ::testing::Test {
  WithTaskSim() : file(NmlTestFile::copyOf(ENGINE_TASKSIM_NML, "shcom_tasksim")), sim(file.path()) {
    set_rcs_print_destination(RCS_PRINT_TO_NULL);
  }
  void SetUp() override {
    ASSERT_EQ("tasksim: ready", sim.nextLine());
    ASSERT_EQ(0, client.tryNml(10.0, 0.1));
  }
  void control(const std::string& line) { ASSERT_EQ(0u, sim.control(line).rfind("ok", 0)) << line; }
  // The next command line of the stand-in, "" when none comes within `time`.
  std::string nextCommand(std::chrono::milliseconds time = 2s) { return sim.nextLine(time); }

  NmlTestFile file;
  TaskSimProcess sim;
  EmcClient client{file.path()};
};

TEST(ClientWithTaskSim, BurstOfCommandsArrivesWholeAndInOrder) {
  set_rcs_print_destination(RCS_PRINT_TO_NULL);
  NmlTestFile file = NmlTestFile::copyOf(ENGINE_TASKSIM_NML, "shcom_tasksim");
  TaskSimProcess sim(file.path());
  ASSERT_EQ("tasksim: ready", sim.nextLine());
  EmcClient client(file.path());
  ASSERT_EQ(0, client.tryNml(10.0, 0.1));
  client.setCommandReadWait(10.0);  // the stand-in reads every 10 ms; no load on the machine outlasts this

  std::vector<std::string> want;
  for (int i = 0; i < 50; ++i) {
    switch (i % 5) {
      case 0:
        ASSERT_EQ(0, client.sendProgramRun(i));
        want.push_back("507 EMC_TASK_PLAN_RUN line=" + std::to_string(i));
        break;
      case 1:
        ASSERT_EQ(0, client.sendAxisMaxVelocity(i % 9, i + 0.5));
        want.push_back("116 EMC_AXIS_SET_MAX_VELOCITY axis=" + std::to_string(i % 9) + " vel=" + std::to_string(i) + ".5");
        break;
      case 2:
        ASSERT_EQ(0, client.sendMdiCmd(("G1 X" + std::to_string(i)).c_str()));
        want.push_back("509 EMC_TASK_PLAN_EXECUTE command=\"G1 X" + std::to_string(i) + "\"");
        break;
      case 3:
        ASSERT_EQ(0, client.sendJogCont(i % 9, 60.0 * i));
        want.push_back("124 EMC_AXIS_JOG axis=" + std::to_string(i % 9) + " vel=" + std::to_string(i));
        break;
      case 4:
        // A number the neutral encoding cannot carry: the buffers pass images.
        ASSERT_EQ(0, client.sendAxisSecondMinPositionLimit(i % 9, -i));
        want.push_back("3022 EMC_AXIS_SET_SECOND_MIN_POSITION_LIMIT axis=" + std::to_string(i % 9) +
                       " limit=-" + std::to_string(i));
        break;
    }
  }
  for (const std::string& line : want) EXPECT_EQ(line, sim.nextLine());

  // The stand-in answered the last MDI command in its status.
  std::string command;
  EXPECT_EQ(0, client.refreshStatus([&](const EMC_STAT* s) { command = s ? s->task.command : ""; }));
  EXPECT_EQ("G1 X47", command);
}

}  // namespace

// A message of another type, or an EMC_STAT shorter than its class, in the status buffer never passes
// for the status: the record keeps the last whole status (the refresh says it is stale), and what the
// builders send comes from it. An operator message shorter than its class is not taken.
TEST_F(WithTaskSim, AForeignOrShortMessageNeverPassesForTheStatusOrAnOperatorMessage) {
  control("set " + std::to_string(AT(task.motionLine)) + " int 42");
  control("set " + std::to_string(AT(task.activeSettings[2])) + " double 1200");
  control("set " + std::to_string(AT(task.file)) + " text prog.ngc");
  auto expectLastGood = [&](int refreshed) {
    EMC_STAT seen;
    EXPECT_EQ(refreshed, client.refreshStatus([&](const EMC_STAT* s) { seen = *s; }));
    EXPECT_EQ(EMC_STAT_TYPE, seen.type);
    EXPECT_EQ(EMC_TASK_STATE_ESTOP, seen.task.state);
    EXPECT_EQ(EMC_TASK_MODE_MANUAL, seen.task.mode);
    EXPECT_EQ(42, seen.task.motionLine);
    EXPECT_STREQ("prog.ngc", seen.task.file);
  };
  expectLastGood(0);

  const char* foreign[] = {
      "raw-status 11 272 0x5A",      // an operator error full of 'Z'
      "raw-status 9999 12320 0x47",  // a type of no one's, of the status's size
      "raw-status 1999 64 0x33",     // a status of its header alone
  };
  for (const char* line : foreign) {
    SCOPED_TRACE(line);
    control(line);
    expectLastGood(-1);
    expectLastGood(-1);  // stale until a whole status comes
    EXPECT_EQ(0, client.sendSpindleForward());
    EXPECT_EQ("1304 EMC_SPINDLE_ON speed=1200 factor=0 xoffset=0", nextCommand());
    control("publish");
    expectLastGood(0);
  }

  control("text hello");
  EXPECT_EQ("hello", client.takeOperatorMessages().operator_text_string);
  const struct {
    const char* line;
    int taken;
    const char* error;
  } messages[] = {
      {"raw 2 16", -1, ""},    // a text message of its header alone
      {"raw 11 20", -1, ""},   // an operator error without its text
      {"raw 5", -1, "unrecognized error 5"},
  };
  for (const auto& m : messages) {
    SCOPED_TRACE(m.line);
    control(m.line);
    EXPECT_EQ(m.taken, client.updateError());
    EmcOperatorMessages got = client.takeOperatorMessages();
    EXPECT_EQ(m.error, got.error_string);
    EXPECT_EQ("", got.operator_text_string) << "the earlier text is not handed out again";
  }
}

// While nothing reads the command buffer, a jog stop and an emergency stop still reach the task
// controller: each replaces what lies unread (an ordinary command waits and fails instead), and no
// wait holds the client's lock.
TEST_F(WithTaskSim, StopsReachTheTaskControllerWhileNothingReadsCommands) {
  control("commands hold");
  EXPECT_EQ(0, client.sendJogCont(0, 600));
  EXPECT_EQ(0, client.sendJogStop(0));
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(0, client.sendEstop());
  EXPECT_EQ(0, client.sendEstop()) << "the unread one does it";
  EXPECT_LT(std::chrono::steady_clock::now() - began, 50ms) << "a stop waits for nothing";
  EXPECT_EQ(-1, client.sendManual()) << "an ordinary command replaces no stop";

  client.setCommandReadWait(2.0);
  std::thread waiting([&] { EXPECT_EQ(-1, client.sendMdi()); });
  std::this_thread::sleep_for(100ms);
  const auto asked = std::chrono::steady_clock::now();
  client.refreshStatus([](const EMC_STAT*) {});
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms) << "the waiting command holds no lock";
  waiting.join();

  control("commands read");
  EXPECT_EQ("505 EMC_TASK_SET_STATE state=1", nextCommand());
  EXPECT_EQ("", nextCommand(300ms)) << "nothing of the jog is left";

  // Two different jog stops become an abort; a jog stop after an abort is done by it.
  control("commands hold");
  EXPECT_EQ(0, client.sendJogStop(1));
  EXPECT_EQ(0, client.sendJogStop(2));
  EXPECT_EQ(0, client.sendJogStop(3));
  control("commands read");
  EXPECT_EQ("503 EMC_TASK_ABORT", nextCommand());
  EXPECT_EQ("", nextCommand(300ms));
}
