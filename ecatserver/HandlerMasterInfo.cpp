// The tool's version, the masters, and the PDO and SDO listings of the slaves.
#include "ecatserver/ethercatHandler.h"

void ethercatHandler::master_version(std::string &_return)
{
    notServed("master_version");
}

void ethercatHandler::masterinfo(master_info &_return, const std::string &masterindex)
{
    notServed("masterinfo");
}

void ethercatHandler::pdoinfo_each(pdoinfo_all &_return)
{
    notServed("pdoinfo_each");
}

void ethercatHandler::pdoinfo_a(pdo_info &_return, const std::string &masterindex, int8_t slaveindex)
{
    notServed("pdoinfo_a");
}

void ethercatHandler::sdoinfo_each(sdoinfo_all &_return)
{
    notServed("sdoinfo_each");
}

void ethercatHandler::sdoinfo_a(sdo_info &_return, const std::string &masterindex, int8_t slaveindex)
{
    notServed("sdoinfo_a");
}
