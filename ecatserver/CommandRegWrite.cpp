/*
 * Turns the DATA argument into one register write request and sends it to one slave. The request
 * carries a pointer into a byte buffer that execute owns; the buffer is filled by loadRegData from
 * a file or standard input, or by interpretAsType when a data type is set. Arguments, data and
 * register range are checked before the master is opened, so bad input fails without reaching the
 * device. The slave position comes from the command line in emergency mode and from the opened
 * master otherwise.
 */
#include "ecatserver/CommandRegWrite.h"

#include "ecatserver/CommandFiles.h"
#include "ecatserver/CommandRegRead.h"

#include <cstring>
#include <fstream>
#include <iostream>

CommandRegWrite::CommandRegWrite() : Command("reg_write", "Write data to a slave's registers.") {}

std::string CommandRegWrite::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << helpHeading(binaryBaseName, "<OFFSET> <DATA>") << std::endl
         << "This command requires a single slave to be selected." << std::endl
         << std::endl
         << "Arguments:" << std::endl
         << "  ADDRESS is the register address to write to." << std::endl
         << "  DATA    depends on whether a datatype was specified" << std::endl
         << "          with the --type option: If not, DATA must be" << std::endl
         << "          either a path to a file with data to write," << std::endl
         << "          or '-', which means, that data are read from" << std::endl
         << "          stdin. If a datatype was specified, VALUE is" << std::endl
         << "          interpreted respective to the given type." << std::endl
         << std::endl
         << typeInfo() << std::endl
         << registerOptionsInfo(true) << std::endl
         << numericInfo();
    return text.str();
}

void CommandRegWrite::loadRegData(ec_ioctl_slave_reg_t *data, std::vector<uint8_t> &buffer, std::istream &in,
                                  const std::string &name) const
{
    const SourceSize size = readWholeStream(in, name, kMaxDataSize, buffer);
    if (getVerbosity() == Verbose)
        std::cerr << "Read " << size.text << " bytes of data." << std::endl;
    // Tested before the request is filled, so the size stored below is at most 0xffff.
    if (size.tooLarge) {
        std::stringstream message;
        message << "Invalid data size " << size.text << "!";
        throwInvalidUsageException(message);
    }
    data->size = static_cast<uint32_t>(buffer.size());
    data->data = buffer.data();
}

void CommandRegWrite::execute(const StringVector &args)
{
    if (args.size() != 2) {
        std::stringstream message;
        message << "'" << getName() << "' takes exactly two arguments!";
        throwInvalidUsageException(message);
    }
    const uint16_t address = registerAddress(args[0]);

    ec_ioctl_slave_reg_t request;
    std::memset(static_cast<void *>(&request), 0, sizeof request);
    request.address = address;
    // Declared outside the branches because request.data points into it until writeReg returns; it
    // must not be resized once that pointer is set.
    std::vector<uint8_t> buffer;
    if (getDataType().empty()) {
        if (args[1] == "-") {
            loadRegData(&request, buffer, std::cin, args[1]);
        } else {
            std::ifstream file(args[1], std::ios::in | std::ios::binary);
            if (!file) {
                std::stringstream message;
                message << "Failed to open '" << args[1] << "'!";
                throwCommandException(message);
            }
            loadRegData(&request, buffer, file, args[1]);
        }
    } else {
        const DataType &type = registerDataType(getDataType());
        // A type of size 4 gets a buffer of exactly 4 bytes; a size of 0 marks a type without a
        // fixed length, which gets 1024.
        const uint32_t capacity = type.size != 0 ? type.size : kVariableSizeLimit;
        buffer.assign(capacity, 0);
        try {
            // The returned length, not the capacity, becomes the request size, so a short value of
            // variable length does not send the rest of the zeroed buffer.
            request.size = interpretAsType(type, args[1], buffer.data(), capacity);
        } catch (const SizeException &e) {
            throwCommandException(e.what());
        } catch (const std::ios_base::failure &) {
            std::stringstream message;
            message << "Invalid value argument '" << args[1] << "' for type '" << type.name << "'!";
            throwInvalidUsageException(message);
        }
        request.data = buffer.data();
    }
    // Needs the final size, so it follows both branches: 2 bytes at 0xfffd end at 0xfffe and fit,
    // 2 bytes at 0xfffe do not.
    requireRegisterRange(request.address, request.size);

    if (getEmergency()) {
        request.slave_position = static_cast<uint16_t>(emergencySlave());
        request.emergency = 1;
    }

    MasterDevice device(getSingleMasterIndex());
    device.open(MasterDevice::ReadWrite);
    // This selection needs the open master; in emergency mode it is skipped and the position set
    // above stays.
    if (!getEmergency())
        request.slave_position = singleSlave(device).position;
    device.writeReg(&request);
    if (getVerbosity() == Verbose)
        std::cerr << "Register writing finished." << std::endl;
}
