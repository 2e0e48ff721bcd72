// IDN texts both ways, the SoE error texts, and "soe_read" / "soe_write" on the simulated servo drive.
#include "ecatserver/CommandSoeRead.h"
#include "ecatserver/CommandSoeWrite.h"

#include "sdo_fixture.h"

#include <set>

namespace {

// Fixture for both commands. A fresh default bus is set up before each test, so an IDN written in
// one test is not seen by the next. The drive under test is slave 2 of master 0, which the helpers
// below take as their default.
class SoeTest : public SdoTest {
protected:
    void SetUp() override { install(defaultSimulatedBus()); }

    // Builds a command the way parsed options would. "-" as the alias text leaves slaves
    // ungrouped, so positions count along the whole bus. An empty type is passed on as it is:
    // soe_read then prints hex bytes, while soe_write refuses to run.
    template <typename C>
    static C command(const std::string &type = "", const std::string &positions = "2")
    {
        C c;
        c.setMasters("0");
        c.setAliases("-");
        c.setPositions(positions);
        c.setDataType(type);
        return c;
    }

    // Reads the stored bytes straight from the simulator's state, so a test can check a write
    // without relying on soe_read. The key is the pair of drive and IDN, and at() throws for a
    // missing pair instead of yielding an empty value that a comparison might accept.
    std::vector<uint8_t> idnValue(uint16_t idn, uint8_t drive = 0) const
    {
        return sim->snapshot().masters[0].slaves[2].idns.at({drive, idn});
    }

