// MasterDevice against the simulated master (and, for the missing node, the real device nodes).
#include "ecatserver/MasterDevice.h"
#include "ecatserver/SimulatedMaster.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

using ::testing::HasSubstr;

// Drives MasterDevice against a SimulatedMaster and checks failure texts, exception types, the
// record bytes that go out and the balance of opens and closes. The fixture installs a default bus
// before each test. A test may then reshape the module with edit, or arm a fault with injectFault,
// before it calls the device. Results are read from the device's answers, from the simulation's
// log or from a snapshot of its state. A test that swaps the backend does so before it constructs
// its device.
class MasterDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { install(defaultSimulatedBus()); }
    void TearDown() override { setMasterBackend(nullptr); }

    // Replaces the backend and the sim member together, so log and snapshot queries look at the
    // same object the device talks to. A second call within a test, as in the version mismatch
    // test, starts over with a new simulation and leaves the one from SetUp behind.
    void install(SimModule module)
    {
        sim = std::make_shared<SimulatedMaster>(std::move(module));
        setMasterBackend(sim);
    }

    /// Runs fn and returns the message of the MasterDeviceException it throws ("" when none).
    static std::string failure(const std::function<void()> &fn)
    {
        // Only MasterDeviceException and types derived from it are turned into text. Any other
        // exception passes through and fails the test. The std::string return type copies the text
        // before the exception object is destroyed.
        try {
            fn();
        } catch (const MasterDeviceException &e) {
            return e.what();
        }
        return "";
    }

    // Counts log entries of one kind with one outcome. An entry matches when "error is 0" equals
    // succeeded, so passing false counts the failed entries alone, and successes and failures are
    // never added together.
    unsigned count(SimLogEntry::Kind kind, bool succeeded = true) const
    {
        unsigned n = 0;
        for (const SimLogEntry &entry : sim->log())
            n += entry.kind == kind && (entry.error == 0) == succeeded;
        return n;
    }

    // Shared with the installed backend, so the log can still be read after the device under test
    // has been destroyed.
    std::shared_ptr<SimulatedMaster> sim;
};

// The default bus has a single master, so index 3 has no node. The index given to the constructor
// ends up in the node name of the message, and the master count reads 0 after the failed open.
TEST_F(MasterDeviceTest, OpenOfAMissingMasterNamesItsNode)
{
    MasterDevice device(3);
    EXPECT_EQ(failure([&] { device.open(MasterDevice::ReadOnly); }),
              "Failed to open master device /dev/EtherCAT3: No such file or directory");
    EXPECT_EQ(device.getMasterCount(), 0u);
}

// Expects the same text from the real device nodes as the simulation gives for a missing master.
// The host must not have a /dev/EtherCAT3 node, or the open would not fail this way.
TEST_F(MasterDeviceTest, OpenOfAMissingNodeOnTheRealDevices)
{
    setMasterBackend(std::make_shared<PosixMasterBackend>());
    MasterDevice device(3);
    EXPECT_EQ(failure([&] { device.open(MasterDevice::ReadWrite); }),
              "Failed to open master device /dev/EtherCAT3: No such file or directory");
}

// The module reports version 27 where 28 is expected. The second pass matters: open on an already
// open device does nothing, so a descriptor left over from the first mismatch would make the
// second attempt return without an error.
TEST_F(MasterDeviceTest, VersionMismatchClosesTheDeviceSoEveryOpenChecksAgain)
{
    SimModule module = defaultSimulatedBus();
    module.versionMagic = 27;
    install(module);
    MasterDevice device(0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(failure([&] { device.open(MasterDevice::ReadOnly); }),
                  "ioctl() version magic is differing: /dev/EtherCAT0: 27, ethercat tool: 28");
        EXPECT_EQ(device.getMasterCount(), 0u);
        EXPECT_EQ(sim->openDescriptors(), 0u);
    }
    // The request fails with a bad descriptor because the failed opens left the device closed.
    ec_ioctl_master_t master;
    EXPECT_EQ(failure([&] { device.getMaster(&master); }), "Failed to get master information: Bad file descriptor");

    // Nothing but the two version checks was answered by the module.
    unsigned answered = 0;
    // Entries with an error are skipped, so the refused getMaster above cannot count. What remains
    // is one answered getModule per attempt, two in all.
    for (const SimLogEntry &entry : sim->log()) {
        if (entry.kind == SimLogEntry::Request && entry.error == 0) {
            EXPECT_EQ(entry.request, master_request::getModule);
            ++answered;
        }
    }
    EXPECT_EQ(answered, 2u);
    EXPECT_EQ(count(SimLogEntry::Close), 2u);
}

