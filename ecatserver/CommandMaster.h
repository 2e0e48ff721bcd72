// "master": the state of each selected master and of its Ethernet device, as a report on standard
// output (execute) and as a result record for the RPC service (myexecute); masternum counts them.
#pragma once

#include "ecatserver/Command.h"

#include <cstdint>

/// The master result record: the master's state, its main device, the counters and rates of all
/// devices, frame loss per rate window and the distributed-clock times.
struct mymaster_info {
    uint32_t slave_count;
    uint8_t phase;    // 0 waiting for the device, 1 idle, 2 operation
    uint8_t active;
    uint8_t devices_master_index;
    uint8_t devices_device_main;   // always 0: the main device
    uint16_t devices_mac_address[6];
    uint8_t devices_attached;
    uint8_t devices_link_state;
    uint64_t devices_tx_count;
    uint64_t devices_rx_count;
    uint64_t devices_tx_bytes;
    uint64_t devices_rx_bytes;
    uint64_t devices_tx_errors;
    int32_t devices_tx_frame_rates[3];
    int32_t devices_rx_frame_rates[3];
    int32_t devices_tx_byte_rates[3];
    int32_t devices_rx_byte_rates[3];
    uint64_t tx_count;
    uint64_t rx_count;
    uint64_t tx_bytes;
    uint64_t rx_bytes;
    int32_t tx_frame_rates[3];
    int32_t rx_frame_rates[3];
    int32_t tx_byte_rates[3];
    int32_t rx_byte_rates[3];
    int32_t loss_rates[3];
    uint8_t frame_loss[3];   // per rate window: loss x 100 / frames sent, low 8 bits; 0 without frames
    uint64_t app_time;
    uint64_t dc_ref_time;
    uint16_t ref_clock;   // position of the reference-clock slave; 0 when there is none
};

class CommandMaster : public Command {
public:
    CommandMaster();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Prints the report of every selected master; takes no arguments.
    void execute(const StringVector &args) override;

    /// The number of selected masters, each opened and read.
    int masternum();
    /// The result record of the selected masters, starting zeroed: with several, the last one's. A
    /// selection of no master is a usage failure, as for the commands that take a single master.
    mymaster_info myexecute();
};
