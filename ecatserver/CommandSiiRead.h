// "sii_read": stores the SII image of one slave (its information EEPROM, in 16-bit words) in a file,
// each word low byte first; verbose output shows the image by category as well.
#pragma once

#include "ecatserver/Command.h"
#include "ecatserver/FileStore.h"

#include <cstdint>
#include <string>

class CommandSiiRead : public Command {
public:
    /// The largest SII image the commands move: the words a 16-bit word address reaches.
    static constexpr uint32_t kMaxWords = 65536;

    /// An SII category type with its name.
    struct CategoryName {
        uint16_t type;
        const char *name;
    };
    /// The category names, ended by a row of type 0 without a name.
    static const CategoryName categoryNames[];

    CommandSiiRead();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Argument FILENAME: reads the whole SII of the single selected slave and stores it at FILENAME
    /// (FileStore.h: a device or FIFO is written into, a regular file replaced whole or not at all).
    /// A slave without SII leaves the file alone.
    void execute(const StringVector &args) override;

    /// Whether a symbolic link as FILENAME is followed (the default) or refused, for a caller that
    /// confines the files it lets be written.
    void setTargetLink(file_store::LastLink link) { targetLink = link; }

    /// The name of a category type, "unknown" for a type the table does not hold.
    static std::string getCategoryName(uint16_t type);

private:
    file_store::LastLink targetLink = file_store::LastLink::Follow;
};
