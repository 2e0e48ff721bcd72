// Requests of the EtherCAT master's character device and the records they exchange.
//
// Every operation on the device node /dev/EtherCAT<n> is one ioctl() request that passes one
// fixed-layout record between the tool and the master module.  The records are declared here field
// by field; their layout is the module's interface (version 28).  Records without buffer addresses
// keep the 32-bit x86 sizes and offsets on every build; the records that carry a buffer address hold
// a native pointer, so their size (and with it their request number) follows the build's pointer width.
#pragma once

#include <cstddef>
#include <cstdint>

/// Interface version the module must report in ec_ioctl_module_t::ioctl_version_magic.
constexpr uint32_t kMasterInterfaceVersion = 28;

/// Type byte of every request of the master module.
constexpr unsigned kMasterRequestType = 0xa4;

/// Direction of a request's record, as encoded in bits 30 and 31 of the request number.
enum class RequestDir : unsigned {
    // The record size is encoded as 0 here. setDebug and rescan are the two requests of this kind.
    None = 0,     // no record: the argument itself is the value
    // For a purely inbound record the encoding announces no data coming back, so the outcome has
    // to be read from the result of the call.
    In = 1,       // the record goes to the module
    Out = 2,      // the record comes back from the module
    // Used where the caller fills key fields such as a position and the module completes the rest
    // of the same record.
    InOut = 3,    // both
};

/// Request number by the Linux ioctl encoding: direction, record size, type byte, number.
constexpr unsigned long encodeMasterRequest(RequestDir dir, unsigned nr, std::size_t size)
{
    // For getModule the parts are 2 << 30, 8 << 16, 0xa4 << 8 and 0, which give 0x8008a400. For
    // getSlave, with 416 (0x1a0) bytes and number 2, they give 0xc1a0a402. Nothing is masked, so
    // the number must stay below 256 and the size below 16384, or they would spill into the
    // neighbouring bits; the largest record here has 1044 bytes.
    return (static_cast<unsigned long>(dir) << 30) | (static_cast<unsigned long>(size) << 16) |
           (static_cast<unsigned long>(kMasterRequestType) << 8) | nr;
}

// ---------------------------------------------------------------------------------------------
// Records without buffer addresses.  Layouts are 32-bit x86 (4-byte packing for the 64-bit counters).

#pragma pack(push, 4)

struct ec_ioctl_module_t {
    // Compare this with kMasterInterfaceVersion before relying on the other records, since their
    // layouts belong to that one version.
    uint32_t ioctl_version_magic;
    uint32_t master_count;
};

/// One Ethernet device of a master.
struct ec_ioctl_master_device_t {
    // The six address bytes and the two flags after them fill exactly eight bytes, so the first
    // counter starts at offset 8 with no padding.
    uint8_t mac_address[6];
    uint8_t attached;
    uint8_t link_state;
    uint64_t tx_count;
    uint64_t rx_count;
    uint64_t tx_bytes;
    uint64_t rx_bytes;
    uint64_t tx_errors;
    // Each of the four rate arrays takes 12 bytes, so they start at 48, 60, 72 and 84 and the
    // record ends at 96.
    int32_t tx_frame_rates[3];
    int32_t rx_frame_rates[3];
    int32_t tx_byte_rates[3];
    int32_t rx_byte_rates[3];
};

// The 4-byte packing matters most here. With 8-byte alignment for the counters, devices would move
// from offset 20 to 24, everything behind it would shift, and the changed size would also change
// the request number.
struct ec_ioctl_master_t {
    uint32_t slave_count;
    uint32_t config_count;
    uint32_t domain_count;
    uint32_t eoe_handler_count;
    uint8_t phase;
    uint8_t active;
    // Ends at offset 19; one padding byte follows so that devices can start at 20.
    uint8_t spare;
    // The array length is part of the layout: one element of 96 bytes puts num_devices at 116. A
    // second element would push every later field back by 96 bytes.
    ec_ioctl_master_device_t devices[1];
    uint32_t num_devices;
    uint64_t tx_count;
    uint64_t rx_count;
    uint64_t tx_bytes;
    uint64_t rx_bytes;
    int32_t tx_frame_rates[3];
    int32_t rx_frame_rates[3];
    int32_t tx_byte_rates[3];
    int32_t rx_byte_rates[3];
    // Three more 4-byte values from offset 200 to 212. That leaves app_time at an offset that is
    // not a multiple of 8, which is possible only under the packing in force here.
    int32_t loss_rates[3];
    uint64_t app_time;
    uint64_t dc_ref_time;
    // Ends at offset 230; two bytes of tail padding round the record up to 232.
    uint16_t ref_clock;
};

#pragma pack(pop)

// From here on no packing is needed: without 64-bit fields or pointers, natural alignment gives
// the same offsets on 32-bit and 64-bit builds. Adding a 64-bit field to one of these records
// would end that.
struct ec_ioctl_slave_port_t {
    uint32_t desc;   // 0 not implemented, 1 not configured, 2 E-bus, 3 MII
    uint8_t link_up;
    uint8_t loop_closed;
    uint8_t signal_detected;
    uint32_t receive_time;
    uint16_t next_slave;   // 0xffff: nothing behind the port
    uint32_t delay_to_next_dc;
};

// position is the key the caller supplies, and the request returns the whole record. The two bytes
// after it are padding, because device_index needs a multiple of 4.
struct ec_ioctl_slave_t {
    uint16_t position;
    uint32_t device_index;
    uint32_t vendor_id;
    uint32_t product_code;
    uint32_t revision_number;
    uint32_t serial_number;
    uint16_t alias;
    uint16_t boot_rx_mailbox_offset;
    uint16_t boot_rx_mailbox_size;
    uint16_t boot_tx_mailbox_offset;
    uint16_t boot_tx_mailbox_size;
    uint16_t std_rx_mailbox_offset;
    uint16_t std_rx_mailbox_size;
    uint16_t std_tx_mailbox_offset;
    uint16_t std_tx_mailbox_size;
    uint16_t mailbox_protocols;
    uint8_t has_general_category;
    uint8_t coe_details;
    uint8_t general_flags;
    int16_t current_on_ebus;
    // Four ports of 20 bytes run from offset 52 to 132, where fmmu_bit begins. A change to the
    // port record therefore moves the rest of this one.
    ec_ioctl_slave_port_t ports[4];
    uint8_t fmmu_bit;
    uint8_t dc_supported;
    uint32_t dc_range;
    uint8_t has_dc_system_time;
    uint32_t transmission_delay;
    uint8_t al_state;
    uint8_t error_flag;
    uint8_t sync_count;
    // Tells how many dictionary positions there are to walk with getSdo, which takes a position
    // counted from 0.
    uint16_t sdo_count;
    // Counts 16-bit words, not bytes, in the same unit as offset and nwords of
    // ec_ioctl_slave_sii_t. A value of 64 stands for 128 bytes of buffer.
    uint32_t sii_nwords;
    // Four text fields of 64 bytes each, at 160, 224, 288 and 352, close the record at 416. A text
    // is at most 64 bytes long here, including a terminator if there is one.
    char group[64];
    char image[64];
    char order[64];
    char name[64];
};

