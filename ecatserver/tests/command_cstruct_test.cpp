// "cstruct": C declarations of the sync managers, PDOs and entries of simulated slaves, with running
// offsets, output only of complete slaves, and hostile names that must stay inside their comments.
#include "ecatserver/CommandCStruct.h"

#include "command_fixture.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace {

// Runs the command against simulated buses and checks the C text it prints, as a whole, by its
// start and end, or by single lines. A test installs its slaves first, then builds a command with
// a selection, executes it and captures what it wrote. Expected text alone can't show that the
// declarations are valid C, so some tests also hand the text to the system's compiler behind a
// prelude with the types it uses. Failing runs go through injected ioctl errors and check what was
// printed before the exception.
const char *const kDrive = "/* Master 0, Slave 2, \"SIM-DRV1\"\n"
                           " * Vendor ID:       0x00000e1a\n"
                           " * Product code:    0x00030001\n"
                           " * Revision number: 0x00010000\n"
                           " */\n"
                           "\n"
                           "ec_pdo_entry_info_t slave_2_pdo_entries[] = {\n"
                           "    {0x6040, 0x00, 16}, /* Controlword */\n"
                           "    {0x607a, 0x00, 32}, /* Target position */\n"
                           "    {0x6041, 0x00, 16}, /* Statusword */\n"
                           "    {0x6064, 0x00, 32}, /* Position actual value */\n"
                           "};\n"
                           "\n"
                           "ec_pdo_info_t slave_2_pdos[] = {\n"
                           "    {0x1600, 2, slave_2_pdo_entries + 0}, /* Outputs */\n"
                           "    {0x1a00, 2, slave_2_pdo_entries + 2}, /* Inputs */\n"
                           "};\n"
                           "\n"
                           "ec_sync_info_t slave_2_syncs[] = {\n"
                           "    {0, EC_DIR_OUTPUT, 0, NULL, EC_WD_DISABLE},\n"
                           "    {1, EC_DIR_INPUT, 0, NULL, EC_WD_DISABLE},\n"
                           "    {2, EC_DIR_OUTPUT, 1, slave_2_pdos + 0, EC_WD_ENABLE},\n"
                           "    {3, EC_DIR_INPUT, 1, slave_2_pdos + 1, EC_WD_DISABLE},\n"
                           "    {0xff}\n"
                           "};\n"
                           "\n";

/// Declarations the output is compiled against.
const char *const kPrelude = "#include <stddef.h>\n"
                             "typedef enum { EC_DIR_INVALID, EC_DIR_OUTPUT, EC_DIR_INPUT } ec_direction_t;\n"
                             "typedef enum { EC_WD_DEFAULT, EC_WD_ENABLE, EC_WD_DISABLE } ec_watchdog_mode_t;\n"
                             "typedef struct { unsigned short index; unsigned char subindex; unsigned char bit_length; }"
                             " ec_pdo_entry_info_t;\n"
                             "typedef struct { unsigned short index; unsigned int n_entries; ec_pdo_entry_info_t *entries; }"
                             " ec_pdo_info_t;\n"
                             "typedef struct { unsigned char index; ec_direction_t dir; unsigned int n_pdos;"
                             " ec_pdo_info_t *pdos; ec_watchdog_mode_t watchdog_mode; } ec_sync_info_t;\n";

class CStructTest : public CommandTest {
protected:
    // Sets the three selections before execute. The positions vary from test to test, aliases stay
    // at "-", and the master defaults to "0"; "-" for masters as well walks the whole module, as
    // the offsets test does.
    static CommandCStruct cstruct(const std::string &positions, const std::string &masters = "0")
    {
        CommandCStruct command;
        command.setMasters(masters);
        command.setAliases("-");
        command.setPositions(positions);
        return command;
    }

