/*
 * Plays an EtherCAT master device in memory: open, close and request behave like the system calls,
 * returning -1 with errno set on failure. A request is checked against its descriptor, the model
 * is refreshed from the state file if one is set, a planned fault may take effect, and otherwise
 * an answer function reads or changes the model through the caller's record. Changes are then
 * saved, or undone if saving fails. Model, descriptors, faults and log are shared state behind one
 * mutex, which the public methods take and the helpers expect to be held.
 */
#include "ecatserver/SimulatedMaster.h"

#include "ecatserver/SimulatedState.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

namespace {

// CoE abort codes travel in the record's abort_code, while the request itself fails with EIO.
constexpr uint32_t kAbortWriteOnly = 0x06010001;
constexpr uint32_t kAbortReadOnly = 0x06010002;
constexpr uint32_t kAbortNoObject = 0x06020000;
constexpr uint32_t kAbortLengthMismatch = 0x06070010;
constexpr uint32_t kAbortLengthTooHigh = 0x06070012;
constexpr uint32_t kAbortLengthTooLow = 0x06070013;
constexpr uint32_t kAbortNoSubindex = 0x06090011;
constexpr uint32_t kAbortDeviceState = 0x08000022;

// The first value goes into an FoE record's result; the three after it are error codes for its
// error_code field.
constexpr uint32_t kFoeOpcodeError = 8;
constexpr uint32_t kFoeNotFound = 0x8001;
constexpr uint32_t kFoeAccessDenied = 0x8002;
constexpr uint32_t kFoeIllegal = 0x8004;

constexpr uint16_t kSoeNoIdn = 0x1001;

constexpr uint32_t kSiiFixedWords = 64;   // the configuration and identity area before the categories

// The argument is the address of the caller's record, as with ioctl. Nothing is checked here:
// request() has already refused a null address for requests that carry a record, and Record must
// be the type that belongs to the request number.
template <typename Record>
Record &recordAt(unsigned long argument)
{
    return *reinterpret_cast<Record *>(argument);
}

/// Index of an AL state in the access-right triples (PREOP, SAFEOP, OP), or -1 without mailbox.
int accessColumn(uint8_t alState)
{
    // The mask drops the bits above the state, so a state with the error flag 0x10 set maps to the
    // same column as without it.
    switch (alState & 0x0f) {
    case AlPreop:
        return 0;
    case AlSafeop:
        return 1;
    case AlOp:
        return 2;
    default:
        return -1;
    }
}

// Strings have no fixed length, so downloadEntry exempts these types from its length check.
bool isStringType(uint16_t dataType)
{
    return dataType == 0x0009 || dataType == 0x000A || dataType == 0x000B;
}

/// The master index of a device path "/dev/EtherCAT<decimal>", or -1.
long masterOfPath(const std::string &path)
{
    static const std::string prefix = "/dev/EtherCAT";
    // At least one digit and at most nine are accepted; 999999999 still fits a 32-bit long, so the
    // sum below cannot overflow.
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size() ||
        path.size() > prefix.size() + 9)
        return -1;
    long index = 0;
    // Leading zeros are accepted, so "/dev/EtherCAT007" gives 7; a sign or any other character
    // gives -1.
    for (std::size_t i = prefix.size(); i < path.size(); ++i) {
        if (path[i] < '0' || path[i] > '9')
            return -1;
        index = index * 10 + (path[i] - '0');
    }
    return index;
}

/// The slave-side name of an FoE record: up to its terminating zero, or the whole field when it is
/// full (a name of the field's length or more travels as its first 32 bytes).
std::string foeFileName(const ec_ioctl_slave_foe_t &foe)
{
    // strnlen stops at the end of the field, which need not hold a terminator.
    return std::string(foe.file_name, strnlen(foe.file_name, sizeof foe.file_name));
}

// What an answer function hands back to request(): 0 or an errno value and, for reads of variable
// length, the place in the caller's record where a fault may overwrite the reported size.
struct Answer {
    int error = 0;
    uint32_t *dataSize = nullptr;   // the data size field a successful read answers, if any
};

Answer refuse(int error)
{
    Answer answer;
    answer.error = error;
    return answer;
}

// The pointer refers into the slave's list and holds only as long as that list is not resized or
// replaced.
SimSdo *findSdo(SimSlave &slave, uint16_t index)
{
    for (SimSdo &sdo : slave.sdos) {
        if (sdo.index == index)
            return &sdo;
    }
    return nullptr;
}

SimSdoEntry *findEntry(SimSdo &sdo, uint8_t subindex)
{
    for (SimSdoEntry &entry : sdo.entries) {
        if (entry.subindex == subindex)
            return &entry;
    }
    return nullptr;
}

// Takes the largest subindex rather than the last, so entries need not be sorted. The identity
// object 0x1018 gives 4; an object without entries gives 0.
uint8_t maxSubindex(const SimSdo &sdo)
{
    uint8_t max = 0;
    for (const SimSdoEntry &entry : sdo.entries)
        max = std::max(max, entry.subindex);
    return max;
}

/// The slave at a position of the bus, or nullptr when the position is out of range.
SimSlave *slaveAt(SimMaster &master, uint16_t position)
{
    return position < master.slaves.size() ? &master.slaves[position] : nullptr;
}

