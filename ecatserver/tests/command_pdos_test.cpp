// "pdos": the PDO table the service reads, and the template skin.
#include "ecatserver/CommandPdos.h"

#include "command_fixture.h"

namespace {

// Checks the PDO table that CommandPdos fills from a simulated bus, and the text it prints with
// the matlab skin. A test installs a bus, lets run() execute the command through a short-lived
// object, and then looks at the stored records through record() or at the captured output. The
// records outlive the object that wrote them, because run() and record() use separate CommandPdos
// objects; a later run replaces what an earlier one left. So a run has to come before the records
// it is judged by. syncOf() and masterOf() build buses with known contents where the default bus
// doesn't offer the case.
class CommandPdosTest : public CommandTest {
protected:
    // The defaults leave the selection open: with "-" for aliases and positions, run("0") lists
    // all three slaves of the default bus. When execute() throws, no count is returned, and a test
    // has to ask a new CommandPdos for it.
    static int run(const std::string &masters, const std::string &positions = "-", const std::string &skin = "",
                   const Command::StringVector &args = {})
    {
        CommandPdos command;
        command.setMasters(masters);
        command.setAliases("-");
        command.setPositions(positions);
        command.setSkin(skin);
        command.execute(args);
        return command.get_num_pdo();
    }

    // The temporary command is gone when this returns, but the table isn't tied to it, so the
    // reference stays usable. It shows whatever the latest run stored, so don't hold it across
    // another run(). k counts records in the order of the run, not slave positions, and isn't
    // checked; the count from run() bounds it.
    static const mypdo_info &record(int k) { return CommandPdos().return_pdoinfo()[k]; }

    // The control register carries the direction in bits 2 and 3. In 0x64 they are 01, so the
    // master writes and the slave receives; in 0x20 they are 00, so the slave sends.
    static SimSync syncOf(uint8_t control, std::vector<SimPdo> pdos)
    {
        SimSync sync;
        sync.physicalStartAddress = 0x1000;
        sync.defaultSize = 4;
        sync.controlRegister = control;
        sync.pdos = std::move(pdos);
        return sync;
    }