    // The control byte decides direction and watchdog in the output: 0x04 set makes an output,
    // 0x40 set enables the watchdog. So 0x44 prints EC_DIR_OUTPUT with EC_WD_ENABLE, 0x26 an
    // output without watchdog, and 0x20 or 0x00 an input without one.
    static SimSync syncOf(uint8_t control, std::vector<SimPdo> pdos)
    {
        SimSync sync;
        sync.controlRegister = control;
        sync.pdos = std::move(pdos);
        return sync;
    }

    /// Whether the C compiler accepts the declarations (with the prelude) without any warning.
    static bool compiles(const std::string &code)
    {
        // An array and not a pointer to a literal, because mkstemps writes the unique name over
        // the six X. The 2 passed with it is the length of ".c", the suffix that makes cc read the
        // file as C.
        char path[] = "/tmp/ecat-cstruct-XXXXXX.c";
        const int fd = mkstemps(path, 2);
        if (fd < 0)
            return false;
        // The descriptor was needed to create the file; the stream below opens it again by name.
        close(fd);
        // The stream is a temporary, so it is flushed and closed at the end of this statement. A
        // named stream could still hold the text in its buffer when the compiler reads the file.
        std::ofstream(path) << kPrelude << code;
        // With -Werror a mere warning gives a non-zero status too, and -fsyntax-only leaves no
        // object file to remove.
        const std::string command = std::string("cc -std=c99 -fsyntax-only -Wall -Werror ") + path + " 2>/dev/null";
        const int status = std::system(command.c_str());
        // Removed before the result is returned, so neither outcome leaves a file in /tmp.
        unlink(path);
        return status == 0;
    }
};