/// A buffer address the module cannot copy from or to: null while bytes are to be moved.  The module
/// answers EFAULT for it, as copying from or to user memory at that address fails.
bool badBuffer(const void *address, std::size_t bytes)
{
    return address == nullptr && bytes != 0;
}

/// Answers a read of `value` into the caller's buffer of `capacity` bytes at `target`: EOVERFLOW when it
/// does not fit, else the bytes, with their count in `dataSize`.
Answer answerRead(const std::vector<uint8_t> &value, uint8_t *target, uint32_t capacity, uint32_t &dataSize)
{
    // The size is checked before the address, so a null buffer that is also too small answers
    // EOVERFLOW. On either refusal dataSize keeps the caller's value.
    if (value.size() > capacity)
        return refuse(EOVERFLOW);
    if (badBuffer(target, value.size()))
        return refuse(EFAULT);
    if (!value.empty())
        std::memcpy(target, value.data(), value.size());
    dataSize = static_cast<uint32_t>(value.size());
    Answer answer;
    // Lets request() replace the count afterwards when a fault asks for a false size.
    answer.dataSize = &dataSize;
    return answer;
}

Answer answerModule(const SimModule &module, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_module_t>(argument);
    record.ioctl_version_magic = module.versionMagic;
    record.master_count = static_cast<uint32_t>(module.masters.size());
    return {};
}

Answer answerMaster(const SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_master_t>(argument);
    // The stored info supplies the whole record first; the counts are then taken from the lists,
    // so they stay right whatever info holds.
    record = master.info;
    record.slave_count = static_cast<uint32_t>(master.slaves.size());
    record.config_count = static_cast<uint32_t>(master.configs.size());
    record.domain_count = static_cast<uint32_t>(master.domains.size());
    record.eoe_handler_count = static_cast<uint32_t>(master.eoeHandlers.size());
    return {};
}

Answer answerSlave(SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_slave_t>(argument);
    // Saved because the copy of slave.info overwrites the whole record, including the position the
    // caller asked for.
    const uint16_t position = record.position;
    if (position >= master.slaves.size())
        return refuse(EINVAL);
    const SimSlave &slave = master.slaves[position];
    record = slave.info;
    record.position = position;
    record.sync_count = static_cast<uint8_t>(slave.syncs.size());
    record.sdo_count = static_cast<uint16_t>(slave.sdos.size());
    record.sii_nwords = static_cast<uint32_t>(slave.sii.size());
    return {};
}

// Shared lookup for the sync manager, PDO and PDO entry requests. Null covers both an unknown
// slave and an unknown sync manager, and the callers turn it into EINVAL.
const SimSync *findSync(const SimMaster &master, uint16_t slave, uint32_t sync)
{
    if (slave >= master.slaves.size() || sync >= master.slaves[slave].syncs.size())
        return nullptr;
    return &master.slaves[slave].syncs[sync];
}

Answer answerSync(const SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_slave_sync_t>(argument);
    const SimSync *sync = findSync(master, record.slave_position, record.sync_index);
    if (sync == nullptr)
        return refuse(EINVAL);
    record.physical_start_address = sync->physicalStartAddress;
    record.default_size = sync->defaultSize;
    record.control_register = sync->controlRegister;
    record.enable = sync->enable;
    record.pdo_count = static_cast<uint8_t>(sync->pdos.size());
    return {};
}

Answer answerPdo(const SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_slave_sync_pdo_t>(argument);
    const SimSync *sync = findSync(master, record.slave_position, record.sync_index);
    // The null test must come first, as the second condition reads through sync.
    if (sync == nullptr || record.pdo_position >= sync->pdos.size())
        return refuse(EINVAL);
    const SimPdo &pdo = sync->pdos[record.pdo_position];
    record.index = pdo.index;
    record.entry_count = static_cast<uint8_t>(pdo.entries.size());
    setRecordText(record.name, pdo.name);
    return {};
}

Answer answerPdoEntry(const SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_slave_sync_pdo_entry_t>(argument);
    const SimSync *sync = findSync(master, record.slave_position, record.sync_index);
    // The conditions run from the outside in, each one making the next index valid.
    if (sync == nullptr || record.pdo_position >= sync->pdos.size() ||
        record.entry_position >= sync->pdos[record.pdo_position].entries.size())
        return refuse(EINVAL);
    const SimPdoEntry &entry = sync->pdos[record.pdo_position].entries[record.entry_position];
    record.index = entry.index;
    record.subindex = entry.subindex;
    record.bit_length = entry.bitLength;
    setRecordText(record.name, entry.name);
    return {};
}

// Reports the domain's sizes and counters. A caller can take data_size from here to size the
// buffer that answerData fills.
Answer answerDomain(const SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_domain_t>(argument);
    if (record.index >= master.domains.size())
        return refuse(EINVAL);
    const SimDomain &domain = master.domains[record.index];
    record.data_size = static_cast<uint32_t>(domain.data.size());
    record.logical_base_address = domain.logicalBaseAddress;
    record.working_counter = domain.workingCounter;
    record.expected_working_counter = domain.expectedWorkingCounter;
    record.fmmu_count = static_cast<uint32_t>(domain.fmmus.size());
    return {};
}