// Addressed by slave position and sync_index. The index is 32 bits wide in the record although
// getSync() takes it as an unsigned char, so a caller can ask for 0 to 255.
struct ec_ioctl_slave_sync_t {
    uint16_t slave_position;
    uint32_t sync_index;
    uint16_t physical_start_address;
    uint16_t default_size;
    uint8_t control_register;
    uint8_t enable;
    // Bounds the pdo_position values worth asking for with getPdo; with 0 there is nothing to ask.
    uint8_t pdo_count;
};

// One level below the sync manager record: slave, sync manager and PDO position together form the
// key, and entry_count then bounds the loop over getPdoEntry.
struct ec_ioctl_slave_sync_pdo_t {
    uint16_t slave_position;
    uint32_t sync_index;
    uint32_t pdo_position;
    uint16_t index;
    uint8_t entry_count;
    // Starts right behind entry_count at the odd offset 15, since characters need no alignment. It
    // ends at 79, and one padding byte makes the record 80 bytes.
    char name[64];
};

// The deepest level of the walk, with four key fields. The key takes 16 bytes and index, subindex
// and bit_length another 4, so name starts at 20 and the record ends at 84 without padding.
struct ec_ioctl_slave_sync_pdo_entry_t {
    uint16_t slave_position;
    uint32_t sync_index;
    uint32_t pdo_position;
    uint32_t entry_position;
    uint16_t index;
    uint8_t subindex;
    uint8_t bit_length;
    char name[64];
};

// Both working counters are 16 bits wide and share one 4-byte slot at offset 12, so fmmu_count
// follows at 16 without padding.
struct ec_ioctl_domain_t {
    uint32_t index;
    // The number of process data bytes, which is the size to allocate for target before calling
    // getData for this domain.
    uint32_t data_size;
    uint32_t logical_base_address;
    uint16_t working_counter;
    uint16_t expected_working_counter;
    // Bounds the fmmu_index values for getFmmu on this domain.
    uint32_t fmmu_count;
};

// domain_index and fmmu_index are the key. The slave is named by configuration alias and position,
// not by its place in the ring as in the slave records.
struct ec_ioctl_domain_fmmu_t {
    uint32_t domain_index;
    uint32_t fmmu_index;
    uint16_t slave_config_alias;
    uint16_t slave_config_position;
    uint8_t sync_index;
    uint32_t dir;   // 1 output, 2 input
    uint32_t logical_address;
    uint32_t data_size;
};

/// The 4-byte slave state request (request 11).
struct ec_ioctl_slave_state_t {
    uint16_t slave_position;
    uint8_t al_state;
    // Fills the record up to its 4 bytes. The size is encoded in the request number, so dropping
    // this byte would produce a different request.
    uint8_t spare;
};

// Looked up by position in the dictionary, not by object index; sdo_index comes back and can then
// serve as a positive selector for getSdoEntry.
struct ec_ioctl_slave_sdo_t {
    uint16_t slave_position;
    uint16_t sdo_position;
    uint16_t sdo_index;
    uint8_t max_subindex;
    char name[64];
};

// The sign of sdo_selector decides how the object is found. 0x6040 means the object with that
// index and -5 the object at position 5; 0 is position 0, so an object index of 0 cannot be
// expressed.
struct ec_ioctl_slave_sdo_entry_t {
    uint16_t slave_position;
    int32_t sdo_selector;   // > 0: object index; <= 0: minus the position in the dictionary
    uint8_t sdo_entry_subindex;
    uint16_t data_type;
    uint16_t bit_length;
    // One flag for each of the three states, in the order given. Both arrays together cover
    // offsets 14 to 20, which leaves description aligned at 20.
    uint8_t read_access[3];    // PREOP, SAFEOP, OP
    uint8_t write_access[3];
    char description[64];
};

// Sixteen bytes each, three of them padding after spare. The array of sixteen in ec_ioctl_config_t
// depends on that stride.
struct ec_ioctl_config_sync_t {
    uint32_t dir;             // 1 output, 2 input
    uint32_t watchdog_mode;   // 0, 1 or 2
    uint32_t pdo_count;
    uint8_t spare;
};

// shift_time is signed while cycle_time is not, so a shift can point either way in time.
struct ec_ioctl_config_dc_sync_t {
    uint32_t cycle_time;
    int32_t shift_time;
};

// config_index is the key. The counts in this record bound the follow-up requests: sdo_count for
// getConfigSdo, idn_count for getConfigIdn, and pdo_count of a sync entry for getConfigPdo.
struct ec_ioctl_config_t {
    uint32_t config_index;
    uint16_t alias;
    uint16_t position;
    uint32_t vendor_id;
    uint32_t product_code;
    // Indexed by sync manager number. Sixteen entries of 16 bytes run from offset 16 to 272, and
    // the array is present in full whether or not an entry is in use.
    ec_ioctl_config_sync_t syncs[16];
    uint16_t watchdog_divider;
    uint16_t watchdog_intervals;
    uint32_t sdo_count;
    uint32_t idn_count;
    // Signed to make room for the -1, so test it before narrowing it to the unsigned short that
    // getSlave takes; -1 would turn into 65535.
    int32_t slave_position;   // -1: no slave attached
    uint16_t dc_assign_activate;
    // Two entries of 8 bytes start at 292, after two padding bytes behind dc_assign_activate, and
    // end the record at 308.
    ec_ioctl_config_dc_sync_t dc_sync[2];
};

// Not interchangeable with ec_ioctl_slave_sync_pdo_t: here sync_index has 8 bits and pdo_position
// 16, while both have 32 there, so name starts at 11 instead of 15.
struct ec_ioctl_config_pdo_t {
    uint32_t config_index;
    uint8_t sync_index;
    uint16_t pdo_position;
    uint16_t index;
    uint8_t entry_count;
    char name[64];
};

