#include "engine/engine_settings.hh"

#include <arpa/inet.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace {

const char* fromEnvironment(const char* name) { return std::getenv(name); }

// A whole decimal number within [low, high].
bool parseNumber(const char* text, long low, long high, int& out) {
  const char* end = text + std::strlen(text);
  long v = 0;
  auto r = std::from_chars(text, end, v);
  if (r.ec != std::errc() || r.ptr != end || v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

bool engineSettingsFromEnvironment(EngineSettings& settings, std::string& why, const char* (*lookup)(const char*)) {
  if (!lookup) lookup = fromEnvironment;
  EngineSettings s = settings;

  if (const char* bind = lookup("ENGINE_BIND")) {
    in_addr v4;
    in6_addr v6;
    if (inet_pton(AF_INET, bind, &v4) != 1 && inet_pton(AF_INET6, bind, &v6) != 1) {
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
  settings = s;
  return true;
}
