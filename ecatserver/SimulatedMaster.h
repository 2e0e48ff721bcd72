// A simulated EtherCAT master module behind the MasterBackend seam.
//
// It answers the master module's requests from a model of masters, slaves, slave configurations and
// domains held in memory: identity, ports and AL states of the slaves, sync managers with their PDOs
// and entries, an SDO dictionary with values and access rights, register space, SII image, FoE file
// store and SoE IDNs.  Descriptors remember whether they were opened for writing; a write request on
// a read-only descriptor answers EPERM, a position or index out of range EINVAL, an open of a master
// that does not exist ENOENT, a null buffer address for bytes to move EFAULT, and a refused SDO
// transfer EIO with its abort code.  Every open, request
// and close is logged, and faults can be injected.  All operations are thread-safe.
#pragma once

#include "ecatserver/MasterBackend.h"
#include "ecatserver/MasterRequests.h"

#include <array>
#include <deque>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct SimPdoEntry {
    uint16_t index = 0;
    uint8_t subindex = 0;
    uint8_t bitLength = 0;
    std::string name;
};

struct SimPdo {
    uint16_t index = 0;
    std::string name;
    std::vector<SimPdoEntry> entries;
};

/// A sync manager of a slave as the slave describes it.
struct SimSync {
    uint16_t physicalStartAddress = 0;
    uint16_t defaultSize = 0;
    uint8_t controlRegister = 0;
    uint8_t enable = 1;
    std::vector<SimPdo> pdos;
};

/// AL states of the EtherCAT state machine.
enum SimAlState : uint8_t { AlInit = 1, AlPreop = 2, AlBoot = 3, AlSafeop = 4, AlOp = 8 };

/// Whether a value is one of the five states a slave can be asked for and reach.
constexpr bool isSimAlState(unsigned state)
{
    return state == AlInit || state == AlPreop || state == AlBoot || state == AlSafeop || state == AlOp;
}

struct SimSdoEntry {
    uint8_t subindex = 0;
    uint16_t dataType = 0;   // CoE data type code
    uint16_t bitLength = 0;
    std::array<uint8_t, 3> readAccess{{1, 1, 1}};   // PREOP, SAFEOP, OP
    std::array<uint8_t, 3> writeAccess{{0, 0, 0}};
    std::string description;
    std::vector<uint8_t> value;   // little-endian image of the current value
};

struct SimSdo {
    uint16_t index = 0;
    std::string name;
    std::vector<SimSdoEntry> entries;   // the largest subindex is the object's maximum subindex
};

struct SimSlave {
    /// Identity, mailboxes, ports, DC, AL state and texts.  position, sync_count, sdo_count and
    /// sii_nwords are answered from the slave's place and contents and need not be set.
    ec_ioctl_slave_t info{};
    std::vector<SimSync> syncs;
    std::vector<SimSdo> sdos;
    std::vector<uint8_t> registers = std::vector<uint8_t>(0x10000, 0);
    std::vector<uint16_t> sii;
    std::map<std::string, std::vector<uint8_t>> files;   // FoE file store
    uint32_t foePassword = 0;
    std::map<std::pair<uint8_t, uint16_t>, std::vector<uint8_t>> idns;   // SoE: (drive, IDN) -> value
};

struct SimConfigSync {
    uint32_t dir = 0;   // 1 output, 2 input
    uint32_t watchdogMode = 0;
    std::vector<SimPdo> pdos;
};

struct SimConfigSdo {
    uint16_t index = 0;
    uint8_t subindex = 0;
    bool completeAccess = false;
    std::vector<uint8_t> data;
};

struct SimConfigIdn {
    uint8_t driveNo = 0;
    uint16_t idn = 0;
    uint32_t state = AlPreop;
    std::vector<uint8_t> data;
};

struct SimConfig {
    uint16_t alias = 0;
    uint16_t position = 0;
    uint32_t vendorId = 0;
    uint32_t productCode = 0;
    std::array<SimConfigSync, 16> syncs{};
    uint16_t watchdogDivider = 0;
    uint16_t watchdogIntervals = 0;
    std::vector<SimConfigSdo> sdos;
    std::vector<SimConfigIdn> idns;
    int32_t slavePosition = -1;   // -1: no slave attached
    uint16_t dcAssignActivate = 0;
    std::array<ec_ioctl_config_dc_sync_t, 2> dcSync{};
};

struct SimFmmu {
    uint16_t configAlias = 0;
    uint16_t configPosition = 0;
    uint8_t syncIndex = 0;
    uint32_t dir = 0;   // 1 output, 2 input
    uint32_t logicalAddress = 0;
    uint32_t dataSize = 0;
};

struct SimDomain {
    uint32_t logicalBaseAddress = 0;
    uint16_t workingCounter = 0;
    uint16_t expectedWorkingCounter = 0;
    std::vector<uint8_t> data;   // process data image; its size is the domain's data size
    std::vector<SimFmmu> fmmus;
};