    // Counts the device opens logged since the last clearLog(), each true comparison adding 1.
    std::size_t opens() const
    {
        std::size_t count = 0;
        for (const SimLogEntry &entry : sim->log())
            count += entry.kind == SimLogEntry::Open;
        return count;
    }
};

TEST(SoeIdn, TextsReadAsIdns)
{
    // In the text form, P sets bit 15, the set number goes into bits 14 to 12 and the block number
    // into the low 12 bits: "P - 1 -  20" gives 0x8000 + 0x1000 + 0x14 = 0x9014. A plain number
    // follows its prefix, so "0100" is octal, 64 or 0x40. Text after a plain number is ignored
    // ("12abc" gives 12), but after the block number even one blank is an error. A lower-case p
    // does not start the text form, so "p-0-150" fails as a number.
    const struct {
        const char *text;
        // Compared only in rows without a failure text; the 0 in the failing rows is never looked
        // at.
        uint16_t idn;
        const char *failure;   // nullptr: reads as idn
    } table[] = {
        {"P-0-150", 0x8096, nullptr},
        {"S-7-4095", 0x7fff, nullptr},
        {"S-0-0", 0x0000, nullptr},
        {"S-1-20", 0x1014, nullptr},
        {"P - 1 -  20", 0x9014, nullptr},   // blanks before each piece
        {"0x8096", 0x8096, nullptr},
        {"0X10", 0x0010, nullptr},
        {"0100", 0x0040, nullptr},
        {"12abc", 12, nullptr},
        {"65535", 0xffff, nullptr},
        {"S-8-1", 0, "Invalid parameter set number!"},
        {"P-x-1", 0, "Invalid parameter set number!"},
        {"S-0-4096", 0, "Invalid data block number!"},
        {"S-0-", 0, "Invalid data block number!"},
        {"S-0-99999999999999999999999", 0, "Invalid data block number!"},
        {"P-0-150x", 0, "Additional input!"},
        {"P-0-150 ", 0, "Additional input!"},
        {"S-0-1-2", 0, "Additional input!"},
        {"S0-1", 0, "'-' expected!"},
        {"S", 0, "'-' expected!"},
        {"S-0", 0, "'-' expected!"},
        {"65536", 0, "Invalid number!"},
        {"-1", 0, "Invalid number!"},
        {"p-0-150", 0, "Invalid number!"},
        {" ", 0, "Invalid number!"},
        {"", 0, "Zero-size string not allowed!"},
    };
    for (const auto &row : table) {
        // The quotes keep the blank and the empty text visible in a failure report.
        SCOPED_TRACE(std::string("'") + row.text + "'");
        if (row.failure == nullptr) {
            EXPECT_EQ(SoeCommand::parseIdn(row.text), row.idn);
        } else {
            // ADD_FAILURE only records a failure and does not throw, so the remaining rows still
            // run when a bad text is accepted.
            try {
                SoeCommand::parseIdn(row.text);
                ADD_FAILURE() << "read as an IDN";
            } catch (const std::runtime_error &e) {
                // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
                EXPECT_STREQ(e.what(), row.failure);
            }
        }
    }

    // The block number is printed in decimal, padded to four digits, so the text that comes out
    // can differ from the one that went in.
    EXPECT_EQ(SoeCommand::outputIdn(SoeCommand::parseIdn("S-1-20")), "S-1-0020");
    EXPECT_EQ(SoeCommand::outputIdn(0x8096), "P-0-0150");
    EXPECT_EQ(SoeCommand::outputIdn(0x0010), "S-0-0016");
    // All bits set: bit 15 gives P, the next three bits give 7 and the low 12 bits give 4095.
    EXPECT_EQ(SoeCommand::outputIdn(0xffff), "P-7-4095");
    // The padded block number has to be read back as decimal despite its leading zero. 0xa123
    // prints as "P-2-0291", and only a decimal 291 (0x123) restores the value; octal reading would
    // stop at the 9.
    for (const uint32_t idn : {0x0000u, 0x0001u, 0x7fffu, 0x8000u, 0xa123u, 0xffffu})
        EXPECT_EQ(SoeCommand::parseIdn(SoeCommand::outputIdn(static_cast<uint16_t>(idn))), idn);
}

TEST(SoeIdn, ErrorTexts)
{
    // The code is printed with four hex digits in front of the table's text, which is matched
    // letter for letter. A code without a row still gives a usable message, ending in "(Unknown)".
    EXPECT_EQ(SoeCommand::errorMsg(0x700a), "0x700a: Operation data is write protected");
    EXPECT_EQ(SoeCommand::errorMsg(0x1001), "0x1001: No IDN");
    EXPECT_EQ(SoeCommand::errorMsg(0x800c), "0x800c: No element addressed");
    EXPECT_EQ(SoeCommand::errorMsg(0x4005), "0x4005: Unit is write proteced at this time");
    EXPECT_EQ(SoeCommand::errorMsg(0x0001), "0x0001: (Unknown)");
    // Zero is also the code of the row that ends the table, yet it has to come out as unknown and
    // not as that row's text.
    EXPECT_EQ(SoeCommand::errorMsg(0x0000), "0x0000: (Unknown)");
    EXPECT_EQ(SoeCommand::errorMsg(0xffff), "0xffff: (Unknown)");

    // 48 codes in ascending order, each once, then the row that ends the table.
    std::set<uint32_t> codes;
    // kSoeErrorCount leaves out the closing row, so that index is still valid and is checked after
    // the loop.
    for (int i = 0; i < SoeCommand::kSoeErrorCount; ++i) {
        const SoeCommand::SoeErrorCode &row = SoeCommand::soe_error_codes[i];
        EXPECT_NE(row.message, nullptr);
        EXPECT_LE(row.code, 0xffffu);
        // The first row has no predecessor; without this test the comparison would read index -1.
        if (i > 0) {
            EXPECT_LT(SoeCommand::soe_error_codes[i - 1].code, row.code);
        }
        codes.insert(row.code);
    }
    EXPECT_EQ(codes.size(), 48u);
    // Adding a code means changing the 48 above as well, and the zero row has to stay last.
    EXPECT_EQ(SoeCommand::soe_error_codes[SoeCommand::kSoeErrorCount].code, 0u);
}

TEST_F(SoeTest, ReadsIdnsOfTheDrive)
{
    // "S-0-48" and "0x0030" name the same IDN, once with the drive left out and once with drive 0
    // given. Without a type the bytes are printed in hex. An octet string goes out as raw bytes
    // with no newline, and its expected text needs the explicit length 2, because a string built
    // from the literal alone would end at the first null byte.
    const struct {
        std::vector<std::string> args;
        std::string type;
        // Buffer size expected in the request: the type's own size where it is fixed, as with the
        // 2 bytes of uint16, and 1024 for strings, octet strings or no type.
        uint32_t memSize;
        std::string printed;
    } table[] = {
        {{"S-0-48"}, "string", 1024, "SIM-DRV1 1.0\n"},
        {{"0", "0x0030"}, "string", 1024, "SIM-DRV1 1.0\n"},
        {{"S-0-48"}, "", 1024, "0x53 0x49 0x4d 0x2d 0x44 0x52 0x56 0x31 0x20 0x31 0x2e 0x30\n"},
        {{"17"}, "uint16", 2, "0x0000 0\n"},
        {{"S-0-17"}, "octet_string", 1024, std::string("\0\0", 2)},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.args.back() + " as '" + row.type + "'");
        // Without this the requests of earlier rows would still be in the log, and the check for
        // exactly one request would fail from the second row on.
        sim->clearLog();
        CommandSoeRead read = command<CommandSoeRead>(row.type);
        EXPECT_EQ(output([&] { read.execute(row.args); }), row.printed);
        const auto requests = answeredRecords<ec_ioctl_slave_soe_read_t>(master_request::readSoe);
        // Has to be an ASSERT, since the lines below index the first element.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].slave_position, 2);
        EXPECT_EQ(requests[0].drive_no, 0);
        EXPECT_EQ(requests[0].mem_size, row.memSize);
        // Reading must not need write access, so not one logged open may be writable.
        for (const SimLogEntry &entry : sim->log())
            EXPECT_FALSE(entry.kind == SimLogEntry::Open && entry.writable) << "read-only device";
    }
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(SoeTest, WritesIdnsOfTheDrive)
{
    // The value is stored low byte first: 0x1234 becomes 34 12. S-0-17 is IDN 0x0011, the key used
    // for the check.
    CommandSoeWrite write = command<CommandSoeWrite>("uint16");
    write.execute({"S-0-17", "0x1234"});
    EXPECT_EQ(idnValue(0x0011), (std::vector<uint8_t>{0x34, 0x12}));

    // The same command object runs again with another type. The string is stored as its 12
    // characters, with no terminating null.
    write.setDataType("string");
    write.execute({"0", "0x30", "SIM-DRV1 2.0"});
    EXPECT_EQ(idnValue(0x0030), (std::vector<uint8_t>{'S', 'I', 'M', '-', 'D', 'R', 'V', '1', ' ', '2', '.', '0'}));

    CommandSoeRead read = command<CommandSoeRead>("string");
    EXPECT_EQ(output([&] { read.execute({"S-0-48"}); }), "SIM-DRV1 2.0\n");

    // The drive number travels in the request: drive 3 has no such IDN.
    EXPECT_EQ(failure<CommandException>([&] { write.execute({"3", "S-0-48", "x"}); }),
              "SoE write command failed with code 0x1001: No IDN");
    // Refused requests are not among the answered ones, so the three writes leave two records
    // here.
    const auto sent = answeredRecords<ec_ioctl_slave_soe_write_t>(master_request::writeSoe);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].data_size, 2u);
    EXPECT_EQ(sent[1].data_size, 12u);
    std::vector<uint8_t> refused;
    // The refused write has to be picked out of the raw log by its error, because
    // answeredRecords() leaves it out.
    for (const SimLogEntry &entry : sim->log()) {
        if (entry.kind == SimLogEntry::Request && entry.request == master_request::writeSoe && entry.error != 0)
            refused = entry.record;
    }
    ASSERT_FALSE(refused.empty());
    // The log keeps a record as plain bytes, so the field is found by its offset in the request
    // struct.
    EXPECT_EQ(refused[offsetof(ec_ioctl_slave_soe_write_t, drive_no)], 3);
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(SoeTest, ReadFailures)
{
    // Argument count, drive number and IDN are checked before a device is opened. The slave
    // selection, the data type and the transfer come afterwards. A refusing fault carries an SoE
    // code, which is what the message shows; a failing fault has only the errno, so its system
    // text is shown. The last row asks for 4 bytes of an IDN that holds 2.
    const struct {
        std::vector<std::string> args;
        std::string type;
        const char *positions;
        // Without a fault the simulated drive answers normally, so the failure comes from the
        // row's own input.
        std::optional<SimFault> fault;
        std::string message;
        bool opened;   // a device was opened before the failure
    } table[] = {
        {{}, "", "2", std::nullopt, "'soe_read' takes eiter 1 or 2 arguments!", false},
        {{"0", "1", "2"}, "", "2", std::nullopt, "'soe_read' takes eiter 1 or 2 arguments!", false},
        {{"8", "S-0-48"}, "", "2", std::nullopt, "Invalid drive number '8'!", false},
        {{"x", "S-0-48"}, "", "2", std::nullopt, "Invalid drive number 'x'!", false},
        {{"-1", "S-0-48"}, "", "2", std::nullopt, "Invalid drive number '-1'!", false},
        {{"S-8-1"}, "", "2", std::nullopt, "Invalid IDN 'S-8-1': Invalid parameter set number!", false},
        {{""}, "", "2", std::nullopt, "Invalid IDN '': Zero-size string not allowed!", false},
        {{"S-0-48"}, "", "1,2", std::nullopt, "The slave selection matches 2 slaves. 'soe_read' requires a single slave.",
         true},
        {{"S-0-48"}, "text", "2", std::nullopt, "Invalid data type 'text'!", true},
        {{"S-0-49"}, "", "2", std::nullopt, "SoE read command failed with code 0x1001: No IDN", true},
        {{"S-0-48"}, "", "2", SimFault::refusing(master_request::readSoe, EIO, 0x700a),
         "SoE read command failed with code 0x700a: Operation data is write protected", true},
        {{"S-0-48"}, "", "2", SimFault::refusing(master_request::readSoe, EIO, 0x0001),
         "SoE read command failed with code 0x0001: (Unknown)", true},
        {{"S-0-48"}, "", "2", SimFault::failing(master_request::readSoe, ETIMEDOUT),
         "Failed to read IDN: Connection timed out", true},
        {{"S-0-17"}, "uint32", "2", std::nullopt, "Data type mismatch. Expected uint32 with 4 byte, but got 2 byte.",
         true},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.message);
        // Makes opens() count only what this row does.
        sim->clearLog();
        if (row.fault)
            sim->injectFault(*row.fault);
        CommandSoeRead read = command<CommandSoeRead>(row.type, row.positions);
        std::string printed;
        // The rows end in different exception classes, such as InvalidUsageException for a bad
        // slave selection and CommandException for an SoE code, so their common base is asked for.
        EXPECT_EQ(failure<std::runtime_error>([&] { printed = output([&] { read.execute(row.args); }); }), row.message);
        EXPECT_EQ(printed, "");
        // Only whether a device was opened is fixed, not how often.
        EXPECT_EQ(opens() != 0, row.opened);
        EXPECT_EQ(sim->openDescriptors(), 0u);
        // Keeps a fault that a row did not use up from hitting the next row.
        sim->clearFaults();
    }
}

