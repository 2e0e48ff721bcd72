// pdo_share_sim beside ecatserver, as the simulated machine runs them: it keys the server's table
// with the simulated bus's mapped entries, moves the inputs, and reports the overrides a client
// sets and releases.
#include "ecatserver/tests/ecatserver_process.h"

#include <thread>

#ifndef PDO_SHARE_SIM
#error "PDO_SHARE_SIM must name the pdo_share_sim program"
#endif

namespace {

using namespace ecatserver_test;

// Force and release both name their entry by master, slave position, index and subindex. A forced
// 0x0f is reported as 0x0000000f; the release passes 0, and its report shows no value.
pdo_entry_lcec_write_t controlword(int32_t value)
{
    pdo_entry_lcec_write_t r;
    r.__set_master_index(0);
    r.__set_slave_position(2);
    r.__set_pdo_index(0x6040);
    r.__set_pdo_subindex(0);
    r.__set_data(value);
    return r;
}

TEST(PdoShareSim, DrivesTheTableOfTheSimulatedBus)
{
    // The server has to exist first: its key goes into the simulator's environment, so that both
    // use the same table.
    EcatServer server;
    ASSERT_EQ(server.process->nextLine(), "start1 server");
    auto sim = std::make_unique<ChildProcess>(
        std::vector<std::string>{PDO_SHARE_SIM},
        ChildProcess::Environment{{"ETHERCAT_SIMULATION", "1"},
                                  {"ETHERCAT_SIMULATION_STATE", std::nullopt},
                                  {"ECATSERVER_DRIVER_PERIOD_NS", std::nullopt},
                                  {"ECATSERVER_PDO_SHARE_KEY", std::to_string(server.key)}},
        true);
    ASSERT_EQ(sim->nextLine(), "pdo_share_sim: 20 records, period 1000000 ns");

    Client client(server.port);
    std::vector<pdo_entry_lcec_read_t> first, later;
    client->th_pdo_lcec_read(first);
    ASSERT_EQ(first.size(), 20u);
    int inputs = 0;
    // Polls at most 100 times, 5 ms apart, so for about half a second, and stops after the first
    // read with a value that differs from `first`. The index check shows that the entries keep
    // their order, which the comparison by position relies on.
    for (int attempt = 0; attempt < 100 && inputs == 0; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        client->th_pdo_lcec_read(later);
        ASSERT_EQ(later.size(), 20u);
        for (size_t k = 0; k < later.size(); ++k) {
            EXPECT_EQ(later[k].pdo_index, first[k].pdo_index);
            inputs += later[k].data != first[k].data;
        }
    }
    EXPECT_GT(inputs, 0) << "no input moved";

    EXPECT_EQ(client->th_pdo_lcec_write_force(controlword(0x0f)), 1);
    EXPECT_EQ(sim->nextLine(), "override 0 2 0x6040:00 = 0x0000000f");
    EXPECT_EQ(client->th_pdo_lcec_write_release(controlword(0)), 1);
    EXPECT_EQ(sim->nextLine(), "released 0 2 0x6040:00");

    const int status = sim->end(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // end() answers a wait status, so 0 here means a normal exit with code 0, the same as the two
    // macros ask above.
    EXPECT_EQ(server.process->end(SIGTERM), 0);
    EXPECT_FALSE(segmentExists(server.key));  // the last of the two to leave removed it
}

}  // namespace
