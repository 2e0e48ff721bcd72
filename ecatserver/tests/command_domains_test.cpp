// "domains": the domain table the service reads, with each FMMU's window of the process data.
#include "ecatserver/CommandDomains.h"

#include "command_fixture.h"

namespace {

// Runs the command on simulated domains and checks the table of records it leaves behind. That
// table and its count belong to the process and not to a command object: run() fills them through
// one object, and record() reads them through another. A test therefore installs a module, calls
// run() and then looks at records, which hold until the next run replaces them. The cases cover
// the bytes each FMMU maps, windows outside the domain, full tables, the order of masters, and
// runs that store nothing or fail midway.
class CommandDomainsTest : public CommandTest {
protected:
    // Returns the count after a complete run. When execute throws, no value comes back, so the
    // failure tests ask a new CommandDomains for the count.
    static int run(const std::string &masters, const std::string &domains = "-", const Command::StringVector &args = {})
    {
        CommandDomains command;
        command.setMasters(masters);
        command.setDomains(domains);
        command.execute(args);
        return command.get_num_domains();
    }

    // The reference outlives the temporary command because the records aren't part of it. Call
    // this after a run that stored record k: after an empty run return_domain_info() is null and
    // there is nothing to index.
    static const mydomain_info &record(int k) { return CommandDomains().return_domain_info()[k]; }

    /// A domain of `size` bytes at `base` whose byte b holds 0xa0 + b, with one FMMU per window.
    static SimDomain domainOf(uint32_t base, std::size_t size, const std::vector<std::pair<uint32_t, uint32_t>> &windows)
    {
        SimDomain domain;
        domain.logicalBaseAddress = base;
        domain.data.resize(size);
        for (std::size_t b = 0; b < size; ++b)
            domain.data[b] = static_cast<uint8_t>(0xa0 + b);
        // Window addresses are logical, so they include the base: in a domain at 0x1000, address
        // 0x1006 maps byte 6. Nothing is checked here, which lets a test build windows that lie
        // outside the data.
        for (const auto &[address, bytes] : windows) {
            SimFmmu fmmu;
            fmmu.logicalAddress = address;
            fmmu.dataSize = bytes;
            domain.fmmus.push_back(fmmu);
        }
        return domain;
    }

