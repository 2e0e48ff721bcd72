// The information methods of the handler, called in process on buses built per test: what each
// answer carries field by field, where a table holds more than the slots, buses of two masters,
// empty tables and failing listings. Answers live on the heap, as large as they are.
#include "ecatserver/PdoShare.h"
#include "ecatserver/RecordSlots.h"
#include "ecatserver/ethercatHandler.h"
#include "ecatserver/tests/command_fixture.h"

#include <cstring>
#include <memory>

namespace {

using record_slots::slot;

// Runs the handler's information methods in the test process, with no server or socket between. A
// test fills SimMaster values, installs them as the simulated module, calls a method on a fresh
// answer and compares the fields. Text the handler prints is caught with output(), and the message
// of an exception with failure(), so each test can tell an empty listing from a failed one.
class InfoMethods : public CommandTest {
protected:
    InfoMethods() : table(segment, 0, pdo_share::hold_for(std::chrono::nanoseconds(0))), handler(table) {}

    // A fresh answer, as the dispatcher hands one to a method.
    template <class Record>
    static std::unique_ptr<Record> fresh()
    {
        // make_unique value-initialises the record, so a slot the handler leaves alone still
        // equals a default-constructed one. The comparisons with slaveinfo(), configinfo() and the
        // like rest on this; an answer reused from an earlier call could hide a field that was not
        // written.
        return std::make_unique<Record>();
    }

    // A slave of a line, in OP, named as given.
    static SimSlave slaveNamed(const std::string &name)
    {
        SimSlave s;
        s.info.al_state = AlOp;
        std::strncpy(s.info.name, name.c_str(), sizeof s.info.name);
        return s;
    }

    // Names are the prefix and the place on the master, so masterOf(2, "B") gives B0 and B1, and a
    // test can tell by name which slave an answer describes.
    static SimMaster masterOf(int slaves, const std::string &prefix = "S")
    {
        SimMaster master;
        for (int k = 0; k < slaves; ++k)
            master.slaves.push_back(slaveNamed(prefix + std::to_string(k)));
        return master;
    }

    // The order of these three members matters: members are constructed as declared, the table is
    // built on the segment and the handler on the table. Moving one up would hand an unconstructed
    // object to the next.
    uint8_t segment[1] = {};
    pdo_share::Table table;
    ethercatHandler handler;
};

TEST_F(InfoMethods, SlaveFieldsKeepTheirBitsAndStatesBecomeTexts)
{
    // 3 combines the bits of INIT and PREOP, and 0x12 is PREOP with bit 0x10 added. Both must read
    // UNKNOWN, so the state is matched as a whole value and not bit by bit.
    const struct {
        uint8_t al;
        const char *text;
    } states[] = {{1, "INIT"}, {2, "PREOP"}, {4, "SAFEOP"}, {8, "OP"}, {3, "UNKNOWN"}, {0x12, "UNKNOWN"}};
    SimMaster master;
    for (const auto &s : states) {
        master.slaves.push_back(slaveNamed("x"));
        master.slaves.back().info.al_state = s.al;
    }
    // Taken only after the loop, because a further push_back could move the vector's elements and
    // leave the reference dangling. The edits must also come before install(), which gets a copy
    // of the master.
    ec_ioctl_slave_t &hostile = master.slaves[0].info;
    hostile.alias = 0x8000;
    hostile.vendor_id = 0x80000001u;
    hostile.current_on_ebus = -2000;
    hostile.coe_details = 0x25;    // SDO, PDO assign, complete access
    hostile.general_flags = 0x02;  // not LRW
    hostile.dc_range = 2;          // no such range
    // The values stand in the order descriptor, link up, loop closed, signal detected, receive
    // time, next slave, delay to the next DC slave. The two ports set opposite link bits, so
    // swapped fields would show.
    hostile.ports[0] = {7, 1, 0, 1, 0xffffffffu, 0xffff, 70000};  // no such descriptor
    hostile.ports[3] = {3, 0, 1, 0, 12, 2, 0x12345};
    // With no zero byte in the field, the handler has to stop at the field's size; reading it as a
    // C string would run on into whatever follows.
    std::memset(hostile.group, 'g', sizeof hostile.group);  // no terminator: all 64 characters
    master.slaves[1].info.dc_range = 1;
    install(moduleOf({master}));

    auto all = fresh<slaveinfo_all>();
    EXPECT_EQ(output([&] { handler.slaveinfo_each(*all); }), "");
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(slot(*all, k).al_state, states[k].text);
        EXPECT_EQ(slot(*all, k).position, k);
        EXPECT_EQ(slot(*all, k).name, "x");
        EXPECT_EQ(slot(*all, k).master_index, 0);
    }
    EXPECT_EQ(all->slave6, slaveinfo());  // slots without a slave stay default, al_state empty

