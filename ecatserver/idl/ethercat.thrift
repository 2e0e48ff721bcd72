// ethercat: the remote interface of ecatserver, the EtherCAT bus service of the operator panel.
//
// Wire rules every record here keeps:
//   * field ids run 1..N in declaration order, without gaps (master_info alone has no id 28);
//   * no field is `optional` and none has a default value; only the two PDO share records have
//     `required` fields;
//   * repeated items are fixed slots, never lists: a container repeats one record type N times,
//     named by a stem and the slot number 0..N-1 with ids 1..N, and every slot is written on every
//     transfer; a count in an enclosing record (or in slot 0) says how many slots carry data;
//   * unsigned quantities of the EtherCAT master travel in the signed field of the same width
//     with their bits unchanged (an index of 0x8000 arrives as -32768 in an i16).
// Each record is declared after the records it contains. No namespace: the generated types are
// global, and the Python package is named after this file.

// ---------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------

enum slave_port_desc {
  PORT_NOT_IMPLEMENTED = 0,
  PORT_NOT_CONFIGURED = 1,
  PORT_EBUS = 2,
  PORT_MII = 3
}

enum slave_dc_range {
  DC_32 = 0,
  DC_64 = 1
}

// ---------------------------------------------------------------------------
// Slaves (slaveinfo_each, slaveinfo_a)
// ---------------------------------------------------------------------------

// CoE capabilities: one yes/no byte per bit of the master's coe_details.
struct COE_details {
  1: byte enable_sdo
  2: byte enable_sdo_info
  3: byte enable_pdo_assign
  4: byte enable_pdo_configuration
  5: byte enable_upload_at_startup
  6: byte enable_sdo_complete_access
}

// General flags: bits 0 and 1 of the master's general_flags.
struct Flags {
  1: byte enable_safeop
  2: byte enable_not_lrw
}

struct slave_port_link {
  1: byte link_up
  2: byte loop_closed
  3: byte signal_detected
}

// receive_time is the master's unsigned 32-bit time, zero-extended; delay_to_next_dc its low 16 bits.
struct Ports {
  1: slave_port_desc desc
  2: slave_port_link link
  3: i64 receive_time
  4: i16 next_slave
  5: i16 delay_to_next_dc
}

// One slave. al_state is "INIT", "PREOP", "SAFEOP", "OP" or "UNKNOWN" in a filled slot,
// empty in a slot without a slave.
struct slaveinfo {
  1: i16 position
  2: i32 device_index
  3: i32 vendor_id
  4: i32 product_code
  5: i32 revision_number
  6: i32 serial_number
  7: i16 slave_alias
  8: i16 boot_rx_mailbox_offset
  9: i16 boot_rx_mailbox_size
  10: i16 boot_tx_mailbox_offset
  11: i16 boot_tx_mailbox_size
  12: i16 std_rx_mailbox_offset
  13: i16 std_rx_mailbox_size
  14: i16 std_tx_mailbox_offset
  15: i16 std_tx_mailbox_size
  16: i16 mailbox_protocols
  17: byte has_general_category
  18: COE_details coe_details
  19: Flags flags
  20: i16 current_on_ebus
  21: Ports port0
  22: Ports port1
  23: Ports port2
  24: Ports port3
  25: byte fmmu_bit
  26: byte dc_supported
  27: slave_dc_range dc_range
  28: byte has_dc_system_time
  29: i32 transmission_delay
  30: string al_state
  31: byte error_flag
  32: byte sync_count
  33: i16 sdo_count
  34: i32 sii_nwords
  35: string group
  36: string image
  37: string order
  38: string name
  39: i32 master_index
}

