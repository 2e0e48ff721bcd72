// tasksim as a child process of a test, with its standard input and output on pipes.

#ifndef SIM_TESTS_TASKSIM_PROCESS_HH
#define SIM_TESTS_TASKSIM_PROCESS_HH

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#ifndef TASKSIM
#error "TASKSIM must name the tasksim program"
#endif

class TaskSimProcess {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a test waits for an answer.
  static constexpr auto kPatience = std::chrono::seconds(10);

  explicit TaskSimProcess(const char* nmlFile) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      close(in[0]), close(in[1]), close(out[0]), close(out[1]);
      execl(TASKSIM, TASKSIM, nmlFile, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
  }
  ~TaskSimProcess() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (toChild_ >= 0) close(toChild_);
    if (fromChild_ >= 0) close(fromChild_);
  }

  void send(const std::string& line) {
    std::string l = line + "\n";
    ASSERT_EQ(static_cast<ssize_t>(l.size()), write(toChild_, l.data(), l.size()));
  }
  // The next line of output, or "" when none comes in time.
  std::string nextLine() {
    auto end = Clock::now() + kPatience;
    for (;;) {
      size_t nl = buffered_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffered_.substr(0, nl);
        buffered_.erase(0, nl + 1);
        return line;
      }
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      if (left <= 0) return "";
      pollfd fd{fromChild_, POLLIN, 0};
      if (poll(&fd, 1, left) <= 0) return "";
      char buf[4096];
      ssize_t n = read(fromChild_, buf, sizeof buf);
      if (n <= 0) return "";
      buffered_.append(buf, static_cast<size_t>(n));
    }
  }
  // Sends a control line and answers the line it gets back.
  std::string control(const std::string& line) {
    send(line);
    return nextLine();
  }
  // Sends `signal` and answers the exit status (-1 when it did not end in time).
  int end(int signal) {
    kill(pid_, signal);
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
  pid_t pid_ = -1;
  int toChild_ = -1, fromChild_ = -1;
  std::string buffered_;
  bool ended_ = false;
};

#endif
