// The slaves, slave configurations and domains of the bus, and the master and slave counts.
#include "ecatserver/ethercatHandler.h"

void ethercatHandler::slaveinfo_each(slaveinfo_all &_return)
{
    notServed("slaveinfo_each");
}

void ethercatHandler::slaveinfo_a(slaveinfo &_return, const std::string &masterindex, int8_t slaveindex)
{
    notServed("slaveinfo_a");
}

void ethercatHandler::configinfo_each(configinfo_all &_return)
{
    notServed("configinfo_each");
}

void ethercatHandler::configinfo_a(configinfo &_return, const std::string &masterindex, int8_t slaveindex)
{
    notServed("configinfo_a");
}

void ethercatHandler::domainsinfo_each(domaininfo_all &_return)
{
    notServed("domainsinfo_each");
}

void ethercatHandler::domainsinfo_a(domaininfo &_return, const std::string &masterindex, int8_t slaveindex)
{
    notServed("domainsinfo_a");
}

int32_t ethercatHandler::slavenum()
{
    notServed("slavenum");
}

int32_t ethercatHandler::masternum()
{
    notServed("masternum");
}

int32_t ethercatHandler::slavenum_a(const std::string &masterindex)
{
    notServed("slavenum_a");
}
