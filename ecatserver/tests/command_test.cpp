// The command frame: master, slave, configuration and domain selection, and the shared operations.
#include "command_fixture.h"

#include <cerrno>

namespace {

/// The frame alone, to reach the shared operations.
class FrameCommand : public Command {
public:
    // The name is part of what is tested: it appears in the usage errors and is what the name
    // matching works on.
    FrameCommand() : Command("slaves", "Display slaves on the bus.") {}
    std::string helpString(const std::string &) const override { return ""; }
    void execute(const StringVector &) override {}
};

// Turns selection texts into plain lists of positions or keys on master 0, so the tests can
// compare them directly. A test has to install a module before it calls either helper, because
// both open the device.
class CommandFrameTest : public CommandTest {
protected:
    /// Positions of the slaves a selection gives on master 0.
    std::vector<uint16_t> slavePositions(const std::string &aliases, const std::string &positions)
    {
        FrameCommand command;
        command.setAliases(aliases);
        command.setPositions(positions);
        MasterDevice device(0);
        device.open(MasterDevice::ReadOnly);
        std::vector<uint16_t> selected;
        // Order and repeats are kept as selected, since both are part of what the tests expect.
        for (const ec_ioctl_slave_t &slave : command.selectedSlaves(device))
            selected.push_back(slave.position);
        return selected;
    }

