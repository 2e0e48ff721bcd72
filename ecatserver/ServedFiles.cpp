/*
 * Maps a client's file name to a path inside one directory, or throws. Both ways in, targetPath
 * for writing and Source for reading, first pass the name through split, which checks the spelling
 * and then the resolved parent directory. The last component is left unresolved there, so each
 * caller checks the file itself. The directory is worked out at first use and shared by all later
 * calls.
 */
#include "ecatserver/ServedFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace served_files {

namespace {

[[noreturn]] void refuse(const std::string &name, const std::string &reason)
{
    throw std::runtime_error("File '" + name + "' refused: " + reason);
}

// realpath needs an existing path, so an empty result means failure, and errno then still tells
// split the reason.
std::string resolved(const std::string &path)
{
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr)
        return {};
    return buffer;
}

// The character after the prefix must be a slash: with root /srv/data, /srv/data/a is inside but
// /srv/database is not. Root "/" is handled apart because no second slash follows it.
bool inside(const std::string &path, const std::string &root)
{
    if (root == "/")
        return true;
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

struct Split {
    std::string parent;   // absolute, inside the directory as written
    std::string last;     // the last component
};

// Checks a client's name component by component and splits it into its directory and last component.
Split split(const std::string &name)
{
    if (name.empty())
        refuse(name, "no file name");
    if (name == "-")
        refuse(name, "the server's standard input is no channel of the client");
    const std::string &root = directory();
    std::string path = name;
    if (name.front() == '/') {
        if (!inside(name, root) || name == root)
            refuse(name, "outside " + root);
        // Cuts the root and its slash, so absolute and relative names share the loop below: with
        // root /srv/data, /srv/data/a/b becomes a/b.
        path = name.substr(root == "/" ? 1 : root.size() + 1);
    }
    std::string parent = root;
    std::string last;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        if (component == "..")
            refuse(name, "'..' is not allowed");
        // A component becomes part of the parent only once another follows it. For a//b/ the empty
        // pieces are skipped, leaving parent root/a and last b.
        if (!last.empty())
            parent += (parent == "/" ? "" : "/") + last;
        last = component;
    }
    if (last.empty())
        refuse(name, "no file name");
    // A directory on the way may be a link, but not one that leads out.
    const std::string real = resolved(parent);
    if (real.empty())
        refuse(name, std::string("directory ") + std::strerror(errno));
    if (!inside(real, root))
        refuse(name, "outside " + root);
    return {real, last};
}

std::string join(const Split &s) { return s.parent + (s.parent == "/" ? "" : "/") + s.last; }

}  // namespace

const std::string &directory()
{
    static const std::string root = [] {
        const char *value = std::getenv(kDirectoryVariable);
        const std::string wanted = value != nullptr && *value != '\0' ? value : ".";
        const std::string real = resolved(wanted);
        // An unusable setting serves nothing rather than the whole machine.
        return real.empty() ? std::string("/nonexistent-" + wanted) : real;
    }();
    return root;
}

std::string targetPath(const std::string &name)
{
    // lstat looks at a link itself instead of its target, which is what lets the link be refused.
    // A name that does not exist yet passes.
    const std::string path = join(split(name));
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            refuse(name, "a symbolic link");
        if (!S_ISREG(st.st_mode))
            refuse(name, "not a regular file");
    }
    return path;
}

Source::Source(const std::string &name, std::size_t maxBytes)
{
    const Split s = split(name);
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one; fstat then refuses both.
    fd_ = ::open(join(s).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0)
        refuse(name, errno == ELOOP ? "a symbolic link" : std::strerror(errno));
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        refuse(name, "not a regular file");
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd_);
        refuse(name, "larger than " + std::to_string(maxBytes) + " bytes");
    }
    baseName_ = s.last;
}

Source::~Source()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// The path works only inside this process and only while this Source lives, because its destructor
// closes the descriptor.
std::string Source::path() const { return "/proc/self/fd/" + std::to_string(fd_); }

}  // namespace served_files
