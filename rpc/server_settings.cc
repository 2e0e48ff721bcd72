/*
 * Checks address and number texts, and reads each limit's variable through the range-checked
 * parser into a copy of the limits, which replaces the caller's only once every variable has
 * passed.
 */
#include "rpc/server_settings.hh"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace rpc {

bool isNumericAddress(const char* text) {
  in_addr v4;
  in6_addr v6;
  return inet_pton(AF_INET, text, &v4) == 1 || inet_pton(AF_INET6, text, &v6) == 1;
}

bool parseNumber(const char* text, long long low, long long high, long long& out) {
  const char* end = text + std::strlen(text);
  long long v = 0;
  auto r = std::from_chars(text, end, v);
  // An empty text or "+5" fails in from_chars, "30s" leaves r.ptr short of end, and a number too
  // big for long long sets r.ec; out keeps its old value each time.
  if (r.ec != std::errc() || r.ptr != end || v < low || v > high) return false;
  out = v;
  return true;
}

bool parseNumber(const char* text, long low, long high, int& out) {
  long long v = 0;
  if (!parseNumber(text, static_cast<long long>(low), static_cast<long long>(high), v)) return false;
  // The bounds must fit an int, or this cast could change an accepted value.
  out = static_cast<int>(v);
  return true;
}

bool frameLimitsFromEnvironment(const std::string& prefix, FrameLimits& limits, std::string& why,
                                const char* (*lookup)(const char*)) {
  FrameLimits l = limits;
  const struct {
    const char* ending;
    long low, high;
    int FrameLimits::*value;
    const char* meaning;
  } settings[] = {
      {"_MAX_CLIENTS", 1, 65535, &FrameLimits::maxClients, "a number of connections"},
      {"_IDLE_LIMIT_S", 0, 86400, &FrameLimits::idleLimitS, "a number of seconds"},
      {"_IO_TIMEOUT_S", 1, 3600, &FrameLimits::ioTimeoutS, "a number of seconds"},
  };
  for (const auto& s : settings) {
    const std::string name = prefix + s.ending;
    const char* text = lookup(name.c_str());
    // A null text keeps the caller's value, while a variable set to an empty text is refused.
    if (text && !parseNumber(text, s.low, s.high, l.*s.value)) {
      why = name + " must be " + s.meaning + " from " + std::to_string(s.low) + " to " + std::to_string(s.high) +
            ", not '" + text + "'";
      return false;
    }
  }
  limits = l;
  return true;
}

}  // namespace rpc