// The key fields are packed more tightly than in the slave's entry record, ending at offset 9.
// name runs from 14 to 78, and two padding bytes bring the size to 80.
struct ec_ioctl_config_pdo_entry_t {
    uint32_t config_index;
    uint8_t sync_index;
    uint16_t pdo_position;
    uint8_t entry_position;
    uint16_t index;
    uint8_t subindex;
    uint8_t bit_length;
    char name[64];
};

// Part of the interface, not a tuning value. It enters the size of both records below and so their
// request numbers.
constexpr std::size_t kConfigDataCapacity = 1024;

// The data bytes lie inside the record, so no buffer has to be supplied. The full 1044 bytes are
// exchanged whatever size holds, which makes this a large object for a small stack.
struct ec_ioctl_config_sdo_t {
    uint32_t config_index;
    uint32_t sdo_position;
    uint16_t index;
    uint8_t subindex;
    uint32_t size;
    uint8_t data[kConfigDataCapacity];
    // Placed behind the data block at 16 + 1024 = 1040; three padding bytes follow.
    uint8_t complete_access;
};

// Has the same 1044 bytes as the SDO record but its data starts at 20, not 16, because state
// precedes size. Only the number, 28 against 27, tells the two requests apart.
struct ec_ioctl_config_idn_t {
    uint32_t config_index;
    uint32_t idn_position;
    uint8_t drive_no;
    uint16_t idn;
    uint32_t state;
    uint32_t size;
    uint8_t data[kConfigDataCapacity];
};

// name has 20 bytes here, not the 64 of the other records. It starts at offset 2, so
// slave_position follows at 22 without padding.
struct ec_ioctl_eoe_handler_t {
    uint16_t eoe_index;
    char name[20];
    uint16_t slave_position;
    uint8_t open;
    uint32_t rx_bytes;
    uint32_t rx_rate;
    uint32_t tx_bytes;
    uint32_t tx_rate;
    uint32_t tx_queued_frames;
    uint32_t tx_queue_size;
};

// ---------------------------------------------------------------------------------------------
// Records that carry the address of a buffer owned by the caller.

struct ec_ioctl_domain_data_t {
    // The key and the buffer size take 8 bytes, so target sits at offset 8 on every build. The
    // record has 12 bytes with 4-byte pointers and 16 with 8-byte ones.
    uint32_t domain_index;
    uint32_t data_size;   // size of the caller's buffer
    uint8_t *target;
};

// target_size states the room in the caller's buffer, and data_size is a separate field for the
// length of the data. With 8-byte pointers target moves from 12 to 16 and the record grows from 24
// to 32 bytes.
struct ec_ioctl_slave_sdo_upload_t {
    uint16_t slave_position;
    uint16_t sdo_index;
    uint8_t sdo_entry_subindex;
    uint32_t target_size;
    uint8_t *target;
    uint32_t data_size;
    // Same width as the code that MasterDeviceSdoAbortException carries.
    uint32_t abort_code;
};

// The buffer is const because a download only reads it. The record still travels both ways, which
// is how abort_code can come back.
struct ec_ioctl_slave_sdo_download_t {
    uint16_t slave_position;
    uint16_t sdo_index;
    uint8_t sdo_entry_subindex;
    uint8_t complete_access;
    uint32_t data_size;
    const uint8_t *data;
    uint32_t abort_code;
};

// Used for both reading and writing. offset and nwords count 16-bit words, so words must have room
// for 2 * nwords bytes: offset 8 with nwords 4 covers bytes 16 to 24 of the memory.
struct ec_ioctl_slave_sii_t {
    uint16_t slave_position;
    uint16_t offset;   // first word
    uint32_t nwords;
    uint16_t *words;
};

// Shared by readReg and writeReg, so data is not const even though a write only takes bytes from
// it. size counts bytes, and the buffer must hold that many.
struct ec_ioctl_slave_reg_t {
    uint16_t slave_position;
    uint8_t emergency;
    uint16_t address;
    uint32_t size;
    uint8_t *data;
};

// buffer_size is the room in buffer, apart from data_size. With 8-byte pointers everything from
// password on moves back by 4 bytes, and the record has 64 bytes instead of 60.
struct ec_ioctl_slave_foe_t {
    uint16_t slave_position;
    uint16_t offset;
    uint32_t buffer_size;
    uint8_t *buffer;
    uint32_t password;
    uint32_t data_size;
    uint32_t result;
    uint32_t error_code;
    // The name is stored in the record itself, not by address, so it has to fit into 32 bytes; a
    // longer one must be refused or cut before it is copied in.
    char file_name[32];
};

// mem_size gives the room in data, while data_size is the separate length field behind the
// pointer. Swapping them would misstate how much may be stored.
struct ec_ioctl_slave_soe_read_t {
    uint16_t slave_position;
    uint8_t drive_no;
    uint16_t idn;
    uint32_t mem_size;
    uint8_t *data;
    uint32_t data_size;
    uint16_t error_code;
};

// Not the read record with another direction: it has one length field instead of two, so
// error_code lies at 16 on a 32-bit build, against 20 when reading.
struct ec_ioctl_slave_soe_write_t {
    uint16_t slave_position;
    uint8_t drive_no;
    uint16_t idn;
    uint32_t data_size;
    const uint8_t *data;
    uint16_t error_code;
};

// ---------------------------------------------------------------------------------------------
// The module's layout, asserted.

static_assert(sizeof(ec_ioctl_module_t) == 8);
// Sizes and offsets are both checked because they catch different mistakes. A wrong size alters
// the request number, while two swapped fields of equal width would leave the size intact and be
// noticed only by their offsets.
static_assert(offsetof(ec_ioctl_module_t, master_count) == 4);

static_assert(sizeof(ec_ioctl_master_device_t) == 96);
static_assert(offsetof(ec_ioctl_master_device_t, attached) == 6);
static_assert(offsetof(ec_ioctl_master_device_t, link_state) == 7);
static_assert(offsetof(ec_ioctl_master_device_t, tx_count) == 8);
static_assert(offsetof(ec_ioctl_master_device_t, rx_count) == 16);
static_assert(offsetof(ec_ioctl_master_device_t, tx_bytes) == 24);
static_assert(offsetof(ec_ioctl_master_device_t, rx_bytes) == 32);
static_assert(offsetof(ec_ioctl_master_device_t, tx_errors) == 40);
static_assert(offsetof(ec_ioctl_master_device_t, tx_frame_rates) == 48);
static_assert(offsetof(ec_ioctl_master_device_t, rx_frame_rates) == 60);
static_assert(offsetof(ec_ioctl_master_device_t, tx_byte_rates) == 72);
static_assert(offsetof(ec_ioctl_master_device_t, rx_byte_rates) == 84);

