// The simulated master: the bus it answers, its refusals, faults and logging, driven through MasterDevice.
#include "ecatserver/MasterDevice.h"
#include "ecatserver/SiiCrc.h"
#include "ecatserver/SimulatedMaster.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <thread>

namespace {

// Runs requests through a MasterDevice against a simulated bus and checks both the answers and the
// state they leave. Each test gets its own bus: the fixture installs it as the backend, then
// creates the device and opens it for writing. Tests send requests through device and use sim to
// edit the bus, inject faults, or read the log and a snapshot. The SDO helpers address slave 2 and
// turn abort exceptions into codes that can be compared. The last test works without the fixture,
// because it checks how a backend is chosen when none is installed.
class SimulatedMasterTest : public ::testing::Test {
protected:
    // Static because it runs as the initializer of sim, while the fixture is still being
    // constructed.
    static std::shared_ptr<SimulatedMaster> installed()
    {
        auto simulated = std::make_shared<SimulatedMaster>(defaultSimulatedBus());
        setMasterBackend(simulated);
        return simulated;
    }

    void SetUp() override { device.open(MasterDevice::ReadWrite); }
    // Runs before the members are destroyed, so device outlives the registration; sim still holds
    // the simulated master until device is gone, since members are destroyed in reverse order.
    void TearDown() override { setMasterBackend(nullptr); }

    /// Uploads an entry of the drive; the bytes, or the abort code as a failure.
    std::vector<uint8_t> upload(uint16_t index, uint8_t subindex)
    {
        // The request reports the real length in data_size, which starts at 0; only that part of
        // the buffer is returned.
        uint8_t buffer[256];
        ec_ioctl_slave_sdo_upload_t request{2, index, subindex, sizeof buffer, buffer, 0, 0};
        device.sdoUpload(&request);
        return std::vector<uint8_t>(buffer, buffer + request.data_size);
    }

    /// Downloads to an entry of the drive; the abort code, 0 when it was taken.
    uint32_t download(uint16_t index, uint8_t subindex, std::vector<uint8_t> data, bool complete = false)
    {
        ec_ioctl_slave_sdo_download_t request{
            2, index, subindex, static_cast<uint8_t>(complete), static_cast<uint32_t>(data.size()), data.data(), 0};
        // Only an SDO abort becomes a return value. Any other exception escapes and fails the
        // test, so it cannot pass for an abort code.
        try {
            device.sdoDownload(&request);
        } catch (const MasterDeviceSdoAbortException &e) {
            return e.abortCode;
        }
        return 0;
    }

    // The counterpart of download for reads: 0 means the upload succeeded and its bytes were
    // dropped.
    uint32_t uploadAbort(uint16_t index, uint8_t subindex)
    {
        try {
            upload(index, subindex);
        } catch (const MasterDeviceSdoAbortException &e) {
            return e.abortCode;
        }
        return 0;
    }