TEST_F(MasterDeviceTest, FailedVersionRequestClosesTheDeviceToo)
{
    // The fault is used up by a single request. The first open runs into it, and the second open
    // of the same device gets through without any reset.
    sim->injectFault(SimFault::failing(master_request::getModule, EIO));
    MasterDevice device(0);
    EXPECT_EQ(failure([&] { device.open(MasterDevice::ReadOnly); }),
              "Failed to get module information: Input/output error");
    EXPECT_EQ(sim->openDescriptors(), 0u);
    device.open(MasterDevice::ReadOnly);
    EXPECT_EQ(device.getMasterCount(), 1u);
}

TEST_F(MasterDeviceTest, OpenReadsTheMasterCount)
{
    // Appending a vector's own element is well defined even when the vector reallocates. The copy
    // becomes master 1, which explains why the device opened on index 1 reports the default bus's
    // 3 slaves and 1 domain, while the count covers both masters.
    sim->edit([](SimModule &m) { m.masters.push_back(m.masters[0]); });
    MasterDevice device(1);
    device.open(MasterDevice::ReadOnly);
    EXPECT_EQ(device.getMasterCount(), 2u);
    ec_ioctl_master_t master;
    device.getMaster(&master);
    EXPECT_EQ(master.slave_count, 3u);
    EXPECT_EQ(master.domain_count, 1u);
}

// Checks the access mode that reaches the backend by looking at the first log entry of each open.
TEST_F(MasterDeviceTest, OnlyReadWriteOpensForWriting)
{
    const struct {
        MasterDevice::Permissions permissions;
        bool writable;
    } table[] = {
        {MasterDevice::ReadOnly, false},
        {MasterDevice::ReadWrite, true},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(static_cast<int>(row.permissions));
        // The device of the previous row logs its close when it goes out of scope. Clearing here
        // makes the first entry of the log the open of this row.
        sim->clearLog();
        MasterDevice device(0);
        device.open(row.permissions);
        const std::vector<SimLogEntry> log = sim->log();
        // Must be an ASSERT, since calling front() on an empty vector is undefined.
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front().kind, SimLogEntry::Open);
        EXPECT_EQ(log.front().writable, row.writable);
    }
}

// The second open neither opens another descriptor nor upgrades the first one. The log shows one
// open, and the state request is still refused because the descriptor stays read-only.
TEST_F(MasterDeviceTest, SecondOpenChangesNothingEvenWithOtherPermissions)
{
    MasterDevice device(0);
    device.open(MasterDevice::ReadOnly);
    device.open(MasterDevice::ReadWrite);
    EXPECT_EQ(count(SimLogEntry::Open), 1u);
    EXPECT_EQ(failure([&] { device.requestState(0, AlPreop); }),
              "Failed to request slave state: Operation not permitted");
}

// The device gets four chances to close: before the open, twice after it, and in its destructor.
// Just one may reach the backend. The inner scope makes the destructor run before the counting,
// and the zero count of failed closes shows that no stale descriptor was passed on.
TEST_F(MasterDeviceTest, CloseOfAClosedDeviceDoesNothing)
{
    {
        MasterDevice device(0);
        device.close();
        device.open(MasterDevice::ReadOnly);
        device.close();
        device.close();
    }
    EXPECT_EQ(count(SimLogEntry::Close), 1u);
    EXPECT_EQ(count(SimLogEntry::Close, false), 0u);
}

