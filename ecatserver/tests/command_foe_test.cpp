// "foe_write" and "foe_read": files stored on and read from a simulated slave over FoE, the password,
// the slave-side name and the texts and result codes of refused transfers.
#include "ecatserver/CommandFoeRead.h"
#include "ecatserver/CommandFoeWrite.h"

#include "sdo_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exercises storing and fetching files over FoE against a simulated bus living inside the test
// process. SetUp makes a scratch folder and installs a fresh default bus; the tests then execute
// the commands directly and look at the thrown message, the slave's file store and the records in
// the master's request log. Settings stay on a command object between calls, and the result code
// is read through the class, so it outlives the object that set it. That is why tests reset either
// one before checking the next case.
class FoeTest : public SdoTest {
protected:
    void SetUp() override
    {
        // mkdtemp() replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/ecat-foe-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        install(defaultSimulatedBus());
    }

    void TearDown() override
    {
        std::system(("rm -rf '" + dir + "'").c_str());
        // The override hides the base's TearDown, so it has to be called by hand for the base to
        // undo its own setup.
        SdoTest::TearDown();
    }

    // Sets the slave selection only; the source and the password go to execute(). Position 2 is
    // the default because files() and the password edits work on that slave.
    static CommandFoeWrite writer(const std::string &positions = "2")
    {
        CommandFoeWrite command;
        command.setMasters("0");
        command.setAliases("-");
        command.setPositions(positions);
        return command;
    }