// 50 slaves; the number of filled slots comes from slavenum.
struct slaveinfo_all {
  1: slaveinfo slave0
  2: slaveinfo slave1
  3: slaveinfo slave2
  4: slaveinfo slave3
  5: slaveinfo slave4
  6: slaveinfo slave5
  7: slaveinfo slave6
  8: slaveinfo slave7
  9: slaveinfo slave8
  10: slaveinfo slave9
  11: slaveinfo slave10
  12: slaveinfo slave11
  13: slaveinfo slave12
  14: slaveinfo slave13
  15: slaveinfo slave14
  16: slaveinfo slave15
  17: slaveinfo slave16
  18: slaveinfo slave17
  19: slaveinfo slave18
  20: slaveinfo slave19
  21: slaveinfo slave20
  22: slaveinfo slave21
  23: slaveinfo slave22
  24: slaveinfo slave23
  25: slaveinfo slave24
  26: slaveinfo slave25
  27: slaveinfo slave26
  28: slaveinfo slave27
  29: slaveinfo slave28
  30: slaveinfo slave29
  31: slaveinfo slave30
  32: slaveinfo slave31
  33: slaveinfo slave32
  34: slaveinfo slave33
  35: slaveinfo slave34
  36: slaveinfo slave35
  37: slaveinfo slave36
  38: slaveinfo slave37
  39: slaveinfo slave38
  40: slaveinfo slave39
  41: slaveinfo slave40
  42: slaveinfo slave41
  43: slaveinfo slave42
  44: slaveinfo slave43
  45: slaveinfo slave44
  46: slaveinfo slave45
  47: slaveinfo slave46
  48: slaveinfo slave47
  49: slaveinfo slave48
  50: slaveinfo slave49
}

// ---------------------------------------------------------------------------
// Slave configurations (configinfo_each, configinfo_a)
// ---------------------------------------------------------------------------

// One entry mapped into a PDO.
struct th_pdo_entry {
  1: i16 entry_index
  2: byte entry_subindex
  3: byte entry_bit_length
}

// The 32 entry slots of one PDO; the enclosing pdo_entry_count says how many are used.
struct PDO_ENTRY {
  1: th_pdo_entry entry0
  2: th_pdo_entry entry1
  3: th_pdo_entry entry2
  4: th_pdo_entry entry3
  5: th_pdo_entry entry4
  6: th_pdo_entry entry5
  7: th_pdo_entry entry6
  8: th_pdo_entry entry7
  9: th_pdo_entry entry8
  10: th_pdo_entry entry9
  11: th_pdo_entry entry10
  12: th_pdo_entry entry11
  13: th_pdo_entry entry12
  14: th_pdo_entry entry13
  15: th_pdo_entry entry14
  16: th_pdo_entry entry15
  17: th_pdo_entry entry16
  18: th_pdo_entry entry17
  19: th_pdo_entry entry18
  20: th_pdo_entry entry19
  21: th_pdo_entry entry20
  22: th_pdo_entry entry21
  23: th_pdo_entry entry22
  24: th_pdo_entry entry23
  25: th_pdo_entry entry24
  26: th_pdo_entry entry25
  27: th_pdo_entry entry26
  28: th_pdo_entry entry27
  29: th_pdo_entry entry28
  30: th_pdo_entry entry29
  31: th_pdo_entry entry30
  32: th_pdo_entry entry31
}

// One PDO assigned to a configured sync manager.
struct th_syncs_pdo {
  1: i16 pdo_index
  2: byte pdo_entry_count
  3: PDO_ENTRY entry
}

// The 16 PDO slots of one configured sync manager.
struct SYNCS_PDO {
  1: th_syncs_pdo pdo0
  2: th_syncs_pdo pdo1
  3: th_syncs_pdo pdo2
  4: th_syncs_pdo pdo3
  5: th_syncs_pdo pdo4
  6: th_syncs_pdo pdo5
  7: th_syncs_pdo pdo6
  8: th_syncs_pdo pdo7
  9: th_syncs_pdo pdo8
  10: th_syncs_pdo pdo9
  11: th_syncs_pdo pdo10
  12: th_syncs_pdo pdo11
  13: th_syncs_pdo pdo12
  14: th_syncs_pdo pdo13
  15: th_syncs_pdo pdo14
  16: th_syncs_pdo pdo15
}

// One configured sync manager; dir is 1 for inputs.
struct th_myconfig_info_pdo {
  1: byte sm
  2: byte dir
  3: byte watchdog_mode
  4: i32 pdo_count
  5: SYNCS_PDO pdo
}

