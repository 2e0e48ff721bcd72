// The slaves, slave configurations and domains of the bus, and the master and slave counts.
#include "ecatserver/CommandMaster.h"
#include "ecatserver/InfoConversion.h"
#include "ecatserver/InfoListing.h"
#include "ecatserver/ethercatHandler.h"

using namespace info_conversion;
using info_listing::answerEach;
using info_listing::answerOne;

void ethercatHandler::slaveinfo_each(slaveinfo_all &_return)
{
    // No num member is handed over here, unlike the configuration and domain listings, which name
    // theirs as the last argument.
    answerEach<CommandSlaves>(_return, convertSlave);
}

// The index is a signed byte, so positions above 127 cannot be asked for.
void ethercatHandler::slaveinfo_a(slaveinfo &_return, const std::string &masterindex, int8_t slaveindex)
{
    answerOne<CommandSlaves>(_return, masterindex, slaveindex, convertSlave);
}

void ethercatHandler::configinfo_each(configinfo_all &_return)
{
    answerEach<CommandConfig>(_return, convertConfig, &configinfo::num);
}

void ethercatHandler::configinfo_a(configinfo &_return, const std::string &masterindex, int8_t slaveindex)
{
    answerOne<CommandConfig>(_return, masterindex, slaveindex, convertConfig, &configinfo::num);
}

void ethercatHandler::domainsinfo_each(domaininfo_all &_return)
{
    answerEach<CommandDomains>(_return, convertDomain, &domaininfo::num);
}

void ethercatHandler::domainsinfo_a(domaininfo &_return, const std::string &masterindex, int8_t slaveindex)
{
    answerOne<CommandDomains>(_return, masterindex, slaveindex, convertDomain, &domaininfo::num);
}

namespace {

// The slaves listed on the masters `masters` (all when null); nothing is printed.
int32_t slavesListed(const std::string *masters)
{
    // Stays 0 when the listing never calls back, so a selection without slaves counts as zero.
    int32_t count = 0;
    // The callback ignores the slave record and overwrites count with n at each call, so the n of
    // the last call is the result.
    info_listing::runListing<CommandSlaves>(masters, [&](const ec_ioctl_slave_t *, int n) { count = n; });
    return count;
}

}  // namespace

int32_t ethercatHandler::slavenum()
{
    return slavesListed(nullptr);
}

int32_t ethercatHandler::masternum()
{
    // Asks the command directly instead of running a listing; the common set-up comes first and
    // gets no master index, so the count is not tied to one master.
    CommandMaster command;
    ecat_service::commonSetup(command);
    return command.masternum();
}

int32_t ethercatHandler::slavenum_a(const std::string &masterindex)
{
    // Passes the address of the caller's text, which is never null, so this always takes the
    // selecting branch and not the "all masters" one.
    return slavesListed(&masterindex);
}
