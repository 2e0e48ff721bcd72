// "upload": one SDO entry read from a slave, printed or handed over as a number.
#include "ecatserver/CommandUpload.h"

#include "sdo_fixture.h"

#include <cerrno>
#include <cmath>

namespace {

// Runs the upload command against a simulated bus and compares three ways of using one SDO entry:
// the text printed by execute, the integer from myexecute_i and the floating-point number from
// myexecute_d. The tests install a bus first, build a fresh command through the fixture, and then
// look at results, exceptions and the simulator's request log. Type names given by the caller
// override the type found in the slave's dictionary. Failures are told apart by exception class
// and exact message. Most tests finish by counting open device descriptors, so a path that leaves
// one open shows up.
class CommandUploadTest : public SdoTest {
protected:
    // The defaults select slave 2 on master 0, the simulated drive that most tests read. A new
    // object is returned on each call, so no selection or type carries over from one row to the
    // next.
    static CommandUpload command(const std::string &dataType = "", const std::string &positions = "2",
                                 const std::string &masters = "0")
    {
        CommandUpload upload;
        upload.setMasters(masters);
        upload.setAliases("-");
        upload.setPositions(positions);
        upload.setDataType(dataType);
        return upload;
    }

    // Captures what execute writes for one entry of the default slave; the two number-returning
    // methods are called directly, since they hand back a value instead of text.
    static std::string printed(const std::string &index, const std::string &subindex, const std::string &dataType = "")
    {
        return output([&] { command(dataType).execute({index, subindex}); });
    }
};

TEST_F(CommandUploadTest, EntriesOfTheDefaultDrive)
{
    install(defaultSimulatedBus());
    const struct {
        const char *index;
        const char *subindex;
        const char *dataType;
        const char *printed;
        // Holds -1 where the type gives no integer, as for float, double and string. The int16
        // entry contains -2, so a real negative value cannot be mistaken for that fallback.
        int64_t integer;
        // The counterpart for myexecute_d: -1.0 for integers and texts, a real value for float and
        // double only.
        double floating;
    } table[] = {
        {"0x2002", "0", "", "0xfffe -2\n", -2, -1.0},           // int16
        {"8194", "0", "", "0xfffe -2\n", -2, -1.0},             // the same entry in decimal
        {"020002", "00", "", "0xfffe -2\n", -2, -1.0},          // and in octal
        {"0x2002", "0", "uint16", "0xfffe 65534\n", 65534, -1.0},   // the type option wins
        {"0x2000", "0", "", "1\n", -1, 1.0},                    // float
        {"0x2001", "0", "", "2.5\n", -1, 2.5},                  // double
        {"0x1008", "0", "", "SIM-DRV1\n", -1, -1.0},            // string
        {"0x1018", "0", "", "0x04 4\n", 4, -1.0},               // uint8
        {"0x1018", "1", "", "0x00000e1a 3610\n", 3610, -1.0},   // uint32
        {"0x6041", "0", "", "0x0237 567\n", 567, -1.0},         // uint16
        {"0x6060", "0", "", "0x08 8\n", 8, -1.0},               // int8
        {"0x1008", "0", "octet_string", "SIM-DRV1", -1, -1.0},
        {"0x1008", "0", "raw", "0x53 0x49 0x4d 0x2d 0x44 0x52 0x56 0x31\n", -1, -1.0},
    };
    // Each row performs the read three times with three separate commands, so printing and both
    // conversions are checked independently on the same entry.
    for (const auto &row : table) {
        SCOPED_TRACE(std::string(row.index) + ":" + row.subindex + " " + row.dataType);
        // The same eight characters print in three forms: string adds a newline, octet_string does
        // not, and raw lists the bytes in hexadecimal, starting with 0x53 for 'S'.
        EXPECT_EQ(printed(row.index, row.subindex, row.dataType), row.printed);
        EXPECT_EQ(command(row.dataType).myexecute_i({row.index, row.subindex}), row.integer);
        // Exact comparison of doubles works here because 1.0, 2.5 and -1.0 have exact binary
        // representations.
        EXPECT_EQ(command(row.dataType).myexecute_d({row.index, row.subindex}), row.floating);
    }
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CommandUploadTest, NumbersByTypeOverTheirWholeRange)
{
    // Entry bytes are given least significant first, as the slave sends them: {0xfb, 0xff, 0xff,
    // 0xff} is 0xfffffffb, which is -5 as int32. The second argument of sdoEntry is the type code
    // that the command looks up.
    install(moduleOf({masterWithDictionary({
        sdoObject(0x3000, {sdoEntry(0, 0x0007, {0xff, 0xff, 0xff, 0xff})}),   // uint32
        sdoObject(0x3001, {sdoEntry(0, 0x0004, {0xfb, 0xff, 0xff, 0xff})}),   // int32 -5
        sdoObject(0x3002, {sdoEntry(0, 0x0015, {0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})}),   // int64
        sdoObject(0x3003, {sdoEntry(0, 0x001b, {0x01, 0, 0, 0, 0, 0, 0, 0x80})}),   // uint64 above 2^63 - 1
        sdoObject(0x3004, {sdoEntry(0, 0x0001, {0x01})}),                    // bool
        sdoObject(0x3005, {sdoEntry(0, 0x0002, {0x80})}),                    // int8
        sdoObject(0x3006, {sdoEntry(0, 0x0005, {0x80})}),                    // uint8
        sdoObject(0x3007, {sdoEntry(0, 0x0008, {0x00, 0x00, 0xc0, 0x3f})}),   // float 1.5
        sdoObject(0x3008, {sdoEntry(0, 0xfffc, {0x05, 0x80})}),              // sm16
    })}));
    const struct {
        const char *index;
        // A uint64 above INT64_MAX comes back with its bit pattern kept: 0x8000000000000001 turns
        // into INT64_MIN + 1. Sign-and-magnitude and float entries give -1, even though execute
        // can print them.
        int64_t integer;
        // The hexadecimal part of a negative int8 is widened to 32 bits, so byte 0x80 prints as
        // 0xffffff80. For sm16, 0x8005 is the sign bit plus magnitude 5, hence -5.
        const char *printed;
    } table[] = {
        {"0x3000", 4294967295, "0xffffffff 4294967295\n"},
        {"0x3001", -5, "0xfffffffb -5\n"},
        {"0x3002", -2, "0xfffffffffffffffe -2\n"},
        {"0x3003", INT64_MIN + 1, "0x8000000000000001 9223372036854775809\n"},
        {"0x3004", 1, "0x01 1\n"},
        {"0x3005", -128, "0xffffff80 -128\n"},
        {"0x3006", 128, "0x80 128\n"},
        {"0x3007", -1, "1.5\n"},
        {"0x3008", -1, "0x8005 -5\n"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.index);
        // The position is passed explicitly because this bus has its dictionary on slave 0, not on
        // the fixture's default of 2.
        EXPECT_EQ(command("", "0").myexecute_i({row.index, "0"}), row.integer);
        EXPECT_EQ(output([&] { command("", "0").execute({row.index, "0"}); }), row.printed);
    }
    EXPECT_EQ(command("", "0").myexecute_d({"0x3007", "0"}), 1.5);
}

TEST_F(CommandUploadTest, OneTransferIntoABufferOfTheTypesSize)
{
    install(defaultSimulatedBus());
    const struct {
        const char *index;
        const char *dataType;
        // A type of fixed size asks for exactly that many bytes, for example 2 for int16 and 8 for
        // double. A string has no fixed size and gets 65536 bytes.
        uint32_t targetSize;
    } table[] = {{"0x2002", "", 2}, {"0x1008", "", 65536}, {"0x2001", "", 8}, {"0x1018", "uint8", 1}};
    for (const auto &row : table) {
        SCOPED_TRACE(row.index);
        // Without clearing, requests of earlier rows would be counted too and the check for a
        // single record would fail from the second row on.
        sim->clearLog();
        // The returned number does not matter here. Even for the string and the double, where it
        // is -1, the transfer itself still takes place and is logged.
        command(row.dataType).myexecute_i({row.index, "0"});
        const auto records = answeredRecords<ec_ioctl_slave_sdo_upload_t>(master_request::sdoUpload);
        // An assertion that ends the test on failure, because the next lines index the first
        // record.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].slave_position, 2);
        EXPECT_EQ(records[0].target_size, row.targetSize);
        EXPECT_EQ(sim->openDescriptors(), 0u);
        // Upload changes nothing on the slave, so no open in the log may ask for write access.
        for (const SimLogEntry &entry : sim->log())
            EXPECT_FALSE(entry.kind == SimLogEntry::Open && entry.writable) << "read-only device";
    }
}

TEST_F(CommandUploadTest, ArgumentsAndSelectionAreCheckedBeforeAnyTransfer)
{
    install(defaultSimulatedBus());
    const struct {
        std::vector<std::string> args;
        const char *dataType;
        // The bus has slaves 0 to 2: "-" matches all three, "0-1" two and "3" none. The command
        // refuses each of these counts, since it needs exactly one slave.
        const char *positions;
        const char *masters;
        const char *message;
    } table[] = {
        {{"0x2002"}, "", "2", "0", "'upload' takes two arguments!"},
        {{"0x2002", "0", "0"}, "", "2", "0", "'upload' takes two arguments!"},
        {{"0x10000", "0"}, "", "2", "0", "Invalid SDO index '0x10000'!"},
        {{"-1", "0"}, "", "2", "0", "Invalid SDO index '-1'!"},
        {{"index", "0"}, "", "2", "0", "Invalid SDO index 'index'!"},
        {{"0x2002", "256"}, "", "2", "0", "Invalid SDO subindex '256'!"},
        {{"0x2002", ""}, "", "2", "0", "Invalid SDO subindex ''!"},
        {{"0x2002", "0"}, "UINT16", "2", "0", "Invalid data type 'UINT16'!"},
        {{"0x2002", "0"}, "", "-", "0", "The slave selection matches 3 slaves. 'upload' requires a single slave."},
        {{"0x2002", "0"}, "", "0-1", "0", "The slave selection matches 2 slaves. 'upload' requires a single slave."},
        {{"0x2002", "0"}, "", "3", "0", "The slave selection matches 0 slaves. 'upload' requires a single slave."},
        {{"0x2002", "0"}, "", "2", "", "upload requires to select a single master!"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.message);
        sim->clearLog();
        // The limits are the field widths: an index must fit 16 bits, so 0x10000 is the first
        // value refused, and a subindex 8 bits, so 256 is. Type names are case-sensitive, which
        // rules out "UINT16".
        EXPECT_EQ(failure<InvalidUsageException>([&] { command(row.dataType, row.positions, row.masters).myexecute_i(row.args); }),
                  row.message);
        // The log was cleared for this row, so zero means that the refused call sent no upload
        // request at all.
        EXPECT_EQ(requests(master_request::sdoUpload), 0u);
        EXPECT_EQ(sim->openDescriptors(), 0u);
    }
}

TEST_F(CommandUploadTest, AbortsAndDeviceFailures)
{
    SimModule bus = defaultSimulatedBus();
    // The bus is changed before it is installed. Code 0x0017 has no row in the type table, so the
    // dictionary answers but the command cannot choose a type from it.
    bus.masters[0].slaves[2].sdos.push_back(sdoObject(0x3000, {sdoEntry(0, 0x0017, {1, 2})}));   // no such type
    bus.masters[0].slaves[1].info.al_state = AlInit;   // no mailbox before PREOP
    install(bus);
    const struct {
        const char *index;
        // Naming a type skips the dictionary's answer. Index 0x5000 with uint8 therefore gets as
        // far as the slave's abort, while without a type it already fails on finding one.
        const char *dataType;
        const char *positions;
        const char *message;
    } table[] = {
        {"0x2003", "", "2", "SDO transfer aborted with code 0x06010001: Attempt to read a write-only object"},
        {"0x5000", "uint8", "2", "SDO transfer aborted with code 0x06020000: This object does not exist in the object directory"},
        {"0x5000", "", "2", "Failed to determine SDO entry data type. Please specify --type."},
        {"0", "", "2", "Failed to determine SDO entry data type. Please specify --type."},  // not the first entry
        {"0x3000", "", "2", "PDO entry has unknown data type 0x0017! Please specify --type."},
        {"0x6041", "uint16", "1",
         "SDO transfer aborted with code 0x08000022: Data cannot be transferred or stored to the application "
         "because of the present device state"},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(failure<CommandException>([&] { command(row.dataType, row.positions).execute({row.index, "0"}); }),
                  row.message);
        EXPECT_EQ(sim->openDescriptors(), 0u);
    }

    // A code outside the table, and a drive that drops out of the transfer without a code.
    sim->injectFault(SimFault::refusing(master_request::sdoUpload, EIO, 0x12345678));
    EXPECT_EQ(failure<CommandException>([&] { command().myexecute_i({"0x2002", "0"}); }),
              "SDO transfer aborted with code 0x12345678: ???");
    // The same errno as before but no abort code: the failure is now reported as a device error
    // with the system's text, not as an aborted transfer.
    sim->injectFault(SimFault::failing(master_request::sdoUpload, EIO));
    EXPECT_EQ(failure<MasterDeviceException>([&] { command().myexecute_d({"0x2002", "0"}); }),
              "Failed to upload SDO: Input/output error");
    // Master 4 has no device node on this bus, so the command fails when opening it, before any
    // slave is involved.
    EXPECT_EQ(failure<MasterDeviceException>([&] { command("", "0", "4").execute({"0x2002", "0"}); }),
              "Failed to open master device /dev/EtherCAT4: No such file or directory");
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(CommandUploadTest, AnAnswerShorterThanItsTypeIsNoValue)
{
    install(defaultSimulatedBus());
    enum Run { Print, Integer, Double };
    const struct {
        Run run;
        const char *index;
        const char *dataType;
        // Number of bytes the simulated slave claims to have delivered, set below the size of the
        // type, down to 0.
        uint32_t answered;
        const char *message;
    } table[] = {
        {Print, "0x6041", "uint16", 1, "Data type mismatch. Expected uint16 with 2 byte, but got 1 byte."},
        {Integer, "0x6041", "uint16", 1, "Data type mismatch. Expected uint16 with 2 byte, but got 1 byte."},
        {Integer, "0x2002", "", 0, "Data type mismatch. Expected int16 with 2 byte, but got 0 byte."},
        {Double, "0x2000", "", 3, "Data type mismatch. Expected float with 4 byte, but got 3 byte."},
        {Double, "0x2001", "", 4, "Data type mismatch. Expected double with 8 byte, but got 4 byte."},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.message);
        sim->injectFault(SimFault::answeringSize(master_request::sdoUpload, row.answered));
        CommandUpload upload = command(row.dataType);
        // The exception is caught inside the captured call, so anything printed before the throw
        // would still end up in printedText and be noticed.
        const std::string printedText = output([&] {
            EXPECT_EQ(failure<CommandException>([&] {
                          if (row.run == Print)
                              upload.execute({row.index, "0"});
                          else if (row.run == Integer)
                              upload.myexecute_i({row.index, "0"});
                          else
                              upload.myexecute_d({row.index, "0"});
                      }),
                      row.message);
        });
        EXPECT_EQ(printedText, "");
    }
    // A float is no integer and an integer no double, whatever the answer's size.
    sim->injectFault(SimFault::answeringSize(master_request::sdoUpload, 3));
    // The type decides before the size does: a float is never converted to an integer, so an
    // answer of 3 bytes gives -1 and no mismatch exception.
    EXPECT_EQ(command().myexecute_i({"0x2000", "0"}), -1);
    sim->injectFault(SimFault::answeringSize(master_request::sdoUpload, 1));
    EXPECT_EQ(command().myexecute_d({"0x2002", "0"}), -1.0);
}

TEST_F(CommandUploadTest, Help)
{
    // The list of types comes from DataTypeHandler itself, so a change there does not break this
    // test; its exact wording is pinned in the tests of that class.
    EXPECT_EQ(CommandUpload().helpString("ethercat"),
              "ethercat upload [OPTIONS] <INDEX> <SUBINDEX>\n"
              "\n"
              "Read an SDO entry from a slave.\n"
              "\n"
              "This command requires a single slave to be selected.\n"
              "\n"
              + dictionaryHelp() +
              "\n"
              + DataTypeHandler::typeInfo() +
              "\n"
              "Arguments:\n"
              + indexHelp() +
              "\n"
              + optionsHelp());
}

}  // namespace
