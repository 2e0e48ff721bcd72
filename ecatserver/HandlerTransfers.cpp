// Files written to slaves over FoE; SII images written into slaves and read into files. The files are
// the server's, inside its served directory (ServedFiles.h); their contents never travel over the
// service.
#include "ecatserver/ethercatHandler.h"

#include "ecatserver/CommandFoeWrite.h"
#include "ecatserver/CommandSiiRead.h"
#include "ecatserver/CommandSiiWrite.h"
#include "ecatserver/ServedFiles.h"
#include "ecatserver/ServiceCommand.h"

#include <iostream>
#include <mutex>

namespace {

// The largest files the methods send: an SII image of 65,536 words, an FoE payload of 16 MiB.
constexpr std::size_t kMaxSiiBytes = 2 * CommandSiiRead::kMaxWords;
constexpr std::size_t kMaxFoeBytes = CommandFoeWrite::kMaxBytes;

template <typename Request>
ecat_service::SetupFromRequest setupOf(const Request &request)
{
    ecat_service::SetupFromRequest setup;
    setup.masters = &request.master_index;
    setup.positions = &request.slave_position;
    setup.record = &request;
    return setup;
}

}  // namespace

int32_t ethercatHandler::th_foe_write(const WriteFoe &write_foe)
{
    using namespace ecat_service;
    CommandFoeWrite command;
    commonSetup(command, setupOf(write_foe));
    std::lock_guard<std::mutex> guard(resultLock(ResultTable::FoeWrite));
    if (write_foe.file_name == "-") {
        // Refused by the command, for want of a name on the slave, before anything is read.
        command.execute({write_foe.file_name, write_foe.file_password});
    } else {
        const served_files::Source source(write_foe.file_name, kMaxFoeBytes);
        command.setOutputFile(source.baseName());
        command.execute({source.path(), write_foe.file_password});
    }
    std::cout << "foe write success" << std::endl;
    return CommandFoeWrite::reFoeValue();
}

int32_t ethercatHandler::th_sii_write(const SiiXml &sii_xml)
{
    using namespace ecat_service;
    CommandSiiWrite command;
    commonSetup(command, setupOf(sii_xml));
    const served_files::Source source(sii_xml.file_name, kMaxSiiBytes);
    std::lock_guard<std::mutex> guard(resultLock(ResultTable::SiiWrite));
    command.execute({source.path()});
    std::cout << "xml write success" << std::endl;
    return CommandSiiWrite::reSiiValue();
}

int32_t ethercatHandler::th_sii_read(const SiiXml &sii_xml)
{
    CommandSiiRead command;
    ecat_service::commonSetup(command, setupOf(sii_xml));
    // The file the client names is written only as a regular file of the served directory.
    command.setTargetLink(file_store::LastLink::Refuse);
    command.execute({served_files::targetPath(sii_xml.file_name)});
    std::cout << "xml read success" << std::endl;
    return -1;
}
