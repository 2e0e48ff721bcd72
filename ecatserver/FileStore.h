// Storing bytes under a path whole: the SII image a command reads from a slave, and the simulated
// master's state file.
//
// The path is opened for writing first, without creating or truncating anything, to see what it
// names. A device node, a FIFO or a terminal is written into as it is and never replaced by a file.
// A regular file is replaced by a new file written beside it: written nameless in the same directory,
// synced, then given a name and renamed over the old one, with the old file's owner and permission
// bits; a write that fails, or a process killed while writing, leaves the old file as it was and no
// file of its own behind. Where that is not possible (a directory the process may not write, another
// owner's file, a file of several links, a symbolic link that the caller lets be followed), the file
// is rewritten in place. A missing file is made the same way as a replacement: written nameless, then
// linked under the name.
#pragma once

#include <cstddef>
#include <string>

namespace file_store {

/// Whether a symbolic link as the path's last component is followed (the file it names is written)
/// or refused, for a caller that confines its files to a directory.
enum class LastLink { Follow, Refuse };

struct Outcome {
    int error = 0;          // errno of the failure, 0 when the bytes are stored
    bool opening = false;   // the failure came before any byte could be written: no file to write
};

/// Stores the bytes under path; with LastLink::Refuse, only a regular file or a missing one is
/// written (anything else fails as opening with EINVAL).
Outcome store(const std::string &path, const void *bytes, std::size_t size, LastLink link);

}  // namespace file_store
