#include "ecatserver/FileStore.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace file_store {

namespace {

/// A descriptor closed when it goes out of scope unless it was closed and checked before.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return fd_; }
    /// Closes it; 0, or the errno of the close (a write error the file system reports only now).
    int close()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int fd_;
};

/// Writes every byte, then syncs a regular file; 0 or the errno of the failing call.
int fill(int fd, const uint8_t *bytes, std::size_t size, bool sync)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return sync && ::fsync(fd) != 0 ? errno : 0;
}

std::string directoryOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

/// A name of this process's own beside path, for a file on its way to replacing it.
std::string besideName(const std::string &path)
{
    static std::atomic<unsigned> serial{0};
    const std::size_t slash = path.rfind('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, start) + "." + path.substr(start) + ".new" + std::to_string(::getpid()) + "." +
           std::to_string(serial++);
}

/// Links a nameless file under a name of its own beside path (which must be free); 0 or errno.
int linkBeside(int fd, const std::string &path, std::string &name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = besideName(path);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

/// A new file in path's directory: nameless where the file system can make one, else under a name
/// of its own beside path (in `name`). -1 with errno when no file can be made there.
int newFileBeside(const std::string &path, std::string &name)
{
    name.clear();
    const int fd = ::open(directoryOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR))
        return fd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = besideName(path);
        const int named = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (named >= 0 || errno != EEXIST)
            return named;
    }
    errno = EEXIST;
    return -1;
}

/// Makes the directory entry of a rename last; a file system that cannot sync a directory is
/// passed over.
void syncDirectoryOf(const std::string &path)
{
    const int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

/// Writes the bytes into a new file beside path and puts it in place: linked under path when there
/// is no old file, renamed over it with its owner and permission bits when there is. `cannot` tells
/// that no such file could be prepared (the caller may write in place instead); otherwise a failure
/// leaves path as it was.
int writeBeside(const std::string &path, const uint8_t *bytes, std::size_t size, const struct stat *old,
                bool &cannot)
{
    cannot = false;
    std::string name;
    Descriptor file(newFileBeside(path, name));
    if (file.get() < 0) {
        cannot = true;
        return errno;
    }
    int error = 0;
    if (old != nullptr) {
        struct stat made {};
        error = ::fstat(file.get(), &made) != 0 ? errno : 0;
        if (error == 0 && (made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
            ::fchown(file.get(), old->st_uid, old->st_gid) != 0)
            error = errno;
        if (error == 0 && ::fchmod(file.get(), old->st_mode & 07777) != 0)
            error = errno;
        cannot = error != 0;
    }
    if (error == 0)
        error = fill(file.get(), bytes, size, true);
    // A nameless file gets its name while its descriptor is open; without an old file, the path's own.
    if (error == 0 && name.empty()) {
        if (old == nullptr) {
            const std::string self = "/proc/self/fd/" + std::to_string(file.get());
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
                error = errno;
            else
                name = path;   // placed: nothing is left to rename
        } else {
            error = linkBeside(file.get(), path, name);
        }
    }
    if (error == 0)
        error = file.close();
    if (error == 0 && name != path) {
        // A file that replaces another is renamed over it; a new one takes a free name only.
        const bool placed = old != nullptr ? ::rename(name.c_str(), path.c_str()) == 0
                                           : ::link(name.c_str(), path.c_str()) == 0 && ::unlink(name.c_str()) == 0;
        if (!placed)
            error = errno;
    }
    if (error != 0) {
        if (!name.empty())
            ::unlink(name.c_str());
        return error;
    }
    syncDirectoryOf(path);
    return 0;
}

}  // namespace

Outcome store(const std::string &path, const void *data, std::size_t size, LastLink link)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    // Open what is there without changing it, to see what it is.
    const int confined = link == LastLink::Refuse ? O_NOFOLLOW | O_NONBLOCK : 0;
    Descriptor target(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | confined));
    bool cannot = false;
    if (target.get() < 0) {
        if (errno != ENOENT)
            return {errno, true};
        const int error = writeBeside(path, bytes, size, nullptr, cannot);
        return {error, cannot};
    }
    struct stat opened {};
    if (::fstat(target.get(), &opened) != 0)
        return {errno, true};
    if (!S_ISREG(opened.st_mode)) {
        // A device, FIFO or terminal takes the bytes as they are; a confined caller writes files only.
        if (link == LastLink::Refuse)
            return {EINVAL, true};
        const int error = fill(target.get(), bytes, size, false);
        const int closed = target.close();
        return {error != 0 ? error : closed, false};
    }
    struct stat named {};
    const bool replaceable = ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
                             named.st_dev == opened.st_dev && named.st_ino == opened.st_ino && opened.st_nlink == 1;
    if (replaceable) {
        const int error = writeBeside(path, bytes, size, &opened, cannot);
        if (!cannot)
            return {error, false};
    }
    // In place: the file keeps its inode, owner, links and permissions.
    int error = ::ftruncate(target.get(), 0) != 0 ? errno : 0;
    if (error == 0)
        error = fill(target.get(), bytes, size, true);
    const int closed = target.close();
    return {error != 0 ? error : closed, false};
}

}  // namespace file_store
