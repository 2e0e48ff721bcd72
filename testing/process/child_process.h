// A program as a child process of a test: its standard input and output (and, when asked, its
// standard error) on pipes, its environment as the test's with changes, ended by a signal or by
// itself. The destructor kills what is still running.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a test waits for a line or an end.
  static constexpr auto kPatience = std::chrono::seconds(10);
  // Variables set (a value) or removed (none) in the child's environment.
  using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;

  explicit ChildProcess(const std::vector<std::string>& argv, const Environment& environment = {},
                        bool withStandardError = false) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      if (withStandardError) dup2(out[1], STDERR_FILENO);
      close(in[0]), close(in[1]), close(out[0]), close(out[1]);
      for (const auto& [name, value] : environment) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
      }
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
  }
  ~ChildProcess() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (toChild_ >= 0) close(toChild_);
    if (fromChild_ >= 0) close(fromChild_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  void send(const std::string& line) {
    std::string l = line + "\n";
    ASSERT_EQ(static_cast<ssize_t>(l.size()), write(toChild_, l.data(), l.size()));
  }
  // The next line of output, or "" when none comes within `patience`.
  std::string nextLine(std::chrono::milliseconds patience = kPatience) {
    auto end = Clock::now() + patience;
    for (;;) {
      size_t nl = buffered_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffered_.substr(0, nl);
        buffered_.erase(0, nl + 1);
        return line;
      }
      if (!fill(end)) return "";
    }
  }
  // The output not read yet, up to the child's end of it (or the patience's).
  std::string rest() {
    auto end = Clock::now() + kPatience;
    while (fill(end)) {
    }
    return std::exchange(buffered_, std::string());
  }
  // Sends `signal` and answers the wait status (-1 when it did not end in time).
  int end(int signal) {
    kill(pid_, signal);
    return wait();
  }
  // The wait status once the child has ended (-1 when it does not end in time).
  int wait() {
    auto until = Clock::now() + kPatience;
    int status = 0;
    while (Clock::now() < until) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return status;
      }
      usleep(10000);
    }
    return -1;
  }

 private:
  // Appends what the child writes next; false at its end of output or when the time is up.
  bool fill(Clock::time_point end) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    if (left <= 0) return false;
    pollfd fd{fromChild_, POLLIN, 0};
    if (poll(&fd, 1, left) <= 0) return false;
    char buf[4096];
    ssize_t n = read(fromChild_, buf, sizeof buf);
    if (n <= 0) return false;
    buffered_.append(buf, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
  std::string buffered_;
  bool ended_ = false;
};
