// The engine's settings, read once at start from the environment; each unset variable keeps the
// value the engine has always used:
//   ENGINE_BIND          address the RPC server listens on (127.0.0.1: this host only)
//   ENGINE_PORT          TCP port of the RPC server (9990)
//   ENGINE_NML_FILE      NML file of the task controller until an INI file names another
//   ENGINE_CAPTURE_KEY   shared-memory key of pinprobe's axis capture segment (600)

#ifndef ENGINE_ENGINE_SETTINGS_HH
#define ENGINE_ENGINE_SETTINGS_HH

#include <string>

#include "capture/pinprobe/pinprobe_shm.h"
#include "engine/emcglb.hh"

struct EngineSettings {
  std::string bind = "127.0.0.1";
  int port = 9990;
  std::string nmlfile = EMC_DEFAULT_NMLFILE;
  int captureKey = pinprobe::PINPROBE_SHMEM_KEY;
};

// Reads the settings through `lookup` (getenv by default). False, with the reason in `why`, when a
// variable is set to a value the engine cannot use; `settings` then holds nothing of it.
bool engineSettingsFromEnvironment(EngineSettings& settings, std::string& why,
                                   const char* (*lookup)(const char*) = nullptr);

#endif