static_assert(sizeof(ec_ioctl_master_t) == 232);
static_assert(offsetof(ec_ioctl_master_t, config_count) == 4);
static_assert(offsetof(ec_ioctl_master_t, domain_count) == 8);
static_assert(offsetof(ec_ioctl_master_t, eoe_handler_count) == 12);
static_assert(offsetof(ec_ioctl_master_t, phase) == 16);
static_assert(offsetof(ec_ioctl_master_t, active) == 17);
static_assert(offsetof(ec_ioctl_master_t, spare) == 18);
// This fails first if the packing is lost, because the 8-byte counters in the device record would
// then force the array to 24.
static_assert(offsetof(ec_ioctl_master_t, devices) == 20);
static_assert(offsetof(ec_ioctl_master_t, num_devices) == 116);
static_assert(offsetof(ec_ioctl_master_t, tx_count) == 120);
static_assert(offsetof(ec_ioctl_master_t, rx_count) == 128);
static_assert(offsetof(ec_ioctl_master_t, tx_bytes) == 136);
static_assert(offsetof(ec_ioctl_master_t, rx_bytes) == 144);
static_assert(offsetof(ec_ioctl_master_t, tx_frame_rates) == 152);
static_assert(offsetof(ec_ioctl_master_t, rx_frame_rates) == 164);
static_assert(offsetof(ec_ioctl_master_t, tx_byte_rates) == 176);
static_assert(offsetof(ec_ioctl_master_t, rx_byte_rates) == 188);
static_assert(offsetof(ec_ioctl_master_t, loss_rates) == 200);
// 212 is not divisible by 8, so this line too holds only with 4-byte packing.
static_assert(offsetof(ec_ioctl_master_t, app_time) == 212);
static_assert(offsetof(ec_ioctl_master_t, dc_ref_time) == 220);
static_assert(offsetof(ec_ioctl_master_t, ref_clock) == 228);

static_assert(sizeof(ec_ioctl_slave_port_t) == 20);
static_assert(offsetof(ec_ioctl_slave_port_t, link_up) == 4);
static_assert(offsetof(ec_ioctl_slave_port_t, loop_closed) == 5);
static_assert(offsetof(ec_ioctl_slave_port_t, signal_detected) == 6);
static_assert(offsetof(ec_ioctl_slave_port_t, receive_time) == 8);
static_assert(offsetof(ec_ioctl_slave_port_t, next_slave) == 12);
static_assert(offsetof(ec_ioctl_slave_port_t, delay_to_next_dc) == 16);

static_assert(sizeof(ec_ioctl_slave_t) == 416);
static_assert(offsetof(ec_ioctl_slave_t, device_index) == 4);
static_assert(offsetof(ec_ioctl_slave_t, vendor_id) == 8);
static_assert(offsetof(ec_ioctl_slave_t, product_code) == 12);
static_assert(offsetof(ec_ioctl_slave_t, revision_number) == 16);
static_assert(offsetof(ec_ioctl_slave_t, serial_number) == 20);
static_assert(offsetof(ec_ioctl_slave_t, alias) == 24);
static_assert(offsetof(ec_ioctl_slave_t, boot_rx_mailbox_offset) == 26);
static_assert(offsetof(ec_ioctl_slave_t, boot_rx_mailbox_size) == 28);
static_assert(offsetof(ec_ioctl_slave_t, boot_tx_mailbox_offset) == 30);
static_assert(offsetof(ec_ioctl_slave_t, boot_tx_mailbox_size) == 32);
static_assert(offsetof(ec_ioctl_slave_t, std_rx_mailbox_offset) == 34);
static_assert(offsetof(ec_ioctl_slave_t, std_rx_mailbox_size) == 36);
static_assert(offsetof(ec_ioctl_slave_t, std_tx_mailbox_offset) == 38);
static_assert(offsetof(ec_ioctl_slave_t, std_tx_mailbox_size) == 40);
static_assert(offsetof(ec_ioctl_slave_t, mailbox_protocols) == 42);
static_assert(offsetof(ec_ioctl_slave_t, has_general_category) == 44);
static_assert(offsetof(ec_ioctl_slave_t, coe_details) == 45);
static_assert(offsetof(ec_ioctl_slave_t, general_flags) == 46);
static_assert(offsetof(ec_ioctl_slave_t, current_on_ebus) == 48);
static_assert(offsetof(ec_ioctl_slave_t, ports) == 52);
// 52 + 4 * 20 = 132: ties the port record's size to its place inside the slave record.
static_assert(offsetof(ec_ioctl_slave_t, fmmu_bit) == 132);
static_assert(offsetof(ec_ioctl_slave_t, dc_supported) == 133);
static_assert(offsetof(ec_ioctl_slave_t, dc_range) == 136);
static_assert(offsetof(ec_ioctl_slave_t, has_dc_system_time) == 140);
static_assert(offsetof(ec_ioctl_slave_t, transmission_delay) == 144);
static_assert(offsetof(ec_ioctl_slave_t, al_state) == 148);
static_assert(offsetof(ec_ioctl_slave_t, error_flag) == 149);
static_assert(offsetof(ec_ioctl_slave_t, sync_count) == 150);
static_assert(offsetof(ec_ioctl_slave_t, sdo_count) == 152);
static_assert(offsetof(ec_ioctl_slave_t, sii_nwords) == 156);
static_assert(offsetof(ec_ioctl_slave_t, group) == 160);
static_assert(offsetof(ec_ioctl_slave_t, image) == 224);
static_assert(offsetof(ec_ioctl_slave_t, order) == 288);
static_assert(offsetof(ec_ioctl_slave_t, name) == 352);

static_assert(sizeof(ec_ioctl_slave_sync_t) == 16);
static_assert(offsetof(ec_ioctl_slave_sync_t, sync_index) == 4);
static_assert(offsetof(ec_ioctl_slave_sync_t, physical_start_address) == 8);
static_assert(offsetof(ec_ioctl_slave_sync_t, default_size) == 10);
static_assert(offsetof(ec_ioctl_slave_sync_t, control_register) == 12);
static_assert(offsetof(ec_ioctl_slave_sync_t, enable) == 13);
static_assert(offsetof(ec_ioctl_slave_sync_t, pdo_count) == 14);

