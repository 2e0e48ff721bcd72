/*
 * Turns an SDO call into the words of a command line, runs it as a child process and leaves what
 * it printed in a result file. The argument builders rely on the value formatters for text the
 * tool can parse, and commandWords puts sudo in front when the settings name it. runSdoTool then
 * resolves the program, forks, feeds the password through a pipe, polls for the end and renames
 * the collected output into place. It reports failure as text, an empty string meaning success.
 * Nothing here locks, so two runs on one result path would replace each other's file.
 */
#include "engine/sdo_tool.hh"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

// The position is the type code, so the order is fixed; sdoIntegerTypeName's upper bound of 12 has
// to follow the table's length.
constexpr const char* kIntegerTypes[] = {"bool",   "int8",   "int16", "int32", "int64", "uint8", "uint16",
                                         "uint32", "uint64", "sm8",   "sm16",  "sm32",  "sm64"};

std::string hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%" PRIx32, v);
  return text;
}

// The program file `name` runs: `name` itself when it holds a slash, else the first executable file
// of that name in PATH; empty when there is none.
std::string programFile(const std::string& name) {
  // A directory can pass the X_OK test too, hence the check for a regular file.
  auto runnable = [](const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string::npos) return runnable(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0;;) {
    std::size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty PATH element, as in "/usr/bin::/bin" or after a final colon, means the current
    // directory.
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (runnable(candidate)) return candidate;
    if (end == std::string::npos) return std::string();
    start = end + 1;
  }
}

// sudo's options: the password from standard input, no cached credentials, no prompt.
const std::vector<std::string> kSudoOptions = {"-S", "-k", "-p", ""};