    const slaveinfo &s = all->slave0;
    // The answer's integers are signed, so the bits are kept and the number changes: 0x8000 is
    // 32768, which in 16 signed bits reads 32768 - 65536 = -32768.
    EXPECT_EQ(s.slave_alias, -32768);
    EXPECT_EQ(s.vendor_id, static_cast<int32_t>(0x80000001u));
    EXPECT_EQ(s.current_on_ebus, -2000);
    // 0x25 is binary 100101, so bits 0, 2 and 5 are set, and the flags listed from bit 0 upwards
    // read 1, 0, 1, 0, 0, 1.
    EXPECT_EQ((std::vector<int>{s.coe_details.enable_sdo, s.coe_details.enable_sdo_info,
                                s.coe_details.enable_pdo_assign, s.coe_details.enable_pdo_configuration,
                                s.coe_details.enable_upload_at_startup, s.coe_details.enable_sdo_complete_access}),
              (std::vector<int>{1, 0, 1, 0, 0, 1}));
    EXPECT_EQ(s.flags.enable_safeop, 0);
    EXPECT_EQ(s.flags.enable_not_lrw, 1);
    // The undefined range 2 is answered as DC_32, while 1 gives DC_64 on the next line.
    EXPECT_EQ(s.dc_range, slave_dc_range::DC_32);
    EXPECT_EQ(all->slave1.dc_range, slave_dc_range::DC_64);
    EXPECT_EQ(s.port0.desc, slave_port_desc::PORT_NOT_IMPLEMENTED);
    EXPECT_EQ(s.port0.link.link_up, 1);
    EXPECT_EQ(s.port0.link.signal_detected, 1);
    EXPECT_EQ(s.port0.receive_time, 4294967295LL);  // widened without sign
    // 0xffff, in 16 signed bits.
    EXPECT_EQ(s.port0.next_slave, -1);
    EXPECT_EQ(s.port0.delay_to_next_dc, 4464);  // the low 16 bits of 70,000
    EXPECT_EQ(s.port3.desc, slave_port_desc::PORT_MII);
    EXPECT_EQ(s.port3.link.loop_closed, 1);
    EXPECT_EQ(s.port3.receive_time, 12);
    EXPECT_EQ(s.port3.next_slave, 2);
    EXPECT_EQ(s.port3.delay_to_next_dc, 0x2345);
    EXPECT_EQ(s.group, std::string(64, 'g'));

    // One slave by its place in the listing: the answer equals its slot.
    auto one = fresh<slaveinfo>();
    handler.slaveinfo_a(*one, "0", 3);
    EXPECT_EQ(*one, all->slave3);
}