static_assert(sizeof(ec_ioctl_slave_sync_pdo_t) == 80);
static_assert(offsetof(ec_ioctl_slave_sync_pdo_t, sync_index) == 4);
static_assert(offsetof(ec_ioctl_slave_sync_pdo_t, pdo_position) == 8);
static_assert(offsetof(ec_ioctl_slave_sync_pdo_t, index) == 12);
static_assert(offsetof(ec_ioctl_slave_sync_pdo_t, entry_count) == 14);
// An odd offset is correct here: a char array follows the last one-byte field directly.
static_assert(offsetof(ec_ioctl_slave_sync_pdo_t, name) == 15);

static_assert(sizeof(ec_ioctl_slave_sync_pdo_entry_t) == 84);
static_assert(offsetof(ec_ioctl_slave_sync_pdo_entry_t, sync_index) == 4);
static_assert(offsetof(ec_ioctl_slave_sync_pdo_entry_t, pdo_position) == 8);
static_assert(offsetof(ec_ioctl_slave_sync_pdo_entry_t, entry_position) == 12);
static_assert(offsetof(ec_ioctl_slave_sync_pdo_entry_t, index) == 16);
static_assert(offsetof(ec_ioctl_slave_sync_pdo_entry_t, subindex) == 18);
static_assert(offsetof(ec_ioctl_slave_sync_pdo_entry_t, bit_length) == 19);
static_assert(offsetof(ec_ioctl_slave_sync_pdo_entry_t, name) == 20);

static_assert(sizeof(ec_ioctl_domain_t) == 20);
static_assert(offsetof(ec_ioctl_domain_t, data_size) == 4);
static_assert(offsetof(ec_ioctl_domain_t, logical_base_address) == 8);
static_assert(offsetof(ec_ioctl_domain_t, working_counter) == 12);
static_assert(offsetof(ec_ioctl_domain_t, expected_working_counter) == 14);
static_assert(offsetof(ec_ioctl_domain_t, fmmu_count) == 16);

static_assert(sizeof(ec_ioctl_domain_fmmu_t) == 28);
static_assert(offsetof(ec_ioctl_domain_fmmu_t, fmmu_index) == 4);
static_assert(offsetof(ec_ioctl_domain_fmmu_t, slave_config_alias) == 8);
static_assert(offsetof(ec_ioctl_domain_fmmu_t, slave_config_position) == 10);
static_assert(offsetof(ec_ioctl_domain_fmmu_t, sync_index) == 12);
static_assert(offsetof(ec_ioctl_domain_fmmu_t, dir) == 16);
static_assert(offsetof(ec_ioctl_domain_fmmu_t, logical_address) == 20);
static_assert(offsetof(ec_ioctl_domain_fmmu_t, data_size) == 24);

static_assert(sizeof(ec_ioctl_slave_state_t) == 4);
static_assert(offsetof(ec_ioctl_slave_state_t, al_state) == 2);
static_assert(offsetof(ec_ioctl_slave_state_t, spare) == 3);

static_assert(sizeof(ec_ioctl_slave_sdo_t) == 72);
static_assert(offsetof(ec_ioctl_slave_sdo_t, sdo_position) == 2);
static_assert(offsetof(ec_ioctl_slave_sdo_t, sdo_index) == 4);
static_assert(offsetof(ec_ioctl_slave_sdo_t, max_subindex) == 6);
static_assert(offsetof(ec_ioctl_slave_sdo_t, name) == 7);

static_assert(sizeof(ec_ioctl_slave_sdo_entry_t) == 84);
static_assert(offsetof(ec_ioctl_slave_sdo_entry_t, sdo_selector) == 4);
static_assert(offsetof(ec_ioctl_slave_sdo_entry_t, sdo_entry_subindex) == 8);
static_assert(offsetof(ec_ioctl_slave_sdo_entry_t, data_type) == 10);
static_assert(offsetof(ec_ioctl_slave_sdo_entry_t, bit_length) == 12);
static_assert(offsetof(ec_ioctl_slave_sdo_entry_t, read_access) == 14);
static_assert(offsetof(ec_ioctl_slave_sdo_entry_t, write_access) == 17);
static_assert(offsetof(ec_ioctl_slave_sdo_entry_t, description) == 20);

static_assert(sizeof(ec_ioctl_config_sync_t) == 16);
static_assert(offsetof(ec_ioctl_config_sync_t, watchdog_mode) == 4);
static_assert(offsetof(ec_ioctl_config_sync_t, pdo_count) == 8);
static_assert(offsetof(ec_ioctl_config_sync_t, spare) == 12);
static_assert(sizeof(ec_ioctl_config_dc_sync_t) == 8);
static_assert(offsetof(ec_ioctl_config_dc_sync_t, shift_time) == 4);

static_assert(sizeof(ec_ioctl_config_t) == 308);
static_assert(offsetof(ec_ioctl_config_t, alias) == 4);
static_assert(offsetof(ec_ioctl_config_t, position) == 6);
static_assert(offsetof(ec_ioctl_config_t, vendor_id) == 8);
static_assert(offsetof(ec_ioctl_config_t, product_code) == 12);
static_assert(offsetof(ec_ioctl_config_t, syncs) == 16);
// 16 + 16 * 16 = 272, which depends on both the number of sync entries and their size.
static_assert(offsetof(ec_ioctl_config_t, watchdog_divider) == 272);
static_assert(offsetof(ec_ioctl_config_t, watchdog_intervals) == 274);
static_assert(offsetof(ec_ioctl_config_t, sdo_count) == 276);
static_assert(offsetof(ec_ioctl_config_t, idn_count) == 280);
static_assert(offsetof(ec_ioctl_config_t, slave_position) == 284);
static_assert(offsetof(ec_ioctl_config_t, dc_assign_activate) == 288);
static_assert(offsetof(ec_ioctl_config_t, dc_sync) == 292);

static_assert(sizeof(ec_ioctl_config_pdo_t) == 76);
static_assert(offsetof(ec_ioctl_config_pdo_t, sync_index) == 4);
static_assert(offsetof(ec_ioctl_config_pdo_t, pdo_position) == 6);
static_assert(offsetof(ec_ioctl_config_pdo_t, index) == 8);
static_assert(offsetof(ec_ioctl_config_pdo_t, entry_count) == 10);
static_assert(offsetof(ec_ioctl_config_pdo_t, name) == 11);

