// Test harness for the real HAL: starts realtime, loads modules, runs halcmd lines, reads pins and
// parameters, and always tears down the HAL it started, even when a test fails.
//
// rtapi_app refuses to run as root, so when the tests run as root the harness makes (once) an ordinary
// system user and hands its uid to rtapi_app through RTAPI_UID; the rtapi socket lives in a directory
// anyone may write. One HAL exists per machine: CTest runs the HAL tests one at a time, and a session
// refuses to start while another HAL (the simulated machine, say) is up, so a test never ends a HAL
// it did not start.
#pragma once

#include <csignal>
#include <string>
#include <sys/types.h>

namespace halharness {

struct Result {
  int status = -1;      // exit status of the command, -1 when it could not run
  std::string output;   // stdout and stderr together
};

// Runs a program with arguments (no shell) in the harness environment and collects its output.
Result run(const std::string& program, const std::string& args);

// Environment the HAL runs under; exported into this process as well, so ULAPI code in the test
// (rtapi_shmem_new from user space) meets the same realtime.
void prepare_environment();

// True while a realtime master answers on this machine.
bool hal_running();

// A program (a stand-in peer) running in the background in the harness environment while the
// object lives; its stdout and stderr go to a file read by output(). The destructor ends it
// with SIGTERM (SIGKILL after two seconds) and reaps it.
class Background {
 public:
  Background(const std::string& program, const std::string& args);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  std::string output() const;
  // Waits until the output holds `text` (at most `seconds`); false when it never did.
  bool wait_for(const std::string& text, double seconds) const;
  // Ends the program now with `signal` (SIGKILL after two seconds) and reaps it; its exit status
  // (-1 when it did not exit by itself).
  int stop(int signal = SIGTERM);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = -1;
};

class HalSession {
 public:
  HalSession();                       // throws std::runtime_error when realtime cannot be started
  ~HalSession();                      // stops threads, unloads every component, ends realtime
  HalSession(const HalSession&) = delete;
  HalSession& operator=(const HalSession&) = delete;

  Result halcmd(const std::string& line);        // one halcmd line, e.g. "loadrt motcore NC_joints_num=4"
  void must(const std::string& line);            // halcmd line that has to succeed (throws otherwise)
  bool exists(const std::string& pin_or_param);  // a pin or parameter of that exact name exists
  std::string get(const std::string& name);      // value of a pin or parameter as halcmd prints it
  double get_float(const std::string& name);
  long long get_int(const std::string& name);    // s32/u32 values
  bool get_bit(const std::string& name);
  int count_pins(const std::string& prefix);     // number of pins whose name starts with prefix
  std::string log() const;                       // everything realtime printed so far (rtapi messages)

  static std::string log_path();

 private:
  pid_t master_ = -1;
  bool started_ = false;
  void teardown();
};

}  // namespace halharness
