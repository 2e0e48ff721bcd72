// The tool program as the engine runs it: one process per command on the simulated bus, the values
// carried from run to run by the simulated master's state file.
#include "ecatserver/SimulatedState.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Runs the tool as a real process and checks its exit status, its output and the files it leaves.
// start() forks and executes it with the standard streams on files in a scratch folder, finish()
// waits and reads those files back into a ToolRun, and tool() and toolWith() join the two for one
// run at a time. Values pass from run to run through the state file named in the environment,
// which busNow() turns back into a bus for comparison. Stream files are named after a run's tag,
// so runs that overlap need different tags.
struct ToolRun {
    int status = -1;   // the exit status, -1 when the run ended otherwise
    int signal = 0;    // the signal that ended it
    // Set when finish() had to kill the run; the signal alone would not tell this from a SIGKILL
    // of other origin.
    bool timedOut = false;
    std::string out;
    std::string err;
};

/// How a run's process is set up beyond its words.
struct Setting {
    std::string input;                   // standard input: a file holding this text,
    const char *inputPath = nullptr;     // or this path (a device without an end)
    const char *outputPath = nullptr;    // standard output to this path instead of a file
    bool outputClosed = false;           // standard output closed
    // The size in bytes up to which the run may grow a file. A write past it raises SIGXFSZ, which
    // by default ends the process.
    rlim_t fileSizeLimit = RLIM_INFINITY;
    bool fileSizeIgnored = false;        // SIGXFSZ ignored: a write past the limit fails instead
};

