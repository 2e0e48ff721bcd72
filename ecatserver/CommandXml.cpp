/*
 * Prints an XML description of the selected slaves of one master, read record by record from the
 * open device. execute writes the XML declaration and, for more than one slave, the list element
 * around the descriptions; generateSlaveXml writes one slave: head, sync managers, PDOs with their
 * entries, closing tags. Its pieces are composed in string streams and flushed by emit, so text
 * printed before a failing read stays on standard output.
 */
#include "ecatserver/CommandXml.h"

#include "ecatserver/OutputText.h"

#include <iomanip>
#include <iostream>
#include <vector>

namespace {

/// The slave-information data type of a PDO entry of that bit length.
std::string entryDataType(unsigned bitLength)
{
    std::stringstream type;
    // The order of the tests matters: 1 gives BOOL before the remainder test could make it BIT1,
    // 12 gives BIT12, 128 gives STRING(16) and 16 gives UINT16. A length above 64 that is no
    // multiple of 8 keeps the BIT form.
    if (bitLength == 1)
        type << "BOOL";
    else if (bitLength % 8 != 0)
        type << "BIT" << bitLength;
    else if (bitLength > 64)
        type << "STRING(" << bitLength / 8 << ")";
    else
        type << "UINT" << bitLength;
    return type.str();
}

/// Writes a finished line to standard output.
void emit(const std::stringstream &line)
{
    std::cout << line.str() << std::flush;
}

}  // namespace

CommandXml::CommandXml() : Command("xml", "Generate slave information XML.") {}

std::string CommandXml::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << usageHeading(binaryBaseName, {" [OPTIONS]"}) << std::endl
         << "Note that the PDO information can either originate" << std::endl
         << "from the SII or from the CoE communication area. For" << std::endl
         << "slaves, that support configuring PDO assignment and" << std::endl
         << "mapping, the output depends on the last configuration." << std::endl
         << std::endl
         << "Command-specific options:" << std::endl
         << slaveSelectionInfo() << std::endl
         << numericInfo();
    return text.str();
}

void CommandXml::execute(const StringVector &args)
{
    requireNoArguments(args);
    MasterDevice device(getSingleMasterIndex());
    device.open(MasterDevice::ReadOnly);
    const SlaveList slaves = selectedSlaves(device);

    std::cout << "<?xml version=\"1.0\" ?>" << std::endl;
    // One slave is printed as the root element itself; several need a common root, since an XML
    // document has just one. An empty selection leaves the declaration alone.
    const bool list = slaves.size() > 1;
    if (list)
        std::cout << "<EtherCATInfoList>" << std::endl;
    for (const ec_ioctl_slave_t &slave : slaves)
        generateSlaveXml(device, slave, list ? 1 : 0);
    if (list)
        std::cout << "</EtherCATInfoList>" << std::endl;
}