static_assert(sizeof(ec_ioctl_config_pdo_entry_t) == 80);
static_assert(offsetof(ec_ioctl_config_pdo_entry_t, sync_index) == 4);
static_assert(offsetof(ec_ioctl_config_pdo_entry_t, pdo_position) == 6);
static_assert(offsetof(ec_ioctl_config_pdo_entry_t, entry_position) == 8);
static_assert(offsetof(ec_ioctl_config_pdo_entry_t, index) == 10);
static_assert(offsetof(ec_ioctl_config_pdo_entry_t, subindex) == 12);
static_assert(offsetof(ec_ioctl_config_pdo_entry_t, bit_length) == 13);
static_assert(offsetof(ec_ioctl_config_pdo_entry_t, name) == 14);

static_assert(sizeof(ec_ioctl_config_sdo_t) == 1044);
static_assert(offsetof(ec_ioctl_config_sdo_t, sdo_position) == 4);
static_assert(offsetof(ec_ioctl_config_sdo_t, index) == 8);
static_assert(offsetof(ec_ioctl_config_sdo_t, subindex) == 10);
static_assert(offsetof(ec_ioctl_config_sdo_t, size) == 12);
static_assert(offsetof(ec_ioctl_config_sdo_t, data) == 16);
// 16 + 1024 = 1040. A different kConfigDataCapacity would fail here at compile time.
static_assert(offsetof(ec_ioctl_config_sdo_t, complete_access) == 1040);

static_assert(sizeof(ec_ioctl_config_idn_t) == 1044);
static_assert(offsetof(ec_ioctl_config_idn_t, idn_position) == 4);
static_assert(offsetof(ec_ioctl_config_idn_t, drive_no) == 8);
static_assert(offsetof(ec_ioctl_config_idn_t, idn) == 10);
static_assert(offsetof(ec_ioctl_config_idn_t, state) == 12);
static_assert(offsetof(ec_ioctl_config_idn_t, size) == 16);
static_assert(offsetof(ec_ioctl_config_idn_t, data) == 20);

static_assert(sizeof(ec_ioctl_eoe_handler_t) == 52);
static_assert(offsetof(ec_ioctl_eoe_handler_t, name) == 2);
static_assert(offsetof(ec_ioctl_eoe_handler_t, slave_position) == 22);
static_assert(offsetof(ec_ioctl_eoe_handler_t, open) == 24);
static_assert(offsetof(ec_ioctl_eoe_handler_t, rx_bytes) == 28);
static_assert(offsetof(ec_ioctl_eoe_handler_t, rx_rate) == 32);
static_assert(offsetof(ec_ioctl_eoe_handler_t, tx_bytes) == 36);
static_assert(offsetof(ec_ioctl_eoe_handler_t, tx_rate) == 40);
static_assert(offsetof(ec_ioctl_eoe_handler_t, tx_queued_frames) == 44);
static_assert(offsetof(ec_ioctl_eoe_handler_t, tx_queue_size) == 48);

// The records with a buffer address: the fields up to the address sit where the module has them on
// every build; the address and what follows it have the module's 32-bit places on a 32-bit build.
constexpr bool kModulePointerWidth = sizeof(void *) == 4;

static_assert(offsetof(ec_ioctl_domain_data_t, data_size) == 4);
// Holds without a condition because 8 is a multiple of both pointer sizes, so no padding comes
// before the address.
static_assert(offsetof(ec_ioctl_domain_data_t, target) == 8);
// Reads as an implication: on a build with 8-byte pointers the first part is true and the size is
// not checked, while on a 32-bit build it must be 12.
static_assert(!kModulePointerWidth || sizeof(ec_ioctl_domain_data_t) == 12);

static_assert(offsetof(ec_ioctl_slave_sdo_upload_t, sdo_index) == 2);
static_assert(offsetof(ec_ioctl_slave_sdo_upload_t, sdo_entry_subindex) == 4);
static_assert(offsetof(ec_ioctl_slave_sdo_upload_t, target_size) == 8);
// Conditional because target_size ends at 12, which suits a 4-byte pointer, while an 8-byte
// pointer is moved to 16.
static_assert(!kModulePointerWidth || offsetof(ec_ioctl_slave_sdo_upload_t, target) == 12);
static_assert(!kModulePointerWidth || offsetof(ec_ioctl_slave_sdo_upload_t, data_size) == 16);
static_assert(!kModulePointerWidth || offsetof(ec_ioctl_slave_sdo_upload_t, abort_code) == 20);
static_assert(!kModulePointerWidth || sizeof(ec_ioctl_slave_sdo_upload_t) == 24);

static_assert(offsetof(ec_ioctl_slave_sdo_download_t, sdo_index) == 2);
static_assert(offsetof(ec_ioctl_slave_sdo_download_t, sdo_entry_subindex) == 4);
static_assert(offsetof(ec_ioctl_slave_sdo_download_t, complete_access) == 5);
static_assert(offsetof(ec_ioctl_slave_sdo_download_t, data_size) == 8);
static_assert(!kModulePointerWidth || offsetof(ec_ioctl_slave_sdo_download_t, data) == 12);
static_assert(!kModulePointerWidth || offsetof(ec_ioctl_slave_sdo_download_t, abort_code) == 16);
static_assert(!kModulePointerWidth || sizeof(ec_ioctl_slave_sdo_download_t) == 20);

static_assert(offsetof(ec_ioctl_slave_sii_t, offset) == 2);
static_assert(offsetof(ec_ioctl_slave_sii_t, nwords) == 4);
static_assert(offsetof(ec_ioctl_slave_sii_t, words) == 8);
static_assert(!kModulePointerWidth || sizeof(ec_ioctl_slave_sii_t) == 12);

static_assert(offsetof(ec_ioctl_slave_reg_t, emergency) == 2);
static_assert(offsetof(ec_ioctl_slave_reg_t, address) == 4);
static_assert(offsetof(ec_ioctl_slave_reg_t, size) == 8);
static_assert(!kModulePointerWidth || offsetof(ec_ioctl_slave_reg_t, data) == 12);
static_assert(!kModulePointerWidth || sizeof(ec_ioctl_slave_reg_t) == 16);

