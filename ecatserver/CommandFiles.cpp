#include "ecatserver/CommandFiles.h"

#include "ecatserver/Command.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

std::size_t readWholeStream(std::istream &in, const std::string &name, std::size_t limit,
                            std::vector<uint8_t> &bytes)
{
    bytes.clear();
    std::size_t total = 0;
    char chunk[65536];
    while (in) {
        in.read(chunk, sizeof chunk);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (total < limit)
            bytes.insert(bytes.end(), chunk, chunk + std::min(got, limit - total));
        total += got;
    }
    if (in.bad())
        throw CommandException("Failed to read '" + name + "'!");
    return total;
}

namespace {

/// Writes all bytes to a descriptor; false with errno on failure.
bool writeAll(int fd, const uint8_t *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

void replaceFile(const std::string &path, const uint8_t *bytes, std::size_t size)
{
    // A name of our own beside the target: same file system, so the rename replaces it at once.
    static std::atomic<unsigned> serial{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(serial++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw CommandException("Failed to open '" + path + "'!");
    const bool written = writeAll(fd, bytes, size) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        throw CommandException("Failed to write '" + path + "'!");
    }
    // Renaming fails where no file can stand at the path (a directory there, for one).
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw CommandException("Failed to open '" + path + "'!");
    }
}
