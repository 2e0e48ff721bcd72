// The result files of the EtherCAT tool's SDO runs and how a call's answer is read from them: the
// standard output of `upload` (the first line "0x<hex digits> <decimal>" for an integer, a decimal
// number for a float or double) and the standard error of `download` (empty when it succeeded). The
// sudo prompt is taken out of a file before it is judged.

#ifndef ENGINE_SDO_FILES_HH
#define ENGINE_SDO_FILES_HH

#include <cstdint>
#include <string>

// Answers of a failed read.
constexpr int32_t kSdoReadFailed = -5555;
constexpr double kSdoReadDoubleFailed = -5555.0;

// Removes every occurrence of `text` from `s`, also those that an erasure forms of the characters
// around it; an empty `text` changes nothing.
void eraseAllSubStr(std::string& s, const std::string& text);

// Rewrites the text file `path` without any occurrence of `text` in its lines (lines and the final
// newline are kept): 0, or -1 when it gave up (file missing or no regular file, a line longer than
// 4,095 characters, the new file not writable), the file then unchanged. The new text is written into
// a temporary file beside `path` and renamed over it.
int removeSubStr(const std::string& path, const std::string& text);

// -1 when `path` cannot be opened for reading (or is a symbolic link), 0 when it is empty, 1 otherwise.
int IS_File_Null(const std::string& path);

// The value of one hexadecimal digit, -1 for any other character.
int c2i(char c);

// The integer in hexadecimal after the "0x" that `line` starts with, as `upload` prints it for an
// entry of `type` (the engine's type code): the digits up to the first blank, tab or newline as a
// signed 32-bit number, sign-extended from 8 or 16 bits for int8 and int16 (codes 1 and 2). False
// when the line does not start with "0x" and at least one digit (an empty line, a bare "0x", a line
// of other text: no value was printed), when a digit is no hexadecimal digit, when there are more
// than 16, or when digits before the last eight are not the sign extension of the 32-bit value (the
// entry's value does not fit).
bool hex2dec(const std::string& line, int type, int32_t& value);

// The answer of an integer read from its result file: the value of its first line, or -5555 when the
// file is missing or empty or the line is no value.
int32_t sdoIntegerResult(const std::string& path, int type);
// The answer of a floating-point read: the decimal number its first line starts with, else -5555.0.
double sdoDoubleResult(const std::string& path);
// The answer of a write from its error file: 0 when it exists and is empty, else -1.
int32_t sdoWriteResult(const std::string& path);

#endif