TEST_F(MasterDeviceTest, FailedOpenIsTriedAgainByTheNextOpen)
{
    // kOpen stands in for a request number and makes the open itself fail, once. The same device
    // object is then opened again, and the accepted state change on slave 1 proves that the retry
    // gave a descriptor with write access.
    sim->injectFault(SimFault::failing(SimulatedMaster::kOpen, EACCES));
    MasterDevice device(0);
    EXPECT_EQ(failure([&] { device.open(MasterDevice::ReadWrite); }),
              "Failed to open master device /dev/EtherCAT0: Permission denied");
    device.open(MasterDevice::ReadWrite);
    device.requestState(1, AlSafeop);
    EXPECT_EQ(sim->snapshot().masters[0].slaves[1].info.al_state, AlSafeop);
}

// The added master is empty, so the slave count tells which master answers: 3 for index 0 and 0
// for index 1. A new index leaves the current descriptor alone and takes effect after a close and
// another open.
TEST_F(MasterDeviceTest, SetIndexOnAnOpenDeviceAffectsOnlyTheNextOpen)
{
    sim->edit([](SimModule &m) { m.masters.push_back(SimMaster{}); });
    MasterDevice device(0);
    device.open(MasterDevice::ReadOnly);
    device.setIndex(1);
    ec_ioctl_master_t master;
    device.getMaster(&master);
    EXPECT_EQ(master.slave_count, 3u);
    device.close();
    device.open(MasterDevice::ReadOnly);
    device.getMaster(&master);
    EXPECT_EQ(master.slave_count, 0u);
}

// The default bus has slaves 0 to 2 and one domain, so slaves 5 and 9 and domain 3 lie past the
// end. The message then names the position asked for instead of the system's error text. The
// device is opened for writing because requestState is refused on a read-only one.
TEST_F(MasterDeviceTest, MissingItemsGiveTheirDoesNotExistTexts)
{
    MasterDevice device(0);
    device.open(MasterDevice::ReadWrite);
    ec_ioctl_slave_t slave;
    ec_ioctl_domain_t domain;
    EXPECT_EQ(failure([&] { device.getSlave(&slave, 5); }), "Failed to get slave: Slave 5 does not exist!");
    EXPECT_EQ(failure([&] { device.getDomain(&domain, 3); }), "Failed to get domain: Domain 3 does not exist!");
    EXPECT_EQ(failure([&] { device.requestState(9, AlOp); }),
              "Failed to request slave state: Slave 9 does not exist!");
    // Other refusals of the same requests carry the system's text.
    sim->injectFault(SimFault::failing(master_request::getSlave, EIO));
    EXPECT_EQ(failure([&] { device.getSlave(&slave, 0); }), "Failed to get slave: Input/output error");
}