TEST_F(InfoMethods, TwoMastersListOneAfterTheOther)
{
    SimMaster first = masterOf(3, "A"), second = masterOf(2, "B");
    second.info.num_devices = 1;
    second.info.devices[0].mac_address[0] = 0xf0;
    second.info.ref_clock = 0;
    install(moduleOf({first, second}));

    auto one = fresh<slaveinfo>();
    handler.slaveinfo_a(*one, "-", 4);  // positions run on across the masters
    // Index 4 counts through A0, A1, A2, B0, B1. The position in the answer is the one on the
    // slave's own master, so B1 reports 1 and not 4.
    EXPECT_EQ(one->name, "B1");
    EXPECT_EQ(one->position, 1);

    EXPECT_EQ(handler.slavenum(), 5);
    EXPECT_EQ(handler.slavenum_a("1"), 2);
    EXPECT_EQ(handler.slavenum_a("0-1"), 5);
    EXPECT_EQ(handler.masternum(), 2);

    // An empty selection names no master: no slaves, and a line from the listing methods only.
    EXPECT_EQ(output([&] { EXPECT_EQ(handler.slavenum_a(""), 0); }), "");
    auto none = fresh<slaveinfo>();
    EXPECT_EQ(output([&] { handler.slaveinfo_a(*none, "", 0); }), "no slave\n");
    EXPECT_EQ(*none, slaveinfo());

    // masterinfo describes the last master of the selection; a selection of none is refused.
    auto master = fresh<master_info>();
    handler.masterinfo(*master, "-");
    EXPECT_EQ(master->devices_master_index, 1);
    EXPECT_EQ(master->slave_count, 2);
    // 0xf0 must arrive as 240; taken as a signed byte it would be -16.
    EXPECT_EQ(master->devices_mac_address.devices_mac_address0, 240);
    EXPECT_EQ(master->ref_clock, 0);
    master = fresh<master_info>();
    handler.masterinfo(*master, "0");
    EXPECT_EQ(master->slave_count, 3);
    // A lone comma also parses to a selection without masters, and is refused just like the empty
    // string.
    for (const char *none : {"", ","}) {
        master = fresh<master_info>();
        EXPECT_EQ(failure<std::runtime_error>([&] { handler.masterinfo(*master, none); }),
                  "master requires to select a single master!");
    }

    // The CRC counters are those of one master.
    auto crc = fresh<CRC_port>();
    EXPECT_EQ(failure<std::runtime_error>([&] { handler.get_crc_a(*crc, "-", 0); }),
              "crc requires to select a single master!");
    handler.get_crc_a(*crc, "1", 1);
    // Here the index counts within the selected master, so 1 on master 1 is B1, and num is that
    // master's 2 slaves rather than the 5 of the bus.
    EXPECT_EQ(crc->slave_name, "B1");
    EXPECT_EQ(crc->num, 2);
    auto allCrc = fresh<crc_port_all>();
    // The method takes no selection, and on a bus of two masters it fails. Only the presence of a
    // message is checked, not its wording.
    EXPECT_FALSE(failure<std::runtime_error>([&] { handler.get_crc_each(*allCrc); }).empty());
}

