/*
 * Reads a range of bytes from the registers of one slave and returns it as formatted text
 * (execute), as an integer (myexecute_i) or as a floating-point number (myexecute_d). All three
 * start with read, which settles address, type and size before it opens the master, and hands back
 * the bytes together with their type. The numeric forms then assemble the bytes as little-endian
 * values. The free functions for address, type and range throw InvalidUsageException themselves,
 * having no command object to do it for them.
 */
#include "ecatserver/CommandRegRead.h"

#include "ecatserver/ArgumentNumber.h"

#include <cstring>
#include <iostream>
#include <optional>

/// The bytes read and the type they are read as (nullptr without the --type option).
struct CommandRegRead::Range {
    // Refers to the entry that DataTypeHandler::findDataType found; the range does not own it.
    const DataType *type = nullptr;
    std::vector<uint8_t> data;
};

namespace {

// Puts the value together byte by byte, so the result does not depend on the host's byte order:
// 0x34, 0x12 gives 0x1234. Each byte is widened before the shift, as shifts of 32 and more would
// not fit an int. Bytes missing from the data count as zero, and at most 8 may be asked for.
uint64_t littleEndianValue(const std::vector<uint8_t> &data, std::size_t bytes)
{
    uint64_t value = 0;
    for (std::size_t i = 0; i < bytes && i < data.size(); ++i)
        value |= static_cast<uint64_t>(data[i]) << (8 * i);
    return value;
}

/// The value of an integer type at its width; nothing for the other types.
std::optional<int64_t> integerValue(const DataTypeHandler::DataType *type, const std::vector<uint8_t> &data)
{
    if (type == nullptr || data.size() < type->size)
        return std::nullopt;
    const uint64_t raw = littleEndianValue(data, type->size);
    // For a 16-bit type the shift distance is 64 - 16 = 48: 0xfffe moves to the top of the word,
    // and the signed shift back fills in the sign, giving -2.
    const unsigned bits = 8 * type->size;
    switch (type->code) {
    case DataTypeHandler::Int8:
    case DataTypeHandler::Int16:
    case DataTypeHandler::Int24:
    case DataTypeHandler::Int32:
    case DataTypeHandler::Int40:
    case DataTypeHandler::Int48:
    case DataTypeHandler::Int56:
        // Sign-extend from the type's width.
        return static_cast<int64_t>(raw << (64 - bits)) >> (64 - bits);
    case DataTypeHandler::Bool:
    case DataTypeHandler::Uint8:
    case DataTypeHandler::Uint16:
    case DataTypeHandler::Uint24:
    case DataTypeHandler::Uint32:
    case DataTypeHandler::Uint40:
    case DataTypeHandler::Uint48:
    case DataTypeHandler::Uint56:
    case DataTypeHandler::Int64:
    case DataTypeHandler::Uint64:
        // Narrower unsigned values always fit. A Uint64 of 2^63 or more comes out negative with
        // the same bits, which myexecute_d turns back by a cast.
        return static_cast<int64_t>(raw);
    // Floating-point types land here too; the empty result is what sends myexecute_d on to its
    // Float and Double branches.
    default:
        return std::nullopt;
    }
}

}  // namespace

std::string registerOptionsInfo(bool withEmergency)
{
    // The emergency option's name is one column wider, so its table is.
    const char *wide = withEmergency ? " " : "";
    std::stringstream text;
    text << "Command-specific options:" << std::endl
         << "  --alias    " << wide << "-a <alias>" << std::endl
         << "  --position " << wide << "-p <pos>    Slave selection. See the help of" << std::endl
         << "             " << wide << "            the 'slaves' command." << std::endl
         << "  --type     " << wide << "-t <type>   Data type (see above)." << std::endl;
    if (withEmergency)
        text << "  --emergency -e          Send as emergency request." << std::endl;
    return text.str();
}

uint16_t registerAddress(const std::string &text)
{
    const std::optional<uint16_t> address = argumentNumber<uint16_t>(text);
    if (!address) {
        std::stringstream message;
        message << "Invalid address '" << text << "'!";
        throw InvalidUsageException(message);
    }
    return *address;
}

// Returns a reference, so callers need no null check. Leaving out the type is not handled here:
// read tests for an empty name first.
const DataTypeHandler::DataType &registerDataType(const std::string &name)
{
    const DataTypeHandler::DataType *type = DataTypeHandler::findDataType(name);
    if (type == nullptr) {
        std::stringstream message;
        message << "Invalid data type '" << name << "'!";
        throw InvalidUsageException(message);
    }
    return *type;
}

// The sum is formed in 64 bits, so a 32-bit size cannot wrap it around. 0xfff0 plus 15 is 0xffff
// and passes; 0xfff0 plus 16 is refused.
void requireRegisterRange(uint16_t address, uint64_t size)
{
    if (address + size > 0xffff) {
        std::stringstream message;
        message << "Address and size exceeding 64k!";
        throw InvalidUsageException(message);
    }
}

