// "sdos": the SDO dictionaries of the selected slaves in the table the service reads.
#include "ecatserver/CommandSdos.h"

#include "sdo_fixture.h"

#include <cerrno>

namespace {

// Runs the command through run() and then reads the outcome through fresh CommandSdos objects.
// That works because the record count and the table belong to no single object: they outlive the
// command that filled them, and the next listing replaces them. A test therefore has to finish its
// checks on one listing before it calls run() again.
class CommandSdosTest : public SdoTest {
protected:
    // Each call builds a new command, so no selection carries over from an earlier one. The
    // default "-" selects everything, and the alias filter is left open throughout. When execute()
    // throws, no count comes back and a test has to ask a new object for it.
    static int run(const std::string &masters = "-", const std::string &positions = "-",
                   const Command::StringVector &args = {})
    {
        CommandSdos command;
        command.setMasters(masters);
        command.setAliases("-");
        command.setPositions(positions);
        command.execute(args);
        return command.get_num_sdo();
    }

    // Call this only after a run that stored more than k records, because an empty table is handed
    // out as a null pointer. Do not keep the reference across runs, since the next one rewrites
    // the table.
    static const mysdo_info &record(int k) { return CommandSdos().return_sdoinfo()[k]; }

    /// A dictionary of `count` objects 0x2000, 0x2001, ... with one uint8 entry each.
    static std::vector<SimSdo> objects(unsigned count)
    {
        std::vector<SimSdo> sdos;
        for (unsigned k = 0; k < count; ++k)
            sdos.push_back(sdoObject(static_cast<uint16_t>(0x2000 + k), {sdoEntry(0, 0x0005, {1})}));
        return sdos;
    }

    /// The access flags of an entry in the record's order: read and write in PREOP, SAFEOP, OP.
    static std::vector<int> flags(const mysdo_entry &e)
    {
        // Read and write alternate state by state, so {1, 0, 1, 0, 1, 0} means readable in the
        // three states and writable in none.
        return {e.read_access_preop, e.write_access_preop, e.read_access_safeop,
                e.write_access_safeop, e.read_access_op, e.write_access_op};
    }
};

TEST_F(CommandSdosTest, DefaultBus)
{
    install(defaultSimulatedBus());
    // A slave without a dictionary still takes a record, so three slaves give three records, two
    // of them with count 0. The assertion ends the test early when there are fewer, before
    // record(2) would reach past them.
    ASSERT_EQ(run(), 3);
    EXPECT_EQ(record(0).slave_position, 0);
    EXPECT_EQ(record(0).sdo_count, 0u);
    EXPECT_EQ(record(1).slave_position, 1);
    EXPECT_EQ(record(1).sdo_count, 0u);

    const mysdo_info &drive = record(2);
    EXPECT_EQ(drive.slave_position, 2);
    EXPECT_EQ(drive.sdo_count, 12u);
    const uint16_t indices[] = {0x1000, 0x1008, 0x1018, 0x2000, 0x2001, 0x2002,
                                0x2003, 0x6040, 0x6041, 0x6060, 0x6064, 0x607a};
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(drive.sdos[k].sdo_index, indices[k]) << k;

    // Slot 2 holds object 0x1018. Its max_subindex is the highest subindex and not a count: 4
    // means the entries 0 to 4, hence five rows below.
    const mysdo_object &identity = drive.sdos[2];
    EXPECT_EQ(identity.max_subindex, 4);
    const struct {
        uint16_t dataType;
        uint16_t bitLength;
    } entries[] = {{0x0005, 8}, {0x0007, 32}, {0x0007, 32}, {0x0007, 32}, {0x0007, 32}};
    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(identity.entries[j].subindex, static_cast<uint32_t>(j));
        EXPECT_EQ(identity.entries[j].data_type, entries[j].dataType);
        EXPECT_EQ(identity.entries[j].bit_length, entries[j].bitLength);
        EXPECT_EQ(flags(identity.entries[j]), (std::vector<int>{1, 0, 1, 0, 1, 0}));
    }
    EXPECT_EQ(identity.entries[5].data_type, 0) << "no entry behind the highest subindex";

