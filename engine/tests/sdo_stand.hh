// A stand-in for the EtherCAT tool behind the engine, for C++ tests and benchmarks over TCP: a data
// directory of the test's own and a script the engine runs in the tool's place (no sudo), either
// answering an SDO read after 50 ms (as a transfer on the bus takes) or hanging until it is stopped. Every run notes its process id, so
// that the stand ends whatever still runs when it goes.

#ifndef ENGINE_TESTS_SDO_STAND_HH
#define ENGINE_TESTS_SDO_STAND_HH

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/tests/engine_process.hh"

namespace engine_test {

class SdoStand {
 public:
  enum class Tool { Answers, Hangs };

  explicit SdoStand(Tool tool) {
    char pattern[] = "/tmp/engine_sdo_stand_XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("no directory for the SDO stand");
    dir_ = pattern;
    const std::string data = dir_ + "/data";
    mkdir(data.c_str(), 0700);
    const std::string script = dir_ + "/tool";
    std::ofstream(script) << "#!/bin/sh\necho $$ >> '" << dir_ << "/runs'\n"
                          << (tool == Tool::Answers ? "sleep 0.05\necho '0x0001 1'\n" : "exec sleep 30\n");
    chmod(script.c_str(), 0700);
    environment_ = {{"ENGINE_DATA_DIR", data}, {"ENGINE_SDO_TOOL", script}, {"ENGINE_SDO_SUDO", "none"}};
  }
  ~SdoStand() {
    for (pid_t pid : runs()) kill(pid, SIGKILL);
    const std::string remove = "rm -rf '" + dir_ + "'";
    if (std::system(remove.c_str()) != 0) {
    }
  }
  SdoStand(const SdoStand&) = delete;
  SdoStand& operator=(const SdoStand&) = delete;

  // The engine's settings that make it use the stand, beside `more`.
  EngineEnvironment environment(EngineEnvironment more = {}) const {
    more.insert(more.end(), environment_.begin(), environment_.end());
    return more;
  }
  // The runs of the tool so far.
  std::vector<pid_t> runs() const {
    std::vector<pid_t> pids;
    std::ifstream in(dir_ + "/runs");
    for (pid_t pid; in >> pid;) pids.push_back(pid);
    return pids;
  }

 private:
  std::string dir_;
  EngineEnvironment environment_;
};

}  // namespace engine_test

#endif
