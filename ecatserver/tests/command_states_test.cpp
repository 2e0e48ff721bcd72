// "states": AL state requests for the selected slaves of the selected masters.
#include "ecatserver/CommandStates.h"

#include "command_fixture.h"

namespace {

/// One state request the module took.
struct Request {
    unsigned master;
    uint16_t position;
    uint8_t state;
    // Lets whole request lists be compared in one EXPECT_EQ.
    bool operator==(const Request &o) const { return master == o.master && position == o.position && state == o.state; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Request. The cast prints the state as a number; a uint8_t would be written as a character.
void PrintTo(const Request &r, std::ostream *out)
{
    *out << "{master " << r.master << ", slave " << r.position << ", state " << int(r.state) << "}";
}

// Two masters with three and two slaves, none of which has an alias. The different sizes show
// whether a selection is applied to each master on its own.
class CommandStatesTest : public CommandTest {
protected:
    void SetUp() override { install(moduleOf({masterWithAliases({0, 0, 0}), masterWithAliases({0, 0})})); }

    // Uses a new command for each run, so no option carries over. By default it addresses all
    // slaves of master 0.
    void run(const std::vector<std::string> &args, const std::string &masters = "0", const std::string &positions = "-")
    {
        CommandStates command;
        command.setMasters(masters);
        command.setAliases("-");
        command.setPositions(positions);
        command.execute(args);
    }

    /// The state requests the module took, in order.
    std::vector<Request> requests() const
    {
        std::vector<Request> taken;
        // The record starts with the slave position, low byte first, followed by the state: bytes
        // 02 00 04 are slave 2 and state 4. Refused requests do not appear here.
        for (const SimLogEntry &entry : answered(master_request::requestState))
            taken.push_back({entry.master, static_cast<uint16_t>(entry.record[0] | entry.record[1] << 8), entry.record[2]});
        return taken;
    }
};

TEST_F(CommandStatesTest, NamesInAnyCaseGiveTheirCodes)
{
    const struct {
        const char *argument;
        uint8_t code;
    } table[] = {{"op", 8}, {"Safeop", 4}, {"init", 1}, {"PREOP", 2}, {"boot", 3}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.argument);
        sim->clearLog();
        run({row.argument}, "0", "1");
        const std::vector<Request> taken = requests();
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].position, 1);
        EXPECT_EQ(taken[0].state, row.code);
        // The simulated slave must have reached the state too, not just been asked for it.
        EXPECT_EQ(sim->snapshot().masters[0].slaves[1].info.al_state, row.code);
    }
}

TEST_F(CommandStatesTest, WrongArgumentsAreRefusedBeforeAnyDeviceOpens)
{
    // The whole argument has to be a state name: longer words, an empty text and a leading blank
    // are all refused.
    const struct {
        std::vector<std::string> args;
        const char *message;
    } table[] = {
        {{"OPERATIONAL"}, "Invalid state 'OPERATIONAL'!"},
        {{"preop1"}, "Invalid state 'preop1'!"},
        {{""}, "Invalid state ''!"},
        {{" op"}, "Invalid state ' op'!"},
        {{}, "'states' takes exactly one argument!"},
        {{"op", "init"}, "'states' takes exactly one argument!"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(failure<InvalidUsageException>([&] { run(row.args, "-"); }), row.message);
    }
    // The log is not cleared between the rows, so this covers all of them.
    EXPECT_TRUE(sim->log().empty());
}

TEST_F(CommandStatesTest, EverySelectedSlaveOfEverySelectedMasterInOrder)
{
    // Position 2 does not exist on the second master and is skipped without an error. The slaves
    // follow the order of the text, 2 before 0.
    run({"safeop"}, "-", "2,0");
    EXPECT_EQ(requests(), (std::vector<Request>{{0, 2, 4}, {0, 0, 4}, {1, 0, 4}}));
    // Working out the master list opens a device as well, so only writable opens are counted.
    unsigned writableOpens = 0;
    for (const SimLogEntry &entry : sim->log())
        writableOpens += entry.kind == SimLogEntry::Open && entry.writable;
    EXPECT_EQ(writableOpens, 2u) << "each master opened for writing in turn";

    sim->clearLog();
    run({"op"}, "1,0", "-");
    EXPECT_EQ(requests(), (std::vector<Request>{{1, 0, 8}, {1, 1, 8}, {0, 0, 8}, {0, 1, 8}, {0, 2, 8}}));
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CommandStatesTest, ARefusedRequestEndsTheRunAndEarlierOnesStay)
{
    // The 2 lets the first request through and fails the second.
    sim->injectFault(SimFault::failing(master_request::requestState, EBUSY, 2));
    EXPECT_EQ(failure<MasterDeviceException>([&] { run({"init"}, "0", "-"); }),
              "Failed to request slave state: Device or resource busy");
    // Slave 0 keeps its requested state; nothing is taken back when slave 1 fails.
    EXPECT_EQ(requests(), (std::vector<Request>{{0, 0, 1}}));
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CommandStatesTest, Help)
{
    // The number help is spelled out here, so a change to its wording has to be made in this text
    // as well.
    EXPECT_EQ(CommandStates().helpString("ethercat"),
              "ethercat states [OPTIONS] <STATE>\n"
              "\n"
              "Request application-layer states.\n"
              "\n"
              "Arguments:\n"
              "  STATE can be 'INIT', 'PREOP', 'BOOT', 'SAFEOP', or 'OP'.\n"
              "\n"
              "Command-specific options:\n"
              "  --alias    -a <alias>\n"
              "  --position -p <pos>    Slave selection. See the help of\n"
              "                         the 'slaves' command.\n"
              "\n"
              "Numerical values can be specified either with decimal (no\n"
              "prefix), octal (prefix '0') or hexadecimal (prefix '0x') base.\n");
}

}  // namespace
