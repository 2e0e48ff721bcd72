// The ecatserver program over TCP, with generated clients: start, the PDO share methods against a
// driver stand-in in this process, the service frame and clients that misbehave, the stop on SIGTERM
// and SIGINT, serving that ends by itself, and the starts that fail. Each server runs on the simulated bus (20 mapped entries: a table of 321 bytes), on a
// free port and a segment key of this process.
#include "ecatserver/tests/ecatserver_process.h"
#include "testing/thrift/hostile_clients.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include <thrift/TApplicationException.h>

namespace {

using namespace apache::thrift;
using namespace ecatserver_test;
using namespace pdo_share;
using namespace std::chrono_literals;
using thrift_testing::accepting;

pdo_entry_lcec_read_t readRequest(const Key &k)
{
    pdo_entry_lcec_read_t r;
    r.master_index = static_cast<int8_t>(k.master_index);
    r.slave_position = static_cast<int16_t>(k.slave_position);
    r.pdo_index = static_cast<int16_t>(k.pdo_index);
    r.pdo_subindex = static_cast<int8_t>(k.pdo_subindex);
    return r;
}

pdo_entry_lcec_write_t writeRequest(const Key &k, int32_t data = 0)
{
    pdo_entry_lcec_write_t r;
    r.__set_master_index(static_cast<int8_t>(k.master_index));
    r.__set_slave_position(static_cast<int16_t>(k.slave_position));
    r.__set_pdo_index(static_cast<int16_t>(k.pdo_index));
    r.__set_pdo_subindex(static_cast<int8_t>(k.pdo_subindex));
    r.__set_data(data);
    return r;
}

Key keyOf(const pdo_entry_lcec_read_t &r)
{
    return make_key(r.master_index, r.slave_position, r.pdo_index, r.pdo_subindex);
}

// The addresses on which something listens on the port.
std::vector<std::string> listeningOn(int port)
{
    std::vector<std::string> found;
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    std::getline(tcp, line);
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && std::stoi(local.substr(local.find(':') + 1), nullptr, 16) == port)
            found.push_back(local.substr(0, local.find(':')));
    }
    return found;
}

// Ends the server with `signal`: it says so, closes its port, ends with 0 and, being the last to
// have the table attached, removes it.
void expectOrderlyStop(EcatServer &server, int signal)
{
    const int status = server.process->end(signal);
    // The RTAPI library says so when the table is gone already as it deletes it (a realtime session
    // of the HAL tests running on the machine at the same time can make it see it that way); what
    // counts is that the table is gone.
    std::string rest = server.process->rest();
    const std::string gone = "shmctl(";
    if (rest.find(gone) != std::string::npos && rest.find("IPC_STAT, ...): Invalid argument\n") != std::string::npos)
        rest.erase(rest.find(gone));
    EXPECT_EQ(rest, "start2 server\n");
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(segmentExists(server.key));
    EXPECT_FALSE(accepting(server.port));
}

const Key A{0, 1, 0x7000, 1};
const Key B{0, 2, 0xA000, 0};
const Key C{1, 0, 0x6041, 0};  // on no record

// A server started, its table attached as the driver attaches it and keyed by the driver stand-in.
struct ServedTable {
    explicit ServedTable(const ChildProcess::Environment &environment = {}) : server(environment) {}

    ::testing::AssertionResult ready(const std::vector<DriverStandIn::Slot> &slots)
    {
        const std::string line = server.process->nextLine();
        if (line != "start1 server")
            return ::testing::AssertionFailure() << "the server said '" << line << "'";
        attached = std::make_unique<Attached>(server.key);
        if (attached->base() == nullptr)
            return ::testing::AssertionFailure() << "no table under the key";
        driver = std::make_unique<DriverStandIn>(attached->base(), 20);
        driver->attach(slots);
        return ::testing::AssertionSuccess();
    }

    EcatServer server;
    std::unique_ptr<Attached> attached;
    std::unique_ptr<DriverStandIn> driver;
};

