// The tool's version, the masters, and the PDO and SDO listings of the slaves.
#include "ecatserver/CommandMaster.h"
#include "ecatserver/CommandVersion.h"
#include "ecatserver/InfoConversion.h"
#include "ecatserver/InfoListing.h"
#include "ecatserver/ethercatHandler.h"

using namespace info_conversion;
using info_listing::answerEach;
using info_listing::answerOne;

void ethercatHandler::master_version(std::string &_return)
{
    _return = CommandVersion().myexecute();  // no set-up: the version needs no master
}

void ethercatHandler::masterinfo(master_info &_return, const std::string &masterindex)
{
    CommandMaster command;
    ecat_service::commonSetup(command, {&masterindex});
    convertMaster(command.myexecute(), _return);  // zeros when the selection holds no master
}

void ethercatHandler::pdoinfo_each(pdoinfo_all &_return)
{
    answerEach<CommandPdos>(_return, convertPdos, &pdo_info::num);
}

void ethercatHandler::pdoinfo_a(pdo_info &_return, const std::string &masterindex, int8_t slaveindex)
{
    answerOne<CommandPdos>(_return, masterindex, slaveindex, convertPdos, &pdo_info::num);
}

void ethercatHandler::sdoinfo_each(sdoinfo_all &_return)
{
    answerEach<CommandSdos>(_return, convertSdos, &sdo_info::num);
}

void ethercatHandler::sdoinfo_a(sdo_info &_return, const std::string &masterindex, int8_t slaveindex)
{
    answerOne<CommandSdos>(_return, masterindex, slaveindex, convertSdos, &sdo_info::num);
}
