// "xml": slave descriptions of simulated slaves, the list wrapper, entry data types, output cut by a
// failing read, and hostile names that must stay text.
#include "ecatserver/CommandXml.h"

#include "command_fixture.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

// Checks the XML that the xml command prints for simulated slaves, both as exact text and as read
// back by a real XML parser. One selected slave gives a single EtherCATInfo element, several are
// indented inside a list element, and none leaves just the XML declaration. Tests build or take a
// bus, install it, run a command made by the fixture and compare the captured output. Expected
// text for the default drive is kept here without the declaration, so it can be used alone,
// indented in a list, or cut off where a read fails.
const char *const kDrive = "<EtherCATInfo>\n"
                           "  <!-- Slave 2 -->\n"
                           "  <Vendor>\n"
                           "    <Id>3610</Id>\n"
                           "  </Vendor>\n"
                           "  <Descriptions>\n"
                           "    <Devices>\n"
                           "      <Device>\n"
                           "        <Type ProductCode=\"#x00030001\" RevisionNo=\"#x00010000\">SIM-DRV1</Type>\n"
                           "        <Name><![CDATA[SIM-DRV1 Servo drive]]></Name>\n"
                           "        <Sm Enable=\"1\" StartAddress=\"#x1000\" ControlByte=\"#x26\" DefaultSize=\"128\" />\n"
                           "        <Sm Enable=\"1\" StartAddress=\"#x1080\" ControlByte=\"#x22\" DefaultSize=\"128\" />\n"
                           "        <Sm Enable=\"1\" StartAddress=\"#x1100\" ControlByte=\"#x64\" DefaultSize=\"6\" />\n"
                           "        <Sm Enable=\"1\" StartAddress=\"#x1400\" ControlByte=\"#x20\" DefaultSize=\"6\" />\n"
                           "        <RxPdo Sm=\"2\" Fixed=\"1\" Mandatory=\"1\">\n"
                           "          <Index>#x1600</Index>\n"
                           "          <Name>Outputs</Name>\n"
                           "          <Entry>\n"
                           "            <Index>#x6040</Index>\n"
                           "            <SubIndex>0</SubIndex>\n"
                           "            <BitLen>16</BitLen>\n"
                           "            <Name>Controlword</Name>\n"
                           "            <DataType>UINT16</DataType>\n"
                           "          </Entry>\n"
                           "          <Entry>\n"
                           "            <Index>#x607a</Index>\n"
                           "            <SubIndex>0</SubIndex>\n"
                           "            <BitLen>32</BitLen>\n"
                           "            <Name>Target position</Name>\n"
                           "            <DataType>UINT32</DataType>\n"
                           "          </Entry>\n"
                           "        </RxPdo>\n"
                           "        <TxPdo Sm=\"3\" Fixed=\"1\" Mandatory=\"1\">\n"
                           "          <Index>#x1a00</Index>\n"
                           "          <Name>Inputs</Name>\n"
                           "          <Entry>\n"
                           "            <Index>#x6041</Index>\n"
                           "            <SubIndex>0</SubIndex>\n"
                           "            <BitLen>16</BitLen>\n"
                           "            <Name>Statusword</Name>\n"
                           "            <DataType>UINT16</DataType>\n"
                           "          </Entry>\n"
                           "          <Entry>\n"
                           "            <Index>#x6064</Index>\n"
                           "            <SubIndex>0</SubIndex>\n"
                           "            <BitLen>32</BitLen>\n"
                           "            <Name>Position actual value</Name>\n"
                           "            <DataType>UINT32</DataType>\n"
                           "          </Entry>\n"
                           "        </TxPdo>\n"
                           "      </Device>\n"
                           "    </Devices>\n"
                           "  </Descriptions>\n"
                           "</EtherCATInfo>\n";

// Kept apart from the slave elements because it is printed once per run, whatever the number of
// slaves.
const std::string kFirstLine = "<?xml version=\"1.0\" ?>\n";

class XmlTest : public CommandTest {
protected:
    // Fixes master 0 and leaves the slave selection to the caller, since the number of matching
    // slaves decides the shape of the document.
    static CommandXml xml(const std::string &positions)
    {
        CommandXml command;
        command.setMasters("0");
        command.setAliases("-");
        command.setPositions(positions);
        return command;
    }

