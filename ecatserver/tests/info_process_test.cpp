// The information methods of the ecatserver program over TCP, with generated clients, on the default
// simulated bus: the answers, failures on a connection that goes on serving, and many clients at
// once receiving whole answers of their own.
#include "ecatserver/RecordSlots.h"
#include "ecatserver/SimulatedState.h"
#include "ecatserver/tests/ecatserver_process.h"
#include "testing/thrift/hostile_clients.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <thrift/TApplicationException.h>

namespace {

using namespace ecatserver_test;
using apache::thrift::TApplicationException;
using record_slots::slot;

template <class Record>
std::unique_ptr<Record> fresh()
{
    return std::make_unique<Record>();
}

// The text and type of the application exception `call` ends with.
std::pair<std::string, int> applicationFailure(const std::function<void()> &call)
{
    try {
        call();
    } catch (const TApplicationException &e) {
        return {e.what(), e.getType()};
    }
    return {"", -1};
}

// The default bus with CRC counters set on slave 1, kept in a state file the server reads.
class CountedBus {
public:
    CountedBus() : path_("/tmp/ecat_info_process." + std::to_string(getpid()) + ".state")
    {
        SimModule bus = defaultSimulatedBus();
        std::vector<uint8_t> &registers = bus.masters[0].slaves[1].registers;
        const uint8_t counters[] = {1, 2, 3, 0, 0, 0, 0, 255, 0, 4};
        std::copy(std::begin(counters), std::end(counters), registers.begin() + 0x0300);
        std::ofstream(path_) << simulatedStateText(bus);
    }
    ~CountedBus() { std::remove(path_.c_str()); }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

TEST(EcatServerInformation, AnswersFromTheDefaultBus)
{
    CountedBus bus;
    EcatServer server({{"ETHERCAT_SIMULATION_STATE", bus.path()}});
    ASSERT_EQ(server.process->nextLine(), "start1 server");
    Client client(server.port);

    EXPECT_EQ(client->slavenum(), 3);
    EXPECT_EQ(client->slavenum_a("0"), 3);
    EXPECT_EQ(client->masternum(), 1);
    std::string version;
    client->master_version(version);
    EXPECT_EQ(version, "1.5.2 REV");

    auto slaves = fresh<slaveinfo_all>();
    client->slaveinfo_each(*slaves);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(slot(*slaves, k).position, k);
        EXPECT_EQ(slot(*slaves, k).al_state, "OP");
    }
    EXPECT_EQ(slaves->slave2.name, "SIM-DRV1 Servo drive");
    EXPECT_EQ(slaves->slave2.dc_range, slave_dc_range::DC_64);
    EXPECT_EQ(slaves->slave0.port0.desc, slave_port_desc::PORT_MII);
    EXPECT_EQ(slaves->slave3.al_state, "");
    auto slave = fresh<slaveinfo>();
    client->slaveinfo_a(*slave, "0", 1);
    EXPECT_EQ(*slave, slaves->slave1);
    for (const int8_t missing : {3, -1}) {
        client->slaveinfo_a(*slave, "0", missing);
        EXPECT_EQ(*slave, slaveinfo()) << int(missing);
    }

    auto configs = fresh<configinfo_all>();
    client->configinfo_each(*configs);
    EXPECT_EQ(configs->config0.num, 3);
    EXPECT_EQ(configs->config0.attached_slave_al_state, 8);
    const configinfo &drive = configs->config2;
    const th_syncs_pdo &outputs = drive.syncs.syncs2.pdo.pdo0;
    EXPECT_EQ(drive.syncs.syncs2.pdo_count, 1);
    EXPECT_EQ(outputs.pdo_index, 0x1600);
    EXPECT_EQ(outputs.pdo_entry_count, 2);
    EXPECT_EQ(outputs.entry.entry0.entry_index, 0x6040);
    EXPECT_EQ(outputs.entry.entry0.entry_bit_length, 16);
    EXPECT_EQ(outputs.entry.entry1.entry_index, 0x607a);
    EXPECT_EQ(outputs.entry.entry1.entry_bit_length, 32);
    EXPECT_EQ(drive.dc_assign_activate, 768);
    EXPECT_EQ(drive.cycle_time0, 1000000);
    EXPECT_EQ(configs->config3, configinfo());

