#include "ncloader/iniedit.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// ---- lines --------------------------------------------------------------------------------

enum LineKind { kText = 1, kBlank = 2, kHeader = 3, kKey = 4 };

constexpr size_t kLongLine = 1024;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r' || c == '\0'; }

struct Line {
  int kind;
  size_t start;                  // first byte of the line
  size_t content, content_end;   // the line without the white space around it and its comment
  size_t resume;                 // where the comment starts, moved back over the white space before it;
                                 // without a comment, the terminator
  size_t next;                   // start of the next line
};

// The line that starts at `pos` of `t`; false at the end of the text.
bool GetLine(const std::string &t, size_t pos, Line *l) {
  const size_t n = t.size();
  if (pos >= n) return false;
  bool dq = false, sq = false;
  size_t comment = std::string::npos;
  size_t i = pos;
  for (; i < n && !IsLineEnd(t[i]); ++i) {
    if (comment != std::string::npos) continue;
    const char c = t[i];
    if (c == '"' && !sq)
      dq = !dq;
    else if (c == '\'' && !dq)
      sq = !sq;
    else if ((c == '#' || c == ';') && !dq && !sq)
      comment = i;
  }
  const size_t term = i;
  if (i == n)
    l->next = n;
  else if (i + 1 < n && ((t[i] == '\n' && t[i + 1] == '\r') || (t[i] == '\r' && t[i + 1] == '\n')))
    l->next = i + 2;
  else
    l->next = i + 1;

  size_t b = pos, e = comment != std::string::npos ? comment : term;
  while (b < e && IsSpace(t[b])) ++b;
  while (e > b && IsSpace(t[e - 1])) --e;
  l->start = pos;
  l->content = b;
  l->content_end = e;
  if (comment != std::string::npos) {
    size_t r = comment;
    while (r > pos && IsSpace(t[r - 1])) --r;
    l->resume = r;
  } else {
    l->resume = term;
  }
  const size_t len = e - b;
  if (len == 0)
    l->kind = kBlank;
  else if (len >= kLongLine)
    l->kind = kText;
  else if (t[b] == '[' && t[e - 1] == ']' && len >= 2)
    l->kind = kHeader;
  else if (std::memchr(t.data() + b, '=', len) != nullptr)
    l->kind = kKey;
  else
    l->kind = kText;
  return true;
}

// [b, e) of t with the white space around it removed.
void StrStrip(const std::string &t, size_t *b, size_t *e) {
  while (*b < *e && IsSpace(t[*b])) ++*b;
  while (*e > *b && IsSpace(t[*e - 1])) --*e;
}