Answer answerFmmu(const SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_domain_fmmu_t>(argument);
    // The domain index is tested first because the FMMU list is reached through it.
    if (record.domain_index >= master.domains.size() ||
        record.fmmu_index >= master.domains[record.domain_index].fmmus.size())
        return refuse(EINVAL);
    const SimFmmu &fmmu = master.domains[record.domain_index].fmmus[record.fmmu_index];
    record.slave_config_alias = fmmu.configAlias;
    record.slave_config_position = fmmu.configPosition;
    record.sync_index = fmmu.syncIndex;
    record.dir = fmmu.dir;
    record.logical_address = fmmu.logicalAddress;
    record.data_size = fmmu.dataSize;
    return {};
}

Answer answerData(const SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_domain_data_t>(argument);
    if (record.domain_index >= master.domains.size())
        return refuse(EINVAL);
    const std::vector<uint8_t> &data = master.domains[record.domain_index].data;
    // A larger buffer is fine and keeps its tail untouched. The default domain holds 14 bytes, so
    // a buffer of 13 is refused with EOVERFLOW.
    if (record.data_size < data.size())
        return refuse(EOVERFLOW);
    if (badBuffer(record.target, data.size()))
        return refuse(EFAULT);
    if (!data.empty())
        std::memcpy(record.target, data.data(), data.size());
    return {};
}

// Beyond the reported state, this decides whether later SDO transfers are possible and which
// access column they use. A value isSimAlState does not accept answers ERANGE and leaves the state
// as it was.
Answer answerState(SimMaster &master, unsigned long argument)
{
    const auto &record = recordAt<ec_ioctl_slave_state_t>(argument);
    SimSlave *slave = slaveAt(master, record.slave_position);
    if (slave == nullptr)
        return refuse(EINVAL);
    if (!isSimAlState(record.al_state))
        return refuse(ERANGE);
    // The simulated bus reaches a requested state at once.
    slave->info.al_state = record.al_state;
    return {};
}

// Finds the object by its place in the slave's list, not by its index, so a caller can walk
// positions from 0 until EINVAL.
Answer answerSdo(SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_slave_sdo_t>(argument);
    SimSlave *slave = slaveAt(master, record.slave_position);
    if (slave == nullptr)
        return refuse(EINVAL);
    if (record.sdo_position >= slave->sdos.size())
        return refuse(EINVAL);
    const SimSdo &sdo = slave->sdos[record.sdo_position];
    record.sdo_index = sdo.index;
    record.max_subindex = maxSubindex(sdo);
    setRecordText(record.name, sdo.name);
    return {};
}

Answer answerSdoEntry(SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_slave_sdo_entry_t>(argument);
    SimSlave *slave = slaveAt(master, record.slave_position);
    if (slave == nullptr)
        return refuse(EINVAL);
    SimSdo *sdo = nullptr;
    // A positive selector is an object index; zero or a negative one is a list position with its
    // sign turned. 0x6040 finds the controlword by index, and -2 finds the third object in the
    // list.
    if (record.sdo_selector > 0) {
        sdo = findSdo(*slave, static_cast<uint16_t>(record.sdo_selector));
    } else {
        const long position = -static_cast<long>(record.sdo_selector);
        if (position < static_cast<long>(slave->sdos.size()))
            sdo = &slave->sdos[position];
    }
    if (sdo == nullptr)
        return refuse(EINVAL);
    const SimSdoEntry *entry = findEntry(*sdo, record.sdo_entry_subindex);
    if (entry == nullptr)
        return refuse(EINVAL);
    record.data_type = entry->dataType;
    record.bit_length = entry->bitLength;
    // The triples are copied in the order PREOP, SAFEOP, OP that accessColumn uses.
    for (int i = 0; i < 3; ++i) {
        record.read_access[i] = entry->readAccess[i];
        record.write_access[i] = entry->writeAccess[i];
    }
    setRecordText(record.description, entry->description);
    return {};
}

/// Looks up an SDO entry for a transfer; an abort code when the slave refuses it.
uint32_t transferEntry(SimSlave &slave, uint16_t index, uint8_t subindex, SimSdo *&sdo, SimSdoEntry *&entry)
{
    // Tested first, and also what keeps the -1 of accessColumn from being used as an array index
    // by upload and download, which both come through here.
    if (accessColumn(slave.info.al_state) < 0)
        return kAbortDeviceState;
    sdo = findSdo(slave, index);
    if (sdo == nullptr)
        return kAbortNoObject;
    entry = findEntry(*sdo, subindex);
    if (entry == nullptr)
        return kAbortNoSubindex;
    return 0;
}

// A refusal by the slave is EIO with the reason in abort_code. Errors that concern the request
// itself, such as an unknown slave or a small buffer, use their own errno value and leave
// abort_code alone.
Answer answerUpload(SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_slave_sdo_upload_t>(argument);
    SimSlave *slave = slaveAt(master, record.slave_position);
    if (slave == nullptr)
        return refuse(EINVAL);
    SimSdo *sdo = nullptr;
    SimSdoEntry *entry = nullptr;
    uint32_t abort = transferEntry(*slave, record.sdo_index, record.sdo_entry_subindex, sdo, entry);
    // entry is set only when the lookup returned 0, so the abort test has to come before the
    // access test.
    if (abort == 0 && !entry->readAccess[accessColumn(slave->info.al_state)])
        abort = kAbortWriteOnly;
    if (abort != 0) {
        record.abort_code = abort;
        return refuse(EIO);
    }
    const Answer answer = answerRead(entry->value, record.target, record.target_size, record.data_size);
    if (answer.error == 0)
        record.abort_code = 0;
    return answer;
}

