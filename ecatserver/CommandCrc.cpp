/*
 * Fetches a 20-byte block of error counters from each slave by register access and prints it,
 * clears it or records it. Both execute and myexecute open the single selected master, take its
 * slave count and walk the positions from 0, reading each block through readCounters. The printing
 * path keeps nothing, while myexecute fills a file-level table and a count that get_num_crc
 * reports. Table and count are shared by every instance of the class, so a second myexecute
 * overwrites what the first returned.
 */
#include "ecatserver/CommandCrc.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iomanip>
#include <iostream>

namespace {

mycrc_port crcport[CommandCrc::kTableSize];
int snum = 0;

// strnlen bounds the read to the array, so a name that fills it without a terminating zero is
// still handled. A 15-character name keeps its first 11 characters, and a shorter one stays whole.
std::string shortName(const ec_ioctl_slave_t &slave)
{
    return std::string(slave.name, strnlen(slave.name, sizeof slave.name)).substr(0, 11);
}

}  // namespace

// The request carries a pointer to the caller's block, so the registers land there directly and
// nothing is returned. Taking the array by reference with its size lets the compiler reject a
// buffer of any other length than the one requested.
void CommandCrc::readCounters(MasterDevice &device, uint16_t position, uint8_t (&block)[kCounterSize])
{
    ec_ioctl_slave_reg_t request;
    std::memset(static_cast<void *>(&request), 0, sizeof request);
    request.slave_position = position;
    request.emergency = 0;
    request.address = kCounterAddress;
    request.size = kCounterSize;
    request.data = block;
    device.readReg(&request);
}

CommandCrc::CommandCrc() : Command("crc", "CRC error register diagnosis.") {}

std::string CommandCrc::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << binaryBaseName << " " << getName() << std::endl
         << binaryBaseName << " " << getName() << " reset" << std::endl
         << std::endl
         << getBriefDescription() << std::endl
         << std::endl
         << "CRC - CRC Error Counter                0x300, 0x302, 0x304, 0x306" << std::endl
         << "PHY - Physical Interface Error Counter 0x301, 0x303, 0x305, 0x307" << std::endl
         << "FWD - Forwarded RX Error Counter       0x308, 0x309, 0x30a, 0x30b" << std::endl
         << "NXT - Next slave" << std::endl
         << std::endl;
    return text.str();
}

void CommandCrc::execute(const StringVector &args)
{
    bool reset = false;
    // Lower-casing makes "RESET" and "Reset" work too; the unsigned char parameter keeps tolower
    // defined for characters with a negative char value. Any other single word leaves reset false
    // and is refused below, before a device is opened.
    if (args.size() == 1) {
        std::string word = args[0];
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        reset = word == "reset";
    }
    if (args.size() > 1 || (args.size() == 1 && !reset)) {
        std::stringstream message;
        message << "'" << getName() << "' takes either no or 'reset' argument!";
        throwInvalidUsageException(message);
    }

    MasterDevice device(getSingleMasterIndex());
    device.open(reset ? MasterDevice::ReadWrite : MasterDevice::ReadOnly);
    ec_ioctl_master_t master;
    device.getMaster(&master);

    // The zeros matter for the reset path, which writes this same block to the slaves as the new
    // register content. When printing, each slave's reading replaces them.
    uint8_t block[kCounterSize] = {};
    if (reset) {
        ec_ioctl_slave_reg_t request;
        std::memset(static_cast<void *>(&request), 0, sizeof request);
        request.emergency = 0;
        request.address = kCounterAddress;
        request.size = kCounterSize;
        request.data = block;
        // One request serves all slaves, since only the position changes between writes.
        for (unsigned int position = 0; position < master.slave_count; ++position) {
            request.slave_position = static_cast<uint16_t>(position);
            device.writeReg(&request);
        }
        return;
    }

    std::ostream &out = std::cout;
    out << "   |";
    for (int port = 0; port < 4; ++port)
        out << "Port " << port << "         |";
    out << std::endl << "   |";
    for (int port = 0; port < 4; ++port)
        out << "CRC PHY FWD NXT|";
    out << std::endl;

    for (unsigned int m = 0; m < master.slave_count; ++m) {
        ec_ioctl_slave_t slave;
        device.getSlave(&slave, static_cast<uint16_t>(m));
        readCounters(device, static_cast<uint16_t>(m), block);
        out << std::setfill(' ') << std::dec << std::setw(3) << m << "|";
        for (unsigned int p = 0; p < 4; ++p) {
            const auto &port = slave.ports[p];
            // The filler is 15 blanks wide, the same as the four fields of an open port (3 + 4 + 4
            // + 4), so the columns stay under the heading.
            if (port.loop_closed) {
                out << "               |";
                continue;
            }
            // The CRC and PHY counters alternate in the first eight bytes and the forwarded ones
            // follow from byte 8: port 2 uses bytes 4, 5 and 10, which are registers 0x304, 0x305
            // and 0x30a. The casts make the stream print numbers instead of characters.
            out << std::setw(3) << static_cast<unsigned>(block[2 * p]) << std::setw(4)
                << static_cast<unsigned>(block[2 * p + 1]) << std::setw(4) << static_cast<unsigned>(block[8 + p]);
            // For slave 3, a neighbour at 2 gives the up arrow, 4 the down arrow and 7 the number
            // itself. The arrows are padded with literal blanks because setw would count their
            // several UTF-8 bytes as columns.
            if (m == static_cast<unsigned int>(port.next_slave) + 1)
                out << "   \u2191";
            else if (static_cast<unsigned int>(port.next_slave) == m + 1)
                out << "   \u2193";
            else if (port.next_slave == kNoSlave)
                out << "    ";
            else if (port.next_slave >= master.slave_count)
                out << "????";  // no slave of this bus (a master that is half set up): it fits no column
            else
                out << std::setw(4) << port.next_slave;
            out << "|";
        }
        out << shortName(slave) << std::endl;
    }
}

mycrc_port *CommandCrc::myexecute()
{
    // Clearing the count before the device is opened means that a run which throws leaves only the
    // records completed in that run, not those of an earlier one.
    snum = 0;
    MasterDevice device(getSingleMasterIndex());
    device.open(MasterDevice::ReadOnly);
    ec_ioctl_master_t master;
    device.getMaster(&master);

    for (unsigned int k = 0; k < master.slave_count && snum < kTableSize; ++k) {
        ec_ioctl_slave_t slave;
        device.getSlave(&slave, static_cast<uint16_t>(k));
        uint8_t block[kCounterSize] = {};
        readCounters(device, static_cast<uint16_t>(k), block);

        mycrc_port &record = crcport[snum];
        record = mycrc_port{};
        for (unsigned int p = 0; p < 4; ++p) {
            const unsigned int next = slave.ports[p].next_slave;
            mycrc_counters &counters = record.ports[p];
            counters.crc = block[2 * p];
            counters.phy = block[2 * p + 1];
            counters.fwd = block[8 + p];
            // With k = 3, neighbour 2 is stored as 1, neighbour 4 as 0 and neighbour 7 as 7. Ports
            // with a closed loop are recorded as well, unlike in the printed table.
            if (k == next + 1)
                counters.next = 1;
            else if (next == k + 1)
                counters.next = 0;
            else
                counters.next = next;   // kNoSlave stands for itself
        }
        record.slave_name = shortName(slave);
        ++snum;
    }
    return crcport;
}

int CommandCrc::get_num_crc() const
{
    return snum;
}
