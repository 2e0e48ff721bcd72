// The slaves' CRC error counters, read and reset.
#include "ecatserver/ethercatHandler.h"

void ethercatHandler::get_crc_each(crc_port_all &_return)
{
    notServed("get_crc_each");
}

void ethercatHandler::get_crc_a(CRC_port &_return, const std::string &masterindex, int8_t slaveindex)
{
    notServed("get_crc_a");
}

void ethercatHandler::reset_crc()
{
    notServed("reset_crc");
}
