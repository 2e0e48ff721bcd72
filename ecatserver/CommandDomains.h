// "domains": the selected domains of every selected master with their working counters, their FMMUs
// and the process data each FMMU maps right now, kept in the process-wide domain table that the RPC
// service reads right after execute.
#pragma once

#include "ecatserver/Command.h"

#include <cstdint>
#include <string>

constexpr int kDomainFmmus = 64;      // FMMUs per domain
constexpr int kDomainFmmuData = 32;   // process data bytes kept per FMMU

struct mydomain_fmmu {
    uint16_t slave_config_alias;
    uint16_t slave_config_position;
    uint8_t sync_index;
    uint8_t dir;   // 1 input, 0 output
    uint32_t logical_address;
    uint32_t data_size;                 // bytes the FMMU maps
    uint32_t data[kDomainFmmuData];     // its first min(data_size, 32) bytes, one per element
};

struct mydomain_info {
    uint32_t index;
    uint32_t logical_base_address;
    uint16_t expected_working_counter;
    uint16_t working_counter;   // of the last exchange; 0 when the master has no Ethernet device
    uint32_t data_size;
    uint32_t fmmu_count;   // FMMUs stored
    mydomain_fmmu fmmus[kDomainFmmus];
};

class CommandDomains : public Command {
public:
    /// Domains the table holds; further ones are not stored.
    static constexpr int kTableSize = 32;

    CommandDomains();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Records the selected domains of every selected master, masters in selection order; takes no
    /// arguments.  With several masters, "Master<index>" is printed for each master that has selected
    /// domains.  An FMMU whose window leaves the domain's process data fails the run.
    void execute(const StringVector &args) override;

    /// The first record of the table, or nullptr when the last execute stored none.
    const mydomain_info *return_domain_info() const;
    /// The records the last execute stored (0 to kTableSize).
    int get_num_domains() const;
};
