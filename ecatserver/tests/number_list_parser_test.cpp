// Selection texts turned into number lists, with the maxima of the five kinds of selection.
#include "ecatserver/NumberListParser.h"

#include "command_fixture.h"

#include <climits>

namespace {

using Numbers = std::vector<unsigned int>;

/// A parser with a fixed maximum that counts how often it is asked.
class FixedParser : public NumberListParser {
public:
    explicit FixedParser(int max) : max(max) {}
    // Public so a test can read it while getMax stays protected; it adds up over all parses of one
    // parser.
    int asked = 0;

protected:
    int getMax() override
    {
        ++asked;
        return max;
    }

private:
    int max;
};

// Gives the message of the failed parse, or an empty text when parsing succeeds, so a comparison
// with a message also fails when nothing was thrown. Other exception types pass through to the
// test.
std::string parseFailure(NumberListParser &parser, const char *text)
{
    try {
        parser.parse(text);
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "";
}

TEST(NumberListParser, ListsAndRangesKeepTheOrderOfTheText)
{
    const struct {
        const char *text;
        // The maximum is inclusive: for "-", 3 gives four numbers, 0 gives one and -1 gives none.
        int max;
        Numbers numbers;
    } table[] = {
        {"1,3", 9, {1, 3}},
        {"2-4", 9, {2, 3, 4}},
        {"4-2", 9, {4, 3, 2}},
        {"5-2", 9, {5, 4, 3, 2}},
        {"1,,2", 9, {1, 2}},
        {",,1", 9, {1}},
        {"", 9, {}},
        {"3,1,3", 9, {3, 1, 3}},
        {"-", 3, {0, 1, 2, 3}},
        {"-", -1, {}},
        {"-", 0, {0}},
        {"2-", 3, {2, 3}},
        {"3-", 3, {3}},
        {"5-", 3, {}},
        {"5-,1", 3, {5, 4, 3, 1}},   // the start of an open range before a comma is not compared
        {"5-,1", -1, {1}},
        {"-,-", 1, {0, 1, 0, 1}},
        {"7-9", 2, {7, 8, 9}},       // explicit ranges are not clipped
        {"0-65535", -1, {}},         // filled below: the longest list
        {"4294967295", -1, {4294967295u}},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.text);
        FixedParser parser(row.max);
        Numbers expected = row.numbers;
        // 0 to 65535 is 65536 numbers, the longest list accepted; one more is refused in
        // HugeNumbersAndListsAreRefused.
        if (std::string(row.text) == "0-65535")
            expected = NumberListParser::range(0, 65535);
        EXPECT_EQ(parser.parse(row.text), expected);
    }
}

TEST(NumberListParser, MalformedTextsNameCharacterPositionAndState)
{
    const struct {
        const char *text;
        // Positions count from 0. State 0 is the start of an item, 1 follows a first number, 2 a
        // dash and 3 the number after it. In "2,5-7a" the comma starts over, 5, - and 7 lead to
        // state 3, and the a stands at position 5.
        const char *message;
    } table[] = {
        {"1-2-3", "Invalid character - at position 3in state 3.\n"},
        {"a", "Invalid character a at position 0in state 0.\n"},
        {"0x10", "Invalid character x at position 1in state 1.\n"},
        {"1 ", "Invalid character   at position 1in state 1.\n"},
        {"--", "Invalid character - at position 1in state 2.\n"},
        {"3-x", "Invalid character x at position 2in state 2.\n"},
        {"2,5-7a", "Invalid character a at position 5in state 3.\n"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.text);
        FixedParser parser(9);
        EXPECT_EQ(parseFailure(parser, row.text), row.message);
    }
}

// Numbers beyond 32 bits and lists beyond every 16-bit selection are refused before anything is built.
TEST(NumberListParser, HugeNumbersAndListsAreRefused)
{
    // With this maximum even "1000000-" is far too long, so open ranges meet the limit as well as
    // explicit ones.
    FixedParser parser(INT_MAX);
    EXPECT_EQ(parseFailure(parser, "4294967296"), "Number at position 0 exceeds 4294967295.");
    // The position is that of the number's first digit, here after "1,".
    EXPECT_EQ(parseFailure(parser, "1,99999999999999999999"), "Number at position 2 exceeds 4294967295.");
    // The limit holds for the whole text: each 0-40000 has 40001 numbers and would pass alone, but
    // two make 80002.
    for (const char *text : {"0-4294967295", "4294967295-0", "0-65536", "-", "1000000-", "0-40000,0-40000"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseFailure(parser, text), "The selection gives more than 65536 numbers.");
    }
    // This range has 4294967296 numbers, a count that wraps to 0 in 32 bits, and here no parse
    // stands before the call.
    EXPECT_THROW(NumberListParser::range(0, UINT_MAX), std::runtime_error);
}

TEST(NumberListParser, MaximumIsAskedForEveryOpenRangeOnly)
{
    FixedParser parser(2);
    parser.parse("1,2-3,4");
    EXPECT_EQ(parser.asked, 0);
    // Each open range asks anew, even within one text.
    parser.parse("-,1-,2-");
    EXPECT_EQ(parser.asked, 3);
}

TEST(NumberListParser, ParseNumberReadsOneRunOfDigits)
{
    // The index goes in as the place of the first digit and comes out just past the last one, here
    // on the comma at 5. The last argument is the length of the text.
    unsigned int index = 2;
    EXPECT_EQ(NumberListParser::parseNumber("a,123,4", &index, 7), 123u);
    EXPECT_EQ(index, 5u);
    index = 0;
    try {
        NumberListParser::parseNumber("x", &index, 1);
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "EOF");
    }
    EXPECT_TRUE(NumberListParser::isNumeric('0') && NumberListParser::isNumeric('9'));
    // '/' comes directly before '0' in ASCII, so it tests the lower bound.
    EXPECT_FALSE(NumberListParser::isNumeric('a') || NumberListParser::isNumeric(' ') || NumberListParser::isNumeric('/'));
}

