/*
 * Turns the option texts of a command into the masters, slaves, configurations and domains it
 * works on, and words the help and failure texts that commands share. A command resolves its
 * master indices, opens a device and hands it to a selection method, which reads the counts from
 * the master, lets a number parser expand the text and fetches the matching records. Numbers that
 * match nothing are skipped, so a selection can come back empty; the variants for a single item
 * turn that into a usage failure. The setters must run first, because the stored texts are read at
 * each call.
 */
#include "ecatserver/Command.h"

#include "ecatserver/ArgumentNumber.h"
#include "ecatserver/NumberListParser.h"

#include <algorithm>
#include <map>

bool operator<(const ec_ioctl_config_t &a, const ec_ioctl_config_t &b)
{
    return a.alias < b.alias || (a.alias == b.alias && a.position < b.position);
}

Command::Command(const std::string &name, const std::string &briefDescription)
    : name(name), briefDesc(briefDescription)
{
}

bool Command::matchesSubstr(const std::string &text) const
{
    // compare() clamps the length to the name, so a text longer than the name is merely unequal,
    // and the empty text matches any command.
    return name.compare(0, text.size(), text) == 0;
}

bool Command::matchesAbbrev(const std::string &text) const
{
    std::size_t position = 0;
    for (const char c : text) {
        // The search resumes from the last hit, which keeps the letters in order: in "config",
        // "cfg" hits places 0, 3 and 5, while "gc" finds g at 5 and then no c.
        position = name.find(c, position);
        if (position == std::string::npos)
            return false;
    }
    return true;
}

std::string Command::numericInfo()
{
    std::stringstream text;
    text << "Numerical values can be specified either with decimal (no" << std::endl
         << "prefix), octal (prefix '0') or hexadecimal (prefix '0x') base." << std::endl;
    return text.str();
}

std::string Command::helpHeading(const std::string &binaryBaseName, const std::string &arguments) const
{
    const std::string suffix = " [OPTIONS]" + (arguments.empty() ? "" : " " + arguments);
    // The list carries only a pointer to the characters, so suffix has to outlive this call.
    return usageHeading(binaryBaseName, {suffix.c_str()});
}

std::string Command::usageHeading(const std::string &binaryBaseName,
                                  std::initializer_list<const char *> suffixes) const
{
    std::stringstream text;
    for (const char *suffix : suffixes)
        text << binaryBaseName << " " << name << suffix << std::endl;
    text << std::endl << briefDesc << std::endl;
    return text.str();
}

std::string Command::slaveSelectionInfo()
{
    return "  --alias    -a <alias>\n"
           "  --position -p <pos>    Slave selection. See the help of\n"
           "                         the 'slaves' command.\n";
}

std::string Command::alStateString(uint8_t state)
{
    std::string text;
    // The low four bits hold the state and bit 4 the error flag, so they are decoded apart: 0x12
    // gives 2, "PREOP", and then "+ERROR".
    switch (state & 0x0f) {
    case 1: text = "INIT"; break;
    case 2: text = "PREOP"; break;
    case 3: text = "BOOT"; break;
    case 4: text = "SAFEOP"; break;
    case 8: text = "OP"; break;
    default: text = "???"; break;
    }
    if (state & 0x10)
        text += "+ERROR";
    return text;
}

void Command::throwInvalidUsageException(const std::stringstream &message) const
{
    throw InvalidUsageException(message);
}

void Command::throwCommandException(const std::string &message) const
{
    throw CommandException(message);
}

void Command::throwCommandException(const std::stringstream &message) const
{
    throw CommandException(message);
}

void Command::throwSingleSlaveRequired(unsigned int count) const
{
    std::stringstream message;
    message << "The slave selection matches " << count << " slaves. '" << name << "' requires a single slave.";
    throwInvalidUsageException(message);
}

void Command::requireNoArguments(const StringVector &args) const
{
    requireArgumentCount(args, 0, 0, "takes no arguments!");
}

void Command::requireArgumentCount(const StringVector &args, std::size_t min, std::size_t max,
                                   const char *text) const
{
    if (args.size() < min || args.size() > max) {
        std::stringstream message;
        message << "'" << name << "' " << text;
        throwInvalidUsageException(message);
    }
}

Command::MasterIndexList Command::getMasterIndices() const
{
    MasterIndexParser parser;
    // MasterDeviceException is itself a runtime_error, so its handler must come first; otherwise a
    // device failure would be reported as an invalid master argument. Both handlers end in a
    // [[noreturn]] call, so the function needs no return after them.
    try {
        return parser.parse(masters.c_str());
    } catch (const MasterDeviceException &e) {
        std::stringstream message;
        message << "Failed to obtain number of masters: " << e.what();
        throwCommandException(message);
    } catch (const std::runtime_error &e) {
        std::stringstream message;
        message << "Invalid master argument '" << masters << "': " << e.what();
        throwInvalidUsageException(message);
    }
}

unsigned int Command::getSingleMasterIndex() const
{
    const MasterIndexList indices = getMasterIndices();
    // No index at all fails here just as several do, which guarantees front() an element.
    if (indices.size() != 1) {
        std::stringstream message;
        message << name << " requires to select a single master!";
        throwInvalidUsageException(message);
    }
    return indices.front();
}

