/*
 * Turns the text arguments of an SDO command into numbers, settles the data type of an entry and
 * words the failure of an aborted transfer. The type comes from the option if one is given,
 * otherwise from a query to the slave's dictionary through the master device. Bad arguments leave
 * as usage exceptions, device trouble as command exceptions. The only data the functions share is
 * the constant abort table; the help functions build fixed text for derived commands to place in
 * their own help.
 */
#include "ecatserver/SdoCommand.h"

#include "ecatserver/ArgumentNumber.h"

#include <iomanip>

// The row with the null message ends the scan in abortText, so it must stay last. A new code needs
// kAbortCount raised with it, since the array is sized to the 26 texts plus that end row.
const SdoCommand::AbortMessage SdoCommand::abortMessages[kAbortCount + 1] = {
    {0x05030000, "Toggle bit not changed"},
    {0x05040000, "SDO protocol timeout"},
    {0x05040001, "Client/Server command specifier not valid or unknown"},
    {0x05040005, "Out of memory"},
    {0x06010000, "Unsupported access to an object"},
    {0x06010001, "Attempt to read a write-only object"},
    {0x06010002, "Attempt to write a read-only object"},
    {0x06020000, "This object does not exist in the object directory"},
    {0x06040041, "The object cannot be mapped into the PDO"},
    {0x06040042, "The number and length of the objects to be mapped would exceed the PDO length"},
    {0x06040043, "General parameter incompatibility reason"},
    {0x06040047, "Gerneral internal incompatibility in device"},
    {0x06060000, "Access failure due to a hardware error"},
    {0x06070010, "Data type does not match, length of service parameter does not match"},
    {0x06070012, "Data type does not match, length of service parameter too high"},
    {0x06070013, "Data type does not match, length of service parameter too low"},
    {0x06090011, "Subindex does not exist"},
    {0x06090030, "Value range of parameter exceeded"},
    {0x06090031, "Value of parameter written too high"},
    {0x06090032, "Value of parameter written too low"},
    {0x06090036, "Maximum value is less than minimum value"},
    {0x08000000, "General error"},
    {0x08000020, "Data cannot be transferred or stored to the application"},
    {0x08000021, "Data cannot be transferred or stored to the application because of local control"},
    {0x08000022, "Data cannot be transferred or stored to the application because of the present device state"},
    {0x08000023, "Object dictionary dynamic generation fails or no object dictionary is present"},
    {0, nullptr},
};

SdoCommand::SdoCommand(const std::string &name, const std::string &briefDescription)
    : Command(name, briefDescription)
{
}

std::string SdoCommand::abortText(uint32_t code)
{
    for (const AbortMessage *abort = abortMessages; abort->message != nullptr; ++abort) {
        if (abort->code == code)
            return abort->message;
    }
    return "???";
}

uint16_t SdoCommand::sdoIndexArgument(const std::string &text) const
{
    // An empty optional means the text did not give a 16-bit number. The dereference below relies
    // on the usage exception leaving the function.
    const std::optional<uint16_t> index = argumentNumber<uint16_t>(text);
    if (!index) {
        std::stringstream message;
        message << "Invalid SDO index '" << text << "'!";
        throwInvalidUsageException(message);
    }
    return *index;
}

uint8_t SdoCommand::sdoSubindexArgument(const std::string &text) const
{
    // The number is read into 32 bits and then limited by hand: 256 fits the wide type and is
    // refused by the comparison, while 255 passes. The cast at the end therefore loses no bits.
    const std::optional<uint32_t> subindex = argumentNumber<uint32_t>(text);
    if (!subindex || *subindex > 0xff) {
        std::stringstream message;
        message << "Invalid SDO subindex '" << text << "'!";
        throwInvalidUsageException(message);
    }
    return static_cast<uint8_t>(*subindex);
}

// Tries the sources in a fixed order: the option, then the dictionary. The result is a reference
// to the entry findDataType points at, so both null checks must come before the return.
const DataTypeHandler::DataType &SdoCommand::entryDataType(MasterDevice &device, uint16_t slavePosition,
                                                           uint16_t index, uint8_t subindex) const
{
    // With the option given the device is not asked at all, so a command still works on a slave
    // that has no dictionary to query. A type name that is not found is the user's mistake, hence
    // a usage failure.
    if (!getDataType().empty()) {
        const DataType *type = findDataType(getDataType());
        if (type == nullptr) {
            std::stringstream message;
            message << "Invalid data type '" << getDataType() << "'!";
            throwInvalidUsageException(message);
        }
        return *type;
    }

    // The master takes a selector of 0 or below for a position in the dictionary, not an index: index
    // 0 would name the dictionary's first object, whose type is no answer for this one.
    if (index == 0)
        throwCommandException(std::string("Failed to determine SDO entry data type. ") + "Please specify --type.");
    ec_ioctl_slave_sdo_entry_t entry;
    // Whatever the reason of the device exception, the user gets the same advice to name the type,
    // and entry is not read after a failed query.
    try {
        device.getSdoEntry(&entry, slavePosition, index, subindex);
    } catch (const MasterDeviceException &) {
        throwCommandException(std::string("Failed to determine SDO entry data type. ") + "Please specify --type.");
    }
    // This lookup goes by the numeric type code from the dictionary, unlike the one by name above.
    // A code without a known type is a command failure, because the arguments themselves were
    // valid.
    const DataType *type = findDataType(entry.data_type);
    if (type == nullptr) {
        std::stringstream message;
        message << "PDO entry has unknown data type 0x" << std::hex << std::setfill('0') << std::setw(4)
                << entry.data_type << "!"
                << " Please specify --type.";
        throwCommandException(message);
    }
    return *type;
}

void SdoCommand::throwAbort(const MasterDeviceSdoAbortException &abort) const
{
    std::stringstream message;
    // The zero fill to eight digits keeps the leading zero: 0x05040000 prints in full, followed by
    // "SDO protocol timeout". The width holds only for the code, the next item printed.
    message << "SDO transfer aborted with code 0x" << std::hex << std::setfill('0') << std::setw(8) << abort.abortCode
            << ": " << abortText(abort.abortCode);
    throwCommandException(message);
}

std::string SdoCommand::dictionaryInfo()
{
    std::stringstream text;
    text << "The data type of the SDO entry is taken from the SDO" << std::endl
         << "dictionary by default. It can be overridden with the" << std::endl
         << "--type option. If the slave does not support the SDO" << std::endl
         << "information service or the SDO is not in the dictionary," << std::endl
         << "the --type option is mandatory." << std::endl;
    return text.str();
}

std::string SdoCommand::indexArgumentsInfo()
{
    std::stringstream text;
    text << "  INDEX    is the SDO index and must be an unsigned" << std::endl
         << "           16 bit number." << std::endl
         << "  SUBINDEX is the SDO entry subindex and must be an" << std::endl
         << "           unsigned 8 bit number." << std::endl;
    return text.str();
}

// The words "see above" at the type option count on dictionaryInfo standing earlier in the same
// help text. The numeric notes come last, after an empty line.
std::string SdoCommand::optionsInfo()
{
    std::stringstream text;
    text << "Command-specific options:" << std::endl
         << "  --alias    -a <alias>" << std::endl
         << "  --position -p <pos>    Slave selection. See the help of" << std::endl
         << "                         the 'slaves' command." << std::endl
         << "  --type     -t <type>   SDO entry data type (see above)." << std::endl
         << std::endl
         << numericInfo();
    return text.str();
}
