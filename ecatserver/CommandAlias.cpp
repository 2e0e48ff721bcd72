/*
 * Gives the selected slaves of one master a new station alias by rewriting the head of their SII
 * contents. The argument, the master selection and the number of slaves are all checked before the
 * first write, so a refusal leaves each slave as it was. Each slave then goes through its own
 * read, change and write of the head, because the checksum also covers words that differ from
 * slave to slave.
 */
#include "ecatserver/CommandAlias.h"

#include "ecatserver/ArgumentNumber.h"
#include "ecatserver/SiiCrc.h"

#include <iostream>

namespace {

/// The words of the SII head: configuration and identity area up to the checksum word.
constexpr uint32_t kHeadWords = 8;
constexpr int kAliasWord = 4;
// Also the number of words under the checksum, 0 to 6, which is why it sizes the byte buffer and
// bounds the loop that fills it.
constexpr int kChecksumWord = 7;

}  // namespace

CommandAlias::CommandAlias() : Command("alias", "Write alias addresses.") {}

std::string CommandAlias::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << usageHeading(binaryBaseName, {" [OPTIONS] <ALIAS>"}) << std::endl
         << "Arguments:" << std::endl
         << "  ALIAS must be an unsigned 16 bit number. Zero means" << std::endl
         << "        removing an alias address." << std::endl
         << std::endl
         << "If multiple slaves are selected, the --force option" << std::endl
         << "is required." << std::endl
         << std::endl
         << "Command-specific options:" << std::endl
         << slaveSelectionInfo()
         << "  --force    -f          Acknowledge writing aliases of" << std::endl
         << "                         multiple slaves." << std::endl
         << std::endl
         << numericInfo();
    return text.str();
}

void CommandAlias::execute(const StringVector &args)
{
    requireArgumentCount(args, 1, 1, "takes exactly one argument!");
    // Parsing into an int keeps values just outside 16 bits visible to the range test: 65536 is
    // refused here, where a bare cast would make it 0 and remove the alias. The prefix sets the
    // base, so "0x10" is 16 and "010" is 8.
    const std::optional<int> value = argumentNumber<int>(args[0]);
    if (!value || *value < 0 || *value > UINT16_MAX) {
        std::stringstream message;
        message << "Invalid alias '" << args[0] << "'!";
        throwInvalidUsageException(message);
    }
    const auto alias = static_cast<uint16_t>(*value);

    MasterDevice device(getSingleMasterIndex());
    device.open(MasterDevice::ReadWrite);
    const SlaveList slaves = selectedSlaves(device);

    if (slaves.size() > 1 && !getForce()) {
        std::stringstream message;
        message << "This will write the alias addresses of " << slaves.size() << " slaves to " << alias
                << "! Please specify --force to proceed.";
        throwCommandException(message);
    }
    if (slaves.empty()) {
        if (getVerbosity() != Quiet)
            std::cerr << "Warning: Selection matches no slaves!" << std::endl;
        return;
    }
    // A failure throws out of this loop, so slaves already handled keep the new alias and the
    // remaining ones are not touched.
    for (const ec_ioctl_slave_t &slave : slaves)
        writeSlaveAlias(device, slave, alias);
}

void CommandAlias::writeSlaveAlias(MasterDevice &device, const ec_ioctl_slave_t &slave, uint16_t alias)
{
    if (slave.sii_nwords < kHeadWords) {
        std::stringstream message;
        message << "Current SII contents are too small to set an alias " << "(" << slave.sii_nwords << " words)!";
        throwCommandException(message);
    }

    uint16_t words[kHeadWords] = {};
    // One request serves both calls: it points at the local words, so the changes made to them
    // after the read are what writeSii is given.
    ec_ioctl_slave_sii_t request{};
    request.slave_position = slave.position;
    request.offset = 0;
    request.nwords = kHeadWords;
    request.words = words;
    try {
        device.readSii(&request);
    } catch (const MasterDeviceException &e) {
        std::stringstream message;
        message << "Failed to read SII: " << e.what();
        throwCommandException(message);
    }

    // The alias must be in place before the bytes are gathered, since word 4 is part of the
    // checksum.
    words[kAliasWord] = alias;
    uint8_t head[2 * kChecksumWord];
    for (int i = 0; i < kChecksumWord; ++i) {
        // The checksum runs over bytes, low byte first: a word 0x1234 contributes 0x34, then 0x12.
        head[2 * i] = static_cast<uint8_t>(words[i]);
        head[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    // The checksum is the low byte of word 7; its high byte stays as read.
    words[kChecksumWord] = static_cast<uint16_t>((words[kChecksumWord] & 0xff00) | calcSiiCrc(head, sizeof head));

    try {
        device.writeSii(&request);
    } catch (const MasterDeviceException &e) {
        throwCommandException(e.what());
    }
}