    static SimMaster masterWith(std::vector<SimDomain> domains)
    {
        SimMaster master;
        // With no device the working counter would read 0, as the end of the next test shows.
        master.info.num_devices = 1;
        master.domains = std::move(domains);
        return master;
    }
};

TEST_F(CommandDomainsTest, TheDefaultBus)
{
    SimModule bus = defaultSimulatedBus();
    std::vector<uint8_t> &data = bus.masters[0].domains[0].data;
    // Byte b holds 0x10 + b, so a stored value tells the offset it was copied from.
    for (std::size_t b = 0; b < data.size(); ++b)
        data[b] = static_cast<uint8_t>(0x10 + b);
    install(bus);
    // An assertion that stops the test, because the record read next exists only if the run stored
    // it.
    ASSERT_EQ(run("0"), 1);

    const mydomain_info &domain = record(0);
    EXPECT_EQ(domain.index, 0u);
    EXPECT_EQ(domain.logical_base_address, 0u);
    EXPECT_EQ(domain.data_size, 14u);
    EXPECT_EQ(domain.expected_working_counter, 6);
    EXPECT_EQ(domain.working_counter, 6);
    ASSERT_EQ(domain.fmmu_count, 4u);

    const mydomain_fmmu &dioOutputs = domain.fmmus[0];
    EXPECT_EQ(dioOutputs.slave_config_alias, 0);
    EXPECT_EQ(dioOutputs.slave_config_position, 1);
    EXPECT_EQ(dioOutputs.sync_index, 0);
    EXPECT_EQ(dioOutputs.dir, 0);
    EXPECT_EQ(dioOutputs.logical_address, 0u);
    EXPECT_EQ(dioOutputs.data_size, 1u);
    EXPECT_EQ(dioOutputs.data[0], 0x10u);
    // The records keep one process data byte per 32-bit element, and the element after the
    // window's last byte is 0.
    EXPECT_EQ(dioOutputs.data[1], 0u);

    const mydomain_fmmu &driveInputs = domain.fmmus[3];
    EXPECT_EQ(driveInputs.slave_config_position, 2);
    EXPECT_EQ(driveInputs.sync_index, 3);
    EXPECT_EQ(driveInputs.dir, 1);
    // The last window starts at byte 8 and takes 6, so it ends exactly at the domain's 14 bytes.
    // Its values are 0x10 + 8 to 0x10 + 13, and the seventh element compared below is the 0 after
    // them.
    EXPECT_EQ(driveInputs.logical_address, 8u);
    EXPECT_EQ(driveInputs.data_size, 6u);
    EXPECT_EQ(std::vector<uint32_t>(driveInputs.data, driveInputs.data + 7),
              (std::vector<uint32_t>{0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0}));
    EXPECT_EQ(sim->openDescriptors(), 0u);

    // Without an Ethernet device the master has exchanged nothing.
    bus.masters[0].info.num_devices = 0;
    install(bus);
    ASSERT_EQ(run("0"), 1);
    EXPECT_EQ(record(0).working_counter, 0);
    EXPECT_EQ(record(0).expected_working_counter, 6);
}

// Each FMMU's window must lie inside the domain's process data, also where a 32-bit sum would wrap.
TEST_F(CommandDomainsTest, FmmuWindows)
{
    // A base other than 0 keeps addresses and offsets apart; with 0, a check that forgot to
    // subtract the base would pass as well.
    constexpr uint32_t base = 0x1000;
    // The data covers 0x1000 to 0x100b. A window may end at base + 12, and an empty one may even
    // start there, but not one byte later. Starts below the base must be refused before any
    // subtraction is relied on: for address 0 the 32-bit offset is 0xfffff000, and adding 0x1006
    // wraps to 6, which looks like a window inside the 12 bytes.
    const struct {
        uint32_t address, bytes;
        bool fits;
        std::vector<uint32_t> stored;
    } table[] = {
        {base + 6, 6, true, {0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab}},
        {base, 2, true, {0xa0, 0xa1}},
        {base + 12, 0, true, {}},
        {base + 6, 7, false, {}},
        {base + 13, 0, false, {}},
        {base - 1, 1, false, {}},
        {base + 8, 0xfffffffc, false, {}},   // 8 + size wraps to 4 in 32 bits
        {base + 12, 0xffffffff, false, {}},
        {0, 0x1006, false, {}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(::testing::Message() << std::hex << "window 0x" << row.address << " + 0x" << row.bytes);
        // The window under test is the second one, behind a good window of one byte. In a refused
        // row this shows that a domain with one good FMMU still isn't counted.
        install(moduleOf({masterWith({domainOf(base, 12, {{base, 1}, {row.address, row.bytes}})})}));
        if (!row.fits) {
            EXPECT_EQ(failure<CommandException>([&] { run("0"); }), "Fmmu information corrupted!");
            EXPECT_EQ(CommandDomains().get_num_domains(), 0);
            EXPECT_EQ(sim->openDescriptors(), 0u);
            continue;
        }
        ASSERT_EQ(run("0"), 1);
        const mydomain_fmmu &fmmu = record(0).fmmus[1];
        EXPECT_EQ(fmmu.data_size, row.bytes);
        EXPECT_EQ(std::vector<uint32_t>(fmmu.data, fmmu.data + row.stored.size()), row.stored);
        EXPECT_EQ(fmmu.data[row.stored.size()], 0u);
    }
}

TEST_F(CommandDomainsTest, CapacitiesBoundWhatIsStored)
{
    std::vector<std::pair<uint32_t, uint32_t>> windows{{0, 40}};
    // Seventy windows in all: the first spans the 40 bytes, and window f maps the single byte f %
    // 40, so its position can be told from its address.
    for (uint32_t f = 1; f < 70; ++f)
        windows.emplace_back(f % 40, 1);
    std::vector<SimDomain> domains(40, domainOf(0, 40, {}));
    domains[0] = domainOf(0, 40, windows);
    install(moduleOf({masterWith(domains)}));

    EXPECT_EQ(run("0"), CommandDomains::kTableSize);
    const mydomain_info &first = record(0);
    EXPECT_EQ(first.fmmu_count, static_cast<uint32_t>(kDomainFmmus));
    // The size stays the FMMU's real 40, whatever number of bytes the record has room for.
    EXPECT_EQ(first.fmmus[0].data_size, 40u);
    EXPECT_EQ(first.fmmus[0].data[31], 0xa0u + 31);
    // 63 % 40 is 23, so the window at index 63 maps byte 23, which holds 0xb7.
    EXPECT_EQ(first.fmmus[63].logical_address, 23u);
    EXPECT_EQ(first.fmmus[63].data[0], 0xa0u + 23);
    // The other 39 domains have no FMMUs, so the requests all come from the first one. FMMUs
    // beyond the record's room aren't even asked for.
    EXPECT_EQ(answered(master_request::getFmmu).size(), static_cast<std::size_t>(kDomainFmmus));
    EXPECT_EQ(record(31).index, 31u);
}

TEST_F(CommandDomainsTest, EveryMasterInSelectionOrder)
{
    install(moduleOf({masterWith({domainOf(0x100, 2, {})}), masterWith({}), masterWith({domainOf(0x200, 4, {})})}));
    std::string printed = output([&] { EXPECT_EQ(run("-"), 2); });
    // Master 1 was selected too but has no domain, so it gets no heading. With a single master
    // selected, further down, no heading is printed at all.
    EXPECT_EQ(printed, "Master0\nMaster2\n");
    EXPECT_EQ(record(0).logical_base_address, 0x100u);
    EXPECT_EQ(record(1).logical_base_address, 0x200u);

    // The order of the selection decides the order of headings and records: master 2 now fills
    // record 0.
    printed = output([&] { EXPECT_EQ(run("2,0"), 2); });
    EXPECT_EQ(printed, "Master2\nMaster0\n");
    EXPECT_EQ(record(0).logical_base_address, 0x200u);

    printed = output([&] { EXPECT_EQ(run("2"), 1); });
    EXPECT_EQ(printed, "");
}

TEST_F(CommandDomainsTest, EmptyRefusedAndFailedRuns)
{
    install(moduleOf({masterWith({domainOf(0, 4, {{0, 4}}), domainOf(0, 4, {{0, 4}})}), masterWith({})}));
    const struct {
        const char *masters;
        const char *domains;
    } empty[] = {{"1", "-"}, {"0", ""}, {"0", "5"}, {"", "-"}};
    for (const auto &row : empty) {
        SCOPED_TRACE(std::string(row.masters) + " / " + row.domains);
        // Fills the table with two records first, so that the empty run has something to take
        // away: the count must drop to 0 and the table pointer to null.
        ASSERT_EQ(run("0"), 2);
        EXPECT_EQ(run(row.masters, row.domains), 0);
        EXPECT_EQ(CommandDomains().return_domain_info(), nullptr);
    }

    EXPECT_EQ(failure<InvalidUsageException>([&] { run("0", "-", {"x"}); }), "'domains' takes no arguments!");
    EXPECT_EQ(CommandDomains().get_num_domains(), 0);

    // A domain that cannot be read completely is not counted; the ones before it are.
    const struct {
        unsigned long request;
        const char *message;
    } failures[] = {
        {master_request::getData, "Failed to get domain data: Input/output error"},
        {master_request::getFmmu, "Failed to get domain FMMU: Input/output error"},
    };
    for (const auto &row : failures) {
        SCOPED_TRACE(row.message);
        // Each of the two domains has one data block and one FMMU, so the second request of either
        // kind belongs to the second domain, and the first one stays counted.
        sim->injectFault(SimFault::failing(row.request, EIO, 2));
        EXPECT_EQ(failure<MasterDeviceException>([&] { run("0"); }), row.message);
        EXPECT_EQ(CommandDomains().get_num_domains(), 1);
        EXPECT_EQ(sim->openDescriptors(), 0u);
    }
}

TEST_F(CommandDomainsTest, NoFieldKeepsAnEarlierRunsValue)
{
    install(defaultSimulatedBus());
    ASSERT_EQ(run("0"), 1);
    install(moduleOf({masterWith({domainOf(0, 4, {{2, 1}})})}));
    ASSERT_EQ(run("0"), 1);
    const mydomain_info &domain = record(0);
    EXPECT_EQ(domain.fmmu_count, 1u);
    EXPECT_EQ(domain.fmmus[0].data[0], 0xa2u);
    EXPECT_EQ(domain.fmmus[0].data[1], 0u);
    // The default bus filled four FMMUs in this record and the new domain has one. Places 1 to 3
    // must be blank again and not merely lie beyond fmmu_count.
    for (int f = 1; f < 4; ++f) {
        EXPECT_EQ(domain.fmmus[f].data_size, 0u) << f;
        EXPECT_EQ(domain.fmmus[f].slave_config_position, 0) << f;
    }
}

TEST_F(CommandDomainsTest, Help)
{
    EXPECT_EQ(CommandDomains().helpString("ethercat"),
              "ethercat domains [OPTIONS]\n"
              "\n"
              "Show configured domains.\n"
              "\n"
              "Without --verbose every domain takes one line: its index,\n"
              "the logical base address and size of its process data, and\n"
              "the working counter of its last exchange beside the one\n"
              "expected.\n"
              "\n"
              "With --verbose the FMMUs of each domain follow, with the\n"
              "configuration that owns each, its sync manager, direction,\n"
              "logical address and size, and the process data it maps as\n"
              "hexadecimal bytes.\n"
              "\n"
              "Command-specific options:\n"
              "  --domain  -d <index>  Positive numerical domain index.\n"
              "                        If omitted, all domains are shown.\n"
              "  --verbose -v          Show FMMUs and process data\n"
              "                        in addition.\n"
              "\n"
              "Numerical values can be specified either with decimal (no\n"
              "prefix), octal (prefix '0') or hexadecimal (prefix '0x') base.\n");
}

}  // namespace
