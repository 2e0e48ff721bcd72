// "slaves": the records of the selected slaves of every selected master, kept in the process-wide slave
// table that the RPC service reads right after execute; listSlaves prints the compact one-line list.
#pragma once

#include "ecatserver/Command.h"

#include <string>

class CommandSlaves : public Command {
public:
    /// Records the slave table holds; further slaves are not stored.
    static constexpr int kTableSize = 100;

    CommandSlaves();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Empties the table, then copies the record of every selected slave into it, masters in selection
    /// order and each master's slaves in selection order; takes no arguments.
    void execute(const StringVector &args) override;

    /// The first record of the table, or nullptr when the last execute stored none.
    const ec_ioctl_slave_t *return_info() const;
    /// The records the last execute stored (0 to kTableSize).
    int get_num_slave() const;

    /// One line of the compact list.
    struct Info {
        std::string pos;
        std::string alias;
        std::string relPos;
        std::string state;
        std::string flag;
        std::string name;
        unsigned int deviceIndex;
    };

    /// Prints one line per listed slave of an open master: ring position, alias:position behind it,
    /// state, error flag and name, with "Master<index>" above and indented lines when showHeader is set.
    static void listSlaves(MasterDevice &device, const SlaveList &slaves, bool showHeader);
};
