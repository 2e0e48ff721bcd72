/*
 * Turns environment variables into checked settings, working on a copy that replaces the caller's
 * settings only when every variable has passed. The first bad value stops the reading with its
 * reason. The password variable can be wiped once this is done, as the settings hold their own
 * copy of its text.
 */
#include "engine/engine_settings.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "rpc/server_settings.hh"

extern char** environ;

namespace {

constexpr char kPasswordVariable[] = "ENGINE_SUDO_PASSWORD";

const char* fromEnvironment(const char* name) { return std::getenv(name); }

using rpc::parseNumber;

// The first line of the password file, without its newline. False when the file is no regular file
// of the engine's user that only that user may read and write (a FIFO is refused, not waited for).
bool readPasswordFile(const char* path, std::string& password) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Checking the open descriptor, not the path, ensures that the file judged is the one read. Mode
  // 0640 fails, as 0640 & 077 is 040; 0600 and 0400 pass.
  bool usable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                (st.st_mode & 077) == 0 && st.st_size <= 4096;
  std::string text;
  char buffer[512];
  ssize_t n = 0;
  while (usable && (n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  if (!usable || n < 0) return false;
  // Without a newline, find gives npos and substr takes the whole text. An empty file gives an
  // empty password and still counts as read.
  password = text.substr(0, text.find('\n'));
  return true;
}

}  // namespace

bool engineSettingsFromEnvironment(EngineSettings& settings, std::string& why, const char* (*lookup)(const char*)) {
  if (!lookup) lookup = fromEnvironment;
  EngineSettings s = settings;

  if (const char* bind = lookup("ENGINE_BIND")) {
    if (!rpc::isNumericAddress(bind)) {
      why = std::string("ENGINE_BIND must be a numeric IPv4 or IPv6 address, not '") + bind + "'";
      return false;
    }
    s.bind = bind;
  }
  if (const char* port = lookup("ENGINE_PORT")) {
    if (!parseNumber(port, 1, 65535, s.port)) {
      why = std::string("ENGINE_PORT must be a port number from 1 to 65535, not '") + port + "'";
      return false;
    }
  }
  if (const char* file = lookup("ENGINE_NML_FILE")) {
    std::size_t n = std::strlen(file);
    // The path and its terminating null must fit into EMC_NMLFILE_LEN characters.
    if (n == 0 || n >= EMC_NMLFILE_LEN) {
      why = "ENGINE_NML_FILE must name a file in 1 to " + std::to_string(EMC_NMLFILE_LEN - 1) + " characters";
      return false;
    }
    s.nmlfile = file;
  }
  if (const char* key = lookup("ENGINE_CAPTURE_KEY")) {
    if (!parseNumber(key, 1, 0x7fffffff, s.captureKey)) {
      why = std::string("ENGINE_CAPTURE_KEY must be a shared-memory key from 1 to 2147483647, not '") + key + "'";
      return false;
    }
  }
  if (const char* dir = lookup("ENGINE_DATA_DIR")) {
    if (dir[0] != '/') {
      why = std::string("ENGINE_DATA_DIR must be an absolute path, not '") + dir + "'";
      return false;
    }
    s.dataDir = dir;
  }
  if (const char* tool = lookup("ENGINE_SDO_TOOL")) {
    if (!*tool) {
      why = "ENGINE_SDO_TOOL must name the EtherCAT tool";
      return false;
    }
    s.sdoTool = tool;
  }
  if (const char* sudo = lookup("ENGINE_SDO_SUDO")) {
    if (!*sudo) {
      why = "ENGINE_SDO_SUDO must name sudo, or be 'none'";
      return false;
    }
    s.sdoSudo = std::strcmp(sudo, "none") == 0 ? "" : sudo;
  }
  // A file that is named but unusable is an error; the password variable is consulted only when no
  // file is named.
  if (const char* file = lookup("ENGINE_SUDO_PASSWORD_FILE")) {
    if (!readPasswordFile(file, s.sudoPassword)) {
      why = std::string("ENGINE_SUDO_PASSWORD_FILE must name a readable file of the engine's user with mode 0600, not '") +
            file + "'";
      return false;
    }
  } else if (const char* password = lookup(kPasswordVariable)) {
    s.sudoPassword = password;
  }
  if (!rpc::frameLimitsFromEnvironment("ENGINE", s.limits, why, lookup)) return false;
  settings = s;
  return true;
}

void forgetSudoPasswordVariable() {
  // Leaves out the literal's terminating null, giving 20, so the '=' of a matching entry is at
  // index 20 and its value starts at 21.
  const std::size_t name = sizeof kPasswordVariable - 1;
  for (char** entry = environ; entry && *entry; ++entry) {
    // The '=' test keeps ENGINE_SUDO_PASSWORD_FILE, which shares the prefix, from matching. Wiping
    // comes before unsetenv, which drops the entry from the list but does not clear its bytes; the
    // loop goes on after a match so that a duplicate entry is wiped too.
    if (std::strncmp(*entry, kPasswordVariable, name) == 0 && (*entry)[name] == '=')
      explicit_bzero(*entry + name + 1, std::strlen(*entry + name + 1));
  }
  unsetenv(kPasswordVariable);
}

std::string engineDataDirectoryProblem(const std::string& dir) {
  struct stat st;
  // stat follows symbolic links, so a link is judged by the directory it leads to.
  if (stat(dir.c_str(), &st) != 0) return "data directory " + dir + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "data directory " + dir + " is no directory";
  if (st.st_uid != geteuid()) return "data directory " + dir + " does not belong to the engine's user";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "data directory " + dir + " is writable by others";
  return std::string();
}
