// "debug": sets the debug level of every selected master (0 none, 1 some messages, 2 frame contents).
#pragma once

#include "ecatserver/Command.h"

#include <string>

class CommandDebug : public Command {
public:
    CommandDebug();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Argument LEVEL, a number passed to the masters as it is.
    void execute(const StringVector &args) override;
};
