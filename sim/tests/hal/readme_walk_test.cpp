// The README's first hour on the simulated machine, and the walks of the guides, run as printed. Every
// shell and Python block between a walk's markers runs, in order, in one shell whose working directory
// mirrors the checkout (build/, sim/ and scripts/ linked), so the machine the walk starts with
// sim/machine.sh is this build's: the test holds the machine-wide HAL lock with this build's modules
// installed and hands it down to the machine's script. A command that fails ends the walk; a block
// followed by a text block must print exactly that text. A guide's walk runs on a fresh machine, between
// the README walk's first step (the start) and its last (the stop).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "hal_harness.h"

namespace {

constexpr const char* kBegin = "<!-- walk:begin -->";
constexpr const char* kEnd = "<!-- walk:end -->";

struct Step {
  std::string language;  // "sh" or "python"
  std::string code;
  bool has_expected = false;
  std::string expected;  // what the step prints, when a text block follows it
  std::string where;     // file:line of its opening fence
};
using Walk = std::vector<Step>;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The walks of a document: the code blocks between each pair of markers, each with the text block that
// follows it. A fence of another language, a text block with no step before it or a second text block
// for one step is a mistake in the document, as are markers that do not pair.
std::vector<Walk> walks_of(const std::string& path, std::string* error) {
  std::vector<Walk> walks;
  std::istringstream in(read_file(path));
  const std::string name = path.substr(path.rfind('/') + 1);
  bool inside = false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line == kBegin || line == kEnd) {
      if (inside == (line == kBegin)) {
        *error = name + ":" + std::to_string(number) + ": " + line + " does not pair";
        return {};
      }
      inside = line == kBegin;
      if (inside) walks.emplace_back();
      continue;
    }
    if (!inside || line.rfind("```", 0) != 0) continue;
    const std::string language = line.substr(3), where = name + ":" + std::to_string(number);
    std::string body;
    for (std::string l; std::getline(in, l) && (++number, l != "```");) body += l + "\n";
    Walk& walk = walks.back();
    if (language == "sh" || language == "python") {
      walk.push_back({language, body, false, "", where});
    } else if (language == "text" && !walk.empty() && !walk.back().has_expected) {
      walk.back().has_expected = true;
      walk.back().expected = body;
    } else {
      *error = where + ": a ```" + language + " block the walk cannot place";
      return {};
    }
  }
  if (inside) *error = name + ": " + kBegin + " without " + kEnd;
  return walks;
}

std::string marker(size_t step) { return "\n@@walk-step " + std::to_string(step) + "@@\n"; }

// One shell for the whole walk: errors end it, and its exit ends whatever it left running in the
// background (the machine, when a step after the start fails), waiting until that has shut down.
std::string walk_script(const Walk& steps) {
  std::string script = "set -eo pipefail\ntrap 'set +e; kill $(jobs -p) 2>/dev/null; wait' EXIT\n";
  for (size_t i = 0; i < steps.size(); ++i) {
    script += "printf '\\n@@walk-step %d@@\\n' " + std::to_string(i) + "\n";
    if (steps[i].language == "sh")
      script += steps[i].code;
    else
      script += "/usr/bin/python3 - <<'WALK_PYTHON_END'\n" + steps[i].code + "WALK_PYTHON_END\n";
  }
  return script + "printf '\\n@@walk-step %d@@\\n' " + std::to_string(steps.size()) + "\n";
}

struct WalkRun {
  int status = -1;  // exit status, -1 when it had to be killed
  std::string out, err;
};

