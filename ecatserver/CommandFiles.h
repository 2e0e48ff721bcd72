// The files the commands read data from and write images to.
//
// Data to send come from standard input ("-") or a file read as raw bytes; a source is read to its end
// but only as much is kept as the command can use, so an oversized source costs no memory.  An image
// a command stores replaces its file whole or not at all: it is written beside it under a temporary
// name and renamed over it once every byte is on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

/// Reads a stream to its end, keeping at most `limit` bytes in `bytes`; the number of bytes the stream
/// held.  Throws CommandException "Failed to read '<name>'!" when reading fails (a directory, an I/O
/// error).
std::size_t readWholeStream(std::istream &in, const std::string &name, std::size_t limit,
                            std::vector<uint8_t> &bytes);

/// Replaces the file at path by the bytes.  Throws CommandException "Failed to open '<path>'!" when no
/// file can be made there, and "Failed to write '<path>'!" when the bytes cannot be written; either way
/// the file that was there before stays as it was, and no temporary file is left behind.
void replaceFile(const std::string &path, const uint8_t *bytes, std::size_t size);
