/*
 * Loads an SII image, checks it and writes it from word 0 into a single slave. loadSiiData turns
 * the source into words that execute owns and the request points to; checkSiiData then tests
 * length, checksum and category chain, unless force is set. Both run before the master is opened,
 * so a rejected image does not reach the slave. At several failure points execute stores a code in
 * siiResult before the exception leaves, for reSiiValue to return later.
 */
#include "ecatserver/CommandSiiWrite.h"

#include "ecatserver/CommandFiles.h"
#include "ecatserver/CommandSiiRead.h"
#include "ecatserver/SiiCrc.h"

#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>

namespace {

// Shared by all instances and kept between runs; execute does not reset it at the start, so a
// failure that sets no code leaves the previous run's value.
int32_t siiResult = CommandSiiWrite::Written;

}  // namespace

CommandSiiWrite::CommandSiiWrite() : Command("sii_write", "Write SII contents to a slave.") {}

int32_t CommandSiiWrite::reSiiValue()
{
    return siiResult;
}

std::string CommandSiiWrite::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << helpHeading(binaryBaseName, "<FILENAME>") << std::endl
         << "This command requires a single slave to be selected." << std::endl
         << std::endl
         << "The file contents are checked for validity and integrity." << std::endl
         << "These checks can be overridden with the --force option." << std::endl
         << std::endl
         << "Arguments:" << std::endl
         << "  FILENAME must be a path to a file that contains a" << std::endl
         << "           positive number of words. If it is '-'," << std::endl
         << "           data are read from stdin." << std::endl
         << std::endl
         << "Command-specific options:" << std::endl
         << "  --alias    -a <alias>" << std::endl
         << "  --position -p <pos>    Slave selection. See the help of" << std::endl
         << "                         the 'slaves' command." << std::endl
         << "  --force    -f          Override validity checks." << std::endl
         << std::endl
         << numericInfo();
    return text.str();
}

void CommandSiiWrite::loadSiiData(ec_ioctl_slave_sii_t *data, std::vector<uint16_t> &words, std::istream &in,
                                  const std::string &name) const
{
    constexpr std::size_t kMaxBytes = 2 * std::size_t{CommandSiiRead::kMaxWords};
    std::vector<uint8_t> bytes;
    const SourceSize size = readWholeStream(in, name, kMaxBytes, bytes);
    if (getVerbosity() == Verbose)
        std::cerr << "Read " << size.text << " bytes of SII data." << std::endl;
    if (size.tooLarge) {
        std::stringstream message;
        message << "Invalid data size " << size.text << "! " << "Must be at most " << kMaxBytes << " ("
                << CommandSiiRead::kMaxWords << " words).";
        throwCommandException(message);
    }
    const std::size_t count = size.count;
    // Zero needs its own test because it passes as even; an odd count would leave half a word at
    // the end.
    if (count == 0 || count % 2 != 0) {
        std::stringstream message;
        message << "Invalid data size " << count << "! " << "Must be non-zero and even.";
        throwCommandException(message);
    }
    words.assign(count / 2, 0);
    // Low byte first, the order sii_read stores: the bytes 0x34, 0x12 give 0x1234.
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    data->nwords = static_cast<uint32_t>(words.size());
    // Points into words without copying, so the vector must outlive the request's use and keep its
    // size.
    data->words = words.data();
}

void CommandSiiWrite::checkSiiData(const ec_ioctl_slave_sii_t *data) const
{
    const std::size_t n = data->nwords;
    const uint16_t *words = data->words;
    // Word 64 holds the first category type, so at least 65 words are needed before the loop below
    // may read it.
    if (n <= 64) {
        std::stringstream message;
        message << "SII data too short (" << n << " words)! Mimimum is 40 fixed words + 1 delimiter. "
                << "Use --force to write anyway.";
        throwCommandException(message);
    }

    uint8_t head[14];
    // Laid out low byte first, so the checksum runs over the same 14 bytes whatever the host's
    // byte order.
    for (int i = 0; i < 7; ++i) {
        head[2 * i] = static_cast<uint8_t>(words[i]);
        head[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    const uint8_t crc = calcSiiCrc(head, sizeof head);
    // Only the low byte of word 7 is compared; its high byte may hold anything.
    if (crc != static_cast<uint8_t>(words[7])) {
        std::stringstream message;
        message << "CRC incorrect. Must be 0x" << std::hex << std::setfill('0') << std::setw(2)
                << static_cast<unsigned>(crc) << ". Use --force to write anyway.";
        throwCommandException(message);
    }

    std::size_t header = 64;
    while (words[header] != 0xffff) {
        // The size word, the category's data and the next header must all lie within the image.
        if (header + 1 >= n || header + 2 + words[header + 1] + 1 > n) {
            std::stringstream message;
            message << "SII data seem to be corrupted! Use --force to write anyway.";
            throwCommandException(message);
        }
        // The bound above leaves room for the next header, so words[header] stays inside the
        // image: with n 70 and header 64, a size of 3 moves to header 69, while a size of 4 is
        // refused.
        header += 2 + words[header + 1];
    }
}

void CommandSiiWrite::execute(const StringVector &args)
{
    if (args.size() != 1) {
        siiResult = WrongArguments;
        std::stringstream message;
        message << "'" << getName() << "' takes exactly one argument!";
        throwInvalidUsageException(message);
    }

    ec_ioctl_slave_sii_t request;
    std::memset(static_cast<void *>(&request), 0, sizeof request);
    std::vector<uint16_t> words;
    if (args[0] == "-") {
        loadSiiData(&request, words, std::cin, args[0]);
    } else {
        std::ifstream file(args[0], std::ios::in | std::ios::binary);
        if (!file) {
            siiResult = FileNotOpened;
            std::stringstream message;
            message << "Failed to open '" << args[0] << "'!";
            throwCommandException(message);
        }
        loadSiiData(&request, words, file, args[0]);
    }

    if (!getForce()) {
        try {
            checkSiiData(&request);
        } catch (const CommandException &) {
            siiResult = CheckFailed;
            throw;
        }
    }

    MasterDevice device(getSingleMasterIndex());
    try {
        device.open(MasterDevice::ReadWrite);
    } catch (const MasterDeviceException &) {
        siiResult = MasterNotOpened;
        throw;
    }
    const SlaveList slaves = selectedSlaves(device);
    // The count is tested here so that the result code is stored before the exception is thrown.
    if (slaves.size() != 1) {
        siiResult = NotOneSlave;
        throwSingleSlaveRequired(static_cast<unsigned int>(slaves.size()));
    }

    request.slave_position = slaves.front().position;
    request.offset = 0;
    try {
        device.writeSii(&request);
    } catch (const MasterDeviceException &) {
        siiResult = WriteRefused;
        throw;
    }
    if (getVerbosity() == Verbose)
        std::cerr << "SII writing finished." << std::endl;
    // Reached only when the steps before it succeeded, since their failures leave by an exception;
    // this also replaces an error code from an earlier run.
    siiResult = Written;
}
