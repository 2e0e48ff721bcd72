// SDO upload and download, register read and write. Each call runs one fresh command of the tool with
// the request's master, slave and data type, prints its success line and answers the command's result;
// a failure prints nothing and leaves as the command's exception.
#include "ecatserver/ethercatHandler.h"

#include "ecatserver/CommandDownload.h"
#include "ecatserver/CommandRegRead.h"
#include "ecatserver/CommandRegWrite.h"
#include "ecatserver/CommandUpload.h"
#include "ecatserver/ServiceCommand.h"

#include <iostream>
#include <stdexcept>

namespace {

using ecat_service::SetupFromRequest;

template <typename Request>
SetupFromRequest setupOf(const Request &request)
{
    return {&request.master_index, &request.slave_position, &request.data_type, &request};
}

// Runs `operation` once on a fresh command set up from the request.
template <typename CommandType, typename Request, typename Operation>
auto runOnce(const Request &request, Operation operation)
{
    CommandType command;
    ecat_service::commonSetup(command, setupOf(request));
    return operation(command);
}

}  // namespace

void ethercatHandler::download_sdo(const DownLoadinfo &downloadinfo)
{
    // The tool reads a value of "-" from its standard input, which is no channel of the client.
    if (downloadinfo.value == "-")
        throw std::runtime_error("download_sdo: the value '-' is refused: the server does not read its "
                                 "standard input for a client");
    const Command::StringVector args{downloadinfo.sdo_index, downloadinfo.sdo_subindex, downloadinfo.value};
    CommandDownload command;
    ecat_service::commonSetup(command, setupOf(downloadinfo));
    command.execute(args);
    std::cout << "download success:" << downloadinfo.value << std::endl;
}

int64_t ethercatHandler::upload_sdo_i(const UpLoadinfo &uploadinfo)
{
    const int64_t value = runOnce<CommandUpload>(uploadinfo, [&](CommandUpload &command) {
        return command.myexecute_i({uploadinfo.sdo_index, uploadinfo.sdo_subindex});
    });
    std::cout << "upload success:" << value << std::endl;
    return value;
}

double ethercatHandler::upload_sdo_d(const UpLoadinfo &uploadinfo)
{
    const double value = runOnce<CommandUpload>(uploadinfo, [&](CommandUpload &command) {
        return command.myexecute_d({uploadinfo.sdo_index, uploadinfo.sdo_subindex});
    });
    std::cout << "upload success" << std::endl;
    return value;
}

void ethercatHandler::write_reg(const Write_Reg &writereg)
{
    // Without a type the tool would take the data from a file of the server.
    if (writereg.data_type.empty())
        throw std::runtime_error("write_reg requires a data type: register data are given as a value "
                                 "of that type");
    const Command::StringVector args{writereg.reg_address, writereg.value};
    CommandRegWrite command;
    ecat_service::commonSetup(command, setupOf(writereg));
    command.execute(args);
    std::cout << "reg write success" << std::endl;
}

int64_t ethercatHandler::read_reg_i(const Read_Reg &readreg)
{
    const int64_t value = runOnce<CommandRegRead>(
        readreg, [&](CommandRegRead &command) { return command.myexecute_i({readreg.reg_address}); });
    std::cout << "reg read success" << std::endl;
    return value;
}

double ethercatHandler::read_reg_d(const Read_Reg &readreg)
{
    const double value = runOnce<CommandRegRead>(
        readreg, [&](CommandRegRead &command) { return command.myexecute_d({readreg.reg_address}); });
    std::cout << "reg read success" << std::endl;
    return value;
}
