// The simulated master's state file: what it keeps, how it is read back, and two masters sharing it.
#include "ecatserver/SimulatedState.h"

#include "ecatserver/MasterDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Looks only at slave 2 of master 0. The result is empty both when the entry is missing and when
// its value has no bytes, so an empty answer alone does not tell the two apart.
std::vector<uint8_t> valueOf(const SimModule &module, uint16_t index, uint8_t subindex)
{
    for (const SimSdo &sdo : module.masters[0].slaves[2].sdos) {
        for (const SimSdoEntry &entry : sdo.entries) {
            if (sdo.index == index && entry.subindex == subindex)
                return entry.value;
        }
    }
    return {};
}

TEST(SimulatedStateTest, TextOfTheBusAndBack)
{
    const SimModule bus = defaultSimulatedBus();
    const std::string text = simulatedStateText(bus);
    // Index, subindex and value are hexadecimal, and the value's bytes stand in stored order:
    // 53494d2d44525631 is the text SIM-DRV1, and b90b0000 is 0x00000bb9 with its low byte first.
    EXPECT_NE(text.find("sdo 0 2 6060 00 08\n"), std::string::npos) << text;
    EXPECT_NE(text.find("sdo 0 2 1008 00 53494d2d44525631\n"), std::string::npos);
    EXPECT_NE(text.find("sdo 0 2 1018 04 b90b0000\n"), std::string::npos);

    SimModule changed = defaultSimulatedBus();
    // A lone dash is a value of no bytes, since an empty field would look like a missing one.
    applySimulatedState("sdo 0 2 6060 00 06\n"
                        "sdo 0 2 1008 00 -\n"
                        "sdo 0 2 2001 00 0000000000000440\n",
                        changed);
    EXPECT_EQ(valueOf(changed, 0x6060, 0), (std::vector<uint8_t>{6}));
    EXPECT_TRUE(valueOf(changed, 0x1008, 0).empty());
    SimModule again = defaultSimulatedBus();
    applySimulatedState(simulatedStateText(changed), again);
    EXPECT_EQ(simulatedStateText(again), simulatedStateText(changed));
}

TEST(SimulatedStateTest, LinesTheBusCannotTakeArePassedOver)
{
    SimModule bus = defaultSimulatedBus();
    const std::string before = simulatedStateText(bus);
    // The bad lines aimed at 6060:00 carry values other than the 08 it holds by default, so taking
    // one by mistake would show in the text compared below.
    applySimulatedState("garbage\n"
                        "\n"
                        "sdo 1 2 6060 00 06\n"       // no master 1
                        "sdo 0 9 6060 00 06\n"       // no slave 9
                        "sdo 0 2 5000 00 06\n"       // no object 0x5000
                        "sdo 0 2 6060 01 06\n"       // no subindex 1
                        "sdo 0 2 6060 00 6\n"        // half a byte
                        "sdo 0 2 6060 00 0g\n"       // no hexadecimal digit
                        "sdo 0 2 6060 00 06 07\n"    // one field too many
                        "sdo 0 2 6060 00\n"          // no value
                        "reg 0 2 6060 00 06\n"       // another kind of line
                        "sdo -1 2 6060 00 06\n",
                        bus);
    EXPECT_EQ(simulatedStateText(bus), before);
}

