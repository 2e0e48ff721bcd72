// What the commands that deal with the IDNs of SoE drives share: IDN texts both ways and the texts of
// the error codes a drive answers on its service channel.  A command mixes it in beside Command.
//
// An IDN is 16 bits: bit 15 tells standard data (written S) from product data (P), bits 14 to 12 hold
// the parameter set (0 to 7), bits 11 to 0 the data block number (0 to 4095).  "P-0-150" is 0x8096.
#pragma once

#include "ecatserver/DataTypeHandler.h"

#include <cstdint>
#include <string>

class SoeCommand {
public:
    /// One service-channel error code with its text.
    struct SoeErrorCode {
        uint32_t code;   // an unsigned 16-bit code
        const char *message;
    };

    /// Rows of the error table, not counting the row that ends it.
    static constexpr int kSoeErrorCount = 48;
    /// The error codes of IEC 61800-7-204, ended by a row of code 0 without a text.
    static const SoeErrorCode soe_error_codes[kSoeErrorCount + 1];

    /// The IDN of a text: "S-1-20" / "P-0-150" (blanks allowed before each piece, nothing after the
    /// last), or an unsigned 16-bit number with its base from the prefix (text after it is ignored).
    /// Throws std::runtime_error whose text is the reason for a text that names no IDN.
    static uint16_t parseIdn(const std::string &text);
    /// The text of an IDN, the data block number in four digits: 0x8096 gives "P-0-0150".
    static std::string outputIdn(uint16_t idn);
    /// "0x" + the code in four lower-case hexadecimal digits + ": " + its text, or "(Unknown)".
    static std::string errorMsg(uint16_t code);

protected:
    /// DRIVE as a number of 0 to 7; a usage failure otherwise.
    static uint8_t driveArgument(const std::string &text);
    /// IDN as parseIdn reads it; a usage failure with the reason otherwise.
    static uint16_t idnArgument(const std::string &text);
    /// The data type of a --type name; a usage failure for a name the type table does not hold.
    static const DataTypeHandler::DataType &idnDataType(const std::string &name);
    /// The first help lines after the heading: the single-slave note and the DRIVE and IDN arguments.
    static std::string idnArgumentsInfo();
    /// The last help lines: the data types, the options and the numeric notes.
    static std::string idnOptionsInfo();

    SoeCommand() = default;
    ~SoeCommand() = default;
};
