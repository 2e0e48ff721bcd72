// The frame of every command of the EtherCAT tool: its name and description, the options that say what
// it works on, and the operations all commands share.
//
// A command is made, given its options by the setters, run with `execute` (or a result operation of its
// own) and dropped; it opens the master devices it needs itself.  Selection texts are number lists
// (NumberListParser): "-" selects everything, the empty text nothing.  Arguments and options are checked
// before any device opens.  Every failure leaves as an exception derived from std::runtime_error carrying
// its message: InvalidUsageException for wrong arguments or options, CommandException when the command
// cannot be carried out, MasterDeviceException (MasterDevice.h) for the device.
#pragma once

#include "ecatserver/MasterDevice.h"

#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

class InvalidUsageException : public std::runtime_error {
public:
    explicit InvalidUsageException(const std::stringstream &message) : std::runtime_error(message.str()) {}
};

class CommandException : public std::runtime_error {
public:
    explicit CommandException(const std::string &message) : std::runtime_error(message) {}
    explicit CommandException(const std::stringstream &message) : std::runtime_error(message.str()) {}
};

/// Slave configurations ordered by alias, then position.
bool operator<(const ec_ioctl_config_t &a, const ec_ioctl_config_t &b);

class Command {
public:
    enum Verbosity { Quiet = 0, Normal = 1, Verbose = 2 };
    using StringVector = std::vector<std::string>;
    using MasterIndexList = std::vector<unsigned int>;
    using SlaveList = std::vector<ec_ioctl_slave_t>;
    using ConfigList = std::vector<ec_ioctl_config_t>;
    using DomainList = std::vector<ec_ioctl_domain_t>;

    Command(const std::string &name, const std::string &briefDescription);
    virtual ~Command() = default;

    /// The help text; binaryBaseName is the tool's name for the usage line.
    virtual std::string helpString(const std::string &binaryBaseName) const = 0;
    /// Runs the command with its positional arguments.
    virtual void execute(const StringVector &args) = 0;

    const std::string &getName() const { return name; }
    const std::string &getBriefDescription() const { return briefDesc; }

    void setMasters(const std::string &text) { masters = text; }
    void setVerbosity(Verbosity level) { verbosity = level; }
    Verbosity getVerbosity() const { return verbosity; }
    void setAliases(const std::string &text) { aliases = text; }
    void setPositions(const std::string &text) { positions = text; }
    void setDomains(const std::string &text) { domains = text; }
    void setDataType(const std::string &text) { dataType = text; }
    const std::string &getDataType() const { return dataType; }
    void setEmergency(bool on) { emergency = on; }
    bool getEmergency() const { return emergency; }
    void setForce(bool on) { force = on; }
    bool getForce() const { return force; }
    void setOutputFile(const std::string &text) { outputFile = text; }
    const std::string &getOutputFile() const { return outputFile; }
    void setSkin(const std::string &text) { skin = text; }
    const std::string &getSkin() const { return skin; }

    /// The name begins with the given text.
    bool matchesSubstr(const std::string &text) const;
    /// Every character of the text is found in the name, each at or after the place of the one before.
    bool matchesAbbrev(const std::string &text) const;

    /// How numbers in arguments may be written; help texts end with it.
    static std::string numericInfo();
    /// The head of a help text: the usage line (with the arguments, when there are any), an empty line
    /// and the brief description.
    std::string helpHeading(const std::string &binaryBaseName, const std::string &arguments = "") const;
    /// The head of a help text with usage lines of their own: one line per suffix (the tool's name, the
    /// command word and the suffix), an empty line and the brief description.
    std::string usageHeading(const std::string &binaryBaseName, std::initializer_list<const char *> suffixes) const;
    /// The option lines of the slave selection by alias and position.
    static std::string slaveSelectionInfo();
    /// The name of an AL state code ("OP", "PREOP+ERROR", "???").
    static std::string alStateString(uint8_t state);

    [[noreturn]] void throwInvalidUsageException(const std::stringstream &message) const;
    [[noreturn]] void throwCommandException(const std::string &message) const;
    [[noreturn]] void throwCommandException(const std::stringstream &message) const;
    [[noreturn]] void throwSingleSlaveRequired(unsigned int count) const;
    /// Throws the usage failure "'<name>' takes no arguments!" unless args is empty.
    void requireNoArguments(const StringVector &args) const;
    /// Throws the usage failure "'<name>' " + text unless args holds min to max words.
    void requireArgumentCount(const StringVector &args, std::size_t min, std::size_t max, const char *text) const;

    /// The selected master indices, in the order of the masters text.
    MasterIndexList getMasterIndices() const;
    /// The one selected master index.
    unsigned int getSingleMasterIndex() const;
    /// The selected slaves of an open master, in the order of the selection.
    SlaveList selectedSlaves(MasterDevice &device);
    /// The one selected slave of an open master; a usage failure for any other count.
    ec_ioctl_slave_t singleSlave(MasterDevice &device);
    /// The selected slave configurations of an open master, by alias, then position.
    ConfigList selectedConfigs(MasterDevice &device);
    /// The selected domains of an open master.
    DomainList selectedDomains(MasterDevice &device, const ec_ioctl_master_t &master);
    /// The slave position of emergency register requests: the positions text as a decimal number.
    unsigned int emergencySlave() const;

private:
    std::string name;
    std::string briefDesc;
    std::string masters;
    Verbosity verbosity = Normal;
    std::string aliases;
    std::string positions;
    std::string domains;
    std::string dataType;
    bool emergency = false;
    bool force = false;
    std::string outputFile;
    std::string skin;
};