// Slot s describes sync manager s.
struct SYNCS {
  1: th_myconfig_info_pdo syncs0
  2: th_myconfig_info_pdo syncs1
  3: th_myconfig_info_pdo syncs2
  4: th_myconfig_info_pdo syncs3
  5: th_myconfig_info_pdo syncs4
  6: th_myconfig_info_pdo syncs5
  7: th_myconfig_info_pdo syncs6
  8: th_myconfig_info_pdo syncs7
  9: th_myconfig_info_pdo syncs8
  10: th_myconfig_info_pdo syncs9
  11: th_myconfig_info_pdo syncs10
  12: th_myconfig_info_pdo syncs11
  13: th_myconfig_info_pdo syncs12
  14: th_myconfig_info_pdo syncs13
  15: th_myconfig_info_pdo syncs14
  16: th_myconfig_info_pdo syncs15
}

// One slave configuration. attached_slave_al_state is -1 without an attached slave; num (the number of
// configurations found) is set in config0 and in the configinfo_a answer.
struct configinfo {
  1: i16 slave_alias
  2: i16 position
  3: i32 vendor_id
  4: i32 product_code
  5: byte attached_slave_al_state
  6: i16 watchdog_divider
  7: i16 watchdog_intervals
  8: SYNCS syncs
  9: i32 sdo_count
  10: i32 idn_count
  11: i32 slave_position
  12: i16 dc_assign_activate
  13: i32 cycle_time0
  14: i32 cycle_time1
  15: i32 shift_time0
  16: i32 shift_time1
  17: i32 num
}

// 50 configurations; config0.num says how many slots are filled.
struct configinfo_all {
  1: configinfo config0
  2: configinfo config1
  3: configinfo config2
  4: configinfo config3
  5: configinfo config4
  6: configinfo config5
  7: configinfo config6
  8: configinfo config7
  9: configinfo config8
  10: configinfo config9
  11: configinfo config10
  12: configinfo config11
  13: configinfo config12
  14: configinfo config13
  15: configinfo config14
  16: configinfo config15
  17: configinfo config16
  18: configinfo config17
  19: configinfo config18
  20: configinfo config19
  21: configinfo config20
  22: configinfo config21
  23: configinfo config22
  24: configinfo config23
  25: configinfo config24
  26: configinfo config25
  27: configinfo config26
  28: configinfo config27
  29: configinfo config28
  30: configinfo config29
  31: configinfo config30
  32: configinfo config31
  33: configinfo config32
  34: configinfo config33
  35: configinfo config34
  36: configinfo config35
  37: configinfo config36
  38: configinfo config37
  39: configinfo config38
  40: configinfo config39
  41: configinfo config40
  42: configinfo config41
  43: configinfo config42
  44: configinfo config43
  45: configinfo config44
  46: configinfo config45
  47: configinfo config46
  48: configinfo config47
  49: configinfo config48
  50: configinfo config49
}

// ---------------------------------------------------------------------------
// Domains (domainsinfo_each, domainsinfo_a)
// ---------------------------------------------------------------------------

// The first 16 bytes of an FMMU's window of process data, one byte (0..255) a slot.
struct FMMU_data {
  1: i32 data0
  2: i32 data1
  3: i32 data2
  4: i32 data3
  5: i32 data4
  6: i32 data5
  7: i32 data6
  8: i32 data7
  9: i32 data8
  10: i32 data9
  11: i32 data10
  12: i32 data11
  13: i32 data12
  14: i32 data13
  15: i32 data14
  16: i32 data15
}

// One FMMU of a domain; fmmu_dir is 1 for inputs.
struct th_fmmu_info_st {
  1: i16 fmmu_slave_config_alias
  2: i16 fmmu_slave_config_position
  3: byte fmmu_sync_index
  4: byte fmmu_dir
  5: i32 fmmu_logical_address
  6: i32 fmmu_data_size
  7: FMMU_data data
}