TEST_F(InfoMethods, ConfigurationsFillTheirSlotsAndCountThemAll)
{
    SimMaster master;
    for (uint16_t k = 0; k < 60; ++k)
        master.configs.push_back(config(0, k, 1000 + k));
    // This configuration carries the unusual values. Its alias moves it from place 1 to the end of
    // the sorted listing, which is why it is later asked for as number 59.
    SimConfig &c = master.configs[1];  // no slave attached
    c.alias = 0x9000;
    c.syncs[3].dir = 2;
    c.syncs[3].watchdogMode = 7;  // no such mode
    c.syncs[3].pdos = {pdoOf(0x1a00, 3), pdoOf(0x1a01, 32)};
    c.syncs[3].pdos[0].entries[1].index = 0x8001;
    c.sdos.push_back({0x6060, 0, false, {8}});  // configured SDOs are not counted in the answer
    c.dcAssignActivate = 0x0300;
    c.dcSync[0] = {4000000000u, -5};
    c.dcSync[1] = {2000, 7};
    master.slaves.push_back(slaveNamed("attached"));
    master.configs[0].slavePosition = 0;
    install(moduleOf({master}));

    auto all = fresh<configinfo_all>();
    handler.configinfo_each(*all);
    EXPECT_EQ(all->config0.num, 60);
    EXPECT_EQ(all->config1.num, 0);  // the count travels in slot 0 only
    EXPECT_EQ(all->config0.attached_slave_al_state, 8);
    EXPECT_EQ(all->config0.slave_position, 0);
    EXPECT_EQ(all->config1.product_code, 1002);  // sorted by alias: the one with an alias comes last
    // With configuration 1 sorted to the end, places 1 to 58 hold product code 1001 plus the
    // place: 1 gives 1002 and 49 gives 1050, while 59 gives 1001.
    EXPECT_EQ(all->config49.product_code, 1050);

    // The last one, beyond the slots of the whole answer.
    auto one = fresh<configinfo>();
    handler.configinfo_a(*one, "0", 59);
    const configinfo &d = *one;
    EXPECT_EQ(d.num, 60);
    EXPECT_EQ(d.slave_alias, -28672);
    EXPECT_EQ(d.product_code, 1001);
    // An unattached configuration shows itself by state -1. Its slave_position is 0, the same as
    // for a configuration attached to slave 0, so the position alone does not tell the two apart.
    EXPECT_EQ(d.attached_slave_al_state, -1);
    EXPECT_EQ(d.slave_position, 0);
    EXPECT_EQ(d.sdo_count, 0);
    EXPECT_EQ(d.idn_count, 0);
    EXPECT_EQ(d.syncs.syncs0, th_myconfig_info_pdo());  // no PDOs: the slot stays default
    const th_myconfig_info_pdo &sm = d.syncs.syncs3;
    EXPECT_EQ(sm.sm, 3);
    EXPECT_EQ(sm.dir, 1);  // input
    EXPECT_EQ(sm.watchdog_mode, 3);
    EXPECT_EQ(sm.pdo_count, 2);
    EXPECT_EQ(sm.pdo.pdo0.pdo_index, 0x1a00);
    EXPECT_EQ(sm.pdo.pdo0.pdo_entry_count, 3);
    EXPECT_EQ(sm.pdo.pdo0.entry.entry1.entry_index, -32767);
    // Subindexes made by pdoOf start at 1, so entry 1 has subindex 2.
    EXPECT_EQ(sm.pdo.pdo0.entry.entry1.entry_subindex, 2);
    EXPECT_EQ(sm.pdo.pdo0.entry.entry1.entry_bit_length, 8);
    EXPECT_EQ(sm.pdo.pdo0.entry.entry3, th_pdo_entry());
    EXPECT_EQ(sm.pdo.pdo1.pdo_entry_count, 32);
    EXPECT_EQ(sm.pdo.pdo1.entry.entry31.entry_index, 0x6000 + 31);
    EXPECT_EQ(sm.pdo.pdo2, th_syncs_pdo());
    EXPECT_EQ(d.dc_assign_activate, 0x0300);
    // 4000000000 is above the largest int32_t, 2147483647, and wraps to 4000000000 - 4294967296 =
    // -294967296.
    EXPECT_EQ(d.cycle_time0, static_cast<int32_t>(4000000000u));
    EXPECT_EQ(d.shift_time0, -5);
    EXPECT_EQ(d.cycle_time1, 2000);
    EXPECT_EQ(d.shift_time1, 7);

    // The bus shrinks to 3 configurations: the next answer holds those only.
    sim->edit([](SimModule &m) { m.masters[0].configs.resize(3); });
    all = fresh<configinfo_all>();
    handler.configinfo_each(*all);
    EXPECT_EQ(all->config0.num, 3);
    // Slots 3 and 4 were filled while the bus had 60 configurations. They must be default now, so
    // nothing of the earlier listing may survive into this one.
    EXPECT_EQ(all->config3, configinfo());
    EXPECT_EQ(all->config4, configinfo());

    one = fresh<configinfo>();
    handler.configinfo_a(*one, "0", 2);
    EXPECT_EQ(one->num, 3);
    EXPECT_EQ(one->product_code, all->config2.product_code);
    // 3 is one past the last configuration and -1 lies before the first. Both give a default
    // answer without a printed line, unlike a bus with no configurations, which prints "no
    // config".
    for (const int8_t missing : {3, -1}) {
        one = fresh<configinfo>();
        EXPECT_EQ(output([&] { handler.configinfo_a(*one, "0", missing); }), "");
        EXPECT_EQ(*one, configinfo());  // num 0 too
    }

    sim->edit([](SimModule &m) { m.masters[0].configs.clear(); });
    all = fresh<configinfo_all>();
    EXPECT_EQ(output([&] { handler.configinfo_each(*all); }), "no config\n");
    EXPECT_EQ(all->config0, configinfo());
}