// Both the trace line and the real run take their words from here, so the two cannot drift apart.
std::vector<std::string> commandWords(const EngineSettings& settings, const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  if (!settings.sdoSudo.empty()) {
    words.push_back(settings.sdoSudo);
    words.insert(words.end(), kSudoOptions.begin(), kSudoOptions.end());
  }
  words.push_back(settings.sdoTool);
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

// Writes `text` into the pipe; a child that has gone already costs EPIPE, not the process.
void writeToChild(int fd, const std::string& text) {
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  // SIGPIPE from a write goes to the writing thread, so blocking it in this thread is enough; it
  // then stays pending while write returns EPIPE.
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const timespec none{0, 0};
  // Takes the pending SIGPIPE off with a zero timeout. Left pending, it would be delivered as soon
  // as the old mask is restored below.
  while (sigtimedwait(&pipeSignal, nullptr, &none) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

// Waits up to `ms` for the child; true with its status when it has ended.
bool waitFor(pid_t pid, int ms, int& status) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return true;
    // The deadline is tested after the poll, so the child is looked at once more even when the
    // time has just run out.
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string describeStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "ended with status " + std::to_string(status);
}

}  // namespace

const char* sdoIntegerTypeName(int type) { return type >= 0 && type <= 12 ? kIntegerTypes[type] : nullptr; }

const char* sdoFloatTypeName(int type) { return type == 0 ? "float" : type == 1 ? "double" : nullptr; }

std::string sdoIntegerValueText(int32_t value, int type) {
  // The unsigned pattern makes the masks well defined for negative values: -2 becomes 0xfe for
  // type 1, 0xfffe for type 2 and 0xfffffffe for type 3.
  const uint32_t pattern = static_cast<uint32_t>(value);
  switch (type) {
    case 1: return hex(pattern & 0xffu);
    case 2: return hex(pattern & 0xffffu);
    case 3: return hex(pattern);
    default: return std::to_string(value);
  }
}

bool sdoDoubleSendable(double value, int type) {
  // 1e39 is finite as a double but overflows single precision, so it passes for type 1 and is
  // refused for type 0.
  return std::isfinite(value) && (type != 0 || std::isfinite(static_cast<float>(value)));
}

std::string sdoDoubleValueText(double value, int type) {
  if (type == 0) value = static_cast<float>(value);
  // The longest finite double takes 309 digits before the point; with sign, point, six decimals
  // and the terminating zero that is 318 bytes.
  char text[400];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

std::vector<std::string> sdoUploadArguments(int32_t slave, int32_t index, int32_t subIndex, const char* typeName) {
  std::vector<std::string> args = {"upload", "-p", std::to_string(slave)};
  if (typeName) args.insert(args.end(), {"-t", typeName});
  args.insert(args.end(), {hex(static_cast<uint32_t>(index)), hex(static_cast<uint32_t>(subIndex))});
  return args;
}

std::vector<std::string> sdoDownloadArguments(int32_t slave, int32_t index, bool withSubIndex, int32_t subIndex,
                                              const char* typeName, const std::string& value) {
  std::vector<std::string> args = {"download", "-p", std::to_string(slave)};
  if (typeName) args.insert(args.end(), {"-t", typeName});
  args.push_back(hex(static_cast<uint32_t>(index)));
  if (withSubIndex) args.push_back(hex(static_cast<uint32_t>(subIndex)));
  // Only decimal and floating-point texts can start with a minus; the hexadecimal ones begin with
  // "0x".
  if (!value.empty() && value[0] == '-') args.push_back("--");
  args.push_back(value);
  return args;
}

std::string sdoCommandLine(const EngineSettings& settings, const std::vector<std::string>& arguments,
                           const std::string& resultPath, SdoResultStream stream) {
  std::string line;
  for (const std::string& word : commandWords(settings, arguments)) {
    if (!line.empty()) line += ' ';
    // Shows sudo's empty prompt argument as '' where it would otherwise vanish from the line.
    // Other words are not quoted: this text is for reading, and the run uses the word vector.
    line += word.empty() ? "''" : word;
  }
  return line + (stream == SdoResultStream::Output ? " > " : " 2> ") + resultPath;
}

std::string runSdoTool(const EngineSettings& settings, const std::vector<std::string>& arguments,
                       const std::string& resultPath, SdoResultStream stream) {
  if (unlink(resultPath.c_str()) != 0 && errno != ENOENT)
    return "cannot remove " + resultPath + ": " + std::strerror(errno);

  const std::string& runner = settings.sdoSudo.empty() ? settings.sdoTool : settings.sdoSudo;
  // Resolved before the fork, because execve does not search PATH and the search allocates memory,
  // which the child of a threaded process must not do.
  const std::string program = programFile(runner);
  if (program.empty()) return runner + " not found";

  std::vector<std::string> words = commandWords(settings, arguments);
  std::vector<char*> argv;
  // argv points into the strings of words, so words must stay unchanged until the fork.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // The temporary file sits beside the result file, so the later rename stays within one directory
  // and replaces the name in a single step.
  std::string temporary = resultPath + ".XXXXXX";
  int out = mkostemp(temporary.data(), O_CLOEXEC);
  if (out < 0) return "cannot create a file in the data directory: " + std::string(std::strerror(errno));
  int input[2];
  if (pipe2(input, O_CLOEXEC) != 0) {
    close(out);
    unlink(temporary.c_str());
    return "no pipe: " + std::string(std::strerror(errno));
  }

  const int target = stream == SdoResultStream::Output ? STDOUT_FILENO : STDERR_FILENO;
  pid_t pid = fork();
  if (pid == 0) {
    // The child: only calls that are safe after fork in a threaded process.
    setpgid(0, 0);
    // A signal mask and ignored signals survive execve. Resetting them lets the SIGTERM of the
    // time limit reach a program that leaves its own mask alone.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    // The copies dup2 makes do not carry close-on-exec, so they stay open in the program while the
    // originals go.
    if (dup2(input[0], STDIN_FILENO) < 0 || dup2(out, target) < 0) _exit(126);
    close_range(3, ~0u, 0);
    execve(program.c_str(), argv.data(), environ);
    _exit(127);
  }
  // The parent must give up its read end, or a write after the child's death would not fail with
  // EPIPE.
  close(input[0]);
  close(out);
  if (pid < 0) {
    close(input[1]);
    unlink(temporary.c_str());
    return "cannot start " + runner + ": " + std::strerror(errno);
  }
  setpgid(pid, pid);  // also here, so that the group exists whichever of the two runs first
  if (!settings.sdoSudo.empty()) writeToChild(input[1], settings.sudoPassword + "\n");
  // Ends the child's standard input: a program that reads on sees end of file instead of waiting.
  // Without sudo the input is empty from the start.
  close(input[1]);

  std::string failure;
  int status = 0;
  if (!waitFor(pid, kSdoToolTimeLimitMs, status)) {
    failure = "no end within " + std::to_string(kSdoToolTimeLimitMs / 1000) + " s, stopped";
    // The negative number addresses the whole process group, so a tool started by sudo is
    // signalled along with it.
    kill(-pid, SIGTERM);
    if (!waitFor(pid, 1000, status)) {
      kill(-pid, SIGKILL);
      // A child that outlasts SIGKILL by a second is reaped by a detached thread, so the caller
      // waits about 12 s at most (10 + 1 + 1) and no zombie remains.
      if (!waitFor(pid, 1000, status)) std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    }
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    failure = describeStatus(status);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) failure += " (" + runner + " could not be run)";
  }
  // Done after a failed run as well, so its output can still be read; a rename error is reported
  // only when there is no earlier failure.
  if (rename(temporary.c_str(), resultPath.c_str()) != 0) {
    if (failure.empty()) failure = "cannot rename the result into " + resultPath + ": " + std::strerror(errno);
    unlink(temporary.c_str());
  }
  return failure;
}

std::string sudoPrompt() {
  std::string user = std::to_string(geteuid());
  passwd entry;
  passwd* found = nullptr;
  char buffer[4096];
  // Without a passwd entry the numeric id stays in the prompt. The name lies in the local buffer
  // and is copied into user here.
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) user = found->pw_name;
  return "[sudo] password for " + user + ": ";
}
