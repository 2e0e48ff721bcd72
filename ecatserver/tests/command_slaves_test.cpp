// "slaves": the slave table the service reads, and the compact slave list.
#include "ecatserver/CommandSlaves.h"

#include "command_fixture.h"

#include <cstring>

namespace {

// Fills the slave table through run() and inspects it through new CommandSlaves objects, since
// count and records outlive the command that stored them. The records are told apart by serial
// numbers that encode master and position, so a test can state the expected content and order of
// the table as a plain list of numbers.
class CommandSlavesTest : public CommandTest {
protected:
    /// A master of `count` slaves whose serial numbers tell master and position apart.
    static SimMaster numberedMaster(unsigned count, uint32_t masterTag)
    {
        SimMaster master = masterWithAliases(std::vector<uint16_t>(count, 0));
        // Master tag 1 and position 1 give 1001. The numbers stay unique as long as a master has
        // no more than 1000 slaves.
        for (unsigned k = 0; k < count; ++k)
            master.slaves[k].info.serial_number = masterTag * 1000 + k;
        return master;
    }

    // The alias filter is left open, so positions are plain ring positions here. When execute()
    // throws, the count has to be fetched from another object.
    static int run(const std::string &masters, const std::string &positions = "-",
                   const Command::StringVector &args = {})
    {
        CommandSlaves command;
        command.setMasters(masters);
        command.setAliases("-");
        command.setPositions(positions);
        command.execute(args);
        return command.get_num_slave();
    }

    /// The serial numbers of the first n records of the table.
    static std::vector<uint32_t> serials(int n)
    {
        const ec_ioctl_slave_t *table = CommandSlaves().return_info();
        std::vector<uint32_t> found;
        // An empty table is a null pointer and yields an empty list. The bound n is not checked
        // against the number of stored records, so it must not exceed the table.
        for (int k = 0; table != nullptr && k < n; ++k)
            found.push_back(table[k].serial_number);
        return found;
    }

    /// Whether every byte of a record is zero.
    static bool zero(const ec_ioctl_slave_t &record)
    {
        static const ec_ioctl_slave_t blank{};
        // The comparison includes padding bytes, so it suits slots that were cleared as a whole.
        return std::memcmp(&record, &blank, sizeof record) == 0;
    }
};

TEST_F(CommandSlavesTest, NothingSelectedGivesAnEmptyTable)
{
    install(moduleOf({numberedMaster(0, 0), numberedMaster(3, 1)}));
    // Four ways to match nothing: a master without slaves, a position behind the last slave, an
    // empty position list and an empty master list.
    const struct {
        const char *masters;
        const char *positions;
    } table[] = {{"0", "-"}, {"1", "5"}, {"1", ""}, {"", "-"}};
    for (const auto &row : table) {
        SCOPED_TRACE(std::string("masters '") + row.masters + "' positions '" + row.positions + "'");
        // Fills three records first, so that the count of 0 below is the work of the next run and
        // not just the initial state.
        ASSERT_EQ(run("1"), 3);
        EXPECT_EQ(run(row.masters, row.positions), 0);
        EXPECT_EQ(CommandSlaves().return_info(), nullptr);
    }
}

TEST_F(CommandSlavesTest, ArgumentsAreRefusedAndTheTableIsEmptiedFirst)
{
    install(moduleOf({numberedMaster(3, 0)}));
    ASSERT_EQ(run("0"), 3);
    sim->clearLog();
    // The extra argument is refused, yet the three records of the run before are gone afterwards.
    // The sdos command differs here, as it keeps its last listing in this case.
    EXPECT_EQ(failure<InvalidUsageException>([&] { run("0", "-", {"extra"}); }), "'slaves' takes no arguments!");
    EXPECT_EQ(CommandSlaves().get_num_slave(), 0);
    EXPECT_EQ(CommandSlaves().return_info(), nullptr);
    EXPECT_TRUE(sim->log().empty());
}

TEST_F(CommandSlavesTest, MastersInSelectionOrderThenSlavesInSelectionOrder)
{
    install(moduleOf({numberedMaster(3, 0), numberedMaster(2, 1)}));
    EXPECT_EQ(run("-"), 5);
    EXPECT_EQ(serials(5), (std::vector<uint32_t>{0, 1, 2, 1000, 1001}));
    // Both lists are followed as written: master 1 before master 0, and within each master
    // position 1 before 0.
    EXPECT_EQ(run("1,0", "1,0"), 4);
    EXPECT_EQ(serials(4), (std::vector<uint32_t>{1001, 1000, 1, 0}));
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CommandSlavesTest, EachRecordIsTheWholeRecordTheMasterAnswers)
{
    SimModule bus = defaultSimulatedBus();
    // The reference points into the local bus description, so the changes have to be made before
    // install() takes it.
    ec_ioctl_slave_t &drive = bus.masters[0].slaves[2].info;
    drive.device_index = 0;
    drive.error_flag = 1;
    drive.general_flags = 3;
    drive.fmmu_bit = 1;
    drive.ports[3].desc = 3;
    drive.ports[3].delay_to_next_dc = 70000;
    setRecordText(drive.image, "DRV");
    install(bus);
    ASSERT_EQ(run("0", "2"), 1);

    // Asks the master for the same slave directly, without the command, to have an independent
    // answer to compare with.
    MasterDevice device(0);
    device.open(MasterDevice::ReadOnly);
    ec_ioctl_slave_t answered;
    device.getSlave(&answered, 2);
    const ec_ioctl_slave_t &stored = CommandSlaves().return_info()[0];
    // Field by field, so padding plays no part.
#define SAME(field) EXPECT_EQ(stored.field, answered.field) << #field
    SAME(position); SAME(device_index); SAME(vendor_id); SAME(product_code); SAME(revision_number);
    SAME(serial_number); SAME(alias); SAME(boot_rx_mailbox_offset); SAME(boot_rx_mailbox_size);
    SAME(boot_tx_mailbox_offset); SAME(boot_tx_mailbox_size); SAME(std_rx_mailbox_offset);
    SAME(std_rx_mailbox_size); SAME(std_tx_mailbox_offset); SAME(std_tx_mailbox_size); SAME(mailbox_protocols);
    SAME(has_general_category); SAME(coe_details); SAME(general_flags); SAME(current_on_ebus); SAME(fmmu_bit);
    SAME(dc_supported); SAME(dc_range); SAME(has_dc_system_time); SAME(transmission_delay); SAME(al_state);
    SAME(error_flag); SAME(sync_count); SAME(sdo_count); SAME(sii_nwords);
    // The fields of each of the four ports are compared one by one as well.
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        SAME(ports[p].desc); SAME(ports[p].link_up); SAME(ports[p].loop_closed); SAME(ports[p].signal_detected);
        SAME(ports[p].receive_time); SAME(ports[p].next_slave); SAME(ports[p].delay_to_next_dc);
    }
#undef SAME
    // The literal values guard against both sides being wrong in the same way, which the
    // comparison above would not notice.
    EXPECT_STREQ(stored.group, "Drives");
    EXPECT_STREQ(stored.image, "DRV");
    EXPECT_STREQ(stored.order, "SIM-DRV1");
    EXPECT_STREQ(stored.name, "SIM-DRV1 Servo drive");
    EXPECT_EQ(stored.position, 2);
    EXPECT_EQ(stored.sync_count, 4);
    EXPECT_EQ(stored.sdo_count, 12);
    // 70000 does not fit into 16 bits, so a narrowed copy would show here.
    EXPECT_EQ(stored.ports[3].delay_to_next_dc, 70000u);
}

