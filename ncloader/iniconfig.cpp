/*
 * Turns the text of a configuration file into a linked list of sections, each holding a linked
 * list of entries, and looks values up in it. read_iniconfig reads the file into one buffer for
 * parse_iniconfig, which cuts it into lines and passes them to a Builder. Keys and values are
 * copied out of the buffer, so it can be freed as soon as parsing ends. Lookups walk the lists
 * from the front and return pointers into them, which stay valid until free_config releases the
 * whole list.
 */
#include "ncloader/iniconfig.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Copy of [begin, end) as a text, or null when memory runs out.
char *Copy(const char *begin, const char *end) {
  const size_t n = static_cast<size_t>(end - begin);
  char *s = static_cast<char *>(std::malloc(n + 1));
  if (s == nullptr) return nullptr;
  std::memcpy(s, begin, n);
  s[n] = '\0';
  return s;
}

// The same with blanks removed on both sides.
char *TrimmedCopy(const char *begin, const char *end) {
  while (begin < end && IsBlank(*begin)) ++begin;
  while (end > begin && IsBlank(end[-1])) --end;
  return Copy(begin, end);
}

// Also takes an entry AddEntry could only half build: calloc left its unset pointers null, and
// free ignores those.
void FreeEntries(CONFIG_DATA *d) {
  while (d != nullptr) {
    CONFIG_DATA *next = d->next;
    std::free(d->key);
    std::free(d->value);
    std::free(d);
    d = next;
  }
}

// The sections and entries read so far, appended at their tails.
struct Builder {
  CONFIG_SECTION *first = nullptr;
  CONFIG_SECTION *last = nullptr;
  CONFIG_DATA *last_entry = nullptr;

  bool AddSection(const char *begin, const char *end) {
    auto *s = static_cast<CONFIG_SECTION *>(std::calloc(1, sizeof(CONFIG_SECTION)));
    if (s == nullptr) return false;
    s->key = Copy(begin, end);  // as it stands between the brackets, blanks included
    if (s->key == nullptr) {
      std::free(s);
      return false;
    }
    (last == nullptr ? first : last->next) = s;
    last = s;
    // Makes the next entry the head of this section's own list; otherwise it would be chained
    // behind the previous section's entries.
    last_entry = nullptr;
    return true;
  }

  bool AddEntry(const char *begin, const char *end) {
    if (last == nullptr) return true;  // before the first header: dropped
    auto *d = static_cast<CONFIG_DATA *>(std::calloc(1, sizeof(CONFIG_DATA)));
    if (d == nullptr) return false;
    const char *eq = static_cast<const char *>(std::memchr(begin, '=', static_cast<size_t>(end - begin)));
    d->key = TrimmedCopy(begin, eq != nullptr ? eq : end);
    // "key =" gives an empty text here, while a line without "=" keeps the null from calloc, so
    // the two stay distinguishable.
    if (eq != nullptr) d->value = TrimmedCopy(eq + 1, end);
    if (d->key == nullptr || (eq != nullptr && d->value == nullptr)) {
      FreeEntries(d);
      return false;
    }
    (last_entry == nullptr ? last->data : last_entry->next) = d;
    last_entry = d;
    return true;
  }

  // One line without its line end; false when memory ran out.
  bool Line(const char *begin, const char *end) {
    // The cut comes before comments and blanks are removed, so these count towards the limit, and
    // a header whose "]" lies beyond it becomes an entry.
    if (end - begin > INI_READER_LINE_MAX) end = begin + INI_READER_LINE_MAX;
    // A zero byte ends the text of a line, "#" starts its comment.
    for (const char *p = begin; p < end; ++p) {
      if (*p == '#' || *p == '\0') {
        end = p;
        break;
      }
    }
    while (begin < end && IsBlank(*begin)) ++begin;
    while (end > begin && IsBlank(end[-1])) --end;
    if (begin == end) return true;
    // "[ AXIS_0 ]" opens a section named " AXIS_0 " with its blanks, which a lookup of "AXIS_0"
    // does not match.
    if (*begin == '[' && end[-1] == ']' && end - begin >= 2) return AddSection(begin + 1, end - 1);
    if (*begin == '=') return true;
    return AddEntry(begin, end);
  }
};

