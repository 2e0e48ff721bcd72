// "config": the configuration table the service reads (and sums up at start), and the compact list.
#include "ecatserver/CommandConfig.h"

#include "command_fixture.h"

#include <algorithm>
#include <iterator>

namespace {

// Fills the configuration table by running the config command and then reads it back field by
// field. Table and count are shared by all CommandConfig objects: run, record and entrySum each
// create their own, and the later ones see what the last run stored. Each run therefore replaces
// the result of the one before, and a test has to look at its records before it starts the next
// run. Failing runs matter as well, since they leave a shorter but readable table.
class CommandConfigTest : public CommandTest {
protected:
    // Returns the number of configurations stored. If execute throws, the count is not returned,
    // and tests ask a new CommandConfig for it instead.
    static int run(const std::string &masters, const Command::StringVector &args = {})
    {
        CommandConfig command;
        command.setMasters(masters);
        command.setAliases("-");
        command.setPositions("-");
        command.execute(args);
        return command.get_num_config();
    }

    // The reference outlives the temporary command because the table does not belong to the
    // object. The index has to be below the count of the last run; after a run that found nothing
    // the table pointer is null and must not be indexed.
    static const myconfig_info &record(int k) { return CommandConfig().return_config_info()[k]; }

    /// The configured PDO entries of the table, summed the way the service sizes its PDO share table.
    static unsigned entrySum()
    {
        CommandConfig command;
        const myconfig_info *table = command.return_config_info();
        unsigned sum = 0;
        // The null check covers an empty table. All sync managers are visited, and those not in
        // use add nothing because their PDO count is 0.
        for (int k = 0; table != nullptr && k < command.get_num_config(); ++k)
            for (const myconfig_sync &sync : table[k].syncs)
                for (uint32_t p = 0; p < sync.pdo_count; ++p)
                    sum += sync.pdos[p].pdo_entry_count;
        return sum;
    }
};

TEST_F(CommandConfigTest, TheDefaultBusDrive)
{
    install(defaultSimulatedBus());
    ASSERT_EQ(run("0"), 3);
    // Configurations are stored by alias, then position, so index 2 is the one at 0:2.
    const myconfig_info &drive = record(2);
    EXPECT_EQ(drive.alias, 0);
    EXPECT_EQ(drive.position, 2);
    EXPECT_EQ(drive.vendor_id, 0x00000e1au);
    EXPECT_EQ(drive.product_code, 0x00030001u);
    EXPECT_EQ(drive.attached_slave_al_state, AlOp);
    EXPECT_EQ(drive.slave_position, 2);
    EXPECT_EQ(drive.watchdog_divider, 2498);
    EXPECT_EQ(drive.watchdog_intervals, 1000);

    // Sync managers 0 and 1 carry no PDOs: only their count is meaningful, everything else reads 0.
    for (int sm : {0, 1, 4, 15}) {
        SCOPED_TRACE(sm);
        EXPECT_EQ(drive.syncs[sm].pdo_count, 0u);
        // For 1, 4 and 15 this is not the sync manager's own index: the number is filled in only
        // together with PDOs, so code reading the table has to check pdo_count first.
        EXPECT_EQ(drive.syncs[sm].sm, 0);
        EXPECT_EQ(drive.syncs[sm].dir, 0);
    }
    const myconfig_sync &outputs = drive.syncs[2];
    EXPECT_EQ(outputs.sm, 2);
    // The stored direction is 0 for outputs and 1 for inputs, as sync manager 3 shows below.
    EXPECT_EQ(outputs.dir, 0);
    EXPECT_EQ(outputs.watchdog_mode, 0);
    ASSERT_EQ(outputs.pdo_count, 1u);
    EXPECT_EQ(outputs.pdos[0].pdo_index, 0x1600);
    ASSERT_EQ(outputs.pdos[0].pdo_entry_count, 2);
    EXPECT_EQ(outputs.pdos[0].entries[0].entry_index, 0x6040);
    EXPECT_EQ(outputs.pdos[0].entries[0].entry_subindex, 0);
    EXPECT_EQ(outputs.pdos[0].entries[0].entry_bit_length, 16);
    EXPECT_EQ(outputs.pdos[0].entries[1].entry_index, 0x607a);
    EXPECT_EQ(outputs.pdos[0].entries[1].entry_bit_length, 32);
    EXPECT_EQ(drive.syncs[3].sm, 3);
    EXPECT_EQ(drive.syncs[3].dir, 1);
    EXPECT_EQ(drive.syncs[3].pdos[0].pdo_index, 0x1a00);

    // The count is asserted because the record behind it is read next. Here one byte with the
    // value 8 is configured for 0x6060.
    ASSERT_EQ(drive.sdo_count, 1u);
    EXPECT_EQ(drive.sdos[0].sdo_index, 0x6060);
    EXPECT_EQ(drive.sdos[0].sdo_subindex, 0);
    EXPECT_EQ(drive.sdos[0].complete_access, 0);
    EXPECT_EQ(drive.sdos[0].size, 1u);
    EXPECT_EQ(drive.sdos[0].data[0], 8);
    EXPECT_EQ(drive.idn_count, 0u);
    EXPECT_EQ(drive.dc_assign_activate, 0x0300);
    EXPECT_EQ(drive.dc_sync[0].cycle_time, 1000000u);
    EXPECT_EQ(drive.dc_sync[0].shift_time, 0);

    // The coupler, the I/O terminal's 16 bits and the drive's 4 entries.
    EXPECT_EQ(record(0).syncs[0].pdo_count, 0u);
    EXPECT_EQ(entrySum(), 20u);
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CommandConfigTest, DirectionAndWatchdogCodes)
{
    // Direction 2 is stored as 1 and anything else, such as 7, as 0. Watchdog modes 0 to 2 are
    // kept and larger ones become 3: 0xffffffff gives 3, not the 255 that plain narrowing to 8
    // bits would leave.
    const struct {
        uint32_t dir, watchdog;
        uint8_t storedDir, storedWatchdog;
    } table[] = {{2, 0, 1, 0}, {1, 1, 0, 1}, {0, 2, 0, 2}, {2, 3, 1, 3}, {7, 0xffffffff, 0, 3}};
    SimMaster master;
    SimConfig c = config(0, 0);
    for (std::size_t k = 0; k < std::size(table); ++k) {
        // Each row gets a sync manager of its own, so one run checks them all.
        c.syncs[k].dir = table[k].dir;
        c.syncs[k].watchdogMode = table[k].watchdog;
        // One PDO is needed for the row to count: without any, direction and watchdog mode would
        // stay 0 in the table.
        c.syncs[k].pdos = {pdoOf(0x1600, 1)};
    }
    master.configs = {c};
    install(moduleOf({master}));
    ASSERT_EQ(run("0"), 1);
    for (std::size_t k = 0; k < std::size(table); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(record(0).syncs[k].sm, k);
        EXPECT_EQ(record(0).syncs[k].dir, table[k].storedDir);
        EXPECT_EQ(record(0).syncs[k].watchdog_mode, table[k].storedWatchdog);
    }
}

TEST_F(CommandConfigTest, CapacitiesBoundWhatIsStored)
{
    SimMaster master;
    SimConfig c = config(0, 0);
    // 40 entries for a PDO that holds 32, and below 20 PDOs for a sync manager that holds 16.
    c.syncs[0].pdos = {pdoOf(0x1600, 40)};
    for (uint16_t p = 0; p < 20; ++p)
        c.syncs[1].pdos.push_back(pdoOf(static_cast<uint16_t>(0x1a00 + p), 1));
    std::vector<uint8_t> large(2000);
    // Neighbouring bytes differ, for example byte 37 is 259 mod 256 = 3, so data copied from a
    // shifted position would not match.
    for (std::size_t b = 0; b < large.size(); ++b)
        large[b] = static_cast<uint8_t>(b * 7);
    c.sdos.push_back({0x8000, 1, true, large});
    // With the one above this makes 20 SDOs, each marked by its number, to see which 16 are kept.
    for (uint16_t k = 1; k < 20; ++k)
        c.sdos.push_back({static_cast<uint16_t>(0x8000 + k), 0, false, {static_cast<uint8_t>(k)}});
    c.idns.push_back({1, 0x0020, AlPreop, std::vector<uint8_t>(large.begin(), large.begin() + 1500)});
    // A short IDN after the long one, to show that each record has its own size and data.
    c.idns.push_back({2, 0x0021, AlPreop, {0x34, 0x12}});
    master.configs = {c};
    install(moduleOf({master}));
    ASSERT_EQ(run("0"), 1);
    const myconfig_info &info = record(0);

    // The count stored is the reduced one, not the 40 of the master. Loops that go by the counts,
    // such as entrySum, rely on this to stay inside the arrays.
    ASSERT_EQ(info.syncs[0].pdos[0].pdo_entry_count, kConfigEntriesPerPdo);
    // The entries count up from 0x6000 with subindex 1, so entry 31 is 0x601f with subindex 32:
    // the first 32 are kept in order.
    EXPECT_EQ(info.syncs[0].pdos[0].entries[31].entry_index, 0x601f);
    EXPECT_EQ(info.syncs[0].pdos[0].entries[31].entry_subindex, 32);
    EXPECT_EQ(info.syncs[1].pdo_count, static_cast<uint32_t>(kConfigPdosPerSync));
    // 0x1a00 + 15, the last PDO that fits. The four behind it are dropped without an error.
    EXPECT_EQ(info.syncs[1].pdos[15].pdo_index, 0x1a0f);

    // The master device keeps a configured SDO's size to the 1024 bytes its record carries.
    EXPECT_EQ(info.sdo_count, static_cast<uint32_t>(kConfigSdos));
    EXPECT_EQ(info.sdos[0].complete_access, 1);
    EXPECT_EQ(info.sdos[0].sdo_subindex, 1);
    // The 2000 bytes are cut to the capacity, and the size says so; it does not report the
    // original length.
    EXPECT_EQ(info.sdos[0].size, kConfigDataCapacity);
    EXPECT_TRUE(std::equal(large.begin(), large.begin() + kConfigDataCapacity, info.sdos[0].data));
    EXPECT_EQ(info.sdos[15].sdo_index, 0x800f);
    EXPECT_EQ(info.sdos[15].size, 1u);
    EXPECT_EQ(info.sdos[15].data[0], 15);

    ASSERT_EQ(info.idn_count, 2u);
    EXPECT_EQ(info.idns[0].drive_no, 1);
    EXPECT_EQ(info.idns[0].size, kConfigDataCapacity);
    EXPECT_TRUE(std::equal(large.begin(), large.begin() + kConfigDataCapacity, info.idns[0].data));
    EXPECT_EQ(info.idns[1].drive_no, 2);
    EXPECT_EQ(info.idns[1].size, 2u);
    EXPECT_EQ(info.idns[1].data[0], 0x34);
    EXPECT_EQ(info.idns[1].data[2], 0) << "nothing beyond the size";

    // 32 + 16 entries are configured as far as the table can hold them.
    EXPECT_EQ(entrySum(), 48u);
}

TEST_F(CommandConfigTest, NoFieldKeepsAnEarlierRunsValue)
{
    install(defaultSimulatedBus());
    ASSERT_EQ(run("0"), 3);

    // The same places, now unattached, without PDOs, SDOs or DC; the sync signals keep values the
    // master has no use for without an assign-activate word.
    SimModule bus = defaultSimulatedBus();
    SimConfig &drive = bus.masters[0].configs[2];
    // Marks the configuration as having no slave attached.
    drive.slavePosition = -1;
    drive.syncs[2].pdos.clear();
    // One PDO with one entry remains, so the place of the second entry lies beyond the count but
    // was filled by the first run.
    drive.syncs[3].pdos.resize(1);
    drive.syncs[3].pdos[0].entries.resize(1);
    drive.sdos.clear();
    drive.dcAssignActivate = 0;
    drive.dcSync[0] = {500000, 1000};
    install(bus);
    ASSERT_EQ(run("0"), 3);

    const myconfig_info &info = record(2);
    // 255 is what marks an unattached configuration. The slave position of 0 next to it does not,
    // since it is also a valid ring position.
    EXPECT_EQ(info.attached_slave_al_state, 255);
    EXPECT_EQ(info.slave_position, 0);
    EXPECT_EQ(info.syncs[2].pdo_count, 0u);
    EXPECT_EQ(info.syncs[2].sm, 0);
    // Without clearing, the first run's 0x1600 would still be here, and 0x607a in the second
    // entry.
    EXPECT_EQ(info.syncs[2].pdos[0].pdo_index, 0);
    EXPECT_EQ(info.syncs[2].pdos[0].entries[1].entry_index, 0);
    EXPECT_EQ(info.syncs[3].pdos[0].pdo_entry_count, 1);
    EXPECT_EQ(info.syncs[3].pdos[0].entries[1].entry_index, 0);
    EXPECT_EQ(info.sdo_count, 0u);
    EXPECT_EQ(info.sdos[0].sdo_index, 0);
    EXPECT_EQ(info.sdos[0].data[0], 0);
    EXPECT_EQ(info.dc_assign_activate, 0);
    // The master device reports 500000 and 1000 here; both are dropped because the assign-activate
    // word is 0.
    EXPECT_EQ(info.dc_sync[0].cycle_time, 0u);
    EXPECT_EQ(info.dc_sync[0].shift_time, 0);
}

TEST_F(CommandConfigTest, EveryMasterOneAfterTheOther)
{
    SimMaster first, second;
    // The positions are out of order on purpose, and the last argument is a product code that
    // identifies each configuration in the table.
    first.configs = {config(0, 2, 2), config(0, 0, 0), config(0, 1, 1)};
    second.configs = {config(0, 1, 11), config(0, 0, 10)};
    install(moduleOf({first, second}));
    std::string printed = output([&] { EXPECT_EQ(run("-"), 5); });
    EXPECT_EQ(printed, "Master0\nMaster1\n");
    std::vector<uint32_t> products;
    for (int k = 0; k < 5; ++k)
        products.push_back(record(k).product_code);
    // Sorting happens within each master: 0, 1, 2 from the first, then 10, 11 from the second,
    // although the positions overlap.
    EXPECT_EQ(products, (std::vector<uint32_t>{0, 1, 2, 10, 11}));

    printed = output([&] { EXPECT_EQ(run("1"), 2); });
    EXPECT_EQ(printed, "") << "one master: no header";
    EXPECT_EQ(record(0).product_code, 10u);

    // A master without configurations gets no header line.
    install(moduleOf({first, SimMaster{}, second}));
    // The header carries the master's own index, so Master2 follows Master0, and the empty master
    // leaves no gap in the table: 3 + 2 records.
    printed = output([&] { EXPECT_EQ(run("-"), 5); });
    EXPECT_EQ(printed, "Master0\nMaster2\n");
}

TEST_F(CommandConfigTest, EmptyOrRefusedRuns)
{
    SimMaster master;
    // More configurations than the table holds. The surplus is dropped without an exception, and
    // record 99 still has product code 99, so the first ones are kept.
    for (uint16_t k = 0; k < 120; ++k)
        master.configs.push_back(config(0, k, k));
    install(moduleOf({master, SimMaster{}}));
    EXPECT_EQ(run("0"), CommandConfig::kTableSize);
    EXPECT_EQ(record(99).product_code, 99u);

    // Arguments are refused before anything changes.
    EXPECT_EQ(failure<InvalidUsageException>([&] { run("1", {"x"}); }), "'config' takes no arguments!");
    EXPECT_EQ(CommandConfig().get_num_config(), CommandConfig::kTableSize);

    EXPECT_EQ(run("1"), 0);
    // An empty table is reported as a null pointer, not as a pointer to unused records.
    EXPECT_EQ(CommandConfig().return_config_info(), nullptr);
    EXPECT_EQ(run(""), 0);
}

TEST_F(CommandConfigTest, AFailureKeepsTheConfigurationsRecordedBeforeIt)
{
    install(defaultSimulatedBus());
    // The I/O configuration's second entry request: the coupler has none, the I/O terminal 16.
    sim->injectFault(SimFault::failing(master_request::getConfigPdoEntry, EIO, 2));
    EXPECT_EQ(failure<MasterDeviceException>([&] { run("0"); }),
              "Failed to get slave config PDO entry: Input/output error");
    // The coupler's configuration was complete. The terminal's failed while its entries were being
    // read and is not counted, so the table shows no half-filled record.
    EXPECT_EQ(CommandConfig().get_num_config(), 1);
    EXPECT_EQ(sim->openDescriptors(), 0u);

    // This fault strikes at the first configuration. The count drops to 0 and does not keep the 1
    // of the previous run.
    sim->injectFault(SimFault::failing(master_request::getSlave, EIO));
    EXPECT_EQ(failure<MasterDeviceException>([&] { run("0"); }), "Failed to get slave: Input/output error");
    EXPECT_EQ(CommandConfig().get_num_config(), 0);
}

TEST_F(CommandConfigTest, ListConfigs)
{
    SimModule bus = defaultSimulatedBus();
    SimMaster &master = bus.masters[0];
    // Bit 0x10 on top of the state is printed as "+ERROR" behind the state's name.
    master.slaves[1].info.al_state = AlPreop | 0x10;
    // No slave is attached to this one, which gives the two dashes, and its four-digit alias
    // widens the alias column for the other lines.
    master.configs.push_back(config(1001, 12, 0x00abcdef));
    master.configs.back().vendorId = 2;
    install(bus);

    CommandConfig command;
    command.setAliases("-");
    command.setPositions("-");
    MasterDevice device(0);
    // Selecting and listing work on a device the caller has opened; execute is not involved here.
    device.open(MasterDevice::ReadOnly);
    const Command::ConfigList configs = command.selectedConfigs(device);
    EXPECT_EQ(output([&] { CommandConfig::listConfigs(device, configs, false); }),
              "   0:0   0x00000e1a/0x00010001  0  OP           \n"
              "   0:1   0x00000e1a/0x00020001  1  PREOP+ERROR  \n"
              "   0:2   0x00000e1a/0x00030001  2  OP           \n"
              "1001:12  0x00000002/0x00abcdef  -  -            \n");
    // Column widths come from the configurations passed in, so a single one is printed without
    // padding. The two leading blanks come from the last argument.
    EXPECT_EQ(output([&] { CommandConfig::listConfigs(device, {configs[2]}, true); }),
              "  0:2  0x00000e1a/0x00030001  2  OP  \n");
}

TEST_F(CommandConfigTest, Help)
{
    // The paragraph on numerical values is spelled out here, so a change to its wording has to be
    // repeated in this text.
    EXPECT_EQ(CommandConfig().helpString("ethercat"),
              "ethercat config [OPTIONS]\n"
              "\n"
              "Show slave configurations.\n"
              "\n"
              "Without --verbose every configuration takes one line:\n"
              "alias:position, vendor id/product code, the ring position\n"
              "of the attached slave and its application-layer state, or\n"
              "'-' for both when no slave is attached.\n"
              "\n"
              "Configuration selection:\n"
              "  --alias selects configurations by their alias, --position\n"
              "  by their position relative to it. Both take comma-separated\n"
              "  lists with ranges, such as 1,4,5,7-9; - selects all. The\n"
              "  configurations are shown by alias, then position.\n"
              "\n"
              "Command-specific options:\n"
              "  --alias    -a <alias>  Configuration alias (see above).\n"
              "  --position -p <pos>    Relative position (see above).\n"
              "  --verbose  -v          Show detailed configurations.\n"
              "\n"
              "Numerical values can be specified either with decimal (no\n"
              "prefix), octal (prefix '0') or hexadecimal (prefix '0x') base.\n");
}

}  // namespace