// Pairs each request number with the call that should send it and the text that should open its
// failure. If a method sent a different request, the armed fault would not hit it and the expected
// message would not appear.
TEST_F(MasterDeviceTest, EveryRequestNamesItsOperationWhenRefused)
{
    ec_ioctl_module_t module;
    ec_ioctl_master_t master;
    ec_ioctl_config_t config;
    ec_ioctl_config_pdo_t configPdo;
    ec_ioctl_config_pdo_entry_t configEntry;
    ec_ioctl_config_sdo_t configSdo;
    ec_ioctl_config_idn_t configIdn;
    ec_ioctl_domain_t domain;
    ec_ioctl_domain_data_t data;
    ec_ioctl_slave_t slave;
    ec_ioctl_domain_fmmu_t fmmu;
    ec_ioctl_slave_sync_t sync;
    ec_ioctl_slave_sync_pdo_t pdo;
    ec_ioctl_slave_sync_pdo_entry_t entry;
    ec_ioctl_slave_sdo_t sdo;
    ec_ioctl_slave_sdo_entry_t sdoEntry;
    ec_ioctl_eoe_handler_t eoe;
    uint8_t buffer[64] = {};
    uint16_t words[8] = {};
    // The 8 in the record matches the 8 elements of words.
    ec_ioctl_slave_sii_t sii{2, 0, 8, words};
    ec_ioctl_slave_reg_t reg{2, 0, 0x300, 4, buffer};
    ec_ioctl_slave_foe_t foe{};
    foe.slave_position = 2;
    foe.buffer_size = sizeof buffer;
    foe.buffer = buffer;
    ec_ioctl_slave_sdo_upload_t upload{2, 0x6040, 0, 2, buffer, 0, 0};
    ec_ioctl_slave_sdo_download_t download{2, 0x6040, 0, 0, 2, buffer, 0};
    ec_ioctl_slave_soe_read_t soeRead{2, 0, 0x11, sizeof buffer, buffer, 0, 0};
    ec_ioctl_slave_soe_write_t soeWrite{2, 0, 0x11, 2, buffer, 0};

    MasterDevice device(0);
    // Opened before any fault is armed, because open sends getModule itself and would otherwise
    // run into the fault meant for the first row.
    device.open(MasterDevice::ReadWrite);
    const struct {
        unsigned long request;
        std::function<void()> call;
        const char *prefix;
    } table[] = {
        {master_request::getModule, [&] { device.getModule(&module); }, "Failed to get module information"},
        {master_request::getMaster, [&] { device.getMaster(&master); }, "Failed to get master information"},
        {master_request::getConfig, [&] { device.getConfig(&config, 0); }, "Failed to get slave configuration"},
        {master_request::getConfigPdo, [&] { device.getConfigPdo(&configPdo, 1, 0, 0); },
         "Failed to get slave config PDO"},
        {master_request::getConfigPdoEntry, [&] { device.getConfigPdoEntry(&configEntry, 1, 0, 0, 0); },
         "Failed to get slave config PDO entry"},
        {master_request::getConfigSdo, [&] { device.getConfigSdo(&configSdo, 2, 0); },
         "Failed to get slave config SDO"},
        {master_request::getConfigIdn, [&] { device.getConfigIdn(&configIdn, 2, 0); },
         "Failed to get slave config IDN"},
        {master_request::getDomain, [&] { device.getDomain(&domain, 0); }, "Failed to get domain"},
        {master_request::getData, [&] { device.getData(&data, 0, sizeof buffer, buffer); },
         "Failed to get domain data"},
        {master_request::getSlave, [&] { device.getSlave(&slave, 0); }, "Failed to get slave"},
        {master_request::getFmmu, [&] { device.getFmmu(&fmmu, 0, 0); }, "Failed to get domain FMMU"},
        {master_request::getSync, [&] { device.getSync(&sync, 1, 0); }, "Failed to get sync manager"},
        {master_request::getPdo, [&] { device.getPdo(&pdo, 1, 0, 0); }, "Failed to get PDO"},
        {master_request::getPdoEntry, [&] { device.getPdoEntry(&entry, 1, 0, 0, 0); }, "Failed to get PDO entry"},
        {master_request::getSdo, [&] { device.getSdo(&sdo, 2, 0); }, "Failed to get SDO"},
        {master_request::getSdoEntry, [&] { device.getSdoEntry(&sdoEntry, 2, 0x6040, 0); },
         "Failed to get SDO entry"},
        {master_request::readSii, [&] { device.readSii(&sii); }, "Failed to read SII"},
        {master_request::writeSii, [&] { device.writeSii(&sii); }, "Failed to write SII"},
        {master_request::readReg, [&] { device.readReg(&reg); }, "Failed to read register"},
        {master_request::writeReg, [&] { device.writeReg(&reg); }, "Failed to write register"},
        {master_request::readFoe, [&] { device.readFoe(&foe); }, "Failed to read via FoE"},
        {master_request::writeFoe, [&] { device.writeFoe(&foe); }, "Failed to write via FoE"},
        {master_request::setDebug, [&] { device.setDebug(1); }, "Failed to set debug level"},
        {master_request::rescan, [&] { device.rescan(); }, "Failed to command rescan"},
        {master_request::sdoUpload, [&] { device.sdoUpload(&upload); }, "Failed to upload SDO"},
        {master_request::sdoDownload, [&] { device.sdoDownload(&download); }, "Failed to download SDO"},
        {master_request::requestState, [&] { device.requestState(0, AlOp); }, "Failed to request slave state"},
        {master_request::getEoeHandler, [&] { device.getEoeHandler(&eoe, 0); }, "Failed to get EoE handler"},
        {master_request::readSoe, [&] { device.readSoe(&soeRead); }, "Failed to read IDN"},
        {master_request::writeSoe, [&] { device.writeSoe(&soeWrite); }, "Failed to write IDN"},
    };
    // A request added to kMasterRequests without a row here fails this comparison.
    EXPECT_EQ(std::size(table), std::size(kMasterRequests));
    for (const auto &row : table) {
        SCOPED_TRACE(row.prefix);
        // Armed right before the call, since one request uses it up. EACCES produces the plain
        // system text, which keeps these rows apart from the "does not exist" messages.
        sim->injectFault(SimFault::failing(row.request, EACCES));
        EXPECT_EQ(failure(row.call), std::string(row.prefix) + ": Permission denied");
    }
}