std::string Lower(const char *s, size_t n) {
  std::string r(s, n);
  for (char &c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Equal ignoring the letter case of A to Z.
bool StriEq(const char *a, size_t an, const char *b) {
  for (size_t i = 0; i < an; ++i, ++b) {
    if (*b == '\0') return false;
    char x = a[i], y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return *b == '\0';
}

std::string HeaderName(const std::string &t, const Line &l) {
  size_t b = l.content + 1, e = l.content_end - 1;
  StrStrip(t, &b, &e);
  return Lower(t.data() + b, e - b);
}

// Key and value of a key line, each stripped.
void GetKeyValue(const std::string &t, const Line &l, size_t *kb, size_t *ke, size_t *vb, size_t *ve) {
  const size_t eq = t.find('=', l.content);
  *kb = l.content;
  *ke = eq;
  *vb = eq + 1;
  *ve = l.content_end;
  StrStrip(t, kb, ke);
  StrStrip(t, vb, ve);
}

// ---- the loaded file ----------------------------------------------------------------------
//
// The file is held cut into parts at its section headers: part 0 is the text before the first
// header (maybe empty), every other part one section from its header line to the next header.
// Their concatenation is the file. A change touches one part only, so a batch of many changes
// never moves the whole file; no edit can join two parts into one line, since a part never
// starts with a line end.

struct Editor {
  bool loaded = false;
  std::string filename;
  std::vector<std::string> parts;
  std::unordered_map<std::string, size_t> first_part;  // lower-case section name -> part
  std::string line_end = "\n";                         // the file's own, for inserted lines
  bool batch = false;
  bool dirty = false;
  IniWriteFunction write = nullptr;
  int error = 0;  // errno of the last rewrite that failed
};

Editor g_ed;

void Clear() {
  g_ed.loaded = false;
  g_ed.filename.clear();
  g_ed.parts.clear();
  g_ed.first_part.clear();
  g_ed.line_end = "\n";
  g_ed.batch = g_ed.dirty = false;
}  // the write function stays

bool ReadWhole(const char *path, std::string *out) {
  std::FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  std::string s;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  if (ok) out->swap(s);
  return ok;
}

void Split(const std::string &text) {
  const size_t first_end = text.find_first_of("\r\n");
  if (first_end != std::string::npos && text[first_end] == '\r')
    g_ed.line_end = first_end + 1 < text.size() && text[first_end + 1] == '\n' ? "\r\n" : "\r";
  g_ed.parts.assign(1, std::string());
  g_ed.first_part.clear();
  size_t part_start = 0;
  Line l;
  for (size_t pos = 0; GetLine(text, pos, &l); pos = l.next) {
    if (l.kind != kHeader) continue;
    g_ed.parts.back().assign(text, part_start, l.start - part_start);
    g_ed.parts.emplace_back();
    part_start = l.start;
    g_ed.first_part.emplace(HeaderName(text, l), g_ed.parts.size() - 1);
  }
  g_ed.parts.back().assign(text, part_start, std::string::npos);
}

std::string Joined() {
  size_t n = 0;
  for (const auto &p : g_ed.parts) n += p.size();
  std::string s;
  s.reserve(n);
  for (const auto &p : g_ed.parts) s += p;
  return s;
}

// A section inside its part: `body` is the first line after the header (part 0: its first key
// line), `end` the end of the part.
struct Section {
  size_t part;
  size_t body;
};

// The first section of that name (ignoring case); null: the keys before the first header, found
// when there is one.
bool FindSection(const char *name, Section *s) {
  Line l;
  if (name == nullptr) {
    const std::string &t = g_ed.parts[0];
    for (size_t pos = 0; GetLine(t, pos, &l); pos = l.next) {
      if (l.kind == kKey) {
        *s = {0, l.start};
        return true;
      }
    }
    return false;
  }
  size_t b = 0, e = std::strlen(name);
  while (b < e && IsSpace(name[b])) ++b;
  while (e > b && IsSpace(name[e - 1])) --e;
  const auto it = g_ed.first_part.find(Lower(name + b, e - b));
  if (it == g_ed.first_part.end()) return false;
  GetLine(g_ed.parts[it->second], 0, &l);  // the header
  *s = {it->second, l.next};
  return true;
}

// One walk over a section: its first key line whose key equals `key` (ignoring case), or, when
// there is none, the insertion point after its last key line (`body` when it has none).
bool FindKey(const std::string &t, size_t body, const char *key, Line *found, size_t *insert) {
  Line l;
  *insert = body;
  for (size_t pos = body; GetLine(t, pos, &l); pos = l.next) {
    if (l.kind != kKey) continue;
    size_t kb, ke, vb, ve;
    GetKeyValue(t, l, &kb, &ke, &vb, &ve);
    if (StriEq(t.data() + kb, ke - kb, key)) {
      *found = l;
      return true;
    }
    *insert = l.next;
  }
  return false;
}

// ---- writing ------------------------------------------------------------------------------

bool WriteAll(int fd, const std::string &s) {
  const IniWriteFunction w = g_ed.write != nullptr ? g_ed.write : &::write;
  size_t done = 0;
  while (done < s.size()) {
    const ssize_t r = w(fd, s.data() + done, s.size() - done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

// Writes the text into the open file from its start and cuts it there. A failure part-way leaves
// the file partly written: the path for files that cannot be replaced.
bool WriteInPlace(int fd, const std::string &text) {
  return lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, text) &&
         ftruncate(fd, static_cast<off_t>(text.size())) == 0 && fsync(fd) == 0;
}

// Writes the text over the file. The caller must be able to write the file itself: renaming over a
// file needs only the directory's permission, which would replace a read-only file. A regular file
// of one name is replaced through a temporary file in the same directory (flushed and renamed, so a
// failure leaves the old file whole); a file of more names (hard links) or no regular file is
// written in place, so every name keeps seeing it.
bool Rewrite(const std::string &text) {
  g_ed.error = 0;
  // A link is followed, so the link stays and its target changes.
  char resolved[PATH_MAX];
  const std::string target = realpath(g_ed.filename.c_str(), resolved) != nullptr ? resolved : g_ed.filename;
  mode_t mode;
  struct stat st{};
  const bool existed = stat(target.c_str(), &st) == 0;
  if (existed) {
    const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      g_ed.error = errno;
      return false;
    }
    if (st.st_nlink > 1 || !S_ISREG(st.st_mode)) {
      bool ok = WriteInPlace(fd, text);
      if (!ok) g_ed.error = errno != 0 ? errno : EIO;
      ok = close(fd) == 0 && ok;
      return ok;
    }
    close(fd);
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::string tmp = target + ".XXXXXX";
  const int fd = mkstemp(&tmp[0]);
  if (fd < 0) {
    g_ed.error = errno;
    return false;
  }
  bool ok = fchmod(fd, mode) == 0;
  if (ok && existed && geteuid() == 0) ok = fchown(fd, st.st_uid, st.st_gid) == 0;
  ok = ok && WriteAll(fd, text) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) {
    g_ed.error = errno != 0 ? errno : EIO;
    unlink(tmp.c_str());
    return false;
  }
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

// Writes the changes held; on failure the editor goes back to what the file holds.
int Commit() {
  if (!g_ed.dirty) return 1;
  g_ed.dirty = false;
  if (Rewrite(Joined())) return 1;
  const std::string name = g_ed.filename;
  iniFileLoad(name.c_str());
  return 0;
}

bool HasLineEnd(const char *s) { return s != nullptr && std::strpbrk(s, "\r\n") != nullptr; }

bool EndsWithLineEnd(const std::string &t) { return !t.empty() && IsLineEnd(t.back()); }

}  // namespace

int iniFileLoad(const char *filename) {
  Clear();
  if (filename == nullptr || std::strlen(filename) > static_cast<size_t>(INI_PATH_MAX)) return 0;
  std::string text;
  if (!ReadWhole(filename, &text)) return 0;
  g_ed.filename = filename;
  Split(text);
  g_ed.loaded = true;
  return 1;
}

void iniFileFree() { Clear(); }

int iniGetValue(const char *section, const char *key, char *value, int size, const char *defvalue) {
  if (value == nullptr || size <= 0) return 0;
  value[0] = '\0';
  const auto put = [&](const char *s, size_t n) {
    n = std::min(n, static_cast<size_t>(size - 1));
    std::memcpy(value, s, n);
    value[n] = '\0';
  };
  Section s;
  Line l;
  if (g_ed.loaded && key != nullptr && FindSection(section, &s)) {
    const std::string &t = g_ed.parts[s.part];
    size_t insert;
    if (FindKey(t, s.body, key, &l, &insert)) {
      size_t kb, ke, vb, ve;
      GetKeyValue(t, l, &kb, &ke, &vb, &ve);
      if (ve > vb) {
        put(t.data() + vb, ve - vb);
        return 1;
      }
    }
  }
  if (defvalue != nullptr) put(defvalue, std::strlen(defvalue));
  return 0;
}

int iniGetString(const char *section, const char *key, char *value, int size, const char *defvalue) {
  const int r = iniGetValue(section, key, value, size, defvalue);
  if (value == nullptr || size <= 0) return r;
  const size_t n = std::strlen(value);
  if (n >= 1 && (value[0] == '\'' || value[0] == '"') && value[n - 1] == value[0]) {
    const size_t inner = n >= 2 ? n - 2 : 0;
    std::memmove(value, value + 1, inner);
    value[inner] = '\0';
  }
  return r;
}

int iniGetInt(const char *section, const char *key, int defvalue) {
  char buf[64];
  if (!iniGetValue(section, key, buf, sizeof buf, nullptr)) return defvalue;
  return static_cast<int>(std::strtol(buf, nullptr, 0));
}

double iniGetDouble(const char *section, const char *key, double defvalue) {
  char buf[64];
  if (!iniGetValue(section, key, buf, sizeof buf, nullptr)) return defvalue;
  return std::strtod(buf, nullptr);
}

int iniSetString(const char *section, const char *key, const char *value) {
  if (!g_ed.loaded || key == nullptr || key[0] == '\0' || key[0] == '[') return 0;
  if (HasLineEnd(section) || HasLineEnd(key) || HasLineEnd(value) || std::strchr(key, '=') != nullptr) return 0;

  Section s;
  Line l;
  if (FindSection(section, &s)) {
    std::string &t = g_ed.parts[s.part];
    size_t insert;
    if (FindKey(t, s.body, key, &l, &insert)) {
      if (value == nullptr)
        t.erase(l.start, l.next - l.start);
      else
        t.replace(l.start, l.resume - l.start, std::string(key) + " = " + value);
    } else {
      if (value == nullptr) return 0;
      std::string line = std::string(key) + " = " + value + g_ed.line_end;
      if (insert == t.size() && !t.empty() && !EndsWithLineEnd(t)) line.insert(0, g_ed.line_end);
      t.insert(insert, line);
    }
  } else if (value == nullptr) {
    return 0;
  } else if (section == nullptr) {
    // No key before the first header yet: the first line of the file.
    g_ed.parts[0].insert(0, std::string(key) + " = " + value + g_ed.line_end);
  } else {
    g_ed.parts.back() += g_ed.line_end;
    g_ed.parts.push_back("[" + std::string(section) + "]" + g_ed.line_end + key + " = " + value + g_ed.line_end);
    Line h;
    GetLine(g_ed.parts.back(), 0, &h);
    g_ed.first_part.emplace(HeaderName(g_ed.parts.back(), h), g_ed.parts.size() - 1);
  }
  g_ed.dirty = true;
  return g_ed.batch ? 1 : Commit();
}

int iniSetInt(const char *section, const char *key, int value, int base) {
  char buf[32];
  if (base == 8)
    std::snprintf(buf, sizeof buf, "0%o", static_cast<unsigned>(value));
  else if (base == 16)
    std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(value));
  else
    std::snprintf(buf, sizeof buf, "%d", value);
  return iniSetString(section, key, buf);
}

int iniSetDouble(const char *section, const char *key, double value) {
  if (!std::isfinite(value)) return 0;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.8lf", value);
  for (int precision = 15; precision <= 17 && std::strtod(buf, nullptr) != value; ++precision)
    std::snprintf(buf, sizeof buf, "%.*g", precision, value);
  return iniSetString(section, key, buf);
}

int iniBatchBegin() {
  if (!g_ed.loaded) return 0;
  g_ed.batch = true;
  return 1;
}

int iniBatchCommit() {
  if (!g_ed.loaded) return 0;
  g_ed.batch = false;
  return Commit();
}

void iniSetWriteFunction(IniWriteFunction fn) { g_ed.write = fn; }

int iniWriteError() { return g_ed.error; }

std::string iniText() { return g_ed.loaded ? Joined() : std::string(); }