TEST_F(InfoMethods, DomainsCarryTheFirstBytesOfEachFmmusWindow)
{
    SimDomain domain;
    domain.logicalBaseAddress = 0x80000000u;
    SimFmmu wide;
    wide.configAlias = 0xffff;
    wide.configPosition = 1;
    wide.syncIndex = 3;
    wide.dir = 2;  // input
    // The window starts at the domain's base, offset 0, and its 24 bytes end exactly where the
    // process data ends: the largest window that still fits.
    wide.logicalAddress = domain.logicalBaseAddress;
    wide.dataSize = 24;
    domain.fmmus.push_back(wide);
    // The bytes run from 0xe8 to 0xff, all above 0x7f, so any byte taken as signed would come out
    // negative: 0xe8 would be -24 instead of 232.
    for (uint8_t b = 0; b < 24; ++b)
        domain.data.push_back(static_cast<uint8_t>(0xe8 + b));
    domain.expectedWorkingCounter = 3;
    domain.workingCounter = 1;
    SimMaster master;
    master.info.num_devices = 1;  // the working counter is read with a device only
    master.domains = {domain, SimDomain{}};
    install(moduleOf({master}));

    auto all = fresh<domaininfo_all>();
    handler.domainsinfo_each(*all);
    EXPECT_EQ(all->domain0.num, 2);
    EXPECT_EQ(all->domain1.num, 0);
    EXPECT_EQ(all->domain1.domain_index, 1);
    EXPECT_EQ(all->domain2, domaininfo());
    const domaininfo &d = all->domain0;
    EXPECT_EQ(d.domain_logical_base_address, INT32_MIN);
    EXPECT_EQ(d.domain_data_size, 24);
    EXPECT_EQ(d.domain_mydata_size, 0);
    EXPECT_EQ(d.domain_expected_working_counter, 3);
    EXPECT_EQ(d.domain_working_counter, 1);
    EXPECT_EQ(d.domain_fmmu_count, 1);
    const th_fmmu_info_st &f = d.fmmuinfo.fmmu_info0;
    EXPECT_EQ(f.fmmu_slave_config_alias, -1);
    EXPECT_EQ(f.fmmu_slave_config_position, 1);
    EXPECT_EQ(f.fmmu_sync_index, 3);
    EXPECT_EQ(f.fmmu_dir, 1);
    EXPECT_EQ(f.fmmu_logical_address, INT32_MIN);
    EXPECT_EQ(f.fmmu_data_size, 24);
    for (int b = 0; b < 16; ++b)
        EXPECT_EQ(slot(f.data, b), 0xe8 + b) << b;  // 16 of the 24 bytes, as 0..255
    EXPECT_EQ(d.fmmuinfo.fmmu_info1, th_fmmu_info_st());

    auto one = fresh<domaininfo>();
    handler.domainsinfo_a(*one, "0", 0);
    EXPECT_EQ(one->num, 2);
    EXPECT_EQ(one->fmmuinfo, d.fmmuinfo);

    // A window that leaves the process data fails the listing.
    sim->edit([](SimModule &m) { m.masters[0].domains[0].fmmus[0].dataSize = 25; });
    all = fresh<domaininfo_all>();
    // Offset 0 plus 25 bytes reaches one byte past the 24 of the domain, the smallest overrun
    // there is.
    EXPECT_EQ(failure<std::runtime_error>([&] { handler.domainsinfo_each(*all); }), "Fmmu information corrupted!");

    sim->edit([](SimModule &m) { m.masters[0].domains.clear(); });
    EXPECT_EQ(output([&] { handler.domainsinfo_each(*all); }), "no doamin\n");
    EXPECT_EQ(output([&] { handler.domainsinfo_a(*one, "0", 0); }), "no doamin\n");
}