// A record whose buffer address is null is refused by the module (EFAULT) like any other request:
// the caller gets the operation's failure and the process lives on.
TEST_F(MasterDeviceTest, NullBuffersAreRefusedWithTheOperationsFailure)
{
    ec_ioctl_domain_data_t data;
    ec_ioctl_slave_sii_t sii{2, 0, 8, nullptr};
    ec_ioctl_slave_reg_t reg{2, 0, 0x300, 4, nullptr};
    // Value initialisation leaves the buffer address null, and it is deliberately not set below.
    ec_ioctl_slave_foe_t foe{};
    foe.slave_position = 2;
    foe.buffer_size = 64;
    // The file name, object 0x6041 and IDN 0x30 are answered by slave 2 in
    // AnsweredDataSizeNeverExceedsTheBuffer. With those values valid, the null address is the
    // reason for the refusal in the matching rows.
    setRecordText(foe.file_name, "firmware.bin");
    ec_ioctl_slave_sdo_upload_t upload{2, 0x6041, 0, 4, nullptr, 0, 0};
    ec_ioctl_slave_sdo_download_t download{2, 0x6040, 0, 0, 2, nullptr, 0};
    ec_ioctl_slave_soe_read_t soeRead{2, 0, 0x30, 16, nullptr, 0, 0};
    ec_ioctl_slave_soe_write_t soeWrite{2, 0, 0x11, 2, nullptr, 0};

    MasterDevice device(0);
    device.open(MasterDevice::ReadWrite);
    const struct {
        std::function<void()> call;
        const char *prefix;
    } table[] = {
        {[&] { device.getData(&data, 0, 64, nullptr); }, "Failed to get domain data"},
        {[&] { device.readSii(&sii); }, "Failed to read SII"},
        {[&] { device.writeSii(&sii); }, "Failed to write SII"},
        {[&] { device.readReg(&reg); }, "Failed to read register"},
        {[&] { device.writeReg(&reg); }, "Failed to write register"},
        {[&] { device.readFoe(&foe); }, "Failed to read via FoE"},
        {[&] { device.writeFoe(&foe); }, "Failed to write via FoE"},
        {[&] { device.sdoUpload(&upload); }, "Failed to upload SDO"},
        {[&] { device.sdoDownload(&download); }, "Failed to download SDO"},
        {[&] { device.readSoe(&soeRead); }, "Failed to read IDN"},
        {[&] { device.writeSoe(&soeWrite); }, "Failed to write IDN"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.prefix);
        EXPECT_EQ(failure(row.call), std::string(row.prefix) + ": Bad address");
    }
    // Nothing was written on the way.
    const SimMaster master = sim->snapshot().masters[0];
    EXPECT_EQ(master.slaves[2].files.size(), 1u);
    // The expected image is rebuilt from the slave's own info, so even one changed word would make
    // the comparison fail.
    EXPECT_EQ(master.slaves[2].sii, makeSiiImage(master.slaves[2].info));
}

