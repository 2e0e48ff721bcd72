// The tool's command line: options, a command word and the command's arguments, as in
//   <program> upload -p 2 -t int16 0x2002 0
// Options may stand before or after the command word; "--" ends them, so that a negative value can
// follow.  The command word may be shortened as long as it names one command.  What the command prints
// and the help texts go to standard output, the message of a failure to standard error.
#pragma once

#include <string>
#include <vector>

/// Runs one command line (words[0] is the program's path); the exit status: 0 when the command
/// completed, 1 when it failed or the line could not be understood.
int runCommandLine(const std::vector<std::string> &words);
