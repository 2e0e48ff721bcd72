// The device access methods of the service in process, on the simulated master: what reaches the bus
// for each call (state codes, one transfer per call, no device for a refused request) and that only a
// call that succeeded prints its line.
#include "ecatserver/MasterRequests.h"
#include "ecatserver/PdoShare.h"
#include "ecatserver/ethercatHandler.h"
#include "ecatserver/tests/command_fixture.h"

#include <stdexcept>

namespace {

// Calls the handler directly, without server process or connection, so a test can look at the
// simulator's log and state and at what std::cout received. Exceptions arrive here with the types
// the handler throws.
class DeviceAccessTest : public CommandTest {
protected:
    // The table is built on the segment and the handler on the table, so the three must be
    // declared in this order; destruction then runs the other way round. The segment has one
    // element because an array cannot have none, while the table is told its size is 0.
    uint8_t segment[1] = {};
    pdo_share::Table table{segment, 0, pdo_share::hold_for(std::chrono::nanoseconds(0))};
    ethercatHandler handler{table};

    // Masters and positions are selection texts, so a case can name one, a list, a range, "-" for
    // all, or nothing.
    static slavestate stateRequest(const std::string &masters, const std::string &positions,
                                   const std::string &state)
    {
        slavestate r;
        r.master_index = masters;
        r.slave_position = positions;
        r.request_states = state;
        return r;
    }

    template <typename Request>
    static Request onTheDrive()
    {
        Request r;
        r.master_index = "0";
        r.slave_position = "2";
        return r;
    }

    // Gives the states of master 0 in slave order, so the index in the result is the slave's
    // position.
    std::vector<unsigned> alStates() const
    {
        std::vector<unsigned> states;
        const auto bus = sim->snapshot();  // the range below must not outlive it
        for (const SimSlave &slave : bus.masters[0].slaves)
            states.push_back(slave.info.al_state);
        return states;
    }
};

TEST_F(DeviceAccessTest, AStateRequestReachesEachSelectedSlaveWithItsCode)
{
    install(defaultSimulatedBus());  // three slaves in OP
    // The cases build on each other, and after lists all three slaves: preop on slave 1 turns {8,
    // 8, 8} into {8, 2, 8}, and boot on 0 and 2 then gives {3, 2, 3}. Reordering them changes the
    // expected values. The mixed spellings show that case does not matter.
    const struct {
        const char *masters, *positions, *state;
        std::vector<unsigned> after;
    } cases[] = {
        {"0", "1", "preop", {8, 2, 8}},
        {"0", "0,2", "boot", {3, 2, 3}},
        {"0", "-", "Op", {8, 8, 8}},
        {"0", "1", "SAFEOP", {8, 4, 8}},
        {"0", "-", "init", {1, 1, 1}},
        {"-", "0-1", "OP", {8, 8, 1}},
        {"0", "7", "preop", {8, 8, 1}},   // no slave there: nothing requested, no failure
        {"", "-", "preop", {8, 8, 1}},    // no master selected
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.masters) + " / " + c.positions + " / " + c.state);
        EXPECT_EQ(output([&] { handler.slave_state_change(stateRequest(c.masters, c.positions, c.state)); }), "");
        EXPECT_EQ(alStates(), c.after);
    }

    // The valid requests above have filled the log; without clearing it the check for an empty log
    // could not hold.
    sim->clearLog();
    for (const char *state : {"OPERATIONAL", ""}) {
        EXPECT_EQ(failure<std::runtime_error>([&] { handler.slave_state_change(stateRequest("0", "-", state)); }),
                  std::string("Invalid state '") + state + "'!");
    }
    EXPECT_TRUE(sim->log().empty());  // refused before any device is opened
}

TEST_F(DeviceAccessTest, EachTransferRunsOnceAndOnlySuccessPrints)
{
    install(defaultSimulatedBus());
    auto up = onTheDrive<UpLoadinfo>();
    up.sdo_index = "0x6041";
    up.sdo_subindex = "0";
    EXPECT_EQ(output([&] { EXPECT_EQ(handler.upload_sdo_i(up), 567); }), "upload success:567\n");
    // The entry is an integer, so the double variant answers -1.0, yet it counts as a success and
    // still makes its transfer. That is why two uploads are expected below.
    EXPECT_EQ(output([&] { EXPECT_EQ(handler.upload_sdo_d(up), -1.0); }), "upload success\n");
    EXPECT_EQ(answered(master_request::sdoUpload).size(), 2u);

    auto down = onTheDrive<DownLoadinfo>();
    down.sdo_index = "0x6060";
    down.sdo_subindex = "0";
    down.value = "6";
    EXPECT_EQ(output([&] { handler.download_sdo(down); }), "download success:6\n");
    EXPECT_EQ(answered(master_request::sdoDownload).size(), 1u);

    // Failures print nothing.
    up.sdo_index = "0x6041";
    up.sdo_subindex = "256";
    down.sdo_index = "0x6041";
    auto read = onTheDrive<Read_Reg>();
    read.reg_address = "0x1000";
    std::string printed = "untouched";
    const std::function<void()> failing[] = {
        [&] { handler.upload_sdo_i(up); },
        [&] { handler.upload_sdo_d(up); },
        [&] { handler.download_sdo(down); },
        [&] { handler.read_reg_i(read); },
        [&] { handler.read_reg_d(read); },
    };
    for (const auto &call : failing) {
        std::stringstream captured;
        // The previous buffer must be put back before captured goes out of scope, or std::cout
        // would keep a dangling pointer. EXPECT_THROW absorbs the exception, so the restoring line
        // is reached.
        std::streambuf *previous = std::cout.rdbuf(captured.rdbuf());
        EXPECT_THROW(call(), std::exception);
        std::cout.rdbuf(previous);
        EXPECT_EQ(captured.str(), "");
    }
    // Still the one download from before: the failed one added no answered request.
    EXPECT_EQ(answered(master_request::sdoDownload).size(), 1u);
}

TEST_F(DeviceAccessTest, RefusedRequestsOpenNoDevice)
{
    install(defaultSimulatedBus());
    // No data type is set, which alone makes the write fail; the value is never interpreted.
    auto untyped = onTheDrive<Write_Reg>();
    untyped.reg_address = "0x1000";
    untyped.value = "/etc/passwd";
    auto fromStdin = onTheDrive<DownLoadinfo>();
    fromStdin.sdo_index = "0x6060";
    fromStdin.sdo_subindex = "0";
    fromStdin.data_type = "string";
    // A value of "-" stands for standard input, which the handler refuses for a request.
    fromStdin.value = "-";
    // Cleared after the bus is installed, so that an entry found at the end could only come from
    // the two calls below.
    sim->clearLog();
    EXPECT_NE(failure<std::runtime_error>([&] { handler.write_reg(untyped); }).find("requires a data type"),
              std::string::npos);
    EXPECT_NE(failure<std::runtime_error>([&] { handler.download_sdo(fromStdin); }).find("standard input"),
              std::string::npos);
    EXPECT_TRUE(sim->log().empty());
}

}  // namespace
