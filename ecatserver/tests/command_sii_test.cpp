// "sii_read" and "sii_write": SII images between simulated slaves and files, their checks and result codes.
#include "ecatserver/CommandSiiRead.h"
#include "ecatserver/CommandSiiWrite.h"
#include "ecatserver/SiiCrc.h"

#include "command_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test its own temporary directory for image files and the default simulated bus as the
// other end of the transfer. Tests move images between the two as words on the bus side and bytes
// on the file side, with bytesOf() to convert. The result code of sii_write is read through a
// static method, so it carries over from one command object to the next.
class SiiTest : public CommandTest {
protected:
    void SetUp() override
    {
        // mkdtemp() overwrites the six X in place, so the pattern has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/ecat-sii-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        install(defaultSimulatedBus());
    }

    void TearDown() override
    {
        // Removes the directory with whatever the test left in it, before the base class takes
        // down its own part.
        std::system(("rm -rf '" + dir + "'").c_str());
        CommandTest::TearDown();
    }

    // The master is fixed to 0, so positions alone decide which slaves match. Both commands share
    // these setters, which lets one template serve them. A test can keep the object and change its
    // selection with setPositions().
    template <typename C>
    static C command(const std::string &positions)
    {
        C c;
        c.setMasters("0");
        c.setAliases("-");
        c.setPositions(positions);
        return c;
    }

