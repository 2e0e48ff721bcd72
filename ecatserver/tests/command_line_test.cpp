// The tool's command line: options, the command word and its shortenings, help and exit status.
#include "ecatserver/CommandLine.h"

#include "ecatserver/CommandUpload.h"

#include "sdo_fixture.h"

namespace {

// Runs whole command lines inside the test process and keeps what a shell would see: the exit
// status, standard output and standard error. Tests compare these texts exactly, so a change of
// wording or a stray newline fails them.
class CommandLineTest : public SdoTest {
protected:
    struct Outcome {
        int status;
        std::string out;
        std::string err;
    };

    // Takes the words after the program name. Standard output is caught by output(), while
    // std::cerr is redirected here by hand; the lambda writes the status into the same outcome
    // that receives the text.
    static Outcome line(std::vector<std::string> words)
    {
        // The first word is a full path on purpose: the help test expects "Usage: Quorlin", so the
        // directory must be dropped from the name shown.
        words.insert(words.begin(), "/usr/local/bin/Quorlin");
        Outcome outcome{};
        std::stringstream err;
        std::streambuf *previous = std::cerr.rdbuf(err.rdbuf());
        outcome.out = output([&] { outcome.status = runCommandLine(words); });
        // std::cerr must get its own buffer back before the return, because the temporary one
        // belongs to a local stream that is destroyed there.
        std::cerr.rdbuf(previous);
        outcome.err = err.str();
        return outcome;
    }
};

TEST_F(CommandLineTest, OptionsAnywhereInTheirLongAndShortForms)
{
    install(defaultSimulatedBus());
    // Different spellings of one and the same read. In "-qp 2" the first letter takes no value, so
    // the next one takes the following word. "upld" is no prefix of "upload": an abbreviation
    // needs its letters in the right order, not side by side.
    const std::vector<std::string> lines[] = {
        {"upload", "-p", "2", "0x2002", "0"},
        {"-p", "2", "upload", "0x2002", "0"},
        {"upload", "0x2002", "-p2", "0"},
        {"upload", "--position=2", "0x2002", "0"},
        {"upload", "--position", "2", "--master", "0", "--alias", "-", "0x2002", "0"},
        {"upload", "-m0", "-a", "-", "-p", "2", "-t", "int16", "0x2002", "0"},
        {"upload", "-qp", "2", "0x2002", "0"},
        {"up", "-p", "2", "0x2002", "0"},
        {"upld", "-p", "2", "0x2002", "0"},
    };
    for (const std::vector<std::string> &words : lines) {
        SCOPED_TRACE(::testing::PrintToString(words));
        const Outcome outcome = line(words);
        EXPECT_EQ(outcome.status, 0);
        // The 16-bit value is printed in hexadecimal and as a signed number: 0xfffe is 65534, and
        // 65534 - 65536 = -2.
        EXPECT_EQ(outcome.out, "0xfffe -2\n");
        EXPECT_EQ(outcome.err, "");
    }

    // "--" ends the options, so that a negative value can follow.
    EXPECT_EQ(line({"download", "-p", "2", "--", "0x607a", "0", "-5"}).status, 0);
    // -5 as a 32-bit value is 0xfffffffb, held with the low byte first.
    EXPECT_EQ(heldValue(2, 0x607a, 0), (std::vector<uint8_t>{0xfb, 0xff, 0xff, 0xff}));
    EXPECT_EQ(line({"download", "-p", "2", "0x607a", "0", "-5"}).err, "Unknown option '-5'!\n");
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CommandLineTest, FailuresGiveStatusOneAndTheirMessage)
{
    install(defaultSimulatedBus());
    // Errors from the parser, the commands and the slave end alike. "e" lists the command names
    // with that letter anywhere, which is why "master" and "version" match too.
    const struct {
        std::vector<std::string> words;
        const char *message;
    } table[] = {
        {{"upload", "-p", "2", "0x2003", "0"},
         "SDO transfer aborted with code 0x06010001: Attempt to read a write-only object\n"},
        {{"upload", "-p", "2", "0x2002"}, "'upload' takes two arguments!\n"},
        {{"upload", "-p", "2", "-t", "word", "0x2002", "0"}, "Invalid data type 'word'!\n"},
        {{"upload", "-m", "0,1", "-p", "2", "0x2002", "0"}, "upload requires to select a single master!\n"},
        {{"download", "-p", "2", "0x6041", "0", "1"},
         "SDO transfer aborted with code 0x06010002: Attempt to write a read-only object\n"},
        {{"states", "-p", "2", "HALT"}, "Invalid state 'HALT'!\n"},
        {{"upload", "--bogus"}, "Unknown option '--bogus'!\n"},
        {{"upload", "-p"}, "Option '-p' needs a value!\n"},
        {{"upload", "--type"}, "Option '--type' needs a value!\n"},
        {{"upload", "--force=1"}, "Option '--force' takes no value!\n"},
        {{"frobnicate"}, "Unknown command 'frobnicate'!\n"},
        {{"e"},
         "Ambiguous command abbreviation 'e'! Matching: foe_write master reg_read reg_write sii_read sii_write "
         "states version\n"},
        {{"help", "nothing"}, "Unknown command 'nothing'!\n"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.message);
        const Outcome outcome = line(row.words);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, row.message);
    }
    // The write to 0x6041 was aborted, so it must not appear among the answered downloads.
    EXPECT_EQ(answered(master_request::sdoDownload).size(), 0u);
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CommandLineTest, OtherCommandsAndTheirOptions)
{
    install(defaultSimulatedBus());
    Outcome outcome = line({"states", "-p", "1", "preop"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(sim->snapshot().masters[0].slaves[1].info.al_state, AlPreop);
    // Slave 2 keeps its state, which shows that the position option limited the change to slave 1.
    EXPECT_EQ(sim->snapshot().masters[0].slaves[2].info.al_state, AlOp);

    outcome = line({"version"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "EtherCAT master 1.5.2 REV\n");
    // rfind with position 0 tests for a prefix, as the rest of the report doesn't matter here.
    EXPECT_EQ(line({"ma"}).out.rfind("Master0\n", 0), 0u);
}

TEST_F(CommandLineTest, Help)
{
    const std::string usage = line({"help"}).out;
    EXPECT_EQ(usage.rfind("Usage: Quorlin <COMMAND> [OPTIONS] [ARGUMENTS]\n", 0), 0u);
    for (const char *command : {"  download  Write an SDO entry to a slave.\n", "  upload    Read an SDO entry from a slave.\n",
                                "  master    ", "  states    ", "  version   "})
        EXPECT_NE(usage.find(command), std::string::npos) << command;
    EXPECT_EQ(line({"-h"}).out, usage);
    EXPECT_EQ(line({"--help"}).status, 0);

    // Without a command word the same usage text counts as an error: it goes to standard error
    // with status 1, whereas a request for help prints it to standard output with status 0.
    const Outcome bare = line({});
    EXPECT_EQ(bare.status, 1);
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err, usage);

    const std::string upload = CommandUpload().helpString("Quorlin");
    // The last line gives one argument where upload takes two. Help must therefore be answered
    // before the arguments are counted.
    for (const std::vector<std::string> &words : {std::vector<std::string>{"help", "upload"},
                                                  std::vector<std::string>{"upload", "--help"},
                                                  std::vector<std::string>{"up", "-h", "0x1000"}}) {
        SCOPED_TRACE(::testing::PrintToString(words));
        const Outcome outcome = line(words);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.out, upload);
    }
}

}  // namespace
