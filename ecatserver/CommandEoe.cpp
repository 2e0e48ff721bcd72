/*
 * Prints one table of Ethernet-over-EtherCAT handlers per selected master. The master record
 * supplies the handler count, and the handlers are then fetched by index from the same read-only
 * device. Header and rows are each composed in a string stream of their own and flushed when
 * complete, so what is already printed stays visible if a later request throws.
 */
#include "ecatserver/CommandEoe.h"

#include "ecatserver/OutputText.h"

#include <iomanip>
#include <iostream>

CommandEoe::CommandEoe() : Command("eoe", "Display Ethernet over EtherCAT statictics.") {}

std::string CommandEoe::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << usageHeading(binaryBaseName, {""}) << std::endl
         << "The TxRate and RxRate are displayed in Byte/s." << std::endl;
    return text.str();
}

void CommandEoe::execute(const StringVector &args)
{
    requireNoArguments(args);
    const MasterIndexList indices = getMasterIndices();
    const std::string indent = indices.empty() ? "" : "  ";

    for (const unsigned int index : indices) {
        // Declared inside the loop, so each master gets its own device object, destroyed before
        // the next one is opened.
        MasterDevice device(index);
        device.open(MasterDevice::ReadOnly);
        ec_ioctl_master_t master{};
        device.getMaster(&master);
        if (master.eoe_handler_count == 0)
            continue;

        std::stringstream head;
        if (!indent.empty())
            head << "Master" << index << std::endl;
        head << indent << "Interface  Slave  State  " << "RxBytes  RxRate  " << "TxBytes  TxRate  TxQueue" << std::endl;
        std::cout << head.str() << std::flush;

        for (uint32_t i = 0; i < master.eoe_handler_count; ++i) {
            ec_ioctl_eoe_handler_t handler{};
            device.getEoeHandler(&handler, static_cast<uint16_t>(i));
            std::stringstream queue;
            // Joined into one string first, because setw pads just the next item written: 3 queued
            // frames of 100 become "3/100", padded to seven columns as a unit.
            queue << handler.tx_queued_frames << "/" << handler.tx_queue_size;
            std::stringstream row;
            row << indent << std::setw(9) << recordFieldText(handler.name) << "  " << std::setw(5)
                << handler.slave_position << "  " << std::setw(5) << (handler.open ? "up" : "down") << "  "
                << std::setw(7) << handler.rx_bytes << "  " << std::setw(6) << handler.rx_rate << "  "
                << std::setw(7) << handler.tx_bytes << "  " << std::setw(6) << handler.tx_rate << "  "
                << std::setw(7) << queue.str() << std::endl;
            std::cout << row.str() << std::flush;
        }
    }
}
