// "download": one SDO entry, or a whole object by complete access, written to a slave.
#include "ecatserver/CommandDownload.h"
#include "ecatserver/CommandUpload.h"

#include "sdo_fixture.h"

#include <cerrno>
#include <iterator>

namespace {

// Writes values through the command and checks both ends of the transfer: the download records the
// simulated master answered, and the bytes the slave's entry holds afterwards. Each test installs
// a module and executes a command on one slave, taking the value from the arguments or, for "-",
// from standard input. For the latter the fixture puts its own buffer behind std::cin, and it must
// take it away again after each test. The refusals are sorted by where they arise: in the
// arguments, in the type lookup, in the slave, or in the device call.
class CommandDownloadTest : public SdoTest {
protected:
    void TearDown() override
    {
        // std::cin outlives the fixture, so it must get its own buffer back before stdinText is
        // destroyed; otherwise it would point into freed memory.
        std::cin.rdbuf(previousInput);
        std::cin.clear();
        SdoTest::TearDown();
    }

    // When no data type is passed, the command looks up the type of the entry in the slave's
    // dictionary. The default position 2 is the drive of the default bus.
    static CommandDownload command(const std::string &dataType = "", const std::string &positions = "2")
    {
        CommandDownload download;
        download.setMasters("0");
        download.setAliases("-");
        download.setPositions(positions);
        download.setDataType(dataType);
        return download;
    }

    /// Makes standard input hold the text.
    void input(const std::string &text)
    {
        // Sets the text and starts reading at its beginning again, so the function can be called
        // several times in a test. Setting the buffer also clears the end-of-file state that an
        // earlier read left on std::cin.
        stdinText.str(text);
        std::cin.rdbuf(stdinText.rdbuf());
    }