// Reads a descriptor from its start to its end and closes it, so the caller must not use it
// afterwards. A descriptor of -1 gives an empty text.
std::string slurp(int fd)
{
    std::string text;
    // On a FIFO this fails without effect, which lets the same function drain the reader's end of
    // one.
    lseek(fd, 0, SEEK_SET);
    char chunk[4096];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) != 0;) {
        if (n < 0) {
            // A read interrupted by a signal is tried again; another error ends the loop with the
            // text read so far.
            if (errno == EINTR)
                continue;
            break;
        }
        text.append(chunk, static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
}

class CommandLineProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/ecat-tool-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // Only the path is set. No file exists yet, so the first run of a test works on the
        // default bus.
        state = dir + "/state";
    }

    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    /// A temporary file holding text, open at its start; -1 when it cannot be made.
    int fileWith(const std::string &name, const std::string &text) const
    {
        const std::string path = dir + "/" + name;
        // Open for both directions: the text is written through this descriptor, which then serves
        // as a run's input or output. Callers that only want the file close it at once.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0 && !text.empty() && write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
            return -1;
        // Writing moved the offset to the end; a run given this descriptor as its input would find
        // nothing there.
        lseek(fd, 0, SEEK_SET);
        return fd;
    }

    /// Starts the tool with the words, set up as `setting` says.
    pid_t start(const std::vector<std::string> &words, const std::string &tag, bool keepState = true,
                const Setting &setting = {}) const
    {
        // A path takes precedence over the input text. With neither, standard input is an empty
        // file.
        const int in = setting.inputPath ? open(setting.inputPath, O_RDONLY) : fileWith(tag + ".in", setting.input);
        int out = fileWith(tag + ".out", "");
        if (setting.outputPath != nullptr) {
            // The empty .out file stays in the folder although the output goes elsewhere, so
            // finish() still finds one to read and reports an empty text.
            close(out);
            out = open(setting.outputPath, O_WRONLY);
        }
        const int err = fileWith(tag + ".err", "");
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            // Closes everything above standard error, including the originals of the three copies
            // and whatever the test process had open, so the tool starts with descriptors 0 to 2
            // alone.
            close_range(3, ~0u, 0);
            // Comes after the duplication, so descriptor 1 is the lowest free number and would go
            // to the first file the tool opens unless the tool prevents it.
            // OutputThatCannotBeWrittenFailsTheRun depends on this.
            if (setting.outputClosed)
                close(1);
            // Both the soft and the hard limit are set; raising the soft one alone could not lift
            // it in the run.
            const rlimit limit{setting.fileSizeLimit, setting.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            // An ignored signal stays ignored across execv(), whereas a handler function would not
            // survive it.
            if (setting.fileSizeIgnored)
                signal(SIGXFSZ, SIG_IGN);
            // The environment is changed after the fork, so the test process and later runs are
            // not affected.
            setenv("ETHERCAT_SIMULATION", "1", 1);
            if (keepState)
                setenv("ETHERCAT_SIMULATION_STATE", state.c_str(), 1);
            else
                unsetenv("ETHERCAT_SIMULATION_STATE");
            // execv() takes pointers to non-const characters, hence the casts. The strings belong
            // to `words`, which lives until the call, and the list has to end with a null pointer.
            std::vector<char *> argv{const_cast<char *>(ECAT_TOOL)};
            for (const std::string &word : words)
                argv.push_back(const_cast<char *>(word.c_str()));
            argv.push_back(nullptr);
            execv(ECAT_TOOL, argv.data());
            // Reached only when execv() fails. _exit() skips the exit handlers and stream buffers
            // copied from the test process, which would otherwise run or be written twice.
            _exit(127);
        }
        // The child holds its own copies, so the parent can let go here; finish() opens the files
        // again by name.
        close(in);
        close(out);
        close(err);
        return pid;
    }

    /// Waits for the run, at most 30 s (then it is killed: a run that does not end is a failure).
    ToolRun finish(pid_t pid, const std::string &tag) const
    {
        ToolRun run;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            // Polls without blocking so that the deadline can be checked between two looks; 0
            // means the run is still going.
            const pid_t ended = waitpid(pid, &status, WNOHANG);
            if (ended == pid || (ended < 0 && errno != EINTR))
                break;
            if (std::chrono::steady_clock::now() > deadline) {
                run.timedOut = true;
                kill(pid, SIGKILL);
                // The blocking wait collects the killed process, so no zombie is left, and puts
                // the way it ended into status.
                waitpid(pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The two fields exclude each other: a normal exit leaves signal at 0, and a run ended by
        // a signal leaves status at -1.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        run.out = slurp(open((dir + "/" + tag + ".out").c_str(), O_RDONLY));
        run.err = slurp(open((dir + "/" + tag + ".err").c_str(), O_RDONLY));
        return run;
    }

    // With keepState false the run gets no state file, so it neither sees what earlier runs wrote
    // nor leaves anything to later ones.
    ToolRun tool(const std::vector<std::string> &words, bool keepState = true, const std::string &input = "") const
    {
        Setting setting;
        setting.input = input;
        return toolWith(words, setting, keepState);
    }

    // Uses the fixed tag "run", so each call overwrites the stream files of the one before; runs
    // meant to overlap have to use start() and finish() with tags of their own.
    ToolRun toolWith(const std::vector<std::string> &words, const Setting &setting, bool keepState = true) const
    {
        return finish(start(words, "run", keepState, setting), "run");
    }

    /// The bus as the state file leaves it for the next run.
    SimModule busNow() const
    {
        std::ifstream file(state);
        std::stringstream text;
        text << file.rdbuf();
        // The state text is applied to an existing bus, so a default one is made first.
        SimModule bus = defaultSimulatedBus();
        applySimulatedState(text.str(), bus);
        return bus;
    }

    // A missing file gives an empty text just like an empty one; tests that care about existence
    // ask access() or namesInDir().
    std::string contentsOf(const std::string &name) const
    {
        std::ifstream file(dir + "/" + name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    /// The names in the scratch folder, but the runs' own standard streams.
    std::set<std::string> namesInDir() const
    {
        std::set<std::string> names;
        DIR *folder = opendir(dir.c_str());
        // If the folder cannot be opened the condition is null at once and the set stays empty.
        while (const dirent *entry = folder != nullptr ? readdir(folder) : nullptr) {
            const std::string name = entry->d_name;
            // Drops run.in, run.out and run.err of tool() and toolWith(). Files of runs started
            // under another tag would be listed.
            if (name != "." && name != ".." && name.rfind("run.", 0) != 0)
                names.insert(name);
        }
        if (folder != nullptr)
            closedir(folder);
        return names;
    }

    /// A slave's SII image as sii_read stores it, each word low byte first.
    static std::string siiImageOf(const SimModule &bus, unsigned position)
    {
        std::string bytes;
        // A word 0x1234 becomes the bytes 0x34 and 0x12, so word n sits at bytes 2n and 2n + 1 of
        // the image.
        for (const uint16_t word : bus.masters[0].slaves[position].sii) {
            bytes.push_back(static_cast<char>(word & 0xff));
            bytes.push_back(static_cast<char>(word >> 8));
        }
        return bytes;
    }

    std::string dir;
    std::string state;
};

// Each call is a process of its own, so a value that comes back can only have travelled through
// the state file. The run without that file proves it by showing the default 8 again.
TEST_F(CommandLineProcessTest, ADownloadIsReadBackByTheNextRun)
{
    ToolRun run = tool({"upload", "-p", "2", "0x6060", "0"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "0x08 8\n");
    EXPECT_EQ(run.err, "");

    run = tool({"download", "-p", "2", "-t", "int8", "0x6060", "0x0", "6"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");

    EXPECT_EQ(tool({"upload", "-p", "2", "0x6060", "0"}).out, "0x06 6\n");
    EXPECT_EQ(tool({"upload", "-p", "2", "0x6060", "0"}, false).out, "0x08 8\n") << "without the state file";

    // A value from standard input, and a negative one after the end of the options.
    EXPECT_EQ(tool({"download", "-p2", "0x607a", "0", "-"}, true, "-7\n").status, 0);
    // The negative number is shown as its 32 bits: 2^32 - 7 = 0xfffffff9.
    EXPECT_EQ(tool({"upload", "-p", "2", "0x607a", "0"}).out, "0xfffffff9 -7\n");
    // Without "--" the word -70000 would be taken for options.
    EXPECT_EQ(tool({"download", "--position=2", "--", "0x607a", "0", "-70000"}).status, 0);
    EXPECT_EQ(tool({"upload", "--position", "2", "0x607a", "0"}).out, "0xfffeee90 -70000\n");
}

TEST_F(CommandLineProcessTest, AFailureExitsNonZeroWithItsMessageOnStandardError)
{
    const struct {
        // The row with "-" gets an empty standard input, since tool() passes no text, and so ends
        // with data size 0. The value 300 fails because uint8 stops at 255.
        std::vector<std::string> words;
        const char *message;
    } table[] = {
        {{"download", "-p", "2", "0x6041", "0", "1"},
         "SDO transfer aborted with code 0x06010002: Attempt to write a read-only object\n"},
        {{"upload", "-p", "2", "0x2003", "0"}, "SDO transfer aborted with code 0x06010001: Attempt to read a write-only object\n"},
        {{"upload", "0x2002", "0"}, "The slave selection matches 3 slaves. 'upload' requires a single slave.\n"},
        {{"download", "-p", "2", "-t", "uint8", "0x6060", "0", "300"}, "Invalid value argument '300' for type 'uint8'!\n"},
        {{"download", "-p", "2", "0x607a", "0", "-"}, "Invalid data size 0! Must be non-zero.\n"},
        {{"upload", "-p", "2", "-x", "0x2002", "0"}, "Unknown option '-x'!\n"},
        {{"frobnicate"}, "Unknown command 'frobnicate'!\n"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.message);
        const ToolRun run = tool(row.words);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, row.message);
    }
    // The first row tried to store 1 in this object; it still holds 0x0237 = 2 * 256 + 3 * 16 + 7
    // = 567.
    EXPECT_EQ(tool({"upload", "-p", "2", "0x6041", "0"}).out, "0x0237 567\n") << "nothing was written";

    // Without the simulated bus the tool looks for the real device.
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("ETHERCAT_SIMULATION");
        // The message is thrown away and only the exit status is looked at. The expected 1 assumes
        // a machine whose device cannot serve the upload; 127 would mean the tool was not started
        // at all.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(ECAT_TOOL, ECAT_TOOL, "upload", "-p", "2", "0x6060", "0", static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Five runs each change another object of the same slave. If one saved a bus it had loaded before
// another's save, the other's value would be lost and its upload below would show the old one.
TEST_F(CommandLineProcessTest, RunsAtTheSameTimeKeepEachOthersWrites)
{
    const struct {
        const char *index;
        const char *value;
        const char *readBack;
    } table[] = {
        {"0x2000", "0.25", "0.25\n"},
        {"0x2001", "-1.5", "-1.5\n"},
        {"0x6040", "0x000f", "0x000f 15\n"},
        {"0x6060", "3", "0x03 3\n"},
        {"0x607a", "123456", "0x0001e240 123456\n"},
    };
    std::vector<pid_t> runs;
    // All runs are started before the first is waited for, so they can overlap. The index doubles
    // as the tag and keeps their stream files apart, and "--" lets the value -1.5 pass as an
    // argument.
    for (const auto &row : table)
        runs.push_back(start({"download", "-p", "2", "--", row.index, "0", row.value}, row.index));
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const ToolRun run = finish(runs[k], table[k].index);
        EXPECT_EQ(run.status, 0) << run.err;
    }
    // Read only after every run has ended, so the values are those of the final state file.
    for (const auto &row : table)
        EXPECT_EQ(tool({"upload", "-p", "2", row.index, "0"}).out, row.readBack) << row.index;
}

TEST_F(CommandLineProcessTest, RegistersAndCountersCarryOverRuns)
{
    // The low byte goes to the lowest address: the next two reads show the same four registers
    // once as one number and once as the bytes 01 02 03 04.
    ToolRun run = tool({"reg_write", "-p", "1", "-t", "uint32", "0x0300", "0x04030201"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(tool({"reg_read", "-p", "1", "-t", "uint32", "0x300"}).out, "0x04030201 67305985\n");
    EXPECT_EQ(tool({"reg_read", "-p", "1", "0x300", "4"}).out, "0x01 0x02 0x03 0x04\n");
    // Two raw bytes for registers 0x0309 and 0x030a. The explicit length makes the string exactly
    // those bytes.
    EXPECT_EQ(tool({"reg_write", "-p", "2", "0x0309", "-"}, true, std::string("\x07\x08", 2)).status, 0);

    const std::string header = "   |Port 0         |Port 1         |Port 2         |Port 3         |\n"
                               "   |CRC PHY FWD NXT|CRC PHY FWD NXT|CRC PHY FWD NXT|CRC PHY FWD NXT|\n";
    run = tool({"crc"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Slave 1 shows the bytes written from 0x0300 on as CRC 1 and PHY 2 of port 0, then CRC 3 and
    // PHY 4 of port 1. For slave 2 the 8 at 0x030a is the FWD count of port 2, while the 7 at
    // 0x0309 belongs to port 1, whose columns are left blank.
    EXPECT_EQ(run.out, header +
                           "  0|  0   0   0    |  0   0   0   \u2193|  0   0   0    |  0   0   0    |SIM-CPL1 Bu\n"
                           "  1|  1   2   0   \u2191|  3   4   0   \u2193|  0   0   0    |  0   0   0    |SIM-DIO8 Di\n"
                           "  2|  0   0   0   \u2191|               |  0   0   8    |  0   0   0    |SIM-DRV1 Se\n");

    // The capital letter is deliberate test input: the argument is accepted regardless of that
    // difference in case.
    EXPECT_EQ(tool({"crc", "Reset"}).status, 0);
    std::string zeros = "0x00";
    for (int i = 1; i < 20; ++i)
        zeros += " 0x00";
    EXPECT_EQ(tool({"reg_read", "-p", "1", "0x300", "20"}).out, zeros + "\n");
    // Comparing the whole register memory shows that the counters are back at their defaults and
    // that the reset changed no other register.
    EXPECT_EQ(busNow().masters[0].slaves[1].registers, defaultSimulatedBus().masters[0].slaves[1].registers);
    EXPECT_EQ(busNow().masters[0].slaves[2].registers, defaultSimulatedBus().masters[0].slaves[2].registers);
}

TEST_F(CommandLineProcessTest, SiiImagesAndFoeFilesCarryOverRuns)
{
    const SimModule bus = defaultSimulatedBus();
    ToolRun run = tool({"sii_read", "-p", "2", dir + "/drive.sii"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string image = contentsOf("drive.sii");
    const std::vector<uint16_t> &sii = bus.masters[0].slaves[2].sii;
    // Fatal on a mismatch, because the bytes 8 and 9 are accessed directly below.
    ASSERT_EQ(image.size(), 2 * sii.size());
    // Word 4 occupies bytes 8 and 9, low byte first, so the second one is shifted up by 8 bits.
    EXPECT_EQ(static_cast<uint8_t>(image[8]) | static_cast<uint8_t>(image[9]) << 8, sii[4]);

    // A new alias in word 4: refused with its checksum unchanged, taken with --force, read back next run.
    std::string changed = image;
    changed[8] = 0x2a;
    // fileWith() hands back an open descriptor; only the file is wanted here, so it is closed
    // straight away.
    close(fileWith("changed.sii", changed));
    run = tool({"sii_write", "-p", "2", dir + "/changed.sii"});
    EXPECT_EQ(run.status, 1);
    // Only the beginning is compared, as the checksum the tool computed follows it.
    EXPECT_EQ(run.err.rfind("CRC incorrect. Must be 0x", 0), 0u) << run.err;
    EXPECT_EQ(tool({"sii_write", "-p", "2", "-f", dir + "/changed.sii"}).status, 0);
    EXPECT_EQ(busNow().masters[0].slaves[2].info.alias, 0x2a);
    EXPECT_EQ(tool({"sii_read", "-p", "2", dir + "/again.sii"}).status, 0);
    // The forced image comes back byte for byte, so the tool did not correct the checksum on its
    // own.
    EXPECT_EQ(contentsOf("again.sii"), changed);

    // Files over FoE land in the drive's store under their base name.
    mkdir((dir + "/fw").c_str(), 0700);
    close(fileWith("fw/drive-2.bin", "firmware 2.0"));
    run = tool({"foe_write", "-p", "2", dir + "/fw/drive-2.bin", "0"});
    EXPECT_EQ(run.status, 0) << run.err;
    run = tool({"foe_write", "-p", "2", "-o", "piped.bin", "-", "0"}, true, "piped");
    EXPECT_EQ(run.status, 0) << run.err;
    // Copies the map out of the temporary bus, which is gone after this statement.
    const auto files = busNow().masters[0].slaves[2].files;
    EXPECT_EQ(files.at("drive-2.bin"), std::vector<uint8_t>({'f', 'i', 'r', 'm', 'w', 'a', 'r', 'e', ' ', '2', '.', '0'}));
    EXPECT_EQ(files.at("piped.bin"), std::vector<uint8_t>({'p', 'i', 'p', 'e', 'd'}));
}

TEST_F(CommandLineProcessTest, RegisterSiiAndFoeFailures)
{
    // Seven bytes are not a whole number of 16-bit words, which sii_write refuses.
    close(fileWith("seven.sii", "1234567"));
    close(fileWith("fw.bin", "x"));
    const struct {
        // In the first row 0xfff0 + 16 = 0x10000 = 65536, and that sum is already refused. The
        // password 0x10 fails because the default drive does not accept it.
        std::vector<std::string> words;
        std::string message;
    } table[] = {
        {{"reg_read", "-p", "2", "0xfff0", "16"}, "Address and size exceeding 64k!\n"},
        {{"reg_read", "-p", "2", "-t", "string", "0x300"},
         "The size argument is mandatory, if no datatype is \nspecified, or the datatype does not imply a size!\n"},
        {{"reg_write", "-p", "2", "0x300", "1", "2"}, "'reg_write' takes exactly two arguments!\n"},
        {{"reg_write", "-p", "9", "-t", "uint8", "0x300", "1"},
         "The slave selection matches 0 slaves. 'reg_write' requires a single slave.\n"},
        {{"crc", "clear"}, "'crc' takes either no or 'reset' argument!\n"},
        {{"sii_write", "-p", "2", dir + "/seven.sii"}, "Invalid data size 7! Must be non-zero and even.\n"},
        {{"sii_read", "-p", "2", dir + "/no/such/dir.sii"}, "Failed to open '" + dir + "/no/such/dir.sii'!\n"},
        {{"sii_read", dir + "/all.sii"}, "The slave selection matches 3 slaves. 'sii_read' requires a single slave.\n"},
        {{"foe_write", "-p", "2", "-", "0"}, "Please specify a filename for the slave side with --output-file!\n"},
        {{"foe_write", "-p", "2", dir + "/fw.bin", "0x10"}, "FoE write aborted with error code 0x00008002: Access denied.\n"},
        {{"foe_write", "-p", "5", dir + "/fw.bin", "0"},
         "The slave selection matches 0 slaves. 'foe_write' requires a single slave.\n"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.message);
        const ToolRun run = tool(row.words);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, row.message);
    }
    // The text form covers the saved bus as a whole, so one comparison stands for each refused
    // write in the table.
    EXPECT_EQ(simulatedStateText(busNow()), simulatedStateText(defaultSimulatedBus())) << "nothing was written";
    // The selection is checked before the target is created, so the refused sii_read leaves no
    // file.
    EXPECT_NE(access((dir + "/all.sii").c_str(), F_OK), 0);
}

TEST_F(CommandLineProcessTest, AnSiiImageGoesIntoTheNodeFifoOrLinkItsPathNames)
{
    const std::string image = siiImageOf(defaultSimulatedBus(), 0);

    // A device node stays the node it was.
    const std::string node = dir + "/mynull";
    // Making a device node needs privileges. Where the call fails, this part is skipped and the
    // name is left out of the expected set at the end.
    const bool madeNode = mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    if (madeNode) {
        const ToolRun run = tool({"sii_read", "-p0", node});
        EXPECT_EQ(run.status, 0) << run.err;
        struct stat st {};
        // lstat() looks at the name itself. A tool that replaced the node by a regular file of the
        // same name would be noticed here.
        ASSERT_EQ(lstat(node.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, makedev(1, 3));
    }

    // A symbolic link: the file it names is written, the link stays.
    close(fileWith("real.sii", "old"));
    // The target is relative and counts from the link's own folder, not from the directory the
    // tool runs in.
    ASSERT_EQ(symlink("real.sii", (dir + "/link.sii").c_str()), 0);
    ToolRun run = tool({"sii_read", "-p0", dir + "/link.sii"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(contentsOf("real.sii"), image);
    struct stat st {};
    ASSERT_EQ(lstat((dir + "/link.sii").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // A FIFO hands the image to its reader and stays a FIFO.
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened before the run and without blocking: this open does not wait for a writer, and the
    // tool's open then finds a reader and does not wait either. Nothing is read until the run has
    // ended, so the image must fit into the pipe's buffer.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    run = tool({"sii_read", "-p0", fifo});
    EXPECT_EQ(run.status, 0) << run.err;
    // The writer is gone by now, so slurp() meets the end of the data after the image and closes
    // the descriptor.
    EXPECT_EQ(slurp(reader), image);
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A regular file is replaced whole and keeps its permissions (and its owner, where the run may
    // give it one).
    close(fileWith("owned.sii", "old contents"));
    const std::string owned = dir + "/owned.sii";
    // Differs from the 0600 given by fileWith(), so a file made anew with that mode would not
    // pass.
    ASSERT_EQ(chmod(owned.c_str(), 0640), 0);
    // Giving a file away needs privileges; the owner is compared only where this worked.
    const bool chowned = chown(owned.c_str(), 4321, 4322) == 0;
    run = tool({"sii_read", "-p0", owned});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(contentsOf("owned.sii"), image);
    ASSERT_EQ(stat(owned.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (chowned) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4322u);
    }

    // A run killed while it writes (its file size limit reached) leaves the old file and nothing else.
    Setting limited;
    // 64 bytes is less than the image, so the limit is hit in the middle of writing it.
    limited.fileSizeLimit = 64;
    close(fileWith("kept.sii", "kept"));
    run = toolWith({"sii_read", "-p0", dir + "/kept.sii"}, limited);
    EXPECT_EQ(run.signal, SIGXFSZ);
    EXPECT_EQ(contentsOf("kept.sii"), "kept");
    // With the signal ignored the write returns an error instead, so the tool lives on, reports it
    // and has to clean up after itself.
    limited.fileSizeIgnored = true;
    run = toolWith({"sii_read", "-p0", dir + "/kept.sii"}, limited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Failed to write '" + dir + "/kept.sii'!\n");
    EXPECT_EQ(contentsOf("kept.sii"), "kept");

    // "state" is in the list although the runs of this test only read the bus.
    std::set<std::string> expected{"fifo", "kept.sii", "link.sii", "owned.sii", "real.sii", "state"};
    if (madeNode)
        expected.insert("mynull");
    EXPECT_EQ(namesInDir(), expected) << "no file of a run is left behind";
}

TEST_F(CommandLineProcessTest, InputWithoutAnEndIsRefusedAtTheCommandsLimit)
{
    const struct {
        std::vector<std::string> words;
        // A null pointer means the endless data is named among the words; otherwise it arrives on
        // standard input. Each command has its own limit, such as 65536 words * 2 = 131072 bytes
        // for sii_write.
        const char *input;
        const char *message;
    } table[] = {
        {{"sii_write", "-p1", "/dev/zero"}, nullptr,
         "Invalid data size above 131072! Must be at most 131072 (65536 words).\n"},
        {{"sii_write", "-p1", "-"}, "/dev/zero", "Invalid data size above 131072! Must be at most 131072 (65536 words).\n"},
        {{"reg_write", "-p1", "0x2000", "/dev/zero"}, nullptr, "Invalid data size above 65535!\n"},
        {{"reg_write", "-p1", "0x2000", "-"}, "/dev/zero", "Invalid data size above 65535!\n"},
        {{"foe_write", "-p2", "/dev/zero", "0"}, nullptr,
         "Invalid data size above 16777216! Must be at most 16777216 bytes.\n"},
        {{"foe_write", "-p2", "-o", "zero.bin", "-", "0"}, "/dev/zero",
         "Invalid data size above 16777216! Must be at most 16777216 bytes.\n"},
        {{"download", "-p2", "0x607a", "0", "-"}, "/dev/zero", "Invalid data size above 65536! Must be at most 65536.\n"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(::testing::PrintToString(row.words));
        Setting setting;
        setting.inputPath = row.input;
        const ToolRun run = toolWith(row.words, setting);
        // Shows that the command stopped reading by itself; one that waited for the end of the
        // data would be killed after the deadline.
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, row.message);
    }
    // A file that is too large says its size.
    close(fileWith("big.bin", std::string(70000, 'x')));
    // 70000 is above the 65535 that reg_write takes. A regular file has a known size, so the
    // message names it, unlike the ones for endless input.
    EXPECT_EQ(tool({"reg_write", "-p1", "0x2000", dir + "/big.bin"}).err, "Invalid data size 70000!\n");
    EXPECT_EQ(simulatedStateText(busNow()), simulatedStateText(defaultSimulatedBus())) << "nothing was written";
}

TEST_F(CommandLineProcessTest, OutputThatCannotBeWrittenFailsTheRun)
{
    // Commands that each print something, with and without use of the bus, so the check of
    // standard output cannot belong to one command alone.
    const std::vector<std::string> printing[] = {
        {"upload", "-p2", "0x6040", "0"}, {"master"}, {"reg_read", "-p1", "0x1000", "4"}, {"version"}, {"help"},
    };
    for (const auto &words : printing) {
        SCOPED_TRACE(::testing::PrintToString(words));
        Setting full;
        // Writes to this device always fail with "No space left on device", which stands in for a
        // full disk.
        full.outputPath = "/dev/full";
        ToolRun run = toolWith(words, full);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "Failed to write to standard output: No space left on device\n");

        Setting closed;
        closed.outputClosed = true;
        run = toolWith(words, closed);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "Failed to write to standard output: Bad file descriptor\n");
    }

    // A command that prints nothing needs no standard output; and with it closed, no file the run
    // opens takes its place, so what the command prints never lands in the bus's state file.
    Setting closed;
    closed.outputClosed = true;
    ToolRun run = toolWith({"download", "-p2", "0x6040", "0", "0x1234"}, closed);
    // The download prints nothing, so the closed descriptor is no reason to fail and the value is
    // saved.
    EXPECT_EQ(run.status, 0) << run.err;
    run = toolWith({"upload", "-p2", "0x6040", "0"}, closed);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(tool({"upload", "-p2", "0x6040", "0"}).out, "0x1234 4660\n");
    // The file must equal the text made from the bus it describes; stray output mixed into it
    // would break that.
    EXPECT_EQ(contentsOf("state"), simulatedStateText(busNow()));
    // The upload would have printed "0x1234 4660", and the state text contains no "0x" of its own,
    // so finding one would mean that output got into the file.
    EXPECT_EQ(contentsOf("state").find("0x"), std::string::npos);
}

TEST_F(CommandLineProcessTest, ASaveThatIsKilledOrFailsKeepsTheBusAsItWas)
{
    ASSERT_EQ(tool({"download", "-p2", "0x6040", "0", "0x1234"}).status, 0);
    const std::string before = contentsOf("state");
    // The limit of 1024 bytes below interrupts a save only if the state is longer than that.
    ASSERT_GT(before.size(), 1024u);

    Setting limited;
    limited.fileSizeLimit = 1024;
    ToolRun run = toolWith({"download", "-p2", "0x6040", "0", "7"}, limited);
    // The run dies in the middle of its save, and the old file must still be there byte for byte.
    EXPECT_EQ(run.signal, SIGXFSZ);
    EXPECT_EQ(contentsOf("state"), before);
    EXPECT_EQ(tool({"upload", "-p2", "0x6040", "0"}).out, "0x1234 4660\n");

    limited.fileSizeIgnored = true;
    run = toolWith({"download", "-p2", "0x6040", "0", "7"}, limited);
    EXPECT_EQ(run.status, 1);
    // Only the system's text for the error is searched for; the rest of the message is left open.
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_EQ(contentsOf("state"), before);
    // Checked after both the killed and the failed save, so neither may leave a partial file under
    // another name.
    EXPECT_EQ(namesInDir(), (std::set<std::string>{"state"})) << "no file of a save is left behind";

    // The next run that may save does so whole.
    EXPECT_EQ(tool({"download", "-p2", "0x6040", "0", "7"}).status, 0);
    EXPECT_EQ(tool({"upload", "-p2", "0x6040", "0"}).out, "0x0007 7\n");
    // The image is a long part of the state that the download did not touch; finding it complete
    // shows that nothing was cut off.
    EXPECT_EQ(busNow().masters[0].slaves[2].sii, defaultSimulatedBus().masters[0].slaves[2].sii);
}

TEST_F(CommandLineProcessTest, AShorterSiiImageReplacesTheLongerOne)
{
    const SimModule bus = defaultSimulatedBus();
    const std::string shorter = siiImageOf(bus, 0);
    // The test needs slave 0 to have the shorter image; otherwise no old tail could remain and the
    // comparison would prove nothing.
    ASSERT_LT(shorter.size(), siiImageOf(bus, 1).size());
    close(fileWith("shorter.sii", shorter));
    // Works without -f because the image is taken over unchanged from another slave, checksum
    // included.
    ToolRun run = tool({"sii_write", "-p1", dir + "/shorter.sii"});
    EXPECT_EQ(run.status, 0) << run.err;
    run = tool({"sii_read", "-p1", dir + "/back.sii"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Equality covers the length too, so no words of the longer image may follow the new ones.
    EXPECT_EQ(contentsOf("back.sii"), shorter);
}

TEST_F(CommandLineProcessTest, AStateRequestIsSeenByTheNextRun)
{
    ToolRun run = tool({"states", "-p2", "INIT"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(busNow().masters[0].slaves[2].info.al_state, AlInit);
    // Without a mailbox in INIT the drive takes no SDO transfer.
    run = tool({"upload", "-p2", "0x6041", "0"});
    EXPECT_EQ(run.status, 1);
    // Compares only the start with the abort code; the explanation after it is not fixed here.
    EXPECT_EQ(run.err.rfind("SDO transfer aborted with code 0x08000022", 0), 0u) << run.err;

    EXPECT_EQ(tool({"states", "-p2", "PREOP"}).status, 0);
    EXPECT_EQ(busNow().masters[0].slaves[2].info.al_state, AlPreop);
    // Back in PREOP the drive answers again, and the object still has its default value after the
    // two state changes.
    EXPECT_EQ(tool({"upload", "-p2", "0x6041", "0"}).out, "0x0237 567\n");
    EXPECT_EQ(busNow().masters[0].slaves[1].info.al_state, AlOp) << "the other slaves stay as they were";
}

}  // namespace
