/*
 * Converts IDNs between text and their 16-bit form, looks up error texts, and checks the arguments
 * that SoE commands share. The public parsers report a bad text as std::runtime_error, and the
 * protected helpers turn bad arguments into InvalidUsageException for the command line. IDN
 * parsing moves one pointer through the text, each piece leaving it just past what it consumed. No
 * state is kept between calls.
 */
#include "ecatserver/SoeCommand.h"

#include "ecatserver/ArgumentNumber.h"
#include "ecatserver/Command.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <stdexcept>

// errorMsg walks this table from the top until code 0, so the order of rows is free but the last
// row must stay last. A new row needs kSoeErrorCount raised, or the list no longer fits the array.
const SoeCommand::SoeErrorCode SoeCommand::soe_error_codes[kSoeErrorCount + 1] = {
    {0x1001, "No IDN"},
    {0x1009, "Invalid access to element 1"},
    {0x2001, "No name"},
    {0x2002, "Name transmission too short"},
    {0x2003, "Name transmission too long"},
    {0x2004, "Name cannot be changed, read only"},
    {0x2005, "Name is write protected at this time"},
    {0x3002, "Attribute transmission too short"},
    {0x3003, "Attribute transmission too long"},
    {0x3004, "Attribute cannot be changed, read only"},
    {0x3005, "Attribute is write protected at this time"},
    {0x4001, "No unit"},
    {0x4002, "Unit transmission too short"},
    {0x4003, "Unit transmission too long"},
    {0x4004, "Unit cannot be changed, read only"},
    {0x4005, "Unit is write proteced at this time"},
    {0x5001, "No minimum input value"},
    {0x5002, "Minimum input value transmission too short"},
    {0x5003, "Minimum input value transmission too long"},
    {0x5004, "Minimum input value cannot be changed, read only"},
    {0x5005, "Minimum input value is write protected at this time"},
    {0x6001, "No maximum input value"},
    {0x6002, "Maximum input value transmission too short"},
    {0x6003, "Maximum input value transmission too long"},
    {0x6004, "Maximum input value cannot be changed, read only"},
    {0x6005, "Maximum input value is write protected at this time"},
    {0x7002, "Operation data value transmission too short"},
    {0x7003, "Operation data value transmission too long"},
    {0x7004, "Operation data value cannot be changed, read only"},
    {0x7005, "Operation data value is write protected at this time"},
    {0x7006, "Operation data value is smaller than the minimum input value"},
    {0x7008, "Invalid operation data"},
    {0x7009, "Operation data is write protected by a password"},
    {0x700A, "Operation data is write protected"},
    {0x700B, "Invalid indirect addressing"},
    {0x700C, "Operation data is write protected due to other settings"},
    {0x700D, "Reserved"},
    {0x7010, "Procedure command already active"},
    {0x7011, "Procedure command not interruptible"},
    {0x7012, "Procedure command is at this time not executable"},
    {0x7013, "Procedure command not executable"},
    {0x7014, "No data state"},
    {0x8001, "No default value"},
    {0x8002, "Default value transmission too long"},
    {0x8004, "Default value cannot be changed, read only"},
    {0x800A, "Invalid drive number"},
    {0x800B, "General error"},
    {0x800C, "No element addressed"},
    {0x0000, nullptr},
};

namespace {

/// Skips the blanks before the next piece of an IDN text.
void skipBlanks(const char *&p)
{
    // The cast is needed because isspace is undefined for negative char values. The terminating
    // zero is no blank, so the loop stops there at the latest.
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
}

// Leaves p just after the dash. A text that ends early fails here too: "P-0" has no second dash.
void expectDash(const char *&p)
{
    skipBlanks(p);
    if (*p != '-')
        throw std::runtime_error("'-' expected!");
    ++p;
}

/// A decimal number of at most max at p; the reason as the failure otherwise.
unsigned long decimalPiece(const char *&p, unsigned long max, const char *reason)
{
    skipBlanks(p);
    char *end = nullptr;
    // strtoul sets errno on overflow but does not clear it, so an old ERANGE must go first. It
    // also accepts a sign: in "S--1-20" the piece "-1" wraps to a huge value and fails the check
    // against max.
    errno = 0;
    const unsigned long value = std::strtoul(p, &end, 10);
    if (end == p || errno == ERANGE || value > max)
        throw std::runtime_error(reason);
    p = end;
    return value;
}

}  // namespace