TEST_F(CStructTest, SlavesOfTheSimulatedBus)
{
    install(defaultSimulatedBus());
    CommandCStruct command = cstruct("2");
    EXPECT_EQ(output([&] { command.execute({}); }), kDrive);
    // Proves the expected text itself to be valid C; as the output was just found equal to it,
    // this covers the output too.
    EXPECT_TRUE(compiles(kDrive));

    // The coupler has no sync managers and prints nothing; the I/O terminal comes before the drive.
    command.setPositions("-");
    const std::string all = output([&] { command.execute({}); });
    // Position 0 means that the output starts with slave 1, so nothing was printed for slave 0
    // ahead of it.
    EXPECT_EQ(all.find("/* Master 0, Slave 1, \"SIM-DIO8\"\n"), 0u);
    // Compares the tail: the drive's block is the same whether the drive is selected alone or with
    // the others, so its offsets start again at 0 for the slave.
    EXPECT_EQ(all.substr(all.size() - std::string(kDrive).size()), kDrive);
    // The last output entry is followed directly by the first input entry, since one array holds
    // the entries of both PDOs. The eight outputs take places 0 to 7, which is why 0x1a00 points
    // at + 8 below.
    EXPECT_NE(all.find("    {0x7000, 0x08, 1}, /* Output 8 */\n"
                       "    {0x6000, 0x01, 1}, /* Input 1 */\n"),
              std::string::npos);
    EXPECT_NE(all.find("    {0x1a00, 8, slave_1_pdo_entries + 8}, /* Inputs */\n"), std::string::npos);
    EXPECT_NE(all.find("    {0, EC_DIR_OUTPUT, 1, slave_1_pdos + 0, EC_WD_ENABLE},\n"
                       "    {1, EC_DIR_INPUT, 1, slave_1_pdos + 1, EC_WD_DISABLE},\n"),
              std::string::npos);
    // Both slaves stand in one source here, which compiles because each array name carries the
    // slave's position.
    EXPECT_TRUE(compiles(all));
    for (const SimLogEntry &entry : sim->log())
        EXPECT_FALSE(entry.kind == SimLogEntry::Open && entry.writable) << "read-only device";
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CStructTest, OffsetsRunOverTheWholeSlave)
{
    SimMaster master = masterWithAliases({0, 0});
    // pdoOf numbers its entries from 0x6000:01 anew in each PDO. The same lines therefore repeat
    // in the expected text, and the offsets alone tell which PDO owns them.
    SimPdo named = pdoOf(0x1600, 2);
    named.name = "First";
    // Two offsets run here. Entries: 0x1600 starts at 0 and takes two, 0x1601 has none, prints
    // NULL and moves nothing, so 0x1a00 starts at 2. PDOs: the first sync manager takes two, so
    // the second one starts at slave_0_pdos + 2.
    master.slaves[0].syncs = {syncOf(0x44, {named, pdoOf(0x1601, 0)}), syncOf(0x20, {pdoOf(0x1a00, 3)}),
                              syncOf(0x00, {})};
    // Sync managers without PDOs: the header and the syncs, every one with NULL.
    master.slaves[1].syncs = {syncOf(0x26, {}), syncOf(0x22, {})};
    // A second master whose slave has position 0 again. The array prefix comes from the position
    // alone, so slave_0_syncs appears once for each master, and the heading comment tells them
    // apart.
    SimMaster second = masterWithAliases({0});
    second.slaves[0].syncs = {syncOf(0x00, {})};
    install(moduleOf({master, second}));

    CommandCStruct command = cstruct("-", "-");
    const std::string printed = output([&] { command.execute({}); });
    // Compared as a whole, so blank lines and left-out parts count as well: without an order name
    // the heading ends after the position, an unnamed PDO or entry gets no comment, and a slave
    // without PDOs prints neither the entry nor the PDO array.
    EXPECT_EQ(printed, "/* Master 0, Slave 0\n"
                       " * Vendor ID:       0x00000000\n"
                       " * Product code:    0x00000000\n"
                       " * Revision number: 0x00000000\n"
                       " */\n"
                       "\n"
                       "ec_pdo_entry_info_t slave_0_pdo_entries[] = {\n"
                       "    {0x6000, 0x01, 8},\n"
                       "    {0x6001, 0x02, 8},\n"
                       "    {0x6000, 0x01, 8},\n"
                       "    {0x6001, 0x02, 8},\n"
                       "    {0x6002, 0x03, 8},\n"
                       "};\n"
                       "\n"
                       "ec_pdo_info_t slave_0_pdos[] = {\n"
                       "    {0x1600, 2, slave_0_pdo_entries + 0}, /* First */\n"
                       "    {0x1601, 0, NULL},\n"
                       "    {0x1a00, 3, slave_0_pdo_entries + 2},\n"
                       "};\n"
                       "\n"
                       "ec_sync_info_t slave_0_syncs[] = {\n"
                       "    {0, EC_DIR_OUTPUT, 2, slave_0_pdos + 0, EC_WD_ENABLE},\n"
                       "    {1, EC_DIR_INPUT, 1, slave_0_pdos + 2, EC_WD_DISABLE},\n"
                       "    {2, EC_DIR_INPUT, 0, NULL, EC_WD_DISABLE},\n"
                       "    {0xff}\n"
                       "};\n"
                       "\n"
                       "/* Master 0, Slave 1\n"
                       " * Vendor ID:       0x00000000\n"
                       " * Product code:    0x00000000\n"
                       " * Revision number: 0x00000000\n"
                       " */\n"
                       "\n"
                       "ec_sync_info_t slave_1_syncs[] = {\n"
                       "    {0, EC_DIR_OUTPUT, 0, NULL, EC_WD_DISABLE},\n"
                       "    {1, EC_DIR_INPUT, 0, NULL, EC_WD_DISABLE},\n"
                       "    {0xff}\n"
                       "};\n"
                       "\n"
                       "/* Master 1, Slave 0\n"
                       " * Vendor ID:       0x00000000\n"
                       " * Product code:    0x00000000\n"
                       " * Revision number: 0x00000000\n"
                       " */\n"
                       "\n"
                       "ec_sync_info_t slave_0_syncs[] = {\n"
                       "    {0, EC_DIR_INPUT, 0, NULL, EC_WD_DISABLE},\n"
                       "    {0xff}\n"
                       "};\n"
                       "\n");
}

