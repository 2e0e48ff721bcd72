/*
 * Converts a text value to the bytes of the --type data type and writes them to one IDN of a
 * slave. The device is opened and the slave looked up before the data type is examined, so a
 * failed selection is reported ahead of a missing type. interpretAsType fills a local buffer, and
 * the request points into that buffer while writeSoe runs.
 */
#include "ecatserver/CommandSoeWrite.h"

#include <ios>
#include <vector>

CommandSoeWrite::CommandSoeWrite() : Command("soe_write", "Write an SoE IDN to a slave.") {}

std::string CommandSoeWrite::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << usageHeading(binaryBaseName, {" [OPTIONS] <IDN> <VALUE>", " [OPTIONS] <DRIVE> <IDN> <VALUE>"})
         << std::endl
         << idnArgumentsInfo()
         << "  VALUE    is the value to write (see below)." << std::endl
         << std::endl
         << "The VALUE argument is interpreted as the given data type" << std::endl
         << "(--type is mandatory) and written to the selected slave." << std::endl
         << std::endl
         << idnOptionsInfo();
    return text.str();
}

void CommandSoeWrite::execute(const StringVector &args)
{
    requireArgumentCount(args, 2, 3, "takes eiter 2 or 3 arguments!");
    const uint8_t drive = args.size() == 3 ? driveArgument(args[0]) : 0;
    // Counting from the end finds the IDN with and without a leading drive argument.
    const uint16_t idn = idnArgument(args[args.size() - 2]);
    const std::string &value = args.back();

    MasterDevice device(getSingleMasterIndex());
    device.open(MasterDevice::ReadWrite);
    const ec_ioctl_slave_t slave = singleSlave(device);

    if (getDataType().empty()) {
        std::stringstream message;
        message << "Please specify a data type.";
        throwInvalidUsageException(message);
    }
    const DataType *type = &idnDataType(getDataType());

    // Types without a fixed size take their room from the text: "abc" gets 4 bytes, of which
    // interpretAsType fills and reports 3, so the spare zero is not part of data_size.
    unsigned int size = type->size;
    if (size == 0) {
        if (value.empty()) {
            std::stringstream message;
            message << "Empty argument not allowed.";
            throwInvalidUsageException(message);
        }
        size = static_cast<unsigned int>(value.size() + 1);
    }
    std::vector<uint8_t> buffer(size, 0);
    unsigned int dataSize = 0;
    try {
        dataSize = interpretAsType(*type, value, buffer.data(), size);
    } catch (const SizeException &e) {
        throwCommandException(e.what());
    } catch (const std::ios_base::failure &) {
        // This is the failure for text that is no number or out of range; the std::runtime_error
        // for types without an input form is not caught here and leaves execute.
        std::stringstream message;
        message << "Invalid value argument '" << value << "' for type '" << type->name << "'!";
        throwInvalidUsageException(message);
    }

    ec_ioctl_slave_soe_write_t request{};
    request.slave_position = slave.position;
    request.drive_no = drive;
    request.idn = idn;
    request.data_size = dataSize;
    request.data = buffer.data();
    try {
        device.writeSoe(&request);
    } catch (const MasterDeviceSoeException &e) {
        std::stringstream message;
        message << "SoE write command failed with code " << errorMsg(e.errorCode);
        throwCommandException(message);
    }
}
