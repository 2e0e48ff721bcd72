// The tool's result records converted, field by field, into the records of the ethercat interface.
//
// Each conversion writes into a default record (as the dispatcher hands it to a method) and touches
// only the fields that carry data: fields the interface keeps for values the tool does not give
// (master_index of a slave, sdo_count and idn_count of a configuration, domain_mydata_size) and the
// slots beyond a count stay at their defaults. No conversion writes past the last slot of a record;
// the counts are copied as the tool reports them, so a count may exceed its slots. Unsigned values
// keep their bits in the signed field of the same width (0x8000 arrives as -32768).
//
// The record counts (num) are not part of one entry: the methods set them.
#pragma once

#include "ecatserver/CommandConfig.h"
#include "ecatserver/CommandCrc.h"
#include "ecatserver/CommandDomains.h"
#include "ecatserver/CommandMaster.h"
#include "ecatserver/CommandPdos.h"
#include "ecatserver/CommandSdos.h"
#include "ecatserver/MasterRequests.h"
#include "ethercat_types.h"

#include <cstdint>
#include <string>

namespace info_conversion {

/// "INIT", "PREOP", "SAFEOP", "OP"; "UNKNOWN" for every other code (boot, and any state with the error bit).
std::string alStateText(uint8_t code);

void convertSlave(const ec_ioctl_slave_t &from, slaveinfo &to);
void convertConfig(const myconfig_info &from, configinfo &to);
void convertDomain(const mydomain_info &from, domaininfo &to);
void convertMaster(const mymaster_info &from, master_info &to);
void convertPdos(const mypdo_info &from, pdo_info &to);
void convertSdos(const mysdo_info &from, sdo_info &to);
void convertCrc(const mycrc_port &from, CRC_port &to);

}  // namespace info_conversion