void CommandXml::generateSlaveXml(MasterDevice &device, const ec_ioctl_slave_t &slave, unsigned int indent)
{
    const std::string in(2 * indent, ' ');
    std::stringstream head;
    // Position and vendor id are written in decimal ahead of std::hex. Hex and fill stay set for
    // the revision number, but the width lasts for one item and is repeated: product code 0x2
    // appears as #x00000002.
    head << in << "<EtherCATInfo>" << std::endl
         << in << "  <!-- Slave " << slave.position << " -->" << std::endl
         << in << "  <Vendor>" << std::endl
         << in << "    <Id>" << slave.vendor_id << "</Id>" << std::endl
         << in << "  </Vendor>" << std::endl
         << in << "  <Descriptions>" << std::endl
         << in << "    <Devices>" << std::endl
         << in << "      <Device>" << std::endl
         << in << "        <Type ProductCode=\"#x" << std::hex << std::setfill('0') << std::setw(8)
         << slave.product_code << "\" RevisionNo=\"#x" << std::setw(8) << slave.revision_number << "\">"
         << xmlText(recordFieldText(slave.order)) << "</Type>" << std::endl;
    const std::string name = recordFieldText(slave.name);
    if (!name.empty())
        head << in << "        <Name><![CDATA[" << xmlCdata(name) << "]]></Name>" << std::endl;
    emit(head);

    // The records are kept because the slave's Sm elements are all written before its first PDO,
    // and the second pass needs them for direction and PDO count.
    std::vector<ec_ioctl_slave_sync_t> syncs(slave.sync_count);
    for (unsigned i = 0; i < slave.sync_count; ++i) {
        device.getSync(&syncs[i], slave.position, static_cast<unsigned char>(i));
        const ec_ioctl_slave_sync_t &sync = syncs[i];
        std::stringstream line;
        // The unsigned{...} conversions make byte-sized fields print as numbers instead of
        // characters; std::dec ends the hex output before the default size.
        line << in << "        <Sm Enable=\"" << unsigned{sync.enable} << "\" StartAddress=\"#x" << std::hex
             << sync.physical_start_address << "\" ControlByte=\"#x" << unsigned{sync.control_register}
             << "\" DefaultSize=\"" << std::dec << sync.default_size << "\" />" << std::endl;
        emit(line);
    }

    for (unsigned i = 0; i < slave.sync_count; ++i) {
        const ec_ioctl_slave_sync_t &sync = syncs[i];
        // Bit 2 of the control register tells the direction: 0x64 has it set and gives RxPdo, data
        // the slave receives; 0x20 has it clear and gives TxPdo.
        const char *element = (sync.control_register & 0x04) ? "RxPdo" : "TxPdo";
        for (unsigned j = 0; j < sync.pdo_count; ++j) {
            // The PDO record is read first, as its entry_count bounds the entry loop.
            ec_ioctl_slave_sync_pdo_t pdo{};
            device.getPdo(&pdo, slave.position, static_cast<unsigned char>(i), static_cast<unsigned char>(j));
            std::stringstream pdoHead;
            pdoHead << in << "        <" << element << " Sm=\"" << i << "\" Fixed=\"1\" Mandatory=\"1\">" << std::endl
                    << in << "          <Index>#x" << std::hex << std::setfill('0') << std::setw(4) << pdo.index
                    << "</Index>" << std::endl
                    << in << "          <Name>" << xmlText(recordFieldText(pdo.name)) << "</Name>" << std::endl;
            emit(pdoHead);

            for (unsigned k = 0; k < pdo.entry_count; ++k) {
                ec_ioctl_slave_sync_pdo_entry_t entry{};
                device.getPdoEntry(&entry, slave.position, static_cast<unsigned char>(i),
                                   static_cast<unsigned char>(j), static_cast<unsigned char>(k));
                std::stringstream line;
                // Hex is switched off after the index, or subindex and bit length would come out
                // in hex too: 16 bits as 10.
                line << in << "          <Entry>" << std::endl
                     << in << "            <Index>#x" << std::hex << std::setfill('0') << std::setw(4) << entry.index
                     << "</Index>" << std::endl
                     << std::dec;
                // An entry with index 0 is a gap in the PDO: it gets its index and bit length, but
                // no subindex, name or data type.
                if (entry.index != 0)
                    line << in << "            <SubIndex>" << unsigned{entry.subindex} << "</SubIndex>" << std::endl;
                line << in << "            <BitLen>" << unsigned{entry.bit_length} << "</BitLen>" << std::endl;
                if (entry.index != 0) {
                    line << in << "            <Name>" << xmlText(recordFieldText(entry.name)) << "</Name>" << std::endl
                         << in << "            <DataType>" << entryDataType(entry.bit_length) << "</DataType>"
                         << std::endl;
                }
                line << in << "          </Entry>" << std::endl;
                emit(line);
            }

            std::stringstream pdoTail;
            pdoTail << in << "        </" << element << ">" << std::endl;
            emit(pdoTail);
        }
    }

    std::stringstream tail;
    tail << in << "      </Device>" << std::endl
         << in << "    </Devices>" << std::endl
         << in << "  </Descriptions>" << std::endl
         << in << "</EtherCATInfo>" << std::endl;
    emit(tail);
}