uint16_t SoeCommand::parseIdn(const std::string &text)
{
    if (text.empty())
        throw std::runtime_error("Zero-size string not allowed!");

    // The letter must be upper case and the very first character; "s-0-1" or " S-0-1" goes to the
    // number reader instead.
    if (text[0] != 'S' && text[0] != 'P') {
        const std::optional<uint16_t> number = argumentNumber<uint16_t>(text);
        if (!number)
            throw std::runtime_error("Invalid number!");
        return *number;
    }

    const char *p = text.c_str();
    uint16_t idn = *p == 'P' ? 0x8000 : 0x0000;
    ++p;
    expectDash(p);
    // The limits keep each piece inside its own bits: 7 << 12 is 0x7000, below bit 15, and 4095 is
    // 0x0fff. "S-1-20" becomes 0x1000 | 0x0014 = 0x1014.
    idn |= static_cast<uint16_t>(decimalPiece(p, 7, "Invalid parameter set number!") << 12);
    expectDash(p);
    idn |= static_cast<uint16_t>(decimalPiece(p, 4095, "Invalid data block number!"));
    // Measured against the string's size, so a trailing blank or an embedded zero byte counts as
    // additional input.
    if (p != text.c_str() + text.size())
        throw std::runtime_error("Additional input!");
    return idn;
}

// 0x1014 gives "S-1-0020", which parseIdn reads back to the same IDN because it takes the padded
// digits as decimal.
std::string SoeCommand::outputIdn(uint16_t idn)
{
    std::stringstream text;
    text << ((idn & 0x8000) ? "P" : "S") << "-" << ((idn >> 12) & 0x7) << "-" << std::setfill('0') << std::setw(4)
         << (idn & 0x0fff);
    return text.str();
}

// The code 0 matches no row, since the loop ends before comparing it, so the null text of the last
// row is never appended: the result is "0x0000: (Unknown)".
std::string SoeCommand::errorMsg(uint16_t code)
{
    std::stringstream text;
    text << "0x" << std::hex << std::setfill('0') << std::setw(4) << code << ": ";
    for (const SoeErrorCode *row = soe_error_codes; row->code != 0; ++row) {
        if (row->code == code)
            return text.str() + row->message;
    }
    return text.str() + "(Unknown)";
}

uint8_t SoeCommand::driveArgument(const std::string &text)
{
    // Read as unsigned int so that the limit is checked before narrowing; 256 cast straight to a
    // byte would pass as drive 0.
    const std::optional<unsigned int> drive = argumentNumber<unsigned int>(text);
    if (!drive || *drive > 7) {
        std::stringstream message;
        message << "Invalid drive number '" << text << "'!";
        throw InvalidUsageException(message);
    }
    return static_cast<uint8_t>(*drive);
}

// Puts the reason from parseIdn behind the text: "S-9-1" gives "Invalid IDN 'S-9-1': Invalid
// parameter set number!".
uint16_t SoeCommand::idnArgument(const std::string &text)
{
    try {
        return parseIdn(text);
    } catch (const std::runtime_error &e) {
        std::stringstream message;
        message << "Invalid IDN '" << text << "': " << e.what();
        throw InvalidUsageException(message);
    }
}

const DataTypeHandler::DataType &SoeCommand::idnDataType(const std::string &name)
{
    const DataTypeHandler::DataType *type = DataTypeHandler::findDataType(name);
    if (type == nullptr) {
        std::stringstream message;
        message << "Invalid data type '" << name << "'!";
        throw InvalidUsageException(message);
    }
    return *type;
}

// The ranges in this help repeat the limits checked in driveArgument and parseIdn, so a change
// there has to be made here as well.
std::string SoeCommand::idnArgumentsInfo()
{
    return "This command requires a single slave to be selected.\n"
           "\n"
           "Arguments:\n"
           "  DRIVE    is the drive number (0 - 7). If omitted, 0 is assumed.\n"
           "  IDN      is the IDN and must be either an unsigned\n"
           "           16 bit number acc. to IEC 61800-7-204:\n"
           "             Bit 15: (0) Standard data, (1) Product data\n"
           "             Bit 14 - 12: Parameter set (0 - 7)\n"
           "             Bit 11 - 0: Data block number\n"
           "           or a string like 'P-0-150'.\n";
}

// Only the --type line is written here. The shared sections are called through Command by name, as
// this class does not derive from it.
std::string SoeCommand::idnOptionsInfo()
{
    return DataTypeHandler::typeInfo() + "\n" + "Command-specific options:\n" + Command::slaveSelectionInfo() +
           "  --type     -t <type>   Data type (see above).\n" + "\n" + Command::numericInfo();
}