/// Writes data into one entry; an abort code when the slave refuses it.
uint32_t downloadEntry(SimSlave &slave, SimSdoEntry &entry, const uint8_t *data, std::size_t size)
{
    // The caller must have been through transferEntry, so that the state has a valid access
    // column.
    if (!entry.writeAccess[accessColumn(slave.info.al_state)])
        return kAbortReadOnly;
    // A bit length of 0 means no fixed size, so such an entry takes data of any length, as strings
    // do.
    if (!isStringType(entry.dataType) && entry.bitLength != 0) {
        // Rounded up to whole bytes: 1 bit needs 1 byte, 16 bits need 2, and 17 would need 3.
        const std::size_t expected = (entry.bitLength + 7u) / 8u;
        if (size > expected)
            return kAbortLengthTooHigh;
        if (size < expected)
            return kAbortLengthTooLow;
    }
    entry.value.assign(data, data + size);
    return 0;
}

Answer answerDownload(SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_slave_sdo_download_t>(argument);
    // Comes before the slave lookup, so a null buffer with bytes to move answers EFAULT even for
    // an unknown slave.
    if (badBuffer(record.data, record.data_size))
        return refuse(EFAULT);
    SimSlave *slave = slaveAt(master, record.slave_position);
    if (slave == nullptr)
        return refuse(EINVAL);
    SimSdo *sdo = nullptr;
    SimSdoEntry *entry = nullptr;
    // This also applies to complete access: the subindex in the record must exist, although the
    // data then covers the whole object.
    uint32_t abort = transferEntry(*slave, record.sdo_index, record.sdo_entry_subindex, sdo, entry);
    if (abort == 0 && record.complete_access) {
        // Complete access: the data covers the object's entries in subindex order, at their present sizes.
        std::vector<SimSdoEntry *> order;
        for (SimSdoEntry &each : sdo->entries)
            order.push_back(&each);
        // Sorts pointers rather than the entries, so the object's own list keeps its order.
        std::sort(order.begin(), order.end(),
                  [](const SimSdoEntry *a, const SimSdoEntry *b) { return a->subindex < b->subindex; });
        std::size_t total = 0;
        for (const SimSdoEntry *each : order)
            total += each->value.size();
        // The length must match exactly. The identity object has 1 + 4 * 4 = 17 bytes, so 16 or 18
        // are a mismatch; with 17 the transfer goes on and ends at its first read-only entry.
        if (total != record.data_size) {
            abort = kAbortLengthMismatch;
        } else {
            // Kept so that a refusal part way restores the entries already written: the object
            // changes as a whole or not at all.
            std::vector<SimSdoEntry> copy(sdo->entries);
            std::size_t offset = 0;
            for (SimSdoEntry *each : order) {
                const std::size_t size = each->value.size();
                abort = downloadEntry(*slave, *each, record.data + offset, size);
                if (abort != 0)
                    break;
                offset += size;
            }
            if (abort != 0)
                sdo->entries = copy;
        }
    } else if (abort == 0) {
        abort = downloadEntry(*slave, *entry, record.data, record.data_size);
    }
    // Written on both outcomes, so a success clears a code left from an earlier transfer.
    record.abort_code = abort;
    return abort != 0 ? refuse(EIO) : Answer{};
}

Answer answerReadSii(SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_slave_sii_t>(argument);
    const SimSlave *slave = slaveAt(master, record.slave_position);
    if (slave == nullptr)
        return refuse(EINVAL);
    // The sum is formed in size_t so that it does not wrap in a narrower type. A read may end
    // exactly at the last word; past it nothing is returned, not even the part that exists.
    if (static_cast<std::size_t>(record.offset) + record.nwords > slave->sii.size())
        return refuse(EINVAL);
    // The word count serves in place of a byte count, since badBuffer only asks whether it is
    // zero.
    if (badBuffer(record.words, record.nwords))
        return refuse(EFAULT);
    if (record.nwords != 0)
        std::memcpy(record.words, slave->sii.data() + record.offset, record.nwords * sizeof(uint16_t));
    return {};
}

Answer answerWriteSii(SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_slave_sii_t>(argument);
    SimSlave *slave = slaveAt(master, record.slave_position);
    if (slave == nullptr)
        return refuse(EINVAL);
    const std::size_t end = static_cast<std::size_t>(record.offset) + record.nwords;
    // Unlike a read, a write of no words is refused. The end may reach 0x10000 words but not pass
    // it.
    if (record.nwords == 0 || end > 0x10000)
        return refuse(EINVAL);
    if (badBuffer(record.words, record.nwords))
        return refuse(EFAULT);
    // An image from word 0 that reaches past the fixed area is the whole image; a shorter write (an
    // alias) changes the words it covers.
    if (record.offset == 0 && record.nwords > kSiiFixedWords) {
        // assign also changes the length: after a shorter image no words of the old one remain
        // behind it. Exactly 64 words do not count as a whole image and take the other branch.
        slave->sii.assign(record.words, record.words + record.nwords);
    } else {
        // A write beyond the present end extends the image, and any gap before the new words reads
        // as 0xffff.
        if (slave->sii.size() < end)
            slave->sii.resize(end, 0xffff);
        std::memcpy(slave->sii.data() + record.offset, record.words, record.nwords * sizeof(uint16_t));
    }
    // True when word 4 lies in the written range. Offset 4 with one word ends at 5 and counts;
    // offset 0 with four words ends at 4 and does not. This keeps the reported alias equal to the
    // stored one.
    if (record.offset <= 4 && end > 4)
        slave->info.alias = slave->sii[4];   // the configured station alias lives in SII word 4
    return {};
}

