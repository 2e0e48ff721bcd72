// In-place editor of the NC configuration file: keeps the file in memory and changes one key at a
// time, keeping everything else (comments, order, other keys, line ends) as it was.
//
// Grammar, which differs from the reader's (iniconfig.h): a line ends at a line feed, a carriage
// return, either pair of the two, or a zero byte; "#" and ";" start a comment outside single or
// double quotes; "[name]" is a section header (blanks around the name ignored); a line holding "="
// is a key line, split at its first "="; a line of 1024 or more characters is plain text. Section
// names and keys are compared ignoring letter case.
//
// One file at a time (the state is the process's). Outside a batch every change rewrites the file;
// between iniBatchBegin and iniBatchCommit changes stay in memory and the commit writes once. A
// file the process may not write is not rewritten. A rewrite goes to a temporary file in the same
// directory, which is flushed and renamed over the file with the file's permissions, so a failed
// rewrite leaves the old file whole; a file of several names (hard links) is written in place, so
// each name keeps seeing it.
#ifndef NCLOADER_INIEDIT_H
#define NCLOADER_INIEDIT_H

#include <cstddef>
#include <string>
#include <sys/types.h>

// Longest path the editor takes (a path of 256 or more characters is refused).
constexpr int INI_PATH_MAX = 255;

// 1 when the file was read, 0 when the path is too long, the file cannot be read or memory runs
// out. Whatever was loaded before is dropped first (an open batch with it).
int iniFileLoad(const char *filename);
void iniFileFree();

// Getters. `section` null means the keys before the first header. 1 and the value cut to size - 1
// characters; else 0 and the default (cut likewise) or an empty text. An empty value counts as
// not found.
int iniGetValue(const char *section, const char *key, char *value, int size, const char *defvalue);
// As iniGetValue, then one pair of enclosing quotes (' or ") is removed.
int iniGetString(const char *section, const char *key, char *value, int size, const char *defvalue);
// The value with automatic base (decimal, 0x hexadecimal, leading-0 octal), or the default.
int iniGetInt(const char *section, const char *key, int defvalue);
double iniGetDouble(const char *section, const char *key, double defvalue);

// Changes one key: replaces its line ("key = value" in the caller's spelling, the comment behind
// it kept), inserts it after the last key line of its section, or appends the section at the end
// of the file. A null value deletes the line. 1 when the change was written (in a batch: taken);
// 0 when nothing is loaded, the key is not there to delete, the file cannot be written, or the
// text would change the file's structure (a line end in the section, key or value, "=" in the key,
// a key starting with "[").
int iniSetString(const char *section, const char *key, const char *value);
// "0%o" for base 8, "0x%x" for base 16, "%d" otherwise.
int iniSetInt(const char *section, const char *key, int value, int base);
// "%.8lf" when that text reads back as the same double, else the shortest text that does; a value
// that is not finite is refused (0).
int iniSetDouble(const char *section, const char *key, double value);

// Batch of changes written by one rewrite. Begin: 1 when a file is loaded. Commit: 1 when the
// changes were written (or there were none); 0 when the rewrite failed, and the editor then holds
// the file as it is on disk again.
int iniBatchBegin();
int iniBatchCommit();

// The system's error number of the last rewrite that failed (0 after one that did not).
int iniWriteError();
// The file as it reads once the changes taken so far are written.
std::string iniText();

// The write(2) the rewrite uses; null restores it. For tests that make a rewrite fail part-way.
using IniWriteFunction = ssize_t (*)(int fd, const void *data, size_t size);
void iniSetWriteFunction(IniWriteFunction fn);

#endif  // NCLOADER_INIEDIT_H
