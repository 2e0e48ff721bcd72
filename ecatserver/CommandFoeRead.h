// "foe_read": reads a file from one slave over FoE and writes its contents to standard output.
#pragma once

#include "ecatserver/FoeCommand.h"

#include <cstdint>
#include <string>

class CommandFoeRead : public FoeCommand {
public:
    /// The largest file the command reads.
    static constexpr uint32_t kBufferSize = 0x8800;

    CommandFoeRead();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Argument SOURCEFILE, the name on the slave (its first 31 characters are sent); the single
    /// selected slave of the single selected master.
    void execute(const StringVector &args) override;
};
