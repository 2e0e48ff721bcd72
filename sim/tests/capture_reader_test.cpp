// The capture reader stand-in refuses, before it touches the HAL or a segment, a command line it
// cannot carry out as written: the process's exit status and what it says.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "testing/process/child_process.h"

namespace {

// Runs the capture reader program once for each argument list and judges it from outside, by its
// exit status and the text it prints. Reader() starts the child process, gathers its output and
// status into a ReaderRun, and the tests search that output for fixed fragments. Bad command lines
// must end with status 2 and help requests with status 0. The runs share no state, so their order
// does not matter.
struct ReaderRun {
  int status = -1;
  std::string output;
};

ReaderRun Reader(const std::vector<std::string>& args) {
  std::vector<std::string> argv{CAPTURE_READER};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess child(argv, {}, true);
  ReaderRun r;
  r.output = child.rest();
  const int wait_status = child.wait();
  // WEXITSTATUS means something only after a normal exit. A reader killed by a signal yields -1,
  // which equals neither 0 nor 2, so a crash cannot pass for a refusal.
  r.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return r;
}

struct Refusal {
  std::vector<std::string> args;
  const char* says;
};

TEST(CaptureReaderCommandLine, RefusesWhatItCannotDoWithStatus2AndSaysWhy) {
  // The plc cases probe the segment's end by offset plus value size: 3877449 + 8 = 3877457 is one
  // byte too far, and 3877456:0 asks for a single byte just past the last one, 3877455. In the
  // final case 0x3b2a50 is 3877456, also outside, yet the complaint expected is the one about the
  // type code.
  const Refusal cases[] = {
      {{}, "no source given"},
      {{"--keep"}, "no source given"},
      {{"--seconds"}, "--seconds needs a value"},
      {{"pin:a", "--seconds"}, "--seconds needs a value"},
      {{"--seconds", "abc", "pin:a"}, "--seconds abc"},
      {{"--seconds", "nan", "pin:a"}, "--seconds nan"},
      {{"--seconds", "inf", "--probe"}, "--seconds inf"},
      {{"--seconds", "-inf", "--probe"}, "--seconds -inf"},
      {{"--seconds", "1e30", "--probe"}, "--seconds 1e30"},
      {{"--seconds", "3600.5", "--probe"}, "--seconds 3600.5"},
      {{"--seconds", "0", "--probe"}, "--seconds 0"},
      {{"--seconds", "-1", "--probe"}, "--seconds -1"},
      {{"--seconds", "1s", "--probe"}, "--seconds 1s"},
      {{"--seconds", "", "--probe"}, "--seconds "},
      {{"--secs", "1", "pin:a"}, "unknown option --secs"},
      {{"--probe", "pin:a"}, "--probe takes no sources"},
      {{"pin:a:70000"}, "type code 70000 is not one of 0 to 9"},
      {{"pin:a:abc"}, "type code abc is not one of 0 to 9"},
      {{"pin:a:10"}, "type code 10 is not one of 0 to 9"},
      {{"pin:a:-1"}, "type code -1 is not one of 0 to 9"},
      {{"pin:a:"}, "type code  is not one of 0 to 9"},
      {{"sig:a:x"}, "type code x is not one of 0 to 9"},
      {{"pin:"}, "no name"},
      {{"pin::9"}, "no name"},
      {{"a"}, "not kind:NAME"},
      {{"net:a"}, "kind net is not pin, sig, param or plc"},
      // The PLC memory segment holds 3,877,456 bytes: an LREAL fits at 3,877,448 and no later.
      {{"plc:3877449"}, "does not lie inside the PLC memory segment"},
      {{"plc:3877455:2"}, "does not lie inside the PLC memory segment"},
      {{"plc:3877456:0"}, "does not lie inside the PLC memory segment"},
      {{"plc:99999999999999999999"}, "does not lie inside the PLC memory segment"},
      {{"plc:-8"}, "does not lie inside the PLC memory segment"},
      {{"plc:+8"}, "does not lie inside the PLC memory segment"},
      {{"plc:8x"}, "does not lie inside the PLC memory segment"},
      {{"plc:0x3b2a50:12"}, "type code 12 is not one of 0 to 9"},
  };
  for (const Refusal& c : cases) {
    std::string line;
    // Brackets keep an empty argument visible in a failure message: " [--seconds] [] [--probe]".
    for (const std::string& a : c.args) line += " [" + a + "]";
    const ReaderRun r = Reader(c.args);
    EXPECT_EQ(r.status, 2) << line << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << line << "\n" << r.output;
    EXPECT_NE(r.output.find("usage: capture_reader"), std::string::npos) << line;
  }
}

TEST(CaptureReaderCommandLine, RefusesMoreSourcesThanChannels) {
  std::vector<std::string> args;
  // One source over the limit of 20. The offsets run from 0 to 160 in steps of 8, distinct and
  // well inside the segment, so only their number can cause the refusal.
  for (int i = 0; i < 21; ++i) args.push_back("plc:" + std::to_string(8 * i));
  const ReaderRun r = Reader(args);
  EXPECT_EQ(r.status, 2) << r.output;
  EXPECT_NE(r.output.find("more than 20 sources"), std::string::npos) << r.output;
}

// The fragments are matched literally, so rewording the help text means changing them here too.
TEST(CaptureReaderCommandLine, HelpListsTheTypeCodesAndExitStatuses) {
  for (const char* help : {"--help", "-h"}) {
    const ReaderRun r = Reader({help});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("0 u8, 1 u16, 2 u32, 3 u64, 4 s8"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("segmod (or, for --probe, pinprobe) must be loaded"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Exit status"), std::string::npos) << r.output;
  }
  // --help is an option wherever it stands, never a source.
  const ReaderRun r = Reader({"pin:a", "--help"});
  EXPECT_EQ(r.status, 0) << r.output;
}

}  // namespace
