/*
 * Uploads one SDO entry into a buffer and hands its value out as text, an integer or a double.
 * execute, myexecute_i and myexecute_d each start with their own upload call, which checks the
 * arguments, looks up the entry's data type and returns a Value that owns the bytes. Fixed-size
 * answers must match the type's size exactly: outputData checks this for the text, Value::number
 * for the two numeric forms.
 */
#include "ecatserver/CommandUpload.h"

#include <cstring>
#include <iostream>
#include <vector>

/// An uploaded entry: its type and the bytes the slave answered at the start of a zeroed buffer.
struct CommandUpload::Value {
    const DataType *type;
    // Holds one byte more than the type's size, or than kVariableSizeLimit for types without one;
    // the answer itself may be shorter, as dataSize tells.
    std::vector<uint8_t> buffer;
    uint32_t dataSize;

    /// The value as a little-endian number of its type's size.  An answer of another size fails as
    /// execute's output does: the zeros behind a short answer are no value the slave sent.
    uint64_t number() const
    {
        try {
            requireDataSize(*type, dataSize);
        } catch (const SizeException &e) {
            throw CommandException(std::string(e.what()));
        }
        uint64_t value = 0;
        // Bytes 34 12 of a uint16 give 0x1234. The widening cast must come before the shift, since
        // int would be too narrow for the upper bytes.
        for (unsigned int i = 0; i < type->size; ++i)
            value |= static_cast<uint64_t>(buffer[i]) << (8 * i);
        return value;
    }
};

CommandUpload::CommandUpload() : SdoCommand("upload", "Read an SDO entry from a slave.") {}

std::string CommandUpload::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << helpHeading(binaryBaseName, "<INDEX> <SUBINDEX>") << std::endl
         << "This command requires a single slave to be selected." << std::endl
         << std::endl
         << dictionaryInfo() << std::endl
         << typeInfo() << std::endl
         << "Arguments:" << std::endl
         << indexArgumentsInfo() << std::endl
         << optionsInfo();
    return text.str();
}

CommandUpload::Value CommandUpload::upload(const StringVector &args)
{
    if (args.size() != 2) {
        std::stringstream message;
        message << "'" << getName() << "' takes two arguments!";
        throwInvalidUsageException(message);
    }
    const uint16_t index = sdoIndexArgument(args[0]);
    const uint8_t subindex = sdoSubindexArgument(args[1]);

    MasterDevice device(getSingleMasterIndex());
    device.open(MasterDevice::ReadOnly);
    const ec_ioctl_slave_t slave = singleSlave(device);

    Value value;
    // The type decides the buffer size, so it is looked up before the transfer.
    value.type = &entryDataType(device, slave.position, index, subindex);
    const uint32_t capacity = value.type->size != 0 ? value.type->size : kVariableSizeLimit;
    value.buffer.assign(capacity + 1, 0);

    ec_ioctl_slave_sdo_upload_t request;
    std::memset(static_cast<void *>(&request), 0, sizeof request);
    request.slave_position = slave.position;
    request.sdo_index = index;
    request.sdo_entry_subindex = subindex;
    request.target_size = capacity;
    // The transfer writes straight into the buffer, which must not be resized before sdoUpload
    // returns.
    request.target = value.buffer.data();
    try {
        device.sdoUpload(&request);
    } catch (const MasterDeviceSdoAbortException &abort) {
        throwAbort(abort);
    }
    device.close();
    value.dataSize = request.data_size;
    return value;
}

void CommandUpload::execute(const StringVector &args)
{
    const Value value = upload(args);
    std::stringstream text;
    try {
        outputData(text, value.type, value.buffer.data(), value.dataSize);
    } catch (const SizeException &e) {
        throwCommandException(e.what());
    }
    std::cout << text.str() << std::flush;
}

int64_t CommandUpload::myexecute_i(const StringVector &args)
{
    const Value value = upload(args);
    // The signed casts extend the sign from the type's own width: byte 0xfe of an int8 becomes -2,
    // while a uint8 with the same byte stays 254.
    switch (value.type->code) {
    case Bool:
    case Int8:
        return static_cast<int8_t>(value.number());
    case Int16:
        return static_cast<int16_t>(value.number());
    case Int32:
        return static_cast<int32_t>(value.number());
    case Uint8:
    case Uint16:
    case Uint32:
    case Int64:
    case Uint64:
        return static_cast<int64_t>(value.number());
    default:
        return -1;
    }
}

double CommandUpload::myexecute_d(const StringVector &args)
{
    const Value value = upload(args);
    switch (value.type->code) {
    case Float: {
        // Copying the bit pattern with memcpy reinterprets it without breaking the aliasing rules:
        // bytes 00 00 80 3f give 0x3f800000, which is 1.0.
        const auto bits = static_cast<uint32_t>(value.number());
        float single;
        std::memcpy(&single, &bits, sizeof single);
        return single;
    }
    case Double: {
        const uint64_t bits = value.number();
        double result;
        std::memcpy(&result, &bits, sizeof result);
        return result;
    }
    default:
        return -1.0;
    }
}
