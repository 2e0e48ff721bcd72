// "data", "debug", "eoe" and "rescan": requests to whole masters of a simulated bus, their output and
// their refusals.
#include "ecatserver/CommandData.h"
#include "ecatserver/CommandDebug.h"
#include "ecatserver/CommandEoe.h"
#include "ecatserver/CommandRescan.h"

#include "command_fixture.h"

#include <cstring>

namespace {

// Runs four commands that address whole masters and checks what they print, what they change in
// the simulated masters and which devices they open. Each test describes its masters, installs
// them as a module and creates commands through the command template, which sets the same
// selections for whichever class it is given. Output is compared byte by byte, also for runs cut
// short by an injected fault, to pin down how much is written before the exception. Results are
// read back from a snapshot or the request log of sim.
class BusRequestTest : public CommandTest {
protected:
    static SimDomain domainOf(std::vector<uint8_t> data)
    {
        SimDomain domain;
        domain.data = std::move(data);
        return domain;
    }

    static ec_ioctl_eoe_handler_t handler(const std::string &name, uint16_t slave, bool open, uint32_t rxBytes,
                                          uint32_t rxRate, uint32_t txBytes, uint32_t txRate, uint32_t queued,
                                          uint32_t queueSize)
    {
        ec_ioctl_eoe_handler_t h{};
        // At most the size of the field is copied and no terminator is added. Shorter names end in
        // the zeros of the value-initialised record; a name that fills the field has no
        // terminator, a case the table test covers with a 26-letter name.
        std::memcpy(h.name, name.data(), std::min(name.size(), sizeof h.name));
        h.slave_position = slave;
        h.open = open ? 1 : 0;
        h.rx_bytes = rxBytes;
        h.rx_rate = rxRate;
        h.tx_bytes = txBytes;
        h.tx_rate = txRate;
        h.tx_queued_frames = queued;
        h.tx_queue_size = queueSize;
        return h;
    }

    // Only the master selection differs between callers. The others start at "-" and are changed
    // on the returned object where a test needs it.
    template <typename C>
    static C command(const std::string &masters)
    {
        C c;
        c.setMasters(masters);
        c.setAliases("-");
        c.setPositions("-");
        c.setDomains("-");
        return c;
    }