TEST_F(CStructTest, NamesStayInsideTheirComments)
{
    SimMaster master = masterWithAliases({0});
    setRecordText(master.slaves[0].info.order, "EL*/ }{ /*");
    SimPdo pdo = pdoOf(0x1600, 1);
    pdo.name = "out **/ ] /*";
    pdo.entries[0].name = "*/*/";
    master.slaves[0].syncs = {syncOf(0x64, {pdo})};
    install(moduleOf({master}));

    const std::string printed = output([&] { cstruct("0").execute({}); });
    EXPECT_EQ(printed.find("/* Master 0, Slave 0, \"EL* / }{ /*\"\n"), 0u) << printed;
    EXPECT_NE(printed.find("    {0x1600, 1, slave_0_pdo_entries + 0}, /* out ** / ] /* */\n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("    {0x6000, 0x01, 8}, /* * /* / */\n"), std::string::npos) << printed;
    // A "/*" inside a comment is only worth a warning; with that allowed the declarations compile, and
    // the names written as they are would not.
    EXPECT_TRUE(compiles("#pragma GCC diagnostic ignored \"-Wcomment\"\n" + printed)) << printed;
    std::string unescaped = printed;
    // Undoes the escaping: each pass finds a "* /" and erases the space after the star, searching
    // from the start again until none is left. Every pass shortens the text, so the loop ends.
    for (std::size_t at; (at = unescaped.find("* /")) != std::string::npos;)
        unescaped.erase(at + 1, 1);
    // The counterpart of the compile above: the same text without the spaces is refused, so the
    // names really are harmful and the spaces are what keeps the code valid.
    EXPECT_FALSE(compiles("#pragma GCC diagnostic ignored \"-Wcomment\"\n" + unescaped)) << unescaped;
}

TEST_F(CStructTest, OutputHoldsOnlyCompleteSlaves)
{
    // The I/O terminal has 8 outputs and 8 inputs, which are reads 1 to 16, and the drive's four
    // entries are reads 17 to 20.
    install(defaultSimulatedBus());
    // The 20th entry read is the drive's last one: the I/O terminal is printed, the drive is not.
    sim->injectFault(SimFault::failing(master_request::getPdoEntry, EIO, 20));
    std::string message;
    const std::string printed = outputBefore<MasterDeviceException>([&] { cstruct("-").execute({}); }, message);
    EXPECT_EQ(message, "Failed to get PDO entry: Input/output error");
    EXPECT_EQ(printed.find("/* Master 0, Slave 1, \"SIM-DIO8\"\n"), 0u);
    // Three of the drive's entries were read without error by then, yet not even its heading may
    // appear: a slave's text must be held back until its last read has succeeded.
    EXPECT_EQ(printed.find("Slave 2"), std::string::npos);
    const std::string end = "    {0xff}\n};\n\n";
    // The output ends with the terminator of the sync array and its blank line, so the slave
    // before the failure is printed to its end.
    EXPECT_EQ(printed.substr(printed.size() - end.size()), end);

    EXPECT_EQ(failure<InvalidUsageException>([&] { cstruct("-").execute({"x"}); }), "'cstruct' takes no arguments!");
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CStructTest, HelpText)
{
    // The closing paragraph is taken from Command::numericInfo(), so a change to that shared text
    // doesn't break this test; the rest is fixed word for word.
    EXPECT_EQ(CommandCStruct().helpString("ethercat"), "ethercat cstruct [OPTIONS]\n"
                                                       "\n"
                                                       "Generate slave PDO information in C language.\n"
                                                       "\n"
                                                       "The output C code can be used directly with the\n"
                                                       "ecrt_slave_config_pdos() function of the application\n"
                                                       "interface.\n"
                                                       "\n"
                                                       "Command-specific options:\n"
                                                       "  --alias    -a <alias>\n"
                                                       "  --position -p <pos>    Slave selection. See the help of\n"
                                                       "                         the 'slaves' command.\n"
                                                       "\n" +
                                                           Command::numericInfo());
}

}  // namespace
