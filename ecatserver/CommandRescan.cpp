/*
 * Asks each selected master in turn to rescan its bus, opening it for writing first; an exception
 * from one master ends the loop, so earlier masters have been asked and later ones have not.
 */
#include "ecatserver/CommandRescan.h"

CommandRescan::CommandRescan() : Command("rescan", "Rescan the bus.") {}

std::string CommandRescan::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << usageHeading(binaryBaseName, {""}) << std::endl
         << "Command a bus rescan. Gathered slave information will be" << std::endl
         << "forgotten and slaves will be read in again." << std::endl;
    return text.str();
}

void CommandRescan::execute(const StringVector &args)
{
    requireNoArguments(args);
    for (const unsigned int index : getMasterIndices()) {
        MasterDevice device(index);
        device.open(MasterDevice::ReadWrite);
        device.rescan();
    }
}
