/*
 * Converts values between text and little-endian bytes, driven by one table of named data types.
 * findDataType picks a row by name or code; interpretAsType turns text into bytes for writing,
 * outputData turns received bytes into text. Both choose their branch by the row's code and handle
 * numbers through the little-endian helpers, so the result does not depend on the host's byte
 * order. Input and output do not cover the same types: the sign-and-magnitude types can be printed
 * but not entered.
 */
#include "ecatserver/DataTypeHandler.h"

#include "ecatserver/ArgumentNumber.h"

#include <cstring>
#include <iomanip>
#include <ios>
#include <locale>
#include <sstream>

// Size 0 marks a type of variable length. The row with the null name ends both findDataType loops
// and must stay last.
const DataTypeHandler::DataType DataTypeHandler::dataTypes[kTypeCount + 1] = {
    {"bool", 0x0001, 1},
    {"int8", 0x0002, 1},
    {"int16", 0x0003, 2},
    {"int32", 0x0004, 4},
    {"uint8", 0x0005, 1},
    {"uint16", 0x0006, 2},
    {"uint32", 0x0007, 4},
    {"float", 0x0008, 4},
    {"string", 0x0009, 0},
    {"octet_string", 0x000a, 0},
    {"unicode_string", 0x000b, 0},
    {"int24", 0x0010, 3},
    {"double", 0x0011, 8},
    {"int40", 0x0012, 5},
    {"int48", 0x0013, 6},
    {"int56", 0x0014, 7},
    {"int64", 0x0015, 8},
    {"uint24", 0x0016, 3},
    {"uint40", 0x0018, 5},
    {"uint48", 0x0019, 6},
    {"uint56", 0x001a, 7},
    {"uint64", 0x001b, 8},
    {"sm8", 0xfffb, 1},
    {"sm16", 0xfffc, 2},
    {"sm32", 0xfffd, 4},
    {"sm64", 0xfffe, 8},
    {"raw", 0xffff, 0},
    {nullptr, 0, 0},
};