TEST(NumberListParser, MaximaOfTheSelectionKinds)
{
    // PositionParser takes a count, so its maximum is one less: 4 gives 0 to 3, and 0 gives -1, an
    // empty list.
    PositionParser four(4);
    EXPECT_EQ(four.parse("-"), (Numbers{0, 1, 2, 3}));
    EXPECT_EQ(four.parse("2-"), (Numbers{2, 3}));
    EXPECT_EQ(four.parse("5-"), Numbers{});
    PositionParser none(0);
    EXPECT_EQ(none.parse("-"), Numbers{});
    // One less than UINT_MAX does not fit an int, so the maximum stops at INT_MAX.
    PositionParser huge(UINT_MAX);
    EXPECT_EQ(huge.maximum(), INT_MAX);

    // Unlike PositionParser, this one takes the maximum itself, so 0 still selects number 0.
    ConfigAliasParser zero(0);
    EXPECT_EQ(zero.parse("-"), Numbers{0});
    ConfigAliasParser three(3);
    EXPECT_EQ(three.parse("5-,1"), (Numbers{5, 4, 3, 1}));

    AliasPositionParser::PositionMap configs;
    AliasPositionParser empty(configs);
    EXPECT_EQ(empty.maximum(), -1);
    // The larger key goes in first, so neither the last insertion nor the number of entries would
    // give 7.
    configs[7] = ec_ioctl_config_t{};
    configs[2] = ec_ioctl_config_t{};
    AliasPositionParser positions(configs);
    EXPECT_EQ(positions.maximum(), 7);
}

class BusParserTest : public CommandTest {};

TEST_F(BusParserTest, SlaveAliasesReachTheLargestAliasOnTheBus)
{
    const struct {
        std::vector<uint16_t> aliases;
        // Alias 0 does not count as an alias: a bus with only zeros gives -1, like an empty bus.
        int max;
    } table[] = {{{0, 0, 1001, 0, 1002, 0}, 1002}, {{0, 0}, -1}, {{}, -1}, {{65535, 3}, 65535}};
    for (const auto &row : table) {
        install(moduleOf({masterWithAliases(row.aliases)}));
        MasterDevice device(0);
        device.open(MasterDevice::ReadOnly);
        ec_ioctl_master_t master;
        device.getMaster(&master);
        SlaveAliasParser parser(master, device);
        EXPECT_EQ(parser.maximum(), row.max);
    }
}

TEST_F(BusParserTest, MastersAreCountedOnMasterZero)
{
    install(moduleOf({SimMaster{}, SimMaster{}, SimMaster{}}));
    MasterIndexParser parser;
    EXPECT_EQ(parser.parse("-"), (Numbers{0, 1, 2}));
    EXPECT_EQ(parser.parse("1-"), (Numbers{1, 2}));
    // The parser still exists here, so the descriptor was closed after the count and not by the
    // parser's destructor.
    EXPECT_EQ(sim->openDescriptors(), 0u) << "master 0 is closed again";
    for (const SimLogEntry &entry : sim->log()) {
        if (entry.kind == SimLogEntry::Open) {
            EXPECT_EQ(entry.master, 0u);
            EXPECT_FALSE(entry.writable);
        }
    }

    // Explicit numbers need no count; an open range on a module without masters cannot get one.
    install(moduleOf({}));
    EXPECT_EQ(MasterIndexParser().parse("4,1"), (Numbers{4, 1}));
    EXPECT_THROW(MasterIndexParser().parse("-"), MasterDeviceException);
}

}  // namespace
