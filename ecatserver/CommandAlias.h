// "alias": writes the configured station alias (SII word 4) of the selected slaves, with the SII
// checksum over words 0 to 6 renewed.
#pragma once

#include "ecatserver/Command.h"

#include <cstdint>
#include <string>

class CommandAlias : public Command {
public:
    CommandAlias();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Argument ALIAS (0 to 65535, 0 removes the alias): writes it to every selected slave of the single
    /// selected master, in selection order; more than one slave only with --force.
    void execute(const StringVector &args) override;

    /// Reads SII words 0 to 7 of the slave, sets word 4 to the alias and the checksum in the low byte of
    /// word 7, and writes the eight words back.
    void writeSlaveAlias(MasterDevice &device, const ec_ioctl_slave_t &slave, uint16_t alias);
};
