// "download": writes one SDO entry of the single selected slave, or a whole object by complete access.
#pragma once

#include "ecatserver/SdoCommand.h"

#include <cstdint>
#include <string>

class CommandDownload : public SdoCommand {
public:
    /// Bytes a value argument of a type without a fixed size may hold.
    static constexpr uint32_t kVariableSizeLimit = 1024;
    /// Bytes a value from standard input may hold: as many as an upload takes.
    static constexpr uint32_t kMaxInputBytes = 65536;

    CommandDownload();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Arguments INDEX SUBINDEX VALUE write one entry; INDEX VALUE write the object from subindex 0 on
    /// by complete access.  A VALUE of "-" takes all of standard input, at most kMaxInputBytes.
    void execute(const StringVector &args) override;
};