TEST(SimulatedStateTest, RegistersSiiAndFoeFilesGoBothWays)
{
    SimModule changed = defaultSimulatedBus();
    SimSlave &slave = changed.masters[0].slaves[1];
    // 0x0300 and 0x0301 are neighbours and share one reg line, 0x0313 starts its own, and 0xffff
    // is the last address of a 16-bit register space.
    slave.registers[0x0300] = 0x11;
    slave.registers[0x0301] = 0x22;
    slave.registers[0x0313] = 0x33;
    slave.registers[0xffff] = 0x44;
    // The fill word goes only into the words added by growing; those already there keep their
    // contents.
    slave.sii.resize(1024, 0xabcd);
    // Only the SII word is set here, not info.alias, so the alias checked further down has to come
    // from reading the sii line.
    slave.sii[4] = 0x0777;
    changed.masters[0].slaves[2].info.al_state = AlSafeop;
    changed.masters[0].slaves[2].files["a b.bin"] = {0, 1, 2};
    changed.masters[0].slaves[2].files["empty"] = {};
    const std::string text = simulatedStateText(changed);
    // One search string spans several lines, so it also fixes their order within a slave: slave,
    // state, registers by rising address, then SII.
    EXPECT_NE(text.find("slave 0 1\nstate 0 1 8\nreg 0 1 0300 1122\nreg 0 1 0313 33\nreg 0 1 ffff 44\nsii 0 1 "),
              std::string::npos)
        << text;
    // File names are written as hexadecimal bytes, so the space in "a b.bin" (the 20 in
    // 6120622e62696e) cannot split the field.
    EXPECT_NE(text.find("foe 0 2 6120622e62696e 000102\n"), std::string::npos);
    EXPECT_NE(text.find("foe 0 2 656d707479 -\n"), std::string::npos);

    SimModule again = defaultSimulatedBus();
    applySimulatedState(text, again);
    EXPECT_EQ(again.masters[0].slaves[1].registers, slave.registers);
    EXPECT_EQ(again.masters[0].slaves[1].sii, slave.sii);
    EXPECT_EQ(again.masters[0].slaves[1].info.alias, 0x0777) << "the alias follows SII word 4";
    EXPECT_EQ(again.masters[0].slaves[2].info.al_state, AlSafeop);
    EXPECT_EQ(again.masters[0].slaves[2].files, changed.masters[0].slaves[2].files);

    // The file gives a slave's registers and files whole: what it no longer holds is gone.
    applySimulatedState(simulatedStateText(defaultSimulatedBus()), again);
    // The whole text is compared, so the SII, its alias word and the AL state must have returned
    // to their defaults as well.
    EXPECT_EQ(simulatedStateText(again), simulatedStateText(defaultSimulatedBus()));

    // A slave without SII, and lines the bus cannot take.
    applySimulatedState("sii 0 2 -\n"
                        "sii 0 1 abc\n"           // half a byte
                        "sii 0 1 abcdef\n"        // half a word
                        "reg 0 1 fffe 010203\n"   // past the register space
                        "reg 0 9 0300 01\n"       // no slave 9
                        "slave 0 1 extra\n"
                        "state 0 1 7\n"          // no such state
                        "state 0 1 18\n"         // nor one with its error bit
                        "state 0 9 2\n"          // no slave 9
                        "state 0 1 2 2\n"
                        "foe 0 2 - 00\n",         // no name
                        again);
    EXPECT_TRUE(again.masters[0].slaves[2].sii.empty());
    // Puts back what the one valid line emptied, so that any difference left in the text comes
    // from a line that should have been passed over.
    again.masters[0].slaves[2].sii = defaultSimulatedBus().masters[0].slaves[2].sii;
    EXPECT_EQ(simulatedStateText(again), simulatedStateText(defaultSimulatedBus()));
}

// Gives each test its own directory for a state file. The helpers install the master they are
// given as the backend and reach it through a MasterDevice, so one process can act through several
// masters in turn.
class SharedStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/ecat-state-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        setMasterBackend(nullptr);
        std::system(("rm -rf '" + dir + "'").c_str());
    }

    /// A simulated master of the default bus keeping its state in the file.
    static std::shared_ptr<SimulatedMaster> keeping(const std::string &path)
    {
        // Each call builds a new bus, so two masters made for one path have only the file in
        // common.
        auto master = std::make_shared<SimulatedMaster>(defaultSimulatedBus());
        master->keepStateIn(path);
        return master;
    }

    // Writes to slave 2 through the given master; a refused write leaves as an exception. The data
    // is taken by value because the request needs a pointer to writable bytes that live until the
    // call returns.
    static void download(std::shared_ptr<SimulatedMaster> master, uint16_t index, std::vector<uint8_t> data)
    {
        setMasterBackend(master);
        MasterDevice device(0);
        device.open(MasterDevice::ReadWrite);
        ec_ioctl_slave_sdo_download_t request;
        // Clears the fields not assigned below, so the transfer addresses subindex 0.
        std::memset(static_cast<void *>(&request), 0, sizeof request);
        request.slave_position = 2;
        request.sdo_index = index;
        request.data_size = static_cast<uint32_t>(data.size());
        request.data = data.data();
        device.sdoDownload(&request);
    }

    static std::vector<uint8_t> upload(std::shared_ptr<SimulatedMaster> master, uint16_t index)
    {
        setMasterBackend(master);
        MasterDevice device(0);
        device.open(MasterDevice::ReadOnly);
        std::vector<uint8_t> buffer(64);
        ec_ioctl_slave_sdo_upload_t request;
        std::memset(static_cast<void *>(&request), 0, sizeof request);
        request.slave_position = 2;
        request.sdo_index = index;
        request.target_size = static_cast<uint32_t>(buffer.size());
        request.target = buffer.data();
        device.sdoUpload(&request);
        // The call reports how many bytes it delivered; cutting the buffer to that length makes
        // the tests compare the length along with the contents.
        buffer.resize(request.data_size);
        return buffer;
    }

    std::string dir;
};

