// Access to one EtherCAT master through its character device /dev/EtherCAT<index>.
//
// Every operation is one request on the open device; a failure is thrown as MasterDeviceException
// (or one of its two subclasses) carrying the message text.  Nothing here catches, retries or logs.
#pragma once

#include "ecatserver/MasterBackend.h"
#include "ecatserver/MasterRequests.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

// A handler for this base also catches both subclasses, so a handler that wants the abort or error
// code must stand before it.
class MasterDeviceException : public std::runtime_error {
public:
    explicit MasterDeviceException(const std::string &message) : std::runtime_error(message) {}
    explicit MasterDeviceException(const std::stringstream &message) : std::runtime_error(message.str()) {}
};

class MasterDeviceSdoAbortException : public MasterDeviceException {
public:
    // The message text is fixed and does not contain the code, so a caller that reports only
    // what() loses the reason; the reason is in abortCode alone.
    explicit MasterDeviceSdoAbortException(uint32_t code)
        : MasterDeviceException(std::string("SDO transfer aborted.")), abortCode(code)
    {
    }
    uint32_t abortCode;
};

class MasterDeviceSoeException : public MasterDeviceException {
public:
    // The code is 16 bits wide, like error_code in the SoE records, while an SDO abort code is 32
    // bits wide like abort_code there.
    explicit MasterDeviceSoeException(uint16_t code)
        : MasterDeviceException(std::string("SoE transfer aborted.")), errorCode(code)
    {
    }
    uint16_t errorCode;
};

class MasterDevice {
public:
    // ReadWrite is what the operations marked needsWrite in kMasterRequests require, such as
    // setDebug or sdoDownload; the get and read operations are marked as content with ReadOnly.
    enum Permissions { ReadOnly = 0, ReadWrite = 1 };

    explicit MasterDevice(unsigned int index = 0);
    ~MasterDevice();
    // The object holds a plain descriptor number, and a copy would put the same number under two
    // owners.
    MasterDevice(const MasterDevice &) = delete;
    MasterDevice &operator=(const MasterDevice &) = delete;

    // Only the number is stored. A device that is already open stays the one it was, so the new
    // index matters to a later open().
    void setIndex(unsigned int index) { this->index = index; }
    unsigned int getIndex() const { return index; }
    // Returns the stored count without issuing a request, so it is no fresher than the last time
    // the field was set.
    unsigned int getMasterCount() const { return masterCount; }

    void open(Permissions permissions);
    void close();

    void getModule(ec_ioctl_module_t *data);
    void getMaster(ec_ioctl_master_t *data);
    void getConfig(ec_ioctl_config_t *data, unsigned int config_index);
    void getConfigPdo(ec_ioctl_config_pdo_t *data, unsigned int config_index, unsigned char sync_index,
                      unsigned short pdo_position);
    void getConfigPdoEntry(ec_ioctl_config_pdo_entry_t *data, unsigned int config_index, unsigned char sync_index,
                           unsigned short pdo_position, unsigned char entry_position);
    void getConfigSdo(ec_ioctl_config_sdo_t *data, unsigned int config_index, unsigned int sdo_position);
    void getConfigIdn(ec_ioctl_config_idn_t *data, unsigned int config_index, unsigned int idn_position);
    void getDomain(ec_ioctl_domain_t *data, unsigned int index);
    void getData(ec_ioctl_domain_data_t *data, unsigned int domain_index, unsigned int data_size,
                 unsigned char *target);
    void getSlave(ec_ioctl_slave_t *data, unsigned short position);
    void getFmmu(ec_ioctl_domain_fmmu_t *data, unsigned int domain_index, unsigned int fmmu_index);
    void getSync(ec_ioctl_slave_sync_t *data, unsigned short slave_position, unsigned char sync_index);
    void getPdo(ec_ioctl_slave_sync_pdo_t *data, unsigned short slave_position, unsigned char sync_index,
                unsigned char pdo_position);
    void getPdoEntry(ec_ioctl_slave_sync_pdo_entry_t *data, unsigned short slave_position, unsigned char sync_index,
                     unsigned char pdo_position, unsigned char entry_position);
    void getSdo(ec_ioctl_slave_sdo_t *data, unsigned short slave_position, unsigned short sdo_position);
    // The selector is signed because it carries two kinds of key: 0x1018 asks for the object with
    // that index, -3 for the object at position 3 of the dictionary, and 0 for the one at position
    // 0.
    void getSdoEntry(ec_ioctl_slave_sdo_entry_t *data, unsigned short slave_position, int sdo_selector,
                     unsigned char subindex);

    // The caller fills every input field of these records and owns their buffers.
    void readSii(ec_ioctl_slave_sii_t *data);
    void writeSii(ec_ioctl_slave_sii_t *data);
    void readReg(ec_ioctl_slave_reg_t *data);
    void writeReg(ec_ioctl_slave_reg_t *data);
    void readFoe(ec_ioctl_slave_foe_t *data);
    void writeFoe(ec_ioctl_slave_foe_t *data);
    void sdoUpload(ec_ioctl_slave_sdo_upload_t *data);
    void sdoDownload(ec_ioctl_slave_sdo_download_t *data);
    void readSoe(ec_ioctl_slave_soe_read_t *data);
    void writeSoe(ec_ioctl_slave_soe_write_t *data);

    void setDebug(unsigned int level);
    void rescan();
    void requestState(unsigned short position, unsigned char state);
    void getEoeHandler(ec_ioctl_eoe_handler_t *data, unsigned short eoe_index);

private:
    /// Issues one request with a record's address; the module's result, errno kept in lastError.
    int issue(unsigned long request, void *record);
    // Being noreturn, it lets a caller end an error branch with it and needs no return statement
    // afterwards.
    [[noreturn]] void fail(const char *prefix) const;
    std::string path() const;

    // This field, masterCount and fd have no initializer here, unlike lastError, so the
    // constructor has to give them their values.
    unsigned int index;
    unsigned int masterCount;
    int fd;
    std::shared_ptr<MasterBackend> backend;
    int lastError = 0;
};
