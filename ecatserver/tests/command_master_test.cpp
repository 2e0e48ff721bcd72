// "master" and "version": the master report, the master count and result record, the version.
#include "ecatserver/CommandMaster.h"
#include "ecatserver/CommandVersion.h"

#include "command_fixture.h"

#include <cstdlib>
#include <cstring>

namespace {

// Checks two outputs made from the same master record: the text that execute() prints and the
// structure that myexecute() returns. The helpers build records with recognisable numbers, select
// masters and pick single lines out of a report.
class CommandMasterTest : public CommandTest {
protected:
    /// A master with the given slave count and distinct values in every field of its record.
    static SimMaster distinctMaster(unsigned slaves, uint64_t base)
    {
        // One alias entry makes one slave, so the length of the vector sets the slave count.
        SimMaster master = masterWithAliases(std::vector<uint16_t>(slaves, 0));
        ec_ioctl_master_t &info = master.info;
        info.phase = 1;
        info.active = 1;
        // The last byte is the low 8 bits of the base; the result record test expects to find 200
        // there.
        const uint8_t mac[6] = {0x00, 0x1b, 0x21, 0xa0, 0x0f, static_cast<uint8_t>(base)};
        std::memcpy(info.devices[0].mac_address, mac, sizeof mac);
        info.devices[0].attached = 1;
        info.devices[0].link_state = 1;
        // The counters, rates and times below use offsets that don't overlap, so a value copied
        // from the wrong field shows up in a comparison. Bases 100 and 200 give the ranges 101 to
        // 162 and 201 to 262, which also keeps two masters apart.
        info.devices[0].tx_count = base + 1;
        info.devices[0].rx_count = base + 2;
        info.devices[0].tx_bytes = base + 3;
        info.devices[0].rx_bytes = base + 4;
        info.devices[0].tx_errors = base + 5;
        info.tx_count = base + 11;
        info.rx_count = base + 12;
        info.tx_bytes = base + 13;
        info.rx_bytes = base + 14;
        // An array takes three consecutive numbers: with base 200, the device's tx_frame_rates are
        // 220, 221, 222 and its rx_frame_rates start at 223.
        for (int i = 0; i < 3; ++i) {
            info.devices[0].tx_frame_rates[i] = static_cast<int32_t>(base + 20 + i);
            info.devices[0].rx_frame_rates[i] = static_cast<int32_t>(base + 23 + i);
            info.devices[0].tx_byte_rates[i] = static_cast<int32_t>(base + 26 + i);
            info.devices[0].rx_byte_rates[i] = static_cast<int32_t>(base + 29 + i);
            info.tx_frame_rates[i] = static_cast<int32_t>(base + 40 + i);
            info.rx_frame_rates[i] = static_cast<int32_t>(base + 43 + i);
            info.tx_byte_rates[i] = static_cast<int32_t>(base + 46 + i);
            info.rx_byte_rates[i] = static_cast<int32_t>(base + 49 + i);
            info.loss_rates[i] = static_cast<int32_t>(base + 52 + i);
        }
        info.app_time = base + 60;
        info.dc_ref_time = base + 61;
        info.ref_clock = static_cast<uint16_t>(base + 62);
        return master;
    }

    // The text is a selection as the --master option takes it: "-" for all masters, or a list such
    // as "1,0".
    static CommandMaster masterCommand(const std::string &masters)
    {
        CommandMaster command;
        command.setMasters(masters);
        return command;
    }

    /// The report printed for master 0 with the given record.
    std::string reportOf(const ec_ioctl_master_t &info)
    {
        // The given record replaces the whole default one, and its master is the sole one on the
        // bus, hence index 0. A test can change its record and call this again for a fresh report.
        SimMaster master;
        master.info = info;
        install(moduleOf({master}));
        CommandMaster command = masterCommand("0");
        return output([&] { command.execute({}); });
    }

