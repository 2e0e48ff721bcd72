#include "engine/sdo_files.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Longest line removeSubStr rewrites, and longest first line a result is read from.
constexpr std::size_t kLongestLine = 4095;
constexpr std::size_t kLongestResultLine = 99;

// A FIFO in a result file's place opens without waiting for a writer, and reads as empty.
int openForReading(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

bool readAll(int fd, std::string& text) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

bool writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The first line of the file (at most 99 characters, without its newline); false when the file
// cannot be opened or holds nothing.
bool firstLine(const std::string& path, std::string& line) {
  int fd = openForReading(path);
  if (fd < 0) return false;
  char buffer[kLongestResultLine];
  std::size_t have = 0;
  while (have < sizeof buffer) {
    ssize_t n = read(fd, buffer + have, sizeof buffer - have);
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
    if (std::memchr(buffer, '\n', have)) break;
  }
  close(fd);
  if (have == 0) return false;
  line.assign(buffer, have);
  line.erase(std::min(line.find('\n'), line.size()));
  return true;
}

}  // namespace

void eraseAllSubStr(std::string& s, const std::string& text) {
  if (text.empty()) return;
  for (std::size_t at = s.find(text); at != std::string::npos; at = s.find(text)) s.erase(at, text.size());
}

int removeSubStr(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  std::string old;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && readAll(fd, old);
  close(fd);
  if (!ok) return -1;

  // Line by line, so that an occurrence never spans a newline; the text after the last newline is a
  // line of its own (empty when the file ends in one), which keeps the final newline as it was.
  std::string rewritten;
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    std::size_t end = old.find('\n', start);
    std::string line = old.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.size() > kLongestLine) return -1;
    eraseAllSubStr(line, text);
    if (!first) rewritten += '\n';
    rewritten += line;
    if (end == std::string::npos) break;
    start = end + 1;
  }

  std::string temporary = path + ".XXXXXX";
  int out = mkostemp(temporary.data(), O_CLOEXEC);
  if (out < 0) return -1;
  ok = writeAll(out, rewritten);
  ok = close(out) == 0 && ok;
  if (!ok || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return -1;
  }
  return 0;
}

int IS_File_Null(const std::string& path) {
  int fd = openForReading(path);
  if (fd < 0) return -1;
  char c;
  ssize_t n = read(fd, &c, 1);
  close(fd);
  return n == 1 ? 1 : 0;
}

int c2i(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool hex2dec(const std::string& line, int type, int32_t& value) {
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  value = 0;
  if (line.compare(0, 2, "0x") != 0) return false;

  uint64_t digits = 0;
  std::size_t count = 0;
  for (std::size_t i = 2; i < line.size() && !separator(line[i]); ++i) {
    int d = c2i(line[i]);
    if (d < 0 || ++count > 16) return false;
    digits = digits << 4 | static_cast<uint64_t>(d);
  }
  if (count == 0) return false;
  uint32_t low = static_cast<uint32_t>(digits);
  if (type == 1) low = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(low)));
  if (type == 2) low = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(low)));
  value = static_cast<int32_t>(low);

  // Digits beyond the last eight may only repeat the sign of the 32-bit value.
  if (count > 8) {
    const unsigned highBits = static_cast<unsigned>(count - 8) * 4;
    const uint64_t high = digits >> 32;
    const uint64_t signs = value < 0 ? (highBits == 32 ? ~uint64_t{0} >> 32 : (uint64_t{1} << highBits) - 1) : 0;
    if (high != signs) return false;
  }
  return true;
}

int32_t sdoIntegerResult(const std::string& path, int type) {
  std::string line;
  int32_t value;
  if (IS_File_Null(path) != 1 || !firstLine(path, line) || !hex2dec(line, type, value)) return kSdoReadFailed;
  return value;
}

double sdoDoubleResult(const std::string& path) {
  std::string line;
  if (IS_File_Null(path) != 1 || !firstLine(path, line)) return kSdoReadDoubleFailed;
  char* end = nullptr;
  double value = std::strtod(line.c_str(), &end);
  return end == line.c_str() ? kSdoReadDoubleFailed : value;
}

int32_t sdoWriteResult(const std::string& path) { return IS_File_Null(path) == 0 ? 0 : -1; }
