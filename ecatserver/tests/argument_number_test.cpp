// Numbers in command arguments: base from the prefix, blanks before, anything after, range of the target.
#include "ecatserver/ArgumentNumber.h"

#include <gtest/gtest.h>

namespace {

template <typename T>
struct Case {
    const char *text;
    std::optional<T> value;
};

template <typename T>
void check(const std::vector<Case<T>> &cases, int base = 0)
{
    for (const Case<T> &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(argumentNumber<T>(c.text, base), c.value);
    }
}

TEST(ArgumentNumber, BaseComesFromThePrefix)
{
    check<uint32_t>({
        {"10", 10},
        {"0x10", 16},
        {"0X1f", 31},
        {"010", 8},
        {"0", 0},
        {"  42", 42},
        {"\t7", 7},
        {"12abc", 12},     // what follows the number is ignored
        {"0x", 0},         // the 0 before an x that starts no digits
        {"09", 0},         // octal stops at the 9
        {"+5", 5},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {" ", std::nullopt},
        {"-1", std::nullopt},
        {" -0x10", std::nullopt},
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"0x100000000", std::nullopt},
    });
}

TEST(ArgumentNumber, RangeIsThatOfTheTarget)
{
    check<uint8_t>({{"255", 255}, {"256", std::nullopt}, {"0xff", 255}});
    check<uint16_t>({{"0xffff", 0xffff}, {"65536", std::nullopt}});
    check<int8_t>({{"-128", -128}, {"127", 127}, {"128", std::nullopt}, {"-129", std::nullopt}});
    check<int16_t>({{"-0x8000", -32768}, {"0x8000", std::nullopt}});
    check<int32_t>({{"-2147483648", INT32_MIN}, {"2147483648", std::nullopt}});
    check<int64_t>({{"-9223372036854775808", INT64_MIN}, {"9223372036854775808", std::nullopt}});
    check<uint64_t>({{"18446744073709551615", UINT64_MAX}, {"18446744073709551616", std::nullopt}});
}

TEST(ArgumentNumber, AGivenBaseReplacesThePrefix)
{
    check<uint32_t>({{"010", 10}, {"0x10", 0}, {"12", 12}}, 10);
}

}  // namespace