struct SimMaster {
    /// Phase, activity, devices, counters and rates.  The four counts are answered from the lists.
    ec_ioctl_master_t info{};
    std::vector<SimSlave> slaves;
    std::vector<SimConfig> configs;
    std::vector<SimDomain> domains;
    std::vector<ec_ioctl_eoe_handler_t> eoeHandlers;
    unsigned debugLevel = 0;
    unsigned rescans = 0;
};

struct SimModule {
    uint32_t versionMagic = kMasterInterfaceVersion;
    std::vector<SimMaster> masters;
};

/// An injected fault: the call-th next request of the given value (counting from the injection) is
/// answered with -1 and errno `error` (0: answered normally).  `code` goes into the record's abort or
/// error code field, `foeResult` into an FoE record's result; `dataSize` replaces the data size a
/// successful read answers.
struct SimFault {
    unsigned long request = 0;   // a request value, or SimulatedMaster::kOpen for the open itself
    unsigned call = 1;
    int error = 0;
    std::optional<uint32_t> code;
    std::optional<uint32_t> foeResult;
    std::optional<uint32_t> dataSize;

    /// The call-th next request fails with errno `error`.
    static SimFault failing(unsigned long request, int error, unsigned call = 1)
    {
        SimFault fault;
        fault.request = request;
        fault.error = error;
        fault.call = call;
        return fault;
    }
    /// The call-th next request fails with errno `error` and reports `code` as its abort or error code.
    static SimFault refusing(unsigned long request, int error, uint32_t code, unsigned call = 1)
    {
        SimFault fault = failing(request, error, call);
        fault.code = code;
        return fault;
    }
    /// The call-th next request succeeds but answers `dataSize` as the size it read.
    static SimFault answeringSize(unsigned long request, uint32_t dataSize, unsigned call = 1)
    {
        SimFault fault;
        fault.request = request;
        fault.call = call;
        fault.dataSize = dataSize;
        return fault;
    }
};

struct SimLogEntry {
    enum Kind { Open, Request, Close };
    Kind kind = Request;
    int fd = -1;                  // the descriptor (for Open: the one handed out, -1 on failure)
    unsigned master = 0;
    bool writable = false;        // Open: opened for reading and writing
    unsigned long request = 0;
    unsigned long argument = 0;   // the record's address, or the value for requests without a record
    std::vector<uint8_t> record;  // the record's bytes as they arrived
    int error = 0;                // errno of the answer, 0 when it succeeded
};

class SimulatedMaster : public MasterBackend {
public:
    static constexpr unsigned long kOpen = 0;
    /// The log keeps this many of the latest entries, so a long-running simulated server stays bounded.
    static constexpr std::size_t kLogCapacity = 10000;

    explicit SimulatedMaster(SimModule module);

    int open(const std::string &path, int flags) override;
    int request(int fd, unsigned long request, unsigned long argument) override;
    int close(int fd) override;

    /// Runs fn on the model under the simulator's lock, to change or inspect the bus.
    template <typename Fn>
    auto edit(Fn &&fn)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return fn(model);
    }
    SimModule snapshot() const;

    void injectFault(const SimFault &fault);
    void clearFaults();

    /// Answers every request on the bus as the state file keeps it and writes back what requests
    /// change (SimulatedState.h); an empty path keeps the bus in memory only.
    void keepStateIn(const std::string &path);

    /// The latest opens, requests and closes, oldest first.
    std::vector<SimLogEntry> log() const;
    void clearLog();
    /// Descriptors handed out and not yet closed.
    unsigned openDescriptors() const;

private:
    struct Descriptor {
        unsigned master;
        bool writable;
    };

    int answer(SimMaster &master, const MasterRequestInfo &info, unsigned long argument);
    std::optional<SimFault> takeFault(unsigned long request);

    mutable std::mutex mutex;
    SimModule model;
    std::map<int, Descriptor> descriptors;
    int nextFd = 100;
    std::vector<SimFault> faults;
    std::string statePath;
    void append(SimLogEntry entry);

    std::deque<SimLogEntry> entries;
};

/// A bus of one master with three slaves (coupler, digital I/O, servo drive with CoE, FoE and SoE),
/// their configurations and one domain, all in OP.
SimModule defaultSimulatedBus();

/// A valid SII image for a slave: the configuration and identity area with its checksum, a strings
/// category with the slave's name, and the end marker.
std::vector<uint16_t> makeSiiImage(const ec_ioctl_slave_t &info);

/// Copies a text into a fixed, zero-terminated text field.
void setRecordText(char *field, std::size_t capacity, const std::string &text);
template <std::size_t N>
void setRecordText(char (&field)[N], const std::string &text)
{
    setRecordText(field, N, text);
}

/// The simulated master that the backend choice by environment hands out; one per process.
std::shared_ptr<SimulatedMaster> processSimulatedMaster();