    // Counts opens of one kind, so opens(true) == 0 proves that no device was opened for writing
    // since the log was last cleared.
    std::size_t opens(bool writable) const
    {
        std::size_t count = 0;
        for (const SimLogEntry &entry : sim->log())
            count += entry.kind == SimLogEntry::Open && entry.writable == writable;
        return count;
    }
};

TEST_F(BusRequestTest, DataIsTheRawBytesOfEachDomainInOrder)
{
    SimMaster first;
    // The bytes include 0x00, 0x0a and 0x0d, which would reveal output that stops at a zero or
    // translates line ends. The empty domain sits in the middle to show that the one after it is
    // still reached.
    first.domains = {domainOf({0x00, 0x0a, 0xff, 0x0d}), domainOf({}), domainOf({0x41, 0x00})};
    SimMaster second;
    second.domains = {domainOf({0x7f})};
    install(moduleOf({first, second}));

    CommandData data = command<CommandData>("0");
    // The length has to be given, because a std::string built from the bare literal would end at
    // its first zero byte.
    EXPECT_EQ(output([&] { data.execute({}); }), std::string("\x00\x0a\xff\x0d\x41\x00", 6));
    EXPECT_EQ(answered(master_request::getData).size(), 2u) << "no request for the empty domain";

    data.setMasters("-");
    // Master 0 gives 4 + 0 + 2 bytes and master 1 one more, 7 in all, with no header or separator
    // between them.
    EXPECT_EQ(output([&] { data.execute({}); }), std::string("\x00\x0a\xff\x0d\x41\x00\x7f", 7));
    // Both masters are still selected, but only the first has a domain 2. The other adds nothing
    // and is no error.
    data.setDomains("2");
    EXPECT_EQ(output([&] { data.execute({}); }), std::string("\x41\x00", 2));
    // An empty selection matches no domain, unlike "-".
    data.setDomains("");
    EXPECT_EQ(output([&] { data.execute({}); }), "");
    EXPECT_EQ(opens(true), 0u) << "read-only devices";

    // A failing domain leaves what was written before it.
    data.setDomains("-");
    data.setMasters("0");
    // The fault hits the second data request after this point. The empty domain makes no request,
    // so that is domain 2, and only the 4 bytes of domain 0 get out.
    sim->injectFault(SimFault::failing(master_request::getData, EIO, 2));
    std::string message;
    EXPECT_EQ(outputBefore<MasterDeviceException>([&] { data.execute({}); }, message),
              std::string("\x00\x0a\xff\x0d", 4));
    EXPECT_EQ(message, "Failed to get domain data: Input/output error");
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(BusRequestTest, DebugLevelsPassUnchanged)
{
    install(moduleOf({SimMaster{}, SimMaster{}}));
    // The base follows the prefix, so 010 is 8, and parsing stops at the blank in "1 and more".
    // Levels are not limited to small values, and -1 arrives as the unsigned 32-bit value
    // 0xffffffff.
    const struct {
        const char *argument;
        unsigned level;
    } table[] = {{"0x2", 2}, {"2", 2}, {"7", 7}, {"0", 0}, {"010", 8}, {"1 and more", 1}, {"-1", 0xffffffffu}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.argument);
        CommandDebug debug = command<CommandDebug>("-");
        EXPECT_EQ(output([&] { debug.execute({row.argument}); }), "");
        for (const SimMaster &master : sim->snapshot().masters)
            EXPECT_EQ(master.debugLevel, row.level);
    }

    CommandDebug one = command<CommandDebug>("1");
    one.execute({"1"});
    // Master 0 still has the level of the table's last row, which shows that selecting master 1
    // leaves it alone. A row added at the end of the table changes the value expected here.
    EXPECT_EQ(sim->snapshot().masters[0].debugLevel, 0xffffffffu);
    EXPECT_EQ(sim->snapshot().masters[1].debugLevel, 1u);
}

TEST_F(BusRequestTest, RescanAsksEverySelectedMaster)
{
    install(moduleOf({SimMaster{}, SimMaster{}, SimMaster{}}));
    CommandRescan rescan = command<CommandRescan>("0,2");
    EXPECT_EQ(output([&] { rescan.execute({}); }), "");
    rescan.setMasters("-");
    rescan.execute({});
    const SimModule module = sim->snapshot();
    // The first run asks masters 0 and 2, the second all three, so the counts are 1 + 1, 0 + 1 and
    // 1 + 1.
    EXPECT_EQ(module.masters[0].rescans, 2u);
    EXPECT_EQ(module.masters[1].rescans, 1u);
    EXPECT_EQ(module.masters[2].rescans, 2u);
}

TEST_F(BusRequestTest, EoeTablePerMasterWithHandlers)
{
    SimMaster withHandlers;
    // The rows cover an ordinary handler, one that is down with a ten-digit byte count, and one
    // whose name is longer than its field.
    withHandlers.eoeHandlers = {handler("eoe0s1", 1, true, 1234, 56, 789, 10, 3, 100),
                                handler("eoe0s12", 12, false, 4294967295u, 0, 0, 1234567, 0, 0),
                                handler("abcdefghijklmnopqrstuvwxyz", 65535, true, 0, 0, 0, 0, 12345, 99999)};
    install(moduleOf({withHandlers, SimMaster{}}));

    // The column widths are minimums: 4294967295 and 12345/99999 push the rest of their line to
    // the right instead of being cut. The long name appears with its first 20 letters.
    const std::string table = "Master0\n"
                              "  Interface  Slave  State  RxBytes  RxRate  TxBytes  TxRate  TxQueue\n"
                              "     eoe0s1      1     up     1234      56      789      10    3/100\n"
                              "    eoe0s12     12   down  4294967295       0        0  1234567      0/0\n"
                              "  abcdefghijklmnopqrst  65535     up        0       0        0       0  12345/99999\n";
    CommandEoe eoe = command<CommandEoe>("-");
    // The second master adds nothing, not even its "Master1" line.
    EXPECT_EQ(output([&] { eoe.execute({}); }), table);
    eoe.setMasters("1");
    EXPECT_EQ(output([&] { eoe.execute({}); }), "") << "a master without handlers prints nothing";
    eoe.setMasters("1,0");
    EXPECT_EQ(output([&] { eoe.execute({}); }), table);
    EXPECT_EQ(opens(true), 0u) << "read-only devices";

    // A failing handler leaves the lines before it.
    sim->injectFault(SimFault::failing(master_request::getEoeHandler, EIO, 2));
    eoe.setMasters("0");
    std::string message;
    // The search text includes the four blanks that start the second row, so the expected part
    // ends exactly behind the first row's line break.
    EXPECT_EQ(outputBefore<MasterDeviceException>([&] { eoe.execute({}); }, message),
              table.substr(0, table.find("    eoe0s12")));
    EXPECT_EQ(message, "Failed to get EoE handler: Input/output error");
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(BusRequestTest, UsageIsCheckedBeforeAnyDevice)
{
    install(moduleOf({SimMaster{}}));
    // The commands have different types, so each row wraps its own in a function that creates a
    // new object when it runs.
    const struct {
        std::function<void()> run;
        const char *message;
    } table[] = {
        {[] { command<CommandData>("0").execute({"1"}); }, "'data' takes no arguments!"},
        {[] { command<CommandEoe>("0").execute({"x"}); }, "'eoe' takes no arguments!"},
        {[] { command<CommandRescan>("0").execute({"x", "y"}); }, "'rescan' takes no arguments!"},
        {[] { command<CommandDebug>("0").execute({}); }, "'debug' takes exactly one argument!"},
        {[] { command<CommandDebug>("0").execute({"1", "2"}); }, "'debug' takes exactly one argument!"},
        {[] { command<CommandDebug>("0").execute({"x"}); }, "Invalid debug level 'x'!"},
        {[] { command<CommandDebug>("0").execute({""}); }, "Invalid debug level ''!"},
        {[] { command<CommandDebug>("0").execute({"99999999999"}); }, "Invalid debug level '99999999999'!"},
    };
    for (const auto &row : table) {
        // Needed for the check below, which demands an entirely empty log: a wrong argument must
        // not even lead to an open.
        sim->clearLog();
        EXPECT_EQ(failure<InvalidUsageException>(row.run), row.message);
        EXPECT_TRUE(sim->log().empty()) << row.message;
    }

    // Device failures come through unchanged.
    sim->injectFault(SimFault::failing(master_request::setDebug, EBUSY));
    EXPECT_EQ(failure<MasterDeviceException>([] { command<CommandDebug>("0").execute({"1"}); }),
              "Failed to set debug level: Device or resource busy");
    sim->injectFault(SimFault::failing(master_request::rescan, EBUSY));
    EXPECT_EQ(failure<MasterDeviceException>([] { command<CommandRescan>("0").execute({}); }),
              "Failed to command rescan: Device or resource busy");
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(BusRequestTest, HelpTexts)
{
    // Shared by the help of data and debug, which take numbers. The texts of eoe and rescan end
    // without it.
    const std::string numeric = Command::numericInfo();
    // The whole text is compared, so a changed blank or line break in the help shows up here too.
    EXPECT_EQ(CommandData().helpString("ethercat"), "ethercat data [OPTIONS]\n"
                                                    "\n"
                                                    "Output binary domain process data.\n"
                                                    "\n"
                                                    "Data of multiple domains are concatenated.\n"
                                                    "\n"
                                                    "Command-specific options:\n"
                                                    "  --domain -d <index>  Positive numerical domain index.\n"
                                                    "                       If omitted, data of all domains\n"
                                                    "                       are output.\n"
                                                    "\n" + numeric);
    EXPECT_EQ(CommandDebug().helpString("ethercat"),
              "ethercat debug <LEVEL>\n"
              "\n"
              "Set the master's debug level.\n"
              "\n"
              "Debug messages are printed to syslog.\n"
              "\n"
              "Arguments:\n"
              "  LEVEL can have one of the following values:\n"
              "        0 for no debugging output,\n"
              "        1 for some debug messages, or\n"
              "        2 for printing all frame contents (use with caution!).\n"
              "\n" + numeric);
    EXPECT_EQ(CommandEoe().helpString("ethercat"), "ethercat eoe\n"
                                                   "\n"
                                                   "Display Ethernet over EtherCAT statictics.\n"
                                                   "\n"
                                                   "The TxRate and RxRate are displayed in Byte/s.\n");
    EXPECT_EQ(CommandRescan().helpString("ethercat"), "ethercat rescan\n"
                                                      "\n"
                                                      "Rescan the bus.\n"
                                                      "\n"
                                                      "Command a bus rescan. Gathered slave information will be\n"
                                                      "forgotten and slaves will be read in again.\n");
}

}  // namespace
