// "pdos": the sync managers, PDO assignment and PDO mapping of the selected slaves as the slaves
// describe them, one record per slave in the process-wide PDO table that the RPC service reads right
// after execute.  The "matlab" skin prints a configuration template per slave instead.
#pragma once

#include "ecatserver/Command.h"

#include <cstdint>
#include <string>

constexpr int kPdoSyncs = 8;   // sync managers per slave
constexpr int kPdoPdosPerSync = 16;
constexpr int kPdoEntriesPerPdo = 32;

struct mypdo_entry {
    uint16_t entry_index;
    uint8_t entry_subindex;
    uint8_t entry_bit_length;
};

struct mypdo_pdo {
    uint8_t pdo_txrx;   // 1: a PDO the slave receives (bit 0x04 of the control register), 0: one it sends
    uint32_t pdo_index;
    uint8_t pdo_entry_count;   // entries stored
    mypdo_entry entries[kPdoEntriesPerPdo];
};

struct mypdo_sync {
    uint32_t physical_start_address;
    uint32_t default_size;
    uint32_t control_register;
    uint8_t enable;
    uint32_t pdo_count;   // PDOs stored
    mypdo_pdo pdos[kPdoPdosPerSync];
};

/// One slave.  master_index is filled only when the run lists more than one master or more than one
/// slave of the master and the slave has sync managers; otherwise it reads 0.
struct mypdo_info {
    uint8_t master_index;
    uint8_t slave_position;   // low 8 bits of the ring position
    uint16_t sync_count;      // sync managers stored
    mypdo_sync syncs[kPdoSyncs];
};

class CommandPdos : public Command {
public:
    /// Slaves the table holds; further slaves are not stored.
    static constexpr int kTableSize = 100;

    CommandPdos();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// With the skin "" or "default", records every selected slave of every selected master, masters in
    /// selection order; with "matlab", prints the template of each and records nothing.  Takes no
    /// arguments.
    void execute(const StringVector &args) override;

    /// The first record of the table, or nullptr when the last execute stored none.
    const mypdo_info *return_pdoinfo() const;
    /// The records the last execute stored (0 to kTableSize).
    int get_num_pdo() const;
};
