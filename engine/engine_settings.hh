// The engine's settings, read once at start from the environment; each unset variable keeps the
// value the engine has always used:
//   ENGINE_BIND          address the RPC server listens on (127.0.0.1: this host only)
//   ENGINE_PORT          TCP port of the RPC server (9990)
//   ENGINE_NML_FILE      NML file of the task controller until an INI file names another
//   ENGINE_CAPTURE_KEY   shared-memory key of pinprobe's axis capture segment (600)
//   ENGINE_DATA_DIR      directory of the SDO result files and the circle-check file (/home/korvel)
//   ENGINE_SDO_TOOL      the EtherCAT master's command-line tool (Quorlin, looked up in PATH)
//   ENGINE_SDO_SUDO      what runs the tool as root (sudo, looked up in PATH; "none": the tool itself)
//   ENGINE_SUDO_PASSWORD_FILE  file whose first line is the sudo password (mode 0600, owned by the
//                        engine's user); else ENGINE_SUDO_PASSWORD, the password itself; else none
//   ENGINE_MAX_CLIENTS, ENGINE_IDLE_LIMIT_S, ENGINE_IO_TIMEOUT_S
//                        the server frame's limits (rpc/server_settings.hh: 256, 600, 30)

#ifndef ENGINE_ENGINE_SETTINGS_HH
#define ENGINE_ENGINE_SETTINGS_HH

#include <string>

#include "capture/pinprobe/pinprobe_shm.h"
#include "engine/emcglb.hh"
#include "rpc/server_frame.hh"

struct EngineSettings {
  std::string bind = "127.0.0.1";
  int port = 9990;
  std::string nmlfile = EMC_DEFAULT_NMLFILE;
  int captureKey = pinprobe::PINPROBE_SHMEM_KEY;
  std::string dataDir = "/home/korvel";
  std::string sdoTool = "Quorlin";
  std::string sdoSudo = "sudo";  // empty: the tool runs directly
  std::string sudoPassword;
  rpc::FrameLimits limits;
};

// Reads the settings through `lookup` (getenv by default). False, with the reason in `why`, when a
// variable is set to a value the engine cannot use; `settings` then holds nothing of it.
bool engineSettingsFromEnvironment(EngineSettings& settings, std::string& why,
                                   const char* (*lookup)(const char*) = nullptr);

// Removes ENGINE_SUDO_PASSWORD from the process's environment, its value overwritten first, so that
// no child the engine starts inherits it and the process's environment shows it no more. The engine
// calls it once its settings have been read.
void forgetSudoPasswordVariable();

// Empty when `dir` is a directory of the engine's user that no one else may write into (the SDO result
// files and the circle-check file go there), else why not.
std::string engineDataDirectoryProblem(const std::string& dir);

#endif