    auto domains = fresh<domaininfo_all>();
    client->domainsinfo_each(*domains);
    EXPECT_EQ(domains->domain0.num, 1);
    EXPECT_EQ(domains->domain0.domain_data_size, 14);
    EXPECT_EQ(domains->domain0.domain_fmmu_count, 4);
    EXPECT_EQ(domains->domain0.domain_expected_working_counter, 6);
    EXPECT_EQ(domains->domain0.fmmuinfo.fmmu_info3.fmmu_data_size, 6);

    auto master = fresh<master_info>();
    client->masterinfo(*master, "0");
    EXPECT_EQ(master->slave_count, 3);
    EXPECT_EQ(master->phase, 2);
    const MAC_address &mac = master->devices_mac_address;
    EXPECT_EQ((std::vector<int>{mac.devices_mac_address0, mac.devices_mac_address1, mac.devices_mac_address2,
                                mac.devices_mac_address3, mac.devices_mac_address4, mac.devices_mac_address5}),
              (std::vector<int>{2, 0, 0, 236, 167, 1}));
    EXPECT_EQ(master->ref_clock, 2);
    EXPECT_EQ(master->tx_frame_rates.tx_frame_rates2, 1000000);

    auto pdos = fresh<pdoinfo_all>();
    client->pdoinfo_each(*pdos);
    EXPECT_EQ(pdos->pdoinfo0.num, 3);
    EXPECT_EQ(pdos->pdoinfo1.slavesyncs.th_slavesync0.syncspdo.syncspdo0.pdo_index, 0x1600);
    auto sdos = fresh<sdo_info>();
    client->sdoinfo_a(*sdos, "0", 2);
    EXPECT_EQ(sdos->slave_sdo_count, 12);
    EXPECT_EQ(sdos->num, 3);
    const slavesdo_st &identity = sdos->th_slavesdo.th_slavesdo2;
    EXPECT_EQ(identity.sdo_sdo_index, 0x1018);
    EXPECT_EQ(identity.sdo_max_subindex, 4);
    EXPECT_EQ(identity.th_mysdo_entry.th_entry4.entry_sdo_entry_subindex, 4);  // five entries
    EXPECT_EQ(identity.th_mysdo_entry.th_entry4.entry_bit_length, 32);
    EXPECT_EQ(identity.th_mysdo_entry.th_entry5, th_entry_st());

    auto crc = fresh<crc_port_all>();
    client->get_crc_each(*crc);
    EXPECT_EQ(crc->crcport0.num, 3);
    EXPECT_EQ(crc->crcport2.slave_name, "SIM-DRV1 Se");
    const PORT &io = crc->crcport1.th_port;
    EXPECT_EQ((std::vector<int>{io.port0.crc, io.port0.phy, io.port1.crc, io.port1.fwd, io.port3.phy}),
              (std::vector<int>{1, 2, 3, 4, 255}));
    EXPECT_EQ(io.port0.th_next, 1);  // back to slave 0
    EXPECT_EQ(io.port1.th_next, 0);  // on to slave 2
    EXPECT_EQ(io.port2.th_next, 65535);
    auto one = fresh<CRC_port>();
    client->get_crc_a(*one, "0", 1);
    EXPECT_EQ(one->num, 3);
    EXPECT_EQ(one->th_port, io);