// The FMMU table of one domain; domain_fmmu_count says how many slots are used.
struct FMMU_info_st {
  1: th_fmmu_info_st fmmu_info0
  2: th_fmmu_info_st fmmu_info1
  3: th_fmmu_info_st fmmu_info2
  4: th_fmmu_info_st fmmu_info3
  5: th_fmmu_info_st fmmu_info4
  6: th_fmmu_info_st fmmu_info5
  7: th_fmmu_info_st fmmu_info6
  8: th_fmmu_info_st fmmu_info7
  9: th_fmmu_info_st fmmu_info8
  10: th_fmmu_info_st fmmu_info9
  11: th_fmmu_info_st fmmu_info10
  12: th_fmmu_info_st fmmu_info11
  13: th_fmmu_info_st fmmu_info12
  14: th_fmmu_info_st fmmu_info13
  15: th_fmmu_info_st fmmu_info14
  16: th_fmmu_info_st fmmu_info15
  17: th_fmmu_info_st fmmu_info16
  18: th_fmmu_info_st fmmu_info17
  19: th_fmmu_info_st fmmu_info18
  20: th_fmmu_info_st fmmu_info19
  21: th_fmmu_info_st fmmu_info20
  22: th_fmmu_info_st fmmu_info21
  23: th_fmmu_info_st fmmu_info22
  24: th_fmmu_info_st fmmu_info23
  25: th_fmmu_info_st fmmu_info24
  26: th_fmmu_info_st fmmu_info25
  27: th_fmmu_info_st fmmu_info26
  28: th_fmmu_info_st fmmu_info27
  29: th_fmmu_info_st fmmu_info28
  30: th_fmmu_info_st fmmu_info29
  31: th_fmmu_info_st fmmu_info30
  32: th_fmmu_info_st fmmu_info31
  33: th_fmmu_info_st fmmu_info32
  34: th_fmmu_info_st fmmu_info33
  35: th_fmmu_info_st fmmu_info34
  36: th_fmmu_info_st fmmu_info35
  37: th_fmmu_info_st fmmu_info36
  38: th_fmmu_info_st fmmu_info37
  39: th_fmmu_info_st fmmu_info38
  40: th_fmmu_info_st fmmu_info39
  41: th_fmmu_info_st fmmu_info40
  42: th_fmmu_info_st fmmu_info41
  43: th_fmmu_info_st fmmu_info42
  44: th_fmmu_info_st fmmu_info43
  45: th_fmmu_info_st fmmu_info44
  46: th_fmmu_info_st fmmu_info45
  47: th_fmmu_info_st fmmu_info46
  48: th_fmmu_info_st fmmu_info47
  49: th_fmmu_info_st fmmu_info48
  50: th_fmmu_info_st fmmu_info49
}

// One domain of a master.
struct domaininfo {
  1: i32 domain_index
  2: i32 domain_logical_base_address
  3: i32 domain_mydata_size
  4: i16 domain_expected_working_counter
  5: i16 domain_working_counter
  6: i32 domain_data_size
  7: i32 domain_fmmu_count
  8: FMMU_info_st fmmuinfo
  9: i32 num
}

// 10 domains; domain0.num says how many slots are filled.
struct domaininfo_all {
  1: domaininfo domain0
  2: domaininfo domain1
  3: domaininfo domain2
  4: domaininfo domain3
  5: domaininfo domain4
  6: domaininfo domain5
  7: domaininfo domain6
  8: domaininfo domain7
  9: domaininfo domain8
  10: domaininfo domain9
}

// ---------------------------------------------------------------------------
// SDO and register access requests: every field is text in the tool's command-line notation
// ---------------------------------------------------------------------------

struct DownLoadinfo {
  1: string slave_position
  2: string data_type
  3: string sdo_index
  4: string sdo_subindex
  5: string value
  6: string master_index
}

struct UpLoadinfo {
  1: string slave_position
  2: string data_type
  3: string sdo_index
  4: string sdo_subindex
  5: string master_index
}

struct Write_Reg {
  1: string slave_position
  2: string data_type
  3: string reg_address
  4: string value
  5: string master_index
}

struct Read_Reg {
  1: string slave_position
  2: string data_type
  3: string reg_address
  4: string master_index
}

// ---------------------------------------------------------------------------
// Master (masterinfo)
// ---------------------------------------------------------------------------

// One address byte (0..255) a field.
struct MAC_address {
  1: i16 devices_mac_address0
  2: i16 devices_mac_address1
  3: i16 devices_mac_address2
  4: i16 devices_mac_address3
  5: i16 devices_mac_address4
  6: i16 devices_mac_address5
}

// Rates of the master's three windows, field n for window n: frame rates in thousandths of a
// frame per second, byte rates in bytes per second, Frame_loss in whole percent.

struct Devices_tx_frame_rates {
  1: i32 devices_tx_frame_rates0
  2: i32 devices_tx_frame_rates1
  3: i32 devices_tx_frame_rates2
}

struct Devices_rx_frame_rates {
  1: i32 devices_rx_frame_rates0
  2: i32 devices_rx_frame_rates1
  3: i32 devices_rx_frame_rates2
}