    /// The report line that begins with the label.
    static std::string line(const std::string &report, const std::string &label)
    {
        std::istringstream lines(report);
        for (std::string text; std::getline(lines, text);) {
            // The label must include the leading spaces, since it is compared from the start of
            // the line. The first match wins, so a label that occurs under both the device and
            // "Common:" yields the device's line.
            if (text.compare(0, label.size(), label) == 0)
                return text.substr(label.size());
        }
        // A missing line gives a text that names the label, so the failed comparison tells what
        // was looked for.
        return "(no line " + label + ")";
    }
};

TEST_F(CommandMasterTest, ReportOfTheSimulatedMachinesBus)
{
    install(defaultSimulatedBus());
    CommandMaster command = masterCommand("-");
    // The rates use 1024 bytes per KByte: 60 bytes a frame at 1000 frames/s is 60000 bytes/s, and
    // 60000 / 1024 = 58.59, shown as 58.6. The application time counts nanoseconds from
    // 2000-01-01: 852076800 s are 9862 days, which end at 2027-01-01.
    EXPECT_EQ(output([&] { command.execute({}); }),
              "Master0\n"
              "  Phase: Operation\n"
              "  Active: yes\n"
              "  Slaves: 3\n"
              "  Ethernet devices:\n"
              "    Main: 02:00:00:ec:a7:01 (attached)\n"
              "      Link: UP\n"
              "      Tx frames:   1000000\n"
              "      Tx bytes:    60000000\n"
              "      Rx frames:   1000000\n"
              "      Rx bytes:    60000000\n"
              "      Tx errors:   0\n"
              "      Tx frame rate [1/s]:   1000   1000   1000\n"
              "      Tx rate [KByte/s]:     58.6   58.6   58.6\n"
              "      Rx frame rate [1/s]:   1000   1000   1000\n"
              "      Rx rate [KByte/s]:     58.6   58.6   58.6\n"
              "    Common:\n"
              "      Tx frames:   1000000\n"
              "      Tx bytes:    60000000\n"
              "      Rx frames:   1000000\n"
              "      Rx bytes:    60000000\n"
              "      Lost frames: 0\n"
              "      Tx frame rate [1/s]:   1000   1000   1000\n"
              "      Tx rate [KByte/s]:     58.6   58.6   58.6\n"
              "      Rx frame rate [1/s]:   1000   1000   1000\n"
              "      Rx rate [KByte/s]:     58.6   58.6   58.6\n"
              "      Loss rate [1/s]:          0      0      0\n"
              "      Frame loss [%]:         0.0    0.0    0.0\n"
              "  Distributed clocks:\n"
              "    Reference clock:   Slave 2\n"
              "    Application time:  852076800000000000\n"
              "                       2027-01-01 00:00:00.000000000\n");
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CommandMasterTest, ReportLinesOfTheEdgeValues)
{
    ec_ioctl_master_t info{};
    info.phase = 7;
    info.ref_clock = 0xffff;
    // The slots cover the cases of the loss percentage. Slot 0 has losses but no frames, which
    // must give 0.0 and not a division by zero; slot 1 gives 10 x 100 / 1000 = 1.0; slot 2 has
    // frames and no loss.
    info.tx_frame_rates[1] = 1000;
    info.tx_frame_rates[2] = 2000;
    info.loss_rates[0] = 5;
    info.loss_rates[1] = 10;
    info.tx_count = 1001;
    info.rx_count = 1000;
    // This is 1234567890 s and 123456789 ns after 2000-01-01. Counted from 1970 the seconds are
    // 2181252690, more than a signed 32-bit number holds, so the date also checks that the
    // conversion is wide enough.
    info.app_time = 1234567890123456789ull;
    std::string report = reportOf(info);
    EXPECT_EQ(line(report, "  Phase: "), "???");
    EXPECT_EQ(line(report, "  Active: "), "no");
    EXPECT_EQ(line(report, "    Main: "), "00:00:00:00:00:00 (waiting...)");
    EXPECT_EQ(line(report, "      Link: "), "DOWN");
    EXPECT_EQ(line(report, "      Frame loss [%]:      "), "   0.0    1.0    0.0");
    // Frame and loss rates are stored in thousandths, so 5 and 10 are far below one per second and
    // print as 0.
    EXPECT_EQ(line(report, "      Loss rate [1/s]:     "), "     0      0      0");
    EXPECT_EQ(line(report, "      Lost frames: "), "0") << "one frame on its way is no loss";
    EXPECT_EQ(line(report, "    Reference clock:   "), "None");
    EXPECT_EQ(line(report, "                       "), "2039-02-13 23:31:30.123456789");

    info.tx_count = 1000;
    info.rx_count = 1003;   // more received than sent: the low 32 bits of the difference
    info.app_time = 0;
    info.phase = 0;
    report = reportOf(info);
    // 1000 - 1003 = -3, and 4294967296 - 3 = 4294967293.
    EXPECT_EQ(line(report, "      Lost frames: "), "4294967293");
    EXPECT_EQ(line(report, "                       "), "2000-01-01 00:00:00.000000000");
    EXPECT_EQ(line(report, "  Phase: "), "Waiting for device(s)...");

    // The record still holds the values set earlier, so frame rate slots 1 and 2 go on showing
    // 1000 and 2000 as 1 and 2. The new values are 1536 / 1024 = 1.5 KByte/s and 1499 thousandths,
    // which print as 1.
    info.tx_byte_rates[0] = 1536;
    info.tx_frame_rates[0] = 1499;
    info.loss_rates[2] = -2500;
    info.devices[0].rx_byte_rates[1] = 2048;
    report = reportOf(info);
    // Cut the report at the common part, because the device block before it has the same labels
    // and line() would stop there.
    const std::string common = report.substr(report.find("    Common:"));
    EXPECT_EQ(line(common, "      Tx rate [KByte/s]:   "), "   1.5    0.0    0.0");
    EXPECT_EQ(line(common, "      Tx frame rate [1/s]: "), "     1      1      2");
    EXPECT_EQ(line(report, "      Rx rate [KByte/s]:   "), "   0.0    2.0    0.0") << "the device's own";
    // -2500 thousandths are -2.5, printed as -2 and not as -3.
    EXPECT_EQ(line(report, "      Loss rate [1/s]:     "), "     0      0     -2");
}

TEST_F(CommandMasterTest, EveryMasterIsReportedInTheOrderOfTheSelection)
{
    // The slave counts 2 and 5 tell the two masters apart in the report.
    install(moduleOf({distinctMaster(2, 100), distinctMaster(5, 200)}));
    const std::string both = output([&] { masterCommand("-").execute({}); });
    const std::size_t first = both.find("Master0\n");
    const std::size_t second = both.find("Master1\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    // The search starts at the second master's heading; on the whole report it would find the
    // first master's 2.
    EXPECT_EQ(line(both.substr(second), "  Slaves: "), "5");

    // The masters come out in the order written, not sorted by index.
    const std::string reversed = output([&] { masterCommand("1,0").execute({}); });
    EXPECT_LT(reversed.find("Master1\n"), reversed.find("Master0\n"));
    EXPECT_EQ(output([&] { masterCommand("").execute({}); }), "");
}

TEST_F(CommandMasterTest, MasterCountOpensEverySelectedMaster)
{
    install(moduleOf({distinctMaster(2, 100), distinctMaster(5, 200)}));
    EXPECT_EQ(masterCommand("-").masternum(), 2);
    // A master named twice is opened and counted twice.
    EXPECT_EQ(masterCommand("1,1").masternum(), 2);
    EXPECT_EQ(masterCommand("").masternum(), 0);
    // The calls above made one request for each master they counted, repeats included: 2 + 2 + 0 =
    // 4.
    EXPECT_EQ(answered(master_request::getMaster).size(), 4u);

    install(defaultSimulatedBus());
    // With "0,7" master 0 can be opened and 7 can't. The call then fails as a whole and returns no
    // count of the masters reached so far.
    for (const char *masters : {"7", "0,7"}) {
        EXPECT_EQ(failure<MasterDeviceException>([&] { masterCommand(masters).masternum(); }),
                  "Failed to open master device /dev/EtherCAT7: No such file or directory");
        EXPECT_EQ(failure<MasterDeviceException>([&] { masterCommand(masters).myexecute(); }),
                  "Failed to open master device /dev/EtherCAT7: No such file or directory");
    }
    // Here the device opens but its first request fails, so the message names the request and not
    // the device path.
    sim->injectFault(SimFault::failing(master_request::getMaster, EIO));
    EXPECT_EQ(failure<MasterDeviceException>([&] { masterCommand("0").masternum(); }),
              "Failed to get master information: Input/output error");
    // Descriptors must be closed on the failing paths too, including master 0's in "0,7" and the
    // one whose request failed.
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CommandMasterTest, ResultRecordHoldsTheLastSelectedMaster)
{
    install(moduleOf({distinctMaster(2, 100), distinctMaster(5, 200)}));
    // Both masters are selected but there is one record to fill, so the values expected below come
    // from base 200. The slave count is 5, not the sum 7.
    const mymaster_info info = masterCommand("-").myexecute();
    EXPECT_EQ(info.slave_count, 5u);
    EXPECT_EQ(info.phase, 1);
    EXPECT_EQ(info.active, 1);
    EXPECT_EQ(info.devices_master_index, 1);
    EXPECT_EQ(info.devices_device_main, 0);
    // The result record keeps the address as 16-bit elements, one per byte, so the expected array
    // needs the same element type for memcmp to compare equal layouts.
    const uint16_t mac[6] = {0x00, 0x1b, 0x21, 0xa0, 0x0f, 200};
    EXPECT_EQ(0, std::memcmp(info.devices_mac_address, mac, sizeof mac));
    EXPECT_EQ(info.devices_attached, 1);
    EXPECT_EQ(info.devices_link_state, 1);
    EXPECT_EQ(info.devices_tx_count, 201u);
    EXPECT_EQ(info.devices_rx_count, 202u);
    EXPECT_EQ(info.devices_tx_bytes, 203u);
    EXPECT_EQ(info.devices_rx_bytes, 204u);
    EXPECT_EQ(info.devices_tx_errors, 205u);
    EXPECT_EQ(info.tx_count, 211u);
    EXPECT_EQ(info.rx_count, 212u);
    EXPECT_EQ(info.tx_bytes, 213u);
    EXPECT_EQ(info.rx_bytes, 214u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(info.devices_tx_frame_rates[i], 220 + i);
        EXPECT_EQ(info.devices_rx_frame_rates[i], 223 + i);
        EXPECT_EQ(info.devices_tx_byte_rates[i], 226 + i);
        EXPECT_EQ(info.devices_rx_byte_rates[i], 229 + i);
        EXPECT_EQ(info.tx_frame_rates[i], 240 + i);
        EXPECT_EQ(info.rx_frame_rates[i], 243 + i);
        EXPECT_EQ(info.tx_byte_rates[i], 246 + i);
        EXPECT_EQ(info.rx_byte_rates[i], 249 + i);
        EXPECT_EQ(info.loss_rates[i], 252 + i);
    }
    // 252 x 100 / 240, 253 x 100 / 241, 254 x 100 / 242, truncated
    EXPECT_EQ(std::vector<int>(info.frame_loss, info.frame_loss + 3), (std::vector<int>{105, 104, 104}));
    EXPECT_EQ(info.app_time, 260u);
    EXPECT_EQ(info.dc_ref_time, 261u);
    EXPECT_EQ(info.ref_clock, 262);
}

TEST_F(CommandMasterTest, FrameLossAndReferenceClockInTheResultRecord)
{
    // The percentage is loss x 100 / frames, truncated toward zero and then cut to 8 bits. 300 -
    // 256 = 44, and -33 + 256 = 223 = 0xdf. The product in the last row needs a 64-bit
    // calculation, or the low byte couldn't be relied on.
    const struct {
        int32_t txFrames;
        int32_t loss;
        uint8_t frameLoss;
    } table[] = {
        {0, 5, 0},            // no frames sent: 0
        {1000, 10, 1},
        {2000, 0, 0},
        {3, 1, 33},           // 33.3 truncated
        {3, 2, 66},           // 66.6 truncated toward zero
        {1, 3, 44},           // 300: the low 8 bits
        {-3, 1, 0xdf},        // -33.3 truncated to -33: its low 8 bits
        {1, 2147483647, 0x9c},  // 214748364700: far beyond 32 bits, still its low 8 bits
    };
    for (const auto &row : table) {
        SCOPED_TRACE(::testing::Message() << row.loss << "/" << row.txFrames);
        SimMaster master;
        // Slot 1 alone is set, so the result also shows that a percentage is taken from the loss
        // and frame rates of its own slot.
        master.info.tx_frame_rates[1] = row.txFrames;
        master.info.loss_rates[1] = row.loss;
        // 0xffff stands for no reference clock. The report prints it as "None", while the result
        // record turns it into 0.
        master.info.ref_clock = 0xffff;
        install(moduleOf({master}));
        const mymaster_info info = masterCommand("0").myexecute();
        EXPECT_EQ(info.frame_loss[1], row.frameLoss);
        EXPECT_EQ(info.ref_clock, 0) << "no reference clock";
    }
}

// A record of zeros would pass for a master: a selection of none is refused, as a single master's.
TEST_F(CommandMasterTest, ResultRecordOfNoMasterIsRefused)
{
    install(defaultSimulatedBus());
    // Separators with nothing between them select no master either, and must be refused in the
    // same way.
    for (const char *none : {"", ",,"}) {
        CommandMaster master = masterCommand(none);
        EXPECT_EQ(failure<InvalidUsageException>([&] { master.myexecute(); }),
                  "master requires to select a single master!");
    }
}

TEST_F(CommandMasterTest, ArgumentsAreRefusedBeforeAnyDeviceOpens)
{
    install(defaultSimulatedBus());
    CommandMaster master = masterCommand("-");
    EXPECT_EQ(failure<InvalidUsageException>([&] { master.execute({"0"}); }), "'master' takes no arguments!");
    CommandVersion version;
    EXPECT_EQ(failure<InvalidUsageException>([&] { version.execute({"x", "y"}); }), "'version' takes no arguments!");
    // The bus is installed and would have logged a request, so an empty log proves that the
    // arguments are checked before a device is touched.
    EXPECT_TRUE(sim->log().empty());
}

TEST_F(CommandMasterTest, DefaultBusThroughTheEnvironment)
{
    // Drop the backend that was set directly, so that the environment variable decides which one
    // the command gets.
    setMasterBackend(nullptr);
    ASSERT_EQ(setenv(kSimulationVariable, "1", 1), 0);
    const mymaster_info info = masterCommand("-").myexecute();
    // The environment belongs to the whole process, so the variable must be gone before later
    // tests run.
    unsetenv(kSimulationVariable);
    // The same bus as in the full report above: three slaves, an address ending in 01 and slave 2
    // as reference clock.
    EXPECT_EQ(info.slave_count, 3u);
    EXPECT_EQ(info.devices_mac_address[5], 0x01);
    EXPECT_EQ(info.ref_clock, 2);
}

TEST(CommandVersion, VersionTextAndHelp)
{
    CommandVersion version;
    EXPECT_EQ(version.getName(), "version");
    // myexecute() returns the bare version text; execute() prints it after "EtherCAT master " and
    // ends the line.
    EXPECT_EQ(version.myexecute(), "1.5.2 REV");
    std::stringstream captured;
    std::streambuf *previous = std::cout.rdbuf(captured.rdbuf());
    version.execute({});
    // Put the buffer back before captured is destroyed at the end of the test, or std::cout would
    // write to a dead one.
    std::cout.rdbuf(previous);
    EXPECT_EQ(captured.str(), "EtherCAT master 1.5.2 REV\n");
    EXPECT_EQ(version.helpString("ethercat"), "ethercat version [OPTIONS]\n\nShow version information.\n");
}

TEST(CommandMaster, Help)
{
    // The program name is passed in, so the first line follows the caller's choice. The text is
    // compared whole, which fixes its line breaks and column alignment as well.
    EXPECT_EQ(CommandMaster().helpString("ethercat"),
              "ethercat master [OPTIONS]\n"
              "\n"
              "Show master and Ethernet device information.\n"
              "\n"
              "Command-specific options:\n"
              "  --master -m <indices>  Master indices. A comma-separated\n"
              "                         list with ranges is supported.\n"
              "                         Example: 1,4,5,7-9. Default: - (all).\n"
              "\n"
              "Numerical values can be specified either with decimal (no\n"
              "prefix), octal (prefix '0') or hexadecimal (prefix '0x') base.\n");
}

}  // namespace