    // Reproduces the nesting inside the list element: two more spaces before each line.
    // std::getline removes the line end, so it is added again, which also gives the last line one.
    static std::string indented(const std::string &text)
    {
        std::string result;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            result += "  " + line + "\n";
        return result;
    }

    /// What an XML parser reads from the text at each of the given paths ("" when it does not parse).
    static std::string parsed(const std::string &text, const std::string &script)
    {
        // mkstemp writes the generated name into this buffer, so it has to be a writable array
        // ending in six X characters, not a pointer to a literal.
        char path[] = "/tmp/ecat-xml-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            return "";
        // Only the created file name is needed; the text is written through a stream that opens
        // the path itself.
        close(fd);
        // The temporary stream is flushed and closed at the end of this statement, so the parser
        // started below sees the complete file.
        std::ofstream(path, std::ios::binary) << text;
        // The script is placed between single quotes for the shell and must therefore contain none
        // itself. Error output is discarded, so text that does not parse leaves an empty result.
        const std::string command = "/usr/bin/python3 -c '" + script + "' " + path + " 2>/dev/null";
        std::string result;
        if (FILE *pipe = popen(command.c_str(), "r")) {
            char buffer[256];
            // Reads until fread returns 0. The count is passed to append because the buffer holds
            // no terminating zero.
            for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                result.append(buffer, n);
            pclose(pipe);
        }
        // pclose has already waited for the interpreter to end, so the file is no longer in use
        // when it is removed.
        unlink(path);
        return result;
    }
};

