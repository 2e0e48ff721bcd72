// "soe_write": writes one IDN of one drive of a slave over SoE, the value given as text of the --type
// option's data type.
#pragma once

#include "ecatserver/Command.h"
#include "ecatserver/DataTypeHandler.h"
#include "ecatserver/SoeCommand.h"

#include <string>

class CommandSoeWrite : public Command, public DataTypeHandler, public SoeCommand {
public:
    CommandSoeWrite();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Arguments [DRIVE] IDN VALUE: the single selected slave of the single selected master; --type
    /// is required.
    void execute(const StringVector &args) override;
};
