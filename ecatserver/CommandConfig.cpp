/*
 * Collects the selected slave configurations of all selected masters into one fixed table of plain
 * records. execute empties the table, then copies each configuration with its sync managers, PDOs,
 * SDOs, IDNs and clock settings, cutting lists to the room a record has; return_config_info and
 * get_num_config then give access to the result. The table belongs to the file and not to an
 * object, so all CommandConfig instances share it and the next execute overwrites it. listConfigs
 * does not use the table: it formats a given list as aligned text lines.
 */
#include "ecatserver/CommandConfig.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <iostream>

namespace {

myconfig_info myconfig_infos[CommandConfig::kTableSize];
// Only the first configcount records are valid; those behind them may still hold data of an
// earlier run.
int configcount = 0;

constexpr uint8_t kNoSlaveAttached = 255;
constexpr uint32_t kSyncInput = 2;   // direction code of an input sync manager

// Limits a count to the room in a record: for a capacity of, say, 32, a count of 40 becomes 32 and
// 5 stays 5. The capacity is cast to the type of the count and has to fit it.
template <typename Count>
Count bounded(Count count, int capacity)
{
    return std::min<Count>(count, static_cast<Count>(capacity));
}

void recordSync(MasterDevice &device, const ec_ioctl_config_t &config, uint8_t number, myconfig_sync &sync)
{
    const ec_ioctl_config_sync_t &source = config.syncs[number];
    sync.pdo_count = bounded(source.pdo_count, kConfigPdosPerSync);
    // A sync manager without PDOs stays all zero, its number included, so a reader has to look at
    // pdo_count before using sm or dir.
    if (sync.pdo_count == 0)
        return;
    sync.sm = number;
    sync.dir = source.dir == kSyncInput ? 1 : 0;
    // Modes 0 to 2 are kept and anything larger becomes 3, so that the cast cannot cut a big value
    // down to a valid-looking one, as it would turn 256 into 0.
    sync.watchdog_mode = source.watchdog_mode <= 2 ? static_cast<uint8_t>(source.watchdog_mode) : 3;

    ec_ioctl_config_pdo_t pdo;
    ec_ioctl_config_pdo_entry_t entry;
    for (uint16_t j = 0; j < sync.pdo_count; ++j) {
        device.getConfigPdo(&pdo, config.config_index, number, j);
        myconfig_pdo &stored = sync.pdos[j];
        stored.pdo_index = pdo.index;
        // The loop below runs to the stored count and not the reported one, which keeps it inside
        // the entries array.
        stored.pdo_entry_count = bounded(pdo.entry_count, kConfigEntriesPerPdo);
        for (uint8_t e = 0; e < stored.pdo_entry_count; ++e) {
            device.getConfigPdoEntry(&entry, config.config_index, number, j, e);
            stored.entries[e].entry_index = entry.index;
            stored.entries[e].entry_subindex = entry.subindex;
            stored.entries[e].entry_bit_length = entry.bit_length;
        }
    }
}

/// Fills one record, cleared first, from a configuration of an open master.
void recordConfig(MasterDevice &device, const ec_ioctl_config_t &config, myconfig_info &info)
{
    // Slots are reused between runs, and several steps below leave fields alone: sync managers
    // without PDOs, a missing slave, inactive clock settings. Clearing the whole record makes
    // those read as zero instead of old data.
    std::memset(static_cast<void *>(&info), 0, sizeof info);
    info.alias = config.alias;
    info.position = config.position;
    info.vendor_id = config.vendor_id;
    info.product_code = config.product_code;

    // -1 means that no slave is attached. It has to be tested before the cast, which would make it
    // position 65535.
    if (config.slave_position != -1) {
        ec_ioctl_slave_t slave;
        device.getSlave(&slave, static_cast<uint16_t>(config.slave_position));
        info.attached_slave_al_state = slave.al_state;
        info.slave_position = config.slave_position;
    } else {
        // slave_position stays 0 here, which is also a real ring position, so only this state
        // value tells a reader that no slave is attached.
        info.attached_slave_al_state = kNoSlaveAttached;
    }

    info.watchdog_divider = config.watchdog_divider;
    info.watchdog_intervals = config.watchdog_intervals;
    for (uint8_t number = 0; number < kConfigSyncs; ++number)
        recordSync(device, config, number, info.syncs[number]);

    info.sdo_count = bounded(config.sdo_count, kConfigSdos);
    ec_ioctl_config_sdo_t sdo;
    for (uint32_t k = 0; k < info.sdo_count; ++k) {
        device.getConfigSdo(&sdo, config.config_index, k);
        myconfig_sdo &stored = info.sdos[k];
        stored.sdo_index = sdo.index;
        stored.sdo_subindex = sdo.subindex;
        stored.complete_access = sdo.complete_access;
        // size keeps the reported length, while data receives at most kConfigDataCapacity bytes;
        // the smaller of the two is the number of bytes stored. The IDNs below follow the same
        // rule.
        stored.size = sdo.size;
        std::memcpy(stored.data, sdo.data, std::min<std::size_t>(sdo.size, kConfigDataCapacity));
    }

    info.idn_count = bounded(config.idn_count, kConfigIdns);
    ec_ioctl_config_idn_t idn;
    for (uint32_t k = 0; k < info.idn_count; ++k) {
        device.getConfigIdn(&idn, config.config_index, k);
        myconfig_idn &stored = info.idns[k];
        stored.drive_no = idn.drive_no;
        stored.size = idn.size;
        std::memcpy(stored.data, idn.data, std::min<std::size_t>(idn.size, kConfigDataCapacity));
    }

    info.dc_assign_activate = config.dc_assign_activate;
    // Without an activation word the two sync signals keep the zeros of the cleared record.
    if (config.dc_assign_activate != 0) {
        for (int k = 0; k < 2; ++k) {
            info.dc_sync[k].cycle_time = config.dc_sync[k].cycle_time;
            info.dc_sync[k].shift_time = config.dc_sync[k].shift_time;
        }
    }
}

// Vendor id and product code with eight hexadecimal digits each: 2 and 0x1234 give
// "0x00000002/0x00001234". The fixed width lets listConfigs align this column without measuring
// it.
std::string identity(const ec_ioctl_config_t &config)
{
    std::stringstream text;
    text << "0x" << std::hex << std::setfill('0') << std::setw(8) << config.vendor_id << "/0x" << std::setw(8)
         << config.product_code;
    return text.str();
}

}  // namespace