TEST_F(XmlTest, OneSlaveTwoSlavesNone)
{
    install(defaultSimulatedBus());
    // One object serves three selections in a row, which also shows that execute follows the
    // current positions and keeps nothing from the run before.
    CommandXml command = xml("2");
    EXPECT_EQ(output([&] { command.execute({}); }), kFirstLine + kDrive);

    // The declaration is cut off so that the coupler's element can be placed inside the expected
    // list below.
    const std::string coupler = output([&] { xml("0").execute({}); }).substr(kFirstLine.size());
    EXPECT_EQ(coupler.find("<Sm"), std::string::npos) << "no sync managers, no PDOs";
    command.setPositions("0,2");
    // With two slaves the elements appear in bus order, each indented by one level, and the
    // declaration still stands only at the top.
    EXPECT_EQ(output([&] { command.execute({}); }),
              kFirstLine + "<EtherCATInfoList>\n" + indented(coupler) + indented(kDrive) + "</EtherCATInfoList>\n");

    command.setPositions("7");
    // A selection that matches nothing is not an error here, unlike for upload, which insists on
    // exactly one slave.
    EXPECT_EQ(output([&] { command.execute({}); }), kFirstLine);
    for (const SimLogEntry &entry : sim->log())
        EXPECT_FALSE(entry.kind == SimLogEntry::Open && entry.writable) << "read-only device";
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(XmlTest, EntryDataTypesAndGaps)
{
    SimMaster master = masterWithAliases({0});
    // A disabled sync manager with size 0 is still printed. With control byte 0x00 its PDO is
    // expected as TxPdo, while 0x64 in the next test leads to RxPdo.
    SimSync sync;
    sync.physicalStartAddress = 0x1a00;
    sync.defaultSize = 0;
    sync.controlRegister = 0x00;
    sync.enable = 0;
    SimPdo pdo;
    pdo.index = 0x1a00;
    // Each entry is index, subindex, bit length and name. The length alone chooses the type: 1 bit
    // is BOOL, 12 is BIT12, 16 and 64 are unsigned integers, and other whole bytes become strings,
    // so 80 bits give STRING(10) and 72 give STRING(9). Index 0 marks a gap, whose name and
    // subindex are left out.
    pdo.entries = {{0x6000, 1, 1, "Bit"},     {0x6001, 2, 12, "Twelve"}, {0x6002, 3, 16, "Word"},
                   {0x0000, 0, 4, "Gap"},     {0x6003, 4, 80, "Text"},   {0x6004, 255, 64, "Long"},
                   {0x6005, 5, 72, "Nine"}};
    sync.pdos = {pdo};
    master.slaves[0].syncs = {sync};
    // Installed last, after the sync manager and its PDO have been added to the slave.
    install(moduleOf({master}));

    const std::string printed = output([&] { xml("0").execute({}); });
    // Covers the part from the sync manager to the end of the device, so the header lines do not
    // matter here. Indices are padded to four digits, as in #x0000 for the gap, while the control
    // byte is not and prints as #x0.
    const std::string expected = "        <Sm Enable=\"0\" StartAddress=\"#x1a00\" ControlByte=\"#x0\" DefaultSize=\"0\" />\n"
                                 "        <TxPdo Sm=\"0\" Fixed=\"1\" Mandatory=\"1\">\n"
                                 "          <Index>#x1a00</Index>\n"
                                 "          <Name></Name>\n"
                                 "          <Entry>\n"
                                 "            <Index>#x6000</Index>\n"
                                 "            <SubIndex>1</SubIndex>\n"
                                 "            <BitLen>1</BitLen>\n"
                                 "            <Name>Bit</Name>\n"
                                 "            <DataType>BOOL</DataType>\n"
                                 "          </Entry>\n"
                                 "          <Entry>\n"
                                 "            <Index>#x6001</Index>\n"
                                 "            <SubIndex>2</SubIndex>\n"
                                 "            <BitLen>12</BitLen>\n"
                                 "            <Name>Twelve</Name>\n"
                                 "            <DataType>BIT12</DataType>\n"
                                 "          </Entry>\n"
                                 "          <Entry>\n"
                                 "            <Index>#x6002</Index>\n"
                                 "            <SubIndex>3</SubIndex>\n"
                                 "            <BitLen>16</BitLen>\n"
                                 "            <Name>Word</Name>\n"
                                 "            <DataType>UINT16</DataType>\n"
                                 "          </Entry>\n"
                                 "          <Entry>\n"
                                 "            <Index>#x0000</Index>\n"
                                 "            <BitLen>4</BitLen>\n"
                                 "          </Entry>\n"
                                 "          <Entry>\n"
                                 "            <Index>#x6003</Index>\n"
                                 "            <SubIndex>4</SubIndex>\n"
                                 "            <BitLen>80</BitLen>\n"
                                 "            <Name>Text</Name>\n"
                                 "            <DataType>STRING(10)</DataType>\n"
                                 "          </Entry>\n"
                                 "          <Entry>\n"
                                 "            <Index>#x6004</Index>\n"
                                 "            <SubIndex>255</SubIndex>\n"
                                 "            <BitLen>64</BitLen>\n"
                                 "            <Name>Long</Name>\n"
                                 "            <DataType>UINT64</DataType>\n"
                                 "          </Entry>\n"
                                 "          <Entry>\n"
                                 "            <Index>#x6005</Index>\n"
                                 "            <SubIndex>5</SubIndex>\n"
                                 "            <BitLen>72</BitLen>\n"
                                 "            <Name>Nine</Name>\n"
                                 "            <DataType>STRING(9)</DataType>\n"
                                 "          </Entry>\n"
                                 "        </TxPdo>\n"
                                 "      </Device>\n";
    // The whole output is attached to a failure, because a failed search alone would not show
    // which line differs.
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
    // The PDO above has an empty Name element of its own, so the search includes the CDATA
    // opening, which is used for the slave's name only.
    EXPECT_EQ(printed.find("<Name><![CDATA["), std::string::npos) << "a slave without a name has no Name line";
}

TEST_F(XmlTest, NamesFromTheBusStayText)
{
    // Contains the sequence that ends a CDATA section and also finishes with two brackets, which
    // then touch the real end mark.
    const std::string name = "A]]>B<C>&\"D]]";
    // The order text goes into ordinary element content, where the ampersand and angle brackets
    // need escaping.
    const std::string order = "X&Y<Z>]]>";
    const std::string pdoName = "<pdo attr=\"1\">";
    const std::string entryName = "a & b </Name>";
    SimMaster master = masterWithAliases({0, 0});
    // Iterates by reference so that the slaves inside master are changed. Both get the same texts,
    // which makes the list output below two equal records.
    for (SimSlave &slave : master.slaves) {
        setRecordText(slave.info.name, name);
        setRecordText(slave.info.order, order);
        SimPdo pdo;
        pdo.index = 0x1600;
        pdo.name = pdoName;
        pdo.entries = {{0x7000, 1, 8, entryName}};
        SimSync sync;
        // With this control byte the PDO is printed as RxPdo, the element name that the parser
        // script looks for.
        sync.controlRegister = 0x64;
        sync.pdos = {pdo};
        slave.syncs = {sync};
    }
    install(moduleOf({master}));

    const std::string one = output([&] { xml("0").execute({}); });
    // A CDATA section cannot contain its own end mark, so the text is split there: "A]]" closes
    // the first section and a second one starts with ">B". The final "]]" may stay, since only the
    // last two brackets together with ">" end the section.
    EXPECT_NE(one.find("<Name><![CDATA[A]]]]><![CDATA[>B<C>&\"D]]]]></Name>"), std::string::npos) << one;
    EXPECT_NE(one.find(">X&amp;Y&lt;Z&gt;]]&gt;</Type>"), std::string::npos) << one;
    // Double quotes stay as they are, because the text stands between tags and not in an attribute
    // value.
    EXPECT_NE(one.find("<Name>&lt;pdo attr=\"1\"&gt;</Name>"), std::string::npos) << one;
    // An unescaped closing tag in a name would end the element early and move the rest of the text
    // outside it.
    EXPECT_NE(one.find("<Name>a &amp; b &lt;/Name&gt;</Name>"), std::string::npos) << one;

    // An XML parser reads the texts back as the slave holds them.
    const std::string script =
        "import sys, xml.etree.ElementTree as T\n"
        "root = T.parse(sys.argv[1]).getroot()\n"
        "for info in ([root] if root.tag == \"EtherCATInfo\" else list(root)):\n"
        "    d = info.find(\"Descriptions/Devices/Device\")\n"
        "    print(d.find(\"Name\").text, d.find(\"Type\").text, d.find(\"RxPdo/Name\").text,"
        " d.find(\"RxPdo/Entry/Name\").text, sep=\"|\")\n";
    // Matches the script's output: four fields joined by a vertical bar and the newline added by
    // print.
    const std::string line = name + "|" + order + "|" + pdoName + "|" + entryName + "\n";
    // Comparing with the original strings covers what the searches above cannot: that escaping and
    // splitting are undone completely by a parser.
    EXPECT_EQ(parsed(one, script), line);
    // Selecting both slaves yields the list element. The script then walks its children, so one
    // line per slave is expected.
    EXPECT_EQ(parsed(output([&] { xml("-").execute({}); }), script), line + line);
}

TEST_F(XmlTest, OutputEndsWhereAReadFails)
{
    install(defaultSimulatedBus());
    // The drive has four PDO entries, 0x6040, 0x607a, 0x6041 and 0x6064. The fault hits the third
    // request, so the first entry of the TxPdo cannot be read.
    sim->injectFault(SimFault::failing(master_request::getPdoEntry, EIO, 3));
    std::string message;
    const std::string drive = kDrive;
    // Output is written while the bus is being read. The TxPdo's index and name are therefore
    // already printed when the exception comes, and no closing tags follow.
    EXPECT_EQ(outputBefore<MasterDeviceException>([&] { xml("2").execute({}); }, message),
              kFirstLine + drive.substr(0, drive.find("          <Entry>\n            <Index>#x6041")));
    EXPECT_EQ(message, "Failed to get PDO entry: Input/output error");

    // This message and the next are usage errors, a different exception class from the device
    // error above.
    EXPECT_EQ(failure<InvalidUsageException>([&] { xml("2").execute({"x"}); }), "'xml' takes no arguments!");
    CommandXml two = xml("2");
    two.setMasters("");
    EXPECT_EQ(failure<InvalidUsageException>([&] { two.execute({}); }), "xml requires to select a single master!");
    // Counted after the aborted run as well, so the exception path must also have closed the
    // device.
    EXPECT_EQ(sim->openDescriptors(), 0u);
}

TEST_F(XmlTest, HelpText)
{
    // The closing paragraph on number formats is taken from Command, so only the wording that
    // belongs to this command is pinned here.
    EXPECT_EQ(CommandXml().helpString("ethercat"), "ethercat xml [OPTIONS]\n"
                                                   "\n"
                                                   "Generate slave information XML.\n"
                                                   "\n"
                                                   "Note that the PDO information can either originate\n"
                                                   "from the SII or from the CoE communication area. For\n"
                                                   "slaves, that support configuring PDO assignment and\n"
                                                   "mapping, the output depends on the last configuration.\n"
                                                   "\n"
                                                   "Command-specific options:\n"
                                                   "  --alias    -a <alias>\n"
                                                   "  --position -p <pos>    Slave selection. See the help of\n"
                                                   "                         the 'slaves' command.\n"
                                                   "\n" +
                                                       Command::numericInfo());
}

}  // namespace