static_assert(offsetof(ec_ioctl_slave_foe_t, offset) == 2);
static_assert(offsetof(ec_ioctl_slave_foe_t, buffer_size) == 4);
// Two 16-bit fields and one 32-bit field come first, so the address falls on 8 for either pointer
// width; only the fields after it depend on the build.
static_assert(offsetof(ec_ioctl_slave_foe_t, buffer) == 8);
static_assert(!kModulePointerWidth || offsetof(ec_ioctl_slave_foe_t, password) == 12);
static_assert(!kModulePointerWidth || offsetof(ec_ioctl_slave_foe_t, data_size) == 16);
static_assert(!kModulePointerWidth || offsetof(ec_ioctl_slave_foe_t, result) == 20);
static_assert(!kModulePointerWidth || offsetof(ec_ioctl_slave_foe_t, error_code) == 24);
static_assert(!kModulePointerWidth || offsetof(ec_ioctl_slave_foe_t, file_name) == 28);
static_assert(!kModulePointerWidth || sizeof(ec_ioctl_slave_foe_t) == 60);

static_assert(offsetof(ec_ioctl_slave_soe_read_t, drive_no) == 2);
static_assert(offsetof(ec_ioctl_slave_soe_read_t, idn) == 4);
static_assert(offsetof(ec_ioctl_slave_soe_read_t, mem_size) == 8);
static_assert(!kModulePointerWidth || offsetof(ec_ioctl_slave_soe_read_t, data) == 12);
static_assert(!kModulePointerWidth || offsetof(ec_ioctl_slave_soe_read_t, data_size) == 16);
static_assert(!kModulePointerWidth || offsetof(ec_ioctl_slave_soe_read_t, error_code) == 20);
static_assert(!kModulePointerWidth || sizeof(ec_ioctl_slave_soe_read_t) == 24);

static_assert(offsetof(ec_ioctl_slave_soe_write_t, drive_no) == 2);
static_assert(offsetof(ec_ioctl_slave_soe_write_t, idn) == 4);
static_assert(offsetof(ec_ioctl_slave_soe_write_t, data_size) == 8);
static_assert(!kModulePointerWidth || offsetof(ec_ioctl_slave_soe_write_t, data) == 12);
static_assert(!kModulePointerWidth || offsetof(ec_ioctl_slave_soe_write_t, error_code) == 16);
static_assert(!kModulePointerWidth || sizeof(ec_ioctl_slave_soe_write_t) == 20);

// ---------------------------------------------------------------------------------------------
// The requests.

namespace master_request {

constexpr unsigned long getModule = encodeMasterRequest(RequestDir::Out, 0, sizeof(ec_ioctl_module_t));
constexpr unsigned long getMaster = encodeMasterRequest(RequestDir::Out, 1, sizeof(ec_ioctl_master_t));
constexpr unsigned long getSlave = encodeMasterRequest(RequestDir::InOut, 2, sizeof(ec_ioctl_slave_t));
constexpr unsigned long getSync = encodeMasterRequest(RequestDir::InOut, 3, sizeof(ec_ioctl_slave_sync_t));
constexpr unsigned long getPdo = encodeMasterRequest(RequestDir::InOut, 4, sizeof(ec_ioctl_slave_sync_pdo_t));
constexpr unsigned long getPdoEntry =
    encodeMasterRequest(RequestDir::InOut, 5, sizeof(ec_ioctl_slave_sync_pdo_entry_t));
constexpr unsigned long getDomain = encodeMasterRequest(RequestDir::InOut, 6, sizeof(ec_ioctl_domain_t));
constexpr unsigned long getFmmu = encodeMasterRequest(RequestDir::InOut, 7, sizeof(ec_ioctl_domain_fmmu_t));
// The first request whose value follows the pointer width: 0xc00ca408 with a 12-byte record and
// 0xc010a408 with a 16-byte one. A module that knows one of them does not recognize the other by
// value.
constexpr unsigned long getData = encodeMasterRequest(RequestDir::InOut, 8, sizeof(ec_ioctl_domain_data_t));
// With no direction and no size the value is just 0xa409. The debug level is passed as the
// argument itself, not through an address.
constexpr unsigned long setDebug = encodeMasterRequest(RequestDir::None, 9, 0);
constexpr unsigned long rescan = encodeMasterRequest(RequestDir::None, 10, 0);
// The smallest record that goes in: 1 << 30, 4 << 16, 0xa4 << 8 and 11 combine to 0x4004a40b.
constexpr unsigned long requestState = encodeMasterRequest(RequestDir::In, 11, sizeof(ec_ioctl_slave_state_t));
constexpr unsigned long getSdo = encodeMasterRequest(RequestDir::InOut, 12, sizeof(ec_ioctl_slave_sdo_t));
constexpr unsigned long getSdoEntry =
    encodeMasterRequest(RequestDir::InOut, 13, sizeof(ec_ioctl_slave_sdo_entry_t));
// 0xc018a40e on a 32-bit build, 0xc020a40e on a 64-bit one.
constexpr unsigned long sdoUpload =
    encodeMasterRequest(RequestDir::InOut, 14, sizeof(ec_ioctl_slave_sdo_upload_t));
constexpr unsigned long sdoDownload =
    encodeMasterRequest(RequestDir::InOut, 15, sizeof(ec_ioctl_slave_sdo_download_t));
constexpr unsigned long readSii = encodeMasterRequest(RequestDir::InOut, 16, sizeof(ec_ioctl_slave_sii_t));
// Takes the same record as readSii but only inbound, so the two values differ in the direction
// bits as well as in the number.
constexpr unsigned long writeSii = encodeMasterRequest(RequestDir::In, 17, sizeof(ec_ioctl_slave_sii_t));
constexpr unsigned long readReg = encodeMasterRequest(RequestDir::InOut, 18, sizeof(ec_ioctl_slave_reg_t));
constexpr unsigned long writeReg = encodeMasterRequest(RequestDir::In, 19, sizeof(ec_ioctl_slave_reg_t));
constexpr unsigned long readFoe = encodeMasterRequest(RequestDir::InOut, 20, sizeof(ec_ioctl_slave_foe_t));
constexpr unsigned long writeFoe = encodeMasterRequest(RequestDir::In, 21, sizeof(ec_ioctl_slave_foe_t));
constexpr unsigned long readSoe = encodeMasterRequest(RequestDir::InOut, 22, sizeof(ec_ioctl_slave_soe_read_t));
// Unlike writeSii, writeReg and writeFoe this one is InOut, as the error code is returned in the
// record.
constexpr unsigned long writeSoe =
    encodeMasterRequest(RequestDir::InOut, 23, sizeof(ec_ioctl_slave_soe_write_t));
constexpr unsigned long getConfig = encodeMasterRequest(RequestDir::InOut, 24, sizeof(ec_ioctl_config_t));
constexpr unsigned long getConfigPdo = encodeMasterRequest(RequestDir::InOut, 25, sizeof(ec_ioctl_config_pdo_t));
constexpr unsigned long getConfigPdoEntry =
    encodeMasterRequest(RequestDir::InOut, 26, sizeof(ec_ioctl_config_pdo_entry_t));
// 1044 is 0x414, so this is 0xc414a41b; getConfigIdn differs from it only in the last byte, 0x1c.
constexpr unsigned long getConfigSdo = encodeMasterRequest(RequestDir::InOut, 27, sizeof(ec_ioctl_config_sdo_t));
constexpr unsigned long getConfigIdn = encodeMasterRequest(RequestDir::InOut, 28, sizeof(ec_ioctl_config_idn_t));
constexpr unsigned long getEoeHandler =
    encodeMasterRequest(RequestDir::InOut, 29, sizeof(ec_ioctl_eoe_handler_t));

}  // namespace master_request

