// "version": the version of the tool layer.
#pragma once

#include "ecatserver/Command.h"

class CommandVersion : public Command {
public:
    CommandVersion();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Prints "EtherCAT master " and the version; takes no arguments.
    void execute(const StringVector &args) override;
    /// The version text.
    std::string myexecute() const;
};
