// "sdos": the SDO dictionaries of the selected slaves, one record per slave in the process-wide SDO
// table that the RPC service reads right after execute.
#pragma once

#include "ecatserver/SdoCommand.h"

#include <cstdint>
#include <string>

constexpr int kSdoObjectsPerSlave = 16;
constexpr int kSdoEntriesPerObject = 16;   // subindices 0 to 15

/// One entry: its access rights in PREOP, SAFEOP and OP (1 granted, 0 not), CoE data type and length.
struct mysdo_entry {
    uint32_t subindex;
    uint8_t read_access_preop;
    uint8_t write_access_preop;
    uint8_t read_access_safeop;
    uint8_t write_access_safeop;
    uint8_t read_access_op;
    uint8_t write_access_op;
    uint16_t data_type;
    uint16_t bit_length;
};

/// One object.  max_subindex is the slave's answer and may exceed the slots; slot n holds subindex n,
/// and a slot whose entry the slave did not describe stays zero.
struct mysdo_object {
    uint16_t sdo_index;
    uint16_t max_subindex;
    mysdo_entry entries[kSdoEntriesPerObject];
};

/// One slave.  sdo_count is the slave's answer and may exceed the slots.  master_index is filled only
/// when the run lists more than one master or more than one slave of the master and the slave has a
/// dictionary; otherwise it reads 0.
struct mysdo_info {
    uint8_t master_index;
    uint16_t slave_position;
    uint32_t sdo_count;
    mysdo_object sdos[kSdoObjectsPerSlave];
};

class CommandSdos : public SdoCommand {
public:
    /// Slaves the table holds; further slaves are not stored.
    static constexpr int kTableSize = 100;

    CommandSdos();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Records the dictionary of every selected slave of every selected master, masters in selection
    /// order; takes no arguments.  A failure to read an object ends the run with what was stored
    /// before it; an entry the slave does not describe is passed over.
    void execute(const StringVector &args) override;

    /// Appends the record of one slave of an open master (nothing when the table is full).
    void listSlaveSdos(MasterDevice &device, const ec_ioctl_slave_t &slave, bool showHeader);

    /// The first record of the table, or nullptr when the last execute stored none.
    const mysdo_info *return_sdoinfo() const;
    /// The records the last execute stored (0 to kTableSize).
    int get_num_sdo() const;
};