TEST_F(SoeTest, WriteFailuresComeBeforeAnyTransfer)
{
    // Taken once before the loop: since no row may change S-0-17, the same bytes are expected
    // after each of them.
    const std::vector<uint8_t> before = idnValue(0x0011);
    // The checks run in a fixed order, and the first to fail gives the message. The row selecting
    // slaves 1 and 2 also has no type, yet it reports the selection. Unlike reading, writing needs
    // a type. 70000 fails because uint16 ends at 65535. "raw" is refused with a message of its
    // own, not the one for an unknown name like "uint15".
    const struct {
        std::vector<std::string> args;
        std::string type;
        const char *positions;
        std::optional<SimFault> fault;
        std::string message;
        bool opened;
        bool sent;   // a write request reached the device
    } table[] = {
        {{"S-0-17"}, "uint16", "2", std::nullopt, "'soe_write' takes eiter 2 or 3 arguments!", false, false},
        {{"0", "S-0-17", "1", "2"}, "uint16", "2", std::nullopt, "'soe_write' takes eiter 2 or 3 arguments!", false,
         false},
        {{"9", "S-0-17", "1"}, "uint16", "2", std::nullopt, "Invalid drive number '9'!", false, false},
        {{"S-0-4096", "1"}, "uint16", "2", std::nullopt, "Invalid IDN 'S-0-4096': Invalid data block number!", false,
         false},
        {{"S-0-17", "1"}, "", "1,2", std::nullopt,
         "The slave selection matches 2 slaves. 'soe_write' requires a single slave.", true, false},
        {{"S-0-17", "1"}, "", "2", std::nullopt, "Please specify a data type.", true, false},
        {{"S-0-17", "1"}, "uint15", "2", std::nullopt, "Invalid data type 'uint15'!", true, false},
        {{"S-0-48", ""}, "string", "2", std::nullopt, "Empty argument not allowed.", true, false},
        {{"S-0-17", "abc"}, "uint16", "2", std::nullopt, "Invalid value argument 'abc' for type 'uint16'!", true, false},
        {{"S-0-17", "70000"}, "uint16", "2", std::nullopt, "Invalid value argument '70000' for type 'uint16'!", true,
         false},
        {{"S-0-17", "0x01"}, "raw", "2", std::nullopt, "Unknown data type 0xffff", true, false},
        {{"S-0-17", "1"}, "uint16", "2", SimFault::refusing(master_request::writeSoe, EIO, 0x7004),
         "SoE write command failed with code 0x7004: Operation data value cannot be changed, read only", true, true},
        {{"S-0-17", "1"}, "uint16", "2", SimFault::failing(master_request::writeSoe, EIO),
         "Failed to write IDN: Input/output error", true, true},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.message);
        sim->clearLog();
        if (row.fault)
            sim->injectFault(*row.fault);
        CommandSoeWrite write = command<CommandSoeWrite>(row.type, row.positions);
        EXPECT_EQ(failure<std::runtime_error>([&] { write.execute(row.args); }), row.message);
        EXPECT_EQ(opens() != 0, row.opened);
        // Refused and failed requests count as well, which is why the last two rows expect true
        // here.
        EXPECT_EQ(requests(master_request::writeSoe) != 0, row.sent);
        // Looks at S-0-17 only. For the row that addresses S-0-48, the missing write request is
        // what shows that nothing changed.
        EXPECT_EQ(idnValue(0x0011), before);
        EXPECT_EQ(sim->openDescriptors(), 0u);
        sim->clearFaults();
    }
}

