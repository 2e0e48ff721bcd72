#include "ecatserver/ServiceCommand.h"

#include "ecatserver/CommandConfig.h"
#include "ecatserver/PdoShare.h"

#include <iostream>

namespace ecat_service {

const std::string masters = "-";
const std::string positions = "-";
const std::string aliases = "-";
const std::string domains = "-";
const std::string dataTypeStr;
const std::string outputFile;
const std::string skin;
const Command::Verbosity verbosity = Command::Normal;
const bool force = false;
const Command::StringVector commandArgs;

void commonSetup(Command &command, const SetupFromRequest &request)
{
    command.setMasters(request.masters ? *request.masters : masters);
    command.setVerbosity(verbosity);
    command.setAliases(aliases);
    command.setPositions(request.positions ? *request.positions : positions);
    command.setDomains(domains);
    command.setDataType(request.dataType ? *request.dataType : dataTypeStr);
    command.setOutputFile(outputFile);
    command.setSkin(skin);
    command.setForce(force);
}

std::mutex &resultLock(ResultTable table)
{
    static std::mutex locks[static_cast<int>(ResultTable::FoeWrite) + 1];
    return locks[static_cast<int>(table)];
}

}  // namespace ecat_service

int get_pdo_num()
{
    using namespace ecat_service;
    CommandConfig command;
    commonSetup(command);
    std::lock_guard<std::mutex> guard(resultLock(ResultTable::Config));
    command.execute(commandArgs);
    const myconfig_info *configs = command.return_config_info();
    if (configs == nullptr) {
        std::cout << "no config" << std::endl;
        return 0;
    }
    return pdo_share::mapped_entries(configs, command.get_num_config());
}