namespace {

// soe_write catches this exception type to report an invalid value argument.
[[noreturn]] void valueFailure(const char *message)
{
    throw std::ios_base::failure(message);
}

/// An integer of the reading type T, as the argument helper reads it.
template <typename T>
T readInteger(const std::string &text)
{
    const std::optional<T> value = argumentNumber<T>(text);
    if (!value)
        valueFailure("Invalid value");
    return *value;
}

/// A floating-point number in decimal notation; leading blanks are skipped, text after it ignored.
template <typename T>
T readFloating(const std::string &text)
{
    std::istringstream in(text);
    // The classic locale fixes the dot as decimal point, whatever the global locale is.
    in.imbue(std::locale::classic());
    T value{};
    in >> value;
    // Text that does not start with a number sets the fail bit, and so does a value beyond T's
    // range, such as 1e999 for a double.
    if (in.fail())
        valueFailure("Invalid value");
    return value;
}

/// Reads a number of type T and checks it against [low, high].
template <typename T>
T readBounded(const std::string &text, T low, T high)
{
    // T has to be wider than the stored byte, so that 300 arrives here as 300 and is refused
    // instead of being cut to 44.
    const T value = readInteger<T>(text);
    if (value < low || value > high)
        valueFailure("Value out of range");
    return value;
}

// Writes the lowest size bytes, lowest first: 0x1234 with size 2 becomes 34 12. Higher bytes are
// dropped, and size may be 8 at most, as a shift by 64 bits is undefined.
void storeLittleEndian(uint64_t value, void *target, unsigned int size)
{
    auto *bytes = static_cast<uint8_t *>(target);
    for (unsigned int i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Undoes storeLittleEndian. The bits above size bytes stay zero, so a signed value gets its sign
// back when the caller casts to the type's own width.
uint64_t loadLittleEndian(const void *data, unsigned int size)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    uint64_t value = 0;
    for (unsigned int i = 0; i < size; ++i)
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return value;
}

/// "0x" and the pattern in hexadecimal, zero-padded to width, a blank, the value in decimal, a line end.
template <typename Pattern, typename Value>
void writeHexAndDecimal(std::ostream &out, Pattern pattern, int width, Value value)
{
    // The width covers the pattern alone, and the zero padding relies on the fill character
    // outputData has set. Pattern and Value must not be char-sized types, which a stream prints as
    // characters.
    out << "0x" << std::hex << std::setw(width) << pattern << " " << std::dec << value << std::endl;
}

/// The value of a sign-and-magnitude pattern whose sign is bit signBit.
int64_t signAndMagnitude(uint64_t raw, int signBit)
{
    // For 0x85 and bit 7 the sign mask is 0x80 and the magnitude 0x05, giving -5. Even with bit 63
    // the magnitude fits into int64_t, so the negation cannot overflow; a set sign with magnitude
    // 0 gives 0.
    const uint64_t sign = uint64_t{1} << signBit;
    const uint64_t magnitude = raw & (sign - 1);
    return (raw & sign) ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

}  // namespace

const DataTypeHandler::DataType *DataTypeHandler::findDataType(const std::string &name)
{
    for (const DataType *type = dataTypes; type->name != nullptr; ++type) {
        if (name == type->name)
            return type;
    }
    return nullptr;
}

// Code 0 finds nothing, as the loop stops before looking at the end row's code.
const DataTypeHandler::DataType *DataTypeHandler::findDataType(uint16_t code)
{
    for (const DataType *type = dataTypes; type->name != nullptr; ++type) {
        if (type->code == code)
            return type;
    }
    return nullptr;
}

std::string DataTypeHandler::typeInfo()
{
    std::stringstream text;
    text << "These are valid data types to use with" << std::endl
         << "the --type option:" << std::endl
         << "  bool," << std::endl
         << "  int8, int16, int32, int64," << std::endl
         << "  uint8, uint16, uint32, uint64," << std::endl
         << "  float, double," << std::endl
         << "  string, octet_string, unicode_string." << std::endl
         << "For sign-and-magnitude coding, use the following types:" << std::endl
         << "  sm8, sm16, sm32, sm64" << std::endl;
    return text.str();
}

// Returns the number of bytes written to target. targetSize is compared for the string types
// alone; for the numbers target must hold type.size bytes. Text that cannot be read or is out of
// range throws std::ios_base::failure, an overlong string SizeException, and a type without an
// input form std::runtime_error.
unsigned int DataTypeHandler::interpretAsType(const DataType &type, const std::string &text, void *target,
                                              unsigned int targetSize)
{
    unsigned int dataSize = type.size;
    switch (type.code) {
    case Bool:
        storeLittleEndian(static_cast<uint16_t>(readBounded<int16_t>(text, 0, 1)), target, 1);
        break;
    case Int8:
        // -128 passes through uint16_t as 0xff80, of which the one stored byte is 0x80.
        storeLittleEndian(static_cast<uint16_t>(readBounded<int16_t>(text, -128, 127)), target, 1);
        break;
    case Int16:
        storeLittleEndian(static_cast<uint16_t>(readInteger<int16_t>(text)), target, 2);
        break;
    case Int32:
        storeLittleEndian(static_cast<uint32_t>(readInteger<int32_t>(text)), target, 4);
        break;
    case Int64:
        storeLittleEndian(static_cast<uint64_t>(readInteger<int64_t>(text)), target, 8);
        break;
    case Uint8:
        storeLittleEndian(readBounded<uint16_t>(text, 0, 255), target, 1);
        break;
    case Uint16:
        storeLittleEndian(readInteger<uint16_t>(text), target, 2);
        break;
    case Uint32:
        storeLittleEndian(readInteger<uint32_t>(text), target, 4);
        break;
    case Uint64:
        storeLittleEndian(readInteger<uint64_t>(text), target, 8);
        break;
    case Float: {
        const float value = readFloating<float>(text);
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        storeLittleEndian(bits, target, 4);
        break;
    }
    case Double: {
        const double value = readFloating<double>(text);
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        storeLittleEndian(bits, target, 8);
        break;
    }
    case String:
    case OctetString:
    case UnicodeString:
        if (text.size() > targetSize) {
            std::stringstream message;
            message << "String too large (" << text.size() << " > " << targetSize << ")";
            throw SizeException(message.str());
        }
        // The text's own length is returned, without a terminating zero; text exactly as long as
        // the target still fits.
        dataSize = static_cast<unsigned int>(text.size());
        // memcpy needs valid pointers even for zero bytes, so an empty string skips it.
        if (dataSize != 0)
            std::memcpy(target, text.data(), dataSize);
        break;
    case Int24:
    case Int40:
    case Int48:
    case Int56:
    case Uint24:
    case Uint40:
    case Uint48:
    case Uint56: {
        std::stringstream message;
        message << "Non-native integer type " << type.name << " is not yet implemented.";
        throw std::runtime_error(message.str());
    }
    case Sm8:
    case Sm16:
    case Sm32:
    case Sm64:
        throw std::runtime_error("Sign-and-magitude types not yet implemented for input direction.");
    default: {
        // The raw type ends here as well: it has a table row but no text form to read.
        std::stringstream message;
        message << "Unknown data type 0x" << std::hex << type.code;
        throw std::runtime_error(message.str());
    }
    }
    return dataSize;
}

void DataTypeHandler::requireDataSize(const DataType &type, unsigned int dataSize)
{
    if (type.size != 0 && type.size != dataSize) {
        std::stringstream message;
        message << "Data type mismatch. Expected " << type.name << " with " << type.size << " byte, but got "
                << dataSize << " byte.";
        throw SizeException(message.str());
    }
}

void DataTypeHandler::outputData(std::ostream &out, const DataType *type, const void *data, unsigned int dataSize)
{
    // This check must come before the bytes are loaded below: loading reads type->size bytes,
    // which a shorter answer would not have delivered.
    if (type != nullptr)
        requireDataSize(*type, dataSize);
    out.fill('0');

    const uint64_t raw = type != nullptr && type->size != 0 ? loadLittleEndian(data, type->size) : 0;
    // No named row has code 0, so a missing type falls to the default branch and prints raw bytes.
    switch (type != nullptr ? type->code : 0) {
    case Bool:
    case Int8: {
        // The hex pattern shows the value widened to 32 bits, and the width 2 is a minimum: byte
        // 0x05 prints "0x05 5", byte 0xff "0xffffffff -1".
        const int32_t value = static_cast<int8_t>(raw);
        writeHexAndDecimal(out, static_cast<uint32_t>(value), 2, value);
        break;
    }
    case Int16:
        writeHexAndDecimal(out, static_cast<uint16_t>(raw), 4, static_cast<int16_t>(raw));
        break;
    case Int32:
        writeHexAndDecimal(out, static_cast<uint32_t>(raw), 8, static_cast<int32_t>(raw));
        break;
    case Int64:
        writeHexAndDecimal(out, raw, 16, static_cast<int64_t>(raw));
        break;
    case Uint8:
        writeHexAndDecimal(out, static_cast<unsigned int>(raw), 2, static_cast<unsigned int>(raw));
        break;
    case Uint16:
        writeHexAndDecimal(out, static_cast<uint16_t>(raw), 4, static_cast<uint16_t>(raw));
        break;
    case Uint32:
        writeHexAndDecimal(out, static_cast<uint32_t>(raw), 8, static_cast<uint32_t>(raw));
        break;
    case Uint64:
        writeHexAndDecimal(out, raw, 16, raw);
        break;
    case Float: {
        const auto bits = static_cast<uint32_t>(raw);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        out << value << std::endl;
        break;
    }
    case Double: {
        double value;
        std::memcpy(&value, &raw, sizeof value);
        out << value << std::endl;
        break;
    }
    case String:
    case UnicodeString:
        out << std::string(static_cast<const char *>(data), dataSize) << std::endl;
        break;
    case OctetString:
        // Octets go out unchanged and without a line end, so the output has exactly the bytes
        // read.
        out << std::string(static_cast<const char *>(data), dataSize) << std::flush;
        break;
    case Sm8: {
        // The hex part is widened as for int8, while the decimal part comes from the unwidened
        // byte: 0x85 prints "0xffffff85 -5".
        const int32_t widened = static_cast<int8_t>(raw);
        writeHexAndDecimal(out, static_cast<uint32_t>(widened), 2, signAndMagnitude(raw, 7));
        break;
    }
    case Sm16:
        writeHexAndDecimal(out, static_cast<uint16_t>(raw), 4, signAndMagnitude(raw, 15));
        break;
    case Sm32:
        writeHexAndDecimal(out, static_cast<uint32_t>(raw), 8, signAndMagnitude(raw, 31));
        break;
    case Sm64:
        writeHexAndDecimal(out, raw, 16, signAndMagnitude(raw, 63));
        break;
    default:
        // Integer types without a branch of their own, such as int24 and uint40, are printed this
        // way too.
        printRawData(out, static_cast<const uint8_t *>(data), dataSize);
        break;
    }
}

void DataTypeHandler::printRawData(std::ostream &out, const uint8_t *data, unsigned int size)
{
    out << std::hex << std::setfill('0');
    for (unsigned int i = 0; i < size; ++i) {
        // Bytes 01 ff print as "0x01 0xff"; with size 0 just the line end is written.
        if (i != 0)
            out << " ";
        out << "0x" << std::setw(2) << static_cast<unsigned int>(data[i]);
    }
    out << std::endl;
}
