/*
 * Walks the selected slaves level by level, from sync managers to their PDOs to the mapped
 * entries, and either stores the result in a fixed table or prints it as a MATLAB function.
 * execute empties the table, checks the call and then handles one slave at a time, through
 * recordSlave or printTemplate. return_pdoinfo and get_num_pdo only look at what the last execute
 * left. The table and its counter belong to the file, not to an object, so all CommandPdos objects
 * share them and a caller has to take the records before the next execute.
 */
#include "ecatserver/CommandPdos.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <vector>

namespace {

// Only the first pdocount elements are valid; those behind them may still hold slaves of an
// earlier run. The counter stays between 0 and kTableSize.
mypdo_info pdoinfo[CommandPdos::kTableSize];
int pdocount = 0;

/// Bit of a sync manager's control register set for data the slave receives.
constexpr uint8_t kControlWrite = 0x04;

// Cuts a reported count to what the record can hold: 40 entries against a capacity of 32 give 32.
// The capacity is converted to the count's type, so it must fit into that type.
template <typename Count>
Count bounded(Count count, int capacity)
{
    return std::min<Count>(count, static_cast<Count>(capacity));
}

/// Fills one record, cleared first, from a slave of an open master.
void recordSlave(MasterDevice &device, unsigned int masterIndex, const ec_ioctl_slave_t &slave, bool header,
                 mypdo_info &info)
{
    // The slot may hold a slave of an earlier run. Clearing it first gives master_index its 0 when
    // the condition below fails, and leaves unused syncs, PDOs and entries at zero.
    std::memset(static_cast<void *>(&info), 0, sizeof info);
    if (header && slave.sync_count > 0)
        info.master_index = static_cast<uint8_t>(masterIndex);
    info.slave_position = static_cast<uint8_t>(slave.position);
    // The loops below run up to the stored, already cut counts, which keeps their indices inside
    // the record's arrays.
    info.sync_count = bounded<uint16_t>(slave.sync_count, kPdoSyncs);

    ec_ioctl_slave_sync_t sync;
    ec_ioctl_slave_sync_pdo_t pdo;
    ec_ioctl_slave_sync_pdo_entry_t entry;
    for (uint8_t s = 0; s < info.sync_count; ++s) {
        // Queries use the slave's full ring position, not the copy in the record, which has only 8
        // bits. The reply also supplies the PDO count, so it has to come before the PDO loop.
        device.getSync(&sync, slave.position, s);
        mypdo_sync &storedSync = info.syncs[s];
        storedSync.physical_start_address = sync.physical_start_address;
        storedSync.default_size = sync.default_size;
        storedSync.control_register = sync.control_register;
        storedSync.enable = sync.enable;
        storedSync.pdo_count = bounded<uint32_t>(sync.pdo_count, kPdoPdosPerSync);
        for (uint8_t p = 0; p < storedSync.pdo_count; ++p) {
            device.getPdo(&pdo, slave.position, s, p);
            mypdo_pdo &storedPdo = storedSync.pdos[p];
            // The direction belongs to the sync manager and is repeated in each of its PDOs: a
            // control register of 0x64 has bit 0x04 set and gives 1, while 0x20 gives 0.
            storedPdo.pdo_txrx = (sync.control_register & kControlWrite) ? 1 : 0;
            storedPdo.pdo_index = pdo.index;
            storedPdo.pdo_entry_count = bounded(pdo.entry_count, kPdoEntriesPerPdo);
            for (uint8_t e = 0; e < storedPdo.pdo_entry_count; ++e) {
                device.getPdoEntry(&entry, slave.position, s, p, e);
                storedPdo.entries[e].entry_index = entry.index;
                storedPdo.entries[e].entry_subindex = entry.subindex;
                storedPdo.entries[e].entry_bit_length = entry.bit_length;
            }
        }
    }
}

/// A slave's sync managers with their PDOs and entries, as the template prints them.
struct SyncLayout {
    ec_ioctl_slave_sync_t sync;
    struct Pdo {
        ec_ioctl_slave_sync_pdo_t pdo;
        std::vector<ec_ioctl_slave_sync_pdo_entry_t> entries;
    };
    // The index in this vector is the PDO's position within its sync manager, which the template
    // prints as part of a port's address.
    std::vector<Pdo> pdos;
};

// Sizes its vectors from the counts the master reports, not from the kPdo limits of the record.
// Each level is queried before the one below it, because its reply holds the count for the next
// resize.
std::vector<SyncLayout> readLayout(MasterDevice &device, const ec_ioctl_slave_t &slave)
{
    std::vector<SyncLayout> layout(slave.sync_count);
    for (uint8_t s = 0; s < slave.sync_count; ++s) {
        SyncLayout &sync = layout[s];
        device.getSync(&sync.sync, slave.position, s);
        sync.pdos.resize(sync.sync.pdo_count);
        for (uint8_t p = 0; p < sync.sync.pdo_count; ++p) {
            SyncLayout::Pdo &pdo = sync.pdos[p];
            device.getPdo(&pdo.pdo, slave.position, s, p);
            pdo.entries.resize(pdo.pdo.entry_count);
            for (uint8_t e = 0; e < pdo.pdo.entry_count; ++e)
                device.getPdoEntry(&pdo.entries[e], slave.position, s, p, e);
        }
    }
    return layout;
}

/// The template of one slave: its identity, its sync managers with PDOs and entries, and one port
/// per mapped entry.
void printTemplate(std::ostream &out, MasterDevice &device, unsigned int masterIndex, const ec_ioctl_slave_t &slave)
{
    // Read in full before any text is written, because the layout is walked twice: once for the
    // slave configuration and once for the ports.
    const std::vector<SyncLayout> layout = readLayout(device, slave);
    // The length is bounded by the field's size, so a text that fills the field without a
    // terminating zero is still read correctly.
    const std::string order(slave.order, strnlen(slave.order, sizeof slave.order));

    out << "%" << std::endl << "% Master " << masterIndex << ", Slave " << slave.position;
    if (!order.empty())
        out << ", \"" << order << "\"";
    out << std::endl << "%" << std::endl;
    out << "function rv = slave" << slave.position << "()" << std::endl << std::endl;
    out << "% Slave configuration" << std::endl << std::endl;
    // The vendor is written in decimal, the product code as eight hex digits: 0x1234 becomes
    // hex2dec('00001234'). Base and fill are set back afterwards because they would otherwise
    // carry over to later numbers.
    out << "rv.SlaveConfig.vendor = " << slave.vendor_id << ";" << std::endl
        << "rv.SlaveConfig.product = hex2dec('" << std::hex << std::setfill('0') << std::setw(8)
        << slave.product_code << "');" << std::dec << std::setfill(' ') << std::endl
        << "rv.SlaveConfig.description = '" << order << "';" << std::endl
        << "rv.SlaveConfig.sm = { ..." << std::endl;

    for (std::size_t s = 0; s < layout.size(); ++s) {
        const SyncLayout &sync = layout[s];
        // The second value is the direction with the opposite sense of pdo_txrx in the record: 0
        // when the slave receives, 1 when it sends.
        out << "    {" << s << ", " << ((sync.sync.control_register & kControlWrite) ? 0 : 1) << ", {" << std::endl;
        for (const SyncLayout::Pdo &pdo : sync.pdos) {
            out << "        {hex2dec('" << std::hex << std::setfill('0') << std::setw(4) << pdo.pdo.index << "'), ["
                << std::dec << std::setfill(' ') << std::endl;
            for (const ec_ioctl_slave_sync_pdo_entry_t &entry : pdo.entries) {
                // Hex stays on for index and subindex and is switched off before the bit length.
                // Entry 0x6000, subindex 1, of 16 bits is written with '6000', '01' and a decimal
                // 16.
                out << "            hex2dec('" << std::hex << std::setfill('0') << std::setw(4) << entry.index
                    << "'), hex2dec('" << std::setw(2) << static_cast<unsigned int>(entry.subindex) << "'), "
                    << std::dec << std::setfill(' ') << std::setw(3) << static_cast<unsigned int>(entry.bit_length)
                    << "; ..." << std::endl;
            }
            out << "            ]}, ..." << std::endl;
        }
        out << "        }}, ..." << std::endl;
    }
    out << "    };" << std::endl << std::endl << "% Port configuration" << std::endl << std::endl;

    // Port numbers start at 1, as MATLAB indices do, and run on across all sync managers; the
    // positions inside .pdo count from 0.
    unsigned int inputs = 1, outputs = 1;
    for (std::size_t s = 0; s < layout.size(); ++s) {
        const SyncLayout &sync = layout[s];
        const bool input = (sync.sync.control_register & kControlWrite) != 0;
        for (std::size_t p = 0; p < sync.pdos.size(); ++p) {
            const std::vector<ec_ioctl_slave_sync_pdo_entry_t> &entries = sync.pdos[p].entries;
            for (std::size_t e = 0; e < entries.size(); ++e) {
                // An entry with index 0 is a gap in the mapping and gets no port, yet still counts
                // as a position. With entries 0x6000, 0, 0x6010 the ports 1 and 2 refer to
                // positions 0 and 2.
                if (entries[e].index == 0)
                    continue;
                // Only the counter of the chosen direction advances, since the conditional
                // operator evaluates just one of its branches.
                const std::string port = std::string("rv.PortConfig.") + (input ? "input" : "output") + "(" +
                                         std::to_string(input ? inputs++ : outputs++) + ")";
                // The data type is derived from the bit length alone: 16 bits give 1016.
                out << port << ".pdo = [" << s << ", " << p << ", " << e << ", 0];" << std::endl
                    << port << ".pdo_data_type = " << 1000 + entries[e].bit_length << ";" << std::endl
                    << std::endl;
            }
        }
    }
    out << "end" << std::endl;
}

}  // namespace

