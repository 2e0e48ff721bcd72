/*
 * Copies the records of the selected slaves into one file-level table and, separately, formats a
 * compact text list of slaves. execute empties and refills the table, and return_info and
 * get_num_slave read it afterwards, so they describe the latest execute of any CommandSlaves
 * object in the process. listSlaves does not touch the table: it reads the bus again through the
 * device it is given and works out each slave's alias and offset while walking the ring.
 */
#include "ecatserver/CommandSlaves.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <iostream>

namespace {

ec_ioctl_slave_t slavelist[CommandSlaves::kTableSize];
int slavecount = 0;

// Pads to eight digits, so 0x2 becomes 0x00000002; the local stream keeps the hex and fill
// settings away from the caller's output.
std::string hex8(uint32_t value)
{
    std::stringstream text;
    text << "0x" << std::hex << std::setfill('0') << std::setw(8) << value;
    return text.str();
}

}  // namespace

CommandSlaves::CommandSlaves() : Command("slaves", "Display slaves on the bus.") {}

std::string CommandSlaves::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << helpHeading(binaryBaseName) << std::endl
         << "Without --verbose every slave takes one line: its ring" << std::endl
         << "position, the alias it is counted from and its position" << std::endl
         << "behind that alias (alias:position), its application-layer" << std::endl
         << "state, an error flag ('+' for none, 'E' when the slave" << std::endl
         << "reports an error) and its name, or vendor id and product" << std::endl
         << "code when it has none. The line 'xxx LINK FAILURE xxx'" << std::endl
         << "stands where the slaves move to another Ethernet device." << std::endl
         << std::endl
         << "Slave selection:" << std::endl
         << "  Without --alias, --position gives ring positions. With" << std::endl
         << "  --alias, a slave that carries the alias and the slaves" << std::endl
         << "  behind it without an alias of their own form a group;" << std::endl
         << "  --position then counts within the group, the slave with" << std::endl
         << "  the alias being position 0. Both take comma-separated" << std::endl
         << "  lists with ranges, such as 1,4,5,7-9; - selects all." << std::endl
         << std::endl
         << "Command-specific options:" << std::endl
         << "  --alias    -a <alias>  Slave alias (see above)." << std::endl
         << "  --position -p <pos>    Slave position (see above)." << std::endl
         << "  --verbose  -v          Show detailed slave information." << std::endl
         << std::endl
         << numericInfo();
    return text.str();
}

void CommandSlaves::execute(const StringVector &args)
{
    // Clearing comes before the argument check, so a call refused for its arguments leaves an
    // empty table instead of the records of the run before.
    std::memset(static_cast<void *>(slavelist), 0, sizeof slavelist);
    slavecount = 0;
    requireNoArguments(args);

    for (const unsigned int index : getMasterIndices()) {
        MasterDevice device(index);
        device.open(MasterDevice::ReadOnly);
        for (const ec_ioctl_slave_t &slave : selectedSlaves(device)) {
            if (slavecount < kTableSize)
                slavelist[slavecount++] = slave;
        }
    }
}

// Points into the shared table, not to a copy: the next execute overwrites what the caller sees.
const ec_ioctl_slave_t *CommandSlaves::return_info() const
{
    return slavecount == 0 ? nullptr : slavelist;
}

int CommandSlaves::get_num_slave() const
{
    return slavecount;
}

void CommandSlaves::listSlaves(MasterDevice &device, const SlaveList &slaves, bool showHeader)
{
    ec_ioctl_master_t master;
    device.getMaster(&master);

    std::vector<Info> infos;
    uint16_t lastAlias = 0;
    unsigned int sinceAlias = 0;
    ec_ioctl_slave_t slave;
    // The walk covers every slave on the bus, not just the listed ones, because an unlisted slave
    // may carry the alias that later ones count from. Aliases 0, 5, 0 at ring positions 0 to 2
    // give 0:0, 5:0 and 5:1.
    for (unsigned int position = 0; position < master.slave_count; ++position) {
        device.getSlave(&slave, static_cast<uint16_t>(position));
        if (slave.alias != 0) {
            lastAlias = slave.alias;
            sinceAlias = 0;
        }
        const bool listed = std::any_of(slaves.begin(), slaves.end(), [&](const ec_ioctl_slave_t &s) {
            return s.position == slave.position;
        });
        if (listed) {
            Info info;
            info.pos = std::to_string(position);
            info.alias = std::to_string(lastAlias);
            info.relPos = std::to_string(sinceAlias);
            info.state = alStateString(slave.al_state);
            info.flag = slave.error_flag ? "E" : "+";
            // A name that fills the whole field has no terminating zero, so the length is bounded
            // by the field size.
            const std::size_t nameLength = strnlen(slave.name, sizeof slave.name);
            info.name = nameLength != 0 ? std::string(slave.name, nameLength)
                                        : hex8(slave.vendor_id) + ":" + hex8(slave.product_code);
            info.deviceIndex = slave.device_index;
            infos.push_back(info);
        }
        ++sinceAlias;
    }
    // Without a listed slave nothing is printed, not even the master header.
    if (infos.empty())
        return;

    // Column widths need the longest text of each column, which is why the rows are collected
    // before the first is printed.
    std::size_t maxPos = 0, maxAlias = 0, maxRelPos = 0, maxState = 0;
    for (const Info &info : infos) {
        maxPos = std::max(maxPos, info.pos.size());
        maxAlias = std::max(maxAlias, info.alias.size());
        maxRelPos = std::max(maxRelPos, info.relPos.size());
        maxState = std::max(maxState, info.state.size());
    }

    std::stringstream out;
    const std::string indent = showHeader ? "  " : "";
    if (showHeader)
        out << "Master" << device.getIndex() << std::endl;
    // Starting at device 0 puts the line above the first row too when that slave is already on
    // another device.
    unsigned int lastDevice = 0;
    for (const Info &info : infos) {
        if (info.deviceIndex != lastDevice) {
            lastDevice = info.deviceIndex;
            out << indent << "xxx LINK FAILURE xxx" << std::endl;
        }
        // std::left stays set on the stream, so each row goes back to std::right for its position
        // and alias; a width holds for one item and is given anew.
        out << indent << std::right << std::setw(static_cast<int>(maxPos)) << info.pos << "  "
            << std::setw(static_cast<int>(maxAlias)) << info.alias << ":" << std::left
            << std::setw(static_cast<int>(maxRelPos)) << info.relPos << "  " << std::setw(static_cast<int>(maxState))
            << info.state << "  " << info.flag << "  " << info.name << std::endl;
    }
    std::cout << out.str() << std::flush;
}
