// "crc": the receive error counters of every slave, as a table, in the result table, and reset.
#include "ecatserver/CommandCrc.h"

#include "command_fixture.h"

#include <cstring>

namespace {

class CrcTest : public CommandTest {
protected:
    /// A master of slaves named as given, each port without a neighbour.
    static SimMaster masterOf(const std::vector<std::string> &names)
    {
        SimMaster master;
        for (const std::string &name : names) {
            SimSlave slave;
            setRecordText(slave.info.name, name);
            for (auto &port : slave.info.ports)
                port.next_slave = 0xffff;
            master.slaves.push_back(slave);
        }
        return master;
    }

    static CommandCrc crc()
    {
        CommandCrc command;
        command.setMasters("-");
        command.setAliases("-");
        command.setPositions("-");
        return command;
    }
};

const char *const kHeader = "   |Port 0         |Port 1         |Port 2         |Port 3         |\n"
                            "   |CRC PHY FWD NXT|CRC PHY FWD NXT|CRC PHY FWD NXT|CRC PHY FWD NXT|\n";

TEST_F(CrcTest, TableOfTheDefaultLine)
{
    install(defaultSimulatedBus());
    // Slave 1: port 0 CRC 1 and PHY 2, port 1 CRC 3 and forwarded 4, port 3 PHY 255.
    setRegisters(1, 0x0300, {1, 2, 3, 0, 0, 0, 0, 255, 0, 4, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9});
    CommandCrc command = crc();
    command.setPositions("2");   // the selection plays no part
    EXPECT_EQ(output([&] { command.execute({}); }),
              std::string(kHeader) +
                  "  0|  0   0   0    |  0   0   0   \u2193|  0   0   0    |  0   0   0    |SIM-CPL1 Bu\n"
                  "  1|  1   2   0   \u2191|  3   0   4   \u2193|  0   0   0    |  0 255   0    |SIM-DIO8 Di\n"
                  "  2|  0   0   0   \u2191|               |  0   0   0    |  0   0   0    |SIM-DRV1 Se\n");
    for (const auto &read : answered(master_request::readReg)) {
        ec_ioctl_slave_reg_t record;
        std::memcpy(static_cast<void *>(&record), read.record.data(), sizeof record);
        EXPECT_EQ(record.address, 0x0300);
        EXPECT_EQ(record.size, 20u);
    }
    EXPECT_EQ(answered(master_request::readReg).size(), 3u);

    // The same counters in the result table; the closed port keeps its counters there.
    const mycrc_port *table = command.myexecute();
    ASSERT_EQ(command.get_num_crc(), 3);
    const struct {
        int slave, port;
        mycrc_counters counters;
    } expected[] = {
        {0, 0, {0, 0, 0, 0xffff}}, {0, 1, {0, 0, 0, 0}}, {1, 0, {1, 2, 0, 1}},      {1, 1, {3, 0, 4, 0}},
        {1, 3, {0, 255, 0, 0xffff}}, {2, 0, {0, 0, 0, 1}}, {2, 1, {0, 0, 0, 0xffff}},
    };
    for (const auto &row : expected) {
        SCOPED_TRACE(::testing::Message() << "slave " << row.slave << " port " << row.port);
        const mycrc_counters &got = table[row.slave].ports[row.port];
        EXPECT_EQ(got.crc, row.counters.crc);
        EXPECT_EQ(got.phy, row.counters.phy);
        EXPECT_EQ(got.fwd, row.counters.fwd);
        EXPECT_EQ(got.next, row.counters.next);
    }
    EXPECT_EQ(table[0].slave_name, "SIM-CPL1 Bu");
    EXPECT_EQ(table[2].slave_name, "SIM-DRV1 Se");
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CrcTest, NeighboursClosedPortsAndNames)
{
    SimMaster master = masterOf({"A", "B", "Twenty characters!!!"});
    master.slaves[2].info.ports[0].next_slave = 5;   // beyond the bus's three slaves
    master.slaves[2].info.ports[1].next_slave = 0;   // a ring back to the first slave
    master.slaves[2].info.ports[2].loop_closed = 1;
    master.slaves[2].info.ports[3].next_slave = 0xfffe;   // a half set up master: no slave of the bus
    install(moduleOf({master}));
    setRegisters(2, 0x0304, {7, 8});
    setRegisters(2, 0x030a, {6});

    CommandCrc command = crc();
    const std::string table = output([&] { command.execute({}); });
    EXPECT_NE(table.find("  2|  0   0   0????|  0   0   0   0|               |  0   0   0????|Twenty char\n"),
              std::string::npos)
        << table;

    // A port that led somewhere in an earlier run and leads nowhere now holds "no slave", not the old value.
    mycrc_port *records = command.myexecute();
    EXPECT_EQ(records[2].ports[0].next, 5u);
    EXPECT_EQ(records[2].ports[2].crc, 7u);
    EXPECT_EQ(records[2].ports[2].phy, 8u);
    EXPECT_EQ(records[2].ports[2].fwd, 6u);
    EXPECT_EQ(records[2].slave_name, "Twenty char");
    sim->edit([](SimModule &m) { m.masters[0].slaves[2].info.ports[0].next_slave = 0xffff; });
    records = command.myexecute();
    EXPECT_EQ(records[2].ports[0].next, 0xffffu);

    // A bus that shrank: the count says what the run stored.
    sim->edit([](SimModule &m) { m.masters[0].slaves.resize(1); });
    CommandCrc other = crc();
    EXPECT_EQ(other.myexecute(), records) << "one table for the process";
    EXPECT_EQ(other.get_num_crc(), 1);
}

TEST_F(CrcTest, EmptyBusesLargeBusesAndFailures)
{
    install(moduleOf({masterOf({})}));
    CommandCrc command = crc();
    EXPECT_EQ(output([&] { command.execute({}); }), kHeader);
    command.myexecute();
    EXPECT_EQ(command.get_num_crc(), 0);
    command.execute({"reset"});
    EXPECT_TRUE(answered(master_request::writeReg).empty());

    // The table holds 100 slaves.
    install(moduleOf({masterOf(std::vector<std::string>(101, "S"))}));
    command.myexecute();
    EXPECT_EQ(command.get_num_crc(), CommandCrc::kTableSize);

    // A register read that fails ends the run; the records before it stay counted.
    install(defaultSimulatedBus());
    sim->injectFault(SimFault::failing(master_request::readReg, EIO, 2));
    EXPECT_EQ(failure<MasterDeviceException>([&] { command.myexecute(); }),
              "Failed to read register: Input/output error");
    EXPECT_EQ(command.get_num_crc(), 1);

    // Two masters are one too many.
    install(moduleOf({masterOf({"A"}), masterOf({"B"})}));
    EXPECT_EQ(failure<InvalidUsageException>([&] { command.myexecute(); }), "crc requires to select a single master!");
    EXPECT_EQ(failure<InvalidUsageException>([&] { command.execute({}); }), "crc requires to select a single master!");
}

TEST_F(CrcTest, ResetClearsTheCountersOfEverySlave)
{
    install(defaultSimulatedBus());
    for (uint16_t position = 0; position < 3; ++position)
        setRegisters(position, 0x0300, std::vector<uint8_t>(21, 0x33));   // 0x0314 is no counter

    const std::vector<std::vector<std::string>> refused = {{"clear"}, {"reset", "reset"}, {"re"}};
    for (const auto &args : refused) {
        CommandCrc command = crc();
        EXPECT_EQ(failure<InvalidUsageException>([&] { command.execute(args); }),
                  "'crc' takes either no or 'reset' argument!");
    }
    EXPECT_TRUE(sim->log().empty()) << "refused before the device opens";

    CommandCrc command = crc();
    EXPECT_EQ(output([&] { command.execute({"RESET"}); }), "");
    for (uint16_t position = 0; position < 3; ++position) {
        EXPECT_EQ(registers(position, 0x0300, 20), std::vector<uint8_t>(20, 0)) << position;
        EXPECT_EQ(registers(position, 0x0314, 1), std::vector<uint8_t>{0x33}) << position;
    }
    bool writable = false;
    for (const SimLogEntry &entry : sim->log())
        writable = entry.kind == SimLogEntry::Open ? entry.writable : writable;
    EXPECT_TRUE(writable) << "the device the counters are written through";

    // A refused write ends the reset there: the slaves before it are cleared, the ones after it not.
    for (uint16_t position = 0; position < 3; ++position)
        setRegisters(position, 0x0300, {0x44});
    sim->injectFault(SimFault::failing(master_request::writeReg, EIO, 2));
    EXPECT_EQ(failure<MasterDeviceException>([&] { command.execute({"reset"}); }),
              "Failed to write register: Input/output error");
    EXPECT_EQ(registers(0, 0x0300, 1), std::vector<uint8_t>{0});
    EXPECT_EQ(registers(2, 0x0300, 1), std::vector<uint8_t>{0x44});
}

}  // namespace
