// The handler of the ethercat service: one object serves every worker thread. Its methods are
// defined by group, one source each:
//   HandlerBusInfo.cpp      slaves, slave configurations and domains; master and slave counts
//   HandlerSdoRegister.cpp  SDO upload and download, register read and write
//   HandlerStates.cpp       slave state requests
//   HandlerMasterInfo.cpp   master version and information, PDO and SDO listings
//   HandlerCrc.cpp          CRC error counters
//   HandlerTransfers.cpp    FoE and SII transfers
//   HandlerPdoShare.cpp     the PDO share table
// A method fails by throwing a std::exception; the client receives an application exception of
// type UNKNOWN with its text, and the connection stays open.
#pragma once

#include "ethercat.h"

#include <string>
#include <vector>

namespace pdo_share {
class Table;
}

class ethercatHandler : virtual public ethercatIf {
public:
    // The seven PDO share methods work on `pdoShare`, which outlives the handler.
    explicit ethercatHandler(pdo_share::Table &pdoShare) : pdoShare_(pdoShare) {}

    void slaveinfo_each(slaveinfo_all &_return) override;
    void slaveinfo_a(slaveinfo &_return, const std::string &masterindex, int8_t slaveindex) override;
    void configinfo_each(configinfo_all &_return) override;
    void configinfo_a(configinfo &_return, const std::string &masterindex, int8_t slaveindex) override;
    void domainsinfo_each(domaininfo_all &_return) override;
    void domainsinfo_a(domaininfo &_return, const std::string &masterindex, int8_t slaveindex) override;
    int32_t slavenum() override;
    int32_t masternum() override;
    void download_sdo(const DownLoadinfo &downloadinfo) override;
    int64_t upload_sdo_i(const UpLoadinfo &uploadinfo) override;
    double upload_sdo_d(const UpLoadinfo &uploadinfo) override;
    void write_reg(const Write_Reg &writereg) override;
    int64_t read_reg_i(const Read_Reg &readreg) override;
    double read_reg_d(const Read_Reg &readreg) override;
    void master_version(std::string &_return) override;
    void masterinfo(master_info &_return, const std::string &masterindex) override;
    void pdoinfo_each(pdoinfo_all &_return) override;
    void pdoinfo_a(pdo_info &_return, const std::string &masterindex, int8_t slaveindex) override;
    void sdoinfo_each(sdoinfo_all &_return) override;
    void sdoinfo_a(sdo_info &_return, const std::string &masterindex, int8_t slaveindex) override;
    void get_crc_each(crc_port_all &_return) override;
    void get_crc_a(CRC_port &_return, const std::string &masterindex, int8_t slaveindex) override;
    void reset_crc() override;
    void slave_state_change(const slavestate &slave_state) override;
    int32_t slavenum_a(const std::string &masterindex) override;
    int32_t th_foe_write(const WriteFoe &write_foe) override;
    int32_t th_sii_write(const SiiXml &sii_xml) override;
    int32_t th_sii_read(const SiiXml &sii_xml) override;
    void th_pdo_lcec_read_one(pdo_entry_lcec_read_t &_return, const pdo_entry_lcec_read_t &pdo_read_data) override;
    void th_pdo_lcec_read(std::vector<pdo_entry_lcec_read_t> &_return) override;
    int32_t th_pdo_lcec_write(const pdo_entry_lcec_write_t &pdo_entry_write_data) override;
    int32_t th_pdo_lcec_write_force(const pdo_entry_lcec_write_t &pdo_entry_write_data) override;
    int32_t th_pdo_lcec_write_release(const pdo_entry_lcec_write_t &pdo_entry_write_data) override;
    int8_t th_pdo_lcec_get_write_cmd(const pdo_entry_lcec_write_t &pdo_entry_write_data) override;
    int8_t th_pdo_lcec_write_release_all() override;

private:
    pdo_share::Table &pdoShare_;
};
