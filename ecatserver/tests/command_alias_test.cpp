// "alias": the configured station alias written into SII word 4 of simulated slaves, with the checksum
// renewed, the force rule for several slaves and the refusals.
#include "ecatserver/CommandAlias.h"
#include "ecatserver/SiiCrc.h"

#include "sdo_fixture.h"

namespace {

// Runs the alias command against a simulated bus and compares each slave's whole SII, not just the
// alias word, with what it was before. SetUp installs the bus, marks the checksum words and then
// takes the snapshot in original, which expectAlias and untouched use as their reference. A test
// that edits the SII itself has to renew that snapshot before calling either of them. The request
// log of sim shows which reads, writes and opens a run caused, so tests clear it between runs when
// they count entries.
class AliasTest : public SdoTest {
protected:
    void SetUp() override
    {
        install(defaultSimulatedBus());
        // A high checksum byte that is not zero, to see it kept.
        sim->edit([](SimModule &m) {
            // Only the high byte is replaced: a word 0x0012 becomes 0xab12, so the low byte with
            // the checksum stays as it was.
            for (SimSlave &slave : m.masters[0].slaves)
                slave.sii[7] = static_cast<uint16_t>(0xab00 | (slave.sii[7] & 0x00ff));
        });
        // Taken after the edit, otherwise the 0xab bytes would show up as a difference in every
        // comparison.
        original = sim->snapshot();
    }

    // Alias and master selection are fixed, so the positions alone decide which slaves of master 0
    // are written.
    static CommandAlias alias(const std::string &positions, bool force = false)
    {
        CommandAlias command;
        command.setMasters("0");
        command.setAliases("-");
        command.setPositions(positions);
        command.setForce(force);
        return command;
    }

    std::vector<uint16_t> sii(uint16_t position) const { return sim->snapshot().masters[0].slaves[position].sii; }

    /// The slave's SII is the original one with word 4 holding the alias and a valid checksum.
    void expectAlias(uint16_t position, uint16_t value) const
    {
        // The sizes are compared first because words 4 and 7 are indexed below. A failed ASSERT
        // leaves only this helper; the calling test goes on.
        const std::vector<uint16_t> now = sii(position);
        std::vector<uint16_t> expected = original.masters[0].slaves[position].sii;
        ASSERT_EQ(now.size(), expected.size());
        uint8_t head[14];
        // Word 4 has to be set before the bytes are collected, since it is part of the checksummed
        // head as bytes 8 and 9.
        expected[4] = value;
        for (int i = 0; i < 7; ++i) {
            // Words are laid out low byte first: 0x1234 gives 0x34, then 0x12. Words 0 to 6 make
            // up the 14 bytes.
            head[2 * i] = static_cast<uint8_t>(expected[i]);
            head[2 * i + 1] = static_cast<uint8_t>(expected[i] >> 8);
        }
        expected[7] = static_cast<uint16_t>(0xab00 | calcSiiCrc(head, sizeof head));
        EXPECT_EQ(now, expected) << "slave " << position;
        // The alias reported in the slave's info has to follow the write as well, not only the SII
        // image.
        EXPECT_EQ(sim->snapshot().masters[0].slaves[position].info.alias, value);
    }

    bool untouched(uint16_t position) const { return sii(position) == original.masters[0].slaves[position].sii; }

    // Refused opens count too: the EACCES row in Refusals expects a non-zero result although no
    // descriptor was obtained.
    std::size_t opens() const
    {
        std::size_t count = 0;
        for (const SimLogEntry &entry : sim->log())
            count += entry.kind == SimLogEntry::Open;
        return count;
    }

    SimModule original;
};

TEST_F(AliasTest, WritesTheAliasWithItsChecksum)
{
    // Three notations of the same number: 0x12 is 16 + 2, 022 is octal 2 * 8 + 2, both 18. 65535
    // is the largest alias, and 0 is written like any other value.
    const struct {
        const char *argument;
        uint16_t alias;
    } table[] = {{"0x12", 18}, {"18", 18}, {"022", 18}, {"18abc", 18}, {"65535", 65535}, {"0", 0}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.argument);
        sim->clearLog();
        CommandAlias command = alias("1");
        EXPECT_EQ(written(std::cerr, [&] { command.execute({row.argument}); }), "");
        // The rows run on one bus, so word 4 still holds the previous row's alias here. That does
        // no harm, because the expected words are built from original each time.
        expectAlias(1, row.alias);
        EXPECT_TRUE(untouched(0));
        EXPECT_TRUE(untouched(2));

        const auto reads = answeredRecords<ec_ioctl_slave_sii_t>(master_request::readSii);
        const auto writes = answeredRecords<ec_ioctl_slave_sii_t>(master_request::writeSii);
        ASSERT_EQ(reads.size(), 1u);
        ASSERT_EQ(writes.size(), 1u);
        // One request of 8 words from offset 0 covers both the alias in word 4 and the checksum in
        // word 7, so the two are never written by separate requests.
        for (const ec_ioctl_slave_sii_t &request : {reads[0], writes[0]}) {
            EXPECT_EQ(request.slave_position, 1);
            EXPECT_EQ(request.offset, 0);
            EXPECT_EQ(request.nwords, 8u);
        }
        EXPECT_EQ(sim->openDescriptors(), 0u);
    }
}

