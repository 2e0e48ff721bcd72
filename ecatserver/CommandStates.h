// "states": asks the master to bring the selected slaves into an application-layer state.  The request
// is only placed; the master drives the change on its own and the command does not wait for it.
#pragma once

#include "ecatserver/Command.h"

class CommandStates : public Command {
public:
    CommandStates();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// One argument, the state: INIT, PREOP, BOOT, SAFEOP or OP in any case.
    void execute(const StringVector &args) override;
};
