// The status message EMC_STAT: where its records lie in the image, the items its field routines
// hand over, and what arrives through a neutrally encoded (XDR) and an image buffer.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/emc.hh"
#include "engine/emc_walk.hh"
#include "engine/tests/nml_test_support.hh"
#include "nml.hh"
#include "nml_test_file.h"

namespace {

#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Image offset of a path inside EMC_STAT.
#define AT(path) (__builtin_offsetof(EMC_STAT, path) - emcStatHeaderSize + emcStatImageHeaderSize)

// Address of image offset `off` of a status message.
unsigned char* imageByte(EMC_STAT& s, size_t off) {
  // Inverse of AT: the body moves as one block, so only the difference between the image header
  // and the native header shifts the offset. It holds for offsets from emcStatImageHeaderSize up
  // to emcStatImageSize.
  return reinterpret_cast<unsigned char*>(&s) + off - emcStatImageHeaderSize + emcStatHeaderSize;
}

// ---------------------------------------------------------------------------------------------
// Layout

TEST(StatusLayout, RecordsAndArraysLieAtTheirImageOffsets) {
  // `at` is the offset measured in this build and `want` the literal one; `path` only labels a
  // failure.
  struct Case {
    std::string path;
    size_t at;
    size_t want;
  };
  // The records adjoin, so each start plus the record's image size, as listed in
  // NestedNumbersFormatTheRecordOnItsOwn, gives the next start: task 96 + 1080 = 1176 for motion,
  // motion.traj 1276 + 620 = 1896 for the first axis, io.tool 6072 + 5928 = 12000 for io.coolant.
  std::vector<Case> cases = {
      {"task", AT(task), 96},
      {"motion", AT(motion), 1176},
      {"motion.traj", AT(motion.traj), 1276},
      {"motion.spindle", AT(motion.spindle), 4236},
      {"motion.synch_di", AT(motion.synch_di), 4364},
      {"motion.synch_do", AT(motion.synch_do), 4620},
      {"motion.analog_input", AT(motion.analog_input), 4876},
      {"motion.analog_output", AT(motion.analog_output), 5388},
      {"motion.debug", AT(motion.debug), 5900},
      {"motion.lookbackend", AT(motion.lookbackend), 5904},
      {"motion.regression_resume", AT(motion.regression_resume), 5908},
      {"motion.m_runing", AT(motion.m_runing), 5912},
      {"motion.mcode_pause", AT(motion.mcode_pause), 5916},
      {"motion.filtertime", AT(motion.filtertime), 5920},
      {"motion.acc", AT(motion.acc), 5928},
      {"motion.acc_time", AT(motion.acc_time), 5936},
      {"motion.autoBreakPointFlag", AT(motion.autoBreakPointFlag), 5944},
      {"motion.slag_enable", AT(motion.slag_enable), 5948},
      {"io", AT(io), 5952},
      {"io.tool", AT(io.tool), 6072},
      {"io.coolant", AT(io.coolant), 12000},
      {"io.aux", AT(io.aux), 12104},
      {"io.lube", AT(io.lube), 12204},
      {"debug", AT(debug), 12308},
      {"task.CNC_Version", AT(task.CNC_Version), 96 + 1024},
      {"task.lookback_mode", AT(task.lookback_mode), 96 + 1032},
  };
  EMC_STAT s;
  // Array elements are measured on a real object as the distance from image offset 0. Nine axes of
  // 260 bytes fill 1896 to 4236, exactly where the spindle record begins.
  for (int i = 0; i < EMC_AXIS_MAX; ++i) {
    cases.push_back({"motion.axis[" + std::to_string(i) + "]",
                     static_cast<size_t>(reinterpret_cast<unsigned char*>(&s.motion.axis[i]) - imageByte(s, 0)),
                     1896 + 260u * i});
  }
  // The table starts 104 bytes into io.tool, after its 96-byte header and two ints. 56 entries of
  // 104 bytes end at 6176 + 5824 = 12000, the start of io.coolant.
  for (int j = 0; j < CANON_POCKETS_MAX; ++j) {
    cases.push_back({"io.tool.toolTable[" + std::to_string(j) + "]",
                     static_cast<size_t>(reinterpret_cast<unsigned char*>(&s.io.tool.toolTable[j]) - imageByte(s, 0)),
                     6176 + 104u * j});
  }
  for (const Case& c : cases) EXPECT_EQ(c.want, c.at) << c.path;
  // Native object and image may differ in size only by their headers. Any padding that crept into
  // the body on one side would break this, and with it the constant shift in AT and imageByte.
  EXPECT_EQ(emcStatImageSize, sizeof(EMC_STAT) - emcStatHeaderSize + emcStatImageHeaderSize);
}

// Collects what the walk reports.
struct Walked {
  struct Leaf {
    size_t off, len;
    EmcPart part;
    std::string name;
  };
  // Type number and image offset of each record, in the order of the visit.
  std::vector<std::pair<NMLTYPE, size_t>> records;
  std::vector<Leaf> leaves;
  // The header and the first size argument are dropped; the walk test compares number and offset
  // alone.
  void record(EmcStatHeader&, NMLTYPE type, size_t, size_t off) { records.push_back({type, off}); }
  // The length comes from the member's type and its value is never read, so a walk over a freshly
  // constructed message is enough.
  template <class T>
  void operator()(T&, size_t off, const char* name, EmcPart part) {
    leaves.push_back({off, sizeof(T), part, name});
  }
  // Only a text that is an item grows to 256; a 255-character text of another part keeps its own
  // length. carriedBytes relies on this to count the extra byte as carried.
  void text(char*, size_t n, size_t off, const char* name, EmcPart part) {
    // A 255-character text travels with the byte after it.
    leaves.push_back({off, part == EmcPart::item && n == 255 ? 256 : n, part, name});
  }
};

TEST(StatusLayout, WalkVisitsEveryRecordOnceAndNoByteTwice) {
  EMC_STAT s;
  Walked w;
  emcWalk(s, w);
  // A record is reported before the records nested in it: motion (399) comes before its trajectory
  // (299), the axes (199) and the spindle (1399), and io (1699) before tool, coolant, aux and
  // lube.
  std::vector<std::pair<NMLTYPE, size_t>> want = {{599, 96}, {399, 1176}, {299, 1276}};
  for (int i = 0; i < EMC_AXIS_MAX; ++i) want.push_back({199, 1896 + 260u * i});
  want.insert(want.end(), {{1399, 4236}, {1699, 5952}, {1199, 6072}, {1499, 12000}, {1299, 12104}, {1599, 12204}});
  EXPECT_EQ(want, w.records);

  // One counter per image byte. The post-increment below compares the old count with 0, so the
  // second member to claim a byte fails and is named together with the position.
  std::vector<int> owner(emcStatImageSize, 0);
  for (const auto& l : w.leaves) {
    size_t len = l.name == "file" ? 255 : l.len;  // task.file's extra byte is task.command's first
    ASSERT_GE(l.off, emcStatImageHeaderSize) << l.name;
    ASSERT_LE(l.off + l.len, emcStatImageSize) << l.name;
    for (size_t i = l.off; i < l.off + len; ++i) ASSERT_EQ(0, owner[i]++) << l.name << " at " << i;
  }
  EXPECT_EQ(12308u, w.leaves.back().off);
  EXPECT_EQ("debug", w.leaves.back().name);
}

// ---------------------------------------------------------------------------------------------
// Items

// Values that tell every member apart: each number member gets one from its image offset.
struct Distinct {
  // Headers are not filled, so the records keep what construction put there.
  void record(EmcStatHeader&, NMLTYPE, size_t, size_t) {}
  // The value is the image offset itself, which lets a test predict it: an int at offset 196 holds
  // 196.
  void operator()(int32_t& x, size_t off, const char*, EmcPart) { x = static_cast<int32_t>(off); }
  // The added 7 keeps an unsigned member from simply holding its offset as a signed one does;
  // offset 192 gives 199.
  void operator()(uint32_t& x, size_t off, const char*, EmcPart) { x = static_cast<uint32_t>(off) + 7; }
  // A quarter is exact in binary, so the value survives encoding bit for bit and can't be mistaken
  // for a converted integer.
  void operator()(double& x, size_t off, const char*, EmcPart) { x = off + 0.25; }
  // Only the low eight bits fit, so bytes 256 apart share a value, while neighbouring flags still
  // differ.
  void operator()(uint8_t& x, size_t off, const char*, EmcPart) { x = static_cast<uint8_t>(off); }
  void operator()(bool& x, size_t off, const char*, EmcPart) { x = off & 1; }
  void text(char* x, size_t n, size_t off, const char*, EmcPart) {
    // Every character is filled and no terminator is left, so readers must go by length. Offset
    // 200 gives 's', as 200 % 26 is 18.
    for (size_t i = 0; i < n; ++i) x[i] = static_cast<char>('a' + (off + i) % 26);
  }
};

std::unique_ptr<EMC_STAT> distinctStatus() {
  auto s = std::make_unique<EMC_STAT>();
  Distinct d;
  emcWalk(*s, d);
  return s;
}

// Runs a record's own field routine on the shared encoder. xdrEncoder rewinds that encoder on
// every call, so the bytes are copied out before the next use; this is what lets results of
// several calls be joined.
template <class R>
std::vector<unsigned char> itemsOf(R& r) {
  CMS* cms = xdrEncoder();
  r.update(cms);
  return encodedBy(cms);
}

std::vector<unsigned char>& operator+=(std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(StatusItems, TaskHandsOverItsItemsInItsOwnOrder) {
  auto s = distinctStatus();
  EMC_TASK_STAT& t = s->task;
  // The explicit length matters: the filled text has no terminator within its 255 characters.
  std::string file(t.file, 255);
  file += t.command[0];  // the byte after file
  std::string command(t.command, 255);
  // The last character of the command item is picked by its byte position from the start of the
  // record, header included.
  command += static_cast<char>(*(reinterpret_cast<unsigned char*>(&t) + 641));

  Xdr x;
  x.word(t.heartbeat).i32(t.mode).i32(t.state).i32(t.execState).i32(t.interpState);
  x.i32(t.motionLine).i32(t.currentLine).i32(t.readLine);
  // Each text is a counted item: a word holding 256, then 256 bytes, which need no padding, so 260
  // bytes in all.
  x.chars(file.data(), 256).chars(command.data(), 256);
  x.pose(t.g5x_offset).pose(t.g92_offset).pose(t.toolOffset).i32(t.g5x_index);
  for (int32_t g : t.activeGCodes) x.i32(g);
  for (int32_t m : t.activeMCodes) x.i32(m);
  for (double v : t.activeSettings) x.f64(v);
  x.i32(t.programUnits).i32(t.interpreter_errcode).boolean(t.input_timeout).f64(t.rotation_xy);
  EXPECT_EQ(x.bytes, itemsOf(t));
  // The record starts at image offset 96 and mode lies 100 bytes into it, so the fill gave it 196.
  EXPECT_EQ(EMC_TASK_MODE_ENUM(96 + 100), t.mode) << "the header's state is not the task's";
}

TEST(StatusItems, NestedRecordsFollowTheirParentsOrder) {
  auto s = distinctStatus();
  EMC_MOTION_STAT& m = s->motion;
  // The order of the items is not that of memory: debug lies behind the spindle in the image (5900
  // against 4236) but is handed over before it.
  std::vector<unsigned char> motion = Xdr().word(m.heartbeat).bytes;
  motion += itemsOf(m.traj);
  for (int i = 0; i < 8; ++i) motion += itemsOf(m.axis[i]);  // eight axes, not nine
  motion += Xdr().i32(m.debug).bytes;
  motion += itemsOf(m.spindle);
  EXPECT_EQ(motion, itemsOf(m));

  EMC_IO_STAT& io = s->io;
  std::vector<unsigned char> ioItems = Xdr().word(io.heartbeat).f64(io.cycleTime).i32(io.debug).bytes;
  ioItems += itemsOf(io.tool);
  ioItems += itemsOf(io.coolant);
  ioItems += itemsOf(io.aux);
  ioItems += itemsOf(io.lube);
  EXPECT_EQ(ioItems, itemsOf(io));

  // Three separate debug ints; the message's own is its last item.
  std::vector<unsigned char> all = itemsOf(s->task);
  all += itemsOf(m);
  all += itemsOf(io);
  all += Xdr().i32(s->debug).bytes;
  EXPECT_EQ(all, itemsOf(*s));
  // Equal values would hide a mix-up of the three. The fill makes them differ, as with 12308 for
  // the message's own and 5900 for motion's.
  EXPECT_NE(s->debug, m.debug);
  EXPECT_NE(m.debug, io.debug);
}

TEST(StatusItems, LeafRecordsHandOverTheirMembers) {
  auto s = distinctStatus();
  const EMC_AXIS_STAT& a = s->motion.axis[3];
  Xdr ax;
  // A single byte still takes a whole word when encoded, so axisType and the ten flags below cost
  // four bytes each. The record comes to 4 + 4 + 11 * 8 + 10 * 4 = 136 bytes.
  ax.i32(a.axis).u8(a.axisType);
  for (double v : {a.units, a.backlash, a.minPositionLimit, a.maxPositionLimit, a.maxFerror, a.minFerror,
                   a.ferrorCurrent, a.ferrorHighMark, a.output, a.input, a.velocity})
    ax.f64(v);
  for (uint8_t v : {a.inpos, a.homing, a.homed, a.fault, a.enabled, a.minSoftLimit, a.maxSoftLimit,
                    a.minHardLimit, a.maxHardLimit, a.overrideLimits})
    ax.u8(v);
  EXPECT_EQ(ax.bytes, itemsOf(s->motion.axis[3]));

  const EMC_TRAJ_STAT& t = s->motion.traj;
  Xdr tr;
  tr.f64(t.linearUnits).f64(t.angularUnits).f64(t.cycleTime).i32(t.axes).i32(t.axis_mask).i32(t.mode);
  tr.boolean(t.enabled).boolean(t.inpos).i32(t.queue).i32(t.activeQueue).boolean(t.queueFull).i32(t.id);
  tr.boolean(t.paused).f64(t.scale).pose(t.position).pose(t.actualPosition).f64(t.velocity);
  tr.f64(t.acceleration).f64(t.maxVelocity).f64(t.maxAcceleration).pose(t.probedPosition);
  tr.boolean(t.probe_tripped).boolean(t.probing).i32(t.probeval).i32(t.kinematics_type).i32(t.motion_type);
  EXPECT_EQ(tr.bytes, itemsOf(s->motion.traj));

  // 56 tool entries; orientation stays behind.
  const EMC_TOOL_STAT& tool = s->io.tool;
  Xdr tt;
  tt.i32(tool.pocketPrepped).i32(tool.toolInSpindle);
  for (const CANON_TOOL_TABLE& e : tool.toolTable)
    tt.i32(e.toolno).pose(e.offset).f64(e.diameter).f64(e.frontangle).f64(e.backangle);
  EXPECT_EQ(tt.bytes, itemsOf(s->io.tool));
  // The two ints make 8 bytes. An entry hands over 4 + 72 + 3 * 8 = 100 bytes, against 104 in the
  // image, where the four bytes of orientation are included.
  EXPECT_EQ(8u + 56 * 100, tt.bytes.size());

  const EMC_SPINDLE_STAT& sp = s->motion.spindle;
  EXPECT_EQ(Xdr()
                .f64(sp.speed)
                .i32(sp.direction)
                .i32(sp.brake)
                .i32(sp.increasing)
                .i32(sp.enabled)
                .i32(sp.orient_state)
                .i32(sp.orient_fault)
                .bytes,
            itemsOf(s->motion.spindle));
  EXPECT_EQ(Xdr().i32(s->io.coolant.mist).i32(s->io.coolant.flood).bytes, itemsOf(s->io.coolant));
  EXPECT_EQ(Xdr().i32(s->io.aux.estop).bytes, itemsOf(s->io.aux));
  EXPECT_EQ(Xdr().i32(s->io.lube.on).i32(s->io.lube.level).bytes, itemsOf(s->io.lube));
}

// A nested record's number formats the record travelling on its own: its body right after a
// native status header.
TEST(StatusItems, NestedNumbersFormatTheRecordOnItsOwn) {
  auto s = distinctStatus();
  struct Case {
    NMLTYPE type;
    const EmcStatHeader* record;
    // Size of the record in the image with its 96-byte header: the two ints of coolant make 104.
    size_t image;
    std::vector<unsigned char> items;
  };
  // The expected items are copied here, before the loop reuses the shared encoder. Axis 8 is used
  // on purpose: the status message leaves it out, yet its record can be formatted alone.
  Case cases[] = {
      {599, &s->task, 1080, itemsOf(s->task)},
      {399, &s->motion, 4776, itemsOf(s->motion)},
      {299, &s->motion.traj, 620, itemsOf(s->motion.traj)},
      {199, &s->motion.axis[8], 260, itemsOf(s->motion.axis[8])},
      {1399, &s->motion.spindle, 128, itemsOf(s->motion.spindle)},
      {1699, &s->io, 6356, itemsOf(s->io)},
      {1199, &s->io.tool, 5928, itemsOf(s->io.tool)},
      {1499, &s->io.coolant, 104, itemsOf(s->io.coolant)},
      {1299, &s->io.aux, 100, itemsOf(s->io.aux)},
      {1599, &s->io.lube, 104, itemsOf(s->io.lube)},
  };
  for (const Case& c : cases) {
    // The header is left as 0xEE filler, so the result can depend only on the type number passed
    // in and on the body.
    std::vector<unsigned char> message(emcStatHeaderSize + c.image - emcStatImageHeaderSize, 0xEE);
    // The two headers differ in kind: inside the status a record carries the image header, while a
    // message of its own starts with the native one. The body is therefore read after one and
    // written after the other.
    std::memcpy(message.data() + emcStatHeaderSize, reinterpret_cast<const char*>(c.record) + emcStatImageHeaderSize,
                c.image - emcStatImageHeaderSize);
    CMS* cms = xdrEncoder();
    ASSERT_EQ(1, emcFormat(c.type, message.data(), cms)) << c.type;
    EXPECT_EQ(c.items, encodedBy(cms)) << c.type;
  }
  CMS* cms = xdrEncoder();
  ASSERT_EQ(1, emcFormat(EMC_STAT_TYPE, s.get(), cms));
  EXPECT_EQ(itemsOf(*s), encodedBy(cms));
}

// ---------------------------------------------------------------------------------------------
// Through the channels

constexpr const char* kConfig = R"(
B statusXdr   SHMEM localhost 65536 1 0 1 16 0 xdr
B statusImage SHMEM localhost 65536 0 0 2 16 0
P sender   statusXdr   LOCAL localhost W 0 1.0 1 0
P receiver statusXdr   LOCAL localhost R 0 1.0 0 1
P sender   statusImage LOCAL localhost W 0 1.0 1 0
P receiver statusImage LOCAL localhost R 0 1.0 0 1
)";

// Every byte of the body from `seed`, bools 0 or 1.
struct Scramble {
  // The seed must not be 0, since the shifts and XORs of this generator would then yield 0
  // forever.
  Bytes gen;
  void record(EmcStatHeader&, NMLTYPE, size_t, size_t) {}
  template <class T>
  void operator()(T& x, size_t, const char*, EmcPart) {
    // A bool may hold only 0 or 1; reading one with another bit pattern is undefined. Other types
    // keep the raw bytes that scramble wrote.
    if constexpr (std::is_same_v<T, bool>) x = gen.next() & 1;
  }
  void text(char*, size_t, size_t, const char*, EmcPart) {}
};

void scramble(EMC_STAT& s, uint32_t seed) {
  Scramble sc{{seed}};
  // The message's own header is skipped, so its type and size stay valid; the headers of nested
  // records are overwritten. The walk has to come after this loop, which would otherwise spoil the
  // bools again.
  for (size_t off = emcStatImageHeaderSize; off < emcStatImageSize; ++off) *imageByte(s, off) = sc.gen.next();
  emcWalk(s, sc);
}

// Bytes of the image that the neutral encoding carries.
std::vector<bool> carriedBytes() {
  EMC_STAT s;
  Walked w;
  emcWalk(s, w);
  std::vector<bool> carried(emcStatImageSize, false);
  for (const auto& l : w.leaves) {
    // Members of any other part stay false, and so does every byte no leaf covers, such as record
    // headers.
    if (l.part != EmcPart::item) continue;
    for (size_t i = l.off; i < l.off + l.len; ++i) carried[i] = true;
  }
  return carried;
}

class StatusChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    file = std::make_unique<NmlTestFile>(kConfig, "engine_status");
    // This order fixes the indices the tests use: 0 is the neutrally encoded buffer, 1 the image
    // buffer.
    for (const char* buffer : {"statusXdr", "statusImage"}) {
      senders.emplace_back(new NML(emcFormat, buffer, "sender", file->path()));
      receivers.emplace_back(new NML(emcFormat, buffer, "receiver", file->path()));
      ASSERT_TRUE(senders.back()->valid() && receivers.back()->valid()) << buffer;
    }
  }
  void TearDown() override {
    // The channels have to be gone before the segments are counted, or those still in use would be
    // found.
    receivers.clear();
    senders.clear();
    EXPECT_EQ(0, file->segmentsLeft());
  }
  // The receiver's buffer, scrambled with `seed`, as it was before the message arrived.
  std::vector<unsigned char> prepare(NML& receiver, uint32_t seed) {
    EMC_STAT& got = *reinterpret_cast<EMC_STAT*>(receiver.get_address());
    scramble(got, seed);
    // The copy starts at image offset 0, so it can be indexed directly with an image offset or
    // with AT. It must be taken before read() writes into the same buffer.
    return std::vector<unsigned char>(imageByte(got, 0), imageByte(got, 0) + emcStatImageSize);
  }

  std::unique_ptr<NmlTestFile> file;
  std::vector<std::unique_ptr<NML>> senders, receivers;
};