TEST_F(CommandSlavesTest, TheTableKeepsTheFirstHundred)
{
    // Together 120 slaves, so the limit falls inside the second master: 70 records come from
    // master 0 and the last 30 from master 1, ending with serial number 1029.
    install(moduleOf({numberedMaster(70, 0), numberedMaster(50, 1)}));
    EXPECT_EQ(run("-"), CommandSlaves::kTableSize);
    const std::vector<uint32_t> stored = serials(CommandSlaves::kTableSize);
    EXPECT_EQ(stored[69], 69u);
    EXPECT_EQ(stored[70], 1000u);
    EXPECT_EQ(stored[99], 1029u);
}

TEST_F(CommandSlavesTest, ASmallerRunLeavesNothingOfTheLargerOne)
{
    install(moduleOf({numberedMaster(10, 0)}));
    ASSERT_EQ(run("0"), 10);
    EXPECT_EQ(run("0", "6-9"), 4);
    EXPECT_EQ(serials(4), (std::vector<uint32_t>{6, 7, 8, 9}));
    const ec_ioctl_slave_t *table = CommandSlaves().return_info();
    // The slots 4 to 9 were filled by the run over ten slaves and must be blank again, not merely
    // left out of the count.
    for (int k = 4; k < 10; ++k)
        EXPECT_TRUE(zero(table[k])) << "record " << k;
}

TEST_F(CommandSlavesTest, AFailureKeepsWhatWasStoredBeforeIt)
{
    install(moduleOf({numberedMaster(3, 0), numberedMaster(2, 1)}));
    // The fourth slave request is master 1's first: its slave count comes from getMaster, then each slave.
    sim->injectFault(SimFault::failing(master_request::getSlave, EIO, 4));
    EXPECT_EQ(failure<MasterDeviceException>([&] { run("-"); }), "Failed to get slave: Input/output error");
    EXPECT_EQ(CommandSlaves().get_num_slave(), 3);
    EXPECT_EQ(serials(3), (std::vector<uint32_t>{0, 1, 2}));

    EXPECT_EQ(failure<MasterDeviceException>([&] { run("7"); }),
              "Failed to open master device /dev/EtherCAT7: No such file or directory");
    // The three records are gone although no device could be opened, so the table is emptied
    // before the first master is tried.
    EXPECT_EQ(CommandSlaves().get_num_slave(), 0);
}