TEST(EcatServerProcess, ServesThePdoShareTableAndStopsOnSigterm)
{
    ServedTable served;
    ASSERT_TRUE(served.ready({{A, true}, {B, false}, {A, false}}));  // a duplicate key, then the end mark
    EcatServer &server = served.server;
    Attached &table = *served.attached;
    DriverStandIn &driver = *served.driver;
    EXPECT_EQ(listeningOn(server.port), std::vector<std::string>{"0100007F"});  // loopback only
    EXPECT_EQ(table.bytes(), 321u);
    driver.cycle();
    Client client(server.port);

    std::vector<pdo_entry_lcec_read_t> all;
    client->th_pdo_lcec_read(all);
    EXPECT_EQ(table.base()[0], 1);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(keyOf(all[0]), A);
    EXPECT_EQ(all[0].data, 16);  // the input's value of the driver's first period
    EXPECT_EQ(all[1].pdo_index, -24576);
    EXPECT_EQ(keyOf(all[2]), A);

    pdo_entry_lcec_read_t one;
    client->th_pdo_lcec_read_one(one, readRequest(A));
    EXPECT_EQ(one, all[0]);
    client->th_pdo_lcec_read_one(one, readRequest(C));
    EXPECT_EQ(one, pdo_entry_lcec_read_t());  // a miss: zeros, which no key matches
    pdo_entry_lcec_read_t byNegativeIndex = readRequest(B);
    byNegativeIndex.pdo_index = -24576;
    client->th_pdo_lcec_read_one(one, byNegativeIndex);
    EXPECT_EQ(keyOf(one), B);

    // Momentary write, forced write, release; -1 for a key no record has.
    EXPECT_EQ(client->th_pdo_lcec_write(writeRequest(B, 0x12345678)), 1);
    EXPECT_EQ(table.data(1), 0x12345678u);
    EXPECT_EQ(client->th_pdo_lcec_get_write_cmd(writeRequest(B)), 0);
    EXPECT_EQ(client->th_pdo_lcec_write_force(writeRequest(B, -2)), 1);
    EXPECT_EQ(table.data(1), 0xfffffffeu);
    EXPECT_EQ(client->th_pdo_lcec_get_write_cmd(writeRequest(B)), kOverride);
    EXPECT_EQ(client->th_pdo_lcec_write_release(writeRequest(B)), 1);
    EXPECT_EQ(client->th_pdo_lcec_get_write_cmd(writeRequest(B)), 0);
    EXPECT_EQ(client->th_pdo_lcec_get_write_cmd(writeRequest(C)), -1);
    EXPECT_EQ(client->th_pdo_lcec_write(writeRequest(C, 9)), 1);

    // Duplicates: write and force change the first record; release clears both.
    table.flags(2) = kOverride | 0x80;
    EXPECT_EQ(client->th_pdo_lcec_write(writeRequest(A, 6)), 1);
    EXPECT_EQ(client->th_pdo_lcec_write_force(writeRequest(A, 5)), 1);
    EXPECT_EQ(table.data(0), 5u);
    EXPECT_EQ(table.data(2), 0u);
    EXPECT_EQ(table.flags(0), kOverride);
    EXPECT_EQ(client->th_pdo_lcec_write_release(writeRequest(A)), 1);
    EXPECT_EQ(table.flags(0), 0);
    EXPECT_EQ(table.flags(2), 0x80);

    // release_all changes the override bit only.
    table.flags(0) = 0xff;
    table.flags(1) = kOverride | 0x01;
    EXPECT_EQ(client->th_pdo_lcec_write_release_all(), 1);
    EXPECT_EQ(table.flags(0), 0xfd);
    EXPECT_EQ(table.flags(1), 0x01);
    EXPECT_EQ(table.flags(2), 0x80);

    // Every record used: no end mark inside the table, the scan stops after the last record.
    std::vector<DriverStandIn::Slot> full;
    for (uint16_t k = 0; k < 20; ++k)
        full.push_back({Key{0, k, static_cast<uint16_t>(0x6000 + k), 1}, false});
    driver.attach(full);
    client->th_pdo_lcec_read(all);
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(keyOf(all[19]), full[19].key);

    served.attached.reset();
    expectOrderlyStop(server, SIGTERM);
}

