// "data": the process data of the selected domains of every selected master, as raw bytes on standard
// output, one domain after the other with nothing between them.
#pragma once

#include "ecatserver/Command.h"

#include <string>

class CommandData : public Command {
public:
    CommandData();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// No arguments: writes the data of each selected domain, masters and domains in order.
    void execute(const StringVector &args) override;

    /// Writes one domain's process data to standard output; a domain of size 0 asks the device nothing.
    void outputDomainData(MasterDevice &device, const ec_ioctl_domain_t &domain);
};
