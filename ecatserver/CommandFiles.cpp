/*
 * Moves bulk data between commands and files: readWholeStream collects bounded input in memory,
 * and storeFile passes finished bytes to file_store and turns a failed outcome into a
 * CommandException.
 */
#include "ecatserver/CommandFiles.h"

#include "ecatserver/Command.h"

#include <algorithm>

SourceSize readWholeStream(std::istream &in, const std::string &name, std::size_t limit, std::vector<uint8_t> &bytes)
{
    bytes.clear();
    SourceSize size;
    char chunk[65536];
    while (in && !size.tooLarge) {
        // One byte past the limit tells a source that holds more.
        const std::size_t wanted = std::min(sizeof chunk, limit + 1 - bytes.size());
        // With a limit of 10, the first read asks for 11 bytes: if 11 arrive, 10 are kept and
        // tooLarge ends the loop.
        in.read(chunk, static_cast<std::streamsize>(wanted));
        const auto got = static_cast<std::size_t>(in.gcount());
        const std::size_t kept = std::min(got, limit - bytes.size());
        bytes.insert(bytes.end(), chunk, chunk + kept);
        size.tooLarge = kept < got;
    }
    // Reaching the end sets eofbit and failbit, which is normal here; badbit alone marks a failed
    // read.
    if (in.bad())
        throw CommandException("Failed to read '" + name + "'!");
    size.count = bytes.size();
    size.text = std::to_string(size.count);
    if (size.tooLarge) {
        // A file tells its size; a device or pipe does not.
        in.clear();
        in.seekg(0, std::ios::end);
        const std::streamoff end = in ? static_cast<std::streamoff>(in.tellg()) : -1;
        // An end position within the limit contradicts what was read, so "above" is used then too.
        size.text = end > 0 && static_cast<std::size_t>(end) > limit ? std::to_string(end)
                                                                      : "above " + std::to_string(limit);
    }
    return size;
}

void storeFile(const std::string &path, const uint8_t *bytes, std::size_t size, file_store::LastLink link)
{
    const file_store::Outcome outcome = file_store::store(path, bytes, size, link);
    if (outcome.error == 0)
        return;
    throw CommandException((outcome.opening ? "Failed to open '" : "Failed to write '") + path + "'!");
}
