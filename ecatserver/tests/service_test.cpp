// The service in process: the PDO share table's size from the bus's configurations, the settings
// the program takes, the PDO methods on a table without records, and the methods this build does
// not serve.
#include "ecatserver/PdoShare.h"
#include "ecatserver/ServerSettings.h"
#include "ecatserver/ServiceCommand.h"
#include "ecatserver/ethercatHandler.h"
#include "ecatserver/tests/command_fixture.h"

#include <cstring>
#include <functional>
#include <map>

namespace {

// Checks service functions by calling them directly in the test process. The count tests install a
// simulated module through the inherited fixture, then compare what get_pdo_num returns and
// prints. The settings test hands the parser a lookup over a map instead of the process
// environment, and the handler test lays a table over a local byte array, so neither needs a bus.
// The class adds nothing to CommandTest and only gives the count tests their group.
class ServiceTest : public CommandTest {
};

TEST_F(ServiceTest, TheTableHoldsEveryMappedEntryOfEveryMaster)
{
    // 2 PDOs of 3 entries on master 0, 1 PDO of 8 on master 1: 14 entries, 225 bytes.
    SimMaster first, second;
    first.configs = {config(0, 0)};
    first.configs[0].syncs[2].pdos = {pdoOf(0x1600, 3), pdoOf(0x1601, 3)};
    second.configs = {config(0, 1)};
    second.configs[0].syncs[3].pdos = {pdoOf(0x1a00, 8)};
    install(moduleOf({first, second}));
    int n = -1;
    EXPECT_EQ(output([&] { n = get_pdo_num(); }), "Master0\nMaster1\n");  // the command's own lines
    EXPECT_EQ(n, 14);
    // 225 is 1 + 14 * 16, so the size must follow the count of entries, not the count of PDOs.
    EXPECT_EQ(pdo_share::segment_bytes(n), 225u);

    // A master without configurations is a count of 0 and a message, not a failure, and its
    // "Master0" line is not printed.
    install(moduleOf({SimMaster{}}));
    EXPECT_EQ(output([&] { n = get_pdo_num(); }), "no config\n");
    EXPECT_EQ(n, 0);

    install(defaultSimulatedBus());
    EXPECT_EQ(get_pdo_num(), 20);
}

TEST_F(ServiceTest, WithoutAMasterDeviceTheCountFailsWithTheDevicesText)
{
    auto sim = install(defaultSimulatedBus());
    // The masters go after the install, so the backend is still there but opening device 0 fails.
    sim->edit([](SimModule &m) { m.masters.clear(); });
    EXPECT_EQ(failure<std::runtime_error>([] { get_pdo_num(); }),
              "Failed to obtain number of masters: Failed to open master device /dev/EtherCAT0: "
              "No such file or directory");
}

TEST(ServiceSettings, FromTheEnvironment)
{
    using Env = std::map<std::string, std::string>;
    // Static, so that the lambda below can use it without a capture. The pointers it returns point
    // into this map and last only until the entry changes.
    static Env env;
    const auto lookup = [](const char *name) -> const char * {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    };

    env = {};
    EcatServerSettings s;
    std::string why;
    ASSERT_TRUE(ecatServerSettingsFromEnvironment(s, why, lookup));
    EXPECT_EQ(s.address, "127.0.0.1");
    EXPECT_EQ(s.port, 9090);
    EXPECT_EQ(s.driverPeriod, std::chrono::milliseconds(1));
    EXPECT_EQ(s.pdoShareKey, 67601510);
    EXPECT_EQ(s.limits.maxClients, 256);
    EXPECT_EQ(s.limits.idleLimitS, 600);
    EXPECT_EQ(s.limits.ioTimeoutS, 30);

    // 0 is a valid idle limit, whereas the refused rows below include 0 for the I/O timeout.
    env = {{"ECATSERVER_ADDRESS", "0.0.0.0"}, {"ECATSERVER_PORT", "19090"},
           {"ECATSERVER_DRIVER_PERIOD_NS", "250000"}, {"ECATSERVER_PDO_SHARE_KEY", "4242"},
           {"ECATSERVER_MAX_CLIENTS", "16"}, {"ECATSERVER_IDLE_LIMIT_S", "0"}, {"ECATSERVER_IO_TIMEOUT_S", "5"}};
    ASSERT_TRUE(ecatServerSettingsFromEnvironment(s, why, lookup));
    EXPECT_EQ(s.address, "0.0.0.0");
    EXPECT_EQ(s.port, 19090);
    EXPECT_EQ(s.driverPeriod, std::chrono::microseconds(250));
    EXPECT_EQ(s.pdoShareKey, 4242);
    EXPECT_EQ(s.limits.maxClients, 16);
    EXPECT_EQ(s.limits.idleLimitS, 0);
    EXPECT_EQ(s.limits.ioTimeoutS, 5);

    // Numbers are plain decimal: "1e6", "0x1000" and "90 90" must fail as a whole instead of being
    // read up to the first odd character.
    const struct {
        const char *name, *value;
    } refused[] = {{"ECATSERVER_ADDRESS", "localhost"}, {"ECATSERVER_ADDRESS", ""},
                   {"ECATSERVER_PORT", "0"},            {"ECATSERVER_PORT", "65536"},
                   {"ECATSERVER_PORT", "90 90"},        {"ECATSERVER_DRIVER_PERIOD_NS", "0"},
                   {"ECATSERVER_DRIVER_PERIOD_NS", "1e6"}, {"ECATSERVER_DRIVER_PERIOD_NS", "2000000000"},
                   {"ECATSERVER_PDO_SHARE_KEY", "-1"},  {"ECATSERVER_PDO_SHARE_KEY", "0x1000"},
                   {"ECATSERVER_MAX_CLIENTS", "0"},     {"ECATSERVER_MAX_CLIENTS", "65536"},
                   {"ECATSERVER_IDLE_LIMIT_S", "-1"},   {"ECATSERVER_IDLE_LIMIT_S", "86401"},
                   {"ECATSERVER_IO_TIMEOUT_S", "0"},    {"ECATSERVER_IO_TIMEOUT_S", "3601"}};
    for (const auto &r : refused) {
        SCOPED_TRACE(std::string(r.name) + "=" + r.value);
        EcatServerSettings kept;
        // A valid port accompanies the bad value, so a parser that stored settings as it went
        // would leave 1234 in kept. In the port rows the next line overwrites it.
        env = {{"ECATSERVER_PORT", "1234"}};
        env[r.name] = r.value;
        // Neighbouring rows share a name, so text left from the previous row could satisfy the
        // search.
        why.clear();
        EXPECT_FALSE(ecatServerSettingsFromEnvironment(kept, why, lookup));
        EXPECT_NE(why.find(r.name), std::string::npos) << why;
        EXPECT_EQ(kept.port, 9090);  // nothing of a refused environment is taken
    }
}

TEST(ServiceHandler, PdoMethodsOnATableWithoutRecords)
{
    // Starts at 9 so that the 1 written by the read shows. The array is declared before the table
    // and handler that use it and so outlives them.
    uint8_t segment[pdo_share::segment_bytes(0)] = {9};
    pdo_share::Table table(segment, 0, pdo_share::hold_for(std::chrono::nanoseconds(0)));
    ethercatHandler handler(table);

    // Three records to begin with show that the read replaces the list instead of appending to it.
    std::vector<pdo_entry_lcec_read_t> all(3);
    handler.th_pdo_lcec_read(all);
    EXPECT_TRUE(all.empty());
    EXPECT_EQ(segment[0], 1);  // the read marks the header

    pdo_entry_lcec_read_t request;
    request.master_index = 0;
    request.slave_position = 2;
    request.pdo_index = 0x6040;
    request.pdo_subindex = 0;
    pdo_entry_lcec_read_t answer;
    // A leftover value shows that a request without a match resets the answer.
    answer.data = 77;
    handler.th_pdo_lcec_read_one(answer, request);
    EXPECT_EQ(answer, pdo_entry_lcec_read_t());

    pdo_entry_lcec_write_t write;
    write.__set_master_index(0);
    write.__set_slave_position(2);
    write.__set_pdo_index(0x6040);
    write.__set_data(5);
    // 0xfe is 254 unsigned and 254 - 256 = -2 as a signed byte, which tells the two return
    // conversions apart. The repeated 0xfe also shows that these calls leave the header alone.
    segment[0] = 0xfe;
    EXPECT_EQ(handler.th_pdo_lcec_get_write_cmd(write), -1);
    EXPECT_EQ(handler.th_pdo_lcec_write(write), 0xfe);  // the header byte, unsigned
    EXPECT_EQ(handler.th_pdo_lcec_write_force(write), 0xfe);
    EXPECT_EQ(handler.th_pdo_lcec_write_release(write), 0xfe);
    EXPECT_EQ(handler.th_pdo_lcec_write_release_all(), -2);  // the same byte, as a byte
}

}  // namespace