// The driver's thread runs every millisecond; the server holds a momentary override for two periods
// of 20 ms. Each period's view of the record is recorded, so every period that can have seen a write
// (begun before the call returned, ended after it was sent) is known.
TEST(EcatServerProcess, AMomentaryWriteReachesTheDriverWithItsNewValueOnly)
{
    ServedTable served(ChildProcess::Environment{{"ECATSERVER_DRIVER_PERIOD_NS", "20000000"}});
    ASSERT_TRUE(served.ready({{A, false}, {B, true}}));
    EcatServer &server = served.server;
    Attached &table = *served.attached;
    DriverStandIn &driver = *served.driver;

    std::atomic<bool> stop{false};
    std::thread cycling([&] {
        while (!stop) {
            driver.cycle();
            std::this_thread::sleep_for(1ms);
        }
    });
    Client client(server.port);
    struct Window {
        uint32_t first, last;
    };
    std::vector<Window> windows;
    for (int32_t value = 1; value <= 5; ++value) {
        const uint32_t before = driver.periods();
        EXPECT_EQ(client->th_pdo_lcec_write(writeRequest(A, value)), 0);
        windows.push_back({before + 1, driver.periods() + 1});
        EXPECT_EQ(client->th_pdo_lcec_get_write_cmd(writeRequest(A)), 0);
        std::this_thread::sleep_for(5ms);  // the driver sees the flag clear between two writes
    }
    const uint32_t end = driver.periods();
    while (driver.periods() < end + 5)
        std::this_thread::sleep_for(1ms);
    stop = true;
    cycling.join();

    // A period that can have seen two writes (the driver did not run between them) may hold either.
    std::vector<int> seen(windows.size(), 0);
    for (const DriverStandIn::Applied &a : driver.applied()) {
        EXPECT_EQ(a.record, 0);
        bool during = false, expected = false;
        for (size_t w = 0; w < windows.size(); ++w) {
            if (a.period < windows[w].first || a.period > windows[w].last)
                continue;
            during = true;
            if (a.data == w + 1) {
                expected = true;
                ++seen[w];
            }
        }
        EXPECT_TRUE(during) << "an override applied in period " << a.period << ", outside every write";
        EXPECT_TRUE(expected) << "period " << a.period << " applied " << a.data << ", not the value being written";
    }
    for (size_t w = 0; w < windows.size(); ++w)
        EXPECT_GT(seen[w], 0) << "write " << w + 1 << " never reached the driver";
    EXPECT_EQ(table.data(0), 5u);

    served.attached.reset();
    expectOrderlyStop(server, SIGINT);
}

// With a driver period of 1 s a momentary write holds its override for 2 s; the other clients' PDO
// calls are answered meanwhile.
TEST(EcatServerProcess, AMomentaryWriteLetsTheOtherClientsOnWhileItHolds)
{
    ServedTable served(ChildProcess::Environment{{"ECATSERVER_DRIVER_PERIOD_NS", "1000000000"}});
    ASSERT_TRUE(served.ready({{A, false}, {B, false}}));
    EcatServer &server = served.server;
    Attached &table = *served.attached;

    Client writer(server.port);
    Client other(server.port);
    writer->send_th_pdo_lcec_write(writeRequest(A, 7));
    for (int wait = 0; wait < 1000 && (table.flags(0) & kOverride) == 0; ++wait)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(table.flags(0) & kOverride, kOverride) << "the write holds its override";

    std::vector<pdo_entry_lcec_read_t> all;
    other->th_pdo_lcec_read(all);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(other->th_pdo_lcec_write_force(writeRequest(B, 3)), 1);
    EXPECT_EQ(other->th_pdo_lcec_get_write_cmd(writeRequest(A)), kOverride);
    EXPECT_EQ(other->th_pdo_lcec_write_release(writeRequest(B)), 1);
    EXPECT_EQ(table.flags(0) & kOverride, kOverride) << "the other calls were answered during the hold";
    EXPECT_FALSE(writer.answerWithin(0ms));

    ASSERT_TRUE(writer.answerWithin(10000ms));
    EXPECT_EQ(writer->recv_th_pdo_lcec_write(), 1);
    EXPECT_EQ(table.flags(0), 0);
    EXPECT_EQ(table.data(0), 7u);

    served.attached.reset();
    expectOrderlyStop(server, SIGTERM);
}

// Releasing every override never waits for a call slot: with every slot held by momentary writes
// (a driver period of 1 s: each holds 2 s) and more of them waiting, it is answered at once, and
// the table's overrides are off.
TEST(EcatServerProcess, ReleasingEveryOverrideGetsThroughAFloodOfMomentaryWrites)
{
    ServedTable served(ChildProcess::Environment{{"ECATSERVER_DRIVER_PERIOD_NS", "1000000000"}});
    ASSERT_TRUE(served.ready({{A, false}, {B, false}}));
    EcatServer &server = served.server;
    Attached &table = *served.attached;

    Client forcing(server.port);
    forcing->th_pdo_lcec_write_force(writeRequest(B, 3));
    ASSERT_EQ(table.flags(1) & kOverride, kOverride);
    std::vector<std::unique_ptr<Client>> writers;
    for (int k = 0; k < 20; ++k) {
        writers.push_back(std::make_unique<Client>(server.port));
        (*writers.back())->send_th_pdo_lcec_write(writeRequest(A, k));
    }
    for (int wait = 0; wait < 1000 && (table.flags(0) & kOverride) == 0; ++wait)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(table.flags(0) & kOverride, kOverride) << "the writes hold their overrides";

    Client releasing(server.port);
    const auto began = std::chrono::steady_clock::now();
    releasing->th_pdo_lcec_write_release_all();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1s) << "the release waited for a slot";
    EXPECT_EQ(table.flags(1) & kOverride, 0) << "the forced write is released";
    for (auto &w : writers) {
        ASSERT_TRUE(w->answerWithin(20000ms));
        (*w)->recv_th_pdo_lcec_write();
    }

    served.attached.reset();
    expectOrderlyStop(server, SIGTERM);
}