CommandPdos::CommandPdos() : Command("pdos", "List Sync managers, PDO assignment and mapping.") {}

std::string CommandPdos::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << helpHeading(binaryBaseName) << std::endl
         << "The default skin shows three layers: the slave's sync" << std::endl
         << "managers (SM) with their start address, default size," << std::endl
         << "control register and enable word; the PDOs assigned to each," << std::endl
         << "with their direction (RxPDO: the slave receives it, TxPDO:" << std::endl
         << "the slave sends it); and the entries mapped into each PDO" << std::endl
         << "with index, subindex and bit length. The data come from" << std::endl
         << "the slave's SII or from its CoE communication area." << std::endl
         << std::endl
         << "The 'matlab' skin prints a configuration template per slave" << std::endl
         << "instead: identity, sync managers with PDOs and entries, and" << std::endl
         << "one port for each mapped entry." << std::endl
         << std::endl
         << "Command-specific options:" << std::endl
         << "  --alias    -a <alias>" << std::endl
         << "  --position -p <pos>    Slave selection. See the help of" << std::endl
         << "                         the 'slaves' command." << std::endl
         << "  --skin     -s <skin>   Choose output skin. Possible values are" << std::endl
         << "                         \"default\" and \"matlab\"." << std::endl
         << std::endl
         << numericInfo();
    return text.str();
}