struct Devices_tx_byte_rates {
  1: i32 devices_tx_byte_rates0
  2: i32 devices_tx_byte_rates1
  3: i32 devices_tx_byte_rates2
}

struct Devices_rx_byte_rates {
  1: i32 devices_rx_byte_rates0
  2: i32 devices_rx_byte_rates1
  3: i32 devices_rx_byte_rates2
}

struct Tx_frame_rates {
  1: i32 tx_frame_rates0
  2: i32 tx_frame_rates1
  3: i32 tx_frame_rates2
}

struct Rx_frame_rates {
  1: i32 rx_frame_rates0
  2: i32 rx_frame_rates1
  3: i32 rx_frame_rates2
}

struct Tx_byte_rates {
  1: i32 tx_byte_rates0
  2: i32 tx_byte_rates1
  3: i32 tx_byte_rates2
}

struct Rx_byte_rates {
  1: i32 rx_byte_rates0
  2: i32 rx_byte_rates1
  3: i32 rx_byte_rates2
}

struct Loss_rates {
  1: i32 loss_rates0
  2: i32 loss_rates1
  3: i32 loss_rates2
}

struct Frame_loss {
  1: byte frame_loss0
  2: byte frame_loss1
  3: byte frame_loss2
}

// One master. Id 28 is not used.
struct master_info {
  1: i32 slave_count
  2: byte phase
  3: byte active
  4: byte devices_master_index
  5: byte devices_device_main
  6: MAC_address devices_mac_address
  7: byte devices_attached
  8: byte devices_link_state
  9: i64 devices_tx_count
  10: i64 devices_rx_count
  11: i64 devices_tx_bytes
  12: i64 devices_rx_bytes
  13: i64 devices_tx_errors
  14: Devices_tx_frame_rates devices_tx_frame_rates
  15: Devices_rx_frame_rates devices_rx_frame_rates
  16: Devices_tx_byte_rates devices_tx_byte_rates
  17: Devices_rx_byte_rates devices_rx_byte_rates
  18: i64 tx_count
  19: i64 rx_count
  20: i64 tx_bytes
  21: i64 rx_bytes
  22: Tx_frame_rates tx_frame_rates
  23: Rx_frame_rates rx_frame_rates
  24: Tx_byte_rates tx_byte_rates
  25: Rx_byte_rates rx_byte_rates
  26: Loss_rates loss_rates
  27: Frame_loss frame_loss
  29: i64 app_time
  30: i64 dc_ref_time
  31: i64 ref_clock
}

// ---------------------------------------------------------------------------
// PDO mapping (pdoinfo_each, pdoinfo_a)
// ---------------------------------------------------------------------------

// One PDO of a sync manager; pdo_txrx is 1 for an RxPDO (the master writes it).
struct syncspdo {
  1: byte pdo_txrx
  2: i32 pdo_index
  3: byte pdo_entry_count
  4: PDO_ENTRY entry
}

// The 16 PDO slots of one sync manager.
struct th_syncspdos {
  1: syncspdo syncspdo0
  2: syncspdo syncspdo1
  3: syncspdo syncspdo2
  4: syncspdo syncspdo3
  5: syncspdo syncspdo4
  6: syncspdo syncspdo5
  7: syncspdo syncspdo6
  8: syncspdo syncspdo7
  9: syncspdo syncspdo8
  10: syncspdo syncspdo9
  11: syncspdo syncspdo10
  12: syncspdo syncspdo11
  13: syncspdo syncspdo12
  14: syncspdo syncspdo13
  15: syncspdo syncspdo14
  16: syncspdo syncspdo15
}

// One sync manager of a slave.
struct th_slavesync {
  1: i32 physical_start_address
  2: i32 default_size
  3: i32 control_register
  4: byte enable
  5: i32 pdo_count
  6: th_syncspdos syncspdo
}

// The 8 sync manager slots of one slave.
struct th_slavesyncs {
  1: th_slavesync th_slavesync0
  2: th_slavesync th_slavesync1
  3: th_slavesync th_slavesync2
  4: th_slavesync th_slavesync3
  5: th_slavesync th_slavesync4
  6: th_slavesync th_slavesync5
  7: th_slavesync th_slavesync6
  8: th_slavesync th_slavesync7
}

