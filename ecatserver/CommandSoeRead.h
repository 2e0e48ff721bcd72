// "soe_read": reads one IDN of one drive of a slave over SoE and prints its value in the form of the
// --type option's data type, or as raw bytes.
#pragma once

#include "ecatserver/Command.h"
#include "ecatserver/DataTypeHandler.h"
#include "ecatserver/SoeCommand.h"

#include <string>

class CommandSoeRead : public Command, public DataTypeHandler, public SoeCommand {
public:
    /// The buffer for a value of a data type without a fixed size.
    static constexpr unsigned int kVariableSize = 1024;

    CommandSoeRead();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Arguments [DRIVE] IDN: the single selected slave of the single selected master.
    void execute(const StringVector &args) override;
};
