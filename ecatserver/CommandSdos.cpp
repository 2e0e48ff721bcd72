/*
 * Copies the object dictionaries of the selected slaves into a fixed table that the whole process
 * shares. execute empties the table by resetting its count, then walks masters and slaves and lets
 * listSlaveSdos fill one record per slave; return_sdoinfo and get_num_sdo expose the result. Since
 * the table is not tied to a command object, the next execute of any instance overwrites the
 * records a caller may still point to.
 */
#include "ecatserver/CommandSdos.h"

#include <algorithm>
#include <cstring>

namespace {

mysdo_info sdoinfo[CommandSdos::kTableSize];
int snum = 0;

}  // namespace

CommandSdos::CommandSdos() : SdoCommand("sdos", "List SDO dictionaries.") {}

std::string CommandSdos::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << helpHeading(binaryBaseName) << std::endl
         << "SDO dictionary information is displayed in two layers," << std::endl
         << "which are indented accordingly:" << std::endl
         << std::endl
         << "1) SDOs - Hexadecimal SDO index and the name. Example:" << std::endl
         << std::endl
         << "   SDO 0x1018, \"Identity object\"" << std::endl
         << std::endl
         << "2) SDO entries - SDO index and SDO entry subindex (both" << std::endl
         << "   hexadecimal) followed by the access rights (see" << std::endl
         << "   below), the data type, the length in bit, and the" << std::endl
         << "   description. Example:" << std::endl
         << std::endl
         << "   0x1018:01, rwrwrw, uint32, 32 bit, \"Vendor id\"" << std::endl
         << std::endl
         << "The access rights are specified for the AL states PREOP," << std::endl
         << "SAFEOP and OP. An 'r' means, that the entry is readable" << std::endl
         << "in the corresponding state, an 'w' means writable," << std::endl
         << "respectively. If a right is not granted, a dash '-' is" << std::endl
         << "shown." << std::endl
         << std::endl
         << "If the --quiet option is given, only the SDOs are output." << std::endl
         << std::endl
         << "Command-specific options:" << std::endl
         << "  --alias    -a <alias>" << std::endl
         << "  --position -p <pos>    Slave selection. See the help of" << std::endl
         << "                         the 'slaves' command." << std::endl
         << "  --quiet    -q          Only output SDOs (without the" << std::endl
         << "                         SDO entries)." << std::endl
         << std::endl
         << numericInfo();
    return text.str();
}

void CommandSdos::execute(const StringVector &args)
{
    requireNoArguments(args);
    // Only the count is reset; old records stay in memory until listSlaveSdos clears each one for
    // reuse.
    snum = 0;

    const MasterIndexList masters = getMasterIndices();
    for (const unsigned int index : masters) {
        MasterDevice device(index);
        device.open(MasterDevice::ReadOnly);
        const SlaveList slaves = selectedSlaves(device);
        // Decided per master: with one master it depends on that master's slave count, with
        // several it is set throughout.
        const bool showHeader = masters.size() > 1 || slaves.size() > 1;
        for (const ec_ioctl_slave_t &slave : slaves)
            listSlaveSdos(device, slave, showHeader);
    }
}

void CommandSdos::listSlaveSdos(MasterDevice &device, const ec_ioctl_slave_t &slave, bool showHeader)
{
    // A full table drops further slaves without an error, and the loop in execute still runs on.
    if (snum >= kTableSize)
        return;
    mysdo_info &info = sdoinfo[snum];
    std::memset(static_cast<void *>(&info), 0, sizeof info);
    // The record was zeroed above, so an index left out here reads the same as master 0.
    if (showHeader && slave.sdo_count != 0)
        info.master_index = static_cast<uint8_t>(device.getIndex());
    info.slave_position = slave.position;
    info.sdo_count = slave.sdo_count;

    // Limits the loop, not info.sdo_count: a slave reporting 40 objects keeps 40 in its record but
    // fills 16 slots, so readers must apply the same limit.
    const int objects = std::min<int>(slave.sdo_count, kSdoObjectsPerSlave);
    ec_ioctl_slave_sdo_t sdo;
    ec_ioctl_slave_sdo_entry_t entry;
    for (int i = 0; i < objects; ++i) {
        device.getSdo(&sdo, slave.position, static_cast<uint16_t>(i));
        mysdo_object &object = info.sdos[i];
        object.sdo_index = sdo.sdo_index;
        object.max_subindex = sdo.max_subindex;
        // Subindices count from 0 and the last is included: a max_subindex of 4 gives five
        // entries, and 30 is cut to 15, the last slot.
        const int last = std::min<int>(sdo.max_subindex, kSdoEntriesPerObject - 1);
        for (int j = 0; j <= last; ++j) {
            try {
                // A selector of minus the position picks the object by its place in the dictionary.
                device.getSdoEntry(&entry, slave.position, -i, static_cast<uint8_t>(j));
            } catch (const MasterDeviceException &) {
                // Slot j keeps its zeros from the memset, so later entries still sit at their own
                // subindex.
                continue;
            }
            mysdo_entry &stored = object.entries[j];
            stored.subindex = entry.sdo_entry_subindex;
            stored.read_access_preop = entry.read_access[0] ? 1 : 0;
            stored.write_access_preop = entry.write_access[0] ? 1 : 0;
            stored.read_access_safeop = entry.read_access[1] ? 1 : 0;
            stored.write_access_safeop = entry.write_access[1] ? 1 : 0;
            stored.read_access_op = entry.read_access[2] ? 1 : 0;
            stored.write_access_op = entry.write_access[2] ? 1 : 0;
            stored.data_type = entry.data_type;
            stored.bit_length = entry.bit_length;
        }
    }
    // Counted only after the object loop has finished; when getSdo throws, the half-filled record
    // stays outside the count.
    ++snum;
}

const mysdo_info *CommandSdos::return_sdoinfo() const
{
    return snum == 0 ? nullptr : sdoinfo;
}

int CommandSdos::get_num_sdo() const
{
    return snum;
}