TEST_F(StatusChannel, NeutralEncodingCarriesTheItemsAndLeavesTheRest) {
  auto sent = std::make_unique<EMC_STAT>();
  // Sender and receiver get different seeds, so a byte that was wrongly carried or wrongly left
  // shows up as a difference.
  scramble(*sent, 1);
  NML& receiver = *receivers[0];
  std::vector<unsigned char> before = prepare(receiver, 2);

  ASSERT_EQ(0, senders[0]->write(*sent));
  ASSERT_EQ(EMC_STAT_TYPE, receiver.read());
  EMC_STAT& got = *reinterpret_cast<EMC_STAT*>(receiver.get_address());
  // The received size is that of the native object, not the length of the encoded message.
  EXPECT_EQ(static_cast<long>(sizeof(EMC_STAT)), got.size);

  std::vector<bool> carried = carriedBytes();
  for (size_t off = emcStatImageHeaderSize; off < emcStatImageSize; ++off) {
    // A carried byte must equal the sender's; any other must still hold what the receiver had
    // before the read.
    unsigned char want = carried[off] ? *imageByte(*sent, off) : before[off];
    ASSERT_EQ(want, *imageByte(got, off)) << "image byte " << off << (carried[off] ? " (item)" : " (not an item)");
  }
  // The same, told by member.
  EXPECT_EQ(sent->motion.axis[7].units, got.motion.axis[7].units);
  EXPECT_EQ(0, std::memcmp(&before[AT(motion.axis[8])], &got.motion.axis[8], sizeof(EMC_AXIS_STAT)));
  EXPECT_EQ(0, std::memcmp(&before[AT(task.CNC_Version)], got.task.CNC_Version, 8));
  EXPECT_EQ(0, std::memcmp(&before[AT(io.tool.toolTable[55].orientation)], &got.io.tool.toolTable[55].orientation, 4));
  EXPECT_EQ(sent->io.tool.toolTable[55].backangle, got.io.tool.toolTable[55].backangle);
  EXPECT_EQ(0, std::memcmp(&before[AT(task)], &got.task, sizeof(EmcStatHeader))) << "a header is no item";
}

