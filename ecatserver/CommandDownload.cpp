/*
 * Converts a value from the command line or standard input to the data type of an SDO entry and
 * writes it to one slave. execute settles the index and subindex first, then opens the master,
 * finds the single slave and looks up the entry's type, because the type decides how the text is
 * interpreted. The converted bytes then go out in one download request, and an abort from the
 * slave is passed to throwAbort.
 */
#include "ecatserver/CommandDownload.h"

#include "ecatserver/CommandFiles.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <vector>

CommandDownload::CommandDownload() : SdoCommand("download", "Write an SDO entry to a slave.") {}

std::string CommandDownload::helpString(const std::string &binaryBaseName) const
{
    const std::string usage = binaryBaseName + " " + getName() + " [OPTIONS] ";
    std::stringstream text;
    text << usage << "<INDEX> <SUBINDEX> <VALUE>" << std::endl
         << usage << "<INDEX> <VALUE>" << std::endl
         << std::endl
         << getBriefDescription() << std::endl
         << std::endl
         << "This command requires a single slave to be selected." << std::endl
         << std::endl
         << dictionaryInfo() << std::endl
         << "The second call (without <SUBINDEX>) uses the complete" << std::endl
         << "access method." << std::endl
         << std::endl
         << typeInfo() << std::endl
         << "Arguments:" << std::endl
         << indexArgumentsInfo()
         << "  VALUE    is the value to download and must correspond" << std::endl
         << "           to the SDO entry datatype (see above). Use" << std::endl
         << "           '-' to read from standard input." << std::endl
         << std::endl
         << optionsInfo();
    return text.str();
}

void CommandDownload::execute(const StringVector &args)
{
    if (args.size() != 2 && args.size() != 3) {
        std::stringstream message;
        message << "'" << getName() << "' takes 2 or 3 arguments!";
        throwInvalidUsageException(message);
    }
    // The argument count selects the access: two arguments mean complete access with subindex 0,
    // three name the subindex. The value comes last in both forms, hence args.back().
    const bool completeAccess = args.size() == 2;
    const uint16_t index = sdoIndexArgument(args[0]);
    const uint8_t subindex = completeAccess ? 0 : sdoSubindexArgument(args[1]);
    const std::string &valueArgument = args.back();

    MasterDevice device(getSingleMasterIndex());
    device.open(MasterDevice::ReadWrite);
    const ec_ioctl_slave_t slave = singleSlave(device);
    const DataType &type = entryDataType(device, slave.position, index, subindex);

    std::string value = valueArgument;
    // A type size of 0 marks a type without a fixed length, for which a general limit applies
    // instead.
    uint32_t capacity = type.size != 0 ? type.size : kVariableSizeLimit;
    if (valueArgument == "-") {
        std::vector<uint8_t> input;
        const SourceSize size = readWholeStream(std::cin, valueArgument, kMaxInputBytes, input);
        if (size.tooLarge) {
            std::stringstream message;
            message << "Invalid data size " << size.text << "! " << "Must be at most " << kMaxInputBytes << ".";
            throwCommandException(message);
        }
        value.assign(input.begin(), input.end());
        // Empty input is refused here, so the capacity taken from the input below is at least 1.
        if (value.empty()) {
            std::stringstream message;
            message << "Invalid data size " << 0 << "! " << "Must be non-zero.";
            throwCommandException(message);
        }
        // Input replaces the type's size as the capacity. One byte "5" for a 4-byte type gives
        // capacity 1, while the buffer still gets max(1, 4) + 1 = 5 bytes.
        capacity = static_cast<uint32_t>(value.size());
    }
    // A number takes its type's size whatever the length of the text it came from.
    std::vector<uint8_t> buffer(std::max(capacity, type.size) + 1, 0);
    uint32_t dataSize = 0;
    // The two failures are reported differently: a size problem fails the command with its own
    // text, while text that does not parse as the type counts as wrong usage.
    try {
        dataSize = interpretAsType(type, value, buffer.data(), capacity);
    } catch (const SizeException &e) {
        throwCommandException(e.what());
    } catch (const std::ios_base::failure &) {
        std::stringstream message;
        message << "Invalid value argument '" << valueArgument << "' for type '" << type.name << "'!";
        throwInvalidUsageException(message);
    }

    ec_ioctl_slave_sdo_download_t request;
    std::memset(static_cast<void *>(&request), 0, sizeof request);
    request.slave_position = slave.position;
    request.sdo_index = index;
    request.sdo_entry_subindex = subindex;
    request.complete_access = completeAccess ? 1 : 0;
    // The length sent is the one the conversion returned, not that of the buffer, which has at
    // least one spare byte beyond the capacity.
    request.data_size = dataSize;
    request.data = buffer.data();
    try {
        device.sdoDownload(&request);
    } catch (const MasterDeviceSdoAbortException &abort) {
        throwAbort(abort);
    }
}
