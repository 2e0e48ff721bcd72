/*
 * Hands each trace text to stdout in a single fwrite and flushes it at once, so it does not linger
 * in the stdio buffer.
 */
#include "engine/trace.hh"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

void engineTrace(const char* text) {
  char line[256];
  std::size_t n = std::strlen(text);
  // Strictly less leaves room for the newline: 255 characters and the newline fill the 256 bytes.
  if (n < sizeof line) {
    std::memcpy(line, text, n);
    line[n] = '\n';
    std::fwrite(line, 1, n + 1, stdout);
  } else {
    std::string whole = std::string(text) + '\n';
    std::fwrite(whole.data(), 1, whole.size(), stdout);
  }
  std::fflush(stdout);
}

void engineTracef(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the untruncated length, so a result of 300 is capped at the 255 characters
  // stored.
  std::fwrite(line, 1, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1), stdout);
  std::fflush(stdout);
}