// Reading and writing share the checks and differ only in the direction of the copy. A write
// stores the bytes and triggers nothing else in the model.
Answer answerRegister(SimMaster &master, unsigned long argument, bool write)
{
    auto &record = recordAt<ec_ioctl_slave_reg_t>(argument);
    SimSlave *slave = slaveAt(master, record.slave_position);
    if (slave == nullptr)
        return refuse(EINVAL);
    // An access of no bytes is refused, and so is one that runs past the register area even in
    // part.
    if (record.size == 0 || static_cast<std::size_t>(record.address) + record.size > slave->registers.size())
        return refuse(EINVAL);
    if (badBuffer(record.data, record.size))
        return refuse(EFAULT);
    if (write)
        std::memcpy(slave->registers.data() + record.address, record.data, record.size);
    else
        std::memcpy(record.data, slave->registers.data() + record.address, record.size);
    return {};
}

// Reports a refusal by the slave: the reason goes into the record, while the request fails with a
// plain EIO.
Answer foeRefusal(ec_ioctl_slave_foe_t &record, uint32_t errorCode)
{
    record.result = kFoeOpcodeError;
    record.error_code = errorCode;
    return refuse(EIO);
}

Answer answerReadFoe(SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_slave_foe_t>(argument);
    SimSlave *slave = slaveAt(master, record.slave_position);
    if (slave == nullptr)
        return refuse(EINVAL);
    const std::string name = foeFileName(record);
    // The password is tested before the name, so a wrong password answers access denied whether or
    // not the file exists.
    if (record.password != slave->foePassword)
        return foeRefusal(record, kFoeAccessDenied);
    const auto file = slave->files.find(name);
    if (file == slave->files.end())
        return foeRefusal(record, kFoeNotFound);
    const Answer answer = answerRead(file->second, record.buffer, record.buffer_size, record.data_size);
    // When the buffer is too small or null, result and error_code keep what the caller put there.
    if (answer.error == 0) {
        record.result = 0;
        record.error_code = 0;
    }
    return answer;
}

Answer answerWriteFoe(SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_slave_foe_t>(argument);
    if (badBuffer(record.buffer, record.buffer_size))
        return refuse(EFAULT);
    SimSlave *slave = slaveAt(master, record.slave_position);
    if (slave == nullptr)
        return refuse(EINVAL);
    const std::string name = foeFileName(record);
    if (record.password != slave->foePassword)
        return foeRefusal(record, kFoeAccessDenied);
    // An empty name is refused here because the line below would otherwise create a file under it.
    if (name.empty())
        return foeRefusal(record, kFoeIllegal);
    // Creates the file or replaces its whole content. A size of 0 is allowed, even with a null
    // buffer, and leaves an empty file.
    slave->files[name].assign(record.buffer, record.buffer + record.buffer_size);
    record.result = 0;
    record.error_code = 0;
    return {};
}

Answer answerReadSoe(SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_slave_soe_read_t>(argument);
    SimSlave *slave = slaveAt(master, record.slave_position);
    if (slave == nullptr)
        return refuse(EINVAL);
    // An IDN is identified by drive number and number together, so the same IDN on another drive
    // is a separate entry.
    const auto idn = slave->idns.find({record.drive_no, record.idn});
    if (idn == slave->idns.end()) {
        record.error_code = kSoeNoIdn;
        return refuse(EIO);
    }
    const Answer answer = answerRead(idn->second, record.data, record.mem_size, record.data_size);
    if (answer.error == 0)
        record.error_code = 0;
    return answer;
}

Answer answerWriteSoe(SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_slave_soe_write_t>(argument);
    if (badBuffer(record.data, record.data_size))
        return refuse(EFAULT);
    SimSlave *slave = slaveAt(master, record.slave_position);
    if (slave == nullptr)
        return refuse(EINVAL);
    const auto idn = slave->idns.find({record.drive_no, record.idn});
    if (idn == slave->idns.end()) {
        record.error_code = kSoeNoIdn;
        return refuse(EIO);
    }
    // The new value may differ in length from the old one. Unlike an FoE write, this changes
    // existing entries only, as an unknown IDN was refused above.
    idn->second.assign(record.data, record.data + record.data_size);
    record.error_code = 0;
    return {};
}

Answer answerConfig(const SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_config_t>(argument);
    if (record.config_index >= master.configs.size())
        return refuse(EINVAL);
    const SimConfig &config = master.configs[record.config_index];
    record.alias = config.alias;
    record.position = config.position;
    record.vendor_id = config.vendorId;
    record.product_code = config.productCode;
    // The index in the record is the sync manager's own index; unused sync managers are reported
    // too, with a PDO count of 0.
    for (std::size_t i = 0; i < config.syncs.size(); ++i) {
        record.syncs[i].dir = config.syncs[i].dir;
        record.syncs[i].watchdog_mode = config.syncs[i].watchdogMode;
        record.syncs[i].pdo_count = static_cast<uint32_t>(config.syncs[i].pdos.size());
        record.syncs[i].spare = 0;
    }
    record.watchdog_divider = config.watchdogDivider;
    record.watchdog_intervals = config.watchdogIntervals;
    record.sdo_count = static_cast<uint32_t>(config.sdos.size());
    record.idn_count = static_cast<uint32_t>(config.idns.size());
    record.slave_position = config.slavePosition;
    record.dc_assign_activate = config.dcAssignActivate;
    record.dc_sync[0] = config.dcSync[0];
    record.dc_sync[1] = config.dcSync[1];
    return {};
}