CommandRegRead::CommandRegRead() : Command("reg_read", "Output a slave's register contents.") {}

std::string CommandRegRead::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << helpHeading(binaryBaseName, "<ADDRESS> [SIZE]") << std::endl
         << "This command requires a single slave to be selected." << std::endl
         << std::endl
         << "Arguments:" << std::endl
         << "  ADDRESS is the register address. Must" << std::endl
         << "          be an unsigned 16 bit number." << std::endl
         << "  SIZE    is the number of bytes to read and must also be" << std::endl
         << "          an unsigned 16 bit number. ADDRESS plus SIZE" << std::endl
         << "          may not exceed 64k. The size is ignored (and" << std::endl
         << "          can be omitted), if a selected data type" << std::endl
         << "          implies a size." << std::endl
         << std::endl
         << typeInfo() << std::endl
         << registerOptionsInfo(false) << std::endl
         << numericInfo();
    return text.str();
}

CommandRegRead::Range CommandRegRead::read(const StringVector &args)
{
    if (args.size() != 1 && args.size() != 2) {
        std::stringstream message;
        message << "'" << getName() << "' takes one or two arguments!";
        throwInvalidUsageException(message);
    }
    const uint16_t address = registerAddress(args[0]);
    uint32_t size = 0;
    if (args.size() == 2) {
        // Parsed as 32 bits, wider than the documented 16, which leaves the 64k limit to
        // requireRegisterRange and its own message.
        const std::optional<uint32_t> given = argumentNumber<uint32_t>(args[1]);
        if (!given) {
            std::stringstream message;
            message << "Invalid size '" << args[1] << "'!";
            throwInvalidUsageException(message);
        }
        // Refused here because further down a size of 0 stands for "not given".
        if (*given == 0) {
            std::stringstream message;
            message << "Length may not be zero!";
            throwInvalidUsageException(message);
        }
        size = *given;
    }

    Range range;
    // A type with a size of its own overrides the SIZE argument: int16 with SIZE 8 reads 2 bytes.
    // A type without one leaves the given size in force.
    if (!getDataType().empty()) {
        range.type = &registerDataType(getDataType());
        if (range.type->size != 0)
            size = range.type->size;
    }
    if (size == 0) {
        std::stringstream message;
        message << "The size argument is mandatory, if no datatype is " << std::endl
                << "specified, or the datatype does not imply a size!";
        throwInvalidUsageException(message);
    }
    // Has to follow the choice of type, since only then is the final size known.
    requireRegisterRange(address, size);

    MasterDevice device(getSingleMasterIndex());
    device.open(MasterDevice::ReadOnly);
    const ec_ioctl_slave_t slave = singleSlave(device);

    // The buffer gets its full size before the request takes its address; resizing it later could
    // move it and leave request.data pointing at freed memory.
    range.data.assign(size, 0);
    ec_ioctl_slave_reg_t request;
    std::memset(static_cast<void *>(&request), 0, sizeof request);
    request.slave_position = slave.position;
    request.emergency = 0;
    request.address = address;
    request.size = size;
    request.data = range.data.data();
    device.readReg(&request);
    return range;
}

void CommandRegRead::execute(const StringVector &args)
{
    const Range range = read(args);
    std::stringstream text;
    // Formatting goes into a local stream first, so when outputData finds that the size does not
    // suit the type, the command fails with nothing printed.
    try {
        outputData(text, range.type, range.data.data(), static_cast<unsigned int>(range.data.size()));
    } catch (const SizeException &e) {
        throwCommandException(e.what());
    }
    std::cout << text.str() << std::flush;
}

// Yields -1 when no type was given or the type is not an integer type, for example Float; the
// registers have been read by then all the same.
int64_t CommandRegRead::myexecute_i(const StringVector &args)
{
    const Range range = read(args);
    return integerValue(range.type, range.data).value_or(-1);
}

double CommandRegRead::myexecute_d(const StringVector &args)
{
    const Range range = read(args);
    if (const std::optional<int64_t> integer = integerValue(range.type, range.data)) {
        // Without the cast back to unsigned, eight bytes of 0xff would give -1.0 instead of about
        // 1.8e19.
        if (range.type->code == Uint64)
            return static_cast<double>(static_cast<uint64_t>(*integer));
        return static_cast<double>(*integer);
    }
    if (range.type != nullptr && range.type->code == Float && range.data.size() >= 4) {
        // The bits are copied with memcpy because reading them through a converted pointer would
        // break the aliasing rules. Bytes 00 00 80 3f form 0x3f800000, which is 1.0.
        const auto bits = static_cast<uint32_t>(littleEndianValue(range.data, 4));
        float single;
        std::memcpy(&single, &bits, sizeof single);
        return single;
    }
    if (range.type != nullptr && range.type->code == Double && range.data.size() >= 8) {
        const uint64_t bits = littleEndianValue(range.data, 8);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Reached without a type, or with one that is neither an integer type nor Float or Double.
    return -1.0;
}