    /// (alias, position) of the configurations a selection gives on master 0.
    std::vector<std::pair<uint16_t, uint16_t>> configKeys(const std::string &aliases, const std::string &positions)
    {
        FrameCommand command;
        command.setAliases(aliases);
        command.setPositions(positions);
        MasterDevice device(0);
        device.open(MasterDevice::ReadOnly);
        std::vector<std::pair<uint16_t, uint16_t>> keys;
        // Only the key is kept, so two configurations with the same alias and position look alike
        // in the result.
        for (const ec_ioctl_config_t &config : command.selectedConfigs(device))
            keys.emplace_back(config.alias, config.position);
        return keys;
    }
};

TEST_F(CommandFrameTest, OptionsStartEmptyAndNormal)
{
    FrameCommand command;
    EXPECT_EQ(command.getName(), "slaves");
    EXPECT_EQ(command.getBriefDescription(), "Display slaves on the bus.");
    EXPECT_EQ(command.getVerbosity(), Command::Normal);
    EXPECT_FALSE(command.getEmergency());
    EXPECT_FALSE(command.getForce());
    EXPECT_EQ(command.getDataType(), "");
    EXPECT_EQ(command.getOutputFile(), "");
    EXPECT_EQ(command.getSkin(), "");

    // An empty masters text selects no master and opens nothing.
    install(defaultSimulatedBus());
    // An empty text differs from "-", which stands for all masters and needs their number from the
    // device.
    EXPECT_TRUE(command.getMasterIndices().empty());
    EXPECT_TRUE(sim->log().empty());
}

TEST_F(CommandFrameTest, SlavesByPosition)
{
    install(defaultSimulatedBus());
    // The bus has three slaves. Positions beyond the end are dropped without an error, so "0-9"
    // gives 0 to 2. A range may run backwards and a slave may be named twice: "2-0,1" gives 2, 1,
    // 0 and then 1 again.
    const struct {
        const char *positions;
        std::vector<uint16_t> selected;
    } table[] = {
        {"-", {0, 1, 2}},
        {"5", {}},
        {"2,0", {2, 0}},
        {"1-", {1, 2}},
        {"2-0,1", {2, 1, 0, 1}},
        {"", {}},
        {"0-9", {0, 1, 2}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.positions);
        EXPECT_EQ(slavePositions("-", row.positions), row.selected);
    }
}

// A slave belongs to alias A when it carries A or follows a slave carrying A without one of its own;
// positions count within that group.
TEST_F(CommandFrameTest, SlavesByAliasWalkTheGroups)
{
    // Each bus lists the aliases by ring position, 0 meaning none. In the first one, alias 1001
    // covers slaves 2 to 4, so its position 1 is slave 3, and alias 0 covers the slaves ahead of
    // the first alias. A group ends at the next different alias: with {1001, 0, 1002, 1001} the
    // last slave is not selected. Unknown aliases, and numbers beyond 16 bits such as 70000, match
    // nothing.
    const struct {
        std::vector<uint16_t> bus;
        const char *aliases;
        const char *positions;
        std::vector<uint16_t> selected;
    } table[] = {
        {{0, 0, 1001, 0, 0, 1002, 0}, "1001", "-", {2, 3, 4}},
        {{0, 0, 1001, 0, 0, 1002, 0}, "1001", "1", {3}},
        {{0, 0, 1001, 0, 0, 1002, 0}, "0", "-", {0, 1}},
        {{0, 0, 1001, 0, 0, 1002, 0}, "1002", "-", {5, 6}},
        {{0, 0, 1001, 0, 0, 1002, 0}, "1002,1001", "0", {5, 2}},
        {{0, 0, 1001, 0, 0, 1002, 0}, "1001", "5", {}},
        {{0, 0, 1001, 0, 0, 1002, 0}, "7", "-", {}},
        {{0, 0, 1001, 0, 0, 1002, 0}, "70000", "-", {}},
        {{0, 0, 1001, 0, 0, 1002, 0}, "1001,1001", "0", {2, 2}},
        {{1001, 0, 1001, 0}, "1001", "-", {0, 1, 2, 3}},
        {{1001, 0, 1002, 1001}, "1001", "-", {0, 1}},
        {{0, 0}, "-", "-", {0, 1}},
        {{0, 5, 0}, "-", "-", {0, 1, 2}},
        {{0, 0, 3}, "", "-", {}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(::testing::PrintToString(row.bus) + " aliases " + row.aliases + " positions " + row.positions);
        // Each row brings its own bus, so the module is replaced before the selection runs.
        install(moduleOf({masterWithAliases(row.bus)}));
        EXPECT_EQ(slavePositions(row.aliases, row.positions), row.selected);
    }
}

// An open alias range ends at the largest alias on the bus.
TEST_F(CommandFrameTest, OpenAliasRangeEndsAtTheLargestAlias)
{
    install(moduleOf({masterWithAliases({0, 1001, 0, 1003, 0})}));
    // The range covers 1001, 1002 and 1003. No slave carries 1002, so position 0 yields only
    // slaves 1 and 3.
    EXPECT_EQ(slavePositions("1001-", "0"), (std::vector<uint16_t>{1, 3}));
    EXPECT_EQ(slavePositions("-,", "-"), (std::vector<uint16_t>{0, 1, 2, 3, 4}));   // "-" as a list item walks from 0
}

TEST_F(CommandFrameTest, SelectionTextErrorsPassAsTheParsersMessage)
{
    install(defaultSimulatedBus());
    // Characters are counted from 0, so the semicolon in "1;2" is at position 1. The message ends
    // in a newline, which belongs to the expected text.
    EXPECT_EQ(failure<std::runtime_error>([&] { slavePositions("-", "1;2"); }),
              "Invalid character ; at position 1in state 1.\n");
    EXPECT_EQ(failure<std::runtime_error>([&] { configKeys("x", "-"); }),
              "Invalid character x at position 0in state 0.\n");
}

TEST_F(CommandFrameTest, ConfigurationsComeSortedByAliasThenPosition)
{
    SimMaster master;
    // The third argument is the product code. It numbers the configurations in list order, so that
    // the two with key (0, 1) can be told apart below.
    master.configs = {config(0, 1, 1), config(0, 0, 2), config(5, 0, 3), config(5, 2, 4), config(0, 1, 5)};
    install(moduleOf({master}));
    using Keys = std::vector<std::pair<uint16_t, uint16_t>>;
    // With both texts "-" no configuration is dropped, so the doubled key (0, 1) appears twice.
    EXPECT_EQ(configKeys("-", "-"), (Keys{{0, 0}, {0, 1}, {0, 1}, {5, 0}, {5, 2}}));
    EXPECT_EQ(configKeys("5", "-"), (Keys{{5, 0}, {5, 2}}));
    EXPECT_EQ(configKeys("-", "1"), (Keys{{0, 1}}));   // a later configuration of the same key replaces an earlier one
    // The result follows the key order and not the text: "2,0" still gives position 0 before 2. No
    // configuration has key (0, 2), so that combination is left out.
    EXPECT_EQ(configKeys("0,5", "2,0"), (Keys{{0, 0}, {5, 0}, {5, 2}}));
    EXPECT_EQ(configKeys("3", "-"), Keys{});
    EXPECT_EQ(configKeys("-", "7"), Keys{});

    // Equal keys keep the order of the master's list.
    FrameCommand command;
    command.setAliases("-");
    command.setPositions("-");
    MasterDevice device(0);
    device.open(MasterDevice::ReadOnly);
    const Command::ConfigList configs = command.selectedConfigs(device);
    // Has to stop the test on a mismatch, because elements 1 and 2 are read next.
    ASSERT_EQ(configs.size(), 5u);
    // Codes 1 and 5 share the key (0, 1), and 1 comes first in the master's list. A sort that is
    // not stable could swap them.
    EXPECT_EQ(configs[1].product_code, 1u);
    EXPECT_EQ(configs[2].product_code, 5u);
}

TEST_F(CommandFrameTest, DomainsByIndex)
{
    SimMaster master;
    master.domains.resize(3);
    // Gives one domain a distinct address, so the last check can tell that the right record was
    // fetched and not just the right index.
    master.domains[2].logicalBaseAddress = 0x2000;
    install(moduleOf({master}));
    MasterDevice device(0);
    device.open(MasterDevice::ReadOnly);
    ec_ioctl_master_t info;
    // Has to run before the selections, which take the master's data as an argument.
    device.getMaster(&info);
    const struct {
        const char *domains;
        std::vector<uint32_t> selected;
    } table[] = {{"-", {0, 1, 2}}, {"2,0", {2, 0}}, {"3", {}}, {"", {}}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.domains);
        FrameCommand command;
        command.setDomains(row.domains);
        std::vector<uint32_t> selected;
        for (const ec_ioctl_domain_t &domain : command.selectedDomains(device, info))
            selected.push_back(domain.index);
        EXPECT_EQ(selected, row.selected);
    }
    FrameCommand command;
    command.setDomains("2");
    EXPECT_EQ(command.selectedDomains(device, info).at(0).logical_base_address, 0x2000u);
}

TEST_F(CommandFrameTest, MasterSelection)
{
    install(moduleOf({SimMaster{}, SimMaster{}}));
    FrameCommand command;
    command.setMasters("-");
    // "-" is resolved to the masters present, here two. An explicit list keeps its order and its
    // repeats.
    EXPECT_EQ(command.getMasterIndices(), (Command::MasterIndexList{0, 1}));
    command.setMasters("1,0,1");
    EXPECT_EQ(command.getMasterIndices(), (Command::MasterIndexList{1, 0, 1}));

    // The parser's message is kept, but it is wrapped in a usage error that names the argument.
    command.setMasters("x");
    EXPECT_EQ(failure<InvalidUsageException>([&] { command.getMasterIndices(); }),
              "Invalid master argument 'x': Invalid character x at position 0in state 0.\n");
    command.setMasters("0,1");
    EXPECT_EQ(failure<InvalidUsageException>([&] { command.getSingleMasterIndex(); }),
              "slaves requires to select a single master!");
    // Selecting no master is refused in the same way as selecting several.
    command.setMasters("");
    EXPECT_EQ(failure<InvalidUsageException>([&] { command.getSingleMasterIndex(); }),
              "slaves requires to select a single master!");
    command.setMasters("1");
    EXPECT_EQ(command.getSingleMasterIndex(), 1u);
    // What counts is the number of masters after expansion, not the form of the text: with two
    // masters, "1-" leaves only index 1.
    command.setMasters("1-");
    EXPECT_EQ(command.getSingleMasterIndex(), 1u);
}

TEST_F(CommandFrameTest, MasterCountThatCannotBeReadIsACommandFailure)
{
    install(defaultSimulatedBus());
    FrameCommand command;
    command.setMasters("-");
    // Counting the masters means opening the first device, so an open that fails becomes a
    // CommandException with the cause appended.
    sim->injectFault(SimFault::failing(SimulatedMaster::kOpen, EACCES));
    EXPECT_EQ(failure<CommandException>([&] { command.getMasterIndices(); }),
              "Failed to obtain number of masters: Failed to open master device /dev/EtherCAT0: Permission denied");
    // The fault is used up by now: this call gets past the open and fails on the version, 27 in
    // the module against 28 in the tool.
    sim->edit([](SimModule &m) { m.versionMagic = 27; });
    EXPECT_EQ(failure<CommandException>([&] { command.getMasterIndices(); }),
              "Failed to obtain number of masters: ioctl() version magic is differing: /dev/EtherCAT0: 27, "
              "ethercat tool: 28");
    // The version error comes after a successful open, so the descriptor has to be closed on the
    // way out of the exception.
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CommandFrameTest, SingleSlaveRequiredNamesTheCount)
{
    FrameCommand command;
    EXPECT_EQ(failure<InvalidUsageException>([&] { command.throwSingleSlaveRequired(3); }),
              "The slave selection matches 3 slaves. 'slaves' requires a single slave.");
    EXPECT_EQ(failure<CommandException>([&] { command.throwCommandException("broken"); }), "broken");
}

TEST_F(CommandFrameTest, EmergencySlaveIsTheDecimalPosition)
{
    FrameCommand command;
    command.setPositions("12");
    EXPECT_EQ(command.emergencySlave(), 12u);
    // A leading zero does not mean octal here: "010" is 10 and not 8, unlike other numeric
    // arguments.
    command.setPositions("010");
    EXPECT_EQ(command.emergencySlave(), 10u);
    // Only one plain number is accepted, so the "-" that selects all slaves elsewhere is an error,
    // and so is 70000, which does not fit 16 bits.
    for (const char *text : {"-", "", "x", "70000"}) {
        command.setPositions(text);
        EXPECT_EQ(failure<InvalidUsageException>([&] { command.emergencySlave(); }),
                  std::string("Invalid slave position '") + text + "' for an emergency request!");
    }
}

TEST(CommandFrame, AlStateNames)
{
    const struct {
        uint8_t code;
        const char *name;
    } table[] = {{1, "INIT"}, {2, "PREOP"}, {3, "BOOT"}, {4, "SAFEOP"}, {8, "OP"}, {0x18, "OP+ERROR"},
                 {0x12, "PREOP+ERROR"}, {0x10, "???+ERROR"}, {0, "???"}, {5, "???"}, {0x21, "INIT"}};
    for (const auto &row : table)
        EXPECT_EQ(Command::alStateString(row.code), row.name) << int(row.code);
}

TEST(CommandFrame, NameMatching)
{
    FrameCommand command;
    // An abbreviation needs its letters in the order of the name, with gaps allowed: "ls" fits
    // "slaves", but "vl" does not because no l follows the v. A repeated letter may match the same
    // place again, which is why "slavess" passes. matchesSubstr accepts only the beginning of the
    // name, so "la" fails although "slaves" contains it. An empty text matches both ways.
    const struct {
        const char *text;
        bool abbrev;
        bool substr;
    } table[] = {{"sl", true, true}, {"ls", true, false}, {"vl", false, false}, {"sla", true, true},
                 {"la", true, false}, {"ss", true, false}, {"", true, true}, {"slaves", true, true},
                 {"slavess", true, false}, {"slavesx", false, false}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(command.matchesAbbrev(row.text), row.abbrev);
        EXPECT_EQ(command.matchesSubstr(row.text), row.substr);
    }
}

TEST(CommandFrame, ConfigurationOrder)
{
    ec_ioctl_config_t a{}, b{};
    a.alias = 1;
    b.alias = 2;
    // The positions point the other way, 0 against 9, so the order below can only come from the
    // alias.
    b.position = 0;
    a.position = 9;
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    // With equal aliases the position decides.
    b.alias = 1;
    EXPECT_TRUE(b < a);
    // Nothing may sort before itself; std::sort and the ordered containers rely on that.
    EXPECT_FALSE(a < a);
}

TEST(CommandFrame, NumericInfo)
{
    EXPECT_EQ(Command::numericInfo(),
              "Numerical values can be specified either with decimal (no\n"
              "prefix), octal (prefix '0') or hexadecimal (prefix '0x') base.\n");
}

}  // namespace
