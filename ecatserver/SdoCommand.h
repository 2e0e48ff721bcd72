// What the commands on a slave's CoE object dictionary share: the texts of the SDO abort codes, the
// reading of the INDEX and SUBINDEX arguments, the choice of an entry's data type and the pieces of
// their help texts.
#pragma once

#include "ecatserver/Command.h"
#include "ecatserver/DataTypeHandler.h"

#include <cstdint>
#include <string>

class SdoCommand : public Command, public DataTypeHandler {
public:
    /// One SDO abort code with its text.
    struct AbortMessage {
        uint32_t code;
        const char *message;
    };

    /// Rows of the abort table, not counting the row that ends it.
    static constexpr int kAbortCount = 26;
    /// The abort codes the tool names, ended by a row of code 0 without a text.
    static const AbortMessage abortMessages[kAbortCount + 1];

    SdoCommand(const std::string &name, const std::string &briefDescription);

    /// The text of an abort code, or "???" for a code the table does not hold.
    static std::string abortText(uint32_t code);

protected:
    /// INDEX as an unsigned 16-bit number; a usage failure otherwise.
    uint16_t sdoIndexArgument(const std::string &text) const;
    /// SUBINDEX as a number of 0 to 255; a usage failure otherwise.
    uint8_t sdoSubindexArgument(const std::string &text) const;
    /// The data type of the --type option, or, without it, of the slave's dictionary entry.
    const DataType &entryDataType(MasterDevice &device, uint16_t slavePosition, uint16_t index,
                                  uint8_t subindex) const;
    /// The command failure for a transfer the slave aborted.
    [[noreturn]] void throwAbort(const MasterDeviceSdoAbortException &abort) const;

    /// Help lines on where an entry's data type comes from.
    static std::string dictionaryInfo();
    /// Help lines on the INDEX and SUBINDEX arguments.
    static std::string indexArgumentsInfo();
    /// The option lines and the numeric notes that end an SDO command's help.
    static std::string optionsInfo();
};
