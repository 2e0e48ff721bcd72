// Data types: the table and its look-ups, values from argument texts, and values written out.
#include "ecatserver/DataTypeHandler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ios>
#include <sstream>
#include <vector>

namespace {

using Type = DataTypeHandler::DataType;

// Tests the data type table and the conversions built on it, from argument text to bytes and from
// bytes to printed text. Rows are found by name or by code, and the conversions then work from the
// row's code and size. The helper here turns an unknown name into an exception, so a typing
// mistake in a test is not passed on as a null pointer, which the output function would accept as
// "no type". Buffers with a known fill pattern reveal writes past a value, and failures are told
// apart by exception class and message.
const Type &type(const char *name)
{
    const Type *found = DataTypeHandler::findDataType(std::string(name));
    if (found == nullptr)
        throw std::logic_error(std::string("no type ") + name);
    return *found;
}

TEST(DataTypeHandlerTest, TableAndLookUps)
{
    int rows = 0;
    // The table ends with a row whose name is null; that row is not part of kTypeCount. Code that
    // walks the table depends on it.
    while (DataTypeHandler::dataTypes[rows].name != nullptr)
        ++rows;
    EXPECT_EQ(rows, DataTypeHandler::kTypeCount);
    EXPECT_EQ(DataTypeHandler::dataTypes[rows].code, 0);
    EXPECT_EQ(DataTypeHandler::dataTypes[rows].size, 0u);

    // Every row is found by its name and by its code.
    for (int k = 0; k < rows; ++k) {
        const Type &row = DataTypeHandler::dataTypes[k];
        // Compares addresses, not contents. If two rows shared a name or a code, a search for the
        // later one would return the earlier row and fail here.
        EXPECT_EQ(DataTypeHandler::findDataType(std::string(row.name)), &row) << row.name;
        EXPECT_EQ(DataTypeHandler::findDataType(row.code), &row) << row.name;
    }

    // A sample of fixed values, since the loop above would also accept a table with wrong codes or
    // sizes. Size 0 means that the type has no fixed length.
    const struct {
        const char *name;
        uint16_t code;
        uint32_t size;
    } rowsByName[] = {{"bool", 0x0001, 1},   {"uint16", 0x0006, 2},  {"string", 0x0009, 0}, {"int24", 0x0010, 3},
                      {"double", 0x0011, 8}, {"uint40", 0x0018, 5},  {"uint64", 0x001b, 8}, {"sm8", 0xfffb, 1},
                      {"sm64", 0xfffe, 8},   {"raw", 0xffff, 0}};
    for (const auto &row : rowsByName) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(type(row.name).code, row.code);
        EXPECT_EQ(type(row.name).size, row.size);
    }

    // Names are matched exactly, including case.
    EXPECT_EQ(DataTypeHandler::findDataType(std::string("UINT16")), nullptr);
    EXPECT_EQ(DataTypeHandler::findDataType(std::string("")), nullptr);
    EXPECT_EQ(DataTypeHandler::findDataType(uint16_t{0x0017}), nullptr);
    // Zero is the code of the closing row, which must not be returned as a type.
    EXPECT_EQ(DataTypeHandler::findDataType(uint16_t{0}), nullptr);
}

TEST(DataTypeHandlerTest, TypeInfo)
{
    // The help lists fewer types than the table holds: int24, uint40 and raw, for example, can be
    // found by name but are not mentioned.
    EXPECT_EQ(DataTypeHandler::typeInfo(),
              "These are valid data types to use with\n"
              "the --type option:\n"
              "  bool,\n"
              "  int8, int16, int32, int64,\n"
              "  uint8, uint16, uint32, uint64,\n"
              "  float, double,\n"
              "  string, octet_string, unicode_string.\n"
              "For sign-and-magnitude coding, use the following types:\n"
              "  sm8, sm16, sm32, sm64\n");
}

/// The bytes a conversion writes into a buffer of 0xcc bytes, with its result.
struct Converted {
    // The byte count returned by the conversion, not the length of the vector below.
    unsigned int size;
    // The entire buffer, including the untouched bytes behind the value, so tests can check where
    // writing stopped.
    std::vector<uint8_t> bytes;
};