// One slave; slave_position holds the low 8 bits of the ring position.
struct pdo_info {
  1: byte master_index
  2: byte slave_position
  3: i16 sync_count
  4: th_slavesyncs slavesyncs
  5: i32 num
}

// 50 slaves; pdoinfo0.num says how many slots are filled.
struct pdoinfo_all {
  1: pdo_info pdoinfo0
  2: pdo_info pdoinfo1
  3: pdo_info pdoinfo2
  4: pdo_info pdoinfo3
  5: pdo_info pdoinfo4
  6: pdo_info pdoinfo5
  7: pdo_info pdoinfo6
  8: pdo_info pdoinfo7
  9: pdo_info pdoinfo8
  10: pdo_info pdoinfo9
  11: pdo_info pdoinfo10
  12: pdo_info pdoinfo11
  13: pdo_info pdoinfo12
  14: pdo_info pdoinfo13
  15: pdo_info pdoinfo14
  16: pdo_info pdoinfo15
  17: pdo_info pdoinfo16
  18: pdo_info pdoinfo17
  19: pdo_info pdoinfo18
  20: pdo_info pdoinfo19
  21: pdo_info pdoinfo20
  22: pdo_info pdoinfo21
  23: pdo_info pdoinfo22
  24: pdo_info pdoinfo23
  25: pdo_info pdoinfo24
  26: pdo_info pdoinfo25
  27: pdo_info pdoinfo26
  28: pdo_info pdoinfo27
  29: pdo_info pdoinfo28
  30: pdo_info pdoinfo29
  31: pdo_info pdoinfo30
  32: pdo_info pdoinfo31
  33: pdo_info pdoinfo32
  34: pdo_info pdoinfo33
  35: pdo_info pdoinfo34
  36: pdo_info pdoinfo35
  37: pdo_info pdoinfo36
  38: pdo_info pdoinfo37
  39: pdo_info pdoinfo38
  40: pdo_info pdoinfo39
  41: pdo_info pdoinfo40
  42: pdo_info pdoinfo41
  43: pdo_info pdoinfo42
  44: pdo_info pdoinfo43
  45: pdo_info pdoinfo44
  46: pdo_info pdoinfo45
  47: pdo_info pdoinfo46
  48: pdo_info pdoinfo47
  49: pdo_info pdoinfo48
  50: pdo_info pdoinfo49
}

// ---------------------------------------------------------------------------
// SDO dictionaries (sdoinfo_each, sdoinfo_a)
// ---------------------------------------------------------------------------

// One entry of an object.
struct th_entry_st {
  1: i32 entry_sdo_entry_subindex
  2: byte read_access_PREOP
  3: byte write_access_PREOP
  4: byte read_access_SAFEOP
  5: byte write_access_SAFEOP
  6: byte read_access_OP
  7: byte write_access_OP
  8: i16 entry_data_type
  9: i16 entry_bit_length
}

// Entry slots by subindex 0..15.
struct th_mysdo_entry_st {
  1: th_entry_st th_entry0
  2: th_entry_st th_entry1
  3: th_entry_st th_entry2
  4: th_entry_st th_entry3
  5: th_entry_st th_entry4
  6: th_entry_st th_entry5
  7: th_entry_st th_entry6
  8: th_entry_st th_entry7
  9: th_entry_st th_entry8
  10: th_entry_st th_entry9
  11: th_entry_st th_entry10
  12: th_entry_st th_entry11
  13: th_entry_st th_entry12
  14: th_entry_st th_entry13
  15: th_entry_st th_entry14
  16: th_entry_st th_entry15
}

// One object of a dictionary.
struct slavesdo_st {
  1: i16 sdo_sdo_index
  2: i16 sdo_max_subindex
  3: th_mysdo_entry_st th_mysdo_entry
}

// The first 16 objects of a dictionary, in the master's order.
struct th_slavesdo_st {
  1: slavesdo_st th_slavesdo0
  2: slavesdo_st th_slavesdo1
  3: slavesdo_st th_slavesdo2
  4: slavesdo_st th_slavesdo3
  5: slavesdo_st th_slavesdo4
  6: slavesdo_st th_slavesdo5
  7: slavesdo_st th_slavesdo6
  8: slavesdo_st th_slavesdo7
  9: slavesdo_st th_slavesdo8
  10: slavesdo_st th_slavesdo9
  11: slavesdo_st th_slavesdo10
  12: slavesdo_st th_slavesdo11
  13: slavesdo_st th_slavesdo12
  14: slavesdo_st th_slavesdo13
  15: slavesdo_st th_slavesdo14
  16: slavesdo_st th_slavesdo15
}