// The module may tell a configured SDO or IDN larger than the record holds; the answer keeps to the
// record, so a caller copying `size` bytes stays inside it.
TEST_F(MasterDeviceTest, ConfiguredDataSizesKeepToTheRecord)
{
    // Both sizes, 2000 and 1500, are larger than the record's capacity. Configuration 2 already
    // has an SDO at position 0, so the new one is read at position 1, while the new IDN is the
    // first of its list and is read at position 0.
    sim->edit([](SimModule &m) {
        SimConfig &config = m.masters[0].configs[2];
        config.sdos.push_back({0x8000, 1, false, std::vector<uint8_t>(2000, 0x5a)});
        SimConfigIdn idn;
        idn.idn = 0x20;
        idn.data.assign(1500, 0xa5);
        config.idns.push_back(idn);
    });
    MasterDevice device(0);
    device.open(MasterDevice::ReadOnly);

    ec_ioctl_config_sdo_t sdo;
    device.getConfigSdo(&sdo, 2, 1);
    // Must stop the test on a mismatch, because the next statement reads sdo.size bytes from the
    // record and a larger size would run past its end. The same holds for the IDN below.
    ASSERT_EQ(sdo.size, kConfigDataCapacity);
    const std::vector<uint8_t> sdoBytes(sdo.data, sdo.data + sdo.size);
    EXPECT_EQ(sdoBytes, std::vector<uint8_t>(kConfigDataCapacity, 0x5a));

    ec_ioctl_config_idn_t idn;
    device.getConfigIdn(&idn, 2, 0);
    ASSERT_EQ(idn.size, kConfigDataCapacity);
    const std::vector<uint8_t> idnBytes(idn.data, idn.data + idn.size);
    EXPECT_EQ(idnBytes, std::vector<uint8_t>(kConfigDataCapacity, 0xa5));

    // Sizes within the record are answered as they are.
    device.getConfigSdo(&sdo, 2, 0);
    EXPECT_EQ(sdo.size, 1u);
}

// Uploading 0x5555 and downloading to 0x6041 are refused with different codes, which shows that
// abortCode comes from the module's answer and is not a constant. The message text itself does not
// contain the code, so callers have to read the field.
TEST_F(MasterDeviceTest, SdoAbortCarriesItsCode)
{
    MasterDevice device(0);
    device.open(MasterDevice::ReadWrite);
    uint8_t buffer[4] = {};
    ec_ioctl_slave_sdo_upload_t upload{2, 0x5555, 0, sizeof buffer, buffer, 0, 0};
    try {
        device.sdoUpload(&upload);
        // Reached when the call returns normally. An exception of another type is not caught here
        // and fails the test as well.
        FAIL() << "no abort";
    } catch (const MasterDeviceSdoAbortException &e) {
        EXPECT_EQ(e.abortCode, 0x06020000u);
        EXPECT_STREQ(e.what(), "SDO transfer aborted.");
    }

    ec_ioctl_slave_sdo_download_t download{2, 0x6041, 0, 0, 2, buffer, 0};
    try {
        device.sdoDownload(&download);
        FAIL() << "no abort";
    } catch (const MasterDeviceSdoAbortException &e) {
        EXPECT_EQ(e.abortCode, 0x06010002u);
    }
}

TEST_F(MasterDeviceTest, RefusedTransferWithoutCodeIsAPlainDeviceFailure)
{
    MasterDevice device(0);
    device.open(MasterDevice::ReadWrite);
    uint8_t buffer[4] = {};
    // The two special types are caught ahead of MasterDeviceException, so the system text comes
    // back only for a plain device failure. The explicit std::string return type is needed: a
    // deduced const char pointer would outlive the exception that owns the text.
    const auto plainFailure = [](const std::function<void()> &fn) -> std::string {
        try {
            fn();
        } catch (const MasterDeviceSdoAbortException &) {
            return "abort";
        } catch (const MasterDeviceSoeException &) {
            return "soe";
        } catch (const MasterDeviceException &e) {
            return e.what();
        }
        return "";
    };

    // EIO with code 0 is a refusal without an abort code. It must surface as an ordinary failure,
    // not as an abort carrying the code 0.
    sim->injectFault(SimFault::refusing(master_request::sdoUpload, EIO, 0));
    ec_ioctl_slave_sdo_upload_t upload{2, 0x6040, 0, sizeof buffer, buffer, 0, 0};
    EXPECT_EQ(plainFailure([&] { device.sdoUpload(&upload); }), "Failed to upload SDO: Input/output error");

    sim->injectFault(SimFault::refusing(master_request::sdoDownload, EIO, 0));
    ec_ioctl_slave_sdo_download_t download{2, 0x6040, 0, 0, 2, buffer, 0};
    EXPECT_EQ(plainFailure([&] { device.sdoDownload(&download); }), "Failed to download SDO: Input/output error");

    // A code with another errno is not an abort either.
    sim->injectFault(SimFault::refusing(master_request::sdoUpload, ETIMEDOUT, 0x05040000));
    EXPECT_EQ(plainFailure([&] { device.sdoUpload(&upload); }), "Failed to upload SDO: Connection timed out");

    sim->injectFault(SimFault::refusing(master_request::readSoe, EIO, 0));
    ec_ioctl_slave_soe_read_t soe{2, 0, 0x11, sizeof buffer, buffer, 0, 0};
    EXPECT_EQ(plainFailure([&] { device.readSoe(&soe); }), "Failed to read IDN: Input/output error");
}

