// Numbered access to the fixed slots of the ethercat records. A container record of the interface
// holds its N items as N fields named by a stem and the slot number (slave0 .. slave49); slot(record, k)
// is the field of slot k, and slotCount<Record> is N. The tables below list each container's fields in
// slot order (which is also field id order).
#pragma once

#include "ethercat_types.h"

#include <cstdint>

namespace record_slots {

template <class Container>
struct SlotsOf;  // for each container: Slot (the item type), count, members (slot order)

template <class Container>
constexpr int slotCount = SlotsOf<Container>::count;

template <class Container>
typename SlotsOf<Container>::Slot &slot(Container &record, int k)
{
    return record.*SlotsOf<Container>::members[k];
}

template <class Container>
const typename SlotsOf<Container>::Slot &slot(const Container &record, int k)
{
    return record.*SlotsOf<Container>::members[k];
}

// The fields stem<d>0 .. stem<d>9 of one decade (d empty for slots 0 to 9).
#define ECAT_SLOT_DECADE(R, s, d)                                                                          \
    &R::s##d##0, &R::s##d##1, &R::s##d##2, &R::s##d##3, &R::s##d##4, &R::s##d##5, &R::s##d##6, &R::s##d##7, \
        &R::s##d##8, &R::s##d##9
#define ECAT_SLOTS_3(R, s) &R::s##0, &R::s##1, &R::s##2
#define ECAT_SLOTS_4(R, s) ECAT_SLOTS_3(R, s), &R::s##3
#define ECAT_SLOTS_6(R, s) ECAT_SLOTS_4(R, s), &R::s##4, &R::s##5
#define ECAT_SLOTS_8(R, s) ECAT_SLOTS_6(R, s), &R::s##6, &R::s##7
#define ECAT_SLOTS_10(R, s) ECAT_SLOT_DECADE(R, s, )
#define ECAT_SLOTS_16(R, s) ECAT_SLOTS_10(R, s), &R::s##10, &R::s##11, &R::s##12, &R::s##13, &R::s##14, &R::s##15
#define ECAT_SLOTS_32(R, s) \
    ECAT_SLOTS_10(R, s), ECAT_SLOT_DECADE(R, s, 1), ECAT_SLOT_DECADE(R, s, 2), &R::s##30, &R::s##31
#define ECAT_SLOTS_50(R, s)                                                                             \
    ECAT_SLOTS_10(R, s), ECAT_SLOT_DECADE(R, s, 1), ECAT_SLOT_DECADE(R, s, 2), ECAT_SLOT_DECADE(R, s, 3), \
        ECAT_SLOT_DECADE(R, s, 4)

#define ECAT_SLOT_TABLE(R, SlotType, N, s)                            \
    template <>                                                       \
    struct SlotsOf<R> {                                               \
        using Slot = SlotType;                                        \
        static constexpr int count = N;                               \
        static constexpr Slot R::*members[N] = {ECAT_SLOTS_##N(R, s)}; \
    };

// Slaves, configurations and domains.
ECAT_SLOT_TABLE(slaveinfo_all, slaveinfo, 50, slave)
ECAT_SLOT_TABLE(configinfo_all, configinfo, 50, config)
ECAT_SLOT_TABLE(SYNCS, th_myconfig_info_pdo, 16, syncs)
ECAT_SLOT_TABLE(SYNCS_PDO, th_syncs_pdo, 16, pdo)
ECAT_SLOT_TABLE(PDO_ENTRY, th_pdo_entry, 32, entry)
ECAT_SLOT_TABLE(domaininfo_all, domaininfo, 10, domain)
ECAT_SLOT_TABLE(FMMU_info_st, th_fmmu_info_st, 50, fmmu_info)
ECAT_SLOT_TABLE(FMMU_data, int32_t, 16, data)

// The master.
ECAT_SLOT_TABLE(MAC_address, int16_t, 6, devices_mac_address)
ECAT_SLOT_TABLE(Devices_tx_frame_rates, int32_t, 3, devices_tx_frame_rates)
ECAT_SLOT_TABLE(Devices_rx_frame_rates, int32_t, 3, devices_rx_frame_rates)
ECAT_SLOT_TABLE(Devices_tx_byte_rates, int32_t, 3, devices_tx_byte_rates)
ECAT_SLOT_TABLE(Devices_rx_byte_rates, int32_t, 3, devices_rx_byte_rates)
ECAT_SLOT_TABLE(Tx_frame_rates, int32_t, 3, tx_frame_rates)
ECAT_SLOT_TABLE(Rx_frame_rates, int32_t, 3, rx_frame_rates)
ECAT_SLOT_TABLE(Tx_byte_rates, int32_t, 3, tx_byte_rates)
ECAT_SLOT_TABLE(Rx_byte_rates, int32_t, 3, rx_byte_rates)
ECAT_SLOT_TABLE(Loss_rates, int32_t, 3, loss_rates)
ECAT_SLOT_TABLE(Frame_loss, int8_t, 3, frame_loss)

// PDO mappings, SDO dictionaries and CRC counters.
ECAT_SLOT_TABLE(pdoinfo_all, pdo_info, 50, pdoinfo)
ECAT_SLOT_TABLE(th_slavesyncs, th_slavesync, 8, th_slavesync)
ECAT_SLOT_TABLE(th_syncspdos, syncspdo, 16, syncspdo)
ECAT_SLOT_TABLE(sdoinfo_all, sdo_info, 50, sdoinfo)
ECAT_SLOT_TABLE(th_slavesdo_st, slavesdo_st, 16, th_slavesdo)
ECAT_SLOT_TABLE(th_mysdo_entry_st, th_entry_st, 16, th_entry)
ECAT_SLOT_TABLE(crc_port_all, CRC_port, 50, crcport)
ECAT_SLOT_TABLE(PORT, port, 4, port)

#undef ECAT_SLOT_TABLE
#undef ECAT_SLOTS_50
#undef ECAT_SLOTS_32
#undef ECAT_SLOTS_16
#undef ECAT_SLOTS_10
#undef ECAT_SLOTS_8
#undef ECAT_SLOTS_6
#undef ECAT_SLOTS_4
#undef ECAT_SLOTS_3
#undef ECAT_SLOT_DECADE

}  // namespace record_slots