TEST_F(SoeTest, HelpTexts)
{
    // Shared by both help texts. It ends without a blank line because soe_write continues the list
    // with VALUE.
    const std::string arguments = "Arguments:\n"
                                  "  DRIVE    is the drive number (0 - 7). If omitted, 0 is assumed.\n"
                                  "  IDN      is the IDN and must be either an unsigned\n"
                                  "           16 bit number acc. to IEC 61800-7-204:\n"
                                  "             Bit 15: (0) Standard data, (1) Product data\n"
                                  "             Bit 14 - 12: Parameter set (0 - 7)\n"
                                  "             Bit 11 - 0: Data block number\n"
                                  "           or a string like 'P-0-150'.\n";
    // The general number help is taken from Command, so a change of its wording does not show up
    // here.
    const std::string options = "Command-specific options:\n"
                                "  --alias    -a <alias>\n"
                                "  --position -p <pos>    Slave selection. See the help of\n"
                                "                         the 'slaves' command.\n"
                                "  --type     -t <type>   Data type (see above).\n"
                                "\n" +
                                Command::numericInfo();
    // Adjacent literals are joined before any + is applied, so each + has a std::string on one
    // side.
    EXPECT_EQ(CommandSoeRead().helpString("ethercat"),
              "ethercat soe_read [OPTIONS] <IDN>\n"
              "ethercat soe_read [OPTIONS] <DRIVE> <IDN>\n"
              "\n"
              "Read an SoE IDN from a slave.\n"
              "\n"
              "This command requires a single slave to be selected.\n"
              "\n" +
                  arguments +
                  "\n"
                  "Data of the given IDN are read and displayed according to\n"
                  "the given datatype, or as raw hex bytes.\n"
                  "\n" +
                  DataTypeHandler::typeInfo() + "\n" + options);
    EXPECT_EQ(CommandSoeWrite().helpString("ethercat"),
              "ethercat soe_write [OPTIONS] <IDN> <VALUE>\n"
              "ethercat soe_write [OPTIONS] <DRIVE> <IDN> <VALUE>\n"
              "\n"
              "Write an SoE IDN to a slave.\n"
              "\n"
              "This command requires a single slave to be selected.\n"
              "\n" +
                  arguments +
                  "  VALUE    is the value to write (see below).\n"
                  "\n"
                  "The VALUE argument is interpreted as the given data type\n"
                  "(--type is mandatory) and written to the selected slave.\n"
                  "\n" +
                  DataTypeHandler::typeInfo() + "\n" + options);
}

}  // namespace
