// "config": the slave configurations of the selected masters with their sync manager, PDO and entry
// assignment, SDO and IDN configurations and distributed-clock settings, kept in the process-wide
// configuration table that the RPC service reads right after execute (and sums up at start to size
// its PDO share table); listConfigs prints the compact one-line list.
#pragma once

#include "ecatserver/Command.h"
#include "ecatserver/SoeCommand.h"

#include <cstdint>
#include <string>

constexpr int kConfigSyncs = 16;            // sync managers per configuration
constexpr int kConfigPdosPerSync = 16;
constexpr int kConfigEntriesPerPdo = 32;
constexpr int kConfigSdos = 16;             // SDO configurations per configuration
constexpr int kConfigIdns = 16;             // IDN configurations per configuration

struct myconfig_entry {
    uint16_t entry_index;
    uint8_t entry_subindex;
    uint8_t entry_bit_length;
};

struct myconfig_pdo {
    uint16_t pdo_index;
    uint8_t pdo_entry_count;   // entries stored
    myconfig_entry entries[kConfigEntriesPerPdo];
};

/// One sync manager.  sm, dir and watchdog_mode are filled only when it has PDOs.
struct myconfig_sync {
    uint8_t sm;              // the sync manager's number
    uint8_t dir;             // 1 input, 0 output
    uint8_t watchdog_mode;   // 0 default, 1 enable, 2 disable, 3 any other mode
    uint32_t pdo_count;      // PDOs stored
    myconfig_pdo pdos[kConfigPdosPerSync];
};

struct myconfig_sdo {
    uint16_t sdo_index;
    uint8_t complete_access;
    uint8_t sdo_subindex;
    uint32_t size;   // the data size the master reports
    uint8_t data[kConfigDataCapacity];   // the first min(size, 1024) bytes
};

struct myconfig_idn {
    uint8_t drive_no;
    uint32_t size;   // the data size the master reports
    uint8_t data[kConfigDataCapacity];   // the first min(size, 1024) bytes
};

struct myconfig_dc_sync {
    uint32_t cycle_time;
    int32_t shift_time;
};

/// One slave configuration.  Fields that do not apply (slave_position without an attached slave, the
/// sync signals without a DC configuration) read 0.
struct myconfig_info {
    uint16_t alias;
    uint16_t position;
    uint32_t vendor_id;
    uint32_t product_code;
    uint8_t attached_slave_al_state;   // 255: no slave attached
    uint16_t watchdog_divider;
    uint16_t watchdog_intervals;
    myconfig_sync syncs[kConfigSyncs];   // indexed by sync manager number
    myconfig_sdo sdos[kConfigSdos];
    myconfig_idn idns[kConfigIdns];
    uint32_t sdo_count;   // SDO configurations stored
    uint32_t idn_count;   // IDN configurations stored
    int32_t slave_position;
    uint16_t dc_assign_activate;   // 0: no DC configuration
    myconfig_dc_sync dc_sync[2];
};

class CommandConfig : public Command, public SoeCommand {
public:
    /// Configurations the table holds; further ones are not stored.
    static constexpr int kTableSize = 100;

    CommandConfig();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Records the selected configurations of every selected master, one master after the other, each
    /// master's by alias and position; takes no arguments.  With several masters, "Master<index>" is
    /// printed for each master that has selected configurations.
    void execute(const StringVector &args) override;

    /// The first record of the table, or nullptr when the last execute stored none.
    const myconfig_info *return_config_info() const;
    /// The records the last execute stored (0 to kTableSize).
    int get_num_config() const;

    /// One line of the compact list.
    struct Info {
        std::string alias;
        std::string pos;
        std::string ident;
        std::string slavePos;
        std::string state;
    };

    /// Prints one line per listed configuration of an open master: alias:position, identity, attached
    /// slave and its state ("-" for both when none is attached), indented when doIndent is set.
    static void listConfigs(MasterDevice &device, const ConfigList &configs, bool doIndent);
};