    std::stringstream stdinText;
    // Taken when the fixture is constructed, before a test can redirect the stream.
    std::streambuf *previousInput = std::cin.rdbuf();
};

TEST_F(CommandDownloadTest, AValueWrittenIsReadBack)
{
    install(defaultSimulatedBus());
    command().execute({"0x6060", "0", "6"});
    const auto records = answeredRecords<ec_ioctl_slave_sdo_download_t>(master_request::sdoDownload);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].slave_position, 2);
    EXPECT_EQ(records[0].sdo_index, 0x6060);
    EXPECT_EQ(records[0].sdo_entry_subindex, 0);
    EXPECT_EQ(records[0].complete_access, 0);
    // The size comes from the entry's type, an int8 here, and not from the length of the argument.
    EXPECT_EQ(records[0].data_size, 1u);
    for (const SimLogEntry &entry : sim->log())
        EXPECT_FALSE(entry.kind == SimLogEntry::Open && !entry.writable) << "read-write device";

    // Reads through a second command, so the value is known to have reached the slave and not just
    // the request.
    CommandUpload upload;
    upload.setMasters("0");
    upload.setAliases("-");
    upload.setPositions("2");
    EXPECT_EQ(upload.myexecute_i({"0x6060", "0"}), 6);
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CommandDownloadTest, ValuesByType)
{
    std::vector<SimSdo> dictionary;
    // Type codes with the size of their entries in bytes. The two with 0 are of variable length
    // and take the size of what is written.
    const struct {
        uint16_t code;
        unsigned size;
    } entryTypes[] = {{0x0001, 1}, {0x0002, 1}, {0x0003, 2}, {0x0004, 4}, {0x0005, 1}, {0x0006, 2}, {0x0007, 4},
                      {0x0008, 4}, {0x0009, 0}, {0x000a, 0}, {0x0011, 8}, {0x0015, 8}, {0x001b, 8}};
    // The object's index carries its type code, 0x3000 + code, so a row below names its type by
    // its index: 0x3006 is the entry of type 0x0006.
    for (const auto &type : entryTypes)
        dictionary.push_back(sdoObject(0x3000 + type.code, {sdoEntry(0, type.code, std::vector<uint8_t>(type.size))}));
    install(moduleOf({masterWithDictionary(dictionary)}));

    // Values are held with the low byte first: 1.5 is 0x3fc00000 as a float and is held as 00 00
    // c0 3f. The prefix picks the base, so "010" is octal and gives 8. In "7 apples" the leading
    // number is taken and the rest ignored, while a string type keeps the text with its spaces.
    const struct {
        uint16_t index;
        const char *dataType;
        const char *value;
        std::vector<uint8_t> held;
    } table[] = {
        {0x3001, "", "1", {0x01}},
        {0x3002, "", "-128", {0x80}},
        {0x3003, "", "-2", {0xfe, 0xff}},
        {0x3004, "", "0x12345678", {0x78, 0x56, 0x34, 0x12}},
        {0x3005, "", "0xff", {0xff}},
        {0x3006, "", "010", {0x08, 0x00}},
        {0x3007, "", "4294967295", {0xff, 0xff, 0xff, 0xff}},
        {0x3008, "", "1.5", {0x00, 0x00, 0xc0, 0x3f}},
        {0x3009, "", "ab cd", {'a', 'b', ' ', 'c', 'd'}},
        {0x300a, "", "", {}},
        {0x3011, "", "2.5", {0, 0, 0, 0, 0, 0, 0x04, 0x40}},
        {0x3015, "", "-1", {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
        {0x301b, "", "0x8000000000000001", {0x01, 0, 0, 0, 0, 0, 0, 0x80}},
        {0x3009, "octet_string", "xyz", {'x', 'y', 'z'}},
        {0x3006, "uint16", "7 apples", {0x07, 0x00}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.value);
        // Gives the index in decimal, 0x3001 as "12289", so this way of writing it is covered as
        // well.
        const std::string index = std::to_string(row.index);
        command(row.dataType, "0").execute({index, "0", row.value});
        EXPECT_EQ(heldValue(0, row.index, 0), row.held);
    }
    // One answered transfer for each row, the one without any bytes included.
    EXPECT_EQ(answered(master_request::sdoDownload).size(), std::size(table));
}

TEST_F(CommandDownloadTest, RefusedBeforeTheTransfer)
{
    install(defaultSimulatedBus());
    // One character over the limit of 1024 named in the message.
    const std::string tooLong(1025, 'x');
    // Bad arguments, most of them one step past a limit: 0x10000 for a 16-bit index, 256 for an
    // 8-bit subindex, 128 for an int8 that ends at 127. Where no type is passed, the one in the
    // message was looked up in the dictionary.
    const struct {
        std::vector<std::string> args;
        const char *dataType;
        const char *message;
    } usage[] = {
        {{"0x6060"}, "", "'download' takes 2 or 3 arguments!"},
        {{"0x6060", "0", "1", "2"}, "", "'download' takes 2 or 3 arguments!"},
        {{"0x10000", "0", "1"}, "", "Invalid SDO index '0x10000'!"},
        {{"0x6060", "256", "1"}, "", "Invalid SDO subindex '256'!"},
        {{"0x6060", "0", "1"}, "uint", "Invalid data type 'uint'!"},
        {{"0x6060", "0", "300"}, "uint8", "Invalid value argument '300' for type 'uint8'!"},
        {{"0x6060", "0", "-1"}, "uint8", "Invalid value argument '-1' for type 'uint8'!"},
        {{"0x6060", "0", "2"}, "bool", "Invalid value argument '2' for type 'bool'!"},
        {{"0x6060", "0", "128"}, "", "Invalid value argument '128' for type 'int8'!"},
        {{"0x6060", "0", "six"}, "", "Invalid value argument 'six' for type 'int8'!"},
        {{"0x2000", "0", "nan"}, "", "Invalid value argument 'nan' for type 'float'!"},
    };
    for (const auto &row : usage) {
        SCOPED_TRACE(row.message);
        // Empties the log, so that the count of requests below is that of this row alone.
        sim->clearLog();
        EXPECT_EQ(failure<InvalidUsageException>([&] { command(row.dataType).execute(row.args); }), row.message);
        EXPECT_EQ(requests(master_request::sdoDownload), 0u);
    }

    // The first three fail in the command itself, and the others are refused by the slave with an
    // abort code. A type that was passed is used without comparing it to the dictionary: 0x100 as
    // uint16 sends two bytes to the one-byte 0x6060, and it is the slave that objects.
    const struct {
        std::vector<std::string> args;
        const char *dataType;
        const char *message;
    } failures[] = {
        {{"0x1008", "0", tooLong}, "", "String too large (1025 > 1024)"},
        {{"0x5000", "0", "1"}, "", "Failed to determine SDO entry data type. Please specify --type."},
        {{"0", "0", "1"}, "", "Failed to determine SDO entry data type. Please specify --type."},
        {{"0x6041", "0", "1"}, "", "SDO transfer aborted with code 0x06010002: Attempt to write a read-only object"},
        {{"0x5000", "0", "1"}, "uint8", "SDO transfer aborted with code 0x06020000: This object does not exist in the object directory"},
        {{"0x6060", "0", "0x100"}, "uint16", "SDO transfer aborted with code 0x06070012: Data type does not match, length of service parameter too high"},
    };
    for (const auto &row : failures) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(failure<CommandException>([&] { command(row.dataType).execute(row.args); }), row.message);
    }
    EXPECT_EQ(failure<std::runtime_error>([&] { command("sm16").execute({"0x6040", "0", "1"}); }),
              "Sign-and-magitude types not yet implemented for input direction.");
    // The refused writes left both entries as they were; 0x6041 still reads 0x0237.
    EXPECT_EQ(heldValue(2, 0x6041, 0), (std::vector<uint8_t>{0x37, 0x02}));
    EXPECT_EQ(heldValue(2, 0x6060, 0), (std::vector<uint8_t>{8}));
    EXPECT_EQ(sim->openDescriptors(), 0u);

    // A drive that drops out mid-transfer.
    sim->injectFault(SimFault::failing(master_request::sdoDownload, ENODEV));
    // Here the device call itself fails, so the error is a MasterDeviceException with the system's
    // text and carries no abort code.
    EXPECT_EQ(failure<MasterDeviceException>([&] { command().execute({"0x6060", "0", "1"}); }),
              "Failed to download SDO: No such device");
}

TEST_F(CommandDownloadTest, CompleteAccessWritesTheObjectFromSubindexZero)
{
    install(defaultSimulatedBus());
    // Two arguments instead of three select complete access: the second one is then the value, not
    // a subindex.
    command().execute({"0x6060", "7"});
    auto records = answeredRecords<ec_ioctl_slave_sdo_download_t>(master_request::sdoDownload);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].complete_access, 1);
    EXPECT_EQ(records[0].sdo_entry_subindex, 0);
    EXPECT_EQ(heldValue(2, 0x6060, 0), (std::vector<uint8_t>{7}));

    // An object of five bytes: one for subindex 0, then two for each of the 16-bit entries.
    // Complete access must supply the whole of it.
    install(moduleOf({masterWithDictionary({sdoObject(
        0x3000, {sdoEntry(0, 0x0005, {2}), sdoEntry(1, 0x0006, {0, 0}), sdoEntry(2, 0x0006, {0, 0})})})}));
    // The value of subindex 0's type decides the size, here one byte, which is short of the object.
    EXPECT_EQ(failure<CommandException>([&] { command("", "0").execute({"0x3000", "2"}); }),
              "SDO transfer aborted with code 0x06070010: Data type does not match, length of service parameter "
              "does not match");
    records = answeredRecords<ec_ioctl_slave_sdo_download_t>(master_request::sdoDownload);
    EXPECT_TRUE(records.empty());

    // A text holding the whole object's image goes through.
    sim->clearLog();
    // The length is given because the text contains zero bytes; built from the literal alone, the
    // string would end after two bytes. The image is 02 for subindex 0, then 01 00 and 02 00 for
    // the two entries, low byte first.
    command("octet_string", "0").execute({"0x3000", std::string("\x02\x01\x00\x02\x00", 5)});
    records = answeredRecords<ec_ioctl_slave_sdo_download_t>(master_request::sdoDownload);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].complete_access, 1);
    EXPECT_EQ(records[0].sdo_entry_subindex, 0);
    EXPECT_EQ(records[0].data_size, 5u);
    EXPECT_EQ(heldValue(0, 0x3000, 1), (std::vector<uint8_t>{0x01, 0x00}));
    EXPECT_EQ(heldValue(0, 0x3000, 2), (std::vector<uint8_t>{0x02, 0x00}));
}

