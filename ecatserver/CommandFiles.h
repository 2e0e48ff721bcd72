// The files the commands read data from and write images to.
//
// Data to send come from standard input ("-") or a file read as raw bytes; reading stops one byte
// past what the command can take, so a source without an end (a device, a pipe that is never closed)
// costs neither time nor memory.  An image a command stores goes to its path as FileStore.h
// describes: a device or FIFO is written into, a regular file replaced whole or not at all.
#pragma once

#include "ecatserver/FileStore.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

/// How much a source held, as far as it was read.
struct SourceSize {
    std::size_t count = 0;   // the bytes kept, at most the limit
    bool tooLarge = false;   // the source held more than the limit
    std::string text;        // the size for messages: the count, the file's size, or "above <limit>"
};

/// Reads a stream up to `limit` bytes into `bytes` and one byte further, to tell whether it holds
/// more.  The size of a source with more is its file size when the stream can tell it, else
/// "above <limit>".  Throws CommandException "Failed to read '<name>'!" when reading fails (a
/// directory, an I/O error).
SourceSize readWholeStream(std::istream &in, const std::string &name, std::size_t limit, std::vector<uint8_t> &bytes);

/// Stores the bytes at path (FileStore.h).  Throws CommandException "Failed to open '<path>'!" when
/// nothing can be written there, and "Failed to write '<path>'!" when the bytes cannot be written
/// (a regular file then stays as it was).
void storeFile(const std::string &path, const uint8_t *bytes, std::size_t size, file_store::LastLink link);