TEST(EcatServerProcess, TheFrameKeepsConnectionsApartAndServesEachAtOnce)
{
    EcatServer server;
    ASSERT_EQ(server.process->nextLine(), "start1 server");
    Client client(server.port);

    // An unknown method: an exception reply under its name, and the connection goes on.
    client.protocol->writeMessageBegin("no_such_method", protocol::T_CALL, 7);
    client.protocol->writeStructBegin("args");
    client.protocol->writeFieldStop();
    client.protocol->writeStructEnd();
    client.protocol->writeMessageEnd();
    client.transport->flush();
    std::string name;
    protocol::TMessageType type;
    int32_t sequence = 0;
    client.protocol->readMessageBegin(name, type, sequence);
    EXPECT_EQ(type, protocol::T_EXCEPTION);
    EXPECT_EQ(name, "no_such_method");
    EXPECT_EQ(sequence, 7);
    TApplicationException unknown;
    unknown.read(client.protocol.get());
    client.protocol->readMessageEnd();
    client.transport->readEnd();
    EXPECT_EQ(unknown.getType(), TApplicationException::UNKNOWN_METHOD);
    EXPECT_STREQ(unknown.what(), "Invalid method name: 'no_such_method'");

    // A method that fails answers its reason; the connection goes on.
    try {
        SiiXml outside;
        outside.__set_file_name("../x");
        client->th_sii_read(outside);
        ADD_FAILURE() << "th_sii_read answered";
    } catch (const TApplicationException &e) {
        EXPECT_EQ(e.getType(), TApplicationException::UNKNOWN);
        EXPECT_STREQ(e.what(), "File '../x' refused: '..' is not allowed");
    }
    std::vector<pdo_entry_lcec_read_t> all;
    client->th_pdo_lcec_read(all);
    EXPECT_TRUE(all.empty());  // nothing filled the table

    // A read_one request without data is refused while decoded: its connection closes, alone.
    Client bad(server.port);
    bad.protocol->writeMessageBegin("th_pdo_lcec_read_one", protocol::T_CALL, 1);
    bad.protocol->writeStructBegin("args");
    bad.protocol->writeFieldBegin("pdo_read_data", protocol::T_STRUCT, 1);
    bad.protocol->writeStructBegin("pdo_entry_lcec_read_t");
    bad.protocol->writeFieldBegin("master_index", protocol::T_BYTE, 1);
    bad.protocol->writeByte(0);
    bad.protocol->writeFieldEnd();
    bad.protocol->writeFieldBegin("slave_position", protocol::T_I16, 2);
    bad.protocol->writeI16(1);
    bad.protocol->writeFieldEnd();
    bad.protocol->writeFieldBegin("pdo_index", protocol::T_I16, 3);
    bad.protocol->writeI16(0x7000);
    bad.protocol->writeFieldEnd();
    bad.protocol->writeFieldBegin("pdo_subindex", protocol::T_BYTE, 4);
    bad.protocol->writeByte(1);
    bad.protocol->writeFieldEnd();
    bad.protocol->writeFieldStop();
    bad.protocol->writeStructEnd();
    bad.protocol->writeFieldEnd();
    bad.protocol->writeFieldStop();
    bad.protocol->writeStructEnd();
    bad.protocol->writeMessageEnd();
    bad.transport->flush();
    EXPECT_THROW(bad.protocol->readMessageBegin(name, type, sequence), transport::TTransportException);
    EXPECT_EQ(client->th_pdo_lcec_write_release_all(), 1);

    // Every connection is served by a thread of its own: twenty clients connected at once are each
    // answered as they ask, whoever else stays connected.
    std::vector<std::unique_ptr<Client>> served;
    for (int k = 0; k < 20; ++k) {
        served.push_back(std::make_unique<Client>(server.port));
        EXPECT_EQ((*served.back())->th_pdo_lcec_get_write_cmd(writeRequest(A)), -1);
    }
    EXPECT_EQ((*served[3])->th_pdo_lcec_write_release_all(), 1);
    EXPECT_EQ((*served[19])->th_pdo_lcec_write_release_all(), 1);

    // A newer client's field the service does not know, a list of 1,000 elements, is skipped.
    const std::string call = thrift_testing::callWithUnknownList(
        "masterinfo", 3,
        [](protocol::TProtocol &out) {
            out.writeFieldBegin("masterindex", protocol::T_STRING, 1);
            out.writeString("0");
            out.writeFieldEnd();
        },
        9, 1000);
    client.transport->write(reinterpret_cast<const uint8_t *>(call.data()), static_cast<uint32_t>(call.size()));
    client.transport->flush();
    master_info master;
    client->recv_masterinfo(master);
    EXPECT_EQ(master.slave_count, 3);
}