    std::string fileWith(const std::string &name, const std::string &text) const
    {
        const std::string path = dir + "/" + name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, so a
        // command can read the whole text as soon as the path is returned. Folders named in `name`
        // must exist already.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Gives a copy of the slave's store at this moment, so it has to be called again after each
    // command. Looking up a missing name with at() throws, which fails the test.
    std::map<std::string, std::vector<uint8_t>> files(uint16_t position = 2) const
    {
        return sim->snapshot().masters[0].slaves[position].files;
    }

    static std::vector<uint8_t> bytes(const std::string &text) { return std::vector<uint8_t>(text.begin(), text.end()); }

    std::string dir;
};

// Checks the parser on its own first, then that the parsed number reaches the slave.
TEST_F(FoeTest, PasswordTexts)
{
    // A text that is no number of 32 bits is none (std::nullopt), not password 0 or the largest one.
    const struct {
        // The prefix picks the base: "0x10" is hexadecimal and "020" octal, 2 * 8 = 16, which is
        // why "09" is no number. Blanks may come before the digits but not after them.
        const char *text;
        // A minus sign wraps within 32 bits: "-16" gives 2^32 - 16 = 0xfffffff0, and "-1" equals
        // "4294967295". One more, "4294967296", no longer fits and gives no value.
        std::optional<uint32_t> password;
    } table[] = {
        {"16", 16},          {"0x10", 16},         {"0X10", 16},         {"020", 16},          {"  16", 16},
        {"+16", 16},         {"0", 0},             {"-1", 0xffffffff},   {"-16", 0xfffffff0},  {"4294967295", 0xffffffff},
        {"16abc", {}},       {"abc", {}},          {"", {}},             {"4294967296", {}},   {"99999999999999999999", {}},
        {"--1", {}},         {"- 1", {}},          {"0x", {}},           {"09", {}},           {"16 ", {}},
    };
    for (const auto &row : table)
        EXPECT_EQ(CommandFoeWrite::passwordOf(row.text), row.password) << "'" << row.text << "'";

    // The password travels in the request.
    sim->edit([](SimModule &m) { m.masters[0].slaves[2].foePassword = 16; });
    const std::string source = fileWith("fw.bin", "image");
    // The slave now expects 16, so a spelling read as some other number would be refused and
    // execute() would throw.
    for (const char *text : {"0x10", "020", "16"}) {
        CommandFoeWrite command = writer();
        command.execute({source, text});
        // The log keeps growing over the loop, so the last record is the one of this round's
        // write.
        EXPECT_EQ(answeredRecords<ec_ioctl_slave_foe_t>(master_request::writeFoe).back().password, 16u) << text;
    }
}

// One command object serves all steps, so the name given to setOutputFile() holds until it is set
// again. The order of the steps matters for that reason.
TEST_F(FoeTest, TheSlaveSideName)
{
    CommandFoeWrite command = writer();
    // The path's folder is dropped and the base name becomes the name on the slave. The third
    // argument is accepted and has no effect on the stored file.
    command.execute({fileWith("firmware-2.bin", "new image"), "0", "ignored"});
    EXPECT_EQ(files().at("firmware-2.bin"), bytes("new image"));
    EXPECT_EQ(CommandFoeWrite::reFoeValue(), 0);

    // The output stream in fileWith() creates no folders, so this one has to be there first.
    mkdir((dir + "/sub").c_str(), 0700);
    command.execute({fileWith("sub/deep.bin", "deep"), "0"});
    EXPECT_EQ(files().at("deep.bin"), bytes("deep"));

    command.setOutputFile("renamed.bin");
    command.execute({fileWith("local.bin", "local"), "0"});
    // The name from setOutputFile() takes the place of the source's base name; the next check
    // makes sure the file is not stored under both.
    EXPECT_EQ(files().at("renamed.bin"), bytes("local"));
    EXPECT_EQ(files().count("local.bin"), 0u);

    // A name of 32 bytes or more fills the field without a terminating zero.
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    // An empty output name brings back the base name of the source, here 40 characters long.
    command.setOutputFile("");
    command.execute({fileWith(forty, "long"), "0"});
    const ec_ioctl_slave_foe_t sent = answeredRecords<ec_ioctl_slave_foe_t>(master_request::writeFoe).back();
    // The length is given because the field may hold 32 characters and no zero; building the
    // string from the bare pointer would read past the field.
    EXPECT_EQ(std::string(sent.file_name, sizeof sent.file_name), forty.substr(0, 32));
    EXPECT_EQ(files().at(forty.substr(0, 32)), bytes("long"));

    // An empty source stores an empty file, sent without a buffer.
    command.execute({fileWith("empty.bin", ""), "0"});
    const ec_ioctl_slave_foe_t empty = answeredRecords<ec_ioctl_slave_foe_t>(master_request::writeFoe).back();
    // Both fields are checked: a size of 0 goes together with a null pointer, not with a pointer
    // to an empty block.
    EXPECT_EQ(empty.buffer_size, 0u);
    EXPECT_EQ(empty.buffer, nullptr);
    EXPECT_TRUE(files().at("empty.bin").empty());

    // Standard input with --output-file.
    std::istringstream input("from stdin");
    // std::cin borrows the buffer of a local stream, so the old buffer must be put back before
    // that stream is destroyed.
    std::streambuf *previous = std::cin.rdbuf(input.rdbuf());
    command.setOutputFile("stdin.bin");
    command.execute({"-", "0"});
    std::cin.rdbuf(previous);
    EXPECT_EQ(files().at("stdin.bin"), bytes("from stdin"));
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

// Every row starts with a completed write, which leaves the code 0, and then makes the same
// command object fail. This tells a failure that sets the code to -1 from one that leaves it
// alone.
TEST_F(FoeTest, RefusalsAndTheirResultCodes)
{
    const std::string source = fileWith("fw.bin", "image");
    SimFault timeout = SimFault::failing(master_request::writeFoe, EIO);
    timeout.foeResult = 9;
    // With result 0 there is no FoE reason to report, so the message falls back to the text of EIO
    // and the code keeps its earlier value.
    SimFault noResult = SimFault::failing(master_request::writeFoe, EIO);
    noResult.foeResult = 0;
    SimFault unknownResult = SimFault::failing(master_request::writeFoe, EIO);
    unknownResult.foeResult = 77;
    // Result 8 makes the command report the slave's error code instead of the result's name:
    // 0x8003 is printed with eight digits and its text.
    SimFault diskFull = SimFault::refusing(master_request::writeFoe, EIO, 0x8003);
    diskFull.foeResult = 8;
    SimFault oddCode = SimFault::refusing(master_request::writeFoe, EIO, 0x1234);
    oddCode.foeResult = 8;

    const struct {
        // The row {"-", "abc"} lacks a slave-side name as well, yet the password message is
        // expected: the password is checked before the name.
        std::vector<std::string> args;
        const char *positions;
        std::optional<SimFault> fault;
        std::string message;
        int32_t code;   // 1: the code stays as it was
    } table[] = {
        {{source, "16"}, "2", std::nullopt, "FoE write aborted with error code 0x00008002: Access denied.", -1},
        {{source, "0"}, "2", timeout, "Failed to write via FoE: FOE_TIMEOUT_ERROR", -1},
        {{source, "0"}, "2", unknownResult, "Failed to write via FoE: ???", -1},
        {{source, "0"}, "2", diskFull, "FoE write aborted with error code 0x00008003: Disk full.", -1},
        {{source, "0"}, "2", oddCode, "FoE write aborted with error code 0x00001234: Unknown error code", -1},
        {{source, "0"}, "2", noResult, "Failed to write via FoE: Input/output error", 1},
        {{dir + "/none.bin", "0"}, "2", std::nullopt, "Failed to open '" + dir + "/none.bin'!", -1},
        {{"-", "0"}, "2", std::nullopt, "Please specify a filename for the slave side with --output-file!", -1},
        {{source, "0"}, "1,2", std::nullopt, "The slave selection matches 2 slaves. 'foe_write' requires a single slave.",
         -1},
        {{source, "0"}, "7", std::nullopt, "The slave selection matches 0 slaves. 'foe_write' requires a single slave.",
         -1},
        {{source}, "2", std::nullopt, "'foe_write' takes a file name and a password!", 1},
        {{"-", "abc"}, "2", std::nullopt, "Invalid password 'abc'! It must be an unsigned 32 bit number.", 1},
        {{source, "0x"}, "2", std::nullopt, "Invalid password '0x'! It must be an unsigned 32 bit number.", 1},
        {{dir, "0"}, "2", std::nullopt, "Failed to read '" + dir + "'!", 1},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.message);
        // Start each row from the code of a completed write.
        CommandFoeWrite command = writer();
        command.execute({source, "0"});
        ASSERT_EQ(CommandFoeWrite::reFoeValue(), 0);

        // Injected only after the completed write above, which would otherwise meet the fault
        // itself.
        if (row.fault)
            sim->injectFault(*row.fault);
        command.setPositions(row.positions);
        std::istringstream input("never read");
        std::streambuf *previous = std::cin.rdbuf(input.rdbuf());
        // failure() returns "" when nothing is thrown, and no row has an empty message, so a
        // command that succeeds by mistake fails here.
        EXPECT_EQ(failure<std::runtime_error>([&] { command.execute(row.args); }), row.message);
        std::cin.rdbuf(previous);
        // std::cin shares this stream's buffer, so a single character taken through std::cin would
        // move the position away from 0.
        EXPECT_EQ(input.tellg(), 0) << "standard input is left alone";
        // 1 is a marker and not a code: it is translated to the 0 left by the completed write, and
        // other values are compared as they stand.
        EXPECT_EQ(CommandFoeWrite::reFoeValue(), row.code == 1 ? 0 : row.code);
        // A fault still pending would strike the completed write that opens the next row.
        sim->clearFaults();
    }
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

// The two lookups are independent, so each row asks both. The rows sit at the edges of the ranges:
// 15 still has a result name and 16 has none; 0x800b has an error text and 0x800c has none.
TEST_F(FoeTest, TextsOfResultsAndErrorCodes)
{
    const struct {
        int value;
        const char *result;
        const char *error;
    } table[] = {
        {0, "FOE_BUSY", "Unknown error code"},
        {8, "FOE_OPCODE_ERROR", "Unknown error code"},
        {15, "FOE_MBOX_PROT_ERROR", "Unknown error code"},
        {16, "???", "Unknown error code"},
        {-1, "???", "Unknown error code"},
        {0x8001, "???", "Not found."},
        {0x800a, "???", "No rights."},
        {0x800b, "???", "Program Error."},
        {0x800c, "???", "Unknown error code"},
    };
    for (const auto &row : table) {
        EXPECT_EQ(FoeCommand::resultText(row.value), row.result) << row.value;
        EXPECT_EQ(FoeCommand::errorText(row.value), row.error) << row.value;
    }
}

TEST_F(FoeTest, ReadsAFileToStandardOutput)
{
    CommandFoeRead read;
    read.setMasters("0");
    read.setAliases("-");
    read.setPositions("2");
    // The comparison is exact, so the command may add neither a line end nor any other text to the
    // file's bytes.
    EXPECT_EQ(output([&] { read.execute({"firmware.bin"}); }), "SIM-DRV1 firmware 1.0");
    const ec_ioctl_slave_foe_t sent = answeredRecords<ec_ioctl_slave_foe_t>(master_request::readFoe).back();
    EXPECT_EQ(sent.slave_position, 2);
    EXPECT_EQ(sent.offset, 0);
    // The whole file has to fit into one buffer of 0x8800 = 34816 bytes; the log shows the size
    // the command offers.
    EXPECT_EQ(sent.buffer_size, 0x8800u);
    EXPECT_EQ(sent.password, 0u);
    EXPECT_EQ(std::string(sent.file_name), "firmware.bin");
    for (const SimLogEntry &entry : sim->log())
        EXPECT_FALSE(entry.kind == SimLogEntry::Open && entry.writable) << "read-only device";

    // Bytes of every value, a file filling the buffer exactly and an empty file; --output-file changes
    // nothing.
    std::string binary(256, '\0');
    // Covers zero bytes and line ends, which would be lost or changed if the contents were handled
    // as a C string or as text.
    for (int i = 0; i < 256; ++i)
        binary[i] = static_cast<char>(i);
    // Exactly the buffer's size still passes; ReadRefusals shows that one byte more does not.
    const std::string full(0x8800, 'f');
    sim->edit([&](SimModule &m) {
        m.masters[0].slaves[2].files["binary"] = bytes(binary);
        m.masters[0].slaves[2].files["full"] = bytes(full);
        m.masters[0].slaves[2].files["empty"] = {};
    });
    read.setOutputFile(dir + "/never-written");
    EXPECT_EQ(output([&] { read.execute({"binary"}); }), binary);
    EXPECT_EQ(output([&] { read.execute({"full"}); }), full);
    EXPECT_EQ(output([&] { read.execute({"empty"}); }), "");
    EXPECT_NE(access((dir + "/never-written").c_str(), F_OK), 0);

    // A long name is cut to 31 characters and ends with a zero.
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    // The file is stored under the first 31 characters only, so the read finds it only if the
    // command cuts the name at the same place.
    sim->edit([&](SimModule &m) { m.masters[0].slaves[2].files[forty.substr(0, 31)] = bytes("cut"); });
    EXPECT_EQ(output([&] { read.execute({forty}); }), "cut");
    const ec_ioctl_slave_foe_t cut = answeredRecords<ec_ioctl_slave_foe_t>(master_request::readFoe).back();
    // Compares the full field of 32 bytes, 31 characters and the zero. A write, in contrast, uses
    // the last byte for the name too.
    EXPECT_EQ(std::string(cut.file_name, sizeof cut.file_name), forty.substr(0, 31) + '\0');
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(FoeTest, ReadRefusals)
{
    SimFault noResult = SimFault::failing(master_request::readFoe, EIO);
    noResult.foeResult = 0;
    SimFault timeout = SimFault::failing(master_request::readFoe, EIO);
    timeout.foeResult = 9;
    SimFault unknownResult = SimFault::failing(master_request::readFoe, EIO);
    unknownResult.foeResult = 77;
    SimFault oddCode = SimFault::refusing(master_request::readFoe, EIO, 0x1234);
    oddCode.foeResult = 8;
    // One byte more than the 0x8800 the command offers; the transfer then fails with the text of
    // EOVERFLOW.
    sim->edit([](SimModule &m) { m.masters[0].slaves[2].files["huge"] = std::vector<uint8_t>(0x8801, 1); });

    const struct {
        std::vector<std::string> args;
        const char *positions;
        std::optional<SimFault> fault;
        // Set again for every row, so the 7 of one row does not reach the next. The command sends
        // password 0, hence 7 leads to a refusal.
        uint32_t password;   // of the slave
        std::string message;
        // Errors the slave or the FoE result explains arrive as CommandException; a plain device
        // error, a wrong selection or wrong arguments do not.
        bool commandFailure;   // CommandException rather than the device's own
    } table[] = {
        {{"firmware.bin"}, "2", noResult, 0, "Failed to read via FoE: Input/output error", false},
        {{"huge"}, "2", std::nullopt, 0, "Failed to read via FoE: Value too large for defined data type", false},
        {{"missing.bin"}, "2", std::nullopt, 0, "FoE read aborted with error code 0x00008001: Not found.", true},
        {{"firmware.bin"}, "2", std::nullopt, 7, "FoE read aborted with error code 0x00008002: Access denied.", true},
        {{"firmware.bin"}, "2", oddCode, 0, "FoE read aborted with error code 0x00001234: Unknown error code", true},
        {{"firmware.bin"}, "2", timeout, 0, "FOE_TIMEOUT_ERROR", true},
        {{"firmware.bin"}, "2", unknownResult, 0, "???", true},
        {{"firmware.bin"}, "1,2", std::nullopt, 0,
         "The slave selection matches 2 slaves. 'foe_read' requires a single slave.", false},
        {{}, "2", std::nullopt, 0, "'foe_read' takes exactly one argument!", false},
        {{"a", "b"}, "2", std::nullopt, 0, "'foe_read' takes exactly one argument!", false},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.message);
        sim->edit([&](SimModule &m) { m.masters[0].slaves[2].foePassword = row.password; });
        if (row.fault)
            sim->injectFault(*row.fault);
        CommandFoeRead read;
        read.setMasters("0");
        read.setAliases("-");
        read.setPositions(row.positions);
        std::stringstream printed;
        // Output is captured by hand because the exception object itself is needed below for its
        // type, which failure() would reduce to a text.
        std::streambuf *previous = std::cout.rdbuf(printed.rdbuf());
        try {
            read.execute(row.args);
            // Reached only when execute() returns. The failure is not fatal, so control still gets
            // to the line that gives std::cout its buffer back.
            ADD_FAILURE() << "no failure";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(e.what(), row.message);
            // Catching by reference keeps the dynamic type, so the cast can tell the derived
            // exception from its base.
            EXPECT_EQ(dynamic_cast<const CommandException *>(&e) != nullptr, row.commandFailure);
        }
        std::cout.rdbuf(previous);
        EXPECT_EQ(printed.str(), "");
        sim->clearFaults();
    }
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(FoeTest, ReadHelpText)
{
    // The program name passed in heads the usage line. The closing part is taken from
    // Command::numericInfo(), so a change of that text needs no change here.
    EXPECT_EQ(CommandFoeRead().helpString("ethercat"),
              "ethercat foe_read [OPTIONS] <SOURCEFILE>\n"
              "\n"
              "Read a file from a slave via FoE.\n"
              "\n"
              "This command requires a single slave to be selected.\n"
              "\n"
              "Arguments:\n"
              "  SOURCEFILE is the name of the source file on the slave.\n"
              "\n"
              "Command-specific options:\n"
              "  --output-file -o <file>   Accepted, but the file's contents\n"
              "                            always go to stdout.\n"
              "  --alias       -a <alias>\n"
              "  --position    -p <pos>    Slave selection. See the help of\n"
              "                            the 'slaves' command.\n"
              "\n" +
                  Command::numericInfo());
}

}  // namespace
