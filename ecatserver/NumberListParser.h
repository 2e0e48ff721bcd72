// Selection texts of the tool's commands turned into lists of numbers.
//
// A selection is a comma-separated list of numbers and ranges: "0", "1,3", "2-5", "5-2" (descending),
// "3-" (from 3 to the maximum), "-" (0 to the maximum); empty sections are skipped and the empty text
// selects nothing.  The maximum of an open range depends on what is selected (masters, aliases,
// positions, domains), so each subclass supplies it; it is asked for anew for every open range, and -1
// means there is nothing to select.  Numbers keep the order of the text and duplicates stay; explicit
// numbers and ranges are not clipped to the maximum, so callers drop what lies beyond.
#pragma once

#include "ecatserver/MasterRequests.h"

#include <cstdint>
#include <map>
#include <vector>

class MasterDevice;

class NumberListParser {
public:
    /// The longest list a selection may give: every 16-bit alias, position or domain fits.
    static constexpr std::size_t kMaxNumbers = 65536;

    NumberListParser() = default;
    virtual ~NumberListParser() = default;

    /// The numbers of a zero-terminated selection text.  A malformed text throws std::runtime_error
    /// ("Invalid character c at position iin state s." and a line end); so does a number beyond 32 bits
    /// and a list longer than kMaxNumbers.  Whatever getMax throws passes through.
    std::vector<unsigned int> parse(const char *text);

    /// The maximum of an open range, asked of the subclass each time.
    int maximum();

    static bool isNumeric(char c);
    /// Reads the run of decimal digits at *index and advances past it; "EOF" when none stands there.
    static unsigned int parseNumber(const char *text, unsigned int *index, unsigned int length);
    /// i to j inclusive: ascending when i <= j, else descending; more than kMaxNumbers throw.
    static std::vector<unsigned int> range(unsigned int i, unsigned int j);

protected:
    /// The largest number an open range reaches, or -1 when there is nothing to select.
    virtual int getMax() = 0;

private:
    int max = 0;   // the last maximum obtained
};

/// Masters: opens master 0 to learn how many the module has.
class MasterIndexParser : public NumberListParser {
protected:
    int getMax() override;
};

/// Slave aliases: the largest alias on the bus of an open master.
class SlaveAliasParser : public NumberListParser {
public:
    SlaveAliasParser(const ec_ioctl_master_t &master, MasterDevice &device) : master(master), device(device) {}

protected:
    int getMax() override;

private:
    const ec_ioctl_master_t &master;
    MasterDevice &device;
};

/// Configuration aliases: a maximum alias known beforehand.
class ConfigAliasParser : public NumberListParser {
public:
    explicit ConfigAliasParser(unsigned int maxAlias) : maxAlias(maxAlias) {}

protected:
    int getMax() override;

private:
    unsigned int maxAlias;
};

/// Positions, domains: count - 1.
class PositionParser : public NumberListParser {
public:
    explicit PositionParser(unsigned int count) : count(count) {}

protected:
    int getMax() override;

private:
    unsigned int count;
};

/// Positions of the configurations under one alias: the largest position present.
class AliasPositionParser : public NumberListParser {
public:
    using PositionMap = std::map<uint16_t, ec_ioctl_config_t>;
    explicit AliasPositionParser(const PositionMap &configs) : configs(configs) {}

protected:
    int getMax() override;

private:
    const PositionMap &configs;
};
