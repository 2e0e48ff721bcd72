// "reg_read" and "reg_write" on the registers of simulated slaves.
#include "ecatserver/CommandRegRead.h"
#include "ecatserver/CommandRegWrite.h"

#include "sdo_fixture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

// Exercises reg_read and reg_write against the registers of the simulated default bus. The tests
// follow a request from its arguments to the bus: refusals that must come before the device opens,
// decoding of bytes by data type, printing, and writing of values or file contents. Expected bytes
// are placed or fetched directly in the simulated slaves, while the simulator's log shows what was
// requested. outcome() turns a failure into text, so that tables can list messages. Data files
// live in a directory that is made on first use and removed after the test.
class RegisterTest : public SdoTest {
protected:
    void SetUp() override { install(defaultSimulatedBus()); }

    /// Opens the simulated master saw.
    std::size_t opens() const
    {
        // The comparison yields 0 or 1, so the sum counts the open entries since the log was last
        // cleared.
        std::size_t count = 0;
        for (const SimLogEntry &entry : sim->log())
            count += entry.kind == SimLogEntry::Open;
        return count;
    }

    /// A new file of `size` bytes in the test's directory.
    std::string fileOf(std::size_t size, uint8_t fill = 0x5a)
    {
        // The directory is made with the first file, so tests without files leave no trace in
        // /tmp. mkdtemp replaces the X characters in place, which is why the pattern is a writable
        // array.
        if (dir.empty()) {
            char pattern[] = "/tmp/ecat-reg-XXXXXX";
            dir = mkdtemp(pattern);
        }
        // The running number gives each file of a test its own name, data0.bin, data1.bin and so
        // on, so several can exist at once.
        const std::string path = dir + "/data" + std::to_string(files++) + ".bin";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary) << std::string(size, static_cast<char>(fill));
        return path;
    }

    void TearDown() override
    {
        // dir is empty when the test made no file, and then there is nothing to remove.
        if (!dir.empty())
            std::system(("rm -rf '" + dir + "'").c_str());
        SdoTest::TearDown();
    }

    // Empty until the first fileOf() call; a test that uses it as a path has to make a file first.
    std::string dir;
    int files = 0;
};

/// The message of a failure, with "usage: " before a usage failure.
std::string outcome(const std::function<void()> &fn)
{
    // The handler for usage failures comes first, so that they get their prefix before the general
    // handler can take them. The prefix lets a table tell a wrong call from a failure of a file or
    // the device.
    try {
        fn();
    } catch (const InvalidUsageException &e) {
        return std::string("usage: ") + e.what();
    } catch (const std::exception &e) {
        return e.what();
    }
    // An empty text means that the function returned without throwing.
    return "";
}

