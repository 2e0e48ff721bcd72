/*
 * Turns the plain records the listing commands collect into the records sent to the client, one
 * entry per call. Single values pass through the small bit helpers, while arrays are walked slot
 * by slot with loops bounded by filled(), and the static assertions tie most of those bounds to
 * the source arrays at build time. The functions keep no state and take no lock, so the caller
 * holds the table's lock while they read from it. The target has to be a default record, because
 * out-of-range enum values and unused slots are left unwritten rather than reset.
 */
#include "ecatserver/InfoConversion.h"

#include "ecatserver/RecordSlots.h"

#include <algorithm>
#include <cstring>

namespace info_conversion {

using record_slots::slot;
using record_slots::slotCount;

namespace {

// The bits of an unsigned value in the signed type of the same width.
int8_t bits8(uint8_t v) { return static_cast<int8_t>(v); }
// A reader gets the unsigned value back by casting to uint16_t: 0xFFFF arrives as -1 and returns
// as 65535. A wider argument is first cut to the parameter's width, so 0x12345 would pass as
// 0x2345.
int16_t bits16(uint16_t v) { return static_cast<int16_t>(v); }
int32_t bits32(uint32_t v) { return static_cast<int32_t>(v); }
int64_t bits64(uint64_t v) { return static_cast<int64_t>(v); }

// n runs from 0 to 7 and the result is 0 or 1: for 0x24, bits 2 and 5 give 1 and the others 0.
int8_t bit(uint8_t byte, int n) { return static_cast<int8_t>((byte >> n) & 1); }

// The slots to fill for a count: the count, bounded by the container's slots (a negative count fills none).
template <class Container>
int filled(int64_t count)
{
    // The count is widened to 64 bits before it is clamped, so an unsigned 32-bit count above
    // INT_MAX stays positive and fills all slots instead of turning negative. With four slots, the
    // counts -1, 3 and 9 give 0, 3 and 4.
    return static_cast<int>(std::clamp<int64_t>(count, 0, slotCount<Container>));
}

// Fills every slot of the container from an array of as many values.
template <class Container, class Value>
void fillAll(Container &to, const Value *from)
{
    // The pointer carries no length, so the source array must hold at least slotCount values; the
    // loop is bounded by the target alone.
    for (int k = 0; k < slotCount<Container>; ++k)
        slot(to, k) = from[k];
}

// A text field of the master: the characters up to the terminator, all 64 when there is none.
template <std::size_t N>
std::string text(const char (&field)[N])
{
    // Taking the field as an array reference keeps its length N, which stops strnlen at the end of
    // a field that is completely filled. The result is a string of its own and does not depend on
    // the record afterwards.
    return std::string(field, strnlen(field, N));
}

void convertPort(const ec_ioctl_slave_port_t &from, Ports &to)
{
    // The number is cast only when it lies within the interface's enumeration; a larger one leaves
    // desc at its default.
    if (from.desc <= slave_port_desc::PORT_MII)
        to.desc = static_cast<slave_port_desc::type>(from.desc);
    to.link.link_up = bits8(from.link_up);
    to.link.loop_closed = bits8(from.loop_closed);
    to.link.signal_detected = bits8(from.signal_detected);
    to.receive_time = static_cast<int64_t>(from.receive_time);  // zero-extended: never negative
    to.next_slave = bits16(from.next_slave);
    // Just the low 16 bits of the delay are kept, and from 32768 up they read as negative: 40000
    // arrives as -25536.
    to.delay_to_next_dc = bits16(static_cast<uint16_t>(from.delay_to_next_dc));
}

// The entries of one PDO, the same in a configuration and in a slave's own mapping.
template <class Entry>
void convertMappedEntries(const Entry *from, int8_t count, PDO_ENTRY &to)
{
    // The count is the signed byte already stored in the answer. A reported 200 has become -56
    // there and fills no entry, while a positive count beyond the slots is cut to them.
    for (int e = 0; e < filled<PDO_ENTRY>(count); ++e) {
        th_pdo_entry &entry = slot(to, e);
        entry.entry_index = bits16(from[e].entry_index);
        entry.entry_subindex = bits8(from[e].entry_subindex);
        entry.entry_bit_length = bits8(from[e].entry_bit_length);
    }
}

// No slot reads past the tool's arrays.
static_assert(slotCount<SYNCS> == kConfigSyncs && slotCount<SYNCS_PDO> == kConfigPdosPerSync &&
              slotCount<PDO_ENTRY> == kConfigEntriesPerPdo);
// The domain arrays may be longer than the slots, in which case the surplus FMMUs and data values
// are dropped. The other tables asserted here must match their slots exactly.
static_assert(slotCount<FMMU_info_st> <= kDomainFmmus && slotCount<FMMU_data> <= kDomainFmmuData);
// PDO_ENTRY is checked a second time because convertMappedEntries serves both sources, each with
// its own array length.
static_assert(slotCount<th_slavesyncs> == kPdoSyncs && slotCount<th_syncspdos> == kPdoPdosPerSync &&
              slotCount<PDO_ENTRY> == kPdoEntriesPerPdo);
static_assert(slotCount<th_slavesdo_st> == kSdoObjectsPerSlave &&
              slotCount<th_mysdo_entry_st> == kSdoEntriesPerObject);

}  // namespace

std::string alStateText(uint8_t code)
{
    // The whole byte is compared, without masking: 0x14, which is SAFEOP with bit 4 set, matches
    // no case.
    switch (code) {
    case 1: return "INIT";
    case 2: return "PREOP";
    case 4: return "SAFEOP";
    case 8: return "OP";
    default: return "UNKNOWN";
    }
}

// A flat copy of one slave's record. Only the port descriptors and dc_range are conditional, since
// they become enumeration values.
void convertSlave(const ec_ioctl_slave_t &from, slaveinfo &to)
{
    to.position = bits16(from.position);
    to.device_index = bits32(from.device_index);
    to.vendor_id = bits32(from.vendor_id);
    to.product_code = bits32(from.product_code);
    to.revision_number = bits32(from.revision_number);
    to.serial_number = bits32(from.serial_number);
    to.slave_alias = bits16(from.alias);
    to.boot_rx_mailbox_offset = bits16(from.boot_rx_mailbox_offset);
    to.boot_rx_mailbox_size = bits16(from.boot_rx_mailbox_size);
    to.boot_tx_mailbox_offset = bits16(from.boot_tx_mailbox_offset);
    to.boot_tx_mailbox_size = bits16(from.boot_tx_mailbox_size);
    to.std_rx_mailbox_offset = bits16(from.std_rx_mailbox_offset);
    to.std_rx_mailbox_size = bits16(from.std_rx_mailbox_size);
    to.std_tx_mailbox_offset = bits16(from.std_tx_mailbox_offset);
    to.std_tx_mailbox_size = bits16(from.std_tx_mailbox_size);
    to.mailbox_protocols = bits16(from.mailbox_protocols);
    to.has_general_category = bits8(from.has_general_category);
    // Bits 0 to 5 of one byte become six separate flags, so 0x0B sets enable_sdo, enable_sdo_info
    // and enable_pdo_configuration. Bits 6 and 7 are not passed on.
    to.coe_details.enable_sdo = bit(from.coe_details, 0);
    to.coe_details.enable_sdo_info = bit(from.coe_details, 1);
    to.coe_details.enable_pdo_assign = bit(from.coe_details, 2);
    to.coe_details.enable_pdo_configuration = bit(from.coe_details, 3);
    to.coe_details.enable_upload_at_startup = bit(from.coe_details, 4);
    to.coe_details.enable_sdo_complete_access = bit(from.coe_details, 5);
    to.flags.enable_safeop = bit(from.general_flags, 0);
    to.flags.enable_not_lrw = bit(from.general_flags, 1);
    to.current_on_ebus = from.current_on_ebus;
    convertPort(from.ports[0], to.port0);
    convertPort(from.ports[1], to.port1);
    convertPort(from.ports[2], to.port2);
    convertPort(from.ports[3], to.port3);
    to.fmmu_bit = bits8(from.fmmu_bit);
    to.dc_supported = bits8(from.dc_supported);
    // As with a port's descriptor, a range beyond the last enumerator leaves the default in place.
    if (from.dc_range <= slave_dc_range::DC_64)
        to.dc_range = static_cast<slave_dc_range::type>(from.dc_range);
    to.has_dc_system_time = bits8(from.has_dc_system_time);
    to.transmission_delay = bits32(from.transmission_delay);
    // The state goes out as text here, while convertConfig passes the attached slave's state on as
    // a number.
    to.al_state = alStateText(from.al_state);
    to.error_flag = bits8(from.error_flag);
    to.sync_count = bits8(from.sync_count);
    to.sdo_count = bits16(from.sdo_count);
    to.sii_nwords = bits32(from.sii_nwords);
    to.group = text(from.group);
    to.image = text(from.image);
    to.order = text(from.order);
    to.name = text(from.name);
}

// Walks three levels: sync managers, their PDOs and the entries of each PDO. The fields outside
// that nest are copied whether or not a sync manager is in use.
void convertConfig(const myconfig_info &from, configinfo &to)
{
    to.slave_alias = bits16(from.alias);
    to.position = bits16(from.position);
    to.vendor_id = bits32(from.vendor_id);
    to.product_code = bits32(from.product_code);
    to.attached_slave_al_state = bits8(from.attached_slave_al_state);
    to.watchdog_divider = bits16(from.watchdog_divider);
    to.watchdog_intervals = bits16(from.watchdog_intervals);
    // The loop visits every slot, as it has no count of used sync managers to go by; slot i always
    // belongs to element i of the source.
    for (int i = 0; i < slotCount<SYNCS>; ++i) {
        const myconfig_sync &sync = from.syncs[i];
        th_myconfig_info_pdo &sm = slot(to.syncs, i);
        // Stored before the test below, so a sync manager without PDOs still reports its zero
        // count.
        sm.pdo_count = bits32(sync.pdo_count);
        if (sync.pdo_count == 0)
            continue;
        // Reached only with PDOs assigned; otherwise number, direction and watchdog mode keep
        // their defaults and should not be read as settings.
        sm.sm = bits8(sync.sm);
        sm.dir = bits8(sync.dir);
        sm.watchdog_mode = bits8(sync.watchdog_mode);
        for (int j = 0; j < filled<SYNCS_PDO>(sync.pdo_count); ++j) {
            const myconfig_pdo &pdo = sync.pdos[j];
            th_syncs_pdo &assigned = slot(sm.pdo, j);
            assigned.pdo_index = bits16(pdo.pdo_index);
            // Must be set before the next call, which takes the number of entries from this field.
            assigned.pdo_entry_count = bits8(pdo.pdo_entry_count);
            convertMappedEntries(pdo.entries, assigned.pdo_entry_count, assigned.entry);
        }
    }
    to.slave_position = from.slave_position;
    to.dc_assign_activate = bits16(from.dc_assign_activate);
    // The first two elements of dc_sync are spread over numbered fields: element 0 feeds
    // cycle_time0 and shift_time0, element 1 the other pair.
    to.cycle_time0 = bits32(from.dc_sync[0].cycle_time);
    to.cycle_time1 = bits32(from.dc_sync[1].cycle_time);
    to.shift_time0 = from.dc_sync[0].shift_time;
    to.shift_time1 = from.dc_sync[1].shift_time;
}

void convertDomain(const mydomain_info &from, domaininfo &to)
{
    to.domain_index = bits32(from.index);
    to.domain_logical_base_address = bits32(from.logical_base_address);
    to.domain_expected_working_counter = bits16(from.expected_working_counter);
    to.domain_working_counter = bits16(from.working_counter);
    to.domain_data_size = bits32(from.data_size);
    to.domain_fmmu_count = bits32(from.fmmu_count);
    // The bound comes from the source count, while domain_fmmu_count keeps the full number; a
    // client detects a shortened list by comparing that number with the slots.
    for (int j = 0; j < filled<FMMU_info_st>(from.fmmu_count); ++j) {
        const mydomain_fmmu &fmmu = from.fmmus[j];
        th_fmmu_info_st &slotted = slot(to.fmmuinfo, j);
        slotted.fmmu_slave_config_alias = bits16(fmmu.slave_config_alias);
        slotted.fmmu_slave_config_position = bits16(fmmu.slave_config_position);
        slotted.fmmu_sync_index = bits8(fmmu.sync_index);
        slotted.fmmu_dir = bits8(fmmu.dir);
        slotted.fmmu_logical_address = bits32(fmmu.logical_address);
        slotted.fmmu_data_size = bits32(fmmu.data_size);
        // With more data than slots only the beginning is copied, and fmmu_data_size still tells
        // the full size.
        for (int b = 0; b < filled<FMMU_data>(fmmu.data_size); ++b)
            slot(slotted.data, b) = bits32(fmmu.data[b]);
    }
}

void convertMaster(const mymaster_info &from, master_info &to)
{
    to.slave_count = bits32(from.slave_count);
    to.phase = bits8(from.phase);
    to.active = bits8(from.active);
    to.devices_master_index = bits8(from.devices_master_index);
    to.devices_device_main = bits8(from.devices_device_main);
    // Each value goes through bits16, a step fillAll does not have. A value of 0xFF stays 255,
    // where eight signed bits would make it -1.
    for (int k = 0; k < slotCount<MAC_address>; ++k)
        slot(to.devices_mac_address, k) = bits16(from.devices_mac_address[k]);
    to.devices_attached = bits8(from.devices_attached);
    to.devices_link_state = bits8(from.devices_link_state);
    to.devices_tx_count = bits64(from.devices_tx_count);
    to.devices_rx_count = bits64(from.devices_rx_count);
    to.devices_tx_bytes = bits64(from.devices_tx_bytes);
    to.devices_rx_bytes = bits64(from.devices_rx_bytes);
    to.devices_tx_errors = bits64(from.devices_tx_errors);
    // Slot k takes element k, so the order of the rates is the source's own.
    fillAll(to.devices_tx_frame_rates, from.devices_tx_frame_rates);
    fillAll(to.devices_rx_frame_rates, from.devices_rx_frame_rates);
    fillAll(to.devices_tx_byte_rates, from.devices_tx_byte_rates);
    fillAll(to.devices_rx_byte_rates, from.devices_rx_byte_rates);
    to.tx_count = bits64(from.tx_count);
    to.rx_count = bits64(from.rx_count);
    to.tx_bytes = bits64(from.tx_bytes);
    to.rx_bytes = bits64(from.rx_bytes);
    fillAll(to.tx_frame_rates, from.tx_frame_rates);
    fillAll(to.rx_frame_rates, from.rx_frame_rates);
    fillAll(to.tx_byte_rates, from.tx_byte_rates);
    fillAll(to.rx_byte_rates, from.rx_byte_rates);
    fillAll(to.loss_rates, from.loss_rates);
    for (int k = 0; k < slotCount<Frame_loss>; ++k)
        slot(to.frame_loss, k) = bits8(from.frame_loss[k]);
    // A time of 2^63 or more reads as negative and has to be cast back to unsigned before it is
    // compared or subtracted.
    to.app_time = bits64(from.app_time);
    to.dc_ref_time = bits64(from.dc_ref_time);
    to.ref_clock = from.ref_clock;  // zero-extended
}

// Unlike convertConfig, this bounds its sync manager loop by a reported count and copies a sync
// manager's fields even when it has no PDOs.
void convertPdos(const mypdo_info &from, pdo_info &to)
{
    to.master_index = bits8(from.master_index);
    to.slave_position = bits8(from.slave_position);
    to.sync_count = bits16(from.sync_count);
    // All three levels are bounded by the counts already stored in the answer, after their change
    // to signed, so each count must be assigned before its loop. A count that turned negative
    // fills nothing.
    for (int s = 0; s < filled<th_slavesyncs>(to.sync_count); ++s) {
        const mypdo_sync &sync = from.syncs[s];
        th_slavesync &sm = slot(to.slavesyncs, s);
        sm.physical_start_address = bits32(sync.physical_start_address);
        sm.default_size = bits32(sync.default_size);
        sm.control_register = bits32(sync.control_register);
        sm.enable = bits8(sync.enable);
        sm.pdo_count = bits32(sync.pdo_count);
        for (int p = 0; p < filled<th_syncspdos>(sm.pdo_count); ++p) {
            const mypdo_pdo &pdo = sync.pdos[p];
            syncspdo &assigned = slot(sm.syncspdo, p);
            assigned.pdo_txrx = bits8(pdo.pdo_txrx);
            // An index of 0x8000 stays 32768 through bits32, whereas bits16 in convertConfig makes
            // it -32768.
            assigned.pdo_index = bits32(pdo.pdo_index);
            assigned.pdo_entry_count = bits8(pdo.pdo_entry_count);
            convertMappedEntries(pdo.entries, assigned.pdo_entry_count, assigned.entry);
        }
    }
}

void convertSdos(const mysdo_info &from, sdo_info &to)
{
    to.master_index = bits8(from.master_index);
    to.slave_position = bits16(from.slave_position);
    to.slave_sdo_count = bits32(from.sdo_count);
    for (int o = 0; o < filled<th_slavesdo_st>(to.slave_sdo_count); ++o) {
        const mysdo_object &object = from.sdos[o];
        slavesdo_st &slotted = slot(to.th_slavesdo, o);
        slotted.sdo_sdo_index = bits16(object.sdo_index);
        // This is a highest subindex, not a count: 3 makes the loop below fill slots 0 to 3 as far
        // as slots exist, and 0 still fills one. 0xFFFF arrives as -1 and fills none.
        slotted.sdo_max_subindex = bits16(object.max_subindex);
        // Slot e describes subindex e: subindices 0 to the highest one.
        for (int e = 0; e < filled<th_mysdo_entry_st>(int64_t{slotted.sdo_max_subindex} + 1); ++e) {
            const mysdo_entry &entry = object.entries[e];
            th_entry_st &described = slot(slotted.th_mysdo_entry, e);
            // The subindex is copied from the entry itself and not derived from the slot number.
            described.entry_sdo_entry_subindex = bits32(entry.subindex);
            described.read_access_PREOP = bits8(entry.read_access_preop);
            described.write_access_PREOP = bits8(entry.write_access_preop);
            described.read_access_SAFEOP = bits8(entry.read_access_safeop);
            described.write_access_SAFEOP = bits8(entry.write_access_safeop);
            described.read_access_OP = bits8(entry.read_access_op);
            described.write_access_OP = bits8(entry.write_access_op);
            described.entry_data_type = bits16(entry.data_type);
            described.entry_bit_length = bits16(entry.bit_length);
        }
    }
}

void convertCrc(const mycrc_port &from, CRC_port &to)
{
    to.slave_name = from.slave_name;
    // There is no port count to consult, so every slot is filled, and the source must have a port
    // for each.
    for (int k = 0; k < slotCount<PORT>; ++k) {
        port &counters = slot(to.th_port, k);
        counters.crc = bits32(from.ports[k].crc);
        counters.phy = bits32(from.ports[k].phy);
        counters.fwd = bits32(from.ports[k].fwd);
        counters.th_next = bits32(from.ports[k].next);
    }
}

}  // namespace info_conversion
