// Command messages through a neutrally encoded (XDR) libnml shared-memory buffer of our own
// (engine_test.nml): what arrives at the receiver, and the item sequence the sender encodes.

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <new>
#include <string>
#include <vector>

#include "engine/emc.hh"
#include "engine/tests/nml_test_support.hh"
#include "nml.hh"

#ifndef ENGINE_TEST_NML_FILE
#error "ENGINE_TEST_NML_FILE must name the test NML configuration"
#endif

namespace {

// Sender and receiver both open this buffer name, so it must match a buffer in the NML
// configuration.
constexpr const char* kBuffer = "engineTestCmd";
// Kept as text because TestConfig searches the configuration for it and swaps in a key of its own;
// if the file's key changes, this must change too, or SetUp stops every channel test.
constexpr const char* kFileKey = "47301";  // the shared-memory key written in engine_test.nml

#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#define OFFSET(C, member) __builtin_offsetof(C, member)

// ---------------------------------------------------------------------------------------------
// Test data

struct Span {
  // Counted in bytes from the start of the message object, so the header is included.
  size_t off;
  size_t len;
  // Sorting looks at the offset alone, while equality also checks the length, so an item of the
  // wrong extent still shows up in the table test.
  bool operator<(const Span& o) const { return off < o.off; }
  bool operator==(const Span& o) const { return off == o.off && len == o.len; }
};

// One message class as the tables describe it.
struct Row {
  std::string cls;
  NMLTYPE number = 0;
  // The flags token of the table turned into text; the round-trip test runs a row only when this
  // reads exactly "CASE".
  std::string flags;
  size_t size = 0;
  // Builds the class in storage the caller provides, which lets code that knows only the Row
  // create a real message. No destructor is run on it.
  void (*construct)(void*) = nullptr;
  std::vector<Span> marked;  // members marked as items in the member list
  std::vector<Span> items;   // bytes that the neutral encoding carries
  std::vector<size_t> bools; // bool members: only 0 and 1 are values
  bool ordered = false;      // items listed apart from the members
};

// The lambda captures nothing, so it converts to the plain function pointer in Row and carries the
// type C with it.
template <class C>
Row makeRow(const char* cls, NMLTYPE number, const char* flags) {
  Row r;
  r.cls = cls;
  r.number = number;
  r.flags = flags;
  r.size = sizeof(C);
  r.construct = [](void* where) { new (where) C(); };
  // The axis number is inherited, so a row's own member list does not supply it. It is pushed
  // before the members and therefore heads the items, as in the homing test, where the axis comes
  // first.
  if (std::is_base_of_v<EMC_AXIS_CMD_MSG, C>) r.items.push_back({emcHeaderSize, sizeof(int32_t)});
  return r;
}

// Bools are recorded whether or not they are items, because fillBody also writes random bytes over
// image-only members.
template <class T>
void noteMember(Row& r, size_t off, bool item) {
  // The extent comes from emcItemExtent and not sizeof, since the two can differ: a 255-character
  // text travels as 256 bytes.
  if (item) r.marked.push_back({off, emcItemExtent<T>()});
  if (std::is_same_v<T, bool>) r.bools.push_back(off);
}

// The read-ahead batch: per segment everything but dec, acc_pause, jerk_pause, currentFeedRate,
// index_g5 and slope_AB, then its centre and normal; all ten segments, then segmentNum.
std::vector<Span> readaheadItems() {
  using C = EMC_TRAJ_READAHEAD_SEGMENT;
  // With ten segments this yields 201 spans: 20 for each segment and one for the count.
  std::vector<Span> items;
  for (int i = 0; i < EMC_READAHEAD_SEGMENTS; ++i) {
    // Offset of segment i within the whole message; add() then turns offsets inside SegmentPara
    // into message offsets.
    size_t seg = OFFSET(C, segmentpara) + i * sizeof(SegmentPara);
    auto add = [&](size_t off, size_t len) { items.push_back({seg + off, len}); };
    add(offsetof(SegmentPara, end), sizeof(EmcPose));
    add(offsetof(SegmentPara, start), sizeof(EmcPose));
    add(offsetof(SegmentPara, line_num), 4);
    add(offsetof(SegmentPara, type), 4);
    // This is not the encoded order, where feed_mode and turn precede slope. The round-trip test
    // only needs to know which bytes are covered; the sequence is checked by the read-ahead batch
    // test.
    for (size_t off : {offsetof(SegmentPara, vel), offsetof(SegmentPara, ini_maxvel), offsetof(SegmentPara, acc),
                       offsetof(SegmentPara, jerk1), offsetof(SegmentPara, jerk2), offsetof(SegmentPara, jerk3),
                       offsetof(SegmentPara, jerk4), offsetof(SegmentPara, slope), offsetof(SegmentPara, sharpness),
                       offsetof(SegmentPara, theta), offsetof(SegmentPara, length)})
      add(off, 8);
    add(offsetof(SegmentPara, feed_mode), 4);
    add(offsetof(SegmentPara, turn), 4);
    // One span stands for four single-byte items, which holds only while these members lie next to
    // each other in the struct.
    add(offsetof(SegmentPara, m_index), 4);  // m_index, m_start, m_end, m_now
    // Centre and normal are separate arrays beside segmentpara, so they are pushed with message
    // offsets and bypass add().
    items.push_back({OFFSET(C, center) + i * sizeof(PM_CARTESIAN), sizeof(PM_CARTESIAN)});
    items.push_back({OFFSET(C, normal) + i * sizeof(PM_CARTESIAN), sizeof(PM_CARTESIAN)});
  }
  items.push_back({OFFSET(C, segmentNum), 4});
  return items;
}

// Each expansion has its own braces, so r and Self are fresh for every table row. The members
// argument expands to noteMember calls that use both names; here the item order is simply the
// member order.
#define ROW_X(num, name, C, B, img, flags, members) \
  {                                                 \
    using Self [[maybe_unused]] = C;                \
    Row r = makeRow<C>(#C, num, #flags);            \
    members;                                        \
    r.items.insert(r.items.end(), r.marked.begin(), r.marked.end()); \
    rows.push_back(r);                              \
  }
// The marked members are not copied into items; the explicit list fills those, and the table test
// later compares the two.
#define ROW_O(num, name, C, B, img, flags, members, item_list) \
  {                                                          \
    using Self [[maybe_unused]] = C;                         \
    Row r = makeRow<C>(#C, num, #flags);                     \
    r.ordered = true;                                        \
    members;                                                 \
    item_list;                                               \
    rows.push_back(r);                                       \
  }
// The assignment replaces whatever makeRow put into items, so readaheadItems must describe the
// complete message.
#define ROW_C(num, name, C, B, img, flags, members) \
  {                                                 \
    using Self [[maybe_unused]] = C;                \
    Row r = makeRow<C>(#C, num, #flags);            \
    members;                                        \
    r.items = readaheadItems();                     \
    rows.push_back(r);                              \
  }
// The offset given in the table is ignored; the compiler's own layout is used.
#define MEMBER_ITEM(T, n, off) noteMember<T>(r, OFFSET(Self, n), true);
#define MEMBER_IMAGE(T, n, off) noteMember<T>(r, OFFSET(Self, n), false);
#define ORDERED_ITEM(n) r.items.push_back({OFFSET(Self, n), emcItemExtent<decltype(Self::n)>()});

std::vector<Row> allRows() {
  std::vector<Row> rows;
  // The table macro receives the row and member macros as arguments and expands to one block per
  // message class, each appending to rows.
  EMC_COMMAND_MESSAGES(ROW_X, ROW_O, ROW_C, MEMBER_ITEM, MEMBER_IMAGE, ORDERED_ITEM)
  return rows;
}

// Storage for one message of any class, filled with bytes from `seed` after construction.
struct Image {
  // Every class built here must fit in 8192 bytes; the alignment suits its 8-byte members.
  alignas(8) unsigned char bytes[8192];
  NMLmsg* msg() { return reinterpret_cast<NMLmsg*>(bytes); }
};

void fillBody(unsigned char* image, size_t size, const std::vector<size_t>& bools, uint32_t seed) {
  Bytes gen{seed};
  // Starting after the header preserves the type and size set by the constructor, which the
  // channel needs to handle the message.
  for (size_t i = emcHeaderSize; i < size; ++i) image[i] = gen.next();
  // Keeps the lowest bit only, so 0xA5 becomes 1 and 0xA4 becomes 0.
  for (size_t off : bools) image[off] = image[off] & 1;
}

// A message of class C whose every byte after the header comes from `seed`.
template <class C>
C filled(uint32_t seed) {
  C m;
  // No bool offsets are passed, so a bool member would not be held to 0 or 1; the spindle-sync
  // test sets its bool by hand.
  fillBody(reinterpret_cast<unsigned char*>(&m), sizeof(C), {}, seed);
  return m;
}

// ---------------------------------------------------------------------------------------------
// Channel

// engine_test.nml with a shared-memory key of this process, so that test runs of several build
// trees at once keep to their own segments.
class TestConfig {
 public:
  TestConfig() {
    // The low 16 bits of the process id fill the lower half of the key: process 70000 is 0x11170
    // and gives 0x454E1170.
    key_ = 0x454E0000 | static_cast<key_t>(getpid() & 0xFFFF);
    std::ifstream in(ENGINE_TEST_NML_FILE);
    std::stringstream text;
    text << in.rdbuf();
    std::string config = text.str();
    // The surrounding spaces keep the key from matching inside a longer number. An unreadable file
    // gives an empty text, which also ends as not found.
    size_t at = config.find(std::string(" ") + kFileKey + " ");
    // Remembered here and asserted in SetUp, because gtest's fatal assertions cannot be used in a
    // constructor.
    keyed_ = at != std::string::npos;
    if (keyed_) config.replace(at + 1, std::strlen(kFileKey), std::to_string(key_));
    path_ = "/tmp/engine_test_" + std::to_string(getpid()) + ".nml";
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // channel opens it.
    std::ofstream(path_) << config;
  }
  ~TestConfig() {
    removeSegment();
    std::remove(path_.c_str());
  }
  const char* path() const { return path_.c_str(); }
  bool keyed() const { return keyed_; }
  // The master removes the segment when it closes; this clears one that a failed run left.
  void removeSegment() const {
    // Size 0 without IPC_CREAT only looks up an existing segment; the result is negative when
    // there is none.
    int id = shmget(key_, 0, 0);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
  }

 private:
  key_t key_;
  bool keyed_ = false;
  std::string path_;
};

class NmlChannel : public ::testing::Test {
 protected:
  // The configuration file is shared by the whole suite, while the two channels are opened anew
  // for each test.
  static void SetUpTestSuite() { config = new TestConfig(); }
  static void TearDownTestSuite() {
    delete config;
    config = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(config->keyed()) << "no key " << kFileKey << " in " << ENGINE_TEST_NML_FILE;
    // The sender is the master, so it is opened before the receiver and closed after it.
    sender = std::make_unique<NML>(emcFormat, kBuffer, "sender", config->path());
    receiver = std::make_unique<NML>(emcFormat, kBuffer, "receiver", config->path());
    ASSERT_TRUE(sender->valid());
    ASSERT_TRUE(receiver->valid());
  }
  void TearDown() override {
    receiver.reset();
    sender.reset();  // the master: takes the segment with it
  }

  // Writes `msg`, returns the items the sender encoded after the 8-byte encoded header.
  std::vector<unsigned char> encode(NMLmsg& msg) {
    // A non-fatal check, since ASSERT_EQ cannot be used in a function that returns a value.
    EXPECT_EQ(0, sender->write(msg));
    const unsigned char* e = static_cast<const unsigned char*>(sender->cms->encoded_data);
    // The size includes the encoded header: a single int gives 12 and leaves 4 bytes, a message
    // without items gives 8 and leaves an empty vector.
    long n = sender->cms->header.in_buffer_size;
    return std::vector<unsigned char>(e + 8, e + n);
  }

  static TestConfig* config;
  std::unique_ptr<NML> sender;
  std::unique_ptr<NML> receiver;
};

TestConfig* NmlChannel::config = nullptr;

// Every class with a format case crosses the neutral buffer: the receiver gets each item's
// bytes; every other byte after the header (image-only members, padding) keeps what the
// receiver's buffer held before.
TEST_F(NmlChannel, EveryCommandClassRoundTrips) {
  uint32_t seed = 1;
  for (const Row& row : allRows()) {
    if (row.flags != "CASE") continue;
    SCOPED_TRACE(row.cls);
    Image sent;
    row.construct(sent.bytes);
    fillBody(sent.bytes, row.size, row.bools, seed++);

    // The receiver's buffer is filled with other bytes than the message, so a byte that was not
    // carried can be told from one that was. The later comparison relies on read() decoding into
    // this same buffer.
    unsigned char* got = static_cast<unsigned char*>(static_cast<void*>(receiver->get_address()));
    fillBody(got, row.size, row.bools, seed++);
    std::vector<unsigned char> before(got, got + row.size);

    ASSERT_EQ(0, sender->write(sent.msg()));
    ASSERT_EQ(row.number, receiver->read());
    NMLmsg* msg = receiver->get_address();
    EXPECT_EQ(row.number, msg->type);
    EXPECT_EQ(static_cast<long>(row.size), msg->size);

    std::vector<bool> carried(row.size, false);
    for (const Span& s : row.items) {
      // Guards the marking below. An item may reach past its member, as a full text does, but not
      // past the class.
      ASSERT_LE(s.off + s.len, row.size);
      for (size_t i = 0; i < s.len; ++i) carried[s.off + i] = true;
    }
    for (size_t i = emcHeaderSize; i < row.size; ++i) {
      unsigned char want = carried[i] ? sent.bytes[i] : before[i];
      ASSERT_EQ(want, got[i]) << "byte " << i << (carried[i] ? " (item)" : " (image only)");
    }
  }
}

// Rows whose item order is listed apart from their members mark the same members as items.
TEST(NmlTables, OrderedRowsCarryTheirMarkedMembers) {
  // Only the items are sorted, so the marked members must already ascend by offset, meaning the
  // table lists them in layout order.
  for (const Row& row : allRows()) {
    if (!row.ordered) continue;
    SCOPED_TRACE(row.cls);
    std::vector<Span> items = row.items;
    std::sort(items.begin(), items.end());
    EXPECT_EQ(row.marked, items);
  }
}

// ---------------------------------------------------------------------------------------------
// Item sequences

TEST_F(NmlChannel, LinearMoveHandsOverEndPoseFirst) {
  // The doubles hold arbitrary bits and may be NaN, so these tests compare encoded bytes and not
  // values. Comparing whole vectors also catches extra, missing or reordered items.
  auto m = filled<EMC_TRAJ_LINEAR_MOVE>(11);
  Xdr x;
  x.pose(m.end).i32(m.type).f64(m.vel).f64(m.ini_maxvel).f64(m.acc);
  x.f64(m.jerk1).f64(m.jerk2).f64(m.jerk3).f64(m.jerk4).i32(m.feed_mode).i32(m.indexrotary);
  EXPECT_EQ(x.bytes, encode(m));
}

TEST_F(NmlChannel, CircularMoveHandsOverCentreAndNormalAsCartesians) {
  auto m = filled<EMC_TRAJ_CIRCULAR_MOVE>(12);
  Xdr x;
  x.pose(m.end).cart(m.center.x, m.center.y, m.center.z).cart(m.normal.x, m.normal.y, m.normal.z);
  x.i32(m.turn).i32(m.type).f64(m.vel).f64(m.ini_maxvel).f64(m.acc);
  x.f64(m.jerk1).f64(m.jerk2).f64(m.jerk3).f64(m.jerk4).i32(m.feed_mode);
  EXPECT_EQ(x.bytes, encode(m));
}

TEST_F(NmlChannel, NurbsMoveHandsOverControlPointsFirst) {
  auto m = filled<EMC_TRAJ_NURBS_MOVE>(13);
  Xdr x;
  x.pose(m.point0).pose(m.point1).pose(m.point2).pose(m.point3).i32(m.type);
  x.f64(m.vel).f64(m.ini_maxvel).f64(m.acc).f64(m.jerk1).f64(m.jerk2).f64(m.jerk3).f64(m.jerk4);
  x.i32(m.feed_mode).f64(m.w1).f64(m.w2);
  EXPECT_EQ(x.bytes, encode(m));
}

TEST_F(NmlChannel, ClothoidMoveLeavesShapeToTheImage) {
  auto m = filled<EMC_TRAJ_CLOTHIOD_MOVE>(14);
  Xdr x;
  x.pose(m.start).pose(m.end).i32(m.type).f64(m.vel).f64(m.ini_maxvel).f64(m.acc);
  x.f64(m.jerk1).f64(m.jerk2).f64(m.jerk3).f64(m.jerk4).i32(m.feed_mode).f64(m.length);
  EXPECT_EQ(x.bytes, encode(m));
}

// Unlike the probe, the rigid tap encodes no motion type: its velocity follows the pose directly.
TEST_F(NmlChannel, ProbeAndRigidTapHandOverTheirMoveValues) {
  auto p = filled<EMC_TRAJ_PROBE>(15);
  Xdr x;
  x.pose(p.pos).i32(p.type).f64(p.vel).f64(p.ini_maxvel).f64(p.acc);
  x.f64(p.jerk1).f64(p.jerk2).f64(p.jerk3).f64(p.jerk4).u8(p.probe_type);
  EXPECT_EQ(x.bytes, encode(p));

  auto t = filled<EMC_TRAJ_RIGID_TAP>(16);
  Xdr y;
  y.pose(t.pos).f64(t.vel).f64(t.ini_maxvel).f64(t.acc).f64(t.jerk1).f64(t.jerk2).f64(t.jerk3).f64(t.jerk4);
  EXPECT_EQ(y.bytes, encode(t));
}

TEST_F(NmlChannel, ReadaheadBatchCarriesAllTenSegmentsWhateverTheCount) {
  auto m = filled<EMC_TRAJ_READAHEAD_SEGMENT>(17);
  // Set after filling, so the count is known and smaller than the number of segments; the loop
  // below still expects them all.
  m.segmentNum = 3;
  Xdr x;
  for (int i = 0; i < EMC_READAHEAD_SEGMENTS; ++i) {
    const SegmentPara& s = m.segmentpara[i];
    x.pose(s.end).pose(s.start).i32(s.line_num).i32(s.type).f64(s.vel).f64(s.ini_maxvel).f64(s.acc);
    x.f64(s.jerk1).f64(s.jerk2).f64(s.jerk3).f64(s.jerk4).i32(s.feed_mode).i32(s.turn);
    x.f64(s.slope).f64(s.sharpness).f64(s.theta).f64(s.length);
    x.u8(s.m_index).u8(s.m_start).u8(s.m_end).u8(s.m_now);
    x.cart(m.center[i].x, m.center[i].y, m.center[i].z).cart(m.normal[i].x, m.normal[i].y, m.normal[i].z);
  }
  x.i32(3);
  EXPECT_EQ(x.bytes, encode(m));
}

TEST_F(NmlChannel, HomingParametersLeaveSharedEncoderAndSequenceToTheImage) {
  auto m = filled<EMC_AXIS_SET_HOMING_PARAMS>(18);
  Xdr x;
  x.i32(m.axis).f64(m.home).f64(m.offset).f64(m.home_final_vel).f64(m.search_vel).f64(m.latch_vel);
  x.i32(m.use_index).i32(m.ignore_limits).i32(m.home_signal);
  x.i32(m.volatile_home).i32(m.locking_indexer).i32(m.high_level_trigger);
  EXPECT_EQ(x.bytes, encode(m));

  // The single setters carry them.
  auto s = filled<EMC_AXIS_SET_HOMING_PARAMS_HOME_SEQUENCE>(19);
  EXPECT_EQ(Xdr().i32(s.axis).i32(s.home_sequence).bytes, encode(s));
}

// A text of 255 characters fills its member without a terminator; it travels as 256 bytes,
// the last being the byte after the member, and arrives in the same place.
TEST_F(NmlChannel, FullTextTravelsWithTheByteAfterIt) {
  EMC_OPERATOR_ERROR e;
  e.id = 42;
  std::memset(e.error, 'E', sizeof e.error);
  unsigned char* image = reinterpret_cast<unsigned char*>(&e);
  size_t after = OFFSET(EMC_OPERATOR_ERROR, error) + 255;
  // Proves that the byte after the text is the last one of the object, so the write below stays
  // inside it.
  ASSERT_EQ(sizeof e - 1, after);
  image[after] = 'z';

  std::string text(255, 'E');
  text += 'z';
  EXPECT_EQ(Xdr().i32(42).chars(text.data(), 256).bytes, encode(e));
  // encode() has already written the message, so this reads that same one.
  ASSERT_EQ(EMC_OPERATOR_ERROR_TYPE, receiver->read());
  const unsigned char* got = reinterpret_cast<const unsigned char*>(receiver->get_address());
  EXPECT_EQ(0, std::memcmp(image + emcHeaderSize, got + emcHeaderSize, sizeof e - emcHeaderSize));

  auto c = filled<EMC_AXIS_LOAD_COMP>(20);
  const char* file = c.file;
  EXPECT_EQ(Xdr().i32(c.axis).chars(file, 256).i32(c.type).bytes, encode(c));

  EMC_SYSTEM_CMD s;
  std::memset(s.string, 's', sizeof s.string);
  EXPECT_EQ(Xdr().chars(s.string, 256).bytes, encode(s));
}

TEST_F(NmlChannel, SmallMembersTravelAsTheirOwnItems) {
  EMC_TRAJ_SET_SPINDLESYNC sync;
  sync.feed_per_revolution = 0.25;
  sync.velocity_mode = true;
  EXPECT_EQ(Xdr().f64(0.25).boolean(true).bytes, encode(sync));

  EMC_TRAJ_SET_MODE mode;
  mode.mode = EMC_TRAJ_MODE_TELEOP;
  // The literal 3 pins the number that travels for teleop mode; renumbering the enum would fail
  // here.
  EXPECT_EQ(Xdr().i32(3).bytes, encode(mode));

  EMC_AXIS_SET_AXIS axis;
  axis.axis = 2;
  // The top bit is set, so a sign extension on the way would change the result.
  axis.axisType = 0xA5;
  EXPECT_EQ(Xdr().i32(2).u8(0xA5).bytes, encode(axis));

  auto prepare = filled<EMC_TOOL_PREPARE>(21);
  EXPECT_EQ(Xdr().i32(prepare.tool).bytes, encode(prepare));

  EMC_TASK_PLAN_PAUSE pause;
  EXPECT_TRUE(encode(pause).empty());
  EMC_AXIS_HOME home;
  // The only item here is the axis number inherited from the base class.
  home.axis = 5;
  EXPECT_EQ(Xdr().i32(5).bytes, encode(home));
}

}  // namespace
