// Encoding and decoding of the ethercat records (binary protocol).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>

#include "ethercat_types.h"
#include "record_codec.h"

namespace {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::protocol::TType;
using namespace thrift_testing;
using namespace std::string_literals;

// Members have the width of their wire type; enumerations their enum type; records with only
// required fields have no set flags.
static_assert(std::is_same_v<decltype(slaveinfo::has_general_category), int8_t>);
static_assert(std::is_same_v<decltype(slaveinfo::position), int16_t>);
static_assert(std::is_same_v<decltype(slaveinfo::dc_range), slave_dc_range::type>);
static_assert(std::is_same_v<decltype(Ports::desc), slave_port_desc::type>);
static_assert(std::is_same_v<decltype(Ports::receive_time), int64_t>);
// The same member name has two widths. A pdo_index of 0xA000 stays 40960 in a syncspdo, but reads
// as -24576 in a th_syncs_pdo, so values moved between the two need care with the sign.
static_assert(std::is_same_v<decltype(syncspdo::pdo_index), int32_t>);
static_assert(std::is_same_v<decltype(th_syncs_pdo::pdo_index), int16_t>);
static_assert(std::is_same_v<decltype(master_info::frame_loss), Frame_loss>);
static_assert(std::is_same_v<decltype(Frame_loss::frame_loss0), int8_t>);
static_assert(std::is_same_v<decltype(FMMU_data::data15), int32_t>);

// Answer for a record without an __isset member. The partial specialization below wins when the
// expression on __isset compiles; otherwise substitution fails quietly and this one is left.
template <class R, class = void>
struct has_isset : std::false_type {};
template <class R>
struct has_isset<R, std::void_t<decltype(std::declval<R>().__isset)>> : std::true_type {};
// A record whose fields are all required has nothing for a flag to tell: a read that lacks one of
// them throws. The write record has fields that may be absent, so it carries flags.
static_assert(!has_isset<pdo_entry_lcec_read_t>::value);
static_assert(has_isset<pdo_entry_lcec_write_t>::value);

// The large containers take megabytes: they live on the heap, never on the test's stack.
template <class R>
size_t default_size() { return encode(*std::make_unique<R>()).size(); }

// The ids of the top-level fields of an encoded struct, in the order they were written.
std::vector<int> field_ids(const std::string& bytes) {
  // Walks the raw protocol instead of a generated read, which would hide the order and drop ids it
  // does not know. The bytes must hold a whole struct: without its stop byte the loop reads on
  // past the end and the transport throws.
  TBinaryProtocol in(buffer_of(bytes));
  std::string name;
  TType type;
  int16_t id;
  std::vector<int> ids;
  in.readStructBegin(name);
  // The same call stands in the start and the step of the loop, so the type is tested before the
  // id is used. A stop carries no id, and none is recorded for it.
  for (in.readFieldBegin(name, type, id); type != apache::thrift::protocol::T_STOP;
       in.readFieldBegin(name, type, id)) {
    ids.push_back(id);
    // Moves past the value, nested structs included, so ids inside a nested struct never appear in
    // the result. Without it the next header would be read from the middle of this value.
    in.skip(type);
    in.readFieldEnd();
  }
  return ids;
}

// Gives 1, 2, 3 for 3 and an empty list for 0.
std::vector<int> ids_from_1_to(int last) {
  std::vector<int> ids;
  for (int id = 1; id <= last; ++id) ids.push_back(id);
  return ids;
}

// ---------------------------------------------------------------------------------------------
// Sizes: every field and every slot is always written, so only strings change a record's size.

TEST(EcatRecords, DefaultRecordsEncodeToTheirFixedSizes) {
  struct Case { const char* record; size_t actual; size_t expected; };
  // A field costs 3 bytes of header (type and id) plus its value, and a struct ends in 1 stop
  // byte. A port is 4 * (3 + 4) + 1 = 29, a PORT 4 * (3 + 29) + 1 = 129, and a configinfo_all 50 *
  // (3 + 144152) + 1 = 7207751. A changed inner record therefore shifts the size of every record
  // that contains it.
  const Case cases[] = {
      // configurations
      {"th_pdo_entry", default_size<th_pdo_entry>(), 14},
      {"PDO_ENTRY", default_size<PDO_ENTRY>(), 545},
      {"th_syncs_pdo", default_size<th_syncs_pdo>(), 558},
      {"SYNCS_PDO", default_size<SYNCS_PDO>(), 8977},
      {"th_myconfig_info_pdo", default_size<th_myconfig_info_pdo>(), 9000},
      {"SYNCS", default_size<SYNCS>(), 144049},
      {"configinfo", default_size<configinfo>(), 144152},
      {"configinfo_all", default_size<configinfo_all>(), 7207751},
      // slaves
      {"COE_details", default_size<COE_details>(), 25},
      {"Flags", default_size<Flags>(), 9},
      {"slave_port_link", default_size<slave_port_link>(), 13},
      {"Ports", default_size<Ports>(), 45},
      {"slaveinfo", default_size<slaveinfo>(), 420},
      {"slaveinfo_all", default_size<slaveinfo_all>(), 21151},
      // domains
      {"FMMU_data", default_size<FMMU_data>(), 113},
      {"th_fmmu_info_st", default_size<th_fmmu_info_st>(), 149},
      {"FMMU_info_st", default_size<FMMU_info_st>(), 7601},
      {"domaininfo", default_size<domaininfo>(), 7657},
      {"domaininfo_all", default_size<domaininfo_all>(), 76601},
      // master
      {"MAC_address", default_size<MAC_address>(), 31},
      {"Devices_tx_frame_rates", default_size<Devices_tx_frame_rates>(), 22},
      {"Loss_rates", default_size<Loss_rates>(), 22},
      {"Frame_loss", default_size<Frame_loss>(), 13},
      {"master_info", default_size<master_info>(), 439},
      // PDO mapping
      {"syncspdo", default_size<syncspdo>(), 564},
      {"th_syncspdos", default_size<th_syncspdos>(), 9073},
      {"th_slavesync", default_size<th_slavesync>(), 9109},
      {"th_slavesyncs", default_size<th_slavesyncs>(), 72897},
      {"pdo_info", default_size<pdo_info>(), 72921},
      {"pdoinfo_all", default_size<pdoinfo_all>(), 3646201},
      // SDO dictionaries
      {"th_entry_st", default_size<th_entry_st>(), 42},
      {"th_mysdo_entry_st", default_size<th_mysdo_entry_st>(), 721},
      {"slavesdo_st", default_size<slavesdo_st>(), 735},
      {"th_slavesdo_st", default_size<th_slavesdo_st>(), 11809},
      {"sdo_info", default_size<sdo_info>(), 11836},
      {"sdoinfo_all", default_size<sdoinfo_all>(), 591951},
      // port error counters
      {"port", default_size<port>(), 29},
      {"PORT", default_size<PORT>(), 129},
      {"CRC_port", default_size<CRC_port>(), 147},
      {"crc_port_all", default_size<crc_port_all>(), 7501},
      // requests
      {"pdo_entry_lcec_read_t", default_size<pdo_entry_lcec_read_t>(), 26},
      {"slavestate", default_size<slavestate>(), 22},
  };
  // EXPECT rather than ASSERT, so one run lists each record whose size moved, inner and outer ones
  // alike.
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.record;
}

TEST(EcatRecords, StringsAddTheirLengthAndNothingElse) {
  auto all = std::make_unique<crc_port_all>();
  // Three names of 11 characters in the first, a middle and the last slot account for the 3 * 11
  // bytes expected below.
  for (CRC_port* slot : {&all->crcport0, &all->crcport17, &all->crcport49}) slot->slave_name = "EK1100 0123";
  // A number takes its full width whatever its value, so 255 in place of 0 must not show in the
  // size.
  all->crcport3.th_port.port2.crc = 255;
  EXPECT_EQ(encode(*all).size(), 7501u + 3 * 11);

  slaveinfo slave;
  slave.al_state = "SAFEOP";
  slave.name = "EL2008 8K. Dig. Ausgang 24V, 0.5A";
  // The value is above the int32_t maximum. The cast keeps the 32 bits, which still take 4 bytes
  // on the wire.
  slave.vendor_id = static_cast<int32_t>(0x80000002u);
  EXPECT_EQ(encode(slave).size(), 420u + 6 + slave.name.size());
}

TEST(EcatRecords, EveryCrcSlotWithAnElevenCharacterNameTakes8051Bytes) {
  // Filled through the generated setters, slot by slot, from the decoded default record.
  auto all = std::make_unique<crc_port_all>();
  // Decoding a default record into the fresh one raises the flags of all slots first; the names
  // are then assigned to a record in the state a reader would have.
  decode_into(*all, encode(crc_port_all()));
  CRC_port named;
  named.__set_slave_name("EL1008 0001");
  // The slots are separate members, not an array, so a loop over them needs this list of
  // addresses. A slot left out would make the size below 11 bytes too small.
  for (CRC_port* slot : {&all->crcport0, &all->crcport1, &all->crcport2, &all->crcport3, &all->crcport4,
                         &all->crcport5, &all->crcport6, &all->crcport7, &all->crcport8, &all->crcport9,
                         &all->crcport10, &all->crcport11, &all->crcport12, &all->crcport13, &all->crcport14,
                         &all->crcport15, &all->crcport16, &all->crcport17, &all->crcport18, &all->crcport19,
                         &all->crcport20, &all->crcport21, &all->crcport22, &all->crcport23, &all->crcport24,
                         &all->crcport25, &all->crcport26, &all->crcport27, &all->crcport28, &all->crcport29,
                         &all->crcport30, &all->crcport31, &all->crcport32, &all->crcport33, &all->crcport34,
                         &all->crcport35, &all->crcport36, &all->crcport37, &all->crcport38, &all->crcport39,
                         &all->crcport40, &all->crcport41, &all->crcport42, &all->crcport43, &all->crcport44,
                         &all->crcport45, &all->crcport46, &all->crcport47, &all->crcport48, &all->crcport49})
    slot->slave_name = named.slave_name;
  const std::string bytes = encode(*all);
  // 7501 bytes for the default record plus 50 names of 11 characters: 7501 + 550 = 8051.
  EXPECT_EQ(bytes.size(), 8051u);
  auto back = std::make_unique<crc_port_all>();
  decode_into(*back, bytes);
  EXPECT_EQ(*back, *all);
  EXPECT_EQ(raised_flags(*back, 50), 50);
  EXPECT_EQ(raised_flags(back->crcport31, 3), 3);
}

TEST(EcatRecords, FieldsGoOutInIdOrderWithTheirSlotIds) {
  std::vector<int> master_ids = ids_from_1_to(31);
  // Index 27 holds id 28, because the list starts with id 1 at index 0. That leaves 30 ids, the
  // number of flags the other tests expect of a master_info.
  master_ids.erase(master_ids.begin() + 27);  // no field 28
  EXPECT_EQ(field_ids(encode(master_info())), master_ids);

  // The bytes are held by value, since the encoded temporaries are gone once the table is built.
  struct Case { const char* record; std::string bytes; int fields; };
  const Case cases[] = {
      {"slaveinfo", encode(slaveinfo()), 39},
      {"slaveinfo_all", encode(slaveinfo_all()), 50},
      {"configinfo", encode(configinfo()), 17},
      {"PDO_ENTRY", encode(PDO_ENTRY()), 32},
      {"FMMU_data", encode(FMMU_data()), 16},
      {"domaininfo_all", encode(domaininfo_all()), 10},
      {"th_slavesyncs", encode(th_slavesyncs()), 8},
      {"th_mysdo_entry_st", encode(th_mysdo_entry_st()), 16},
      {"PORT", encode(PORT()), 4},
      {"DownLoadinfo", encode(DownLoadinfo()), 6},
      {"WriteFoe", encode(WriteFoe()), 4},
      {"pdo_entry_lcec_write_t", encode(pdo_entry_lcec_write_t()), 5},
  };
  for (const Case& c : cases) EXPECT_EQ(field_ids(c.bytes), ids_from_1_to(c.fields)) << c.record;
}

TEST(EcatRecords, WriteSendsEveryFieldWhateverItsFlagAndSettersLeaveTheFlags) {
  pdo_info slave;
  slave.__set_num(5);
  // 200 does not fit a signed byte; the cast turns it into 200 - 256 = -56, with the same bits.
  slave.__set_slave_position(static_cast<int8_t>(200));
  // In these records a raised flag means that a read took the field. Assigning through a setter
  // leaves it clear, so the flag cannot tell whether a value was set locally.
  EXPECT_FALSE(slave.__isset.num);
  EXPECT_FALSE(slave.__isset.slave_position);
  pdo_info back;
  decode_into(back, encode(slave));
  EXPECT_EQ(back.num, 5);
  EXPECT_EQ(back.slave_position, -56);  // the byte 0xC8

  th_entry_st entry;
  entry.__set_read_access_OP(1);
  entry.__set_entry_data_type(0x0007);
  EXPECT_FALSE(entry.__isset.read_access_OP);
  // Two of the nine fields were set, under ids 6 and 8, yet all nine appear, the untouched ones as
  // zero. The length agrees with the table of sizes: 7 + 6 * 4 + 2 * 5 + 1 = 42.
  EXPECT_EQ(encode(entry), Wire().i32(1, 0).byte(2, 0).byte(3, 0).byte(4, 0).byte(5, 0).byte(6, 1).byte(7, 0)
                               .i16(8, 7).i16(9, 0).stop().bytes());
}

// ---------------------------------------------------------------------------------------------
// Decoding

TEST(EcatRecords, DecodingDefaultBytesSetsEveryFlagOfTheTree) {
  const auto fresh = std::make_unique<configinfo_all>();
  auto all = std::make_unique<configinfo_all>();
  EXPECT_EQ(raised_flags(*all, 50), 0);
  decode_into(*all, encode(*fresh));
  // The two records hold equal values but different flags, 50 raised against none at the top
  // level. Equality therefore looks at values alone, and the flags have to be counted separately.
  EXPECT_EQ(*all, *fresh);
  EXPECT_EQ(raised_flags(*all, 50), 50);
  // Follows the last slot at each level down to a single entry, so a flag missed at any depth on
  // this path shows up with its level.
  const configinfo& last = all->config49;
  EXPECT_EQ(raised_flags(last, 17), 17);
  EXPECT_EQ(raised_flags(last.syncs, 16), 16);
  EXPECT_EQ(raised_flags(last.syncs.syncs15, 5), 5);
  EXPECT_EQ(raised_flags(last.syncs.syncs15.pdo, 16), 16);
  EXPECT_EQ(raised_flags(last.syncs.syncs15.pdo.pdo15, 3), 3);
  EXPECT_EQ(raised_flags(last.syncs.syncs15.pdo.pdo15.entry, 32), 32);
  EXPECT_EQ(raised_flags(last.syncs.syncs15.pdo.pdo15.entry.entry31, 3), 3);

  master_info master;
  decode_into(master, encode(master_info()));
  EXPECT_EQ(raised_flags(master, 30), 30);
  EXPECT_EQ(raised_flags(master.frame_loss, 3), 3);

  auto sdos = std::make_unique<sdoinfo_all>();
  decode_into(*sdos, encode(*std::make_unique<sdoinfo_all>()));
  EXPECT_EQ(raised_flags(sdos->sdoinfo49.th_slavesdo.th_slavesdo15.th_mysdo_entry.th_entry15, 9), 9);
}

TEST(EcatRecords, AStopOnlyStructLeavesDefaultsAndClearFlags) {
  auto pdos = std::make_unique<pdoinfo_all>();
  decode_into(*pdos, Wire().stop().bytes());
  EXPECT_EQ(*pdos, *std::make_unique<pdoinfo_all>());
  EXPECT_EQ(raised_flags(*pdos, 50), 0);

  master_info master;
  // Preset to show that a read does not reset the record: a field absent from the bytes keeps what
  // it held. Code that reuses a record for a second answer sees old values unless it starts from a
  // new one.
  master.slave_count = 4;
  decode_into(master, Wire().stop().bytes());
  EXPECT_EQ(master.slave_count, 4);
  EXPECT_EQ(raised_flags(master, 30), 0);
}

TEST(EcatRecords, UnknownIdsAndOtherWireTypesAreSkipped) {
  // pdo_info: sync_count (an i16) sent as an i32 keeps its value and flag; id 9 is unknown.
  {
    pdo_info slave;
    slave.sync_count = 3;
    // Fields are matched by id and wire type, not by position: id 1 is taken although it follows 3
    // and 9. Of the four fields sent, ids 1 and 5 are accepted, hence two raised flags.
    decode_into(slave, Wire().i32(3, 7).i32(9, 1).byte(1, 2).i32(5, 11).stop().bytes());
    EXPECT_EQ(slave.sync_count, 3);
    EXPECT_FALSE(slave.__isset.sync_count);
    EXPECT_EQ(slave.master_index, 2);
    EXPECT_EQ(slave.num, 11);
    EXPECT_EQ(raised_flags(slave, 5), 2);
  }
  // master_info: field 28 of any type is skipped, fields around it are read; slave_count as i64
  // is skipped.
  {
    master_info master;
    // The first stop closes the nested struct under id 28, the second the whole record. The field
    // with id 1 inside it has to be skipped along with it; slave_count staying 0 shows that
    // neither this one nor the later i64 under id 1 was taken. Id 27 sent as an i64 is refused
    // too, so just 29 and 31 raise flags.
    decode_into(master, Wire().i64(27, 5).i64(28, 99).i32(28, 1).record(28).i32(1, 1).stop()
                             .i64(29, 123456789012345).i64(1, 8).i64(31, 2).stop().bytes());
    EXPECT_EQ(master.app_time, 123456789012345);
    EXPECT_EQ(master.ref_clock, 2);
    EXPECT_EQ(master.slave_count, 0);
    EXPECT_FALSE(master.__isset.slave_count);
    EXPECT_FALSE(master.__isset.frame_loss);
    EXPECT_EQ(raised_flags(master, 30), 2);
  }
  // An encoded port read as a PORT: its i32 fields 1 to 4 meet struct slots and are skipped.
  {
    port one;
    one.crc = 9;
    PORT ports;
    decode_into(ports, encode(one));
    EXPECT_EQ(ports, PORT());
    EXPECT_EQ(raised_flags(ports, 4), 0);
  }
  // CRC_port: a name sent as an i32 keeps the name; num after it is still read. Ids 51 in a
  // crc_port_all and 17 in a th_mysdo_entry_st are skipped.
  {
    CRC_port slave;
    slave.slave_name = "EK1100";
    decode_into(slave, Wire().i32(2, 5).i32(3, 4).stop().bytes());
    EXPECT_EQ(slave.slave_name, "EK1100");
    EXPECT_FALSE(slave.__isset.slave_name);
    EXPECT_EQ(slave.num, 4);
    auto all = std::make_unique<crc_port_all>();
    // Slot ids start at 1 while member names start at 0: id 2 lands in crcport1, and 51 is one
    // past crcport49. The named struct under 51 must be consumed whole, or the record after it
    // would not be found.
    decode_into(*all, Wire().record(51).str(2, "ghost").stop().record(2).i32(3, 6).stop().stop().bytes());
    EXPECT_EQ(all->crcport1.num, 6);
    EXPECT_EQ(all->crcport49.slave_name, "");
    th_mysdo_entry_st entries;
    // One past the last of the 16 entries, whose ids run from 1 to 16.
    decode_into(entries, Wire().record(17).i32(1, 1).stop().stop().bytes());
    EXPECT_EQ(entries, th_mysdo_entry_st());
  }
}

TEST(EcatRecords, TwoStructsReadIntoOneRecordGiveTheUnion) {
  domaininfo domain;
  decode_into(domain, Wire().i32(1, 3).i16(4, 12).stop().bytes());
  // Id 1 comes again and replaces 3 by 4, while id 4 is absent and keeps the 12 of the first read.
  // The nested ids 8, 50 and 6 lead to fmmuinfo, fmmu_info49 and fmmu_data_size.
  decode_into(domain, Wire().i32(1, 4).i32(9, 2).record(8).record(50).i32(6, 16).stop().stop().stop().bytes());
  EXPECT_EQ(domain.domain_index, 4);
  EXPECT_EQ(domain.domain_expected_working_counter, 12);
  EXPECT_EQ(domain.num, 2);
  EXPECT_EQ(domain.fmmuinfo.fmmu_info49.fmmu_data_size, 16);
  EXPECT_TRUE(domain.__isset.domain_expected_working_counter);
  // Ids 1 and 4 from the first read, then 1, 8 and 9 from the second, make four distinct fields. A
  // read adds flags and does not clear those raised earlier.
  EXPECT_EQ(raised_flags(domain, 9), 4);
}

TEST(EcatRecords, ValuesKeepTheirBitsInTheSignedFields) {
  sdo_info sdo;
  sdo.master_index = static_cast<int8_t>(200);
  // The top bit is set, so the field reads back as -32768; a cast to uint16_t gives 0x8000 again.
  // The neighbouring 0x6000 is below 0x8000 and stays positive.
  sdo.th_slavesdo.th_slavesdo0.sdo_sdo_index = static_cast<int16_t>(0x8000);
  sdo.th_slavesdo.th_slavesdo1.sdo_sdo_index = 0x6000;
  Ports port;
  // The largest unsigned 32-bit value. It stays positive because the field is 64 bits wide; in an
  // int32_t it would be -1.
  port.receive_time = 4294967295LL;
  // The field keeps the low 16 bits: 70000 - 65536 = 4464, so the larger value cannot be recovered
  // from it.
  port.delay_to_next_dc = static_cast<int16_t>(70000 & 0xffff);
  syncspdo pdo;
  pdo.pdo_index = 0x1A00;
  pdo.entry.entry0.entry_index = static_cast<int16_t>(0xA000);

  sdo_info sdo_back;
  decode_into(sdo_back, encode(sdo));
  EXPECT_EQ(sdo_back.master_index, -56);
  EXPECT_EQ(sdo_back.th_slavesdo.th_slavesdo0.sdo_sdo_index, -32768);
  EXPECT_EQ(sdo_back.th_slavesdo.th_slavesdo1.sdo_sdo_index, 24576);
  Ports port_back;
  decode_into(port_back, encode(port));
  EXPECT_EQ(port_back.receive_time, 4294967295LL);
  EXPECT_EQ(port_back.delay_to_next_dc, 4464);
  syncspdo pdo_back;
  decode_into(pdo_back, encode(pdo));
  EXPECT_EQ(pdo_back.pdo_index, 6656);
  EXPECT_EQ(pdo_back.entry.entry0.entry_index, -24576);
}

TEST(EcatRecords, EnumerationsKeepTheValueAsSent) {
  // An enumeration travels as an i32 and is stored without a check against its named values. Code
  // that switches on such a field must expect numbers such as 7 or -1.
  for (int32_t sent : {0, 3, 7, -1}) {
    Ports port;
    slaveinfo slave;
    decode_into(port, Wire().i32(1, sent).stop().bytes());
    decode_into(slave, Wire().i32(27, sent).stop().bytes());
    EXPECT_EQ(static_cast<int32_t>(port.desc), sent);
    EXPECT_EQ(static_cast<int32_t>(slave.dc_range), sent);
  }
}

TEST(EcatRecords, FailedReadKeepsTheFieldsTakenSoFar) {
  std::string bytes = Wire().i32(1, 7).i32(2, 8).stop().bytes();
  // Each i32 field takes 7 bytes and the stop 1, so 15 bytes become 12. The first field is whole;
  // the second has its 3-byte header and 2 of its 4 value bytes.
  bytes.resize(bytes.size() - 3);  // cut inside the value of phy
  port counters;
  TBinaryProtocol protocol(buffer_of(bytes));
  EXPECT_THROW(counters.read(&protocol), apache::thrift::transport::TTransportException);
  // A failed read does not roll back. The flag is raised after its value has been read, so crc
  // counts as taken and phy does not; a caller that catches the exception holds a partly filled
  // record.
  EXPECT_EQ(counters.crc, 7);
  EXPECT_TRUE(counters.__isset.crc);
  EXPECT_FALSE(counters.__isset.phy);
}

// ---------------------------------------------------------------------------------------------
// The PDO share records: required fields

// Reads two structs from one stream into two records; the first read's exception, if any, is
// returned as its type, -1 when it succeeded.
template <class R>
int read_two(const std::string& bytes, R& first, R& second) {
  // One protocol object over one buffer serves both reads, so the second starts exactly where the
  // first stopped.
  TBinaryProtocol protocol(buffer_of(bytes));
  // The exception types are numbered from 0 up, so -1 cannot be mistaken for one of them.
  int failure = -1;
  try {
    first.read(&protocol);
  } catch (const TProtocolException& e) {
    failure = e.getType();
  }
  // Outside the try on purpose of the check: if the first read had stopped before the end of its
  // struct, this one would start among leftover fields. Its own exception, like a transport error
  // in the first read, goes on to the test.
  second.read(&protocol);
  return failure;
}

TEST(EcatRecords, AReadRecordMissingAnyFieldIsInvalidAfterTheWholeStruct) {
  // A complete struct with values unlike those of the first one, so the checks on b show that its
  // fields came from here.
  const std::string next = Wire().byte(1, 1).i16(2, 2).i16(3, 0x6000).byte(4, 1).i32(5, 0).stop().bytes();
  for (int missing = 1; missing <= 5; ++missing) {
    Wire first;
    if (missing != 1) first.byte(1, 0);
    if (missing != 2) first.i16(2, 4);
    if (missing != 3) first.i16(3, static_cast<int16_t>(0xA000));
    if (missing != 4) first.byte(4, 2);
    if (missing != 5) first.i32(5, 99);
    first.i32(9, 1).stop();  // an unknown field after the gap: the struct is still read to its end
    pdo_entry_lcec_read_t a, b;
    EXPECT_EQ(read_two(first.bytes() + next, a, b), TProtocolException::INVALID_DATA) << "field " << missing;
    EXPECT_EQ(b.slave_position, 2) << "field " << missing;
    EXPECT_EQ(b.pdo_index, 0x6000) << "field " << missing;
  }
  // A field sent with another wire type counts as missing.
  pdo_entry_lcec_read_t a, b;
  // Id 3 is sent as an i32 where the record has an i16. It is skipped like an unknown field, and
  // the required check then finds it absent.
  EXPECT_EQ(read_two(Wire().byte(1, 0).i16(2, 4).i32(3, 1).byte(4, 2).i32(5, 9).stop().bytes() + next, a, b),
            TProtocolException::INVALID_DATA);
  // The control case: two complete structs in a row are both read without an exception.
  EXPECT_EQ(read_two(next + next, a, b), -1);
}

TEST(EcatRecords, AWriteRecordNeedsOnlyItsMasterIndex) {
  pdo_entry_lcec_write_t a, b;
  const std::string next = Wire().byte(1, 1).i32(5, 42).stop().bytes();
  // The first struct has ids 2 and 5 but no id 1, which is the one field whose absence fails the
  // read. The next struct, with ids 1 and 5 alone, passes.
  EXPECT_EQ(read_two(Wire().i16(2, 4).i32(5, 7).stop().bytes() + next, a, b), TProtocolException::INVALID_DATA);
  EXPECT_EQ(b.data, 42);

  pdo_entry_lcec_write_t earlier;
  earlier.data = 1234;
  // Sends everything but data, id 5. The read succeeds and the 1234 from before stays, so a clear
  // __isset.data is what tells an old or default value from one just received.
  decode_into(earlier, Wire().byte(1, 0).i16(2, 3).i16(3, static_cast<int16_t>(0x7000)).byte(4, 1).stop().bytes());
  EXPECT_EQ(earlier.data, 1234);
  EXPECT_FALSE(earlier.__isset.data);
  EXPECT_TRUE(earlier.__isset.pdo_index);
  EXPECT_EQ(earlier.slave_position, 3);
}

// ---------------------------------------------------------------------------------------------
// Printing

TEST(EcatRecords, EnumerationsPrintTheirNameOrTheNumber) {
  EXPECT_EQ(printed(static_cast<slave_port_desc::type>(2)), "PORT_EBUS");
  // A value without an entry in the name table is printed as its number, so unknown values stay
  // visible in text output.
  EXPECT_EQ(printed(static_cast<slave_port_desc::type>(7)), "7");
  EXPECT_EQ(printed(slave_dc_range::DC_64), "DC_64");
  EXPECT_EQ(printed(static_cast<slave_dc_range::type>(-1)), "-1");
  EXPECT_EQ(_slave_port_desc_VALUES_TO_NAMES.size(), 4u);
  EXPECT_EQ(_slave_dc_range_VALUES_TO_NAMES.size(), 2u);
  // The table holds C strings. STREQ compares their characters, where EXPECT_EQ would compare
  // pointers.
  EXPECT_STREQ(_slave_port_desc_VALUES_TO_NAMES.at(3), "PORT_MII");
  EXPECT_STREQ(_slave_dc_range_VALUES_TO_NAMES.at(0), "DC_32");

  Ports port;
  port.desc = static_cast<slave_port_desc::type>(7);
  port.receive_time = 4294967295LL;
  // The one-byte link fields are printed as characters, and a zero becomes a NUL inside the text.
  // The s suffix keeps the full length of the literal; as a plain C string it would end at the
  // first NUL.
  EXPECT_EQ(printed(port),
            "Ports(desc=7, link=slave_port_link(link_up=\0, loop_closed=\0, signal_detected=\0), "
            "receive_time=4294967295, next_slave=0, delay_to_next_dc=0)"s);
}

TEST(EcatRecords, RecordsPrintNameAndFieldsInIdOrderWithBytesAsCharacters) {
  th_fmmu_info_st fmmu;
  fmmu.fmmu_dir = 1;
  // The character '3' is the byte 51, yet the text shows 3. A numeric 3 would print as the control
  // character 0x03, as fmmu_dir does below with 0x01.
  fmmu.fmmu_sync_index = '3';
  fmmu.fmmu_logical_address = -5;
  const std::string text = printed(fmmu);
  // Searching backwards from position 0 can match at the very start and nowhere else, so this is a
  // test for a prefix.
  EXPECT_EQ(text.rfind("th_fmmu_info_st(fmmu_slave_config_alias=0, fmmu_slave_config_position=0, "
                       "fmmu_sync_index=3, fmmu_dir=\x01, fmmu_logical_address=-5, fmmu_data_size=0, "
                       "data=FMMU_data(data0=0, data1=0, ",
                       0),
            0u)
      << text;
  // The last 12 characters: the final data field, then one parenthesis closing FMMU_data and one
  // closing the record.
  EXPECT_EQ(text.substr(text.size() - 12), ", data15=0))");

  slavestate request;
  request.request_states = "op";
  // All three fields are strings here, which fits the default size of 3 * (3 + 4) + 1 = 22. Empty
  // ones print nothing after the equals sign, not a 0.
  EXPECT_EQ(printed(request), "slavestate(master_index=, slave_position=, request_states=op)");

  CRC_port slave;
  slave.slave_name = "EK1100";
  slave.th_port.port3.th_next = 7;
  EXPECT_EQ(printed(slave),
            "CRC_port(th_port=PORT(port0=port(crc=0, phy=0, fwd=0, th_next=0), port1=port(crc=0, phy=0, fwd=0, "
            "th_next=0), port2=port(crc=0, phy=0, fwd=0, th_next=0), port3=port(crc=0, phy=0, fwd=0, th_next=7)), "
            "slave_name=EK1100, num=0)");
}

TEST(EcatRecords, CopyAndSwapCarryTheFlags) {
  auto a = std::make_unique<sdo_info>();
  // Sets num (id 5) and, through ids 4 and 16, the index of th_slavesdo15. This raises flags at
  // three levels, for the copy and the swap to carry.
  decode_into(*a, Wire().i32(5, 3).record(4).record(16).i16(1, 0x1000).stop().stop().stop().bytes());
  auto b = std::make_unique<sdo_info>(*a);
  EXPECT_TRUE(b->__isset.num);
  EXPECT_TRUE(b->th_slavesdo.th_slavesdo15.__isset.sdo_sdo_index);
  auto c = std::make_unique<sdo_info>();
  swap(*c, *b);
  EXPECT_TRUE(c->__isset.th_slavesdo);
  EXPECT_TRUE(c->th_slavesdo.__isset.th_slavesdo15);
  EXPECT_EQ(c->th_slavesdo.th_slavesdo15.sdo_sdo_index, 0x1000);
  // The swap goes both ways: b now has the clear flags of the fresh record, in the nested struct
  // as well as at the top.
  EXPECT_FALSE(b->__isset.num);
  EXPECT_FALSE(b->th_slavesdo.__isset.th_slavesdo15);
}

}  // namespace
