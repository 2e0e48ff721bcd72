// "reg_write": writes bytes into the registers of one slave's EtherCAT slave controller, given as a
// value of the --type option's type or, without one, as the raw bytes of a file or standard input.
#pragma once

#include "ecatserver/Command.h"
#include "ecatserver/DataTypeHandler.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class CommandRegWrite : public Command, public DataTypeHandler {
public:
    /// The most bytes one register write takes: the whole register space less its first byte.
    static constexpr uint32_t kMaxDataSize = 0xffff;
    /// The buffer a value of a type without a fixed size is converted into.
    static constexpr uint32_t kVariableSizeLimit = 1024;

    CommandRegWrite();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Arguments ADDRESS DATA: writes the data from ADDRESS upwards into the single selected slave (or,
    /// with --emergency, into the slave at the position the --position option names).
    void execute(const StringVector &args) override;

    /// Takes the whole stream as the bytes to write into buffer, and points the request's data and
    /// size at them; more than kMaxDataSize bytes are a usage failure.  name is the source's name for
    /// a read failure.
    void loadRegData(ec_ioctl_slave_reg_t *data, std::vector<uint8_t> &buffer, std::istream &in,
                     const std::string &name) const;
};
