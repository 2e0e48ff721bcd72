/*
 * Prints C tables describing the sync managers, PDOs and PDO entries of each selected slave. One
 * nested walk over the device fills three texts side by side, and running offsets link them: a
 * sync manager row points at its first PDO row, and a PDO row at its first entry row. Nothing of a
 * slave is printed until all its reads have succeeded, so a device failure leaves no half-written
 * tables, though slaves printed earlier stay in the output.
 */
#include "ecatserver/CommandCStruct.h"

#include "ecatserver/OutputText.h"

#include <iomanip>
#include <iostream>

CommandCStruct::CommandCStruct() : Command("cstruct", "Generate slave PDO information in C language.") {}

std::string CommandCStruct::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << usageHeading(binaryBaseName, {" [OPTIONS]"}) << std::endl
         << "The output C code can be used directly with the" << std::endl
         << "ecrt_slave_config_pdos() function of the application" << std::endl
         << "interface." << std::endl
         << std::endl
         << "Command-specific options:" << std::endl
         << slaveSelectionInfo() << std::endl
         << numericInfo();
    return text.str();
}

void CommandCStruct::execute(const StringVector &args)
{
    requireNoArguments(args);
    for (const unsigned int index : getMasterIndices()) {
        MasterDevice device(index);
        device.open(MasterDevice::ReadOnly);
        for (const ec_ioctl_slave_t &slave : selectedSlaves(device))
            generateSlaveCStruct(device, slave);
    }
}

void CommandCStruct::generateSlaveCStruct(MasterDevice &device, const ec_ioctl_slave_t &slave)
{
    if (slave.sync_count == 0)
        return;

    std::stringstream prefixText;
    prefixText << "slave_" << slave.position << "_";
    const std::string prefix = prefixText.str();

    // The fill character stays set on a stream while setw covers one field only, so it is set once
    // here and the width is repeated at each hexadecimal number.
    std::stringstream entries, pdos, syncs;
    entries << std::setfill('0');
    pdos << std::setfill('0');
    // Rows written so far in the PDO and entry tables. Each offset is used for the pointer first
    // and advanced afterwards, so it names the first row of the current group.
    unsigned pdoOffset = 0;
    unsigned entryOffset = 0;
    for (unsigned i = 0; i < slave.sync_count; ++i) {
        ec_ioctl_slave_sync_t sync{};
        device.getSync(&sync, slave.position, static_cast<unsigned char>(i));
        // Bit 2 of the control register gives the direction and bit 6 the watchdog: 0x64 has both
        // set and prints EC_DIR_OUTPUT and EC_WD_ENABLE, while 0x20 prints EC_DIR_INPUT and
        // EC_WD_DISABLE.
        syncs << "    {" << i << ", " << ((sync.control_register & 0x04) ? "EC_DIR_OUTPUT" : "EC_DIR_INPUT") << ", "
              << unsigned{sync.pdo_count} << ", ";
        // With 0, 0, 1 and 2 PDOs, four sync managers print NULL, NULL, "pdos + 0" and "pdos + 1",
        // and the offset ends at 3.
        if (sync.pdo_count != 0)
            syncs << prefix << "pdos + " << pdoOffset;
        else
            syncs << "NULL";
        syncs << ", " << ((sync.control_register & 0x40) ? "EC_WD_ENABLE" : "EC_WD_DISABLE") << "}," << std::endl;
        pdoOffset += sync.pdo_count;

        for (unsigned j = 0; j < sync.pdo_count; ++j) {
            ec_ioctl_slave_sync_pdo_t pdo{};
            device.getPdo(&pdo, slave.position, static_cast<unsigned char>(i), static_cast<unsigned char>(j));
            // hex persists on the stream, so dec has to return before the entry count is written.
            pdos << "    {0x" << std::hex << std::setw(4) << pdo.index << std::dec << ", " << unsigned{pdo.entry_count}
                 << ", ";
            if (pdo.entry_count != 0)
                pdos << prefix << "pdo_entries + " << entryOffset;
            else
                pdos << "NULL";
            pdos << "},";
            const std::string pdoName = recordFieldText(pdo.name);
            if (!pdoName.empty())
                pdos << " /* " << cCommentText(pdoName) << " */";
            pdos << std::endl;
            entryOffset += pdo.entry_count;

            // This must append exactly entry_count rows, the amount entryOffset has just advanced
            // by, or the pointers of later PDOs would miss their entries.
            for (unsigned k = 0; k < pdo.entry_count; ++k) {
                ec_ioctl_slave_sync_pdo_entry_t entry{};
                device.getPdoEntry(&entry, slave.position, static_cast<unsigned char>(i),
                                   static_cast<unsigned char>(j), static_cast<unsigned char>(k));
                entries << "    {0x" << std::hex << std::setw(4) << entry.index << ", 0x" << std::setw(2)
                        << unsigned{entry.subindex} << std::dec << ", " << unsigned{entry.bit_length} << "},";
                const std::string entryName = recordFieldText(entry.name);
                if (!entryName.empty())
                    entries << " /* " << cCommentText(entryName) << " */";
                entries << std::endl;
            }
        }
    }

    std::stringstream out;
    out << "/* Master " << device.getIndex() << ", Slave " << slave.position;
    const std::string order = recordFieldText(slave.order);
    if (!order.empty())
        out << ", \"" << cCommentText(order) << "\"";
    out << std::endl
        << std::hex << std::setfill('0')
        << " * Vendor ID:       0x" << std::setw(8) << slave.vendor_id << std::endl
        << " * Product code:    0x" << std::setw(8) << slave.product_code << std::endl
        << " * Revision number: 0x" << std::setw(8) << slave.revision_number << std::endl
        << std::dec << " */" << std::endl
        << std::endl;
    // Entries come before PDOs and PDOs before sync managers, because C needs an array declared
    // before an initializer names it. An empty table can be left out: its offset is 0 only when
    // each row that could refer to it printed NULL.
    if (entryOffset != 0)
        out << "ec_pdo_entry_info_t " << prefix << "pdo_entries[] = {" << std::endl
            << entries.str() << "};" << std::endl
            << std::endl;
    if (pdoOffset != 0)
        out << "ec_pdo_info_t " << prefix << "pdos[] = {" << std::endl << pdos.str() << "};" << std::endl << std::endl;
    // The row holding 0xff closes the list, which carries no count of its own.
    out << "ec_sync_info_t " << prefix << "syncs[] = {" << std::endl
        << syncs.str() << "    {0xff}" << std::endl
        << "};" << std::endl
        << std::endl;
    std::cout << out.str() << std::flush;
}
