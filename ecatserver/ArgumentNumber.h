// Numbers in the arguments and options of the tool's commands.
//
// The base comes from the prefix ("0x" or "0X" hexadecimal, a leading "0" octal, otherwise decimal)
// unless a base is given; leading blanks are skipped and text after the number is ignored.  The value
// must fit the target type: a negative number never fits an unsigned one.  A text that does not begin
// with a number, or a number out of range, gives no value; the caller words the error.
#pragma once

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

template <typename T>
std::optional<T> argumentNumber(const std::string &text, int base = 0)
{
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    const char *begin = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*begin)))
        ++begin;
    char *end = nullptr;
    errno = 0;
    if constexpr (std::is_signed_v<T>) {
        const long long value = std::strtoll(begin, &end, base);
        if (end == begin || errno == ERANGE || value < std::numeric_limits<T>::min() ||
            value > std::numeric_limits<T>::max())
            return std::nullopt;
        return static_cast<T>(value);
    } else {
        const char *digits = *begin == '+' ? begin + 1 : begin;
        if (*digits == '-')
            return std::nullopt;
        const unsigned long long value = std::strtoull(begin, &end, base);
        if (end == begin || errno == ERANGE || value > std::numeric_limits<T>::max())
            return std::nullopt;
        return static_cast<T>(value);
    }
}
