// The PLC stand-ins of the simulated machine refuse a command line whose numbers are not numbers
// (or an axis or channel outside the kernel's slots) with status 2 before they attach the NC memory
// segment: a slip of the keyboard never moves an axis to 0.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "testing/process/child_process.h"

namespace {

struct Case {
  const char* program;
  std::vector<std::string> args;
};

TEST(StandInCommandLines, NumbersThatAreNoNumbersAreRefusedBeforeAnythingIsPosted) {
  const Case cases[] = {
      {NC_POST_MOVE, {}},
      {NC_POST_MOVE, {"0"}},
      {NC_POST_MOVE, {"0", "abc"}},
      {NC_POST_MOVE, {"0", "1O"}},
      {NC_POST_MOVE, {"0", "nan"}},
      {NC_POST_MOVE, {"0", "inf"}},
      {NC_POST_MOVE, {"x", "10"}},
      {NC_POST_MOVE, {"1.5", "10"}},
      {NC_POST_MOVE, {"-1", "10"}},
      {NC_POST_MOVE, {"101", "10"}},
      {NC_POST_MOVE, {"0", "10", "fast"}},
      {NC_POST_MOVE, {"0", "10", "0"}},
      {NC_POST_MOVE, {"0", "10", "-5"}},
      {NC_POST_MOVE, {"0", "10", "50", "extra"}},
      {NC_POST_MOVE, {"--home", "0", "10"}},  // --home took 0: AXIS 10, no TARGET
      {NC_POST_MOVE, {"0", "10", "--home"}},
      {NC_POST_MOVE, {"--home", "here", "0", "10"}},
      {NC_POST_PATH, {"--channel", "x", "10,0"}},
      {NC_POST_PATH, {"--channel", "13", "10,0"}},
      {NC_POST_PATH, {"--axes", "0,y", "10,0"}},
      {NC_POST_PATH, {"--axes", "0,-1", "10,0"}},
      {NC_POST_PATH, {"--feed", "nan", "10,0"}},
      {NC_POST_PATH, {"10,inf"}},
      {NC_POST_PATH, {"10,0,1,1,left"}},
      {NC_POST_PATH, {"--feed"}},
      {NC_POST_HEIGHT, {"x", "out"}},
      {NC_POST_HEIGHT, {"3.5", "out"}},
      {NC_POST_HEIGHT, {"1e30", "out"}},
      {NC_POST_HEIGHT, {"3", "follow", "nan"}},
      {NC_POST_HEIGHT, {"--wait", "inf", "3", "out"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{c.program};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string line;
    for (const std::string& a : argv) line += " " + a;
    ChildProcess child(argv, {}, true);
    const std::string output = child.rest();
    const int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << line << "\n" << output;
    EXPECT_NE(output.find("usage:"), std::string::npos) << line << "\n" << output;
  }
}

}  // namespace