// Shared by the two configuration PDO requests. The 16 bounds the sync managers a configuration
// has, and the test must precede the access to syncs[sync].
const SimPdo *findConfigPdo(const SimMaster &master, uint32_t config, uint8_t sync, uint16_t pdo)
{
    if (config >= master.configs.size() || sync >= 16 || pdo >= master.configs[config].syncs[sync].pdos.size())
        return nullptr;
    return &master.configs[config].syncs[sync].pdos[pdo];
}

Answer answerConfigPdo(const SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_config_pdo_t>(argument);
    const SimPdo *pdo = findConfigPdo(master, record.config_index, record.sync_index, record.pdo_position);
    if (pdo == nullptr)
        return refuse(EINVAL);
    record.index = pdo->index;
    record.entry_count = static_cast<uint8_t>(pdo->entries.size());
    setRecordText(record.name, pdo->name);
    return {};
}

Answer answerConfigPdoEntry(const SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_config_pdo_entry_t>(argument);
    const SimPdo *pdo = findConfigPdo(master, record.config_index, record.sync_index, record.pdo_position);
    // entry_position is compared last, since it needs a valid PDO.
    if (pdo == nullptr || record.entry_position >= pdo->entries.size())
        return refuse(EINVAL);
    const SimPdoEntry &entry = pdo->entries[record.entry_position];
    record.index = entry.index;
    record.subindex = entry.subindex;
    record.bit_length = entry.bitLength;
    setRecordText(record.name, entry.name);
    return {};
}

Answer answerConfigSdo(const SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_config_sdo_t>(argument);
    if (record.config_index >= master.configs.size() ||
        record.sdo_position >= master.configs[record.config_index].sdos.size())
        return refuse(EINVAL);
    const SimConfigSdo &sdo = master.configs[record.config_index].sdos[record.sdo_position];
    record.index = sdo.index;
    record.subindex = sdo.subindex;
    record.complete_access = sdo.completeAccess ? 1 : 0;
    // The record carries at most its capacity; the size tells the whole.
    record.size = static_cast<uint32_t>(sdo.data.size());
    // A caller must read no more than the smaller of size and the capacity, because size can be
    // larger than what was copied.
    std::memcpy(record.data, sdo.data.data(), std::min(sdo.data.size(), kConfigDataCapacity));
    return {};
}

Answer answerConfigIdn(const SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_config_idn_t>(argument);
    if (record.config_index >= master.configs.size() ||
        record.idn_position >= master.configs[record.config_index].idns.size())
        return refuse(EINVAL);
    const SimConfigIdn &idn = master.configs[record.config_index].idns[record.idn_position];
    record.drive_no = idn.driveNo;
    record.idn = idn.idn;
    record.state = idn.state;
    // As with the SDOs, this is the full size, while the copy below stops at the record's
    // capacity.
    record.size = static_cast<uint32_t>(idn.data.size());
    std::memcpy(record.data, idn.data.data(), std::min(idn.data.size(), kConfigDataCapacity));
    return {};
}

Answer answerEoeHandler(const SimMaster &master, unsigned long argument)
{
    auto &record = recordAt<ec_ioctl_eoe_handler_t>(argument);
    // Saved before the handler's stored record replaces the caller's, then written back so that
    // the answer carries the index asked for.
    const uint16_t index = record.eoe_index;
    if (index >= master.eoeHandlers.size())
        return refuse(EINVAL);
    record = master.eoeHandlers[index];
    record.eoe_index = index;
    return {};
}

}  // namespace

SimulatedMaster::SimulatedMaster(SimModule module) : model(std::move(module)) {}

// Checks the path, hands out a descriptor and logs the attempt whether or not it worked. The state
// file is not read here, so the path is judged by the masters in the present model.
int SimulatedMaster::open(const std::string &path, int flags)
{
    std::lock_guard<std::mutex> lock(mutex);
    SimLogEntry entry;
    entry.kind = SimLogEntry::Open;
    // Only read-write access counts as writable; request() later answers EPERM to changes through
    // other descriptors.
    entry.writable = (flags & O_ACCMODE) == O_RDWR;
    entry.request = kOpen;

    int error = 0;
    const long master = masterOfPath(path);
    // The fault is taken before the path is judged, so an open of an unknown path also counts
    // towards it. A fault without an error is used up and the open goes on normally.
    if (const std::optional<SimFault> fault = takeFault(kOpen); fault && fault->error != 0)
        error = fault->error;
    else if (master < 0 || static_cast<unsigned long>(master) >= model.masters.size())
        error = ENOENT;

    // A path that names no master is logged as master 0; the error in the entry tells the two
    // cases apart.
    entry.master = master < 0 ? 0 : static_cast<unsigned>(master);
    entry.error = error;
    if (error == 0) {
        // The number moves up with each successful open and close does not give it back, so a
        // stale descriptor is not mistaken for a newer one.
        entry.fd = nextFd++;
        descriptors[entry.fd] = Descriptor{entry.master, entry.writable};
    }
    append(entry);
    if (error != 0) {
        // Set after the logging, which may allocate memory and could change errno.
        errno = error;
        return -1;
    }
    return entry.fd;
}

