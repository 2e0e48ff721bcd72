// "cstruct": the sync manager, PDO and PDO entry declarations of the selected slaves in C, ready for an
// application's PDO configuration.
#pragma once

#include "ecatserver/Command.h"

#include <string>

class CommandCStruct : public Command {
public:
    CommandCStruct();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// No arguments: the selected slaves of every selected master, in order.
    void execute(const StringVector &args) override;

    /// Reads all of one slave's sync managers, PDOs and entries, then writes its declarations to
    /// standard output; a slave without sync managers writes nothing.
    void generateSlaveCStruct(MasterDevice &device, const ec_ioctl_slave_t &slave);
};