Converted convert(const char *typeName, const std::string &text, unsigned int targetSize = 16)
{
    // At least 12 bytes, and always four more than the conversion is told about. With a target
    // size of 1024 the buffer has 1028 bytes, and whatever was not written still reads 0xcc.
    std::vector<uint8_t> buffer(std::max(targetSize, 8u) + 4, 0xcc);
    Converted converted;
    converted.size = DataTypeHandler::interpretAsType(type(typeName), text, buffer.data(), targetSize);
    converted.bytes = buffer;
    return converted;
}

TEST(DataTypeHandlerTest, NumbersFromText)
{
    const struct {
        const char *type;
        const char *text;
        // Least significant byte first: 0x1A as uint16 is {0x1a, 0x00}. The length of this list is
        // also the size the conversion must return.
        std::vector<uint8_t> bytes;
    } table[] = {
        {"bool", "1", {0x01}},
        {"bool", "0", {0x00}},
        {"int8", "-128", {0x80}},
        {"int8", "0x7f", {0x7f}},
        {"uint8", "0xff", {0xff}},
        {"uint16", "0x1A", {0x1a, 0x00}},
        {"uint16", "0X1a", {0x1a, 0x00}},
        {"uint16", "010", {0x08, 0x00}},   // a leading zero is octal
        {"uint16", "  65535", {0xff, 0xff}},
        {"int16", "-2", {0xfe, 0xff}},
        {"int32", "12abc", {0x0c, 0x00, 0x00, 0x00}},   // text after the number is ignored
        {"int32", "-0x80000000", {0x00, 0x00, 0x00, 0x80}},
        {"uint32", "4294967295", {0xff, 0xff, 0xff, 0xff}},
        {"int64", "-1", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
        {"uint64", "0x0123456789abcdef", {0xef, 0xcd, 0xab, 0x89, 0x67, 0x45, 0x23, 0x01}},
        {"float", "1.5", {0x00, 0x00, 0xc0, 0x3f}},
        {"float", " -2e0x", {0x00, 0x00, 0x00, 0xc0}},
        {"double", "2.5", {0, 0, 0, 0, 0, 0, 0x04, 0x40}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(std::string(row.type) + " '" + row.text + "'");
        // Leading spaces are skipped and reading stops at the first character that does not belong
        // to the number, so " -2e0x" is the float -2.0.
        const Converted converted = convert(row.type, row.text);
        EXPECT_EQ(converted.size, row.bytes.size());
        EXPECT_EQ(std::vector<uint8_t>(converted.bytes.begin(), converted.bytes.begin() + row.bytes.size()), row.bytes);
        // The first byte after the value must still hold the fill pattern, which shows that a
        // uint8, for instance, was not written as a wider integer.
        EXPECT_EQ(converted.bytes[row.bytes.size()], 0xcc) << "nothing beyond the value";
    }
}

TEST(DataTypeHandlerTest, TextsThatGiveNoValueOfTheType)
{
    const struct {
        const char *type;
        const char *text;
        // Set for bool and the 8-bit types only: 200 for int8 is read as a number and then refused
        // by a range check. For wider types a value such as 65536 for uint16 already fails while
        // it is read.
        bool outOfRange;   // the "Value out of range" failure rather than a reading failure
    } table[] = {
        {"bool", "2", true},        {"bool", "-1", true},       {"int8", "200", true},    {"int8", "-129", true},
        {"uint8", "256", true},     {"int16", "40000", false},  {"uint16", "-1", false},  {"uint16", "65536", false},
        {"int32", "abc", false},    {"int32", "", false},       {"uint32", "0x100000000", false},
        {"int64", "9223372036854775808", false},                {"float", "1e39", false}, {"float", "nan", false},
        {"double", "x1", false},    {"double", "", false},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(std::string(row.type) + " '" + row.text + "'");
        try {
            convert(row.type, row.text);
            ADD_FAILURE() << "converted";
        } catch (const std::ios_base::failure &e) {
            if (row.outOfRange) {
                // Looks just at the start of the message, because the standard library may add its
                // own text after it.
                EXPECT_EQ(std::string(e.what()).rfind("Value out of range", 0), 0u) << e.what();
            }
        }
    }
}

TEST(DataTypeHandlerTest, TextTypesTakeTheWholeTextWithoutATerminatingZero)
{
    for (const char *name : {"string", "octet_string", "unicode_string"}) {
        SCOPED_TRACE(name);
        // The space belongs to the result, so the text is taken as a whole and not read word by
        // word like a number.
        const Converted converted = convert(name, "ab cd", 1024);
        EXPECT_EQ(converted.size, 5u);
        EXPECT_EQ(std::string(converted.bytes.begin(), converted.bytes.begin() + 5), "ab cd");
        // No terminating zero is stored; the length is known from the returned size alone.
        EXPECT_EQ(converted.bytes[5], 0xcc);
        // An empty text is a valid value of 0 bytes here, whereas it is a failure for the number
        // types.
        EXPECT_EQ(convert(name, "", 1024).size, 0u);
    }
    // A text that fills the target exactly is accepted, as no room is needed for a terminator; one
    // character more raises the size exception.
    EXPECT_EQ(convert("string", std::string(1024, 'x'), 1024).size, 1024u);
    try {
        convert("string", std::string(1025, 'x'), 1024);
        ADD_FAILURE() << "converted";
    } catch (const DataTypeHandler::SizeException &e) {
        EXPECT_STREQ(e.what(), "String too large (1025 > 1024)");
    }
}

TEST(DataTypeHandlerTest, TypesWithoutInputConversion)
{
    const struct {
        // These types are in the table and can be named by a user, but have no conversion from
        // text. The failure thus comes from the conversion and not from the look-up.
        const char *type;
        const char *message;
    } table[] = {
        {"int24", "Non-native integer type int24 is not yet implemented."},
        {"uint56", "Non-native integer type uint56 is not yet implemented."},
        {"sm8", "Sign-and-magitude types not yet implemented for input direction."},
        {"sm16", "Sign-and-magitude types not yet implemented for input direction."},
        {"raw", "Unknown data type 0xffff"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.type);
        // The order of the handlers matters: std::ios_base::failure derives from
        // std::runtime_error, so the general handler would swallow it if it stood first.
        try {
            convert(row.type, "1");
            ADD_FAILURE() << "converted";
        } catch (const DataTypeHandler::SizeException &) {
            ADD_FAILURE() << "a size failure";
        } catch (const std::ios_base::failure &) {
            ADD_FAILURE() << "a value failure";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
    // A row built by hand with a code the table lacks. The conversion goes by the code, so neither
    // the name nor the size of 2 helps it, and the message shows the code without padding.
    const DataTypeHandler::DataType unknown{"odd", 0x0017, 2};
    uint8_t target[4];
    try {
        DataTypeHandler::interpretAsType(unknown, "1", target, sizeof target);
        ADD_FAILURE() << "converted";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Unknown data type 0x17");
    }
}

// Accepts a null type, which stands for bytes of unknown type.
std::string output(const Type *type, const std::vector<uint8_t> &bytes)
{
    std::ostringstream out;
    DataTypeHandler::outputData(out, type, bytes.data(), static_cast<unsigned int>(bytes.size()));
    return out.str();
}

// Goes through the look-up by name, so a misspelled type throws instead of being printed as raw
// bytes.
std::string output(const char *typeName, const std::vector<uint8_t> &bytes)
{
    return output(&type(typeName), bytes);
}

TEST(DataTypeHandlerTest, ValuesWrittenOut)
{
    const struct {
        const char *type;
        std::vector<uint8_t> bytes;
        // A std::string and not a character pointer, because the unicode_string row contains a
        // zero byte and needs its length of 4 given explicitly.
        std::string text;
    } table[] = {
        {"bool", {0x01}, "0x01 1\n"},
        {"int8", {0xff}, "0xffffffff -1\n"},
        {"int8", {0x05}, "0x05 5\n"},
        {"int16", {0xff, 0xff}, "0xffff -1\n"},
        {"int16", {0xfe, 0xff}, "0xfffe -2\n"},
        {"int16", {0x34, 0x12}, "0x1234 4660\n"},
        {"int32", {0xfb, 0xff, 0xff, 0xff}, "0xfffffffb -5\n"},
        {"int64", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, "0xffffffffffffffff -1\n"},
        {"uint8", {0x05}, "0x05 5\n"},
        {"uint16", {0x37, 0x02}, "0x0237 567\n"},
        {"uint32", {0xff, 0xff, 0xff, 0xff}, "0xffffffff 4294967295\n"},
        {"uint64", {0x01, 0, 0, 0, 0, 0, 0, 0x80}, "0x8000000000000001 9223372036854775809\n"},
        {"float", {0x00, 0x00, 0xc0, 0x3f}, "1.5\n"},
        {"float", {0xdb, 0x0f, 0x49, 0x40}, "3.14159\n"},
        {"double", {0, 0, 0, 0, 0, 0, 0x04, 0x40}, "2.5\n"},
        {"double", {0x00, 0x00, 0x00, 0x00, 0x80, 0x84, 0x2e, 0x41}, "1e+06\n"},
        {"string", {'S', 'I', 'M'}, "SIM\n"},
        {"unicode_string", {'a', 0, 'b'}, std::string("a\0b\n", 4)},
        {"octet_string", {'a', 'b'}, "ab"},
        {"sm8", {0x85}, "0xffffff85 -5\n"},
        {"sm8", {0x05}, "0x05 5\n"},
        {"sm16", {0x05, 0x80}, "0x8005 -5\n"},
        {"sm32", {0x07, 0x00, 0x00, 0x80}, "0x80000007 -7\n"},
        {"sm64", {0x07, 0, 0, 0, 0, 0, 0, 0x80}, "0x8000000000000007 -7\n"},
        {"int24", {0x01, 0x02, 0x03}, "0x01 0x02 0x03\n"},
        {"raw", {0x01, 0xab}, "0x01 0xab\n"},
        {"raw", {}, "\n"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.type);
        // The hexadecimal part shows the stored bits and the decimal part the value. Eight-bit
        // negatives are widened to 32 bits, so sm8 0x85 prints as 0xffffff85 with -5, the sign bit
        // plus magnitude 5. Floating-point values use the stream's six significant digits, which
        // turns a million into 1e+06.
        EXPECT_EQ(output(row.type, row.bytes), row.text);
    }
    // The cast selects the overload that takes a type pointer. With no type the bytes are listed
    // as for raw.
    EXPECT_EQ(output(static_cast<const Type *>(nullptr), {0x00, 0x10}), "0x00 0x10\n");
}

TEST(DataTypeHandlerTest, StreamStateAfterOutput)
{
    std::ostringstream out;
    DataTypeHandler::outputData(out, &type("int16"), "\x01\x00", 2);
    // Writing 26 afterwards exposes the number base left in the stream: it reads "26" in decimal
    // and "1a" in hexadecimal.
    out << 26;
    EXPECT_EQ(out.str(), "0x0001 1\n26") << "decimal after a number";
    // The fill character is not restored, so a caller that sets a field width later gets zeros as
    // padding unless it sets the fill itself.
    EXPECT_EQ(out.fill(), '0');

    std::ostringstream raw;
    DataTypeHandler::printRawData(raw, reinterpret_cast<const uint8_t *>("\x0f"), 1);
    raw << 26;
    // After raw bytes the stream stays in hexadecimal; a caller that goes on to print decimal
    // numbers has to switch back with std::dec.
    EXPECT_EQ(raw.str(), "0x0f\n1a") << "hexadecimal after raw bytes";
}

TEST(DataTypeHandlerTest, SizeMismatch)
{
    const struct {
        const char *type;
        unsigned int size;
        // The size must match exactly, so 9 bytes for a double are refused just like 2 for a
        // uint32. It applies to int24 as well, although that type is printed byte by byte.
        const char *message;
    } table[] = {
        {"uint32", 2, "Data type mismatch. Expected uint32 with 4 byte, but got 2 byte."},
        {"uint16", 1, "Data type mismatch. Expected uint16 with 2 byte, but got 1 byte."},
        {"double", 9, "Data type mismatch. Expected double with 8 byte, but got 9 byte."},
        {"int24", 0, "Data type mismatch. Expected int24 with 3 byte, but got 0 byte."},
    };
    // Longer than the largest size in the table, so even a conversion that skipped the size check
    // would read inside the vector.
    const std::vector<uint8_t> bytes(16, 0);
    for (const auto &row : table) {
        SCOPED_TRACE(row.type);
        std::ostringstream out;
        try {
            DataTypeHandler::outputData(out, &type(row.type), bytes.data(), row.size);
            ADD_FAILURE() << "written";
        } catch (const DataTypeHandler::SizeException &e) {
            EXPECT_STREQ(e.what(), row.message);
        }
        // The size is checked before anything is written, so a mismatch leaves no partial text in
        // the stream.
        EXPECT_EQ(out.str(), "");
    }
    // Types without a fixed size take any size.
    EXPECT_EQ(output("string", std::vector<uint8_t>(300, 'x')), std::string(300, 'x') + "\n");
}

}  // namespace
