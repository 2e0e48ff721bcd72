// What the FoE (File access over EtherCAT) commands share: the texts of the master's FoE transfer
// results and of the error codes a slave answers with.
#pragma once

#include "ecatserver/Command.h"

#include <string>

class FoeCommand : public Command {
public:
    /// The master's transfer result that carries a slave's FoE error code.
    static constexpr int kOpcodeError = 8;

    FoeCommand(const std::string &name, const std::string &briefDescription);

    /// The name of a transfer result ("FOE_TIMEOUT_ERROR"), "???" for a value without one.
    static std::string resultText(int result);
    /// The text of an FoE error code ("Access denied."), "Unknown error code" for another code.
    static std::string errorText(int errorCode);
};