/// One request of the module: its number, the operation that issues it, its direction and record size,
/// and whether the module demands a descriptor opened for writing.
struct MasterRequestInfo {
    unsigned nr;
    // Spelled exactly like the MasterDevice method that issues the request, so a value can be
    // turned into a readable name.
    const char *operation;
    RequestDir dir;
    // 0 for the requests that take no record, where the argument must not be treated as an
    // address.
    std::size_t recordSize;
    // Already contains nr, dir and recordSize in encoded form. The table states them again by
    // hand, so a changed request has to be changed both here and in master_request.
    unsigned long value;
    // Cannot be derived from dir. setDebug has no record and sdoDownload is InOut, yet both need a
    // writable descriptor, while readSii is InOut as well and does not.
    bool needsWrite;
};

// Row n holds request number n, from 0 to 29, so keep that order when adding a request. Being
// inline, the table is one object in the whole program, and pointers to its entries can be
// compared across source files.
inline constexpr MasterRequestInfo kMasterRequests[] = {
    {0, "getModule", RequestDir::Out, sizeof(ec_ioctl_module_t), master_request::getModule, false},
    {1, "getMaster", RequestDir::Out, sizeof(ec_ioctl_master_t), master_request::getMaster, false},
    {2, "getSlave", RequestDir::InOut, sizeof(ec_ioctl_slave_t), master_request::getSlave, false},
    {3, "getSync", RequestDir::InOut, sizeof(ec_ioctl_slave_sync_t), master_request::getSync, false},
    {4, "getPdo", RequestDir::InOut, sizeof(ec_ioctl_slave_sync_pdo_t), master_request::getPdo, false},
    {5, "getPdoEntry", RequestDir::InOut, sizeof(ec_ioctl_slave_sync_pdo_entry_t), master_request::getPdoEntry,
     false},
    {6, "getDomain", RequestDir::InOut, sizeof(ec_ioctl_domain_t), master_request::getDomain, false},
    {7, "getFmmu", RequestDir::InOut, sizeof(ec_ioctl_domain_fmmu_t), master_request::getFmmu, false},
    {8, "getData", RequestDir::InOut, sizeof(ec_ioctl_domain_data_t), master_request::getData, false},
    {9, "setDebug", RequestDir::None, 0, master_request::setDebug, true},
    {10, "rescan", RequestDir::None, 0, master_request::rescan, true},
    {11, "requestState", RequestDir::In, sizeof(ec_ioctl_slave_state_t), master_request::requestState, true},
    {12, "getSdo", RequestDir::InOut, sizeof(ec_ioctl_slave_sdo_t), master_request::getSdo, false},
    {13, "getSdoEntry", RequestDir::InOut, sizeof(ec_ioctl_slave_sdo_entry_t), master_request::getSdoEntry, false},
    {14, "sdoUpload", RequestDir::InOut, sizeof(ec_ioctl_slave_sdo_upload_t), master_request::sdoUpload, false},
    {15, "sdoDownload", RequestDir::InOut, sizeof(ec_ioctl_slave_sdo_download_t), master_request::sdoDownload,
     true},
    {16, "readSii", RequestDir::InOut, sizeof(ec_ioctl_slave_sii_t), master_request::readSii, false},
    {17, "writeSii", RequestDir::In, sizeof(ec_ioctl_slave_sii_t), master_request::writeSii, true},
    {18, "readReg", RequestDir::InOut, sizeof(ec_ioctl_slave_reg_t), master_request::readReg, false},
    {19, "writeReg", RequestDir::In, sizeof(ec_ioctl_slave_reg_t), master_request::writeReg, true},
    {20, "readFoe", RequestDir::InOut, sizeof(ec_ioctl_slave_foe_t), master_request::readFoe, false},
    {21, "writeFoe", RequestDir::In, sizeof(ec_ioctl_slave_foe_t), master_request::writeFoe, true},
    {22, "readSoe", RequestDir::InOut, sizeof(ec_ioctl_slave_soe_read_t), master_request::readSoe, false},
    {23, "writeSoe", RequestDir::InOut, sizeof(ec_ioctl_slave_soe_write_t), master_request::writeSoe, true},
    {24, "getConfig", RequestDir::InOut, sizeof(ec_ioctl_config_t), master_request::getConfig, false},
    {25, "getConfigPdo", RequestDir::InOut, sizeof(ec_ioctl_config_pdo_t), master_request::getConfigPdo, false},
    {26, "getConfigPdoEntry", RequestDir::InOut, sizeof(ec_ioctl_config_pdo_entry_t),
     master_request::getConfigPdoEntry, false},
    {27, "getConfigSdo", RequestDir::InOut, sizeof(ec_ioctl_config_sdo_t), master_request::getConfigSdo, false},
    {28, "getConfigIdn", RequestDir::InOut, sizeof(ec_ioctl_config_idn_t), master_request::getConfigIdn, false},
    {29, "getEoeHandler", RequestDir::InOut, sizeof(ec_ioctl_eoe_handler_t), master_request::getEoeHandler, false},
};

/// The entry of a request value, or nullptr for a value the module does not know.
inline const MasterRequestInfo *findMasterRequest(unsigned long value)
{
    // A plain scan in table order is enough for thirty entries.
    for (const MasterRequestInfo &info : kMasterRequests) {
        // Compares the full value, not just the number, so a request with a known number but
        // another record size or direction is not found. On a 64-bit build 0xc018a40e, the 32-bit
        // sdoUpload, gives nullptr.
        if (info.value == value)
            return &info;
    }
    // Callers must test for this before using the entry. A pointer that is not null refers to the
    // static table, stays valid for the whole run and must not be freed.
    return nullptr;
}