TEST_F(RegisterTest, ArgumentsAreCheckedBeforeTheDeviceOpens)
{
    const std::string sizeMandatory = "usage: The size argument is mandatory, if no datatype is \n"
                                      "specified, or the datatype does not imply a size!";
    // Address and size must add up to less than 65536. So 0xfff0 with 16 bytes (65520 + 16 =
    // 65536) is refused, as is 0xfffe with the two bytes of a uint16. For a write the size comes
    // from the type: 0xfffd plus four bytes is 65537. The long string and the file that can't be
    // opened fail without being usage errors, so their messages have no prefix.
    const struct {
        bool write;
        std::vector<std::string> args;
        const char *type;
        const char *positions;
        bool emergency;
        std::string message;
    } table[] = {
        {false, {}, "", "1", false, "usage: 'reg_read' takes one or two arguments!"},
        {false, {"1", "2", "3"}, "", "1", false, "usage: 'reg_read' takes one or two arguments!"},
        {false, {"0x10000", "1"}, "", "1", false, "usage: Invalid address '0x10000'!"},
        {false, {"-1", "1"}, "", "1", false, "usage: Invalid address '-1'!"},
        {false, {"reg"}, "uint8", "1", false, "usage: Invalid address 'reg'!"},
        {false, {"0x300", "many"}, "", "1", false, "usage: Invalid size 'many'!"},
        {false, {"0x300", "0"}, "", "1", false, "usage: Length may not be zero!"},
        {false, {"0x300"}, "", "1", false, sizeMandatory},
        {false, {"0x300"}, "string", "1", false, sizeMandatory},
        {false, {"0x300", "2"}, "word", "1", false, "usage: Invalid data type 'word'!"},
        {false, {"0xfff0", "16"}, "", "1", false, "usage: Address and size exceeding 64k!"},
        {false, {"0xfffe"}, "uint16", "1", false, "usage: Address and size exceeding 64k!"},
        {true, {"0x300"}, "uint8", "1", false, "usage: 'reg_write' takes exactly two arguments!"},
        {true, {"0x300", "1", "2"}, "uint8", "1", false, "usage: 'reg_write' takes exactly two arguments!"},
        {true, {"0x1ffff", "1"}, "uint8", "1", false, "usage: Invalid address '0x1ffff'!"},
        {true, {"0x300", "256"}, "uint8", "1", false, "usage: Invalid value argument '256' for type 'uint8'!"},
        {true, {"0x300", "-129"}, "int8", "1", false, "usage: Invalid value argument '-129' for type 'int8'!"},
        {true, {"0x300", "1"}, "word", "1", false, "usage: Invalid data type 'word'!"},
        {true, {"0xffff", "1"}, "uint8", "1", false, "usage: Address and size exceeding 64k!"},
        {true, {"0xfffd", "0x1234"}, "uint32", "1", false, "usage: Address and size exceeding 64k!"},
        {true, {"0x300", std::string(1025, 'x')}, "string", "1", false, "String too large (1025 > 1024)"},
        {true, {"0x300", "/nonexistent/data.bin"}, "", "1", false, "Failed to open '/nonexistent/data.bin'!"},
        {true, {"0x300", "1"}, "uint8", "-", true, "usage: Invalid slave position '-' for an emergency request!"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.message);
        // Both commands are made anew for each row, so no setting of an earlier row can influence
        // the next.
        CommandRegRead reader;
        CommandRegWrite writer;
        Command &command = row.write ? static_cast<Command &>(writer) : static_cast<Command &>(reader);
        command.setMasters("0");
        command.setPositions(row.positions);
        command.setAliases("-");
        command.setDataType(row.type);
        command.setEmergency(row.emergency);
        EXPECT_EQ(outcome([&] { command.execute(row.args); }), row.message);
        // Reading has three entry points: one that prints, one that returns an integer and one
        // that returns a double. All three must refuse the same arguments with the same message.
        if (!row.write) {
            EXPECT_EQ(outcome([&] { reader.myexecute_i(row.args); }), row.message);
            EXPECT_EQ(outcome([&] { reader.myexecute_d(row.args); }), row.message);
        }
    }
    // Counted over the whole table: a single open by any row would show here.
    EXPECT_EQ(opens(), 0u);
}

