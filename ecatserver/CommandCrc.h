// "crc": the receive error counters of every slave's EtherCAT slave controller, per port the CRC error,
// physical-interface error and forwarded-receive error counters with the neighbour behind the port.
// execute prints them as a table, or with "reset" clears them on every slave; myexecute keeps them in
// the process-wide table that the RPC service reads right after.
#pragma once

#include "ecatserver/Command.h"
#include "ecatserver/DataTypeHandler.h"

#include <cstdint>
#include <string>

/// The counters of one port and its neighbour.
struct mycrc_counters {
    uint32_t crc;    // CRC error counter (register 0x300 + 2 x port)
    uint32_t phy;    // physical-interface error counter (0x301 + 2 x port)
    uint32_t fwd;    // forwarded-receive error counter (0x308 + port)
    /// The neighbour behind the port: 1 for the slave before this one, 0 for the slave after it, else
    /// its position; 65535 when no slave is behind the port.
    uint32_t next;
};

/// The counters of one slave: ports 0 to 3 and the first 11 characters of its name.
struct mycrc_port {
    mycrc_counters ports[4];
    std::string slave_name;
};

class CommandCrc : public Command, public DataTypeHandler {
public:
    /// Records the table holds; further slaves are not stored.
    static constexpr int kTableSize = 100;
    /// The first counter register and the bytes read and cleared from it.
    static constexpr uint16_t kCounterAddress = 0x0300;
    static constexpr uint32_t kCounterSize = 20;
    /// The neighbour position of a port with no slave behind it.
    static constexpr uint16_t kNoSlave = 0xffff;

    CommandCrc();

    std::string helpString(const std::string &binaryBaseName) const override;
    /// Without arguments prints the counters of every slave of the single selected master; with
    /// "reset" (any case) clears them, slave by slave.
    void execute(const StringVector &args) override;

    /// Reads the counters of every slave of the single selected master into the table, from record 0,
    /// and returns the table.  Each record is cleared before it is filled.
    mycrc_port *myexecute();
    /// The records the last myexecute stored (0 to kTableSize).
    int get_num_crc() const;

    /// Reads the counter registers of one slave: per port p the CRC error counter at byte 2p, the
    /// physical-interface error counter at 2p + 1, the forwarded-receive error counter at 8 + p and the
    /// lost-link counter at 16 + p.
    static void readCounters(MasterDevice &device, uint16_t position, uint8_t (&block)[kCounterSize]);
};
