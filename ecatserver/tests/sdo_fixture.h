// Commands on SDO dictionaries against simulated slaves whose dictionaries a test builds.
#pragma once

#include "command_fixture.h"

#include <cstring>

class SdoTest : public CommandTest {
protected:
    /// An entry readable and, when writable, writable in every state; its length is its value's.
    static SimSdoEntry sdoEntry(uint8_t subindex, uint16_t dataType, std::vector<uint8_t> value, bool writable = true)
    {
        SimSdoEntry entry;
        entry.subindex = subindex;
        entry.dataType = dataType;
        entry.bitLength = static_cast<uint16_t>(8 * value.size());
        entry.writeAccess = writable ? std::array<uint8_t, 3>{{1, 1, 1}} : std::array<uint8_t, 3>{{0, 0, 0}};
        entry.value = std::move(value);
        return entry;
    }

    static SimSdo sdoObject(uint16_t index, std::vector<SimSdoEntry> entries)
    {
        SimSdo sdo;
        sdo.index = index;
        sdo.entries = std::move(entries);
        return sdo;
    }

    /// A master with one slave in PREOP that has this dictionary.
    static SimMaster masterWithDictionary(std::vector<SimSdo> sdos)
    {
        SimMaster master = masterWithAliases({0});
        master.slaves[0].sdos = std::move(sdos);
        return master;
    }

    /// The value the simulated slave holds in an entry now.
    std::vector<uint8_t> heldValue(uint16_t position, uint16_t index, uint8_t subindex, unsigned master = 0) const
    {
        const SimModule module = sim->snapshot();
        for (const SimSdo &sdo : module.masters.at(master).slaves.at(position).sdos) {
            for (const SimSdoEntry &entry : sdo.entries) {
                if (sdo.index == index && entry.subindex == subindex)
                    return entry.value;
            }
        }
        throw std::logic_error("no such entry");
    }

    /// The records of the answered requests of one kind, as the command filled them in.
    template <typename Record>
    std::vector<Record> answeredRecords(unsigned long request) const
    {
        std::vector<Record> records;
        for (const SimLogEntry &entry : answered(request)) {
            Record record;
            std::memcpy(static_cast<void *>(&record), entry.record.data(), sizeof record);
            records.push_back(record);
        }
        return records;
    }

    /// The help lines of the upload and download commands on the data type of an entry.
    static std::string dictionaryHelp()
    {
        return "The data type of the SDO entry is taken from the SDO\n"
               "dictionary by default. It can be overridden with the\n"
               "--type option. If the slave does not support the SDO\n"
               "information service or the SDO is not in the dictionary,\n"
               "the --type option is mandatory.\n";
    }

    /// The help lines of the upload and download commands on INDEX and SUBINDEX.
    static std::string indexHelp()
    {
        return "  INDEX    is the SDO index and must be an unsigned\n"
               "           16 bit number.\n"
               "  SUBINDEX is the SDO entry subindex and must be an\n"
               "           unsigned 8 bit number.\n";
    }

    /// The option lines that end the help of the upload and download commands.
    static std::string optionsHelp()
    {
        return "Command-specific options:\n"
               "  --alias    -a <alias>\n"
               "  --position -p <pos>    Slave selection. See the help of\n"
               "                         the 'slaves' command.\n"
               "  --type     -t <type>   SDO entry data type (see above).\n"
               "\n"
               "Numerical values can be specified either with decimal (no\n"
               "prefix), octal (prefix '0') or hexadecimal (prefix '0x') base.\n";
    }

    /// The requests of one kind the simulated master saw, answered or not.
    std::size_t requests(unsigned long request) const
    {
        std::size_t count = 0;
        for (const SimLogEntry &entry : sim->log())
            count += entry.kind == SimLogEntry::Request && entry.request == request;
        return count;
    }
};
