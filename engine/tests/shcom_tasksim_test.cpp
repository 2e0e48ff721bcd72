// The engine's NML client against the task controller stand-in running as its own process.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/shcom.hh"
#include "nml_test_file.h"
#include "rcs_print.hh"
#include "sim/tests/tasksim_process.hh"

#ifndef ENGINE_TASKSIM_NML
#error "ENGINE_TASKSIM_NML must name the NML file of the task controller stand-in"
#endif

namespace {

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