    client->reset_crc();
    client->get_crc_each(*crc);
    for (int k = 0; k < 3; ++k) {
        for (int p = 0; p < 4; ++p) {
            const port &counters = slot(slot(*crc, k).th_port, p);
            EXPECT_EQ(counters.crc + counters.phy + counters.fwd, 0) << k << " " << p;
        }
    }
}

TEST(EcatServerInformation, FailuresAreAnsweredAndTheConnectionGoesOn)
{
    EcatServer server;
    ASSERT_EQ(server.process->nextLine(), "start1 server");
    Client client(server.port);
    auto slave = fresh<slaveinfo>();

    const auto missing = applicationFailure([&] { client->slaveinfo_a(*slave, "7", 0); });
    EXPECT_EQ(missing.first, "Failed to open master device /dev/EtherCAT7: No such file or directory");
    EXPECT_EQ(missing.second, TApplicationException::UNKNOWN);
    EXPECT_EQ(client->slavenum(), 3);

    const auto invalid = applicationFailure([&] { client->slaveinfo_a(*slave, "x", 0); });
    EXPECT_EQ(invalid.first.rfind("Invalid master argument 'x': ", 0), 0u) << invalid.first;
    EXPECT_EQ(invalid.second, TApplicationException::UNKNOWN);
    client->slaveinfo_a(*slave, "0", 2);
    EXPECT_EQ(slave->name, "SIM-DRV1 Servo drive");

    // An empty selection lists nothing: the method's line, and a default answer.
    auto domain = fresh<domaininfo>();
    client->domainsinfo_a(*domain, "", 0);
    EXPECT_EQ(*domain, domaininfo());
    EXPECT_EQ(server.process->nextLine(), "no doamin");
}

// Fifteen clients, one per worker. Eight call the three largest listings in turn, and each answer
// must be whole and equal to what one client alone receives; the other seven meanwhile call the same
// listings with no master selected, so their runs keep emptying the tables the others' runs fill,
// and each of them must receive the default answer.
TEST(EcatServerInformation, ConcurrentCallsReceiveTheirOwnWholeAnswers)
{
    EcatServer server;
    ASSERT_EQ(server.process->nextLine(), "start1 server");
    auto configs = fresh<configinfo_all>();
    auto pdos = fresh<pdoinfo_all>();
    auto slaves = fresh<slaveinfo_all>();
    {
        Client alone(server.port);
        alone->configinfo_each(*configs);
        alone->pdoinfo_each(*pdos);
        alone->slaveinfo_each(*slaves);
    }
    ASSERT_EQ(configs->config0.num, 3);

    // The lines of the empty runs, read as they come (there are more than a pipe holds).
    std::map<std::string, int> printed;
    std::thread reading([&] {
        for (std::string line; !(line = server.process->nextLine()).empty();)
            ++printed[line];
    });

    constexpr int kFull = 8, kEmpty = 7, kRounds = 3;
    // Large answers are built two at a time, so a full call may wait for several others: the test
    // checks the answers, not their time, and gives each call a long while (sanitizer build, loaded
    // machine).
    constexpr int kCallTimeoutMs = 180000;
    std::atomic<int> fullLeft{kFull}, mismatches{0}, fullAnswers{0}, emptyRounds{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kFull; ++c) {
        clients.emplace_back([&, c] {
            Client client(server.port, kCallTimeoutMs);
            auto myConfigs = fresh<configinfo_all>();
            auto myPdos = fresh<pdoinfo_all>();
            auto mySlaves = fresh<slaveinfo_all>();
            for (int call = 0; call < 3 * kRounds; ++call) {
                switch ((c + call) % 3) {  // each client starts with another method
                case 0:
                    client->configinfo_each(*myConfigs);
                    mismatches += !(*myConfigs == *configs);
                    break;
                case 1:
                    client->pdoinfo_each(*myPdos);
                    mismatches += !(*myPdos == *pdos);
                    break;
                default:
                    client->slaveinfo_each(*mySlaves);
                    mismatches += !(*mySlaves == *slaves);
                }
                ++fullAnswers;
            }
            --fullLeft;
        });
    }
    for (int c = 0; c < kEmpty; ++c) {
        clients.emplace_back([&] {
            Client client(server.port, kCallTimeoutMs);
            auto config = fresh<configinfo>();
            auto pdo = fresh<pdo_info>();
            auto slave = fresh<slaveinfo>();
            while (fullLeft > 0) {
                client->configinfo_a(*config, "", 0);
                client->pdoinfo_a(*pdo, "", 0);
                client->slaveinfo_a(*slave, "", 0);
                mismatches += !(*config == configinfo()) + !(*pdo == pdo_info()) + !(*slave == slaveinfo());
                ++emptyRounds;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    for (std::thread &t : clients)
        t.join();
    server.process->end(SIGTERM);
    reading.join();

    EXPECT_EQ(fullAnswers, kFull * kRounds * 3);
    EXPECT_GT(emptyRounds, kEmpty);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(printed["no config"], emptyRounds);
    EXPECT_EQ(printed["no pdo"], emptyRounds);
    EXPECT_EQ(printed["no slave"], emptyRounds);
}

}  // namespace

namespace {

// A figure of /proc/PID/status in KiB ("VmRSS", "VmHWM").
long statusKiB(pid_t pid, const std::string &name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + ":", 0) == 0)
            return std::stol(line.substr(name.size() + 1));
    return -1;
}

}  // namespace

// Forty slow readers of configinfo_each (7 MB each) hold the server's memory within a bound: the
// answers under way share one encoding, and the memory goes back once they have left. (Each
// reader's answer has begun, and it stops taking it; the server holds every answer meanwhile.)
TEST(EcatServerInformation, SlowReadersOfALargeAnswerHoldBoundedMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps freed memory in quarantine";
#endif
    EcatServer server;
    ASSERT_EQ(server.process->nextLine(), "start1 server");
    const pid_t pid = server.process->pid();
    {
        Client warm(server.port);  // the first answer's allocations are the server's steady state
        auto configs = fresh<configinfo_all>();
        warm->configinfo_each(*configs);
        ASSERT_EQ(configs->config0.num, 3);
    }
    const long before = statusKiB(pid, "VmRSS");
    ASSERT_GT(before, 0);

    {
        std::vector<std::unique_ptr<thrift_testing::RawConnection>> slow;
        for (int k = 0; k < 40; ++k) {
            slow.push_back(std::make_unique<thrift_testing::RawConnection>(server.port, true, 16384));
            ASSERT_TRUE(slow.back()->send(thrift_testing::callWithUnknownList("configinfo_each", k, {}, 9, 0)));
        }
        for (auto &s : slow)
            ASSERT_TRUE(s->receivedWithin(std::chrono::seconds(20), 65536)) << "an answer did not begin";
        const long held = statusKiB(pid, "VmRSS");
        const long peak = statusKiB(pid, "VmHWM");
        RecordProperty("resident_while_held_kib", std::to_string(held - before));
        RecordProperty("peak_kib", std::to_string(peak - before));
        EXPECT_LT(held - before, 64 * 1024) << "resident memory grew by " << held - before << " KiB";
        EXPECT_LT(peak - before, 128 * 1024) << "peak memory grew by " << peak - before << " KiB";
    }

    // The readers gone, the server's answers end at their next write; the memory goes back (but for
    // the stacks of ended threads, which the C library keeps for new ones).
    long after = 0;
    for (int wait = 0; wait < 200; ++wait) {
        after = statusKiB(pid, "VmRSS");
        if (after - before < 48 * 1024)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    RecordProperty("resident_after_kib", std::to_string(after - before));
    EXPECT_LT(after - before, 48 * 1024) << "still " << after - before << " KiB more resident after the readers left";
    {
        Client check(server.port);
        auto configs = fresh<configinfo_all>();
        check->configinfo_each(*configs);
        EXPECT_EQ(configs->config0.num, 3);
    }
}
