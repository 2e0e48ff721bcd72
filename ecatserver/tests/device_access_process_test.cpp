// The device access methods of the running ecatserver, over TCP with the generated client, on the
// simulated bus (master 0, the drive at position 2): SDO and register values and their refusals, and
// the FoE and SII transfers with the files they may name. What reached the drive is read back from the
// simulator's state file.
#include "ecatserver/SimulatedState.h"
#include "ecatserver/tests/ecatserver_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace ecatserver_test;
namespace fs = std::filesystem;

// Reads in binary so that images compare byte for byte. A file that cannot be opened gives an
// empty string and no error, so a caller comparing content sees a mismatch, not an exception.
std::string slurp(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the server is asked to read it. The string is written by its length, so NUL bytes inside
// it are kept.
void put(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A server serving a directory of its own, its simulated bus kept in a file beside it.
class DeviceAccess : public ::testing::Test {
protected:
    // The comma expression in the initializer of files clears what an earlier test of this process
    // left under the same pid and creates the directory before server is constructed with its
    // path. This relies on root, files and server being declared in that order.
    DeviceAccess()
        : root(fs::temp_directory_path() / ("ecatdev-" + std::to_string(getpid()))),
          files((fs::remove_all(root), fs::create_directories(root / "files"), root / "files")),
          server(ChildProcess::Environment{{"ECATSERVER_FILES", files.string()},
                                           {"ETHERCAT_SIMULATION_STATE", (root / "bus.state").string()}})
    {
        // Taking the start line off the output here means that the first nextLine() in a test gets
        // the line of the test's own first call.
        EXPECT_EQ(server.process->nextLine(), "start1 server");
        client = std::make_unique<Client>(server.port);
    }
    ~DeviceAccess() override
    {
        // The connection is closed before the directory goes. The server member is destroyed only
        // after this body has run.
        client.reset();
        fs::remove_all(root);
    }

    // The drive as the simulated bus holds it now.
    SimSlave drive() const
    {
        // The state file is laid over the default bus, so the result is a fresh copy at each call.
        // A test can keep one and compare it with a later one to see whether a request changed the
        // drive.
        SimModule bus = defaultSimulatedBus();
        applySimulatedState(slurp(root / "bus.state"), bus);
        return bus.masters[0].slaves[2];
    }

    // The text of the application exception fn fails with; "" when it succeeds.
    static std::string failure(const std::function<void()> &fn)
    {
        // Only the application exception is turned into text; a transport error or any other
        // exception passes through and fails the test. Callers compare with the full message, or
        // with "" where the wording is not fixed.
        try {
            fn();
        } catch (const TApplicationException &e) {
            EXPECT_EQ(e.getType(), TApplicationException::UNKNOWN);
            return e.what();
        }
        return "";
    }

    // Works for the request types that carry master_index and slave_position. Both are texts, so a
    // test can later overwrite them with an empty or multiple selection such as "0-1".
    template <typename Request>
    static Request at(const std::string &position)
    {
        Request r;
        r.master_index = "0";
        r.slave_position = position;
        return r;
    }

    // An empty type means that the request names none; index and subindex stay texts so that
    // malformed numbers can be sent too.
    static UpLoadinfo upload(const std::string &index, const std::string &subindex, const std::string &type = "")
    {
        auto r = at<UpLoadinfo>("2");
        r.sdo_index = index;
        r.sdo_subindex = subindex;
        r.data_type = type;
        return r;
    }

    // The subindex is fixed at 0, and the value travels as text, to be converted by the server
    // according to the type.
    static DownLoadinfo download(const std::string &index, const std::string &value, const std::string &type = "")
    {
        auto r = at<DownLoadinfo>("2");
        r.sdo_index = index;
        r.sdo_subindex = "0";
        r.value = value;
        r.data_type = type;
        return r;
    }

    static Read_Reg readReg(const std::string &address, const std::string &type)
    {
        auto r = at<Read_Reg>("2");
        r.reg_address = address;
        r.data_type = type;
        return r;
    }

    static SiiXml sii(const std::string &name)
    {
        auto r = at<SiiXml>("2");
        r.file_name = name;
        return r;
    }

    // The default password is "0" because an empty one is refused as not being a number.
    static WriteFoe foe(const std::string &name, const std::string &password = "0")
    {
        auto r = at<WriteFoe>("2");
        r.file_name = name;
        r.file_password = password;
        return r;
    }

    // The declaration order matters: server is initialized from root and files, and client, which
    // is created last in the constructor body, comes after the server it connects to.
    fs::path root;
    fs::path files;
    EcatServer server;
    std::unique_ptr<Client> client;
};

TEST_F(DeviceAccess, SdoEntriesAreUploadedAndDownloadedByTheirType)
{
    // Both upload methods are run on each entry. The one whose result type does not fit is
    // expected to answer -1 or -1.0 without failing: 0x6041 gives 567 as an integer and -1.0 as a
    // double, 0x2001 gives -1 and 2.5. The index is accepted in three notations: 0x6041, 24641 and
    // 060101 are the same number.
    const struct {
        UpLoadinfo request;
        int64_t asInteger;
        double asDouble;
    } uploads[] = {
        {upload("0x2002", "0"), -2, -1.0},          // int16 0xfffe
        {upload("0x6041", "0"), 567, -1.0},         // uint16
        {upload("24641", "0"), 567, -1.0},          // the same entry in decimal
        {upload("060101", "0"), 567, -1.0},         // and in octal
        {upload("0x2000", "0", "float"), -1, 1.0},  // the type given: uploaded all the same
        {upload("0x2000", "0"), -1, 1.0},           // float
        {upload("0x2001", "0"), -1, 2.5},           // double
    };
    for (const auto &u : uploads) {
        SCOPED_TRACE(u.request.sdo_index + ":" + u.request.sdo_subindex + " " + u.request.data_type);
        EXPECT_EQ((*client)->upload_sdo_i(u.request), u.asInteger);
        // Only the integer upload puts its result in the line, and it does so even for the -1 of a
        // floating point entry. Each line has to be consumed in turn, or the next check would read
        // a stale one.
        EXPECT_EQ(server.process->nextLine(), "upload success:" + std::to_string(u.asInteger));
        EXPECT_FLOAT_EQ((*client)->upload_sdo_d(u.request), u.asDouble);
        EXPECT_EQ(server.process->nextLine(), "upload success");
    }

    (*client)->download_sdo(download("0x6060", "6"));
    EXPECT_EQ(server.process->nextLine(), "download success:6");
    EXPECT_EQ((*client)->upload_sdo_i(upload("0x6060", "0")), 6);
    EXPECT_EQ(server.process->nextLine(), "upload success:6");
    // The entry is read back as a signed 8 bit value, so 0xff written as uint8 comes back as -1.
    // The last case gives no type and still stores -3, which the end of the test relies on.
    for (const auto &[type, value, back] :
         {std::tuple{"int8", "-128", -128}, {"uint8", "0xff", -1}, {"", "-3", -3}}) {
        (*client)->download_sdo(download("0x6060", value, type));
        EXPECT_EQ((*client)->upload_sdo_i(upload("0x6060", "0")), back) << type << " " << value;
        // Both calls have finished by now, and their lines are read in the order of the calls. The
        // download line repeats the value as it was sent, such as "0xff", while the upload line
        // prints the number in decimal.
        EXPECT_EQ(server.process->nextLine(), std::string("download success:") + value);
        EXPECT_EQ(server.process->nextLine(), "upload success:" + std::to_string(back));
    }

    // Three selections that do not name exactly one device: no master, two slaves, and a position
    // with no slave. The table below captures them by reference, so they must stay alive until its
    // loop has run.
    auto noMaster = download("0x6060", "6");
    noMaster.master_index = "";
    auto twoSlaves = upload("0x6041", "0");
    twoSlaves.slave_position = "0-1";
    auto noSlave = upload("0x6041", "0");
    noSlave.slave_position = "5";
    // Several rows sit just past a limit: subindex 256 after 255, index 0x10000 after 0xffff, 128
    // for int8 and 256 for uint8. The download to 0x6041 is different: it is well formed and fails
    // with an abort code of the transfer itself.
    const struct {
        std::function<void()> call;
        std::string message;
    } refused[] = {
        {[&] { (*client)->upload_sdo_i(upload("0x6041", "256")); }, "Invalid SDO subindex '256'!"},
        {[&] { (*client)->upload_sdo_i(upload("0x10000", "0")); }, "Invalid SDO index '0x10000'!"},
        {[&] { (*client)->download_sdo(download("0x6041", "1")); },
         "SDO transfer aborted with code 0x06010002: Attempt to write a read-only object"},
        {[&] { (*client)->download_sdo(download("0x6060", "2", "bool")); },
         "Invalid value argument '2' for type 'bool'!"},
        {[&] { (*client)->download_sdo(download("0x6060", "128", "int8")); },
         "Invalid value argument '128' for type 'int8'!"},
        {[&] { (*client)->download_sdo(download("0x6060", "256", "uint8")); },
         "Invalid value argument '256' for type 'uint8'!"},
        {[&] { (*client)->download_sdo(download("0x6060", "1", "uint17")); }, "Invalid data type 'uint17'!"},
        {[&] { (*client)->download_sdo(noMaster); }, "download requires to select a single master!"},
        {[&] { (*client)->upload_sdo_d(twoSlaves); },
         "The slave selection matches 2 slaves. 'upload' requires a single slave."},
        {[&] { (*client)->upload_sdo_i(noSlave); },
         "The slave selection matches 0 slaves. 'upload' requires a single slave."},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.message);
        EXPECT_EQ(failure(r.call), r.message);
    }
    // A subindex of 0xff passes the parser: the entry that is not there fails the call later.
    const std::string missing = failure([&] { (*client)->upload_sdo_i(upload("0x6041", "0xff")); });
    // The exact message is left open; it must only be a failure, and not the parser's.
    EXPECT_NE(missing, "");
    EXPECT_EQ(missing.find("Invalid SDO subindex"), std::string::npos) << missing;
    // Still the -3 of the last successful download, so none of the refused values for 0x6060 was
    // stored.
    EXPECT_EQ((*client)->upload_sdo_i(upload("0x6060", "0")), -3);
    EXPECT_EQ(server.process->nextLine(), "upload success:-3");  // the failures printed nothing
}

TEST_F(DeviceAccess, RegistersAreWrittenAndReadAtTheTypesWidth)
{
    auto write = at<Write_Reg>("2");
    write.reg_address = "0x1000";
    write.data_type = "uint32";
    write.value = "0x12345678";
    (*client)->write_reg(write);
    EXPECT_EQ(server.process->nextLine(), "reg write success");
    // 305419896 is 0x12345678 in decimal. The double variant below returns the same integer
    // converted, and 4096 is the same address as 0x1000.
    EXPECT_EQ((*client)->read_reg_i(readReg("0x1000", "uint32")), 305419896);
    EXPECT_EQ(server.process->nextLine(), "reg read success");
    EXPECT_EQ((*client)->read_reg_d(readReg("4096", "uint32")), 305419896.0);
    // The register holds its lowest byte first: one byte at 0x1000 of 0x12345678 is 0x78.
    EXPECT_EQ((*client)->read_reg_i(readReg("0x1000", "uint8")), 0x78);
    // Address plus size is 0xFFFE + 1 = 65535, which is accepted; the table below shows 0xFFFF + 1
    // = 65536 refused. Nothing was written there, so it reads as 0.
    EXPECT_EQ((*client)->read_reg_i(readReg("0xFFFE", "uint8")), 0);
    // Three reads were made since the last line was taken, and their lines are consumed together.
    for (int line = 0; line < 3; ++line)
        EXPECT_EQ(server.process->nextLine(), "reg read success");

    const std::string sizeMessage = "The size argument is mandatory, if no datatype is \n"
                                    "specified, or the datatype does not imply a size!";
    // The table's last call captures write by reference, so it sends the earlier address and value
    // with no type. Had it gone through, the read at the end would show it.
    write.data_type = "";
    const struct {
        std::function<void()> call;
        std::string message;
    } refused[] = {
        {[&] { (*client)->read_reg_i(readReg("0x1000", "")); }, sizeMessage},
        {[&] { (*client)->read_reg_d(readReg("0x1000", "string")); }, sizeMessage},
        {[&] { (*client)->read_reg_i(readReg("0xFFFF", "uint8")); }, "Address and size exceeding 64k!"},
        {[&] { (*client)->read_reg_i(readReg("0x10000", "uint8")); }, "Invalid address '0x10000'!"},
        {[&] { (*client)->write_reg(write); },
         "write_reg requires a data type: register data are given as a value of that type"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.message);
        EXPECT_EQ(failure(r.call), r.message);
    }
    EXPECT_EQ((*client)->read_reg_i(readReg("0x1000", "uint32")), 305419896);  // untouched
    EXPECT_EQ(server.process->nextLine(), "reg read success");                    // nothing printed before
}

TEST_F(DeviceAccess, StateRequestsAnswerEmptyOrWithTheCommandsText)
{
    // The method returns nothing, so success means only that no exception arrives; one that did
    // would fail the test here.
    auto request = at<slavestate>("1");
    request.request_states = "preop";
    (*client)->slave_state_change(request);
    request.request_states = "OPERATIONAL";
    // The long name of a state is not accepted, and neither is an empty one. The text is quoted
    // back as it was sent.
    EXPECT_EQ(failure([&] { (*client)->slave_state_change(request); }), "Invalid state 'OPERATIONAL'!");
    request.request_states = "";
    EXPECT_EQ(failure([&] { (*client)->slave_state_change(request); }), "Invalid state ''!");
    // A position without a slave is no error for a state request, unlike for an upload, which
    // insists on exactly one slave.
    request.slave_position = "7";
    request.request_states = "op";
    (*client)->slave_state_change(request);
}

TEST_F(DeviceAccess, SiiImagesGoToFilesAndBack)
{
    // The copy taken before any transfer is the reference for the whole test. Its words are viewed
    // as bytes in memory order, two per word, to be compared with the file.
    const std::vector<uint16_t> words = drive().sii;
    const std::string image(reinterpret_cast<const char *>(words.data()), 2 * words.size());
    // A successful read answers -1 while a successful write answers 0, so the two results must not
    // be checked alike.
    EXPECT_EQ((*client)->th_sii_read(sii("drive.sii")), -1);
    EXPECT_EQ(server.process->nextLine(), "xml read success");
    EXPECT_EQ(slurp(files / "drive.sii"), image);
    // An absolute name is accepted as long as it resolves to a place inside the served directory.
    EXPECT_EQ((*client)->th_sii_read(sii(files.string() + "/./again.sii")), -1);  // absolute, inside
    EXPECT_EQ(slurp(files / "again.sii"), image);
    EXPECT_EQ(server.process->nextLine(), "xml read success");

    EXPECT_EQ((*client)->th_sii_write(sii("drive.sii")), 0);
    EXPECT_EQ(server.process->nextLine(), "xml write success");
    EXPECT_EQ(drive().sii, words);

    // 128 bytes are 64 words, the count the message reports.
    put(files / "short.sii", image.substr(0, 128));
    EXPECT_EQ(failure([&] { (*client)->th_sii_write(sii("short.sii")); }),
              "SII data too short (64 words)! Mimimum is 40 fixed words + 1 delimiter. Use --force to write "
              "anyway.");
    // A target in a directory that does not exist fails, and the directory is not created on the
    // way.
    EXPECT_NE(failure([&] { (*client)->th_sii_read(sii("nowhere/drive.sii")); }), "");
    EXPECT_FALSE(fs::exists(files / "nowhere"));
    // Neither the short image nor the failed read changed the drive's words.
    EXPECT_EQ(drive().sii, words);
}

TEST_F(DeviceAccess, FoeWritesStoreTheFileUnderItsBaseName)
{
    fs::create_directories(files / "dir");
    // The file lies in a subdirectory so that the name sent, dir/app.efw, differs from the name
    // the drive stores, app.efw.
    put(files / "dir" / "app.efw", "APP 2.0");
    EXPECT_EQ((*client)->th_foe_write(foe("dir/app.efw")), 0);
    EXPECT_EQ(server.process->nextLine(), "foe write success");
    const auto stored = drive().files;
    // An assertion that ends the test, because at() below would throw if the entry were absent.
    ASSERT_EQ(stored.count("app.efw"), 1u);
    EXPECT_EQ(std::string(stored.at("app.efw").begin(), stored.at("app.efw").end()), "APP 2.0");

    // 0x1234 is a valid number, so it passes the password check and the refusal is an FoE error
    // code. The malformed passwords below get a message of their own instead.
    EXPECT_EQ(failure([&] { (*client)->th_foe_write(foe("dir/app.efw", "0x1234")); }),
              "FoE write aborted with error code 0x00008002: Access denied.");
    EXPECT_EQ(failure([&] { (*client)->th_foe_write(foe("-")); }),
              "Please specify a filename for the slave side with --output-file!");

    // A password that is no number is refused before anything is sent.
    put(files / "dir" / "other.efw", "OTHER");
    // No digits at all, a prefix without digits, an empty text, digits followed by letters, and
    // 4294967296, which is one more than 32 bits can hold.
    for (const std::string password : {"abc", "0x", "", "16abc", "4294967296"}) {
        EXPECT_EQ(failure([&] { (*client)->th_foe_write(foe("dir/other.efw", password)); }),
                  "Invalid password '" + password + "'! It must be an unsigned 32 bit number.")
            << password;
    }
    EXPECT_EQ(drive().files.count("other.efw"), 0u);
}

TEST_F(DeviceAccess, RequestTextsWithANulByteAreRefusedNamingTheirField)
{
    // The length is given explicitly because the constructor from a plain literal would stop at
    // the leading NUL and yield an empty string. Appended to a valid text, it makes one that reads
    // as valid up to the NUL: "init" + cut would be taken for "init" by code that stops there.
    const std::string cut("\0junk", 5);
    put(files / "foe.bin", "FOE");
    auto readInto = sii("newf" + cut);
    auto stateOf = at<slavestate>("2");
    stateOf.request_states = "init" + cut;
    auto value = download("0x6060", "6" + cut);
    auto index = upload("0x6041" + cut, "0");
    auto regType = readReg("0x1000", "uint8" + cut);
    // Each row puts the NUL into one field and leaves the others well formed, so the field named
    // in the message can only be that one. The last three rows pass the text as a plain argument,
    // which is reported in the same form.
    const struct {
        std::function<void()> call;
        const char *field;
    } refused[] = {
        {[&] { (*client)->th_sii_read(readInto); }, "file_name"},
        {[&] { (*client)->th_sii_write(sii("drive.sii" + cut)); }, "file_name"},
        {[&] { (*client)->th_foe_write(foe("foe.bin" + cut)); }, "file_name"},
        {[&] { (*client)->th_foe_write(foe("foe.bin", "0" + cut)); }, "file_password"},
        {[&] { (*client)->slave_state_change(stateOf); }, "request_states"},
        {[&] { (*client)->download_sdo(value); }, "value"},
        {[&] { (*client)->upload_sdo_i(index); }, "sdo_index"},
        {[&] { (*client)->read_reg_i(regType); }, "data_type"},
        {[&] {
             slaveinfo one;
             (*client)->slaveinfo_a(one, "0" + cut, 1);
         },
         "masterindex"},
        {[&] { (*client)->slavenum_a("0" + cut); }, "masterindex"},
        {[&] {
             master_info info;
             (*client)->masterinfo(info, "0" + cut);
         },
         "masterindex"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.field);
        EXPECT_EQ(failure(r.call), std::string("Request field '") + r.field + "' refused: it holds a NUL byte");
    }
    // No shortened text took effect: no file newf was created, foe.bin did not reach the drive,
    // and the drive is still in OP although "init" preceded the NUL.
    EXPECT_FALSE(fs::exists(files / "newf"));
    const SimSlave after = drive();
    EXPECT_EQ(after.files.count("foe.bin"), 0u);
    EXPECT_EQ(after.info.al_state, AlOp);
    EXPECT_EQ((*client)->slavenum_a("0"), 3);  // the connection goes on; nothing was printed
    // The same name without the NUL works, so the NUL alone was the reason for the refusal.
    EXPECT_EQ((*client)->th_sii_read(sii("newf")), -1);
    EXPECT_EQ(server.process->nextLine(), "xml read success");
}

TEST_F(DeviceAccess, FilesOutsideTheServedDirectoryOrNotPlainAreRefused)
{
    const std::vector<uint16_t> words = drive().sii;
    const std::string image(reinterpret_cast<const char *>(words.data()), 2 * words.size());
    // The file outside is a valid image, so a refusal can only come from where it lies and not
    // from its content.
    put(root / "outside.sii", image);
    put(files / "drive.sii", image);
    fs::create_directories(files / "dir");
    // The first link points to a file inside the served directory and is refused all the same; the
    // second leads out of it through a directory.
    fs::create_symlink(files / "drive.sii", files / "link.sii");
    fs::create_symlink(root, files / "up");
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here,
    // so a server that simply opened it would hang.
    ASSERT_EQ(mkfifo((files / "fifo").c_str(), 0600), 0);
    {
        std::ofstream big(files / "big.bin", std::ios::binary);
        // Seeking to 16777216 and writing one byte makes the file 16777217 bytes long without
        // writing the bytes before it.
        big.seekp((16 << 20));
        big.put('x');  // one byte past 16 MiB
    }
    // One 16 bit word above the limit of 131072 bytes.
    put(files / "big.sii", std::string(131072 + 2, '\0'));

    // The expected directory is given in canonical form because the temporary directory may itself
    // be reached through a link. The second name shows that '..' is refused wherever it stands in
    // the path.
    const struct {
        std::string name;
        std::string reason;
    } sources[] = {
        {"../outside.sii", "'..' is not allowed"},
        {"dir/../../outside.sii", "'..' is not allowed"},
        {(root / "outside.sii").string(), "outside " + fs::canonical(files).string()},
        {"up/outside.sii", "outside " + fs::canonical(files).string()},
        {"/dev/zero", "outside " + fs::canonical(files).string()},
        {"link.sii", "a symbolic link"},
        {"dir", "not a regular file"},
        {"fifo", "not a regular file"},
        {"missing.sii", "No such file or directory"},
        {"", "no file name"},
    };
    for (const auto &s : sources) {
        SCOPED_TRACE(s.name);
        const std::string expected = "File '" + s.name + "' refused: " + s.reason;
        // SII and FoE writes must refuse a source with the same text, so one expectation serves
        // both.
        EXPECT_EQ(failure([&] { (*client)->th_sii_write(sii(s.name)); }), expected);
        EXPECT_EQ(failure([&] { (*client)->th_foe_write(foe(s.name)); }), expected);
    }
    // Here "-" is refused as a file name, while an FoE write with "-" fails with its own message
    // about the slave side name.
    EXPECT_EQ(failure([&] { (*client)->th_sii_write(sii("-")); }),
              "File '-' refused: the server's standard input is no channel of the client");
    EXPECT_EQ(failure([&] { (*client)->th_sii_write(sii("big.sii")); }),
              "File 'big.sii' refused: larger than 131072 bytes");
    EXPECT_EQ(failure([&] { (*client)->th_foe_write(foe("big.bin")); }),
              "File 'big.bin' refused: larger than 16777216 bytes");

    // Targets: nothing outside is written, a link is not followed.
    for (const std::string &name : std::vector<std::string>{"../outside.sii", (root / "new.sii").string(), "up/new.sii",
                                                            "link.sii", "dir"})
        EXPECT_NE(failure([&] { (*client)->th_sii_read(sii(name)); }), "") << name;
    EXPECT_FALSE(fs::exists(root / "new.sii"));
    // The link is still a link, so the refused read did not replace it with a regular file.
    EXPECT_TRUE(fs::is_symlink(files / "link.sii"));

    // A subdirectory of the served directory is a valid target, so the refusals above do not come
    // from the slash in the name.
    EXPECT_EQ((*client)->th_sii_read(sii("dir/ok.sii")), -1);
    EXPECT_EQ(server.process->nextLine(), "xml read success");  // the refusals printed nothing
    const SimSlave after = drive();
    EXPECT_EQ(after.sii, words);
    EXPECT_EQ(after.files.size(), 1u);  // its firmware only
}

}  // namespace
