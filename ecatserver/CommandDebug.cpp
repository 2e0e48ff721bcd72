/*
 * Parses one number and sets it as the debug level on each selected master in turn, opening each
 * for writing.
 */
#include "ecatserver/CommandDebug.h"

#include "ecatserver/ArgumentNumber.h"

CommandDebug::CommandDebug() : Command("debug", "Set the master's debug level.") {}

std::string CommandDebug::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << usageHeading(binaryBaseName, {" <LEVEL>"}) << std::endl
         << "Debug messages are printed to syslog." << std::endl
         << std::endl
         << "Arguments:" << std::endl
         << "  LEVEL can have one of the following values:" << std::endl
         << "        0 for no debugging output," << std::endl
         << "        1 for some debug messages, or" << std::endl
         << "        2 for printing all frame contents (use with caution!)." << std::endl
         << std::endl
         << numericInfo();
    return text.str();
}

void CommandDebug::execute(const StringVector &args)
{
    requireArgumentCount(args, 1, 1, "takes exactly one argument!");
    const std::optional<int> level = argumentNumber<int>(args[0]);
    // The level is checked before the first master is opened, so an unreadable argument changes no
    // master.
    if (!level) {
        std::stringstream message;
        message << "Invalid debug level '" << args[0] << "'!";
        throwInvalidUsageException(message);
    }
    // Masters are handled one after the other with no rollback: if one throws, those before it
    // keep the new level.
    for (const unsigned int index : getMasterIndices()) {
        MasterDevice device(index);
        device.open(MasterDevice::ReadWrite);
        device.setDebug(static_cast<unsigned int>(*level));
    }
}