CommandConfig::CommandConfig() : Command("config", "Show slave configurations.") {}

std::string CommandConfig::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << helpHeading(binaryBaseName) << std::endl
         << "Without --verbose every configuration takes one line:" << std::endl
         << "alias:position, vendor id/product code, the ring position" << std::endl
         << "of the attached slave and its application-layer state, or" << std::endl
         << "'-' for both when no slave is attached." << std::endl
         << std::endl
         << "Configuration selection:" << std::endl
         << "  --alias selects configurations by their alias, --position" << std::endl
         << "  by their position relative to it. Both take comma-separated" << std::endl
         << "  lists with ranges, such as 1,4,5,7-9; - selects all. The" << std::endl
         << "  configurations are shown by alias, then position." << std::endl
         << std::endl
         << "Command-specific options:" << std::endl
         << "  --alias    -a <alias>  Configuration alias (see above)." << std::endl
         << "  --position -p <pos>    Relative position (see above)." << std::endl
         << "  --verbose  -v          Show detailed configurations." << std::endl
         << std::endl
         << numericInfo();
    return text.str();
}

void CommandConfig::execute(const StringVector &args)
{
    requireNoArguments(args);
    // The table gathers every selected master's configurations, one master after the other.
    configcount = 0;
    // The count is already 0 at this point, so a failing master lookup leaves an empty table and
    // not the records of the previous run.
    const MasterIndexList masters = getMasterIndices();
    for (const unsigned int index : masters) {
        MasterDevice device(index);
        device.open(MasterDevice::ReadOnly);
        const ConfigList configs = selectedConfigs(device);
        if (!configs.empty() && masters.size() > 1)
            std::cout << "Master" << index << std::endl;
        for (const ec_ioctl_config_t &config : configs) {
            // Configurations beyond the size of the table are left out without a message.
            if (configcount == kTableSize)
                break;
            recordConfig(device, config, myconfig_infos[configcount]);
            // Counting only after the record is complete means that a device failure midway leaves
            // the unfinished record outside the valid range.
            ++configcount;
        }
    }
}

const myconfig_info *CommandConfig::return_config_info() const
{
    // The pointer leads into the shared table, so the caller must not free it, and its contents
    // change with the next execute.
    return configcount == 0 ? nullptr : myconfig_infos;
}

int CommandConfig::get_num_config() const
{
    return configcount;
}

void CommandConfig::listConfigs(MasterDevice &device, const ConfigList &configs, bool doIndent)
{
    // All cells are turned into text first, since the column widths depend on every row; a failing
    // slave read therefore prints nothing.
    std::vector<Info> infos;
    ec_ioctl_slave_t slave;
    for (const ec_ioctl_config_t &config : configs) {
        Info info;
        info.alias = std::to_string(config.alias);
        info.pos = std::to_string(config.position);
        info.ident = identity(config);
        if (config.slave_position != -1) {
            device.getSlave(&slave, static_cast<uint16_t>(config.slave_position));
            info.slavePos = std::to_string(config.slave_position);
            info.state = alStateString(slave.al_state);
        } else {
            info.slavePos = "-";
            info.state = "-";
        }
        infos.push_back(info);
    }

    std::size_t maxAlias = 0, maxPos = 0, maxSlavePos = 0, maxState = 0;
    for (const Info &info : infos) {
        maxAlias = std::max(maxAlias, info.alias.size());
        maxPos = std::max(maxPos, info.pos.size());
        maxSlavePos = std::max(maxSlavePos, info.slavePos.size());
        maxState = std::max(maxState, info.state.size());
    }

    std::stringstream out;
    const std::string indent = doIndent ? "  " : "";
    for (const Info &info : infos) {
        // The alias is set to the right and the position to the left, so the colons line up: with
        // the aliases 0 and 12 the first row begins " 0:" and the second "12:". left stays in
        // force for the columns after it.
        out << indent << std::right << std::setw(static_cast<int>(maxAlias)) << info.alias << ":" << std::left
            << std::setw(static_cast<int>(maxPos)) << info.pos << "  " << info.ident << "  "
            << std::setw(static_cast<int>(maxSlavePos)) << info.slavePos << "  "
            << std::setw(static_cast<int>(maxState)) << info.state << "  " << std::endl;
    }
    std::cout << out.str() << std::flush;
}