TEST_F(AliasTest, SeveralSlavesOnlyWithForce)
{
    CommandAlias command = alias("1-2");
    // The message shows the parsed value, 18 for 0x12, and the number of selected slaves.
    EXPECT_EQ(failure<CommandException>([&] { command.execute({"0x12"}); }),
              "This will write the alias addresses of 2 slaves to 18! Please specify --force to proceed.");
    // The refusal comes before the first SII request, so no slave is left half done.
    EXPECT_EQ(requests(master_request::readSii) + requests(master_request::writeSii), 0u);
    EXPECT_TRUE(untouched(1));
    EXPECT_TRUE(untouched(2));

    command.setForce(true);
    command.execute({"0x12"});
    expectAlias(1, 18);
    expectAlias(2, 18);
    EXPECT_TRUE(untouched(0));
    std::vector<uint16_t> order;
    for (const ec_ioctl_slave_sii_t &request : answeredRecords<ec_ioctl_slave_sii_t>(master_request::writeSii))
        order.push_back(request.slave_position);
    EXPECT_EQ(order, (std::vector<uint16_t>{1, 2}));
}

TEST_F(AliasTest, StopsAtTheFirstSlaveThatFails)
{
    // Slave 1's SII holds 7 words: slave 0 gets its alias, slaves 1 and 2 keep theirs.
    sim->edit([](SimModule &m) { m.masters[0].slaves[1].sii.resize(7); });
    // The snapshot is renewed because slave 1 is now shorter; against the old one untouched(1)
    // would fail although nothing was written.
    original = sim->snapshot();
    CommandAlias command = alias("-", true);
    EXPECT_EQ(failure<CommandException>([&] { command.execute({"7"}); }),
              "Current SII contents are too small to set an alias (7 words)!");
    expectAlias(0, 7);
    EXPECT_TRUE(untouched(1));
    EXPECT_TRUE(untouched(2));
    // The single answered read is slave 0's. Slaves are finished one by one, so a failure does not
    // undo earlier writes.
    EXPECT_EQ(answeredRecords<ec_ioctl_slave_sii_t>(master_request::readSii).size(), 1u);

    // A slave without any SII.
    sim->edit([](SimModule &m) { m.masters[0].slaves[1].sii.clear(); });
    command.setPositions("1");
    EXPECT_EQ(failure<CommandException>([&] { command.execute({"7"}); }),
              "Current SII contents are too small to set an alias (0 words)!");
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(AliasTest, Refusals)
{
    // The flag opened separates the argument errors, found before the device is touched, from
    // failures that need an open attempt.
    const struct {
        std::vector<std::string> args;
        std::optional<SimFault> fault;
        std::string message;
        bool opened;
    } table[] = {
        {{}, std::nullopt, "'alias' takes exactly one argument!", false},
        {{"1", "2"}, std::nullopt, "'alias' takes exactly one argument!", false},
        {{"65536"}, std::nullopt, "Invalid alias '65536'!", false},
        {{"-1"}, std::nullopt, "Invalid alias '-1'!", false},
        {{"abc"}, std::nullopt, "Invalid alias 'abc'!", false},
        {{""}, std::nullopt, "Invalid alias ''!", false},
        {{"99999999999"}, std::nullopt, "Invalid alias '99999999999'!", false},
        {{"5"}, SimFault::failing(master_request::readSii, EIO), "Failed to read SII: Failed to read SII: Input/output error",
         true},
        {{"5"}, SimFault::failing(master_request::writeSii, EIO), "Failed to write SII: Input/output error", true},
        {{"5"}, SimFault::failing(SimulatedMaster::kOpen, EACCES), "Failed to open master device /dev/EtherCAT0: Permission denied",
         true},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.message);
        // Without this, opens() would also count the attempts of earlier rows.
        sim->clearLog();
        if (row.fault)
            sim->injectFault(*row.fault);
        CommandAlias command = alias("1");
        EXPECT_EQ(failure<std::runtime_error>([&] { command.execute(row.args); }), row.message);
        EXPECT_EQ(opens() != 0, row.opened);
        EXPECT_TRUE(untouched(1));
        EXPECT_EQ(sim->openDescriptors(), 0u);
        sim->clearFaults();
    }
    // The device is opened for writing.
    alias("1").execute({"5"});
    // The log still holds the refused open of the last row besides the successful one, and both
    // have to be writable.
    for (const SimLogEntry &entry : sim->log())
        EXPECT_FALSE(entry.kind == SimLogEntry::Open && !entry.writable);
}

TEST_F(AliasTest, AnEmptySelectionOnlyWarns)
{
    CommandAlias command = alias("7", true);
    std::string printed;
    // The inner capture takes standard output, the outer one standard error, which shows that the
    // warning goes to the latter only.
    EXPECT_EQ(written(std::cerr, [&] { printed = output([&] { command.execute({"5"}); }); }),
              "Warning: Selection matches no slaves!\n");
    EXPECT_EQ(printed, "");
    // Force is taken away to show that an empty selection is not refused for lacking it.
    command.setForce(false);
    command.setVerbosity(Command::Quiet);
    EXPECT_EQ(written(std::cerr, [&] { command.execute({"5"}); }), "");
    EXPECT_EQ(requests(master_request::readSii) + requests(master_request::writeSii), 0u);
}

TEST_F(AliasTest, HelpText)
{
    // Adjacent literals are joined before the + applies, so the shared text on number notation is
    // appended to the complete help.
    EXPECT_EQ(CommandAlias().helpString("ethercat"),
              "ethercat alias [OPTIONS] <ALIAS>\n"
              "\n"
              "Write alias addresses.\n"
              "\n"
              "Arguments:\n"
              "  ALIAS must be an unsigned 16 bit number. Zero means\n"
              "        removing an alias address.\n"
              "\n"
              "If multiple slaves are selected, the --force option\n"
              "is required.\n"
              "\n"
              "Command-specific options:\n"
              "  --alias    -a <alias>\n"
              "  --position -p <pos>    Slave selection. See the help of\n"
              "                         the 'slaves' command.\n"
              "  --force    -f          Acknowledge writing aliases of\n"
              "                         multiple slaves.\n"
              "\n" +
                  Command::numericInfo());
}

}  // namespace