// The whole file, or false with errno set.
bool ReadFile(const char *path, char **text, size_t *size) {
  std::FILE *f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::printf("OpenConfigSource,fopen(): %s\n", std::strerror(errno));
    return false;
  }
  size_t cap = 1 << 16, n = 0;
  char *buf = static_cast<char *>(std::malloc(cap));
  bool ok = buf != nullptr;
  while (ok) {
    if (n == cap) {
      // The result goes into a second pointer because a failed realloc keeps the old block, which
      // buf must still reach to be freed below.
      char *grown = static_cast<char *>(std::realloc(buf, cap * 2));
      if (grown == nullptr) {
        ok = false;
        break;
      }
      buf = grown;
      cap *= 2;
    }
    n += std::fread(buf + n, 1, cap - n, f);
    // A short read means end of file or an error. A file of exactly 65536 bytes fills the buffer,
    // so the loop doubles it and reads once more, getting 0 bytes.
    if (n < cap) {
      if (std::ferror(f)) {
        // a directory opens but does not read
        std::printf("OpenConfigSource,fread(): %s\n", std::strerror(errno));
        ok = false;
      }
      break;
    }
  }
  std::fclose(f);
  if (!ok) {
    std::free(buf);
    return false;
  }
  *text = buf;
  *size = n;
  return true;
}

}  // namespace

CONFIG_INI *read_iniconfig(const char *path) {
  if (path == nullptr) return nullptr;
  char *text = nullptr;
  size_t size = 0;
  if (!ReadFile(path, &text, &size)) return nullptr;
  CONFIG_INI *ini = parse_iniconfig(text, size);
  std::free(text);
  return ini;
}

CONFIG_INI *parse_iniconfig(const char *text, size_t size) {
  if (text == nullptr) return nullptr;
  Builder b;
  bool ok = true;
  const char *p = text;
  const char *const end = text + size;
  while (ok && p < end) {
    const char *lf = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char *line_end = lf != nullptr ? lf : end;
    const char *content_end = line_end;
    // Drops a single carriage return; without this, CRLF files would keep it at the end of values
    // and "]" would no longer close a header.
    if (content_end > p && content_end[-1] == '\r') --content_end;
    ok = b.Line(p, content_end);
    p = lf != nullptr ? lf + 1 : end;
  }
  // Null is reserved for failure, so a text without sections gets one zeroed node. Its key is
  // null, which get_config_section checks before comparing.
  if (ok && b.first == nullptr) {
    b.first = static_cast<CONFIG_SECTION *>(std::calloc(1, sizeof(CONFIG_SECTION)));
    ok = b.first != nullptr;
  }
  if (!ok) {
    free_config(b.first);
    return nullptr;
  }
  return b.first;
}

void free_config(CONFIG_INI *ini) {
  while (ini != nullptr) {
    CONFIG_SECTION *next = ini->next;
    FreeEntries(ini->data);
    std::free(ini->key);
    std::free(ini);
    ini = next;
  }
}

CONFIG_SECTION *get_config_section(CONFIG_INI *ini, const char *section) {
  if (section == nullptr) return nullptr;
  for (CONFIG_SECTION *s = ini; s != nullptr; s = s->next)
    if (s->key != nullptr && std::strcmp(s->key, section) == 0) return s;
  return nullptr;
}

// A null section is accepted, so the result of get_config_section can be passed in directly
// without a check between.
CONFIG_DATA *get_config_key(CONFIG_SECTION *section, const char *key) {
  if (section == nullptr || key == nullptr) return nullptr;
  for (CONFIG_DATA *d = section->data; d != nullptr; d = d->next)
    if (std::strcmp(d->key, key) == 0) return d;
  return nullptr;
}

const char *get_config_value(const CONFIG_DATA *data) { return data == nullptr ? nullptr : data->value; }

int get_profilestring(CONFIG_INI *ini, const char *section, const char *key, char *value) {
  if (ini == nullptr || section == nullptr || key == nullptr || value == nullptr) return 0;
  const char *v = get_config_value(get_config_key(get_config_section(ini, section), key));
  if (v == nullptr) return 0;
  std::strcpy(value, v);
  return 1;
}

int get_profileint(CONFIG_INI *ini, const char *section, const char *key, int *value) {
  if (ini == nullptr || section == nullptr || key == nullptr || value == nullptr) return 0;
  const char *v = get_config_value(get_config_key(get_config_section(ini, section), key));
  // A sign or a point is refused, so "-5" and "2.0" return 0 and leave *value untouched.
  if (v == nullptr || !Is_number(v)) return 0;
  *value = std::atoi(v);
  return 1;
}

bool Is_number(const char *text) {
  if (text == nullptr) return false;
  for (const char *p = text; *p != '\0'; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}