    // Slot 6 is object 0x2003, which may be written but not read in the three states; slot 9 in
    // the next check is 0x6060 with every right granted.
    EXPECT_EQ(flags(drive.sdos[6].entries[0]), (std::vector<int>{0, 1, 0, 1, 0, 1})) << "the password object";
    EXPECT_EQ(flags(drive.sdos[9].entries[0]), (std::vector<int>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(drive.sdos[1].entries[0].data_type, 0x0009);
    EXPECT_EQ(drive.sdos[1].entries[0].bit_length, 64);
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CommandSdosTest, AccessRightsPerState)
{
    SimSdoEntry entry = sdoEntry(0, 0x0006, {0, 0});
    // The rights are given per state in the order PREOP, SAFEOP, OP, separately for reading and
    // writing, while flags() interleaves the two. Reading {1, 1, 1} and writing {1, 0, 0} thus
    // become {1, 1, 1, 0, 1, 0}.
    entry.readAccess = {{1, 1, 1}};
    entry.writeAccess = {{1, 0, 0}};
    // The two data bytes would make 16 bits, so a stored 12 proves that the length is the reported
    // one and is not worked out from the data.
    entry.bitLength = 12;
    SimSdoEntry odd = sdoEntry(1, 0x0007, {0, 0, 0, 0});
    odd.readAccess = {{7, 0, 0x80}};   // any non-zero right counts as granted
    odd.writeAccess = {{0, 2, 0}};
    install(moduleOf({masterWithDictionary({sdoObject(0x3000, {entry, odd})})}));
    ASSERT_EQ(run(), 1);
    EXPECT_EQ(flags(record(0).sdos[0].entries[0]), (std::vector<int>{1, 1, 1, 0, 1, 0}));
    EXPECT_EQ(record(0).sdos[0].entries[0].bit_length, 12);
    // Reading {7, 0, 0x80} is stored as 1, 0, 1 and writing {0, 2, 0} as 0, 1, 0. The value 0x80
    // would be lost if just the lowest bit were looked at.
    EXPECT_EQ(flags(record(0).sdos[0].entries[1]), (std::vector<int>{1, 0, 0, 1, 1, 0}));
}

TEST_F(CommandSdosTest, CountsAsTheSlaveReportsThemSlotsAsTheTableHasThem)
{
    // A record has slots for 16 objects and each object slots for 16 entries. The dictionary
    // exceeds both limits, with 40 objects and one object of 33 entries, while the reported counts
    // must still come through uncut.
    std::vector<SimSdo> dictionary = objects(40);
    std::vector<SimSdoEntry> many;
    for (unsigned j = 0; j <= 0x20; ++j)
        many.push_back(sdoEntry(static_cast<uint8_t>(j), 0x0005, {static_cast<uint8_t>(j)}));
    dictionary[3].entries = many;
    // The highest subindex is 3 although three entries exist, so the command has to try the
    // subindices 0 to 3 and cannot stop after three hits.
    dictionary[4].entries = {sdoEntry(0, 0x0005, {3}), sdoEntry(1, 0x0006, {0, 0}), sdoEntry(3, 0x0007, {0, 0, 0, 0})};
    install(moduleOf({masterWithDictionary(dictionary)}));
    ASSERT_EQ(run(), 1);

    const mysdo_info &info = record(0);
    EXPECT_EQ(info.sdo_count, 40u);
    EXPECT_EQ(info.sdos[15].sdo_index, 0x200f);
    // Objects without a slot are not even requested: 16 requests for 40 objects.
    EXPECT_EQ(requests(master_request::getSdo), 16u);

    const mysdo_object &wide = info.sdos[3];
    EXPECT_EQ(wide.max_subindex, 0x20);
    for (uint32_t j = 0; j < 16; ++j) {
        EXPECT_EQ(wide.entries[j].subindex, j);
        EXPECT_EQ(wide.entries[j].data_type, 0x0005);
    }

    // Subindex 2 is missing: its request fails, its slot stays empty, the next one is read.
    const mysdo_object &gap = info.sdos[4];
    EXPECT_EQ(gap.max_subindex, 3);
    EXPECT_EQ(gap.entries[1].data_type, 0x0006);
    EXPECT_EQ(gap.entries[2].data_type, 0);
    EXPECT_EQ(gap.entries[2].subindex, 0u);
    EXPECT_EQ(gap.entries[3].subindex, 3u);
    EXPECT_EQ(gap.entries[3].data_type, 0x0007);

    // 16 objects of one entry each, but 16 entries of the wide one and 4 tries on the gap.
    EXPECT_EQ(requests(master_request::getSdoEntry), 14u + 16u + 4u);
}

TEST_F(CommandSdosTest, MasterIndexOnlyWhereSeveralAreListed)
{
    SimMaster first = masterWithDictionary(objects(2));
    SimMaster second = masterWithDictionary(objects(3));
    second.slaves.push_back(second.slaves[0]);
    second.slaves.push_back(SimSlave());   // no dictionary
    second.slaves[2].info.al_state = AlPreop;
    install(moduleOf({first, second}));

    // The index is stored where the listing covers several slaves or several masters. With a
    // single slave of a single master it stays 0, even for master 1. A slave without a dictionary
    // also keeps 0, as the third record of the second row shows.
    const struct {
        const char *masters;
        const char *positions;
        std::vector<int> masterIndices;
        std::vector<int> positionsStored;
    } table[] = {
        {"1", "0", {0}, {0}},                 // one master, one slave: no header
        {"1", "-", {1, 1, 0}, {0, 1, 2}},     // several slaves; the last one has no dictionary
        {"-", "0", {0, 1}, {0, 0}},           // several masters
        {"1,0", "1", {1}, {1}},               // master 0 has no slave 1
    };
    for (const auto &row : table) {
        SCOPED_TRACE(std::string(row.masters) + " / " + row.positions);
        // This fills the first two slots with master index 1. Without it, the 0 expected in the
        // first row could not be told from a value left over by the previous row.
        ASSERT_EQ(run("1"), 3) << "master 1 in the first slots before";
        ASSERT_EQ(run(row.masters, row.positions), static_cast<int>(row.masterIndices.size()));
        for (std::size_t k = 0; k < row.masterIndices.size(); ++k) {
            EXPECT_EQ(record(static_cast<int>(k)).master_index, row.masterIndices[k]) << k;
            EXPECT_EQ(record(static_cast<int>(k)).slave_position, row.positionsStored[k]) << k;
        }
    }
}

TEST_F(CommandSdosTest, EachRunStartsANewTable)
{
    // Sixteen objects fill each object slot of a record, so remains of this listing would show in
    // the second slot after the shorter one.
    SimMaster master = masterWithDictionary(objects(16));
    master.slaves.push_back(master.slaves[0]);
    install(moduleOf({master}));
    EXPECT_EQ(run(), 2);

    // The second listing sees smaller dictionaries: nothing of the first remains in the slots.
    sim->edit([](SimModule &module) {
        for (SimSlave &slave : module.masters[0].slaves)
            slave.sdos = {sdoObject(0x1000, {sdoEntry(0, 0x0007, {0, 0, 0, 0})})};
    });
    EXPECT_EQ(run(), 2);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(record(k).sdo_count, 1u);
        EXPECT_EQ(record(k).sdos[0].sdo_index, 0x1000);
        EXPECT_EQ(record(k).sdos[0].entries[0].data_type, 0x0007);
        // Slot 1 held 0x2001 with a uint8 entry before. It must read as zero now, both the index
        // and the entry behind it.
        EXPECT_EQ(record(k).sdos[1].sdo_index, 0) << k;
        EXPECT_EQ(record(k).sdos[1].entries[0].data_type, 0) << k;
    }

    // An empty selection matches nothing, unlike "-". The run succeeds with count 0, and the table
    // pointer is null instead of pointing at old records.
    EXPECT_EQ(run("-", ""), 0);
    EXPECT_EQ(CommandSdos().return_sdoinfo(), nullptr);
    EXPECT_EQ(run("", "-"), 0);

    // Arguments are refused before anything happens; the table keeps the last listing.
    ASSERT_EQ(run(), 2);
    // The log is cleared after the good run, so the check for an empty log covers just the refused
    // call and proves that it sent no request.
    sim->clearLog();
    EXPECT_EQ(failure<InvalidUsageException>([&] { run("-", "-", {"x"}); }), "'sdos' takes no arguments!");
    EXPECT_EQ(CommandSdos().get_num_sdo(), 2);
    EXPECT_TRUE(sim->log().empty());
}

TEST_F(CommandSdosTest, TheTableKeepsTheFirstHundredSlaves)
{
    // 120 slaves without aliases, 20 more than the table holds. Each gets its own object index,
    // 0x2000 plus its position, so a record can be matched to its slave.
    SimMaster master = masterWithAliases(std::vector<uint16_t>(120, 0));
    for (std::size_t k = 0; k < master.slaves.size(); ++k)
        master.slaves[k].sdos = {sdoObject(static_cast<uint16_t>(0x2000 + k), {sdoEntry(0, 0x0005, {1})})};
    install(moduleOf({master}));
    EXPECT_EQ(run(), CommandSdos::kTableSize);
    EXPECT_EQ(record(99).slave_position, 99);
    EXPECT_EQ(record(99).sdos[0].sdo_index, 0x2000 + 99);
    // The slaves beyond the table are not asked for objects, as each of the 100 stored ones
    // accounts for one request.
    EXPECT_EQ(requests(master_request::getSdo), 100u);
}

TEST_F(CommandSdosTest, AFailingObjectEndsTheRunWithWhatWasStored)
{
    SimMaster master = masterWithDictionary(objects(3));
    // Three slaves with three objects each: object requests 1 to 3 go to the first slave and 4 to
    // 6 to the second.
    master.slaves.push_back(master.slaves[0]);
    master.slaves.push_back(master.slaves[0]);
    install(moduleOf({master}));
    // The fifth object request is the second slave's second object.
    sim->injectFault(SimFault::failing(master_request::getSdo, EIO, 5));
    EXPECT_EQ(failure<MasterDeviceException>([&] { run(); }), "Failed to get SDO: Input/output error");
    // The second slave failed halfway and is not counted, although its first object had been read.
    // The count covers finished records.
    EXPECT_EQ(CommandSdos().get_num_sdo(), 1);
    EXPECT_EQ(record(0).sdos[2].sdo_index, 0x2002);
    // The device must be closed on the way out through the exception as well.
    EXPECT_EQ(sim->openDescriptors(), 0u);

    // A failing entry request only leaves its slot empty.
    sim->injectFault(SimFault::failing(master_request::getSdoEntry, EIO, 2));
    EXPECT_EQ(run(), 3);
    EXPECT_EQ(record(0).sdos[0].entries[0].data_type, 0x0005);
    // The second entry request belongs to object 0x2001. The run goes on, and the object keeps its
    // index while the entry stays zero.
    EXPECT_EQ(record(0).sdos[1].entries[0].data_type, 0);
    EXPECT_EQ(record(0).sdos[1].sdo_index, 0x2001);
    EXPECT_EQ(record(0).sdos[2].entries[0].data_type, 0x0005);

    EXPECT_EQ(failure<MasterDeviceException>([&] { run("3"); }),
              "Failed to open master device /dev/EtherCAT3: No such file or directory");
    // The count was 3 before this call, so the table is emptied before the device is opened.
    EXPECT_EQ(CommandSdos().get_num_sdo(), 0);
}

TEST_F(CommandSdosTest, Help)
{
    // The argument becomes the first word of the usage line. The text is compared as a whole, so a
    // change of wording or line breaks in the command has to be repeated here.
    EXPECT_EQ(CommandSdos().helpString("ethercat"),
              "ethercat sdos [OPTIONS]\n"
              "\n"
              "List SDO dictionaries.\n"
              "\n"
              "SDO dictionary information is displayed in two layers,\n"
              "which are indented accordingly:\n"
              "\n"
              "1) SDOs - Hexadecimal SDO index and the name. Example:\n"
              "\n"
              "   SDO 0x1018, \"Identity object\"\n"
              "\n"
              "2) SDO entries - SDO index and SDO entry subindex (both\n"
              "   hexadecimal) followed by the access rights (see\n"
              "   below), the data type, the length in bit, and the\n"
              "   description. Example:\n"
              "\n"
              "   0x1018:01, rwrwrw, uint32, 32 bit, \"Vendor id\"\n"
              "\n"
              "The access rights are specified for the AL states PREOP,\n"
              "SAFEOP and OP. An 'r' means, that the entry is readable\n"
              "in the corresponding state, an 'w' means writable,\n"
              "respectively. If a right is not granted, a dash '-' is\n"
              "shown.\n"
              "\n"
              "If the --quiet option is given, only the SDOs are output.\n"
              "\n"
              "Command-specific options:\n"
              "  --alias    -a <alias>\n"
              "  --position -p <pos>    Slave selection. See the help of\n"
              "                         the 'slaves' command.\n"
              "  --quiet    -q          Only output SDOs (without the\n"
              "                         SDO entries).\n"
              "\n"
              "Numerical values can be specified either with decimal (no\n"
              "prefix), octal (prefix '0') or hexadecimal (prefix '0x') base.\n");
}

}  // namespace
