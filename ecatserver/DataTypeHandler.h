// The data types of values on the bus: the CoE basic types of an object dictionary and the tool's own
// sign-and-magnitude and raw types, with the conversion of an argument text into the byte image of a
// value and the formatting of a byte image for output.
//
// A byte image holds numbers little-endian at the width of their type, floating-point values in IEEE 754
// single or double precision, and texts as their characters without a terminating zero.  Nothing here
// has state; every operation reads only the constant type table.
#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>

class DataTypeHandler {
public:
    /// One type: its name as the --type option spells it, its CoE code and the size of a value in bytes
    /// (0 for the types of variable length).
    struct DataType {
        const char *name;
        uint16_t code;
        uint32_t size;
    };

    /// The codes of the table's types (CoE basic data types; 0xfffb to 0xffff are the tool's own).
    enum TypeCode : uint16_t {
        Bool = 0x0001,
        Int8 = 0x0002,
        Int16 = 0x0003,
        Int32 = 0x0004,
        Uint8 = 0x0005,
        Uint16 = 0x0006,
        Uint32 = 0x0007,
        Float = 0x0008,
        String = 0x0009,
        OctetString = 0x000a,
        UnicodeString = 0x000b,
        Int24 = 0x0010,
        Double = 0x0011,
        Int40 = 0x0012,
        Int48 = 0x0013,
        Int56 = 0x0014,
        Int64 = 0x0015,
        Uint24 = 0x0016,
        Uint40 = 0x0018,
        Uint48 = 0x0019,
        Uint56 = 0x001a,
        Uint64 = 0x001b,
        Sm8 = 0xfffb,
        Sm16 = 0xfffc,
        Sm32 = 0xfffd,
        Sm64 = 0xfffe,
        Raw = 0xffff,
    };

    /// A text longer than its buffer, or a byte image whose size is not its type's.
    class SizeException : public std::runtime_error {
    public:
        explicit SizeException(const std::string &message) : std::runtime_error(message) {}
    };

    /// Rows of the type table, not counting the row that ends it.
    static constexpr int kTypeCount = 27;
    /// The type table, ended by a row without a name.
    static const DataType dataTypes[kTypeCount + 1];

    DataTypeHandler() = default;

    /// The type of that name (case matters), or nullptr.
    static const DataType *findDataType(const std::string &name);
    /// The type of that CoE code, or nullptr.
    static const DataType *findDataType(uint16_t code);

    /// The help text on the --type option.
    static std::string typeInfo();

    /// Converts a text into the byte image of a value of the type at target and returns its size in
    /// bytes.  Integers take their base from the prefix ("0x" hexadecimal, a leading "0" octal, else
    /// decimal) and ignore text after the number; floating-point values are decimal.  The target holds
    /// at least targetSize bytes, and at least the type's size for a numeric type; a text type takes
    /// the whole text, at most targetSize characters.
    /// Throws std::ios_base::failure for a text that holds no number of the type or one out of its
    /// range, SizeException for a text longer than targetSize, and std::runtime_error for the types
    /// that have no input conversion (24- to 56-bit integers, sign-and-magnitude, raw).
    static unsigned int interpretAsType(const DataType &type, const std::string &text, void *target,
                                        unsigned int targetSize);

    /// Writes one value: numbers as zero-padded hexadecimal and decimal, floating-point numbers and
    /// texts as they are, other types (or no type) as raw bytes.  Sets the stream's fill character
    /// to '0'.  Throws SizeException when a type of fixed size meets a data size other than its own.
    static void outputData(std::ostream &out, const DataType *type, const void *data, unsigned int dataSize);

    /// Writes the bytes as "0x.." separated by blanks and a line end; leaves the stream hexadecimal.
    static void printRawData(std::ostream &out, const uint8_t *data, unsigned int size);

    /// Throws the SizeException "Data type mismatch. ..." when the type has a fixed size other than
    /// dataSize.
    static void requireDataSize(const DataType &type, unsigned int dataSize);
};