// A refused IDN transfer has its own exception type with an errorCode field. The handler takes
// that type alone, so a plain MasterDeviceException would escape and fail the test.
TEST_F(MasterDeviceTest, SoeErrorCarriesItsCode)
{
    MasterDevice device(0);
    device.open(MasterDevice::ReadWrite);
    uint8_t buffer[8] = {};
    ec_ioctl_slave_soe_write_t write{2, 0, 0x7777, 2, buffer, 0};
    try {
        device.writeSoe(&write);
        FAIL() << "no SoE error";
    } catch (const MasterDeviceSoeException &e) {
        EXPECT_EQ(e.errorCode, 0x1001);
        EXPECT_STREQ(e.what(), "SoE transfer aborted.");
    }
}

TEST_F(MasterDeviceTest, RecordsLeaveWithEveryByteDefined)
{
    MasterDevice device(0);
    device.open(MasterDevice::ReadWrite);

    ec_ioctl_slave_t slave;
    // The 0xaa fill makes visible any byte the method forgets to set: it would show up in the
    // logged record instead of the expected zero.
    std::memset(&slave, 0xaa, sizeof slave);
    device.getSlave(&slave, 1);
    ec_ioctl_config_pdo_entry_t entry;
    std::memset(&entry, 0xaa, sizeof entry);
    device.getConfigPdoEntry(&entry, 1, 1, 0, 3);
    device.requestState(2, AlSafeop);

    std::vector<std::vector<uint8_t>> sent;
    // The log holds the record as it was sent, before the answer was written over it. The
    // getModule request made by open is skipped, which leaves one entry for each of the three
    // calls above.
    for (const SimLogEntry &logged : sim->log()) {
        if (logged.kind == SimLogEntry::Request && logged.request != master_request::getModule)
            sent.push_back(logged.record);
    }
    ASSERT_EQ(sent.size(), 3u);

    std::vector<uint8_t> slaveRequest(sizeof(ec_ioctl_slave_t), 0);
    // The position is checked by its lowest byte, so the expected bytes assume a little-endian
    // host. The same holds for the other two records.
    slaveRequest[0] = 1;
    EXPECT_EQ(sent[0], slaveRequest);

    std::vector<uint8_t> entryRequest(sizeof(ec_ioctl_config_pdo_entry_t), 0);
    entryRequest[0] = 1;   // config_index
    entryRequest[4] = 1;   // sync_index
    entryRequest[8] = 3;   // entry_position; pdo_position 0 and the gaps between stay zero
    EXPECT_EQ(sent[1], entryRequest);

    // Slave position 2 takes two bytes, low byte first, followed by the state and a zero byte. The
    // extra parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ(sent[2], (std::vector<uint8_t>{2, 0, AlSafeop, 0}));
    // The answer has replaced the 0xaa fill: entry position 3 is subindex 4 of object 0x6000.
    EXPECT_EQ(entry.index, 0x6000);
    EXPECT_EQ(entry.subindex, 4);
}