// Tests the printed list instead of the table. The slaves are selected on an open device and
// handed to listSlaves(), so execute() and the shared table take no part.
class ListSlavesTest : public CommandSlavesTest {
protected:
    std::string list(const std::string &positions, bool header)
    {
        CommandSlaves command;
        command.setAliases("-");
        command.setPositions(positions);
        MasterDevice device(0);
        device.open(MasterDevice::ReadOnly);
        // The device is passed in already open, which is why the command needs no master selection
        // here.
        const Command::SlaveList slaves = command.selectedSlaves(device);
        return output([&] { CommandSlaves::listSlaves(device, slaves, header); });
    }
};

TEST_F(ListSlavesTest, DefaultBus)
{
    install(defaultSimulatedBus());
    EXPECT_EQ(list("-", false),
              "0  0:0  OP  +  SIM-CPL1 Bus coupler\n"
              "1  0:1  OP  +  SIM-DIO8 Digital I/O 8+8\n"
              "2  0:2  OP  +  SIM-DRV1 Servo drive\n");
    // The header names the master and indents the entries below it by two spaces.
    EXPECT_EQ(list("2", true), "Master0\n  2  0:2  OP  +  SIM-DRV1 Servo drive\n");
    EXPECT_EQ(list("", true), "") << "no header without entries";
}

TEST_F(ListSlavesTest, AliasesStatesFlagsNamesAndDevices)
{
    // Thirteen slaves with aliases at positions 2 and 12. Slaves 0 and 1 stand before the first
    // alias and are counted from 0, and slave 11 is the ninth behind position 2, hence 4097:9.
    SimMaster master = masterWithAliases({0, 0, 4097, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    std::vector<SimSlave> &s = master.slaves;
    s[1].info.al_state = 0x12;   // PREOP with an error
    s[1].info.error_flag = 1;
    s[3].info.vendor_id = 0x00000e1a;
    s[3].info.product_code = 0xbeef;
    for (std::size_t k = 0; k < s.size(); ++k) {
        // Slave 3 keeps an empty name, so its vendor id and product code are printed in place of
        // it.
        if (k != 3)
            setRecordText(s[k].info.name, "S" + std::to_string(k));
    }
    s[11].info.al_state = AlOp;
    // Slaves 11 and 12 share the new device index, so the link failure line appears once, before
    // slave 11, and not again before slave 12.
    s[11].info.device_index = 1;   // the line broke before this slave
    s[12].info.device_index = 1;
    install(moduleOf({master}));
    // The list comes out in ring order although 1 is written before 0, and "11-" runs to the last
    // slave. The columns are padded to their widest entry, which is why the single digits are
    // indented.
    EXPECT_EQ(list("1,0,2-3,11-", false),
              " 0     0:0  PREOP        +  S0\n"
              " 1     0:1  PREOP+ERROR  E  S1\n"
              " 2  4097:0  PREOP        +  S2\n"
              " 3  4097:1  PREOP        +  0x00000e1a:0x0000beef\n"
              "xxx LINK FAILURE xxx\n"
              "11  4097:9  OP           +  S11\n"
              "12     7:0  PREOP        +  S12\n");
}

TEST_F(CommandSlavesTest, Help)
{
    // Checks the whole text, including the description of alias groups that the list test above
    // relies on. The argument supplies the program name in the usage line.
    EXPECT_EQ(CommandSlaves().helpString("ethercat"),
              "ethercat slaves [OPTIONS]\n"
              "\n"
              "Display slaves on the bus.\n"
              "\n"
              "Without --verbose every slave takes one line: its ring\n"
              "position, the alias it is counted from and its position\n"
              "behind that alias (alias:position), its application-layer\n"
              "state, an error flag ('+' for none, 'E' when the slave\n"
              "reports an error) and its name, or vendor id and product\n"
              "code when it has none. The line 'xxx LINK FAILURE xxx'\n"
              "stands where the slaves move to another Ethernet device.\n"
              "\n"
              "Slave selection:\n"
              "  Without --alias, --position gives ring positions. With\n"
              "  --alias, a slave that carries the alias and the slaves\n"
              "  behind it without an alias of their own form a group;\n"
              "  --position then counts within the group, the slave with\n"
              "  the alias being position 0. Both take comma-separated\n"
              "  lists with ranges, such as 1,4,5,7-9; - selects all.\n"
              "\n"
              "Command-specific options:\n"
              "  --alias    -a <alias>  Slave alias (see above).\n"
              "  --position -p <pos>    Slave position (see above).\n"
              "  --verbose  -v          Show detailed slave information.\n"
              "\n"
              "Numerical values can be specified either with decimal (no\n"
              "prefix), octal (prefix '0') or hexadecimal (prefix '0x') base.\n");
}

}  // namespace
