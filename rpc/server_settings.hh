// Reading the settings our servers take from the environment.

#ifndef RPC_SERVER_SETTINGS_HH
#define RPC_SERVER_SETTINGS_HH

#include <string>

#include "rpc/server_frame.hh"

namespace rpc {

// A numeric IPv4 or IPv6 address (the servers listen on what they are told, and resolve no names).
bool isNumericAddress(const char* text);

// A whole decimal number within [low, high], nothing before or after it.
bool parseNumber(const char* text, long long low, long long high, long long& out);
bool parseNumber(const char* text, long low, long high, int& out);

// The frame's limits, each from its variable when set (NAME is `prefix` and the ending):
//   _MAX_CLIENTS   connections served at once (1 to 65535)
//   _IDLE_LIMIT_S  seconds a connection may stay silent between requests (0 to 86400; 0: no limit)
//   _IO_TIMEOUT_S  seconds a read within a request or a write of an answer may stall (1 to 3600)
// False, with the reason in `why`, when one is set to a value the frame cannot use; `limits` then
// holds nothing of it.
bool frameLimitsFromEnvironment(const std::string& prefix, FrameLimits& limits, std::string& why,
                                const char* (*lookup)(const char*));

}  // namespace rpc

#endif