// The dictionary of one slave.
struct sdo_info {
  1: byte master_index
  2: i16 slave_position
  3: i32 slave_sdo_count
  4: th_slavesdo_st th_slavesdo
  5: i32 num
}

// 50 slaves.
struct sdoinfo_all {
  1: sdo_info sdoinfo0
  2: sdo_info sdoinfo1
  3: sdo_info sdoinfo2
  4: sdo_info sdoinfo3
  5: sdo_info sdoinfo4
  6: sdo_info sdoinfo5
  7: sdo_info sdoinfo6
  8: sdo_info sdoinfo7
  9: sdo_info sdoinfo8
  10: sdo_info sdoinfo9
  11: sdo_info sdoinfo10
  12: sdo_info sdoinfo11
  13: sdo_info sdoinfo12
  14: sdo_info sdoinfo13
  15: sdo_info sdoinfo14
  16: sdo_info sdoinfo15
  17: sdo_info sdoinfo16
  18: sdo_info sdoinfo17
  19: sdo_info sdoinfo18
  20: sdo_info sdoinfo19
  21: sdo_info sdoinfo20
  22: sdo_info sdoinfo21
  23: sdo_info sdoinfo22
  24: sdo_info sdoinfo23
  25: sdo_info sdoinfo24
  26: sdo_info sdoinfo25
  27: sdo_info sdoinfo26
  28: sdo_info sdoinfo27
  29: sdo_info sdoinfo28
  30: sdo_info sdoinfo29
  31: sdo_info sdoinfo30
  32: sdo_info sdoinfo31
  33: sdo_info sdoinfo32
  34: sdo_info sdoinfo33
  35: sdo_info sdoinfo34
  36: sdo_info sdoinfo35
  37: sdo_info sdoinfo36
  38: sdo_info sdoinfo37
  39: sdo_info sdoinfo38
  40: sdo_info sdoinfo39
  41: sdo_info sdoinfo40
  42: sdo_info sdoinfo41
  43: sdo_info sdoinfo42
  44: sdo_info sdoinfo43
  45: sdo_info sdoinfo44
  46: sdo_info sdoinfo45
  47: sdo_info sdoinfo46
  48: sdo_info sdoinfo47
  49: sdo_info sdoinfo48
  50: sdo_info sdoinfo49
}

// ---------------------------------------------------------------------------
// Port error counters (get_crc_each, get_crc_a)
// ---------------------------------------------------------------------------

// One port: its three 8-bit error counters and the slave it leads to (1 for the previous position,
// 0 for the next, else the position).
struct port {
  1: i32 crc
  2: i32 phy
  3: i32 fwd
  4: i32 th_next
}

// Slot k is port k of the slave.
struct PORT {
  1: port port0
  2: port port1
  3: port port2
  4: port port3
}

// One slave.
struct CRC_port {
  1: PORT th_port
  2: string slave_name
  3: i32 num
}

// Slot k is the slave at position k.
struct crc_port_all {
  1: CRC_port crcport0
  2: CRC_port crcport1
  3: CRC_port crcport2
  4: CRC_port crcport3
  5: CRC_port crcport4
  6: CRC_port crcport5
  7: CRC_port crcport6
  8: CRC_port crcport7
  9: CRC_port crcport8
  10: CRC_port crcport9
  11: CRC_port crcport10
  12: CRC_port crcport11
  13: CRC_port crcport12
  14: CRC_port crcport13
  15: CRC_port crcport14
  16: CRC_port crcport15
  17: CRC_port crcport16
  18: CRC_port crcport17
  19: CRC_port crcport18
  20: CRC_port crcport19
  21: CRC_port crcport20
  22: CRC_port crcport21
  23: CRC_port crcport22
  24: CRC_port crcport23
  25: CRC_port crcport24
  26: CRC_port crcport25
  27: CRC_port crcport26
  28: CRC_port crcport27
  29: CRC_port crcport28
  30: CRC_port crcport29
  31: CRC_port crcport30
  32: CRC_port crcport31
  33: CRC_port crcport32
  34: CRC_port crcport33
  35: CRC_port crcport34
  36: CRC_port crcport35
  37: CRC_port crcport36
  38: CRC_port crcport37
  39: CRC_port crcport38
  40: CRC_port crcport39
  41: CRC_port crcport40
  42: CRC_port crcport41
  43: CRC_port crcport42
  44: CRC_port crcport43
  45: CRC_port crcport44
  46: CRC_port crcport45
  47: CRC_port crcport46
  48: CRC_port crcport47
  49: CRC_port crcport48
  50: CRC_port crcport49
}

