// The files a client of the ethercat service may name: files of the server's machine inside one
// directory, ECATSERVER_FILES (default: the working directory the server started in).
//
// A name resolves relative to that directory; an absolute name must lie inside it; no component may be
// ".." and no directory on the way may lead out of it through a symbolic link. The last component is
// never followed: a source is opened with O_NOFOLLOW and must be a regular file within a size cap, a
// target must be missing or a regular file. A refusal is a std::runtime_error that names the file
// and the reason.
#pragma once

#include <cstddef>
#include <string>

namespace served_files {

/// Name of the environment variable that names the directory.
constexpr const char *kDirectoryVariable = "ECATSERVER_FILES";

/// The directory, resolved (no symbolic links), as it was at the first call.
const std::string &directory();

/// The absolute path of a client's name inside the directory, checked as a target that a command
/// replaces whole.
std::string targetPath(const std::string &name);

/// A client's file opened for reading: a regular file of at most maxBytes bytes. `path()` names the
/// open file for a command that opens by name (the descriptor, so the file read is the one checked).
class Source {
public:
    Source(const std::string &name, std::size_t maxBytes);
    ~Source();
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;

    std::string path() const;
    /// The last component of the client's name.
    const std::string &baseName() const { return baseName_; }

private:
    int fd_ = -1;
    std::string baseName_;
};

}  // namespace served_files
