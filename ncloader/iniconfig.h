// Reader of the NC configuration file: parses a whole file into sections of key/value entries,
// which the load run looks values up in.
//
// Grammar, one line at a time (lines of up to 4097 characters; the rest of a longer line is
// dropped):
//   - a line feed ends a line; a carriage return just before it belongs to the line end;
//   - "#" starts a comment anywhere in the line (there is no quoting; ";" is ordinary text);
//   - blanks and tabs around the line, a key and a value are removed; empty lines are skipped;
//   - "[name]" starts a section named by the text between the brackets, taken as it is;
//   - "key = value" is an entry of the section opened last (the first "=" splits, so a value may
//     hold "="); a line without "=" is an entry without value; lines starting with "=" and entries
//     before the first header are dropped.
// Names are compared exactly (case matters); of two sections of one name only the first is found.
#ifndef NCLOADER_INICONFIG_H
#define NCLOADER_INICONFIG_H

#include <cstddef>

struct CONFIG_DATA {
  char *key;
  char *value;  // null for a line without "="
  CONFIG_DATA *next;
};

struct CONFIG_SECTION {
  char *key;  // the section name
  CONFIG_SECTION *next;
  CONFIG_DATA *data;  // first entry
};

// A parsed file is its first section; the others follow through `next`, in file order.
using CONFIG_INI = CONFIG_SECTION;

// Characters of one line the reader keeps.
constexpr int INI_READER_LINE_MAX = 4097;

// The parsed file, or null when the path is null, the file cannot be read (the system's error
// is printed on standard output behind "OpenConfigSource,fopen()") or memory runs out. An empty
// file, or one with no section, yields an empty list: a single section without name, entries
// or successor.
CONFIG_INI *read_iniconfig(const char *path);
// The same for a file's text held in memory (size bytes; null when text is null or memory runs out).
CONFIG_INI *parse_iniconfig(const char *text, size_t size);
void free_config(CONFIG_INI *ini);

CONFIG_SECTION *get_config_section(CONFIG_INI *ini, const char *section);
CONFIG_DATA *get_config_key(CONFIG_SECTION *section, const char *key);
const char *get_config_value(const CONFIG_DATA *data);

// 1 and the value text copied into `value` (which must hold it), or 0 when an argument is null or
// the section, the key or its value is missing.
int get_profilestring(CONFIG_INI *ini, const char *section, const char *key, char *value);
// 1 and the decimal value, or 0 as above or when the value holds a character other than the
// digits 0 to 9 (an empty value reads 0).
int get_profileint(CONFIG_INI *ini, const char *section, const char *key, int *value);
// True when every character is a decimal digit (also for an empty text).
bool Is_number(const char *text);

#endif  // NCLOADER_INICONFIG_H