    std::string fileWith(const std::string &name, const std::vector<uint8_t> &bytes) const
    {
        const std::string path = dir + "/" + name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the path is returned. Binary mode keeps them unchanged.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static std::vector<uint8_t> contentsOf(const std::string &path)
    {
        // A missing file reads as an empty vector, just like an empty one. Tests that need to know
        // whether a file exists use access() instead.
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static std::vector<uint8_t> bytesOf(const std::vector<uint16_t> &words)
    {
        std::vector<uint8_t> bytes;
        // The low byte goes first: the word 0x1234 becomes 0x34, 0x12.
        for (const uint16_t word : words) {
            bytes.push_back(static_cast<uint8_t>(word));
            bytes.push_back(static_cast<uint8_t>(word >> 8));
        }
        return bytes;
    }

    /// A valid image of `count` words: the fixed area with its checksum, then the end marker at word 64
    /// and filler.
    static std::vector<uint16_t> imageOf(std::size_t count)
    {
        // Each word of the fixed area repeats its own number in both bytes, so word 5 is 0x0505
        // and a shifted or swapped word shows up. An image of exactly 64 words gets no end marker,
        // which tests use as the longest image that is still too short.
        std::vector<uint16_t> words(count, 0x5a5a);
        for (std::size_t i = 0; i < 64 && i < count; ++i)
            words[i] = static_cast<uint16_t>(i * 0x0101);
        if (count > 64)
            words[64] = 0xffff;
        withChecksum(words);
        return words;
    }

    static void withChecksum(std::vector<uint16_t> &words)
    {
        // The checksum covers the first 14 bytes, which are words 0 to 6, so it does not include
        // itself. Just the low byte of word 7 is replaced; the high byte keeps its value. The
        // image needs at least 8 words.
        const std::vector<uint8_t> bytes = bytesOf(words);
        words[7] = static_cast<uint16_t>((words[7] & 0xff00) | calcSiiCrc(bytes.data(), 14));
    }

    // Works on a snapshot and returns a copy, so a vector taken before a write still holds the old
    // content afterwards.
    std::vector<uint16_t> siiOf(uint16_t position) const { return sim->snapshot().masters[0].slaves[position].sii; }

    std::string dir;
};

TEST_F(SiiTest, ChecksumOfTheFixedArea)
{
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(calcSiiCrc(abc, 3), 0x74);
    // With no input the checksum is its start value, 0xff.
    EXPECT_EQ(calcSiiCrc(abc, 0), 0xff);
    const std::vector<uint16_t> image = defaultSimulatedBus().masters[0].slaves[2].sii;
    EXPECT_EQ(calcSiiCrc(bytesOf(image).data(), 14), image[7] & 0xff);
}

TEST_F(SiiTest, ReadStoresTheImageLowByteFirst)
{
    std::vector<uint16_t> large = imageOf(1024);
    // The two bytes of this word differ, unlike those of its neighbours, so it reveals the byte
    // order. Word 100 lies at the file offsets 200 and 201.
    large[100] = 0x1234;
    sim->edit([&](SimModule &m) { m.masters[0].slaves[1].sii = large; });

    const std::string path = dir + "/slave1.sii";
    auto reader = command<CommandSiiRead>("1");
    reader.execute({path});
    const std::vector<uint8_t> stored = contentsOf(path);
    ASSERT_EQ(stored.size(), 2048u);
    EXPECT_EQ(stored, bytesOf(large));
    EXPECT_EQ(stored[200], 0x34);
    EXPECT_EQ(stored[201], 0x12);

    // Written back into another slave, word for word.
    auto writer = command<CommandSiiWrite>("0");
    writer.execute({path});
    EXPECT_EQ(CommandSiiWrite::reSiiValue(), 0);
    EXPECT_EQ(siiOf(0), large);

    // A read replaces a file that is there.
    reader.setPositions("2");
    reader.execute({path});
    EXPECT_EQ(contentsOf(path), bytesOf(siiOf(2)));

    // A slave without SII leaves the file as it is.
    sim->edit([](SimModule &m) { m.masters[0].slaves[2].sii.clear(); });
    const std::string untouched = fileWith("kept.sii", {1, 2, 3});
    reader.execute({untouched});
    EXPECT_EQ(contentsOf(untouched), (std::vector<uint8_t>{1, 2, 3}));
    reader.execute({dir + "/none.sii"});
    EXPECT_NE(access((dir + "/none.sii").c_str(), F_OK), 0);
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(SiiTest, AReadThatFailsLeavesNoFileAndKeepsTheOldOne)
{
    // The two bytes stand for an earlier good image, which has to survive each failure below.
    const std::string path = fileWith("good.sii", {9, 9});
    auto reader = command<CommandSiiRead>("1");

    sim->injectFault(SimFault::failing(master_request::readSii, EIO));
    EXPECT_EQ(failure<MasterDeviceException>([&] { reader.execute({path}); }), "Failed to read SII: Input/output error");
    EXPECT_EQ(contentsOf(path), (std::vector<uint8_t>{9, 9}));

    const struct {
        std::string target;
        std::string message;
    } table[] = {
        {dir + "/missing/slave.sii", "Failed to open '" + dir + "/missing/slave.sii'!"},
        {dir, "Failed to open '" + dir + "'!"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.target);
        EXPECT_EQ(failure<CommandException>([&] { reader.execute({row.target}); }), row.message);
    }
    // Without write permission on the directory no file can be created in it, although good.sii
    // itself may still be writable. The read must fail there without having touched the old file.
    chmod(dir.c_str(), 0500);
    if (access(dir.c_str(), W_OK) != 0) {   // root may write anyway
        EXPECT_EQ(failure<CommandException>([&] { reader.execute({path}); }), "Failed to open '" + path + "'!");
        EXPECT_EQ(contentsOf(path), (std::vector<uint8_t>{9, 9}));
    }
    // The permission is restored so that TearDown() can delete the directory.
    chmod(dir.c_str(), 0700);

    // ls -A also lists names that begin with a dot, so a hidden leftover would be counted. The
    // single entry expected is good.sii.
    EXPECT_EQ(std::system(("test $(ls -A '" + dir + "' | wc -l) -eq 1").c_str()), 0) << "no temporary file is left";

    // "-" matches the three slaves of the bus and "7" matches none, while sii_read needs exactly
    // one.
    for (const char *positions : {"-", "7"}) {
        reader.setPositions(positions);
        EXPECT_NE(failure<InvalidUsageException>([&] { reader.execute({path}); }), "");
    }
    EXPECT_EQ(failure<InvalidUsageException>([&] { reader.execute({}); }), "'sii_read' takes exactly one argument!");
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(SiiTest, VerboseReadDumpsTheImageByCategory)
{
    std::vector<uint16_t> words = imageOf(64);
    // Behind the 64 fixed words come two categories, each as type, size in words and data, and
    // then the end marker. The first has one data word, 0x4241, which is dumped as 41 42.
    words.insert(words.end(), {0x000a, 1, 0x4241, 0x0099, 2, 0x0201, 0x0403, 0xffff});
    sim->edit([&](SimModule &m) { m.masters[0].slaves[1].sii = words; });
    auto reader = command<CommandSiiRead>("1");
    reader.setVerbosity(Command::Verbose);
    const std::string text = output([&] { reader.execute({dir + "/dump.sii"}); });
    // rfind() with position 0 tests whether the text starts with this string. It stops before word
    // 7, whose low byte is the checksum and not the pattern.
    EXPECT_EQ(text.rfind("SII Area:\n  00 00 01 01 02 02 03 03 04 04 05 05 06 06 ", 0), 0u) << text;
    const std::string tail = "\n  38 38 39 39 3a 3a 3b 3b 3c 3c 3d 3d 3e 3e 3f 3f\n"
                             "SII Category 0x000a (STRINGS), 1 words\n  41 42\n"
                             "SII Category 0x0099 (unknown), 2 words\n  01 02 03 04\n";
    // Guards the subtraction in the next check, which would wrap around for a text shorter than
    // the tail.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
    EXPECT_EQ(contentsOf(dir + "/dump.sii"), bytesOf(words));

    // A category running past the end stops the dump, and no file is written.
    words.resize(words.size() - 1);
    words[words.size() - 4] = 40;
    sim->edit([&](SimModule &m) { m.masters[0].slaves[1].sii = words; });
    EXPECT_EQ(failure<CommandException>([&] { output([&] { reader.execute({dir + "/bad.sii"}); }); }),
              "SII data seem to be corrupted!");
    EXPECT_NE(access((dir + "/bad.sii").c_str(), F_OK), 0);
}

TEST_F(SiiTest, WriteChecksTheImageAndRecordsWhereItStopped)
{
    std::vector<uint16_t> wrongCrc = imageOf(80);
    // Flipping one bit of the low byte spoils the checksum and leaves the categories intact, so no
    // other check can be the one that fails.
    wrongCrc[7] ^= 0x0001;
    const uint8_t rightCrc = static_cast<uint8_t>(imageOf(80)[7]);
    std::vector<uint16_t> pastTheEnd = imageOf(70);
    // The category has its header in words 64 and 65 and its data in 66 to 69. The next header
    // would be word 70, one past the end of a 70-word image.
    pastTheEnd[64] = 0x000a;
    pastTheEnd[65] = 4;   // 4 data words and the next header need 71 words
    std::vector<uint16_t> justFits = pastTheEnd;
    // The one added word, 0xffff at index 70, is the end marker the image above lacks.
    justFits.resize(71, 0xffff);
    std::vector<uint16_t> headerOnly = imageOf(65);
    headerOnly[64] = 0x000a;   // no size word

    char crcText[8];
    std::snprintf(crcText, sizeof crcText, "%02x", rightCrc);
    const std::string tooShort = "SII data too short (64 words)! Mimimum is 40 fixed words + 1 delimiter. "
                                 "Use --force to write anyway.";
    const std::string corrupted = "SII data seem to be corrupted! Use --force to write anyway.";
    // The rows sit on the limits: 65 words pass and 64 do not, and 131074 bytes are one word over
    // the maximum. Bad sizes leave the code alone, failed content checks give -3, and a selection
    // that is not exactly one slave gives -5.
    const struct {
        std::vector<uint8_t> bytes;
        const char *positions;
        std::string message;   // "" when written
        int32_t code;          // 1: the code stays as it was
    } table[] = {
        {bytesOf(imageOf(65)), "1", "", 0},
        {bytesOf(justFits), "1", "", 0},
        {std::vector<uint8_t>(7, 0), "1", "Invalid data size 7! Must be non-zero and even.", 1},
        {{}, "1", "Invalid data size 0! Must be non-zero and even.", 1},
        {std::vector<uint8_t>(131074, 0), "1", "Invalid data size 131074! Must be at most 131072 (65536 words).", 1},
        {bytesOf(imageOf(64)), "1", tooShort, -3},
        {bytesOf(wrongCrc), "1", std::string("CRC incorrect. Must be 0x") + crcText + ". Use --force to write anyway.",
         -3},
        {bytesOf(pastTheEnd), "1", corrupted, -3},
        {bytesOf(headerOnly), "1", corrupted, -3},
        {bytesOf(imageOf(65)), "0,1", "The slave selection matches 2 slaves. 'sii_write' requires a single slave.", -5},
        {bytesOf(imageOf(65)), "7", "The slave selection matches 0 slaves. 'sii_write' requires a single slave.", -5},
    };
    for (std::size_t k = 0; k < sizeof table / sizeof table[0]; ++k) {
        const auto &row = table[k];
        SCOPED_TRACE(row.message);
        // Start each row from a code that no row sets.
        auto writer = command<CommandSiiWrite>(row.positions);
        // A call without arguments is refused and sets the code to -1, a value the rows below do
        // not set themselves.
        EXPECT_THROW(writer.execute({}), InvalidUsageException);
        ASSERT_EQ(CommandSiiWrite::reSiiValue(), -1);

        const std::vector<uint16_t> before = siiOf(1);
        const std::string path = fileWith("image" + std::to_string(k), row.bytes);
        // The rows fail with different exception types, so their common base is caught here. An
        // empty message means that nothing was thrown.
        EXPECT_EQ(failure<std::runtime_error>([&] { writer.execute({path}); }), row.message);
        EXPECT_EQ(CommandSiiWrite::reSiiValue(), row.code == 1 ? -1 : row.code);
        if (row.message.empty()) {
            // The image goes from word 0 on; words of the slave's SII behind it stay as they were.
            const std::vector<uint8_t> now = bytesOf(siiOf(1));
            ASSERT_GE(now.size(), row.bytes.size());
            EXPECT_EQ(std::vector<uint8_t>(now.begin(), now.begin() + row.bytes.size()), row.bytes);
            // Puts the old SII back so that each row starts from the same slave content.
            sim->edit([&](SimModule &m) { m.masters[0].slaves[1].sii = before; });
        } else {
            EXPECT_EQ(siiOf(1), before);
        }
    }

    // --force writes what the checks refuse.
    auto forced = command<CommandSiiWrite>("1");
    forced.setForce(true);
    forced.execute({fileWith("forced", bytesOf(wrongCrc))});
    EXPECT_EQ(CommandSiiWrite::reSiiValue(), 0);
    // The wrong checksum must arrive as it is; forcing skips the check and does not correct the
    // image.
    EXPECT_EQ(siiOf(1)[7], wrongCrc[7]);
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(SiiTest, WriteResultCodesOfTheSourceAndTheDevice)
{
    const std::string image = fileWith("image", bytesOf(imageOf(65)));
    auto writer = command<CommandSiiWrite>("2");

    // Each row fails one stage later than the one before: arguments, source file, device, write,
    // then success. Every row expects a different code, so a code left over from the previous row
    // cannot pass.
    const struct {
        std::vector<std::string> args;
        std::function<void()> fault;
        std::string message;
        int32_t code;
    } table[] = {
        {{image, image}, nullptr, "'sii_write' takes exactly one argument!", -1},
        {{dir + "/none"}, nullptr, "Failed to open '" + dir + "/none'!", -2},
        {{image}, [&] { sim->injectFault(SimFault::failing(SimulatedMaster::kOpen, EACCES)); },
         "Failed to open master device /dev/EtherCAT0: Permission denied", -4},
        {{image}, [&] { sim->injectFault(SimFault::failing(master_request::writeSii, EIO)); },
         "Failed to write SII: Input/output error", -6},
        {{image}, nullptr, "", 0},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.message);
        // Faults are set up here, just before their own row. Setting them while the table is built
        // would put both in place from the first row on.
        if (row.fault)
            row.fault();
        EXPECT_EQ(failure<std::runtime_error>([&] { writer.execute(row.args); }), row.message);
        EXPECT_EQ(CommandSiiWrite::reSiiValue(), row.code);
    }

    // A directory opens but does not read: a loading failure, which keeps the code.
    EXPECT_EQ(failure<CommandException>([&] { writer.execute({dir}); }), "Failed to read '" + dir + "'!");
    // The 0 is still the one from the successful last row.
    EXPECT_EQ(CommandSiiWrite::reSiiValue(), 0);
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

}  // namespace
