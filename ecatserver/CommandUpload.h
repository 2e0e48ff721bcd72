// "upload": reads one SDO entry of the single selected slave.  execute prints the value; myexecute_i
// and myexecute_d hand it to the RPC service as a number.
#pragma once

#include "ecatserver/SdoCommand.h"

#include <cstdint>
#include <string>

class CommandUpload : public SdoCommand {
public:
    /// Bytes an upload of a type without a fixed size may bring.
    static constexpr uint32_t kVariableSizeLimit = 65536;

    CommandUpload();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Arguments INDEX SUBINDEX: uploads the entry and writes its value to standard output.
    void execute(const StringVector &args) override;

    /// Arguments INDEX SUBINDEX: the entry as an integer (bool, int8 to int64 sign-extended, uint8 to
    /// uint32 zero-extended, uint64 as its bit pattern); -1 for every other type.
    int64_t myexecute_i(const StringVector &args);
    /// Arguments INDEX SUBINDEX: the entry of type float or double; -1.0 for every other type.
    double myexecute_d(const StringVector &args);

private:
    struct Value;
    /// Checks the arguments, uploads the entry and closes the device again.
    Value upload(const StringVector &args);
};