TEST_F(StatusChannel, ImageCarriesEveryByte) {
  auto sent = std::make_unique<EMC_STAT>();
  scramble(*sent, 3);
  std::memcpy(sent->task.CNC_Version, "ABCDEFGH", 8);  // all eight bytes used: no terminator
  sent->task.lookback_mode = 77;
  NML& receiver = *receivers[1];
  // The buffer is filled with other bytes first, so old contents can't pass for a received
  // message; the returned copy isn't needed.
  prepare(receiver, 4);

  ASSERT_EQ(0, senders[1]->write(*sent));
  ASSERT_EQ(EMC_STAT_TYPE, receiver.read());
  EMC_STAT& got = *reinterpret_cast<EMC_STAT*>(receiver.get_address());
  // The comparison starts behind the message's own header and takes in what the neutral encoding
  // drops: nested headers, axis 8 and orientation.
  EXPECT_EQ(0, std::memcmp(imageByte(*sent, 96), imageByte(got, 96), emcStatImageSize - 96));
  EXPECT_EQ(std::string("ABCDEFGH"), std::string(reinterpret_cast<const char*>(imageByte(got, 96 + 1024)), 8));
  int32_t lookback;
  // The value is read by its literal image position, 96 + 1032 = 1128, not through the member,
  // which ties the test to the layout itself.
  std::memcpy(&lookback, imageByte(got, 96 + 1032), 4);
  EXPECT_EQ(77, lookback);
}

}  // namespace