Command::SlaveList Command::selectedSlaves(MasterDevice &device)
{
    ec_ioctl_master_t master;
    device.getMaster(&master);
    SlaveList list;
    ec_ioctl_slave_t slave;

    if (aliases == "-") {
        PositionParser parser(master.slave_count);
        for (const unsigned int position : parser.parse(positions.c_str())) {
            // A position past the last slave is dropped without an error, and before the cast to
            // 16 bits could wrap it onto an existing slave.
            if (position < master.slave_count) {
                device.getSlave(&slave, static_cast<uint16_t>(position));
                list.push_back(slave);
            }
        }
        return list;
    }

    // A slave belongs to alias A when it carries A, or follows a slave carrying A without an alias of
    // its own; positions count within that group.
    SlaveAliasParser aliasParser(master, device);
    // Each alias walks the ring anew. With the slave aliases 0, 5, 0, 7, alias 5 collects ring
    // positions 1 and 2, and relative position 1 then picks ring position 2.
    for (const unsigned int alias : aliasParser.parse(aliases.c_str())) {
        SlaveList group;
        // Starting at 0 puts the slaves ahead of the first aliased one into the group of alias 0.
        unsigned int currentAlias = 0;
        for (unsigned int position = 0; position < master.slave_count; ++position) {
            device.getSlave(&slave, static_cast<uint16_t>(position));
            if (slave.alias != 0) {
                // A different alias ends a group that has begun. Alias 0 needs no such exit: once
                // a slave with an alias has been seen, currentAlias does not return to 0.
                if (currentAlias != 0 && currentAlias == alias && slave.alias != alias)
                    break;
                currentAlias = slave.alias;
            }
            if (currentAlias == alias)
                group.push_back(slave);
        }
        PositionParser positionParser(static_cast<unsigned int>(group.size()));
        for (const unsigned int position : positionParser.parse(positions.c_str())) {
            if (position < group.size())
                list.push_back(group[position]);
        }
    }
    return list;
}

ec_ioctl_slave_t Command::singleSlave(MasterDevice &device)
{
    const SlaveList slaves = selectedSlaves(device);
    if (slaves.size() != 1)
        throwSingleSlaveRequired(static_cast<unsigned int>(slaves.size()));
    return slaves.front();
}

Command::ConfigList Command::selectedConfigs(MasterDevice &device)
{
    ec_ioctl_master_t master;
    device.getMaster(&master);
    ConfigList list;
    ec_ioctl_config_t config;

    // Records can be taken straight by index only when both texts select everything; any other
    // selection needs the lookup by alias and position below.
    if (aliases == "-" && positions == "-") {
        for (unsigned int index = 0; index < master.config_count; ++index) {
            device.getConfig(&config, index);
            list.push_back(config);
        }
    } else {
        std::map<uint16_t, AliasPositionParser::PositionMap> byAlias;
        unsigned int maxAlias = 0;
        for (unsigned int index = 0; index < master.config_count; ++index) {
            device.getConfig(&config, index);
            byAlias[config.alias][config.position] = config;
            maxAlias = std::max<unsigned int>(maxAlias, config.alias);
        }
        ConfigAliasParser aliasParser(maxAlias);
        for (const unsigned int alias : aliasParser.parse(aliases.c_str())) {
            // The range test precedes the cast, since 65537 would otherwise wrap to alias 1. An
            // alias without configurations is passed over silently.
            const auto configs = alias <= UINT16_MAX ? byAlias.find(static_cast<uint16_t>(alias)) : byAlias.end();
            if (configs == byAlias.end())
                continue;
            AliasPositionParser positionParser(configs->second);
            for (const unsigned int position : positionParser.parse(positions.c_str())) {
                if (position > UINT16_MAX)
                    continue;
                const auto found = configs->second.find(static_cast<uint16_t>(position));
                if (found != configs->second.end())
                    list.push_back(found->second);
            }
        }
    }
    // Up to here the list follows the device index or the selection texts, so "2,1" would put
    // alias 2 first; sorting gives both branches the same order.
    std::stable_sort(list.begin(), list.end(),
                     [](const ec_ioctl_config_t &a, const ec_ioctl_config_t &b) { return a < b; });
    return list;
}

Command::DomainList Command::selectedDomains(MasterDevice &device, const ec_ioctl_master_t &master)
{
    DomainList list;
    ec_ioctl_domain_t domain;
    // The count comes from the caller's record, which therefore has to be the one read from this
    // device.
    PositionParser parser(master.domain_count);
    for (const unsigned int index : parser.parse(domains.c_str())) {
        if (index < master.domain_count) {
            device.getDomain(&domain, index);
            list.push_back(domain);
        }
    }
    return list;
}

unsigned int Command::emergencySlave() const
{
    // Base 10 is forced, so "010" means 10 and not octal 8. The texts that select everything ("-")
    // or nothing (empty) hold no number and end in the usage failure.
    const std::optional<unsigned int> position = argumentNumber<unsigned int>(positions, 10);
    if (!position || *position > UINT16_MAX) {
        // An emergency request goes to one slave by its ring position; a text that names none is no
        // reason to address slave 0.
        std::stringstream message;
        message << "Invalid slave position '" << positions << "' for an emergency request!";
        throwInvalidUsageException(message);
    }
    return *position;
}