// Silent connections, a flood of connections, requests that stop half-way and a process short of
// descriptors cost the service nothing: a client is answered all along. Serving that ends by itself
// (the listening socket fails) ends the server as a stop does, with status 1 and the reason.
TEST(EcatServerProcess, WithstandsClientsThatMisbehaveAndSaysWhyServingEnded)
{
    EcatServer server(ChildProcess::Environment{{"ECATSERVER_IO_TIMEOUT_S", "1"}});
    ASSERT_EQ(server.process->nextLine(), "start1 server");
    const thrift_testing::Answered answered = [&server](std::chrono::milliseconds time) {
        Client c(server.port);
        c->send_slavenum();
        return c.answerWithin(time) && c->recv_slavenum() == 3;
    };
    thrift_testing::expectServedBesideSilentConnections(server.port, answered);
    thrift_testing::expectServedAfterAFlood(server.port, answered);
    thrift_testing::expectHalfRequestsDropped(server.port, "masterinfo", 1s, answered);
    thrift_testing::expectServedAfterRunningOutOfDescriptors(server.process->pid(), server.port, answered);

    ASSERT_TRUE(thrift_testing::failListeningSocket(server.process->pid(), server.port));
    const int status = server.process->wait();
    const std::string output = server.process->rest();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(output.find("ecatserver: accepting a connection failed: Too many open files; retrying\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("ecatserver: accepting connections again\n"), std::string::npos) << output;
    EXPECT_NE(output.find("ecatserver: serving ended: the listening socket failed: accept(): Invalid argument\n"
                          "start2 server\n"),
              std::string::npos)
        << output;
    EXPECT_FALSE(segmentExists(server.key));
}

TEST(EcatServerProcess, AStartThatFailsSaysWhyAndLeavesNothingBehind)
{
    const struct {
        const char *what;
        ChildProcess::Environment environment;
        std::function<void(int, key_t)> before;
        std::string expected;
    } cases[] = {
        {"no master device", {{"ETHERCAT_SIMULATION", std::nullopt}}, {},
         "Failed to obtain number of masters: Failed to open master device /dev/EtherCAT0: No such file or directory\n"},
        {"a setting it cannot use", {{"ECATSERVER_ADDRESS", "localhost"}}, {},
         "ecatserver: ECATSERVER_ADDRESS must be a numeric IPv4 or IPv6 address, not 'localhost'\n"},
        {"a table of another size under the key", {},
         [](int, key_t key) { ASSERT_GE(shmget(key, 17, IPC_CREAT | 0600), 0); },
         "shmemusr main: rtapi_shmem_new returned -22\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EcatServer server(c.environment, c.before);
        const int status = server.process->wait();
        const std::string output = server.process->rest();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 255);
        EXPECT_NE(output.find(c.expected), std::string::npos) << output;
        EXPECT_EQ(output.find("start1 server"), std::string::npos) << output;
        EXPECT_FALSE(accepting(server.port));
        if (!c.before) {
            EXPECT_FALSE(segmentExists(server.key));
        } else {
            Attached kept(server.key);  // not its own: left as it was
            EXPECT_EQ(kept.bytes(), 17u);
        }
    }

    // A port that is taken: the table it made is deleted again.
    int taken = -1;
    EcatServer server({}, [&taken](int port, key_t) {
        taken = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        ASSERT_EQ(::listen(taken, 1), 0);
    });
    const int status = server.process->wait();
    const std::string output = server.process->rest();
    close(taken);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_NE(output.find("ecatserver: cannot serve on 127.0.0.1 port " + std::to_string(server.port)),
              std::string::npos)
        << output;
    EXPECT_FALSE(segmentExists(server.key));
}

}  // namespace
