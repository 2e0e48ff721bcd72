// "rescan": every selected master forgets what it gathered about its slaves and reads them in again.
#pragma once

#include "ecatserver/Command.h"

#include <string>

class CommandRescan : public Command {
public:
    CommandRescan();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// No arguments.
    void execute(const StringVector &args) override;
};
