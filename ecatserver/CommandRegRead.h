// "reg_read": reads a range of the registers of one slave's EtherCAT slave controller.  execute prints
// the bytes; myexecute_i and myexecute_d hand the value at the range's start to the RPC service as a
// number of the data type.
#pragma once

#include "ecatserver/Command.h"
#include "ecatserver/DataTypeHandler.h"

#include <cstdint>
#include <string>
#include <vector>

class CommandRegRead : public Command, public DataTypeHandler {
public:
    CommandRegRead();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Arguments ADDRESS [SIZE]: reads the range and writes it to standard output, as a value of the
    /// --type option's type or, without one, as raw bytes.
    void execute(const StringVector &args) override;

    /// Arguments ADDRESS [SIZE]: the bytes read as an integer of the data type, at its width and
    /// signedness (bool and the unsigned types zero-extended, 64-bit types as their bit pattern); -1
    /// for a type that is no integer, or without a data type.
    int64_t myexecute_i(const StringVector &args);
    /// Arguments ADDRESS [SIZE]: an integer type's value as myexecute_i reads it, float and double as
    /// their IEEE 754 value; -1.0 for the other types, or without a data type.
    double myexecute_d(const StringVector &args);

private:
    struct Range;
    /// Checks the arguments and the data type, then reads the range from the single selected slave.
    Range read(const StringVector &args);
};

/// The help lines on the slave selection and data type options of the register commands.
std::string registerOptionsInfo(bool withEmergency);
/// ADDRESS of the register commands: an unsigned 16-bit number, else the usage failure
/// "Invalid address '<text>'!".
uint16_t registerAddress(const std::string &text);
/// The type the --type option names, else the usage failure "Invalid data type '<name>'!".
const DataTypeHandler::DataType &registerDataType(const std::string &name);
/// The usage failure "Address and size exceeding 64k!" for a range that passes register 0xfffe.
void requireRegisterRange(uint16_t address, uint64_t size);