TEST_F(RegisterTest, ReadsDecodeByTheDataType)
{
    // Values are little-endian: 0x34 0x12 is 0x1234, or 4660. The 24-bit rows test the sign:
    // 0x800000 is -8388608 as int24 and 8388608 as uint24. A uint64 of all ones wraps to -1 as an
    // integer but keeps its size as a double. The float types have no integer form and sm16 has no
    // number at all, which gives -1; an int64 of all ones gives -1 as well, as its real value.
    const struct {
        const char *type;
        std::vector<uint8_t> bytes;
        int64_t integer;
        double real;
    } table[] = {
        {"uint16", {0x34, 0x12}, 4660, 4660.0},
        {"int8", {0xf0}, -16, -16.0},
        {"uint8", {0xf0}, 240, 240.0},
        {"int8", {0x88}, -120, -120.0},
        {"bool", {0x01}, 1, 1.0},
        {"int16", {0xfe, 0xff}, -2, -2.0},
        {"uint32", {0x78, 0x56, 0x34, 0x12}, 305419896, 305419896.0},
        {"int32", {0xff, 0xff, 0xff, 0x80}, -2130706433, -2130706433.0},
        {"uint32", {0xff, 0xff, 0xff, 0xff}, 4294967295, 4294967295.0},
        {"int24", {0x00, 0x00, 0x80}, -8388608, -8388608.0},
        {"uint24", {0x00, 0x00, 0x80}, 8388608, 8388608.0},
        {"int64", std::vector<uint8_t>(8, 0xff), -1, -1.0},
        {"uint64", std::vector<uint8_t>(8, 0xff), -1, 18446744073709551615.0},
        {"float", {0x00, 0x00, 0xc0, 0x3f}, -1, 1.5},
        {"double", {0, 0, 0, 0, 0, 0, 0x04, 0x40}, -1, 2.5},
        {"sm16", {0x05, 0x80}, -1, -1.0},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.type);
        std::vector<uint8_t> bytes = row.bytes;
        bytes.resize(8, 0xee);   // what lies behind the value is no part of it
        setRegisters(1, 0x0130, bytes);
        CommandRegRead command;
        command.setMasters("0");
        command.setAliases("-");
        command.setPositions("1");
        command.setDataType(row.type);
        EXPECT_EQ(command.myexecute_i({"0x0130"}), row.integer);
        // The doubles are compared exactly, which works because reading and expectation round to
        // the same value.
        EXPECT_EQ(command.myexecute_d({"0x130", "7"}), row.real) << "the type's size replaces SIZE";
    }

    // A type without a size reads SIZE bytes, and no type gives no number.
    CommandRegRead command;
    command.setMasters("0");
    command.setAliases("-");
    command.setPositions("1");
    command.setDataType("string");
    EXPECT_EQ(command.myexecute_i({"0x130", "2"}), -1);
    command.setDataType("");
    EXPECT_EQ(command.myexecute_d({"0x130", "2"}), -1.0);

    // The last request is the one without a type. It was sent with the 2 bytes from SIZE although
    // the result was -1.0, so the missing number comes from the decoding, not from a skipped read.
    const auto reads = answeredRecords<ec_ioctl_slave_reg_t>(master_request::readReg);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.back().slave_position, 1);
    EXPECT_EQ(reads.back().address, 0x130);
    EXPECT_EQ(reads.back().size, 2u);
    EXPECT_EQ(reads.back().emergency, 0);
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(RegisterTest, ExecutePrintsTheRangeAsTheTypeOrAsRawBytes)
{
    // Fifteen bytes from 0xfff0 end at 0xfffe, the highest address a read can reach, since address
    // plus size must stay below 65536.
    std::vector<uint8_t> top;
    for (uint8_t b = 1; b <= 15; ++b)
        top.push_back(b);
    setRegisters(2, 0xfff0, top);
    // Two values side by side: the text at 0x10 and the bytes of 0x1234 at 0x12.
    setRegisters(2, 0x0010, {'O', 'K', 0x34, 0x12});

    // Numbers are printed in hex and decimal, a string as its characters, and untyped data as
    // separate bytes. The address "022" is octal because of its leading 0: 2 * 8 + 2 = 18, the
    // same register as 0x12.
    const struct {
        std::vector<std::string> args;
        const char *type;
        const char *text;
    } table[] = {
        {{"0xfff0", "15"}, "", "0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08 0x09 0x0a 0x0b 0x0c 0x0d 0x0e 0x0f\n"},
        {{"0x10", "2"}, "string", "OK\n"},
        {{"0x12"}, "uint16", "0x1234 4660\n"},
        {{"022", "2"}, "int16", "0x1234 4660\n"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.text);
        CommandRegRead command;
        command.setMasters("0");
        command.setAliases("-");
        command.setPositions("2");
        command.setDataType(row.type);
        EXPECT_EQ(output([&] { command.execute(row.args); }), row.text);
    }

    // One slave and one only.
    CommandRegRead command;
    command.setMasters("0");
    command.setAliases("-");
    command.setDataType("uint8");
    // The bus has three slaves, so these selections match all three, two and none; anything but
    // exactly one is refused.
    for (const char *positions : {"-", "0,1", "7"}) {
        command.setPositions(positions);
        const std::string count = std::string(positions) == "-" ? "3" : std::string(positions) == "7" ? "0" : "2";
        EXPECT_EQ(outcome([&] { command.execute({"0x300"}); }),
                  "usage: The slave selection matches " + count + " slaves. 'reg_read' requires a single slave.");
    }
    // The fault is set after the refused selections, and position 1 is valid, so the message can
    // only come from the register request itself.
    sim->injectFault(SimFault::failing(master_request::readReg, EIO));
    command.setPositions("1");
    EXPECT_EQ(outcome([&] { command.execute({"0x300"}); }), "Failed to read register: Input/output error");
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(RegisterTest, WritesAValueOfTheTypeOrTheBytesOfAFile)
{
    CommandRegWrite command;
    command.setMasters("0");
    command.setAliases("-");
    command.setPositions("2");
    command.setDataType("uint32");
    command.execute({"0x0310", "0x12345678"});
    // The lowest byte goes to the lowest address, so 0x12345678 is stored as 78 56 34 12.
    EXPECT_EQ(registers(2, 0x0310, 4), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
    command.setDataType("string");
    command.execute({"0x0320", "AB"});
    EXPECT_EQ(registers(2, 0x0320, 3), (std::vector<uint8_t>{'A', 'B', 0}));

    // With --emergency the position text names the slave, and the request says so.
    command.setDataType("int8");
    command.setEmergency(true);
    command.setPositions("1");
    command.execute({"0x0300", "-1"});
    // As an int8, -1 is the single byte 0xff.
    EXPECT_EQ(registers(1, 0x0300, 1), (std::vector<uint8_t>{0xff}));
    auto writes = answeredRecords<ec_ioctl_slave_reg_t>(master_request::writeReg);
    // Three writes so far, in the order uint32, string, int8; the indices below rely on it.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].emergency, 0);
    EXPECT_EQ(writes[0].slave_position, 2);
    EXPECT_EQ(writes[2].emergency, 1);
    EXPECT_EQ(writes[2].slave_position, 1);
    EXPECT_EQ(writes[2].size, 1u);

    // Without a type DATA names a file whose bytes are written as they are.
    command.setEmergency(false);
    command.setDataType("");
    command.setPositions("0");
    command.execute({"0x0400", fileOf(3, 0xa5)});
    // The fourth register is still 0, so exactly the three bytes of the file were written.
    EXPECT_EQ(registers(0, 0x0400, 4), (std::vector<uint8_t>{0xa5, 0xa5, 0xa5, 0}));
    // The largest file allowed has 65535 bytes. Starting at address 0 it ends at 0xfffe, so this
    // also overwrites the bytes just written at 0x0400.
    command.execute({"0x0000", fileOf(CommandRegWrite::kMaxDataSize, 0x11)});
    EXPECT_EQ(registers(0, 0xfffe, 1), (std::vector<uint8_t>{0x11}));

    // Clears the opens of the successful writes, so that the count after the table covers the
    // refused rows alone.
    sim->clearLog();
    // The files are made while the table is built. The third row cuts a file's path back to the
    // directory, which can be opened but not read. The last row has a valid size, but 0xfffe plus
    // 2 is 65536.
    const struct {
        std::string data;
        std::string message;
    } refused[] = {
        {fileOf(70000), "usage: Invalid data size 70000!"},
        {fileOf(CommandRegWrite::kMaxDataSize + 1), "usage: Invalid data size 65536!"},
        {fileOf(16).substr(0, dir.size()), "Failed to read '" + dir + "'!"},   // a directory
        {fileOf(2), "usage: Address and size exceeding 64k!"},   // at 0xfffe
    };
    // row has to be a reference: the address is chosen by comparing its location with the last
    // element. A copy would never match, and the last row would go to 0x400, where its two bytes
    // fit.
    for (const auto &row : refused) {
        SCOPED_TRACE(row.message);
        const std::string address = &row == &refused[3] ? "0xfffe" : "0x400";
        EXPECT_EQ(outcome([&] { command.execute({address, row.data}); }), row.message);
    }
    EXPECT_EQ(opens(), 0u) << "nothing reached the bus";

    // An empty file asks for a write of no bytes, which the master refuses.
    EXPECT_EQ(outcome([&] { command.execute({"0x400", fileOf(0)}); }), "Failed to write register: Invalid argument");
    // From here on the arguments are valid, and the failures come from the slave selection and
    // then from the write request.
    command.setPositions("7");
    EXPECT_EQ(outcome([&] { command.execute({"0x400", fileOf(1)}); }),
              "usage: The slave selection matches 0 slaves. 'reg_write' requires a single slave.");
    command.setPositions("1");
    sim->injectFault(SimFault::failing(master_request::writeReg, EIO));
    EXPECT_EQ(outcome([&] { command.execute({"0x400", fileOf(1)}); }), "Failed to write register: Input/output error");
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(RegisterTest, HelpTexts)
{
    // The beginning and the options are compared exactly, while the text between them is left
    // open.
    const std::string read = CommandRegRead().helpString("tool");
    EXPECT_EQ(read.rfind("tool reg_read [OPTIONS] <ADDRESS> [SIZE]\n\nOutput a slave's register contents.\n\n", 0), 0u);
    EXPECT_NE(read.find("\nCommand-specific options:\n"
                        "  --alias    -a <alias>\n"
                        "  --position -p <pos>    Slave selection. See the help of\n"
                        "                         the 'slaves' command.\n"
                        "  --type     -t <type>   Data type (see above).\n\n"
                        "Numerical values"),
              std::string::npos)
        << read;
    const std::string write = CommandRegWrite().helpString("tool");
    EXPECT_EQ(write.rfind("tool reg_write [OPTIONS] <OFFSET> <DATA>\n\nWrite data to a slave's registers.\n\n", 0), 0u);
    // Only the write command offers --emergency. Its longer name widens the option column by one
    // character compared with the read command.
    EXPECT_NE(write.find("\nCommand-specific options:\n"
                         "  --alias     -a <alias>\n"
                         "  --position  -p <pos>    Slave selection. See the help of\n"
                         "                          the 'slaves' command.\n"
                         "  --type      -t <type>   Data type (see above).\n"
                         "  --emergency -e          Send as emergency request.\n\n"
                         "Numerical values"),
              std::string::npos)
        << write;
    // Both texts must contain the type list exactly as DataTypeHandler gives it, so a change there
    // has to reach both.
    for (const std::string &text : {read, write})
        EXPECT_NE(text.find(DataTypeHandler::typeInfo()), std::string::npos);
}

}  // namespace
