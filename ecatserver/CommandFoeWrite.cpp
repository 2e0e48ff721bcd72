/*
 * Sends a file or standard input to one slave as a single FoE request. execute checks the
 * password, loads the source through loadFoeData, settles the name on the slave, and then opens
 * the master and transfers. Failures surface as exceptions, while foeResult carries a numeric
 * outcome that outlives the command object and is read through reFoeValue.
 */
#include "ecatserver/CommandFoeWrite.h"

#include "ecatserver/CommandFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>

namespace {

// Shared by every instance of the command in the process, so a later write replaces the outcome of
// an earlier one.
int32_t foeResult = 0;

/// The last component of a path, as POSIX basename gives it ("/" for a path of slashes only).
std::string baseNameOf(const std::string &path)
{
    std::string trimmed = path;
    // Trailing slashes are dropped first, down to one character: "/fw/app.bin/" gives "app.bin",
    // and "//" ends as "/", which is returned whole.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos || trimmed == "/" ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

CommandFoeWrite::CommandFoeWrite() : FoeCommand("foe_write", "Store a file on a slave via FoE.") {}

int32_t CommandFoeWrite::reFoeValue()
{
    return foeResult;
}

std::optional<uint32_t> CommandFoeWrite::passwordOf(const std::string &text)
{
    // Blanks and sign are consumed by hand although strtoull accepts them too. That lets the sign
    // be remembered and the digit check below refuse input such as "+-5".
    const char *begin = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    // The number begins with a digit: no second sign, no blank, and "0x" needs digits after it.
    if (!std::isdigit(static_cast<unsigned char>(*begin)))
        return std::nullopt;
    char *end = nullptr;
    errno = 0;
    // Base 0 follows the prefix: "10" is 10, "010" is 8 and "0x10" is 16. errno is cleared
    // beforehand because strtoull sets it on overflow but does not reset it on success.
    const unsigned long long magnitude = std::strtoull(begin, &end, 0);
    // Comparing with the end of the whole string refuses trailing characters and embedded zero
    // bytes; for "0x" parsing stops at the x. 4294967296 fits the wide type but is refused by the
    // range check.
    if (end != text.c_str() + text.size() || errno == ERANGE || magnitude > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    const auto value = static_cast<uint32_t>(magnitude);
    // Unsigned subtraction wraps, so "-1" gives 4294967295 and "-0" stays 0.
    return negative ? static_cast<uint32_t>(0u - value) : value;
}

std::string CommandFoeWrite::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << helpHeading(binaryBaseName, "<FILENAME> <PASSWORD>") << std::endl
         << "This command requires a single slave to be selected." << std::endl
         << std::endl
         << "Arguments:" << std::endl
         << "  FILENAME can either be a path to a file, or '-'. In" << std::endl
         << "           the latter case, data are read from stdin and" << std::endl
         << "           the --output-file option has to be specified." << std::endl
         << "  PASSWORD is the FoE password, an unsigned 32 bit number." << std::endl
         << std::endl
         << "Command-specific options:" << std::endl
         << "  --output-file -o <file>   Target filename on the slave." << std::endl
         << "                            If the FILENAME argument is" << std::endl
         << "                            '-', this is mandatory." << std::endl
         << "                            Otherwise, the basename() of" << std::endl
         << "                            FILENAME is used by default." << std::endl
         << "  --alias       -a <alias>" << std::endl
         << "  --position    -p <pos>    Slave selection. See the help" << std::endl
         << "                            of the 'slaves' command." << std::endl
         << std::endl
         << numericInfo();
    return text.str();
}

void CommandFoeWrite::loadFoeData(ec_ioctl_slave_foe_t *data, std::vector<uint8_t> &buffer, std::istream &in,
                                  const std::string &name) const
{
    const SourceSize size = readWholeStream(in, name, kMaxBytes, buffer);
    // Progress goes to standard error and comes before the size check, so the size is also
    // reported for a source that is then refused.
    if (getVerbosity() == Verbose)
        std::cerr << "Read " << size.text << " bytes of FoE data." << std::endl;
    if (size.tooLarge) {
        std::stringstream message;
        message << "Invalid data size " << size.text << "! Must be at most " << kMaxBytes << " bytes.";
        throwInvalidUsageException(message);
    }
    // The cast loses nothing, as count is at most kMaxBytes, 16 MiB. The request borrows the
    // buffer's memory, so the caller must neither resize nor destroy the vector before the
    // transfer ends.
    data->buffer_size = static_cast<uint32_t>(size.count);
    data->buffer = size.count != 0 ? buffer.data() : nullptr;
}

void CommandFoeWrite::execute(const StringVector &args)
{
    if (args.size() < 2) {
        std::stringstream message;
        message << "'" << getName() << "' takes a file name and a password!";
        throwInvalidUsageException(message);
    }
    const std::string &source = args[0];
    const std::optional<uint32_t> password = passwordOf(args[1]);
    if (!password) {
        std::stringstream message;
        message << "Invalid password '" << args[1] << "'! It must be an unsigned 32 bit number.";
        throwInvalidUsageException(message);
    }

    ec_ioctl_slave_foe_t request;
    // Zeroing matters twice: a name shorter than its field is followed by zeros, and the result
    // reads as 0 unless the transfer reports one.
    std::memset(static_cast<void *>(&request), 0, sizeof request);
    // Declared at this level because request.buffer points into it until writeFoe returns.
    std::vector<uint8_t> buffer;
    std::string slaveName;
    if (source == "-") {
        // The name is checked before standard input is read, so a refused call consumes nothing.
        if (getOutputFile().empty()) {
            foeResult = -1;
            std::stringstream message;
            message << "Please specify a filename for the slave side" << " with --output-file!";
            throwCommandException(message);
        }
        loadFoeData(&request, buffer, std::cin, source);
        slaveName = getOutputFile();
    } else {
        std::ifstream file(source, std::ios::in | std::ios::binary);
        if (!file) {
            foeResult = -1;
            std::stringstream message;
            message << "Failed to open '" << source << "'!";
            throwCommandException(message);
        }
        loadFoeData(&request, buffer, file, source);
        slaveName = getOutputFile().empty() ? baseNameOf(source) : getOutputFile();
    }

    // The master is opened after the source has been loaded, so an unreadable or oversized source
    // is reported without touching the device.
    MasterDevice device(getSingleMasterIndex());
    device.open(MasterDevice::ReadWrite);
    const SlaveList slaves = selectedSlaves(device);
    // The slaves are counted here so that the result code can be set before the exception leaves.
    if (slaves.size() != 1) {
        foeResult = -1;
        throwSingleSlaveRequired(static_cast<unsigned int>(slaves.size()));
    }

    request.slave_position = slaves.front().position;
    request.offset = 0;
    request.password = *password;
    // A name of the field's length or more fills it without a terminating zero.
    std::memcpy(request.file_name, slaveName.data(), std::min(slaveName.size(), sizeof request.file_name));

    try {
        device.writeFoe(&request);
    } catch (const MasterDeviceException &) {
        if (request.result == 0)
            throw;
        foeResult = -1;
        std::stringstream message;
        // For an opcode error the separate error code says why the transfer was aborted; other
        // results are described by the result value itself.
        if (request.result == kOpcodeError) {
            message << "FoE write aborted with error code 0x" << std::hex << std::setfill('0') << std::setw(8)
                    << request.error_code << ": " << errorText(static_cast<int>(request.error_code));
        } else {
            message << "Failed to write via FoE: " << resultText(static_cast<int>(request.result));
        }
        throwCommandException(message);
    }
    if (getVerbosity() == Verbose)
        std::cerr << "FoE writing finished." << std::endl;
    foeResult = 0;
}