TEST_F(SharedStateTest, EachMasterSeesWhatTheOtherWrote)
{
    const std::string path = dir + "/state";
    const auto first = keeping(path);
    const auto second = keeping(path);
    // Second reads the default 8 before first writes, so the 6 it returns later cannot be left
    // over from this read.
    EXPECT_EQ(upload(second, 0x6060), (std::vector<uint8_t>{8}));
    download(first, 0x6060, {6});
    download(second, 0x607a, {1, 2, 3, 4});   // second wrote before it read first's write
    EXPECT_EQ(upload(first, 0x607a), (std::vector<uint8_t>{1, 2, 3, 4}));
    // Second's own write to 607a must not have put its older 8 back over first's 6.
    EXPECT_EQ(upload(second, 0x6060), (std::vector<uint8_t>{6}));
    // The default bus handed to the new master holds 8, so reading 6 shows that the file wins over
    // it.
    EXPECT_EQ(upload(keeping(path), 0x6060), (std::vector<uint8_t>{6})) << "a new master starts from the file";

    // A refused write changes nothing in the file.
    EXPECT_THROW(download(first, 0x6041, {1, 0}), MasterDeviceSdoAbortException);
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    // The refused bytes 01 00 would have appeared as 0100; the entry still has 3702, and the
    // earlier write to 6060 is still there.
    EXPECT_NE(text.str().find("sdo 0 2 6041 00 3702\n"), std::string::npos);
    EXPECT_NE(text.str().find("sdo 0 2 6060 00 06\n"), std::string::npos);
}

TEST_F(SharedStateTest, AStateFileThatCannotBeOpenedFailsEveryRequest)
{
    // The parent directory does not exist, so the file cannot be created either. Setting the path
    // raises nothing; the error appears when a device is opened.
    const auto master = keeping(dir + "/missing/state");
    setMasterBackend(master);
    MasterDevice device(0);
    try {
        device.open(MasterDevice::ReadOnly);
        ADD_FAILURE() << "opened";
    } catch (const MasterDeviceException &e) {
        EXPECT_STREQ(e.what(), "Failed to get module information: No such file or directory");
    }
    // The failed open must not leave a descriptor counted as open.
    EXPECT_EQ(master->openDescriptors(), 0u);

    // A device or a FIFO holds no state: nothing is read from it or written into it.
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // /dev/zero never reaches an end, and a FIFO opened just for reading can wait for a writer, so
    // reading either like an ordinary file could hang the test.
    for (const std::string &path : {std::string("/dev/zero"), fifo}) {
        setMasterBackend(keeping(path));
        MasterDevice other(0);
        try {
            other.open(MasterDevice::ReadOnly);
            ADD_FAILURE() << path << " opened";
        } catch (const MasterDeviceException &e) {
            EXPECT_STREQ(e.what(), "Failed to get module information: Invalid argument") << path;
        }
    }
    struct stat st {};
    // lstat looks at the path itself, so this would notice the FIFO having been replaced by a
    // regular file.
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