// Runs `script` with bash in `dir`, in a process group of its own, with the HAL lock handed down; ends
// the group when it takes longer than `limit`. Output goes through files: realtime, started below it,
// keeps descriptors open.
WalkRun run_walk(const halharness::MachineLock& lock, const std::string& dir, const std::string& script,
             std::chrono::seconds limit) {
  const std::string script_path = dir + "/walk.sh", out_path = dir + "/walk.out", err_path = dir + "/walk.err";
  std::ofstream(script_path) << script;
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDONLY), out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
        err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(out, 1);
    dup2(err, 2);
    lock.hand_down_in_child();
    setenv("BUILD_DIR", BUILD_DIR, 1);
    execlp("bash", "bash", script_path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  WalkRun run;
  const auto end = std::chrono::steady_clock::now() + limit;
  int st = 0;
  while (waitpid(pid, &st, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(-pid, SIGTERM);
      std::this_thread::sleep_for(std::chrono::seconds(10));
      kill(-pid, SIGKILL);
      waitpid(pid, &st, 0);
      st = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  run.status = st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  return run;
}

// What step `i` printed (between its marker and the next), without the line end that closes it.
bool step_output(const std::string& out, size_t i, std::string* printed) {
  const size_t from = out.find(marker(i)), to = out.find(marker(i + 1));
  if (from == std::string::npos || to == std::string::npos) return false;
  *printed = out.substr(from + marker(i).size(), to - from - marker(i).size()) + "\n";
  while (printed->size() > 1 && printed->substr(printed->size() - 2) == "\n\n") printed->pop_back();
  return true;
}

// A directory that looks like the checkout with its build in build/, as the walk expects.
std::string mirror_checkout() {
  char dir[] = "/tmp/readme-walk-XXXXXX";
  if (!mkdtemp(dir)) return "";
  chmod(dir, 0755);
  const std::string d = dir;
  for (const auto& [name, target] : {std::pair<std::string, std::string>{"build", BUILD_DIR},
                                     {"sim", std::string(SOURCE_DIR) + "/sim"},
                                     {"scripts", std::string(SOURCE_DIR) + "/scripts"}})
    if (symlink(target.c_str(), (d + "/" + name).c_str()) != 0) return "";
  return d;
}

// Runs `steps` on the simulated machine and checks each step's output.
void run_and_check(const Walk& steps) {
  const std::string dir = mirror_checkout();
  ASSERT_NE(dir, "");
  WalkRun run;
  {
    halharness::MachineLock lock;
    run = run_walk(lock, dir, walk_script(steps), std::chrono::seconds(240));
    if (halharness::hal_running()) {
      ADD_FAILURE() << "the walk left the HAL running; shutting it down";
      for (const char* line : {"stop", "unload all"}) halharness::run("halcmd", line);
      halharness::run("rtapi_app", "exit");
    }
  }
  const std::string context = "\n--- walk output ---\n" + run.out + "\n--- walk errors ---\n" + run.err +
                              "\n--- machine.out ---\n" + read_file(dir + "/machine.out");
  const bool failed_before = ::testing::Test::HasFailure();
  for (size_t i = 0; i < steps.size(); ++i) {
    std::string printed;
    if (!step_output(run.out, i, &printed)) {
      ADD_FAILURE() << "the walk ended in the step at " << steps[i].where << " (exit status " << run.status << ")\n"
                    << steps[i].code << context;
      break;
    }
    if (steps[i].has_expected) {
      EXPECT_EQ(printed, steps[i].expected) << "the step at " << steps[i].where << "\n" << steps[i].code;
    }
  }
  EXPECT_EQ(run.status, 0) << context;
  if (failed_before || !::testing::Test::HasFailure()) halharness::run("rm", "-rf " + dir);
}

Walk readme_walk() {
  std::string error;
  const std::vector<Walk> walks = walks_of(std::string(SOURCE_DIR) + "/README.md", &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(walks.size(), 1u) << "README.md holds one walk";
  return walks.size() == 1 ? walks.front() : Walk{};
}

TEST(ReadmeWalk, RunsAsPrintedOnTheSimulatedMachine) {
  const Walk walk = readme_walk();
  ASSERT_GE(walk.size(), 2u) << "the walk starts and stops the machine at least";
  run_and_check(walk);
}

TEST(GuideWalks, RunAsPrintedOnAFreshMachine) {
  const Walk readme = readme_walk();
  ASSERT_GE(readme.size(), 2u);
  int walks = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(SOURCE_DIR) + "/docs")) {
    if (entry.path().extension() != ".md") continue;
    std::string error;
    for (const Walk& walk : walks_of(entry.path().string(), &error)) {
      SCOPED_TRACE(walk.empty() ? entry.path().string() : walk.front().where);
      Walk steps{readme.front()};
      steps.insert(steps.end(), walk.begin(), walk.end());
      steps.push_back(readme.back());
      run_and_check(steps);
      ++walks;
    }
    EXPECT_EQ(error, "");
  }
  EXPECT_GT(walks, 0) << "the guides hold no walk";
}

}  // namespace