TEST_F(InfoMethods, PdoAndSdoListingsFillTheirNestedSlots)
{
    auto objectOf = [](uint16_t index, int maxSubindex) {
        SimSdo sdo;
        sdo.index = index;
        // The bound is inclusive, as a maximum subindex is: 20 makes 21 entries, and 0 makes the
        // single entry of a plain variable.
        for (int e = 0; e <= maxSubindex; ++e) {
            SimSdoEntry entry;
            entry.subindex = static_cast<uint8_t>(e);
            entry.dataType = 0x0007;
            entry.bitLength = 32;
            entry.writeAccess = {{1, 0, 1}};
            entry.value = {0, 0, 0, 0};
            sdo.entries.push_back(entry);
        }
        return sdo;
    };
    SimMaster master = masterOf(3);
    SimSlave &big = master.slaves[1];
    big.sdos.push_back(objectOf(0x8000, 20));
    big.sdos.push_back(objectOf(0x1000, 0));
    big.sdos.push_back(objectOf(0x1018, 3));
    // Seventeen more objects bring the slave to 20. From place 3 on, the object at place k has
    // index 0x2000 + k, so slot 15 can be checked by number.
    for (uint16_t k = 3; k < 20; ++k)
        big.sdos.push_back(objectOf(static_cast<uint16_t>(0x2000 + k), 0));
    SimSync sync;
    sync.physicalStartAddress = 0x1100;
    sync.defaultSize = 6;
    sync.controlRegister = 0x64;
    sync.pdos = {pdoOf(0x1600, 2)};
    sync.pdos[0].entries[0].index = 0x9000;
    master.slaves[2].syncs = {SimSync{}, sync};
    install(moduleOf({master}));

    auto sdos = fresh<sdo_info>();
    handler.sdoinfo_a(*sdos, "0", 1);
    // num counts the slaves in the listing, here 3; the objects of this slave are counted in
    // slave_sdo_count, in full even where the slots hold fewer.
    EXPECT_EQ(sdos->num, 3);
    EXPECT_EQ(sdos->slave_position, 1);
    EXPECT_EQ(sdos->slave_sdo_count, 20);
    EXPECT_EQ(sdos->th_slavesdo.th_slavesdo15.sdo_sdo_index, 0x2000 + 15);  // 16 of 20 objects
    const slavesdo_st &wide = sdos->th_slavesdo.th_slavesdo0;
    // Objects keep the order in which the slave holds them: 0x8000 comes before 0x1000. As a
    // signed 16-bit number 0x8000 is -32768.
    EXPECT_EQ(wide.sdo_sdo_index, -32768);
    EXPECT_EQ(wide.sdo_max_subindex, 20);
    EXPECT_EQ(wide.th_mysdo_entry.th_entry15.entry_sdo_entry_subindex, 15);  // 16 of 21 entries
    const th_entry_st &e = wide.th_mysdo_entry.th_entry15;
    // Read and write flags alternate through PREOP, SAFEOP and OP. The write flags 1, 0, 1 are
    // those set above; the read flags are 1 without being set here.
    EXPECT_EQ((std::vector<int>{e.read_access_PREOP, e.write_access_PREOP, e.read_access_SAFEOP,
                                e.write_access_SAFEOP, e.read_access_OP, e.write_access_OP}),
              (std::vector<int>{1, 1, 1, 0, 1, 1}));
    EXPECT_EQ(e.entry_data_type, 7);
    EXPECT_EQ(e.entry_bit_length, 32);
    const th_mysdo_entry_st &single = sdos->th_slavesdo.th_slavesdo1.th_mysdo_entry;
    EXPECT_EQ(single.th_entry0.entry_bit_length, 32);  // subindex 0 only
    EXPECT_EQ(single.th_entry1, th_entry_st());
    const th_mysdo_entry_st &four = sdos->th_slavesdo.th_slavesdo2.th_mysdo_entry;
    EXPECT_EQ(four.th_entry3.entry_sdo_entry_subindex, 3);
    EXPECT_EQ(four.th_entry4, th_entry_st());

    auto allSdos = fresh<sdoinfo_all>();
    handler.sdoinfo_each(*allSdos);
    EXPECT_EQ(allSdos->sdoinfo0.num, 3);
    EXPECT_EQ(allSdos->sdoinfo1.num, 0);
    // The whole answer carries the count in slot 0 only, the single answer in itself. Setting it
    // here lets the two records be compared in full.
    allSdos->sdoinfo1.num = 3;
    EXPECT_EQ(allSdos->sdoinfo1, *sdos);

    auto pdos = fresh<pdoinfo_all>();
    handler.pdoinfo_each(*pdos);
    EXPECT_EQ(pdos->pdoinfo0.num, 3);
    EXPECT_EQ(pdos->pdoinfo3, pdo_info());
    const pdo_info &p = pdos->pdoinfo2;
    EXPECT_EQ(p.slave_position, 2);
    EXPECT_EQ(p.master_index, 0);
    EXPECT_EQ(p.sync_count, 2);
    // A sync manager without PDOs still takes its slot and is counted in sync_count.
    EXPECT_EQ(p.slavesyncs.th_slavesync0.pdo_count, 0);
    const th_slavesync &sm = p.slavesyncs.th_slavesync1;
    EXPECT_EQ(sm.physical_start_address, 0x1100);
    EXPECT_EQ(sm.default_size, 6);
    EXPECT_EQ(sm.control_register, 0x64);
    EXPECT_EQ(sm.enable, 1);
    EXPECT_EQ(sm.pdo_count, 1);
    EXPECT_EQ(sm.syncspdo.syncspdo0.pdo_txrx, 1);
    EXPECT_EQ(sm.syncspdo.syncspdo0.pdo_index, 0x1600);
    EXPECT_EQ(sm.syncspdo.syncspdo0.pdo_entry_count, 2);
    EXPECT_EQ(sm.syncspdo.syncspdo0.entry.entry0.entry_index, -28672);
    EXPECT_EQ(sm.syncspdo.syncspdo0.entry.entry1.entry_subindex, 2);
    EXPECT_EQ(sm.syncspdo.syncspdo1, syncspdo());

    auto one = fresh<pdo_info>();
    handler.pdoinfo_a(*one, "0", 2);
    EXPECT_EQ(one->num, 3);
    // Only the nested part is compared, because num is 3 here and 0 in slot 2 of the whole answer.
    EXPECT_EQ(one->slavesyncs, p.slavesyncs);
    one = fresh<pdo_info>();
    handler.pdoinfo_a(*one, "0", -1);
    EXPECT_EQ(*one, pdo_info());

    install(moduleOf({SimMaster{}}));
    // The temporary answer lives until the end of the full expression, so the reference stays
    // valid throughout the call.
    EXPECT_EQ(output([&] { handler.pdoinfo_each(*fresh<pdoinfo_all>()); }), "no pdo\n");
    EXPECT_EQ(output([&] { handler.sdoinfo_a(*fresh<sdo_info>(), "0", 0); }), "no sdo\n");
}