TEST_F(CommandDownloadTest, ValueFromStandardInput)
{
    install(defaultSimulatedBus());
    // A number from a text shorter than its type's size.
    input("7");
    // One character is read, but as a number it fills the four bytes of its type.
    command("uint32").execute({"0x2003", "0", "-"});
    EXPECT_EQ(heldValue(2, 0x2003, 0), (std::vector<uint8_t>{7, 0, 0, 0}));

    input("-5\n");
    command().execute({"0x607a", "0", "-"});
    // The line end after the number does no harm, and -5 is 0xfffffffb with its low byte first.
    EXPECT_EQ(heldValue(2, 0x607a, 0), (std::vector<uint8_t>{0xfb, 0xff, 0xff, 0xff}));

    // A text takes all of the input, line end included.
    SimModule bus = defaultSimulatedBus();
    // Grants write access to the entry that 0x1008 names below, so that the slave takes the text.
    bus.masters[0].slaves[2].sdos[1].entries[0].writeAccess = {{1, 1, 1}};
    install(bus);
    // Far longer than the 1024 characters allowed as an argument: that limit doesn't apply to text
    // read from standard input.
    const std::string text(3000, 'n');
    input(text + "\n");
    command().execute({"0x1008", "0", "-"});
    EXPECT_EQ(heldValue(2, 0x1008, 0).size(), 3001u);

    input("");
    EXPECT_EQ(failure<CommandException>([&] { command().execute({"0x607a", "0", "-"}); }),
              "Invalid data size 0! Must be non-zero.");
    input("x");
    // The message quotes the argument "-", not the text that was read and couldn't be converted.
    EXPECT_EQ(failure<InvalidUsageException>([&] { command().execute({"0x607a", "0", "-"}); }),
              "Invalid value argument '-' for type 'int32'!");
    // The one request is the long text sent since the module was last installed; neither of the
    // two refused inputs got as far as a transfer.
    EXPECT_EQ(requests(master_request::sdoDownload), 1u);
}

TEST_F(CommandDownloadTest, Help)
{
    // Paragraphs shared with other SDO commands come from helper functions, so this fixes their
    // place in the text, while the literal parts are the download command's own.
    EXPECT_EQ(CommandDownload().helpString("ethercat"),
              "ethercat download [OPTIONS] <INDEX> <SUBINDEX> <VALUE>\n"
              "ethercat download [OPTIONS] <INDEX> <VALUE>\n"
              "\n"
              "Write an SDO entry to a slave.\n"
              "\n"
              "This command requires a single slave to be selected.\n"
              "\n"
              + dictionaryHelp() +
              "\n"
              "The second call (without <SUBINDEX>) uses the complete\n"
              "access method.\n"
              "\n"
              + DataTypeHandler::typeInfo() +
              "\n"
              "Arguments:\n"
              + indexHelp() +
              "  VALUE    is the value to download and must correspond\n"
              "           to the SDO entry datatype (see above). Use\n"
              "           '-' to read from standard input.\n"
              "\n"
              + optionsHelp());
}

}  // namespace
