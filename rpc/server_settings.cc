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
  if (r.ec != std::errc() || r.ptr != end || v < low || v > high) return false;
  out = v;
  return true;
}

bool parseNumber(const char* text, long low, long high, int& out) {
  long long v = 0;
  if (!parseNumber(text, static_cast<long long>(low), static_cast<long long>(high), v)) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace rpc
