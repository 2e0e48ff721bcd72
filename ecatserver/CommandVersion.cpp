/*
 * Holds one version text that execute prints behind "EtherCAT master " and myexecute returns bare,
 * so a change of kVersion reaches both.
 */
#include "ecatserver/CommandVersion.h"

#include <iostream>

namespace {

constexpr const char *kVersion = "1.5.2 REV";

}  // namespace

CommandVersion::CommandVersion() : Command("version", "Show version information.") {}

std::string CommandVersion::helpString(const std::string &binaryBaseName) const
{
    return helpHeading(binaryBaseName);
}

void CommandVersion::execute(const StringVector &args)
{
    requireNoArguments(args);
    std::cout << "EtherCAT master " << kVersion << std::endl;
}

std::string CommandVersion::myexecute() const
{
    return kVersion;
}
