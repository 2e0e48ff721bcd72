// The motion block types: their initialisation member by member, the scan's conversions, and the
// global instance at G_ZMOVEABS in a PLC memory segment driving the NC kernel core.
#include "plc/interface/iec_motion_blocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plc/interface/tests/motion/motion_support.h"
#include "segment_buffer.h"

namespace {

// One member of a block record as the initialisation must leave it.
struct Member {
  // The kind selects the rule the init test applies: a cell is written as a value, an axis gets a
  // new NCADDR, a state is zeroed, and kept_input and out_axis must not change at all.
  enum Kind { cell, kept_input, axis, out_axis, state } kind;
  const char* name;
  // value_bytes covers the value alone and cell_bytes the whole cell around it. The flags byte is
  // taken to follow the value directly, at offset + value_bytes.
  size_t offset, value_bytes, cell_bytes;
};

// Declared without a body, so a block type that has no specialisation below fails at link time
// instead of yielding an empty member list.
template <class B>
std::vector<Member> members_of();

// These macros name the record type R, which exists only as the alias inside MEMBERS_OF. Each one
// ends in a comma because the block's member list puts nothing between its entries.
#define MEMBER_CELL(T, name) {Member::cell, #name, offsetof(R, name), sizeof(T), sizeof(__IEC_##T##_t)},
#define MEMBER_KEPT(T, name) {Member::kept_input, #name, offsetof(R, name), sizeof(T), sizeof(__IEC_##T##_t)},
#define MEMBER_AXIS(name) {Member::axis, #name, offsetof(R, name), sizeof(AXIS_REF), sizeof(__IEC_AXIS_REF_t)},
#define MEMBER_OUT(name) {Member::out_axis, #name, offsetof(R, name), sizeof(AXIS_REF), sizeof(__IEC_AXIS_REF_t)},
#define MEMBER_STATE(name) \
  {Member::state, #name, offsetof(R, name), sizeof(FunctionState), sizeof(__IEC_FunctionState_t)},
// EN and ENO are added by hand in front of the block's own list.
#define MEMBERS_OF(B)                                                                           \
  template <>                                                                                   \
  std::vector<Member> members_of<B>() {                                                         \
    using R = B;                                                                                \
    return {MEMBER_CELL(BOOL, EN) MEMBER_CELL(BOOL, ENO)                                        \
                B##_MEMBERS(MEMBER_CELL, MEMBER_KEPT, MEMBER_AXIS, MEMBER_OUT, MEMBER_STATE)};  \
  }
PLC_MOTION_BLOCK_TYPES(MEMBERS_OF)
#undef MEMBERS_OF

struct TypeCase {
  const char* type;
  size_t bytes;
  std::vector<Member> members;
  // Takes void* so that blocks of different types fit one table; the lambda in TYPE_CASE casts
  // back to the real type.
  void (*init)(void*, BOOL);
};

std::vector<TypeCase> all_types() {
  std::vector<TypeCase> t;
#define TYPE_CASE(B) \
  t.push_back({#B, sizeof(B), members_of<B>(), [](void* p, BOOL r) { B##_init__(static_cast<B*>(p), r); }});
  PLC_MOTION_BLOCK_TYPES(TYPE_CASE)
#undef TYPE_CASE
  return t;
}

// Copies the bytes out because the record is a plain byte buffer here, and reading it through an
// int32_t pointer would break the aliasing rules.
int32_t ncaddr_at(const uint8_t* rec, const Member& m) {
  int32_t v;
  std::memcpy(&v, rec + m.offset + offsetof(AXIS_REF, NCADDR), sizeof v);
  return v;
}

// Every member in turn: EN and ENO TRUE, inputs and outputs cleared, axis references pointed at the
// unassigned slot unless kept, output references and kept inputs left alone, STATE idle; the retain
// mark on exactly the members written as values; no other byte changes.
TEST(MotionBlockInit, EveryMemberOfEveryTypeAsTheInitialisationLeavesIt) {
  struct Fixture {
    const char* what;
    uint8_t fill;
    BOOL retain;
    bool axis_kept;
  };
  // 0x5A and 0x5B differ in bit 0 alone, which is the keep bit. The same fill serves as stale
  // value and stale flags, so a byte that was not written can be recognised by its fill.
  const Fixture fixtures[] = {
      {"fresh segment, retain FALSE", 0x00, 0, false},
      {"stale instance, retain FALSE", 0x5A, 0, false},  // force bit set, keep bit clear in every flags byte
      {"stale instance, retain TRUE", 0x5A, 1, false},
      {"axis references kept by another user", 0x5B, 0, true},  // keep bit set everywhere
  };
  for (const TypeCase& tc : all_types()) {
    // The initialisation of this block writes EN and ENO and leaves its other members as they
    // were, so it needs its own expectations below.
    const bool status_block = std::string(tc.type) == "MC_AXISSTATUS";
    for (const Fixture& f : fixtures) {
      SCOPED_TRACE(std::string(tc.type) + ", " + f.what);
      std::vector<uint8_t> rec(tc.bytes, f.fill), before;
      before = rec;
      tc.init(rec.data(), f.retain);
      // Marks the bytes that already have an expectation. Whatever is still unmarked after the
      // member loop must equal the snapshot taken before the call.
      std::vector<bool> checked(tc.bytes, false);
      auto same = [&](size_t from, size_t n, const char* name) {
        for (size_t i = from; i < from + n; ++i) {
          EXPECT_EQ(rec[i], before[i]) << name << " byte " << i - from;
          checked[i] = true;
        }
      };
      for (const Member& m : tc.members) {
        const uint8_t* value = rec.data() + m.offset;
        const size_t flags_at = m.offset + m.value_bytes;
        const bool en = std::strcmp(m.name, "EN") == 0 || std::strcmp(m.name, "ENO") == 0;
        switch (m.kind) {
          case Member::cell: {
            // Leaves the bytes unmarked on purpose: the final loop then compares them with the
            // snapshot, which is the expectation for this block.
            if (status_block && !en) break;
            for (size_t i = 0; i < m.value_bytes; ++i) {
              EXPECT_EQ(value[i], en && i == 0 ? 1 : 0) << m.name;
              checked[m.offset + i] = true;
            }
            // The retain mark is added to the flags with OR, so the other bits, the force bit
            // among them, survive the initialisation.
            EXPECT_EQ(rec[flags_at], f.retain ? (f.fill | PLC_FLAG_RETAIN) : f.fill) << m.name << " flags";
            checked[flags_at] = true;
            same(flags_at + 1, m.cell_bytes - m.value_bytes - 1, m.name);
            break;
          }
          case Member::axis:
            if (status_block) {
              same(m.offset, m.cell_bytes, m.name);
              break;
            }
            // With the keep bit set the four address bytes keep their fill, 0x5B each, which reads
            // back as 0x5B5B5B5B.
            EXPECT_EQ(ncaddr_at(rec.data(), m), f.axis_kept ? 0x5B5B5B5B : PLC_UNASSIGNED_AXIS) << m.name;
            for (size_t i = 0; i < 4; ++i) checked[m.offset + offsetof(AXIS_REF, NCADDR) + i] = true;
            // The address is the one part of the reference that may change. The bytes before it
            // and those after it, including the flags byte, must match the snapshot.
            same(m.offset, offsetof(AXIS_REF, NCADDR), m.name);
            same(m.offset + offsetof(AXIS_REF, NCADDR) + 4, m.cell_bytes - offsetof(AXIS_REF, NCADDR) - 4, m.name);
            break;
          case Member::state:
            for (size_t i = 0; i < m.value_bytes; ++i) {
              EXPECT_EQ(value[i], 0) << m.name << " byte " << i;
              checked[m.offset + i] = true;
            }
            // Starts at the flags byte, so STATE must not receive the retain mark even though its
            // value is cleared.
            same(flags_at, m.cell_bytes - m.value_bytes, m.name);
            break;
          case Member::kept_input:
          case Member::out_axis:
            same(m.offset, m.cell_bytes, m.name);
            break;
        }
      }
      for (size_t i = 0; i < tc.bytes; ++i) {
        if (!checked[i]) {
          EXPECT_EQ(rec[i], before[i]) << "padding byte " << i;
        }
      }
    }
  }
}

// The global instance at G_ZMOVEABS, in a PLC memory segment, drives the NC kernel core run
// in-process: its power and move instances at their places, one scan of the blocks, then one cycle.
class GlobalInstances : public ::testing::Test {
 protected:
  // seg_ is declared before k_, so the segment exists before the kernel and before the accessors
  // below are used.
  GlobalInstances() : k_(2) {
    MC_POWER_init__(power(), 0);
    MC_MOVEABSOLUTE_init__(move(), 0);
    MC_STOP_init__(stop(), 0);
    // Must come after the initialisations, which point each reference at the unassigned slot.
    power()->AXIS.value.NCADDR = move()->AXIS.value.NCADDR = stop()->AXIS.value.NCADDR = 1;
  }
  MC_POWER* power() { return __GET_GLOBAL_G_ZPOWER(); }
  MC_MOVEABSOLUTE* move() { return __GET_GLOBAL_G_ZMOVEABS(); }
  MC_STOP* stop() { return __GET_GLOBAL_G_ZMOVESTOP(); }
  // Only fills the inputs. The block notices an edge of EXECUTE when its body next runs.
  void set_move(bool execute, double position) {
    move()->EXECUTE.value = execute;
    move()->POSITION.value = position;
    move()->VELOCITY.value = 50.0;
  }
  // Tests compare this index before and after a scan to count the entries posted to one axis.
  uint32_t wd(int a) { return k_.hal().Axis[a].BufQueue.WdIdx; }

  SegmentBuffer seg_{0x00};
  KernelScan k_;
};

TEST_F(GlobalInstances, MoveAtItsPlacePostsIntoItsAxisRingAndIsDoneAtTheTarget) {
  // Pins the byte offset of the instance, so a change in the segment layout before it shows up
  // here first.
  ASSERT_EQ(reinterpret_cast<uint8_t*>(move()), seg_.bytes() + 3664452);
  const uint32_t wd0 = wd(0), wd1 = wd(1);
  set_move(true, 25.0);
  MC_MOVEABSOLUTE_body__(move());
  EXPECT_EQ(wd(1), wd1 + 1) << "one entry in the ring of axis 1";
  EXPECT_EQ(wd(0), wd0) << "none in another axis's ring";
  k_.step();
  MC_MOVEABSOLUTE_body__(move());
  EXPECT_EQ(move()->BUSY.value, 1);
  // Ends on ERROR as well as DONE, so a failing move leaves the loop and is reported by the checks
  // that follow.
  const int scans = ScanUntil(
      k_, [&] { MC_MOVEABSOLUTE_body__(move()); }, [&] { return move()->DONE.value || move()->ERROR.value; });
  ASSERT_GT(scans, 0);
  EXPECT_EQ(move()->ERROR.value, 0);
  EXPECT_EQ(move()->ERRORID.value, 0);
  EXPECT_DOUBLE_EQ(k_.set_pos(1), 25.0);
  EXPECT_EQ(std::memcmp(&move()->OUTAXIS.value, &move()->AXIS.value, sizeof(AXIS_REF)), 0);
  EXPECT_EQ(move()->OUTAXIS.value.NCADDR, 1);
  EXPECT_EQ(move()->ENO.value, 1);
}

TEST_F(GlobalInstances, BodyRunsWhileEnIsFalseAndMoveStoppedEndsAborted) {
  move()->EN.value = 0;
  // The target is far beyond the 5.0 waited for, so the move is still under way when the stop is
  // requested.
  set_move(true, 500.0);
  ASSERT_GE(ScanUntil(
                k_, [&] { MC_MOVEABSOLUTE_body__(move()); }, [&] { return k_.set_pos(1) > 5.0; }),
            0)
      << "EN FALSE does not keep the block from running";
  stop()->EXECUTE.value = 1;
  stop()->DECELERATION.value = 500.0;
  const int scans = ScanUntil(
      k_,
      [&] {
        // The move's body keeps running in every scan beside the stop, since its outputs change
        // only when it is called.
        MC_MOVEABSOLUTE_body__(move());
        MC_STOP_body__(stop());
      },
      [&] { return stop()->DONE.value || stop()->ERROR.value; });
  ASSERT_GT(scans, 0);
  EXPECT_EQ(move()->COMMANDABORTED.value, 1);
  EXPECT_EQ(move()->ERROR.value, 0);
  EXPECT_EQ(move()->ERRORID.value, 0);
  EXPECT_EQ(stop()->ERROR.value, 0);
  EXPECT_LT(k_.set_pos(1), 500.0);
}

TEST_F(GlobalInstances, MoveWithPowerOffReportsNoPowerPostsNothingAndKeepsTheErrorFlags) {
  // Power is withdrawn by scanning the power block until the axis reports the disabled state, with
  // a limit of 200 for the wait.
  power()->ENABLE.value = 0;
  ASSERT_GE(ScanUntil(
                k_, [&] { MC_POWER_body__(power()); },
                [&] { return k_.status(1).iState[NTP_AxisState] == MC_Axis_Disabled; }, 200),
            0);
  EXPECT_EQ(power()->STATUS.value, 0);
  // Set after the initialisation, so that storing the whole cell instead of its value would
  // overwrite a recognisable pattern.
  move()->ERRORID.flags = 0x5A;
  // Read after the axis is disabled, so entries posted while switching off do not count.
  const uint32_t wd1 = wd(1);
  // One scan with EXECUTE FALSE makes the next one a definite rising edge.
  set_move(false, 25.0);
  MC_MOVEABSOLUTE_body__(move());
  set_move(true, 25.0);
  MC_MOVEABSOLUTE_body__(move());
  EXPECT_EQ(move()->ERROR.value, 1);
  EXPECT_EQ(move()->ERRORID.value, 50);
  EXPECT_EQ(move()->ERRORID.flags, 0x5A) << "the code is stored into the value only";
  EXPECT_EQ(wd(1), wd1);
}

// A segment kept by another user across a reload hands the instance a command that is no longer
// its own: the initialisation leaves it idle, so the next rising edge posts a fresh entry.
TEST_F(GlobalInstances, InitialisationForgetsACommandLeftInTheSegment) {
  set_move(true, 25.0);
  MC_MOVEABSOLUTE_body__(move());
  k_.step();
  MC_MOVEABSOLUTE_body__(move());
  ASSERT_EQ(move()->BUSY.value, 1);
  FunctionState idle{};
  // Shows that the command really left something in STATE; otherwise the comparison after the
  // initialisation would prove nothing.
  ASSERT_NE(std::memcmp(&move()->STATE.value, &idle, sizeof idle), 0);
  // This also points AXIS back at the unassigned slot, so the instance needs its NCADDR again
  // before it can move an axis.
  MC_MOVEABSOLUTE_init__(move(), 0);
  EXPECT_EQ(std::memcmp(&move()->STATE.value, &idle, sizeof idle), 0);
  EXPECT_EQ(move()->BUSY.value, 0);
}

// After the status block, the output reference is the axis reference with the fresh status.
TEST(MotionBlockBody, StatusBlockCopiesTheRefreshedReferenceOut) {
  KernelScan k;
  MC_AXISSTATUS st;
  std::memset(&st, 0x5A, sizeof st);
  MC_AXISSTATUS_init__(&st, 0);
  // The initialisation of this block does not touch AXIS, which would otherwise still hold the
  // 0x5A fill as its axis number.
  st.AXIS.value = AXIS_REF{};
  st.AXIS.value.NCADDR = 0;
  k.step(3);
  MC_AXISSTATUS_body__(&st);
  EXPECT_EQ(std::memcmp(&st.OUTAXIS.value, &st.AXIS.value, sizeof(AXIS_REF)), 0);
  EXPECT_EQ(st.OUTAXIS.flags, 0x5A) << "the value is copied, not the flags byte";
  EXPECT_EQ(st.ENO.value, 1);
}

}  // namespace
