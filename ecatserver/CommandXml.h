// "xml": slave descriptions in the EtherCAT slave information form (vendor, device type, sync managers
// and PDOs with their entries) of the selected slaves of one master.
#pragma once

#include "ecatserver/Command.h"

#include <string>

class CommandXml : public Command {
public:
    CommandXml();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// No arguments.  Several slaves are wrapped in one list element; each line is printed as soon as
    /// the records it needs are read.
    void execute(const StringVector &args) override;

    /// Writes one slave's description to standard output, indented by two blanks per level.
    void generateSlaveXml(MasterDevice &device, const ec_ioctl_slave_t &slave, unsigned int indent);
};
