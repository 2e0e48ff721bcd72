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

/// The tool as a process of its own: runs the command line between two guards of its standard
/// descriptors.  Before: a standard descriptor the caller left closed is taken by /dev/null opened
/// the other way round, so that no file the command opens takes its number and output to it fails.
/// After: standard output is flushed and closed, so that output that did not reach its file (a full
/// disk, a closed descriptor) fails the run.  The exit status: that of the command line, or 1 with
/// "Failed to write to standard output: " and the reason on standard error.
int runToolProcess(const std::vector<std::string> &words);
