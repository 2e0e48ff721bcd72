/*
 * Turns a selection text into a list of unsigned numbers with a four-state scan, and works out how
 * far an open range reaches for each kind of selection. NumberListParser::parse walks the text
 * once; each finished section goes through appendRange, which checks the total before range builds
 * the numbers. An open range calls maximum, which runs the subclass's getMax at that moment, so a
 * parse may open a device or query slaves midway. Errors leave as std::runtime_error, and the
 * numbers gathered so far are lost with them.
 */
#include "ecatserver/NumberListParser.h"

#include "ecatserver/MasterDevice.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

[[noreturn]] void invalidCharacter(char c, unsigned int index, int state)
{
    std::stringstream message;
    message << "Invalid character " << c << " at position " << index << "in state " << state << "." << std::endl;
    throw std::runtime_error(message.str());
}

[[noreturn]] void tooManyNumbers()
{
    std::stringstream message;
    message << "The selection gives more than " << NumberListParser::kMaxNumbers << " numbers.";
    throw std::runtime_error(message.str());
}

uint64_t rangeLength(unsigned int i, unsigned int j)
{
    // Widened to 64 bits because 0 to 4294967295 holds 4294967296 numbers, which would wrap to 0
    // in 32 bits and slip under the limit.
    return (i <= j ? uint64_t{j} - i : uint64_t{i} - j) + 1;
}

/// Appends first to last, refusing a list that would grow beyond the longest selection.
void appendRange(std::vector<unsigned int> &list, unsigned int first, unsigned int last)
{
    // Checked before range allocates anything: with 65530 numbers listed, 1-6 brings the total to
    // 65536 and passes, while 1-7 throws.
    if (list.size() + rangeLength(first, last) > NumberListParser::kMaxNumbers)
        tooManyNumbers();
    const std::vector<unsigned int> numbers = NumberListParser::range(first, last);
    list.insert(list.end(), numbers.begin(), numbers.end());
}

}  // namespace

std::vector<unsigned int> NumberListParser::parse(const char *text)
{
    std::vector<unsigned int> list;
    const unsigned int length = static_cast<unsigned int>(std::strlen(text));
    unsigned int i = 0;
    unsigned int first = 0;
    unsigned int second = 0;
    int state = 0;

    // Each pass consumes input, returns or throws, so the loop ends. For "1,3-5", state 0 reads 1,
    // state 1 appends it at the comma, state 0 reads 3, state 1 takes the dash, state 2 reads 5,
    // and state 3 appends 3, 4, 5 at the end.
    while (true) {
        const bool atEnd = i >= length;
        const char c = atEnd ? '\0' : text[i];
        switch (state) {
        case 0:   // section start
            if (atEnd)
                return list;
            if (isNumeric(c)) {
                first = parseNumber(text, &i, length);
                state = 1;
            } else if (c == '-') {
                // A leading dash is a range from 0, so "-4" gives 0 to 4; negative numbers can't
                // be written.
                first = 0;
                ++i;
                state = 2;
            } else if (c == ',') {
                ++i;
            } else {
                invalidCharacter(c, i, state);
            }
            break;
        case 1:   // first number read
            if (atEnd) {
                appendRange(list, first, first);
                return list;
            }
            if (c == '-') {
                ++i;
                state = 2;
            } else if (c == ',') {
                ++i;
                appendRange(list, first, first);
                state = 0;
            } else {
                invalidCharacter(c, i, state);
            }
            break;
        case 2:   // range: its end follows, or it is open
            if (atEnd) {
                const int m = maximum();
                // The sign is tested before the cast: -1 would become 4294967295, and an open
                // range from 0 would throw as too long instead of selecting nothing.
                if (m >= 0 && first <= static_cast<unsigned int>(m))
                    appendRange(list, first, static_cast<unsigned int>(m));
                return list;
            }
            if (isNumeric(c)) {
                second = parseNumber(text, &i, length);
                state = 3;
            } else if (c == ',') {
                ++i;
                const int m = maximum();
                if (m >= 0)
                    appendRange(list, first, static_cast<unsigned int>(m));
                state = 0;
            } else {
                invalidCharacter(c, i, state);
            }
            break;
        default:   // 3: range end read
            if (atEnd) {
                appendRange(list, first, second);
                return list;
            }
            if (c == ',') {
                ++i;
                appendRange(list, first, second);
                state = 0;
            } else {
                invalidCharacter(c, i, state);
            }
            break;
        }
    }
}

int NumberListParser::maximum()
{
    max = getMax();
    return max;
}

bool NumberListParser::isNumeric(char c)
{
    return c >= '0' && c <= '9';
}

unsigned int NumberListParser::parseNumber(const char *text, unsigned int *index, unsigned int length)
{
    const unsigned int start = *index;
    uint64_t value = 0;
    unsigned int i = start;
    for (; i < length && isNumeric(text[i]); ++i) {
        value = value * 10 + static_cast<unsigned int>(text[i] - '0');
        // Tested after each digit, so value is at most 4294967295 before the next multiplication
        // and 64 bits can't overflow, however long the digit run is.
        if (value > UINT32_MAX) {
            std::stringstream message;
            message << "Number at position " << start << " exceeds " << UINT32_MAX << ".";
            throw std::runtime_error(message.str());
        }
    }
    if (i == start)
        throw std::runtime_error("EOF");
    *index = i;
    return static_cast<unsigned int>(value);
}

std::vector<unsigned int> NumberListParser::range(unsigned int i, unsigned int j)
{
    if (rangeLength(i, j) > kMaxNumbers)
        tooManyNumbers();
    std::vector<unsigned int> list;
    list.reserve(rangeLength(i, j));
    if (i <= j) {
        // Leaves on equality before stepping, so a range ending at 4294967295 doesn't wrap to 0
        // and run on; the descending loop stops at 0 the same way.
        for (unsigned int n = i;; ++n) {
            list.push_back(n);
            if (n == j)
                break;
        }
    } else {
        for (unsigned int n = i;; --n) {
            list.push_back(n);
            if (n == j)
                break;
        }
    }
    return list;
}

int MasterIndexParser::getMax()
{
    MasterDevice device(0);
    device.open(MasterDevice::ReadOnly);
    const int count = static_cast<int>(device.getMasterCount());
    device.close();
    // No masters gives -1, the sign for nothing to select; two masters give 1.
    return count - 1;
}

int SlaveAliasParser::getMax()
{
    int largest = -1;
    ec_ioctl_slave_t slave;
    for (unsigned int position = 0; position < master.slave_count; ++position) {
        device.getSlave(&slave, static_cast<uint16_t>(position));
        // Alias 0 is left out, so a bus where every slave has alias 0 yields -1 rather than 0.
        // Aliases 0, 7 and 3 yield 7.
        if (slave.alias != 0 && slave.alias > largest)
            largest = slave.alias;
    }
    return largest;
}

int ConfigAliasParser::getMax()
{
    return static_cast<int>(maxAlias);
}

int PositionParser::getMax()
{
    // Zero is handled first because 0 - 1 would wrap to 4294967295. The cap keeps a huge count
    // from turning negative in the cast.
    return count == 0 ? -1 : static_cast<int>(std::min<unsigned int>(count - 1, INT_MAX));
}

int AliasPositionParser::getMax()
{
    // The map is sorted by position, so its last key is the largest, gaps or not: 0, 2 and 9 give
    // 9.
    return configs.empty() ? -1 : configs.rbegin()->first;
}
