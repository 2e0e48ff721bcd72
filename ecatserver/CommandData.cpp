/*
 * Copies the current process data of the selected domains from each selected master to standard
 * output as raw bytes. execute opens one master at a time, read-only, and hands each selected
 * domain to outputDomainData, which fetches the data into a buffer of the domain's size and writes
 * it out.
 */
#include "ecatserver/CommandData.h"

#include <iostream>
#include <vector>

CommandData::CommandData() : Command("data", "Output binary domain process data.") {}

std::string CommandData::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << usageHeading(binaryBaseName, {" [OPTIONS]"}) << std::endl
         << "Data of multiple domains are concatenated." << std::endl
         << std::endl
         << "Command-specific options:" << std::endl
         << "  --domain -d <index>  Positive numerical domain index." << std::endl
         << "                       If omitted, data of all domains" << std::endl
         << "                       are output." << std::endl
         << std::endl
         << numericInfo();
    return text.str();
}

void CommandData::execute(const StringVector &args)
{
    requireNoArguments(args);
    for (const unsigned int index : getMasterIndices()) {
        MasterDevice device(index);
        device.open(MasterDevice::ReadOnly);
        ec_ioctl_master_t master{};
        device.getMaster(&master);
        for (const ec_ioctl_domain_t &domain : selectedDomains(device, master))
            outputDomainData(device, domain);
    }
}

void CommandData::outputDomainData(MasterDevice &device, const ec_ioctl_domain_t &domain)
{
    if (domain.data_size == 0)
        return;
    std::vector<unsigned char> buffer(domain.data_size);
    ec_ioctl_domain_data_t request{};
    device.getData(&request, domain.index, domain.data_size, buffer.data());
    // An unformatted write of a given length keeps zero bytes, which a string output would treat
    // as the end. Nothing else may be printed here, or it would mix with the data.
    std::cout.write(reinterpret_cast<const char *>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    std::cout.flush();
}
