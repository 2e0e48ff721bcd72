// The engine program and tasksim as child processes of a C++ test or benchmark, on a key copy of
// tasksim's NML file, with the engine on a free port of 127.0.0.1 and a capture segment of a key of
// the test process; and generated EngineService clients connected to it over TCP.

#ifndef ENGINE_TESTS_ENGINE_PROCESS_HH
#define ENGINE_TESTS_ENGINE_PROCESS_HH

#include <fcntl.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EngineService.h"
#include "nml_test_file.h"
#include "sim/tests/tasksim_process.hh"
#include "testing/thrift/service_client.h"
#include "testing/thrift/tcp_ports.h"

#ifndef ENGINE_PROGRAM
#error "ENGINE_PROGRAM must name the engine program"
#endif
#ifndef ENGINE_TASKSIM_NML
#error "ENGINE_TASKSIM_NML must name the NML file of the task controller stand-in"
#endif

namespace engine_test {

using thrift_testing::accepting;
using thrift_testing::freePort;

inline void removeSegment(key_t key) {
  int id = shmget(key, 0, 0);
  if (id >= 0) shmctl(id, IPC_RMID, nullptr);
}

// A generated client on a connection of its own.
using Client = thrift_testing::ServiceConnection<EngineThrift::Interface::EngineServiceClient>;

// Settings of the engine beyond those Machine gives it, as environment variables.
using EngineEnvironment = std::vector<std::pair<std::string, std::string>>;

// tasksim and the engine on one NML copy; its trace lines go to /dev/null, its errors into a file
// (shown when the machine closes). The capture segment has a key of the test process, unless
// `captureKey` names the segment of a running pinprobe.
class Machine {
 public:
  explicit Machine(const std::string& stem, const EngineEnvironment& environment = {}, key_t captureKey = 0)
      : file_(NmlTestFile::copyOf(ENGINE_TASKSIM_NML, stem)),
        ownSegment_(captureKey == 0),
        captureKey_(ownSegment_ ? file_.keys().front() + 0x0F : captureKey),
        port_(freePort()),
        errors_("/tmp/engine_errors_" + std::to_string(getpid()) + "_" + std::to_string(port_) + ".txt") {
    if (ownSegment_) removeSegment(captureKey_);
    sim_ = std::make_unique<TaskSimProcess>(file_.path());
    if (sim_->nextLine() != "tasksim: ready") throw std::runtime_error("tasksim did not start");
    engine_ = fork();
    if (engine_ == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      int errors = open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (errors >= 0) dup2(errors, STDERR_FILENO);
      setenv("ENGINE_PORT", std::to_string(port_).c_str(), 1);
      setenv("ENGINE_NML_FILE", file_.path(), 1);
      setenv("ENGINE_CAPTURE_KEY", std::to_string(captureKey_).c_str(), 1);
      unsetenv("ENGINE_BIND");
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      execl(ENGINE_PROGRAM, ENGINE_PROGRAM, static_cast<char*>(nullptr));
      _exit(127);
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!accepting(port_)) {
      if (std::chrono::steady_clock::now() > until || waitpid(engine_, nullptr, WNOHANG) == engine_) {
        stopEngine();
        throw std::runtime_error("the engine does not accept connections");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~Machine() {
    stopEngine();
    sim_->end(SIGTERM);
    if (ownSegment_) removeSegment(captureKey_);
    const std::string errors = engineErrors();
    if (!errors.empty()) std::fprintf(stderr, "%s", errors.c_str());
    std::remove(errors_.c_str());
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  int port() const { return port_; }
  pid_t enginePid() const { return engine_; }
  TaskSimProcess& tasksim() { return *sim_; }
  // What the engine wrote on its standard error so far.
  std::string engineErrors() const {
    std::ifstream in(errors_);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The engine's wait status once it has ended by itself, -1 when it has not within `patience`.
  int engineEnd(std::chrono::seconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
      if (waitpid(engine_, &status, WNOHANG) == engine_) {
        engine_ = -1;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  void stopEngine() {
    if (engine_ > 0) {
      kill(engine_, SIGKILL);
      waitpid(engine_, nullptr, 0);
      engine_ = -1;
    }
  }

  NmlTestFile file_;
  bool ownSegment_;
  key_t captureKey_;
  int port_;
  std::string errors_;
  std::unique_ptr<TaskSimProcess> sim_;
  pid_t engine_ = -1;
};

}  // namespace engine_test

#endif