TEST_F(InfoMethods, CrcCountersOfMoreSlavesThanSlots)
{
    SimMaster master = masterOf(60, "A very long slave name ");
    install(moduleOf({master}));
    // From 0x0300 come a crc and a phy byte for each of the four ports, then from 0x0308 one fwd
    // byte per port. Port 0 therefore has 1, 2 and 9, and port 3 has 7, 8 and 12.
    setRegisters(59, 0x0300, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    setRegisters(49, 0x0300, {0xff});

    auto all = fresh<crc_port_all>();
    EXPECT_EQ(output([&] { handler.get_crc_each(*all); }), "");
    EXPECT_EQ(all->crcport0.num, 60);
    EXPECT_EQ(all->crcport1.num, 0);
    // The name is cut to 11 characters, which drops the number at its end. The slaves of this bus
    // look alike by name, so the counters have to tell them apart.
    EXPECT_EQ(all->crcport49.slave_name, "A very long");
    EXPECT_EQ(all->crcport49.th_port.port0.crc, 255);

    auto one = fresh<CRC_port>();
    handler.get_crc_a(*one, "0", 59);  // beyond the slots of the whole answer, but in the table
    EXPECT_EQ(one->num, 60);
    const PORT &ports = one->th_port;
    EXPECT_EQ((std::vector<int>{ports.port0.crc, ports.port0.phy, ports.port0.fwd, ports.port1.crc,
                                ports.port3.phy, ports.port3.fwd}),
              (std::vector<int>{1, 2, 9, 3, 8, 12}));
    one = fresh<CRC_port>();
    // 60 is one past the last slave, and the answer is a default one, num included.
    handler.get_crc_a(*one, "0", 60);
    EXPECT_EQ(*one, CRC_port());

    handler.reset_crc();
    all = fresh<crc_port_all>();
    handler.get_crc_each(*all);
    EXPECT_EQ(all->crcport49.th_port.port0.crc, 0);
    // Slave 59 was beyond the slots of the whole answer, so it is read singly to see that the
    // reset reached it as well.
    handler.get_crc_a(*one, "0", 59);
    EXPECT_EQ(one->th_port, PORT());

    install(moduleOf({SimMaster{}}));
    all = fresh<crc_port_all>();
    // Without slaves neither call prints a line, where the PDO and SDO listings do.
    EXPECT_EQ(output([&] { handler.get_crc_each(*all); handler.reset_crc(); }), "");
    EXPECT_EQ(*all, crc_port_all());
}

TEST_F(InfoMethods, WithoutAMasterDeviceEveryListingFailsButTheVersionAnswers)
{
    install(moduleOf({}));
    const std::string missing =
        "Failed to obtain number of masters: Failed to open master device /dev/EtherCAT0: No such file or directory";
    auto slaves = fresh<slaveinfo_all>();
    auto configs = fresh<configinfo_all>();
    auto pdos = fresh<pdoinfo_all>();
    auto crc = fresh<crc_port_all>();
    // The lambdas hold references to the records above, which have to outlive the loop that runs
    // them.
    const std::pair<const char *, std::function<void()>> calls[] = {
        {"slaveinfo_each", [&] { handler.slaveinfo_each(*slaves); }},
        {"configinfo_each", [&] { handler.configinfo_each(*configs); }},
        {"pdoinfo_each", [&] { handler.pdoinfo_each(*pdos); }},
        {"get_crc_each", [&] { handler.get_crc_each(*crc); }},
        {"slavenum", [&] { handler.slavenum(); }},
        {"masternum", [&] { handler.masternum(); }},
        {"reset_crc", [&] { handler.reset_crc(); }},
    };
    for (const auto &[method, call] : calls) {
        SCOPED_TRACE(method);
        EXPECT_EQ(failure<std::runtime_error>(call), missing);
    }
    auto one = fresh<sdo_info>();
    // With a master given by number, the bare error of opening the device arrives, without the
    // prefix about counting the masters.
    EXPECT_EQ(failure<std::runtime_error>([&] { handler.sdoinfo_a(*one, "0", 0); }),
              "Failed to open master device /dev/EtherCAT0: No such file or directory");
    // rfind with position 0 can match only at the start, so this tests the beginning of the
    // message and leaves its ending open. The argument is rejected as such although there is no
    // device to open either.
    EXPECT_EQ(failure<std::runtime_error>([&] { handler.slaveinfo_a(*fresh<slaveinfo>(), "x", 0); }).rfind(
                  "Invalid master argument 'x': ", 0),
              0u);

    std::string version;
    // The version is answered on the same module without masters, so this method must not come to
    // depend on opening a device.
    handler.master_version(version);
    EXPECT_EQ(version, "1.5.2 REV");
}

}  // namespace
