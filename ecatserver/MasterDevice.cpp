/*
 * Wraps one master's device node in methods that each send one request and turn failure into an
 * exception. open() has to come first: it obtains the descriptor and checks the interface version
 * before any other request goes out. Most getters clear the caller's record, set the fields that
 * select an item and pass it to issue(), while the transfer methods send a record the caller has
 * prepared. issue() saves errno in lastError, from which the error branches and fail() build their
 * report. The descriptor and lastError are shared without a lock, so concurrent calls on one
 * object need outside locking.
 */
#include "ecatserver/MasterDevice.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <type_traits>

namespace {

std::string errorText(int error)
{
    // The return value is copied into a string before this buffer goes out of scope.
    char buffer[256];
    // GNU strerror_r: returns the text, which may or may not live in the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

/// Every record goes to the module fully defined: all bytes zero before the inputs are set.
template <typename Record>
void clearRecord(Record *record)
{
    // Zeroing bytes is only valid for plain records; one with a string member, for example, stops
    // the build here.
    static_assert(std::is_trivially_copyable_v<Record>);
    std::memset(static_cast<void *>(record), 0, sizeof(Record));
}

void clampDataSize(uint32_t &dataSize, uint32_t bufferSize)
{
    // A reported size of 1500 for a buffer of 1024 becomes 1024, and a smaller size is left alone.
    // Callers can then use the size as a loop bound or copy length.
    if (dataSize > bufferSize)
        dataSize = bufferSize;
}

/// What a request refused with EINVAL reports: the item it names is not there.
[[noreturn]] void failMissing(const char *prefix, const char *item, unsigned int number)
{
    // For slave 7 the text reads "Failed to get slave: Slave 7 does not exist!".
    std::stringstream message;
    message << prefix << ": " << item << " " << number << " does not exist!";
    throw MasterDeviceException(message);
}

}  // namespace

// Nothing is opened yet, and -1 marks the closed state. The backend is fixed here, so a later
// setMasterBackend() does not affect this object.
MasterDevice::MasterDevice(unsigned int index)
    : index(index), masterCount(0), fd(-1), backend(currentMasterBackend())
{
}

MasterDevice::~MasterDevice()
{
    // Returns the descriptor also when an exception unwinds past the object.
    close();
}

std::string MasterDevice::path() const
{
    return "/dev/EtherCAT" + std::to_string(index);
}

void MasterDevice::open(Permissions permissions)
{
    // A device that is already open keeps the permissions of its first open, whatever is asked for
    // now; changing them takes a close() first.
    if (fd != -1)
        return;

    const std::string devicePath = path();
    fd = backend->open(devicePath, permissions == ReadWrite ? O_RDWR : O_RDONLY);
    if (fd == -1) {
        // errno is saved at once, because building the message may itself change it.
        const int error = errno;
        std::stringstream message;
        message << "Failed to open master device " << devicePath << ": " << errorText(error);
        throw MasterDeviceException(message);
    }

    // A device that cannot tell its interface version, or tells another one, is closed again: the
    // next open checks anew instead of finding it open and sending requests of this version to it.
    ec_ioctl_module_t module;
    try {
        getModule(&module);
    } catch (...) {
        close();
        throw;
    }
    if (module.ioctl_version_magic != kMasterInterfaceVersion) {
        std::stringstream message;
        message << "ioctl() version magic is differing: " << devicePath << ": " << module.ioctl_version_magic
                << ", ethercat tool: " << kMasterInterfaceVersion;
        close();
        throw MasterDeviceException(message);
    }
    // Set only after the version check has passed; it stays 0 until a first successful open, and
    // close() does not reset it.
    masterCount = module.master_count;
}

void MasterDevice::close()
{
    // Makes close() repeatable. Without this the destructor would close the same number again
    // after an explicit close(), by which time it may belong to another file.
    if (fd == -1)
        return;
    backend->close(fd);
    fd = -1;
}

int MasterDevice::issue(unsigned long request, void *record)
{
    // The address travels as an integer because the backend's one argument also carries plain
    // values, as in setDebug().
    const int result = backend->request(fd, request, reinterpret_cast<unsigned long>(record));
    // Taken directly after the request, before another library call can overwrite errno; success
    // clears the previous error.
    lastError = result != 0 ? errno : 0;
    return result;
}

// Reports lastError rather than the current errno, so it has to follow the failed request with no
// other request in between.
void MasterDevice::fail(const char *prefix) const
{
    std::stringstream message;
    message << prefix << ": " << errorText(lastError);
    throw MasterDeviceException(message);
}

// open() calls this before the version is known, with the descriptor already set.
void MasterDevice::getModule(ec_ioctl_module_t *data)
{
    clearRecord(data);
    if (issue(master_request::getModule, data) < 0)
        fail("Failed to get module information");
}

void MasterDevice::getMaster(ec_ioctl_master_t *data)
{
    clearRecord(data);
    if (issue(master_request::getMaster, data) < 0)
        fail("Failed to get master information");
}

void MasterDevice::getConfig(ec_ioctl_config_t *data, unsigned int config_index)
{
    // Clearing comes before the inputs are set, here and in the getters below; the other way round
    // it would wipe the selection.
    clearRecord(data);
    data->config_index = config_index;
    if (issue(master_request::getConfig, data) < 0)
        fail("Failed to get slave configuration");
}

void MasterDevice::getConfigPdo(ec_ioctl_config_pdo_t *data, unsigned int config_index, unsigned char sync_index,
                                unsigned short pdo_position)
{
    clearRecord(data);
    data->config_index = config_index;
    data->sync_index = sync_index;
    data->pdo_position = pdo_position;
    if (issue(master_request::getConfigPdo, data) < 0)
        fail("Failed to get slave config PDO");
}

// An entry is found by its full path: configuration, sync manager, PDO within it, entry within
// that PDO.
void MasterDevice::getConfigPdoEntry(ec_ioctl_config_pdo_entry_t *data, unsigned int config_index,
                                     unsigned char sync_index, unsigned short pdo_position,
                                     unsigned char entry_position)
{
    clearRecord(data);
    data->config_index = config_index;
    data->sync_index = sync_index;
    data->pdo_position = pdo_position;
    data->entry_position = entry_position;
    if (issue(master_request::getConfigPdoEntry, data) < 0)
        fail("Failed to get slave config PDO entry");
}

void MasterDevice::getConfigSdo(ec_ioctl_config_sdo_t *data, unsigned int config_index, unsigned int sdo_position)
{
    clearRecord(data);
    data->config_index = config_index;
    data->sdo_position = sdo_position;
    if (issue(master_request::getConfigSdo, data) < 0)
        fail("Failed to get slave config SDO");
    // The record carries at most its data bytes, whatever size the module tells.
    clampDataSize(data->size, kConfigDataCapacity);
}

void MasterDevice::getConfigIdn(ec_ioctl_config_idn_t *data, unsigned int config_index, unsigned int idn_position)
{
    clearRecord(data);
    data->config_index = config_index;
    data->idn_position = idn_position;
    if (issue(master_request::getConfigIdn, data) < 0)
        fail("Failed to get slave config IDN");
    clampDataSize(data->size, kConfigDataCapacity);
}

void MasterDevice::getDomain(ec_ioctl_domain_t *data, unsigned int index)
{
    clearRecord(data);
    data->index = index;
    if (issue(master_request::getDomain, data) != 0) {
        // EINVAL is read as an index without a domain and named as such; other errors are reported
        // with the system's text. Both leave as the same exception type, so a caller can tell them
        // apart only by message.
        if (lastError == EINVAL)
            failMissing("Failed to get domain", "Domain", index);
        fail("Failed to get domain");
    }
}

void MasterDevice::getData(ec_ioctl_domain_data_t *data, unsigned int domain_index, unsigned int data_size,
                           unsigned char *target)
{
    clearRecord(data);
    data->domain_index = domain_index;
    data->data_size = data_size;
    // The record carries only this address. The data themselves go to the caller's buffer, which
    // must have room for data_size bytes.
    data->target = target;
    if (issue(master_request::getData, data) < 0)
        fail("Failed to get domain data");
}

void MasterDevice::getSlave(ec_ioctl_slave_t *data, unsigned short position)
{
    clearRecord(data);
    // The position has to come as an argument, since a value the caller left in the record has
    // just been cleared.
    data->position = position;
    if (issue(master_request::getSlave, data) != 0) {
        if (lastError == EINVAL)
            failMissing("Failed to get slave", "Slave", position);
        fail("Failed to get slave");
    }
}

void MasterDevice::getFmmu(ec_ioctl_domain_fmmu_t *data, unsigned int domain_index, unsigned int fmmu_index)
{
    clearRecord(data);
    data->domain_index = domain_index;
    data->fmmu_index = fmmu_index;
    if (issue(master_request::getFmmu, data) != 0)
        fail("Failed to get domain FMMU");
}

void MasterDevice::getSync(ec_ioctl_slave_sync_t *data, unsigned short slave_position, unsigned char sync_index)
{
    clearRecord(data);
    data->slave_position = slave_position;
    data->sync_index = sync_index;
    if (issue(master_request::getSync, data) != 0)
        fail("Failed to get sync manager");
}

// The PDO position is a single byte here, unlike in getConfigPdo(), so a caller's 256 would arrive
// as 0.
void MasterDevice::getPdo(ec_ioctl_slave_sync_pdo_t *data, unsigned short slave_position, unsigned char sync_index,
                          unsigned char pdo_position)
{
    clearRecord(data);
    data->slave_position = slave_position;
    data->sync_index = sync_index;
    data->pdo_position = pdo_position;
    if (issue(master_request::getPdo, data) != 0)
        fail("Failed to get PDO");
}

void MasterDevice::getPdoEntry(ec_ioctl_slave_sync_pdo_entry_t *data, unsigned short slave_position,
                               unsigned char sync_index, unsigned char pdo_position, unsigned char entry_position)
{
    clearRecord(data);
    data->slave_position = slave_position;
    data->sync_index = sync_index;
    data->pdo_position = pdo_position;
    data->entry_position = entry_position;
    if (issue(master_request::getPdoEntry, data) != 0)
        fail("Failed to get PDO entry");
}

void MasterDevice::getSdo(ec_ioctl_slave_sdo_t *data, unsigned short slave_position, unsigned short sdo_position)
{
    clearRecord(data);
    data->slave_position = slave_position;
    data->sdo_position = sdo_position;
    if (issue(master_request::getSdo, data) != 0)
        fail("Failed to get SDO");
}

void MasterDevice::getSdoEntry(ec_ioctl_slave_sdo_entry_t *data, unsigned short slave_position, int sdo_selector,
                               unsigned char subindex)
{
    clearRecord(data);
    data->slave_position = slave_position;
    // The selector is signed, unlike the list position getSdo() takes, and is passed on unchanged.
    data->sdo_selector = sdo_selector;
    data->sdo_entry_subindex = subindex;
    if (issue(master_request::getSdoEntry, data) != 0)
        fail("Failed to get SDO entry");
}

// The record holds the caller's inputs and is therefore not cleared, which is true of the transfer
// methods that follow as well. The caller must define all its bytes and keep any buffer it points
// to alive during the call.
void MasterDevice::readSii(ec_ioctl_slave_sii_t *data)
{
    if (issue(master_request::readSii, data) < 0)
        fail("Failed to read SII");
}

void MasterDevice::writeSii(ec_ioctl_slave_sii_t *data)
{
    if (issue(master_request::writeSii, data) < 0)
        fail("Failed to write SII");
}

void MasterDevice::readReg(ec_ioctl_slave_reg_t *data)
{
    if (issue(master_request::readReg, data) < 0)
        fail("Failed to read register");
}

void MasterDevice::writeReg(ec_ioctl_slave_reg_t *data)
{
    if (issue(master_request::writeReg, data) < 0)
        fail("Failed to write register");
}

void MasterDevice::readFoe(ec_ioctl_slave_foe_t *data)
{
    if (issue(master_request::readFoe, data) < 0)
        fail("Failed to read via FoE");
    // The module's answer never claims more bytes than the caller's buffer holds.
    clampDataSize(data->data_size, data->buffer_size);
}

void MasterDevice::writeFoe(ec_ioctl_slave_foe_t *data)
{
    if (issue(master_request::writeFoe, data) < 0)
        fail("Failed to write via FoE");
}

void MasterDevice::sdoUpload(ec_ioctl_slave_sdo_upload_t *data)
{
    if (issue(master_request::sdoUpload, data) < 0) {
        // EIO with a nonzero code means the slave aborted the transfer, and the code goes out in
        // an exception of its own. EIO with code 0 is reported like other failures. The code is
        // not cleared here, so the caller should start with it at zero.
        if (lastError == EIO && data->abort_code != 0)
            throw MasterDeviceSdoAbortException(data->abort_code);
        fail("Failed to upload SDO");
    }
    // Reached only after success, because both branches above throw.
    clampDataSize(data->data_size, data->target_size);
}

void MasterDevice::sdoDownload(ec_ioctl_slave_sdo_download_t *data)
{
    if (issue(master_request::sdoDownload, data) < 0) {
        if (lastError == EIO && data->abort_code != 0)
            throw MasterDeviceSdoAbortException(data->abort_code);
        fail("Failed to download SDO");
    }
}

void MasterDevice::readSoe(ec_ioctl_slave_soe_read_t *data)
{
    if (issue(master_request::readSoe, data) < 0) {
        // The counterpart of the SDO abort test, with the SoE error code in place of the abort
        // code.
        if (lastError == EIO && data->error_code != 0)
            throw MasterDeviceSoeException(data->error_code);
        fail("Failed to read IDN");
    }
    clampDataSize(data->data_size, data->mem_size);
}

void MasterDevice::writeSoe(ec_ioctl_slave_soe_write_t *data)
{
    if (issue(master_request::writeSoe, data) < 0) {
        if (lastError == EIO && data->error_code != 0)
            throw MasterDeviceSoeException(data->error_code);
        fail("Failed to write IDN");
    }
}

void MasterDevice::setDebug(unsigned int level)
{
    // Bypasses issue() because the argument is the level itself, not a record's address; lastError
    // must therefore be set here for fail() to work.
    const int result = backend->request(fd, master_request::setDebug, level);
    lastError = result != 0 ? errno : 0;
    if (result < 0)
        fail("Failed to set debug level");
}

void MasterDevice::rescan()
{
    // This request has no input, so its argument is a plain 0.
    const int result = backend->request(fd, master_request::rescan, 0);
    lastError = result != 0 ? errno : 0;
    if (result < 0)
        fail("Failed to command rescan");
}

void MasterDevice::requestState(unsigned short position, unsigned char state)
{
    ec_ioctl_slave_state_t request;
    clearRecord(&request);
    request.slave_position = position;
    // The state byte is sent unchecked; what it may be is left to the master to decide.
    request.al_state = state;
    if (issue(master_request::requestState, &request) != 0) {
        if (lastError == EINVAL)
            failMissing("Failed to request slave state", "Slave", position);
        fail("Failed to request slave state");
    }
}

void MasterDevice::getEoeHandler(ec_ioctl_eoe_handler_t *data, unsigned short eoe_index)
{
    clearRecord(data);
    data->eoe_index = eoe_index;
    // Unlike getSlave(), this does not single out EINVAL, so an unknown index is reported with the
    // system's text.
    if (issue(master_request::getEoeHandler, data) != 0)
        fail("Failed to get EoE handler");
}