// The module is made to claim 4096 bytes for each transfer, and the device must cut that down to
// the size given in the record. Otherwise a caller copying data_size bytes would read beyond its
// buffer.
TEST_F(MasterDeviceTest, AnsweredDataSizeNeverExceedsTheBuffer)
{
    MasterDevice device(0);
    device.open(MasterDevice::ReadWrite);
    uint8_t buffer[64] = {};

    sim->injectFault(SimFault::answeringSize(master_request::sdoUpload, 4096));
    ec_ioctl_slave_sdo_upload_t upload{2, 0x6041, 0, 4, buffer, 0, 0};
    device.sdoUpload(&upload);
    EXPECT_EQ(upload.data_size, 4u);

    sim->injectFault(SimFault::answeringSize(master_request::readFoe, 4096));
    ec_ioctl_slave_foe_t foe{};
    foe.slave_position = 2;
    // Half of the real array, so the expected 32 can only come from the record's own size field.
    foe.buffer_size = 32;
    foe.buffer = buffer;
    setRecordText(foe.file_name, "firmware.bin");
    device.readFoe(&foe);
    EXPECT_EQ(foe.data_size, 32u);

    sim->injectFault(SimFault::answeringSize(master_request::readSoe, 4096));
    ec_ioctl_slave_soe_read_t soe{2, 0, 0x30, 16, buffer, 0, 0};
    device.readSoe(&soe);
    EXPECT_EQ(soe.data_size, 16u);

    // An honest short answer stays as it is.
    ec_ioctl_slave_sdo_upload_t shortUpload{2, 0x6041, 0, sizeof buffer, buffer, 0, 0};
    device.sdoUpload(&shortUpload);
    EXPECT_EQ(shortUpload.data_size, 2u);
}

// The read-only device is refused both commands. The final rescan count of 1 shows that the
// refused rescan had no effect on the master and that the later one was carried out once.
TEST_F(MasterDeviceTest, DebugLevelAndRescanTravelAsTheArgument)
{
    {
        MasterDevice device(0);
        device.open(MasterDevice::ReadOnly);
        EXPECT_EQ(failure([&] { device.setDebug(2); }), "Failed to set debug level: Operation not permitted");
        EXPECT_EQ(failure([&] { device.rescan(); }), "Failed to command rescan: Operation not permitted");
    }
    MasterDevice device(0);
    device.open(MasterDevice::ReadWrite);
    device.setDebug(2);
    device.rescan();
    const SimMaster master = sim->snapshot().masters[0];
    EXPECT_EQ(master.debugLevel, 2u);
    EXPECT_EQ(master.rescans, 1u);
}

// Constructing a device does not open it, so a request without open fails as it does after a
// close.
TEST_F(MasterDeviceTest, RequestsOnAClosedDeviceFail)
{
    MasterDevice device(0);
    ec_ioctl_master_t master;
    EXPECT_EQ(failure([&] { device.getMaster(&master); }), "Failed to get master information: Bad file descriptor");
}

TEST_F(MasterDeviceTest, OpensAndClosesBalanceOnEveryPath)
{
    // The device lives inside the try block, so an exception destroys it before the handler runs.
    // Any descriptor still open at that point has to be closed by the destructor.
    const auto attempt = [](const std::function<void(MasterDevice &)> &fn, unsigned index = 0) {
        try {
            MasterDevice device(index);
            fn(device);
        } catch (const MasterDeviceException &) {
        }
    };
    attempt([](MasterDevice &d) { d.open(MasterDevice::ReadOnly); });
    attempt([](MasterDevice &d) { d.open(MasterDevice::ReadOnly); }, 7);
    attempt([](MasterDevice &d) {
        d.open(MasterDevice::ReadOnly);
        ec_ioctl_slave_t slave;
        d.getSlave(&slave, 40);
    });
    sim->injectFault(SimFault::failing(master_request::getModule, EIO));
    attempt([](MasterDevice &d) { d.open(MasterDevice::ReadWrite); });
    // Comes last because an edit stays in force, unlike a fault, and would make later opens fail
    // too.
    sim->edit([](SimModule &m) { m.versionMagic = 29; });
    attempt([](MasterDevice &d) { d.open(MasterDevice::ReadWrite); });

    EXPECT_EQ(sim->openDescriptors(), 0u);
    // Of the five attempts, the one on master 7 fails to open and the other four succeed, so four
    // closes are due. In the last two attempts open closes the device itself, and zero failed
    // closes shows that the destructor did not close it again.
    EXPECT_EQ(count(SimLogEntry::Open), 4u);
    EXPECT_EQ(count(SimLogEntry::Open, false), 1u);
    EXPECT_EQ(count(SimLogEntry::Close), 4u);
    EXPECT_EQ(count(SimLogEntry::Close, false), 0u);
}

}  // namespace
