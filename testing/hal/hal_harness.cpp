#include "hal_harness.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace halharness {
namespace {

constexpr const char* kRuntimeDir = "/tmp/lasercnc-hal";
constexpr const char* kRtUser = "halrt";
// Shared memory that the HAL and RTAPI of uspace keep while realtime runs.
constexpr key_t kHalKeys[] = {0x48414c32, 0x48484c34, static_cast<key_t>(0x90280A48)};
// The machine's segments (NC kernel 301 and 302, task controller 105, 106 and 116, PLC 500): they
// outlive a killed realtime, and a stale one brings back old content (a leftover single-step flag in
// the PLC segment freezes every PLC task).
constexpr key_t kMachineSegmentKeys[] = {301, 302, 105, 106, 116, 500};

std::string fifo_path() { return std::string(kRuntimeDir) + "/rtapi_fifo"; }

std::vector<std::string> split(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

[[noreturn]] void exec_or_die(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(program.c_str(), argv.data());
  _exit(127);
}

void redirect_stdin_null() {
  int fd = open("/dev/null", O_RDONLY);
  if (fd >= 0) {
    dup2(fd, 0);
    close(fd);
  }
}

uid_t ensure_rt_user() {
  if (passwd* pw = getpwnam(kRtUser)) return pw->pw_uid;
  Result r = run("useradd", std::string("--system --no-create-home --shell /usr/sbin/nologin ") + kRtUser);
  passwd* pw = getpwnam(kRtUser);
  if (!pw) throw std::runtime_error("cannot create the realtime user " + std::string(kRtUser) + ": " + r.output);
  return pw->pw_uid;
}

// A realtime master takes any connection as a command, and ends when a command leaves it with no
// component loaded, so nothing here probes its socket: readiness is the socket appearing, and "is a
// HAL up" is whether an rtapi_app process lives.
bool socket_present() {
  struct stat st{};
  return stat(fifo_path().c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool rtapi_app_alive() {
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  bool alive = false;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string pid, comm, state;
    if (stat >> pid >> comm >> state && comm == "(rtapi_app)" && state != "Z") {
      alive = true;
      break;
    }
  }
  closedir(proc);
  return alive;
}

// Several checkouts of the project may share this machine, and it has one HAL and one module
// directory: a session holds a machine-wide lock from start to teardown, and installs the modules of
// its own build while it holds it. A second session of the same process does not wait for itself.
constexpr const char* kLockPath = "/tmp/lasercnc-hal/session.lock";
int lock_fd = -1;
int lock_holders = 0;

void acquire_machine_lock() {
  if (lock_holders++ > 0) return;
  int fd = open(kLockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    --lock_holders;
    throw std::runtime_error(std::string("cannot open the HAL lock ") + kLockPath + ": " + strerror(errno));
  }
  fchmod(fd, 0666);
  bool told = false;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      close(fd);
      --lock_holders;
      throw std::runtime_error(std::string("cannot take the HAL lock: ") + strerror(errno));
    }
    if (!told) fprintf(stderr, "waiting for another HAL session on this machine to end\n");
    told = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  lock_fd = fd;
}

void release_machine_lock() {
  if (lock_holders == 0 || --lock_holders > 0) return;
  close(lock_fd);  // drops the lock
  lock_fd = -1;
}

// Copies each module of this build into the HAL's module directory under a temporary name and renames
// it into place, so a file some realtime still maps is never rewritten. Without the right to write
// there (an ordinary user), the modules that scripts/setup.sh installed are used.
void install_modules() {
#ifdef HAL_MODULE_LIST
  if (access(HAL_MODULE_DIR, W_OK) != 0) return;
  std::ifstream list(HAL_MODULE_LIST);
  for (std::string path; std::getline(list, path);) {
    if (path.empty()) continue;
    std::string name = path.substr(path.rfind('/') + 1);
    std::string target = std::string(HAL_MODULE_DIR) + "/" + name;
    std::string temp = target + ".new" + std::to_string(getpid());
    {
      std::ifstream in(path, std::ios::binary);
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      if (!in || !out) throw std::runtime_error("cannot install the module " + path + " into " + HAL_MODULE_DIR);
      out << in.rdbuf();
      if (!out.flush()) throw std::runtime_error("cannot write " + temp);
    }
    chmod(temp.c_str(), 0644);
    if (rename(temp.c_str(), target.c_str()) != 0) {
      unlink(temp.c_str());
      throw std::runtime_error("cannot install " + target + ": " + strerror(errno));
    }
  }
#endif
}

void remove_hal_memory() {
  for (key_t key : kHalKeys) {
    int id = shmget(key, 0, 0);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
  }
  for (key_t key : kMachineSegmentKeys) {
    int id = shmget(key, 0, 0);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
  }
}

bool wait_exit(pid_t pid, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int st = 0;
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid || (r < 0 && errno == ECHILD)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace

void prepare_environment() {
  mkdir(kRuntimeDir, 01777);
  chmod(kRuntimeDir, 01777);
  setenv("RTAPI_FIFO_PATH", fifo_path().c_str(), 1);
  if (geteuid() == 0) setenv("RTAPI_UID", std::to_string(ensure_rt_user()).c_str(), 1);
}

bool hal_running() {
  prepare_environment();
  return rtapi_app_alive();
}

// Output goes through a file, not a pipe: a halcmd that has to start realtime leaves the new
// master holding its descriptors, and a pipe would then not close until that master ends.
Result run(const std::string& program, const std::string& args) {
  Result result;
  mkdir(kRuntimeDir, 01777);
  std::string path = std::string(kRuntimeDir) + "/run-XXXXXX";
  int out = mkstemp(path.data());
  if (out < 0) return result;
  unlink(path.c_str());
  pid_t pid = fork();
  if (pid < 0) {
    close(out);
    return result;
  }
  if (pid == 0) {
    redirect_stdin_null();
    dup2(out, 1);
    dup2(out, 2);
    close(out);
    exec_or_die(program, split(args));
  }
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  lseek(out, 0, SEEK_SET);
  char buf[4096];
  for (ssize_t n; (n = read(out, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    result.output.append(buf, static_cast<size_t>(n));
  }
  close(out);
  return result;
}

Background::Background(const std::string& program, const std::string& args) {
  mkdir(kRuntimeDir, 01777);
  std::string path = std::string(kRuntimeDir) + "/bg-XXXXXX";
  out_ = mkstemp(path.data());
  if (out_ < 0) return;
  unlink(path.c_str());
  pid_ = fork();
  if (pid_ == 0) {
    redirect_stdin_null();
    dup2(out_, 1);
    dup2(out_, 2);
    close(out_);
    exec_or_die(program, split(args));
  }
}

Background::~Background() {
  stop();
  if (out_ >= 0) close(out_);
}

int Background::stop(int signal) {
  if (pid_ <= 0) return status_;
  kill(pid_, signal);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int st = 0;
  pid_t r = 0;
  while ((r = waitpid(pid_, &st, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (r == 0) {
    kill(pid_, SIGKILL);
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    status_ = -1;
  } else {
    status_ = r == pid_ && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  pid_ = -1;
  return status_;
}

std::string Background::output() const {
  std::string text;
  if (out_ < 0) return text;
  char buf[4096];
  for (off_t at = 0;;) {
    const ssize_t n = pread(out_, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    at += n;
  }
  return text;
}

bool Background::wait_for(const std::string& text, double seconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    if (output().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return output().find(text) != std::string::npos;
}

std::string HalSession::log_path() { return std::string(kRuntimeDir) + "/rtapi.log"; }

HalSession::HalSession() {
  prepare_environment();
  acquire_machine_lock();
  if (rtapi_app_alive()) {
    release_machine_lock();
    throw std::runtime_error("a HAL is already running on this machine (the simulated machine?); stop it first");
  }
  try {
    install_modules();
  } catch (...) {
    release_machine_lock();
    throw;
  }
  // No realtime lives: whatever HAL memory is left belongs to one that was killed.
  remove_hal_memory();
  unlink(fifo_path().c_str());

  master_ = fork();
  if (master_ < 0) {
    release_machine_lock();
    throw std::runtime_error("fork failed");
  }
  if (master_ == 0) {
    redirect_stdin_null();
    int fd = open(log_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
      close(fd);
    }
    exec_or_die("rtapi_app", {});
  }
  started_ = true;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!socket_present()) {
    int st = 0;
    if (waitpid(master_, &st, WNOHANG) == master_) {
      master_ = -1;
      std::string text = log();
      teardown();
      throw std::runtime_error("rtapi_app ended at start:\n" + text);
    }
    if (std::chrono::steady_clock::now() > end) {
      std::string text = log();
      teardown();
      throw std::runtime_error("rtapi_app did not become ready:\n" + text);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

HalSession::~HalSession() { teardown(); }

void HalSession::teardown() {
  if (!started_) return;
  started_ = false;
  if (master_ > 0) {
    run("halcmd", "stop");
    run("halcmd", "unload all");
    run("rtapi_app", "exit");
    if (!wait_exit(master_, std::chrono::seconds(5))) {
      kill(master_, SIGKILL);
      wait_exit(master_, std::chrono::seconds(2));
    }
    master_ = -1;
  }
  // A master that halcmd started in the meantime (after the first one ended with nothing loaded)
  // is no child of ours: wait until no realtime lives before its memory goes.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (rtapi_app_alive() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  remove_hal_memory();
  unlink(fifo_path().c_str());
  release_machine_lock();
}

Result HalSession::halcmd(const std::string& line) { return run("halcmd", line); }

void HalSession::must(const std::string& line) {
  Result r = halcmd(line);
  if (r.status != 0)
    throw std::runtime_error("halcmd " + line + " failed (" + std::to_string(r.status) + "):\n" + r.output +
                             "\nrealtime log:\n" + log());
}

bool HalSession::exists(const std::string& name) {
  Result r = halcmd("-s show all " + name);
  for (const auto& w : split(r.output))
    if (w == name) return true;
  return false;
}

std::string HalSession::get(const std::string& name) {
  Result r = halcmd("-s getp " + name);
  if (r.status != 0) r = halcmd("-s gets " + name);
  if (r.status != 0) throw std::runtime_error("no pin, parameter or signal " + name + ": " + r.output);
  auto words = split(r.output);
  return words.empty() ? std::string() : words.front();
}

double HalSession::get_float(const std::string& name) { return std::stod(get(name)); }

long long HalSession::get_int(const std::string& name) {
  std::string v = get(name);
  return std::stoll(v, nullptr, 0);
}

bool HalSession::get_bit(const std::string& name) {
  std::string v = get(name);
  return v == "TRUE" || v == "1";
}

int HalSession::count_pins(const std::string& prefix) {
  Result r = halcmd("-s show pin " + prefix);
  int n = 0;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    auto words = split(line);
    // owner type dir value name [== signal]
    if (words.size() >= 5 && words[4].compare(0, prefix.size(), prefix) == 0) ++n;
  }
  return n;
}

std::string HalSession::log() const {
  std::ifstream in(log_path());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace halharness
