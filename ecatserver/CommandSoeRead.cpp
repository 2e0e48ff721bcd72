/*
 * Turns the arguments into a drive and an IDN, reads the value into a local buffer and prints it
 * by data type. The arguments are checked before the device is opened. The output is built in a
 * string stream first, so a size mismatch found by outputData ends in a command error with nothing
 * printed.
 */
#include "ecatserver/CommandSoeRead.h"

#include <iostream>
#include <vector>

CommandSoeRead::CommandSoeRead() : Command("soe_read", "Read an SoE IDN from a slave.") {}

std::string CommandSoeRead::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << usageHeading(binaryBaseName, {" [OPTIONS] <IDN>", " [OPTIONS] <DRIVE> <IDN>"}) << std::endl
         << idnArgumentsInfo() << std::endl
         << "Data of the given IDN are read and displayed according to" << std::endl
         << "the given datatype, or as raw hex bytes." << std::endl
         << std::endl
         << idnOptionsInfo();
    return text.str();
}

void CommandSoeRead::execute(const StringVector &args)
{
    requireArgumentCount(args, 1, 2, "takes eiter 1 or 2 arguments!");
    // One argument is the IDN alone and means drive 0; with two the drive comes first, and the IDN
    // is last in both forms.
    const uint8_t drive = args.size() == 2 ? driveArgument(args[0]) : 0;
    const uint16_t idn = idnArgument(args.back());

    MasterDevice device(getSingleMasterIndex());
    device.open(MasterDevice::ReadOnly);
    const ec_ioctl_slave_t slave = singleSlave(device);

    // Without a --type option the value is shown as raw, a type of size 0, which takes the
    // 1024-byte buffer below.
    const DataType *type = &idnDataType(getDataType().empty() ? std::string("raw") : getDataType());

    const unsigned int size = type->size != 0 ? type->size : kVariableSize;
    // The spare zero byte is not announced in mem_size.
    std::vector<uint8_t> buffer(size + 1, 0);
    ec_ioctl_slave_soe_read_t request{};
    request.slave_position = slave.position;
    request.drive_no = drive;
    request.idn = idn;
    request.mem_size = size;
    request.data = buffer.data();
    try {
        device.readSoe(&request);
    } catch (const MasterDeviceSoeException &e) {
        std::stringstream message;
        message << "SoE read command failed with code " << errorMsg(e.errorCode);
        throwCommandException(message);
    }
    device.close();

    std::stringstream value;
    try {
        outputData(value, type, buffer.data(), request.data_size);
    } catch (const SizeException &e) {
        throwCommandException(e.what());
    }
    std::cout << value.str() << std::flush;
}
