/*
 * Maps a state name to its numeric code and requests that code for the selected slaves of each
 * selected master. The argument count and the name are checked before the first device is opened,
 * so a wrong argument requests nothing. The masters are then handled one after the other, each
 * through its own device opened for writing.
 */
#include "ecatserver/CommandStates.h"

#include <cctype>

namespace {

struct StateName {
    const char *name;
    uint8_t code;
};

constexpr StateName kStates[] = {{"INIT", 1}, {"PREOP", 2}, {"BOOT", 3}, {"SAFEOP", 4}, {"OP", 8}};

}  // namespace

CommandStates::CommandStates() : Command("states", "Request application-layer states.") {}

std::string CommandStates::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << helpHeading(binaryBaseName, "<STATE>") << std::endl
         << "Arguments:" << std::endl
         << "  STATE can be 'INIT', 'PREOP', 'BOOT', 'SAFEOP', or 'OP'." << std::endl
         << std::endl
         << "Command-specific options:" << std::endl
         << "  --alias    -a <alias>" << std::endl
         << "  --position -p <pos>    Slave selection. See the help of" << std::endl
         << "                         the 'slaves' command." << std::endl
         << std::endl
         << numericInfo();
    return text.str();
}

void CommandStates::execute(const StringVector &args)
{
    if (args.size() != 1) {
        std::stringstream message;
        message << "'" << getName() << "' takes exactly one argument!";
        throwInvalidUsageException(message);
    }

    // Upper-casing a copy lets "preop" match PREOP and give code 2, while the error message below
    // still quotes the argument as typed. The cast to unsigned char is needed because std::toupper
    // is undefined for negative char values.
    std::string name = args[0];
    for (char &c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const StateName *state = nullptr;
    for (const StateName &candidate : kStates) {
        if (name == candidate.name)
            state = &candidate;
    }
    if (state == nullptr) {
        std::stringstream message;
        message << "Invalid state '" << args[0] << "'!";
        throwInvalidUsageException(message);
    }

    for (const unsigned int index : getMasterIndices()) {
        MasterDevice device(index);
        device.open(MasterDevice::ReadWrite);
        for (const ec_ioctl_slave_t &slave : selectedSlaves(device))
            device.requestState(slave.position, state->code);
    }
}
