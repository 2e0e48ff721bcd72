// "foe_write": stores a file on one slave over FoE, with a 32-bit FoE password, and records the
// outcome in a process-wide result code that the RPC service reads right after execute.
#pragma once

#include "ecatserver/FoeCommand.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

class CommandFoeWrite : public FoeCommand {
public:
    /// The largest file one FoE write sends.
    static constexpr std::size_t kMaxBytes = std::size_t{16} << 20;

    CommandFoeWrite();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Arguments SOURCE PASSWORD (further ones are ignored): sends the file SOURCE ("-" for standard
    /// input, which needs --output-file) to the single selected slave under the name of --output-file,
    /// else SOURCE's base name.  Result code 0 when written, -1 for a missing name, an unreadable
    /// source, not one slave or a transfer the slave refused.  A password that is no number is a usage
    /// failure, found before the source is read; so is a source of more than kMaxBytes.
    void execute(const StringVector &args) override;

    /// The result code of the last FoE write in this process; 0 before the first.
    static int32_t reFoeValue();

    /// Reads the whole stream into buffer and points the request's buffer and size at it (no buffer
    /// for an empty source); a stream of more than kMaxBytes is a usage failure.  name is the source's
    /// name for a read failure.
    void loadFoeData(ec_ioctl_slave_foe_t *data, std::vector<uint8_t> &buffer, std::istream &in,
                     const std::string &name) const;

    /// The FoE password of a text: an unsigned 32-bit number with its base from the prefix, after
    /// optional blanks and a sign (a minus negates modulo 2^32), and nothing after it; none for a text
    /// that is no such number (no digits, other characters after them, a value beyond 32 bits).
    static std::optional<uint32_t> passwordOf(const std::string &text);
};