int SimulatedMaster::close(int fd)
{
    std::lock_guard<std::mutex> lock(mutex);
    SimLogEntry entry;
    entry.kind = SimLogEntry::Close;
    entry.fd = fd;
    const auto descriptor = descriptors.find(fd);
    if (descriptor == descriptors.end()) {
        // A close of an unknown descriptor, such as a second close, is logged too before it fails.
        entry.error = EBADF;
        append(entry);
        errno = EBADF;
        return -1;
    }
    entry.master = descriptor->second.master;
    descriptors.erase(descriptor);
    append(entry);
    return 0;
}

// Carries out one request in fixed steps: check, copy the record for the log, load the state,
// apply a fault or answer, save, log. Once a step fails the later ones are skipped, except the
// logging.
int SimulatedMaster::request(int fd, unsigned long request, unsigned long argument)
{
    std::lock_guard<std::mutex> lock(mutex);
    SimLogEntry entry;
    entry.kind = SimLogEntry::Request;
    entry.fd = fd;
    entry.request = request;
    entry.argument = argument;

    const MasterRequestInfo *info = findMasterRequest(request);
    const auto descriptor = descriptors.find(fd);
    int error = 0;
    // The order decides which error wins: a bad descriptor, then an unknown request, then missing
    // write access, then a null record.
    if (descriptor == descriptors.end()) {
        error = EBADF;
    } else {
        entry.master = descriptor->second.master;
        if (info == nullptr)
            error = ENOTTY;
        else if (info->needsWrite && !descriptor->second.writable)
            error = EPERM;
        else if (info->recordSize != 0 && argument == 0)
            error = EFAULT;
    }
    // Copied before anything is answered, so the log shows what the caller sent and not the reply.
    // Refused requests are recorded as well, provided the request is known and the address is not
    // null.
    if (info != nullptr && info->recordSize != 0 && argument != 0) {
        const auto *bytes = reinterpret_cast<const uint8_t *>(argument);
        entry.record.assign(bytes, bytes + info->recordSize);
    }

    // Declared at this level so that the same object serves the load here and the save below, and
    // lives until the request returns.
    std::optional<SimulatedStateFile> state;
    if (error == 0 && !statePath.empty()) {
        // error == 0 implies that info is not null, as an unknown request was refused above.
        state.emplace(statePath, info->needsWrite);
        // Brings in the stored state before the request is answered. If loading fails, its error
        // becomes the request's error and no planned fault is used up.
        error = state->load(model);
    }

    if (error == 0) {
        const std::optional<SimFault> fault = takeFault(request);
        // A fault with an error replaces the answer entirely: the model is not touched, and the
        // record receives at most the codes below.
        if (fault && fault->error != 0) {
            error = fault->error;
            // The codes a refused transfer reports travel in the record.
            if (request == master_request::sdoUpload)
                recordAt<ec_ioctl_slave_sdo_upload_t>(argument).abort_code = fault->code.value_or(0);
            else if (request == master_request::sdoDownload)
                recordAt<ec_ioctl_slave_sdo_download_t>(argument).abort_code = fault->code.value_or(0);
            else if (request == master_request::readSoe)
                recordAt<ec_ioctl_slave_soe_read_t>(argument).error_code =
                    static_cast<uint16_t>(fault->code.value_or(0));
            else if (request == master_request::writeSoe)
                recordAt<ec_ioctl_slave_soe_write_t>(argument).error_code =
                    static_cast<uint16_t>(fault->code.value_or(0));
            else if (request == master_request::readFoe || request == master_request::writeFoe) {
                auto &foe = recordAt<ec_ioctl_slave_foe_t>(argument);
                foe.result = fault->foeResult.value_or(0);
                foe.error_code = fault->code.value_or(0);
            }
        } else {
            // What the bus was before a change that the state file may fail to keep.
            std::optional<SimModule> before;
            // Copied under the same condition as the save below, so before holds a value whenever
            // it is needed there. Without a state file no copy is made.
            if (state && info->needsWrite)
                before = model;
            // Taken after the load, which may have replaced the contents of the model.
            SimMaster &master = model.masters[descriptor->second.master];
            Answer answer;
            // Each number must lead to the function that reads the record type of that request,
            // since recordAt casts without a check.
            switch (info->nr) {
            case 0: answer = answerModule(model, argument); break;
            case 1: answer = answerMaster(master, argument); break;
            case 2: answer = answerSlave(master, argument); break;
            case 3: answer = answerSync(master, argument); break;
            case 4: answer = answerPdo(master, argument); break;
            case 5: answer = answerPdoEntry(master, argument); break;
            case 6: answer = answerDomain(master, argument); break;
            case 7: answer = answerFmmu(master, argument); break;
            case 8: answer = answerData(master, argument); break;
            // Here the argument is the value itself, not the address of a record.
            case 9: master.debugLevel = static_cast<unsigned>(argument); break;
            case 10: ++master.rescans; break;
            case 11: answer = answerState(master, argument); break;
            case 12: answer = answerSdo(master, argument); break;
            case 13: answer = answerSdoEntry(master, argument); break;
            case 14: answer = answerUpload(master, argument); break;
            case 15: answer = answerDownload(master, argument); break;
            case 16: answer = answerReadSii(master, argument); break;
            case 17: answer = answerWriteSii(master, argument); break;
            case 18: answer = answerRegister(master, argument, false); break;
            case 19: answer = answerRegister(master, argument, true); break;
            case 20: answer = answerReadFoe(master, argument); break;
            case 21: answer = answerWriteFoe(master, argument); break;
            case 22: answer = answerReadSoe(master, argument); break;
            case 23: answer = answerWriteSoe(master, argument); break;
            case 24: answer = answerConfig(master, argument); break;
            case 25: answer = answerConfigPdo(master, argument); break;
            case 26: answer = answerConfigPdoEntry(master, argument); break;
            case 27: answer = answerConfigSdo(master, argument); break;
            case 28: answer = answerConfigIdn(master, argument); break;
            case 29: answer = answerEoeHandler(master, argument); break;
            default: answer = refuse(ENOTTY); break;
            }
            error = answer.error;
            // A fault with no error but a data size lets the read succeed and then reports a
            // different length. Requests whose answer leaves dataSize null ignore it.
            if (error == 0 && fault && fault->dataSize && answer.dataSize != nullptr)
                *answer.dataSize = *fault->dataSize;
            // The caller sees a failed save as the failure of the request, even though the answer
            // itself had succeeded.
            if (error == 0 && state && info->needsWrite) {
                error = state->save(model);
                if (error != 0)
                    model = std::move(*before);   // the change did not last, so it did not happen
            }
        }
    }

    entry.error = error;
    append(std::move(entry));
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}

