// "eoe": the Ethernet-over-EtherCAT handlers of every selected master with their traffic counters and
// rates, as a table per master.
#pragma once

#include "ecatserver/Command.h"

#include <string>

class CommandEoe : public Command {
public:
    CommandEoe();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// No arguments.  A master without handlers prints nothing.
    void execute(const StringVector &args) override;
};