    std::shared_ptr<SimulatedMaster> sim = installed();   // before the device, which takes the backend
    MasterDevice device{0};
};

TEST_F(SimulatedMasterTest, DefaultBusIsConsistent)
{
    ec_ioctl_master_t master;
    device.getMaster(&master);
    // An assertion that stops the test, because the loops below take their range from this count.
    ASSERT_EQ(master.slave_count, 3u);
    EXPECT_EQ(master.config_count, 3u);
    EXPECT_EQ(master.domain_count, 1u);
    EXPECT_EQ(master.phase, 2);

    for (uint16_t position = 0; position < master.slave_count; ++position) {
        ec_ioctl_slave_t slave;
        device.getSlave(&slave, position);
        EXPECT_EQ(slave.position, position);
        EXPECT_EQ(slave.al_state, AlOp);
        // Port 0 leads back towards the master: slave 2 names 1, slave 1 names 0, and slave 0 has
        // no slave before it, which reads 0xffff.
        EXPECT_EQ(slave.ports[0].next_slave, position == 0 ? 0xffff : position - 1);
        for (uint8_t s = 0; s < slave.sync_count; ++s) {
            ec_ioctl_slave_sync_t sync;
            device.getSync(&sync, position, s);
            for (uint8_t p = 0; p < sync.pdo_count; ++p) {
                ec_ioctl_slave_sync_pdo_t pdo;
                device.getPdo(&pdo, position, s, p);
                for (uint8_t e = 0; e < pdo.entry_count; ++e) {
                    ec_ioctl_slave_sync_pdo_entry_t entry;
                    device.getPdoEntry(&entry, position, s, p, e);
                    EXPECT_NE(entry.bit_length, 0);
                }
            }
        }
    }

    // Every configuration is attached to the slave of its position, and its PDOs can be read.
    for (uint32_t c = 0; c < master.config_count; ++c) {
        ec_ioctl_config_t config;
        device.getConfig(&config, c);
        EXPECT_EQ(config.slave_position, static_cast<int32_t>(config.position));
        for (uint8_t s = 0; s < 16; ++s) {
            for (uint16_t p = 0; p < config.syncs[s].pdo_count; ++p) {
                ec_ioctl_config_pdo_t pdo;
                device.getConfigPdo(&pdo, c, s, p);
                ec_ioctl_config_pdo_entry_t entry;
                // Reading the last entry shows that entry_count matches what is stored. A PDO
                // without entries would turn the position into 255.
                device.getConfigPdoEntry(&entry, c, s, p, static_cast<uint8_t>(pdo.entry_count - 1));
            }
        }
    }
    ec_ioctl_config_sdo_t sdo;
    device.getConfigSdo(&sdo, 2, 0);
    EXPECT_EQ(sdo.index, 0x6060);
    EXPECT_EQ(sdo.size, 1u);
    EXPECT_EQ(sdo.data[0], 8);

    // Every FMMU lies inside its domain's data.
    ec_ioctl_domain_t domain;
    device.getDomain(&domain, 0);
    EXPECT_EQ(domain.working_counter, domain.expected_working_counter);
    for (uint32_t f = 0; f < domain.fmmu_count; ++f) {
        ec_ioctl_domain_fmmu_t fmmu;
        device.getFmmu(&fmmu, 0, f);
        // Subtracting the base turns the logical address into an offset in the domain, so offset
        // plus size may reach data_size but not pass it.
        EXPECT_LE(fmmu.logical_address - domain.logical_base_address + fmmu.data_size, domain.data_size);
    }
    // Changed after getDomain, so getData must read the bytes as they are now.
    sim->edit([](SimModule &m) { m.masters[0].domains[0].data[9] = 0x5a; });
    std::vector<uint8_t> data(domain.data_size);
    ec_ioctl_domain_data_t request;
    device.getData(&request, 0, domain.data_size, data.data());
    EXPECT_EQ(data[9], 0x5a);
}

TEST_F(SimulatedMasterTest, SiiImagesAreValid)
{
    // A fixed expected value tests the checksum function itself, since the loop below uses it as
    // the measure for the images.
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(calcSiiCrc(abc, 3), 0x74);

    for (uint16_t position = 0; position < 3; ++position) {
        ec_ioctl_slave_t slave;
        device.getSlave(&slave, position);
        // The category walk starts at word 64, so there must be something behind it.
        ASSERT_GT(slave.sii_nwords, 64u);
        std::vector<uint16_t> words(slave.sii_nwords);
        ec_ioctl_slave_sii_t sii{position, 0, slave.sii_nwords, words.data()};
        device.readSii(&sii);

        // The checksum covers the 14 bytes of words 0 to 6 and sits in the low byte of word 7.
        uint8_t head[14];
        std::memcpy(head, words.data(), sizeof head);
        EXPECT_EQ(words[7] & 0xff, calcSiiCrc(head, sizeof head));
        EXPECT_EQ(words[8] | (words[9] << 16), static_cast<int>(slave.vendor_id));
        // Each category is a type word, a length in words, and its data. One at 64 with length 10
        // puts the next at 64 + 2 + 10 = 76. The walk must land exactly on the 0xffff that ends
        // the image; a wrong length would miss it.
        std::size_t at = 64;
        while (at < words.size() && words[at] != 0xffff)
            at += 2 + words[at + 1];
        EXPECT_EQ(at, words.size() - 1);
    }
}

TEST_F(SimulatedMasterTest, WriteRequestsNeedADescriptorOpenedForWriting)
{
    const int readOnly = sim->open("/dev/EtherCAT0", O_RDONLY);
    const int readWrite = sim->open("/dev/EtherCAT0", O_RDWR);
    for (const MasterRequestInfo &info : kMasterRequests) {
        SCOPED_TRACE(info.operation);
        std::vector<uint8_t> record(info.recordSize + 1, 0);
        // Requests that carry no record get 0 as their argument instead of a pointer.
        const unsigned long argument = info.recordSize ? reinterpret_cast<unsigned long>(record.data()) : 0;
        // A successful call need not touch errno, so a value left by the previous request has to
        // be cleared first.
        errno = 0;
        const int result = sim->request(readOnly, info.value, argument);
        if (info.needsWrite) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(errno, EPERM);
        } else {
            // The zeroed record may well be refused for its contents; what matters is that the
            // reason is not the read-only descriptor.
            EXPECT_TRUE(result == 0 || errno != EPERM);
        }
        errno = 0;
        sim->request(readWrite, info.value, argument);
        EXPECT_NE(errno, EPERM);
    }
    // A number that is no known request gives ENOTTY, not the EPERM of a write request on a
    // read-only descriptor.
    EXPECT_EQ(sim->request(readOnly, 0x0000a41e, 0), -1);
    EXPECT_EQ(errno, ENOTTY);
    EXPECT_EQ(sim->close(readOnly), 0);
    // The second close of the same descriptor must fail, which shows that the first one released
    // it.
    EXPECT_EQ(sim->close(readOnly), -1);
    EXPECT_EQ(errno, EBADF);
    sim->close(readWrite);
    // The device number must be present and must end the path, so neither a bare prefix nor a
    // trailing letter opens master 0.
    EXPECT_EQ(sim->open("/dev/EtherCAT", O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(sim->open("/dev/EtherCAT0x", O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(SimulatedMasterTest, OutOfRangeItemsAnswerInvalidArgument)
{
    ec_ioctl_slave_sync_t sync;
    ec_ioctl_slave_sync_pdo_t pdo;
    ec_ioctl_slave_sync_pdo_entry_t entry;
    ec_ioctl_slave_sdo_t sdo;
    ec_ioctl_slave_sdo_entry_t sdoEntry;
    ec_ioctl_config_t config;
    ec_ioctl_config_pdo_t configPdo;
    ec_ioctl_config_sdo_t configSdo;
    ec_ioctl_config_idn_t configIdn;
    ec_ioctl_domain_fmmu_t fmmu;
    ec_ioctl_eoe_handler_t eoe;
    uint8_t buffer[16];
    // Four bytes from 0xfffe end at 0x10002. Computed in 16 bits that end would wrap to 2 and look
    // valid; the SII request below uses the same numbers.
    ec_ioctl_slave_reg_t reg{2, 0, 0xfffe, 4, buffer};
    uint16_t words[4];
    ec_ioctl_slave_sii_t sii{2, 0xfffe, 4, words};
    // Several rows sit just past the end: slave 3 and configuration 3 on a bus with three of each,
    // subindex 5 where the highest is 4, and sync manager 16 where the last is 15.
    const std::function<void()> calls[] = {
        [&] { device.getSync(&sync, 1, 2); },
        [&] { device.getSync(&sync, 3, 0); },
        [&] { device.getPdo(&pdo, 1, 0, 1); },
        [&] { device.getPdoEntry(&entry, 1, 0, 0, 8); },
        [&] { device.getSdo(&sdo, 2, 200); },
        [&] { device.getSdoEntry(&sdoEntry, 2, 0x1018, 5); },
        [&] { device.getSdoEntry(&sdoEntry, 2, 0x5555, 0); },
        [&] { device.getSdoEntry(&sdoEntry, 2, -200, 0); },
        [&] { device.getConfig(&config, 3); },
        [&] { device.getConfigPdo(&configPdo, 1, 16, 0); },
        [&] { device.getConfigSdo(&configSdo, 2, 1); },
        [&] { device.getConfigIdn(&configIdn, 2, 0); },
        [&] { device.getFmmu(&fmmu, 0, 4); },
        [&] { device.getEoeHandler(&eoe, 0); },
        [&] { device.readReg(&reg); },
        [&] { device.readSii(&sii); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        try {
            calls[i]();
            // Records the failure without leaving the loop, so the remaining calls still run; the
            // trace gives the index of the one that was accepted.
            ADD_FAILURE() << "accepted";
        } catch (const MasterDeviceException &e) {
            EXPECT_NE(std::string(e.what()).find(": Invalid argument"), std::string::npos) << e.what();
        }
    }
}

TEST_F(SimulatedMasterTest, SdoEntriesAreFoundByIndexOrByPosition)
{
    ec_ioctl_slave_sdo_t sdo;
    device.getSdo(&sdo, 2, 2);
    EXPECT_EQ(sdo.sdo_index, 0x1018);
    EXPECT_EQ(sdo.max_subindex, 4);

    ec_ioctl_slave_sdo_entry_t byIndex, byPosition, first;
    // A positive number is an object index, while zero or a negative one is a position in the
    // dictionary with its sign turned: -2 is the third object, here 0x1018, and 0 is the first.
    device.getSdoEntry(&byIndex, 2, 0x1018, 2);
    device.getSdoEntry(&byPosition, 2, -2, 2);
    device.getSdoEntry(&first, 2, 0, 0);
    EXPECT_EQ(byIndex.data_type, 0x0007);
    EXPECT_EQ(byIndex.bit_length, 32);
    // The comparison starts at data_type because the request fields before it differ, 0x1018
    // against -2.
    EXPECT_EQ(std::memcmp(&byIndex.data_type, &byPosition.data_type, 10), 0);
    EXPECT_STREQ(first.description, "Device type");
}

TEST_F(SimulatedMasterTest, SdoTransfersFollowTheDictionary)
{
    // Values travel low byte first, so these bytes are 0xfffe.
    EXPECT_EQ(upload(0x2002, 0), (std::vector<uint8_t>{0xfe, 0xff}));
    EXPECT_EQ(upload(0x1008, 0).size(), 8u);

    EXPECT_EQ(download(0x607a, 0, {1, 2, 3, 4}), 0u);
    EXPECT_EQ(upload(0x607a, 0), (std::vector<uint8_t>{1, 2, 3, 4}));

    // The rows cover data too long and too short for a four-byte object, a read-only object, a
    // missing object and a missing subindex, each with its own CoE abort code.
    const struct {
        uint16_t index;
        uint8_t subindex;
        std::vector<uint8_t> data;
        uint32_t abort;
    } refused[] = {
        {0x607a, 0, {1, 2, 3, 4, 5}, 0x06070012},
        {0x607a, 0, {1, 2}, 0x06070013},
        {0x6041, 0, {1, 2}, 0x06010002},
        {0x5555, 0, {1}, 0x06020000},
        {0x1018, 9, {1}, 0x06090011},
    };
    for (const auto &row : refused)
        EXPECT_EQ(download(row.index, row.subindex, row.data), row.abort) << std::hex << row.index;
    // The object still holds the earlier value, so a refused download must not store part of its
    // data.
    EXPECT_EQ(upload(0x607a, 0), (std::vector<uint8_t>{1, 2, 3, 4}));

    // 0x2003 can be written but not read, which has a different code from the missing subindex on
    // the next line.
    EXPECT_EQ(uploadAbort(0x2003, 0), 0x06010001u);
    EXPECT_EQ(uploadAbort(0x1018, 7), 0x06090011u);

    // Without a running mailbox (INIT) the slave refuses every transfer.
    device.requestState(2, AlInit);
    EXPECT_EQ(uploadAbort(0x1000, 0), 0x08000022u);
}

TEST_F(SimulatedMasterTest, CompleteAccessWritesTheWholeObjectOrNothing)
{
    // Object 2 in the dictionary is 0x1018. Its entries are opened for writing first, so that the
    // download is judged by its length and not by access rights.
    sim->edit([](SimModule &m) {
        for (SimSdoEntry &entry : m.masters[0].slaves[2].sdos[2].entries)
            entry.writeAccess = {{1, 1, 1}};
    });
    // The layout is one byte for subindex 0 and then four values of four bytes, 1 + 4 * 4 = 17.
    // Subindex 1 takes bytes 1 to 4 and subindex 4 takes bytes 13 to 16, so 0x44 is the top byte
    // of the last value.
    std::vector<uint8_t> object(17, 0);
    object[0] = 4;
    object[1] = 0x11;
    object[16] = 0x44;
    EXPECT_EQ(download(0x1018, 0, object, true), 0u);
    EXPECT_EQ(upload(0x1018, 1), (std::vector<uint8_t>{0x11, 0, 0, 0}));
    EXPECT_EQ(upload(0x1018, 4), (std::vector<uint8_t>{0, 0, 0, 0x44}));
    // With 16 bytes the last value is incomplete, and the whole transfer is refused.
    object.pop_back();
    EXPECT_EQ(download(0x1018, 0, object, true), 0x06070010u);
    EXPECT_EQ(upload(0x1018, 4), (std::vector<uint8_t>{0, 0, 0, 0x44}));
}

TEST_F(SimulatedMasterTest, RegistersSiiFoeAndSoeKeepWhatIsWritten)
{
    uint8_t counters[20] = {};
    counters[0] = 7;
    counters[9] = 3;
    ec_ioctl_slave_reg_t write{1, 0, 0x0300, sizeof counters, counters};
    device.writeReg(&write);
    uint8_t read[20] = {};
    ec_ioctl_slave_reg_t readBack{1, 0, 0x0300, sizeof read, read};
    device.readReg(&readBack);
    EXPECT_EQ(std::memcmp(read, counters, sizeof read), 0);

    uint16_t head[8] = {};
    ec_ioctl_slave_sii_t sii{1, 0, 8, head};
    device.readSii(&sii);
    // Word 4 holds the alias. The slave information must show the new one, so a write to the SII
    // has to reach more than the stored image.
    head[4] = 0x1234;
    device.writeSii(&sii);
    ec_ioctl_slave_t slave;
    device.getSlave(&slave, 1);
    EXPECT_EQ(slave.alias, 0x1234);

    const std::string payload = "new firmware";
    ec_ioctl_slave_foe_t foe{};
    foe.slave_position = 2;
    foe.buffer_size = static_cast<uint32_t>(payload.size());
    // The cast is needed because the record has one non-const buffer for both directions; the read
    // further down fills it.
    foe.buffer = reinterpret_cast<uint8_t *>(const_cast<char *>(payload.data()));
    setRecordText(foe.file_name, "update.bin");
    device.writeFoe(&foe);
    EXPECT_EQ(sim->snapshot().masters[0].slaves[2].files.at("update.bin"),
              std::vector<uint8_t>(payload.begin(), payload.end()));

    foe.password = 99;
    EXPECT_THROW(device.writeFoe(&foe), MasterDeviceException);
    // The call throws, yet the result and error code are still filled into the caller's record,
    // and callers read the reason there.
    EXPECT_EQ(foe.result, 8u);
    EXPECT_EQ(foe.error_code, 0x8002u);
    // Cleared so that the next refusal comes from the missing file, 0x8001, and not from the
    // password, 0x8002.
    foe.password = 0;
    setRecordText(foe.file_name, "missing.bin");
    uint8_t buffer[64];
    foe.buffer = buffer;
    foe.buffer_size = sizeof buffer;
    EXPECT_THROW(device.readFoe(&foe), MasterDeviceException);
    EXPECT_EQ(foe.error_code, 0x8001u);

    const uint8_t value[2] = {0x34, 0x12};
    ec_ioctl_slave_soe_write_t soeWrite{2, 0, 0x11, 2, value, 0};
    device.writeSoe(&soeWrite);
    // The buffer offers 64 bytes, but data_size must report the two that were written.
    ec_ioctl_slave_soe_read_t soeRead{2, 0, 0x11, sizeof buffer, buffer, 0, 0};
    device.readSoe(&soeRead);
    EXPECT_EQ(soeRead.data_size, 2u);
    EXPECT_EQ(buffer[1], 0x12);
}

TEST_F(SimulatedMasterTest, FaultFiresOnItsCallOnly)
{
    // The 2 counts calls from the injection on: the first getSlave passes, the second throws, and
    // the third passes again because the fault is used up.
    sim->injectFault(SimFault::failing(master_request::getSlave, ETIMEDOUT, 2));
    ec_ioctl_slave_t slave;
    device.getSlave(&slave, 0);
    EXPECT_THROW(device.getSlave(&slave, 0), MasterDeviceException);
    device.getSlave(&slave, 0);

    SimFault foeFault = SimFault::refusing(master_request::writeFoe, EIO, 0x8003);
    foeFault.foeResult = 8;
    sim->injectFault(foeFault);
    uint8_t byte = 0;
    ec_ioctl_slave_foe_t foe{};
    foe.slave_position = 2;
    foe.buffer_size = 1;
    foe.buffer = &byte;
    setRecordText(foe.file_name, "a");
    EXPECT_THROW(device.writeFoe(&foe), MasterDeviceException);
    EXPECT_EQ(foe.result, 8u);
    EXPECT_EQ(foe.error_code, 0x8003u);
    // The same write is now accepted, which shows that the refusal came from the fault and not
    // from the record.
    device.writeFoe(&foe);

    // This fault is removed before any call meets it, so the getMaster below must not throw.
    sim->injectFault(SimFault::failing(master_request::getMaster, EIO));
    sim->clearFaults();
    ec_ioctl_master_t master;
    device.getMaster(&master);
}

TEST_F(SimulatedMasterTest, ServesManyThreadsAtOnce)
{
    // Drops the entries made when the fixture opened its device, which would upset the exact count
    // at the end.
    sim->clearLog();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 100; ++i) {
                // An exception leaving a thread function would terminate the whole program, so
                // failures are counted here and checked after the join.
                try {
                    // Every pass has its own device, whose destructor closes the descriptor. Odd
                    // passes open for writing because they also download.
                    MasterDevice own(0);
                    own.open(i % 2 ? MasterDevice::ReadWrite : MasterDevice::ReadOnly);
                    ec_ioctl_slave_t slave;
                    own.getSlave(&slave, static_cast<unsigned short>(i % 3));
                    if (i % 2) {
                        uint8_t value[4] = {static_cast<uint8_t>(t), static_cast<uint8_t>(i), 0, 0};
                        ec_ioctl_slave_sdo_download_t request{2, 0x607a, 0, 0, 4, value, 0};
                        own.sdoDownload(&request);
                    }
                } catch (const std::exception &) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(sim->openDescriptors(), 1u);   // the fixture's own device
    // Per device: open, module, slave, (download), close.
    EXPECT_EQ(sim->log().size(), 8u * (100 * 4 + 50));
}

TEST_F(SimulatedMasterTest, LogKeepsTheLatestEntries)
{
    ec_ioctl_slave_t slave;
    for (std::size_t i = 0; i < SimulatedMaster::kLogCapacity + 5; ++i)
        device.getSlave(&slave, static_cast<unsigned short>(i % 3));
    const std::vector<SimLogEntry> log = sim->log();
    ASSERT_EQ(log.size(), SimulatedMaster::kLogCapacity);
    // The last pass has i = kLogCapacity + 4, and the record begins with the slave position, so
    // its first byte is that number modulo 3.
    EXPECT_EQ(log.back().record[0], (SimulatedMaster::kLogCapacity + 4) % 3);
    // The oldest remaining entry is already a getSlave, so those from opening the device were
    // pushed out.
    EXPECT_EQ(log.front().request, master_request::getSlave);
}

TEST(MasterBackendChoice, EnvironmentSelectsTheSimulatedMaster)
{
    // An installed backend would be used as it is, so it is removed to let the variable decide.
    setMasterBackend(nullptr);
    ASSERT_EQ(setenv(kSimulationVariable, "1", 1), 0);
    {
        MasterDevice device(0);
        device.open(MasterDevice::ReadOnly);
        ec_ioctl_master_t master;
        device.getMaster(&master);
        EXPECT_EQ(master.slave_count, 3u);
    }
    // The block above has ended, so its device must have closed its descriptor on the simulated
    // master shared by the process.
    EXPECT_EQ(processSimulatedMaster()->openDescriptors(), 0u);

    // "0" counts as off, not merely as set. The open then goes to the real device, so this check
    // expects a machine without an EtherCAT master.
    ASSERT_EQ(setenv(kSimulationVariable, "0", 1), 0);
    MasterDevice real(0);
    EXPECT_THROW(real.open(MasterDevice::ReadOnly), MasterDeviceException);
    // The variable belongs to the whole process and would otherwise affect tests that run later.
    unsetenv(kSimulationVariable);
}

}  // namespace