// ---------------------------------------------------------------------------
// Slave state, FoE and SII requests
// ---------------------------------------------------------------------------

struct slavestate {
  1: string master_index
  2: string slave_position
  3: string request_states
}

struct WriteFoe {
  1: string master_index
  2: string slave_position
  3: string file_name
  4: string file_password
}

struct SiiXml {
  1: string master_index
  2: string slave_position
  3: string file_name
}

// ---------------------------------------------------------------------------
// PDO share table
// ---------------------------------------------------------------------------

// One entry of the share table: its key (master, slave, index, subindex) and its value.
struct pdo_entry_lcec_read_t {
  1: required byte master_index
  2: required i16 slave_position
  3: required i16 pdo_index
  4: required byte pdo_subindex
  5: required i32 data
}

// A key and the value to write (data is used by the write and force methods only).
struct pdo_entry_lcec_write_t {
  1: required byte master_index
  2: i16 slave_position
  3: i16 pdo_index
  4: byte pdo_subindex
  5: i32 data
}

// ---------------------------------------------------------------------------
// Service
// ---------------------------------------------------------------------------

// An _each method answers every entry of a listing, an _a method the entry at position slaveindex of
// the master selected by masterindex (the default record when there is none). A failing command
// reaches the client as an application exception carrying the command's message.
service ethercat {
  slaveinfo_all slaveinfo_each()
  slaveinfo slaveinfo_a(1: string masterindex, 2: byte slaveindex)
  configinfo_all configinfo_each()
  configinfo configinfo_a(1: string masterindex, 2: byte slaveindex)
  domaininfo_all domainsinfo_each()
  domaininfo domainsinfo_a(1: string masterindex, 2: byte slaveindex)
  i32 slavenum()
  i32 masternum()
  void download_sdo(1: DownLoadinfo downloadinfo)
  i64 upload_sdo_i(1: UpLoadinfo uploadinfo)
  double upload_sdo_d(1: UpLoadinfo uploadinfo)
  void write_reg(1: Write_Reg writereg)
  i64 read_reg_i(1: Read_Reg readreg)
  double read_reg_d(1: Read_Reg readreg)
  string master_version()
  master_info masterinfo(1: string masterindex)
  pdoinfo_all pdoinfo_each()
  pdo_info pdoinfo_a(1: string masterindex, 2: byte slaveindex)
  sdoinfo_all sdoinfo_each()
  sdo_info sdoinfo_a(1: string masterindex, 2: byte slaveindex)
  crc_port_all get_crc_each()
  CRC_port get_crc_a(1: string masterindex, 2: byte slaveindex)
  void reset_crc()
  void slave_state_change(1: slavestate slave_state)
  i32 slavenum_a(1: string masterindex)
  i32 th_foe_write(1: WriteFoe write_foe)
  i32 th_sii_write(1: SiiXml sii_xml)
  i32 th_sii_read(1: SiiXml sii_xml)
  pdo_entry_lcec_read_t th_pdo_lcec_read_one(1: pdo_entry_lcec_read_t pdo_read_data)
  list<pdo_entry_lcec_read_t> th_pdo_lcec_read()
  i32 th_pdo_lcec_write(1: pdo_entry_lcec_write_t pdo_entry_write_data)
  i32 th_pdo_lcec_write_force(1: pdo_entry_lcec_write_t pdo_entry_write_data)
  i32 th_pdo_lcec_write_release(1: pdo_entry_lcec_write_t pdo_entry_write_data)
  byte th_pdo_lcec_get_write_cmd(1: pdo_entry_lcec_write_t pdo_entry_write_data)
  byte th_pdo_lcec_write_release_all()
}
