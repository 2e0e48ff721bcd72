/*
 * Fetches one file from a slave in a single FoE request and copies it unchanged to standard
 * output. execute resolves the master and slave, lends a local buffer to the request and prints
 * after the transfer has succeeded, so a failed read writes no contents.
 */
#include "ecatserver/CommandFoeRead.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <vector>

CommandFoeRead::CommandFoeRead() : FoeCommand("foe_read", "Read a file from a slave via FoE.") {}

std::string CommandFoeRead::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << usageHeading(binaryBaseName, {" [OPTIONS] <SOURCEFILE>"}) << std::endl
         << "This command requires a single slave to be selected." << std::endl
         << std::endl
         << "Arguments:" << std::endl
         << "  SOURCEFILE is the name of the source file on the slave." << std::endl
         << std::endl
         << "Command-specific options:" << std::endl
         << "  --output-file -o <file>   Accepted, but the file's contents" << std::endl
         << "                            always go to stdout." << std::endl
         << "  --alias       -a <alias>" << std::endl
         << "  --position    -p <pos>    Slave selection. See the help of" << std::endl
         << "                            the 'slaves' command." << std::endl
         << std::endl
         << numericInfo();
    return text.str();
}

void CommandFoeRead::execute(const StringVector &args)
{
    requireArgumentCount(args, 1, 1, "takes exactly one argument!");
    const std::string &fileName = args[0];

    MasterDevice device(getSingleMasterIndex());
    device.open(MasterDevice::ReadOnly);
    const ec_ioctl_slave_t slave = singleSlave(device);

    // The request holds a raw pointer into this vector, so it must stay alive and keep its size
    // until the contents are written out.
    std::vector<uint8_t> buffer(kBufferSize);
    ec_ioctl_slave_foe_t request{};
    request.slave_position = slave.position;
    request.offset = 0;
    request.buffer_size = kBufferSize;
    request.buffer = buffer.data();
    request.password = 0;
    // At most 31 characters, so the name field always ends with a zero.
    std::memcpy(request.file_name, fileName.data(), std::min(fileName.size(), sizeof request.file_name - 1));

    try {
        device.readFoe(&request);
    } catch (const MasterDeviceException &) {
        // The request starts zeroed, so a result still 0 means no FoE result was reported, and the
        // original exception is passed on.
        if (request.result == 0)
            throw;
        std::stringstream message;
        if (request.result == kOpcodeError) {
            // The width applies to the code alone: 0x8001 is shown as 0x00008001.
            message << "FoE read aborted with error code 0x" << std::hex << std::setfill('0') << std::setw(8)
                    << request.error_code << ": " << errorText(static_cast<int>(request.error_code));
        } else {
            message << resultText(static_cast<int>(request.result));
        }
        throwCommandException(message);
    }
    // Written by length rather than as text, since the file may contain zero bytes; no newline is
    // added.
    std::cout.write(reinterpret_cast<const char *>(buffer.data()), request.data_size);
    std::cout.flush();
}