    /// A master of `count` slaves, each with two sync managers of one PDO.
    static SimMaster masterOf(unsigned count)
    {
        // The length of the alias list sets the number of slaves; the alias values themselves are
        // all 0.
        SimMaster master = masterWithAliases(std::vector<uint16_t>(count, 0));
        for (SimSlave &slave : master.slaves) {
            slave.registers.clear();   // no register access here; keeps large buses small
            slave.syncs = {syncOf(0x64, {pdoOf(0x1600, 1)}), syncOf(0x20, {pdoOf(0x1a00, 1)})};
        }
        return master;
    }
};

TEST_F(CommandPdosTest, TheDefaultBus)
{
    install(defaultSimulatedBus());
    // An ASSERT, because the lines below index records 0 to 2 and must not run when fewer were
    // stored.
    ASSERT_EQ(run("0"), 3);

    const mypdo_info &coupler = record(0);
    EXPECT_EQ(coupler.sync_count, 0) << "a slave without sync managers still has its record";
    const mypdo_info &drive = record(2);
    EXPECT_EQ(drive.slave_position, 2);
    ASSERT_EQ(drive.sync_count, 4);
    // A sync manager without PDOs keeps its place with a count of 0, so the index into syncs stays
    // the sync manager's number.
    const mypdo_sync &mailbox = drive.syncs[0];
    EXPECT_EQ(mailbox.physical_start_address, 0x1000u);
    EXPECT_EQ(mailbox.default_size, 128u);
    EXPECT_EQ(mailbox.control_register, 0x26u);
    EXPECT_EQ(mailbox.enable, 1);
    EXPECT_EQ(mailbox.pdo_count, 0u);

    const mypdo_sync &outputs = drive.syncs[2];
    EXPECT_EQ(outputs.physical_start_address, 0x1100u);
    EXPECT_EQ(outputs.default_size, 6u);
    EXPECT_EQ(outputs.control_register, 0x64u);
    ASSERT_EQ(outputs.pdo_count, 1u);
    EXPECT_EQ(outputs.pdos[0].pdo_txrx, 1) << "the slave receives it";
    EXPECT_EQ(outputs.pdos[0].pdo_index, 0x1600u);
    // The entries keep their mapping order, and their lengths add up to the sync manager's size:
    // 16 + 32 = 48 bits, the 6 bytes checked above.
    ASSERT_EQ(outputs.pdos[0].pdo_entry_count, 2);
    EXPECT_EQ(outputs.pdos[0].entries[0].entry_index, 0x6040);
    EXPECT_EQ(outputs.pdos[0].entries[0].entry_bit_length, 16);
    EXPECT_EQ(outputs.pdos[0].entries[1].entry_index, 0x607a);
    EXPECT_EQ(outputs.pdos[0].entries[1].entry_subindex, 0);
    EXPECT_EQ(outputs.pdos[0].entries[1].entry_bit_length, 32);

    const mypdo_sync &inputs = drive.syncs[3];
    EXPECT_EQ(inputs.pdos[0].pdo_txrx, 0) << "the slave sends it";
    EXPECT_EQ(inputs.pdos[0].pdo_index, 0x1a00u);
    EXPECT_EQ(inputs.pdos[0].entries[1].entry_index, 0x6064);
    EXPECT_EQ(record(1).syncs[0].pdos[0].pdo_entry_count, 8);
    // The records are read after the run, so the command has no reason to keep the device open for
    // them.
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

// The master index is recorded when the run lists several slaves or masters and the slave has sync
// managers; otherwise it reads 0, whatever an earlier run stored there.
TEST_F(CommandPdosTest, MasterIndexUnderTheHeaderCondition)
{
    SimMaster zero = masterOf(3);
    SimMaster one = masterOf(3);
    // Slave 2 of master 1 covers the second half of the condition: it is listed but has no sync
    // managers.
    one.slaves[2].syncs.clear();
    install(moduleOf({zero, one}));
    // The order of the rows matters. The first row stores 1 in record 0, and the second, which
    // lists a single slave, must read 0 there, so a stale value would show. The last row names
    // master 1 before master 0 and expects {1, 0}: records follow the order of the master list.
    const struct {
        const char *masters;
        const char *positions;
        std::vector<uint8_t> masterIndex;
    } table[] = {
        {"1", "-", {1, 1, 0}},
        {"1", "0", {0}},
        {"1", "1,0", {1, 1}},
        {"1", "2", {0}},
        {"0,1", "0", {0, 1}},
        {"1,0", "1", {1, 0}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(std::string(row.masters) + " / " + row.positions);
        // The length of the expected list doubles as the expected number of records, which keeps
        // the loop below within the table.
        ASSERT_EQ(run(row.masters, row.positions), static_cast<int>(row.masterIndex.size()));
        for (std::size_t k = 0; k < row.masterIndex.size(); ++k)
            EXPECT_EQ(record(static_cast<int>(k)).master_index, row.masterIndex[k]) << "record " << k;
    }
    // The last row's first record is slave 1 of master 1, which has both of its sync managers.
    EXPECT_EQ(record(0).sync_count, 2);
}

TEST_F(CommandPdosTest, CapacitiesBoundWhatIsStored)
{
    // Position 300 needs 301 slaves. The record keeps 8 bits of the position, so 300 - 256 = 44 is
    // expected below.
    SimMaster master = masterOf(301);
    SimSlave &slave = master.slaves[300];
    // This slave exceeds three limits at once: ten sync managers, 20 PDOs on sync manager 1, and
    // 40 entries in the PDO of sync manager 7. The indices rise with the position, so a check of
    // the last stored element shows that the surplus is cut from the end and not from the front.
    slave.syncs.clear();
    for (int s = 0; s < 10; ++s)
        slave.syncs.push_back(syncOf(0x20, {pdoOf(static_cast<uint16_t>(0x1a00 + s), 1)}));
    slave.syncs[1].pdos.clear();
    for (uint16_t p = 0; p < 20; ++p)
        slave.syncs[1].pdos.push_back(pdoOf(static_cast<uint16_t>(0x1b00 + p), 1));
    slave.syncs[7].pdos = {pdoOf(0x1a07, 40)};
    install(moduleOf({master}));

    ASSERT_EQ(run("0", "300"), 1);
    const mypdo_info &info = record(0);
    EXPECT_EQ(info.slave_position, 44) << "300, low 8 bits";
    ASSERT_EQ(info.sync_count, kPdoSyncs);
    EXPECT_EQ(info.syncs[7].pdos[0].pdo_index, 0x1a07u);
    EXPECT_EQ(info.syncs[1].pdo_count, static_cast<uint32_t>(kPdoPdosPerSync));
    // PDO 15 of sync manager 1 was built as 0x1b00 + 15 = 0x1b0f, so it is the sixteenth in order.
    EXPECT_EQ(info.syncs[1].pdos[15].pdo_index, 0x1b0fu);
    ASSERT_EQ(info.syncs[7].pdos[0].pdo_entry_count, kPdoEntriesPerPdo);
    EXPECT_EQ(info.syncs[7].pdos[0].entries[31].entry_index, 0x601f);
    // The byte at offset 4 of the request record holds the sync manager's index. The log shows
    // that the limit already applies to the requests, not just to the storing of their answers.
    for (const SimLogEntry &entry : answered(master_request::getSync))
        EXPECT_LT(entry.record[4], kPdoSyncs) << "sync managers beyond the table are not read";

    // 120 slaves: the first 100 are recorded.
    EXPECT_EQ(run("0", "0-119"), CommandPdos::kTableSize);
    // Record 99 holding slave 99 shows that the first slaves are kept when the table is full, and
    // that later ones don't overwrite them.
    EXPECT_EQ(record(99).slave_position, 99);
}

TEST_F(CommandPdosTest, SkinsAndArguments)
{
    install(defaultSimulatedBus());
    // An empty skin and "default" both fill the table; the template skin below prints and leaves
    // no records.
    ASSERT_EQ(run("0", "2", "default"), 1);
    EXPECT_EQ(run("0", "2", ""), 1);

    std::string printed;
    printed = output([&] { EXPECT_EQ(run("0", "1", "matlab"), 0); });
    // rfind with position 0 can match only at the start, so this compares the beginning of the
    // output and ignores the rest.
    EXPECT_EQ(printed.rfind("%\n% Master 0, Slave 1, \"SIM-DIO8\"\n%\nfunction rv = slave1()\n", 0), 0u) << printed;
    // After a template run the table pointer is null, so record() may not be used until another
    // run has stored something.
    EXPECT_EQ(CommandPdos().return_pdoinfo(), nullptr);

    sim->clearLog();
    // Skin names are compared with their case, so "Default" is refused although "default" is
    // valid.
    const struct {
        const char *skin;
        Command::StringVector args;
        const char *message;
    } table[] = {
        {"xml", {}, "Invalid skin 'xml'!"},
        {"Default", {}, "Invalid skin 'Default'!"},
        {"", {"1"}, "'pdos' takes no arguments!"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.message);
        // Three records are stored first, so that the count of 0 after the refusal proves that a
        // failed run drops the earlier records.
        ASSERT_EQ(run("0", "-"), 3);
        EXPECT_EQ(failure<InvalidUsageException>([&] { run("0", "-", row.skin, row.args); }), row.message);
        EXPECT_EQ(CommandPdos().get_num_pdo(), 0);
    }
    // The successful runs in the loop filled the log; it has to be empty for the check that the
    // refused run made no request.
    sim->clearLog();
    EXPECT_THROW(run("-", "-", "xml"), InvalidUsageException);
    EXPECT_TRUE(sim->log().empty()) << "refused before any device opens";
}

TEST_F(CommandPdosTest, TheTemplateOfTheDefaultBusDrive)
{
    install(defaultSimulatedBus());
    const std::string printed = output([&] { run("0", "2", "matlab"); });
    // The whole text is compared, blank lines included. The second number of an sm row is the
    // direction, and it runs opposite to pdo_txrx: sync manager 2, which the slave receives, has 0
    // here and 1 in the record. In a port, the first number is the sync manager and the third the
    // entry's place in its PDO, and the data type is 1000 plus the bit length, such as 1016 for 16
    // bits.
    EXPECT_EQ(printed,
              "%\n"
              "% Master 0, Slave 2, \"SIM-DRV1\"\n"
              "%\n"
              "function rv = slave2()\n"
              "\n"
              "% Slave configuration\n"
              "\n"
              "rv.SlaveConfig.vendor = 3610;\n"
              "rv.SlaveConfig.product = hex2dec('00030001');\n"
              "rv.SlaveConfig.description = 'SIM-DRV1';\n"
              "rv.SlaveConfig.sm = { ...\n"
              "    {0, 0, {\n"
              "        }}, ...\n"
              "    {1, 1, {\n"
              "        }}, ...\n"
              "    {2, 0, {\n"
              "        {hex2dec('1600'), [\n"
              "            hex2dec('6040'), hex2dec('00'),  16; ...\n"
              "            hex2dec('607a'), hex2dec('00'),  32; ...\n"
              "            ]}, ...\n"
              "        }}, ...\n"
              "    {3, 1, {\n"
              "        {hex2dec('1a00'), [\n"
              "            hex2dec('6041'), hex2dec('00'),  16; ...\n"
              "            hex2dec('6064'), hex2dec('00'),  32; ...\n"
              "            ]}, ...\n"
              "        }}, ...\n"
              "    };\n"
              "\n"
              "% Port configuration\n"
              "\n"
              "rv.PortConfig.input(1).pdo = [2, 0, 0, 0];\n"
              "rv.PortConfig.input(1).pdo_data_type = 1016;\n"
              "\n"
              "rv.PortConfig.input(2).pdo = [2, 0, 1, 0];\n"
              "rv.PortConfig.input(2).pdo_data_type = 1032;\n"
              "\n"
              "rv.PortConfig.output(1).pdo = [3, 0, 0, 0];\n"
              "rv.PortConfig.output(1).pdo_data_type = 1016;\n"
              "\n"
              "rv.PortConfig.output(2).pdo = [3, 0, 1, 0];\n"
              "rv.PortConfig.output(2).pdo_data_type = 1032;\n"
              "\n"
              "end\n");
}

// Gaps (entry index 0) get no port; a slave without order text gets no quoted name.
TEST_F(CommandPdosTest, TemplatePortsSkipGaps)
{
    SimMaster master = masterWithAliases({0});
    SimSlave &slave = master.slaves[0];
    slave.info.vendor_id = 2;
    slave.info.product_code = 0x0abc;
    SimPdo pdo;
    pdo.index = 0x1a00;
    // Two one-bit entries with a gap of 7 bits between them; the fields are index, subindex, bit
    // length and name.
    pdo.entries = {{0x6000, 1, 1, ""}, {0, 0, 7, ""}, {0x6000, 2, 1, ""}};
    slave.syncs = {syncOf(0x20, {pdo})};
    install(moduleOf({master}));
    const std::string printed = output([&] { run("0", "0", "matlab"); });
    EXPECT_EQ(printed.rfind("%\n% Master 0, Slave 0\n%\n", 0), 0u) << printed;
    // The product code is padded to eight hex digits, so 0x0abc becomes 00000abc.
    EXPECT_NE(printed.find("rv.SlaveConfig.product = hex2dec('00000abc');\n"
                           "rv.SlaveConfig.description = '';\n"),
              std::string::npos);
    // The gap stays in the mapping, since the bit offsets of the entries behind it depend on its 7
    // bits.
    EXPECT_NE(printed.find("            hex2dec('0000'), hex2dec('00'),   7; ...\n"), std::string::npos);
    // Ports are numbered without holes, but the entry position still counts the gap: the second
    // port is output(2) and points to entry 2, not 1.
    EXPECT_NE(printed.find("% Port configuration\n"
                           "\n"
                           "rv.PortConfig.output(1).pdo = [0, 0, 0, 0];\n"
                           "rv.PortConfig.output(1).pdo_data_type = 1001;\n"
                           "\n"
                           "rv.PortConfig.output(2).pdo = [0, 0, 2, 0];\n"
                           "rv.PortConfig.output(2).pdo_data_type = 1001;\n"
                           "\n"
                           "end\n"),
              std::string::npos)
        << printed;
}

TEST_F(CommandPdosTest, AFailureKeepsTheSlavesRecordedBeforeIt)
{
    install(moduleOf({masterOf(3)}));
    // Each slave has two PDOs, so the fourth request is the second one of slave 1. Slave 0 is
    // complete by then and slave 1 is not, which leaves one record.
    sim->injectFault(SimFault::failing(master_request::getPdo, EIO, 4));
    EXPECT_EQ(failure<MasterDeviceException>([&] { run("0"); }), "Failed to get PDO: Input/output error");
    EXPECT_EQ(CommandPdos().get_num_pdo(), 1);
    // The device must be closed on the way out of a failure too.
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CommandPdosTest, Help)
{
    // The argument is the program name that opens the usage line; the rest of the text is fixed.
    EXPECT_EQ(CommandPdos().helpString("ethercat"),
              "ethercat pdos [OPTIONS]\n"
              "\n"
              "List Sync managers, PDO assignment and mapping.\n"
              "\n"
              "The default skin shows three layers: the slave's sync\n"
              "managers (SM) with their start address, default size,\n"
              "control register and enable word; the PDOs assigned to each,\n"
              "with their direction (RxPDO: the slave receives it, TxPDO:\n"
              "the slave sends it); and the entries mapped into each PDO\n"
              "with index, subindex and bit length. The data come from\n"
              "the slave's SII or from its CoE communication area.\n"
              "\n"
              "The 'matlab' skin prints a configuration template per slave\n"
              "instead: identity, sync managers with PDOs and entries, and\n"
              "one port for each mapped entry.\n"
              "\n"
              "Command-specific options:\n"
              "  --alias    -a <alias>\n"
              "  --position -p <pos>    Slave selection. See the help of\n"
              "                         the 'slaves' command.\n"
              "  --skin     -s <skin>   Choose output skin. Possible values are\n"
              "                         \"default\" and \"matlab\".\n"
              "\n"
              "Numerical values can be specified either with decimal (no\n"
              "prefix), octal (prefix '0') or hexadecimal (prefix '0x') base.\n");
}

}  // namespace
