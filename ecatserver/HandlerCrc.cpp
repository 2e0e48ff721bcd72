// The slaves' CRC error counters, read and reset. The CRC command works on exactly one master: with
// all masters selected, a system of several masters fails the call with the tool's usage text.
#include "ecatserver/CommandCrc.h"
#include "ecatserver/InfoConversion.h"
#include "ecatserver/RecordSlots.h"
#include "ecatserver/ServiceCommand.h"
#include "ecatserver/ethercatHandler.h"

#include <algorithm>
#include <mutex>

using ecat_service::ResultTable;
using ecat_service::resultLock;
using info_conversion::convertCrc;
using record_slots::slot;
using record_slots::slotCount;

void ethercatHandler::get_crc_each(crc_port_all &_return)
{
    CommandCrc command;
    ecat_service::commonSetup(command);
    std::lock_guard<std::mutex> guard(resultLock(ResultTable::Crc));
    const mycrc_port *table = command.myexecute();
    const int count = command.get_num_crc();
    _return.crcport0.num = count;  // also without slaves: no line, a record of zeros
    for (int k = 0; k < std::min(count, slotCount<crc_port_all>); ++k)
        convertCrc(table[k], slot(_return, k));
}

void ethercatHandler::get_crc_a(CRC_port &_return, const std::string &masterindex, int8_t slaveindex)
{
    CommandCrc command;
    ecat_service::commonSetup(command, {&masterindex});
    std::lock_guard<std::mutex> guard(resultLock(ResultTable::Crc));
    const mycrc_port *table = command.myexecute();
    const int count = command.get_num_crc();
    if (slaveindex < 0 || slaveindex >= count)
        return;
    convertCrc(table[slaveindex], _return);
    _return.num = count;
}

void ethercatHandler::reset_crc()
{
    CommandCrc command;
    ecat_service::commonSetup(command);
    // Under the table's lock, so that a reading sees every slave before the reset or every slave after it.
    std::lock_guard<std::mutex> guard(resultLock(ResultTable::Crc));
    command.execute({"reset"});
}