void CommandPdos::execute(const StringVector &args)
{
    // Comes before the checks, so that a refused call leaves an empty table instead of the records
    // of the run before.
    pdocount = 0;
    requireNoArguments(args);

    // An unknown skin is refused before any master is opened. The empty skin means the same as
    // "default".
    const std::string &skin = getSkin();
    const bool record = skin.empty() || skin == "default";
    if (!record && skin != "matlab") {
        std::stringstream message;
        message << "Invalid skin '" << skin << "'!";
        throwInvalidUsageException(message);
    }

    const MasterIndexList masters = getMasterIndices();
    for (const unsigned int index : masters) {
        MasterDevice device(index);
        device.open(MasterDevice::ReadOnly);
        const SlaveList slaves = selectedSlaves(device);
        // Worked out anew for each master, because the number of selected slaves can differ
        // between them.
        const bool header = masters.size() > 1 || slaves.size() > 1;
        for (const ec_ioctl_slave_t &slave : slaves) {
            if (record) {
                // Leaves only the loop over the slaves. Further masters are still opened and their
                // slaves selected, but with the table full nothing more is stored.
                if (pdocount == kTableSize)
                    break;
                recordSlave(device, index, slave, header, pdoinfo[pdocount]);
                // Counted only once the record is complete, so an exception out of recordSlave
                // leaves no half-filled record visible.
                ++pdocount;
            } else {
                // The template is built in a stream of its own, so its hex and fill settings never
                // reach std::cout, and a slave's text is printed in one piece.
                std::stringstream text;
                printTemplate(text, device, index, slave);
                std::cout << text.str() << std::flush;
            }
        }
    }
}

// The pointer leads into the shared table and must not be freed; the next execute overwrites what
// it points to. After a run with the "matlab" skin it is nullptr, since that path does not raise
// the count.
const mypdo_info *CommandPdos::return_pdoinfo() const
{
    return pdocount == 0 ? nullptr : pdoinfo;
}

int CommandPdos::get_num_pdo() const
{
    return pdocount;
}
