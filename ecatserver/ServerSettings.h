// ecatserver's settings, read once at start from the environment; each unset variable keeps its
// default:
//   ECATSERVER_ADDRESS          numeric address the service listens on (127.0.0.1: this host only;
//                               0.0.0.0 every network)
//   ECATSERVER_PORT             TCP port of the service (9090)
//   ECATSERVER_DRIVER_PERIOD_NS period of the EtherCAT driver's thread in ns (1,000,000): a momentary
//                               PDO write holds its override for two of them
//   ECATSERVER_PDO_SHARE_KEY    shared-memory key of the PDO share table (67601510)
//   ECATSERVER_MAX_CLIENTS, ECATSERVER_IDLE_LIMIT_S, ECATSERVER_IO_TIMEOUT_S
//                               the server frame's limits (rpc/server_settings.hh: 256, 600, 30)
#pragma once

#include <chrono>
#include <string>

#include "ecatserver/PdoShare.h"
#include "rpc/server_frame.hh"

struct EcatServerSettings {
  std::string address = "127.0.0.1";
  int port = 9090;
  std::chrono::nanoseconds driverPeriod{1000000};
  int pdoShareKey = pdo_share::kSegmentKey;
  rpc::FrameLimits limits;
};

// Reads the settings through `lookup` (getenv by default). False, with the reason in `why`, when a
// variable is set to a value the server cannot use; `settings` then holds nothing of it.
bool ecatServerSettingsFromEnvironment(EcatServerSettings &settings, std::string &why,
                                       const char *(*lookup)(const char *) = nullptr);
