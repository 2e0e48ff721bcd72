/*
 * Reads one slave's SII image in a single request, turns the words into bytes and stores them in a
 * file. With verbose output dumpSii first walks the image: a fixed area of 64 words, then
 * categories that each consist of a type word, a size word and that many data words, until a type
 * of 0xffff. The dump runs before storeFile, so with verbose output a broken category chain ends
 * the command and the file is not written.
 */
#include "ecatserver/CommandSiiRead.h"

#include "ecatserver/CommandFiles.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <vector>

const CommandSiiRead::CategoryName CommandSiiRead::categoryNames[] = {
    {0x000a, "STRINGS"}, {0x0014, "DataTypes"}, {0x001e, "General"}, {0x0028, "FMMU"}, {0x0029, "SyncM"},
    {0x0032, "TXPDO"},   {0x0033, "RXPDO"},     {0x003c, "DC"},      {0x0000, nullptr},
};

namespace {

/// Bytes of an image as two-digit hexadecimal numbers, 16 to a line, each line indented by two blanks.
void dumpBytes(std::ostream &out, const uint8_t *bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        // The width applies to one number only and is set again each time; base and fill come from
        // the stream, where dumpSii sets them. The cast makes the byte print as a number rather
        // than a character.
        out << (i % 16 == 0 ? "\n  " : " ") << std::setw(2) << static_cast<unsigned>(bytes[i]);
    }
    out << std::endl;
}

[[noreturn]] void corrupted()
{
    throw CommandException(std::string("SII data seem to be corrupted!"));
}

/// The verbose dump: the fixed area of the first 64 words, then each category up to the end marker.
void dumpSii(std::ostream &out, const std::vector<uint16_t> &words, const std::vector<uint8_t> &bytes)
{
    const std::size_t n = words.size();
    out << std::hex << std::setfill('0') << "SII Area:";
    dumpBytes(out, bytes.data(), 2 * std::min<std::size_t>(n, 64));
    // With exactly 64 words there is no header at index 64 to read.
    if (n <= 64)
        return;
    std::size_t header = 64;
    // header is below n on every pass: it starts at 64 with n above 64 and is tested again after
    // each step.
    while (words[header] != 0xffff) {
        const uint16_t type = words[header];
        out << "SII Category 0x" << std::setw(4) << type << " (" << CommandSiiRead::getCategoryName(type) << ")";
        if (header + 1 >= n)
            corrupted();
        const std::size_t size = words[header + 1];
        out << ", " << std::dec << size << " words" << std::hex;
        // The data may end exactly at n here; the missing end marker is then caught after the
        // step, once the data has been dumped.
        if (header + 2 + size > n)
            corrupted();
        dumpBytes(out, bytes.data() + 2 * (header + 2), 2 * size);
        // The size does not count the type and size words: a size of 16 at header 64 puts the data
        // at words 66 to 81 and the next header at 82.
        header += 2 + size;
        if (header >= n)
            corrupted();
    }
}

}  // namespace

CommandSiiRead::CommandSiiRead() : Command("sii_read", "Output a slave's SII contents.") {}

std::string CommandSiiRead::getCategoryName(uint16_t type)
{
    // The end is recognised by the null name, not by type 0, so looking up type 0 gives "unknown".
    for (const CategoryName *row = categoryNames; row->name != nullptr; ++row) {
        if (row->type == type)
            return row->name;
    }
    return "unknown";
}

std::string CommandSiiRead::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << helpHeading(binaryBaseName, "<FILENAME>") << std::endl
         << "This command requires a single slave to be selected." << std::endl
         << std::endl
         << "The SII contents are written to FILENAME as raw binary" << std::endl
         << "data, each word low byte first. With the --verbose option" << std::endl
         << "a textual representation of the data, separated by SII" << std::endl
         << "category names, is output as well." << std::endl
         << std::endl
         << "Command-specific options:" << std::endl
         << "  --alias    -a <alias>" << std::endl
         << "  --position -p <pos>    Slave selection. See the help of" << std::endl
         << "                         the 'slaves' command." << std::endl
         << "  --verbose  -v          Output textual data with" << std::endl
         << "                         category names." << std::endl
         << std::endl
         << numericInfo();
    return text.str();
}

void CommandSiiRead::execute(const StringVector &args)
{
    if (args.size() != 1) {
        std::stringstream message;
        message << "'" << getName() << "' takes exactly one argument!";
        throwInvalidUsageException(message);
    }
    MasterDevice device(getSingleMasterIndex());
    device.open(MasterDevice::ReadOnly);
    const ec_ioctl_slave_t slave = singleSlave(device);
    if (slave.sii_nwords == 0)
        return;
    if (slave.sii_nwords > kMaxWords) {
        std::stringstream message;
        message << "SII data too large (" << slave.sii_nwords << " words)! Maximum is " << kMaxWords << " words.";
        throwCommandException(message);
    }

    std::vector<uint16_t> words(slave.sii_nwords);
    ec_ioctl_slave_sii_t request;
    std::memset(static_cast<void *>(&request), 0, sizeof request);
    request.slave_position = slave.position;
    request.offset = 0;
    request.nwords = slave.sii_nwords;
    request.words = words.data();
    device.readSii(&request);

    std::vector<uint8_t> bytes(2 * words.size());
    // Splitting by value gives the same bytes on any host byte order: 0x1234 becomes 0x34, 0x12.
    for (std::size_t i = 0; i < words.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(words[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    if (getVerbosity() == Verbose) {
        std::stringstream text;
        try {
            dumpSii(text, words, bytes);
        } catch (const CommandException &) {
            // Shows what was dumped up to the break before the error goes on to the caller.
            std::cout << text.str() << std::endl;
            throw;
        }
        std::cout << text.str() << std::flush;
    }
    storeFile(args[0], bytes.data(), bytes.size(), targetLink);
}