// Finds the fault due for this request. A match whose count does not reach zero is stepped down
// and the search goes on; the first to reach zero ends it, leaving later ones uncounted. With
// counts 1 and 2 for one request, the first fires on call 1 and the second on call 3. The caller
// must hold the mutex.
std::optional<SimFault> SimulatedMaster::takeFault(unsigned long request)
{
    for (auto fault = faults.begin(); fault != faults.end(); ++fault) {
        if (fault->request != request)
            continue;
        if (--fault->call == 0) {
            // Copied out first, because erase destroys the element; returning at once avoids using
            // the iterator after that.
            SimFault fired = *fault;
            faults.erase(fault);
            return fired;
        }
    }
    return std::nullopt;
}

// Returns a copy, which the caller can examine without the lock. It shows the model as last held
// in memory and does not read the state file.
SimModule SimulatedMaster::snapshot() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return model;
}

void SimulatedMaster::injectFault(const SimFault &fault)
{
    std::lock_guard<std::mutex> lock(mutex);
    SimFault pending = fault;
    // takeFault decrements before it compares with zero, so a count of 0 would step past zero
    // instead of firing. It is taken to mean the next call.
    if (pending.call == 0)
        pending.call = 1;
    faults.push_back(pending);
}

void SimulatedMaster::clearFaults()
{
    std::lock_guard<std::mutex> lock(mutex);
    faults.clear();
}

// Takes effect with the next request, which loads from the path; nothing is read or written here.
// An empty path turns the keeping off.
void SimulatedMaster::keepStateIn(const std::string &path)
{
    std::lock_guard<std::mutex> lock(mutex);
    statePath = path;
}

// Drops the oldest entry once the log is full, so its size stays within kLogCapacity. The caller
// must hold the mutex, which is not recursive and would block if it were taken again here.
void SimulatedMaster::append(SimLogEntry entry)
{
    if (entries.size() == kLogCapacity)
        entries.pop_front();
    entries.push_back(std::move(entry));
}

// The copy runs from the oldest kept entry to the newest.
std::vector<SimLogEntry> SimulatedMaster::log() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return std::vector<SimLogEntry>(entries.begin(), entries.end());
}

void SimulatedMaster::clearLog()
{
    std::lock_guard<std::mutex> lock(mutex);
    entries.clear();
}

// Counts opens that have not been closed yet; a count that stays above zero after a command points
// to a descriptor left open.
unsigned SimulatedMaster::openDescriptors() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<unsigned>(descriptors.size());
}

// Clears the whole field first, so no earlier text shows behind a shorter one. At most capacity -
// 1 bytes are copied, which leaves a terminator: a field of 32 takes 31 characters and longer text
// is cut. The capacity must be at least 1, or the subtraction would wrap.
void setRecordText(char *field, std::size_t capacity, const std::string &text)
{
    std::memset(field, 0, capacity);
    std::memcpy(field, text.data(), std::min(text.size(), capacity - 1));
}

// One simulated master serves the whole process. The static is initialised on the first call, once
// even when threads race for it, so the environment variable is read at that moment and later
// changes to it have no effect.
std::shared_ptr<SimulatedMaster> processSimulatedMaster()
{
    static const std::shared_ptr<SimulatedMaster> simulated = [] {
        auto master = std::make_shared<SimulatedMaster>(defaultSimulatedBus());
        // A variable set to an empty text behaves like an unset one, since request() treats an
        // empty path as no state file.
        if (const char *path = std::getenv(kSimulationStateVariable); path != nullptr)
            master->keepStateIn(path);
        return master;
    }();
    return simulated;
}
