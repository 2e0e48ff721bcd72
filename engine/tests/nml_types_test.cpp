// The type table: names of the type numbers and which numbers the format function handles.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/emc.hh"
#include "engine/tests/nml_test_support.hh"

namespace {

struct NameCase {
  uint32_t number;
  const char* name;
};

TEST(EmcSymbolLookup, AnswersTheNamesOfTheTable) {
  const NameCase cases[] = {
      {11, "EMC_OPERATOR_ERROR"},
      {101, "EMC_AXIS_SET_AXIS"},
      {199, "EMC_AXIS_STAT"},
      {243, "EMC_TRAJ_READAHEAD_SEGMENT"},
      // Names that differ from their classes.
      {456, "EMC_AXIS_SET_HOMING_PARAMSIGNORE_LIMIT"},
      {3018, "EMC_TRAJ_SET_NURBS_CURVE_ENABLE_VALUE"},
      {3021, "EMC_TRAJ_SET_GANTRY_PARAMS"},
      // Named, though the format function has no case for it.
      {1112, "EMC_EXEC_PLUGIN_CALL"},
      {1999, "EMC_STAT"},
      // Sent by the engine; named after their classes.
      {3022, "EMC_AXIS_SET_SECOND_MIN_POSITION_LIMIT"},
      {3023, "EMC_AXIS_SET_SECOND_MAX_POSITION_LIMIT"},
      {3024, "EMC_TRAJ_SET_SIMULATION_ENABLE"},
      {3025, "EMC_TRAJ_SET_CORNER_CURVE_ENABLE"},
      {3047, "EMC_AXIS_HOME_BACKOFF_DISTANCE"},
  };
  for (const NameCase& c : cases) EXPECT_STREQ(c.name, emc_symbol_lookup(c.number)) << c.number;
}

TEST(EmcSymbolLookup, UnnamedNumbersAreUnknown) {
  // 1 to 3 are the library's own operator messages; 0xFFFFFFFF is -1 taken as unsigned.
  for (uint32_t n : {0u, 1u, 2u, 3u, 100u, 103u, 1111u, 3048u, 65536u, 4294967295u}) {
    EXPECT_STREQ("UNKNOWN", emc_symbol_lookup(n)) << n;
  }
}

TEST(EmcFormat, EveryHandledNumberIsNamed) {
  std::vector<unsigned char> buffer(1 << 15, 0);
  std::set<uint32_t> named;
  for (NMLTYPE n = -1; n <= 10000; ++n) {
    bool hasName = std::strcmp(emc_symbol_lookup(static_cast<uint32_t>(n)), "UNKNOWN") != 0;
    if (hasName) named.insert(static_cast<uint32_t>(n));
    CMS* cms = xdrEncoder();
    int handled = emcFormat(n, buffer.data(), cms);
    if (handled) {
      EXPECT_EQ(1, handled);
      EXPECT_TRUE(hasName) << n;
    } else {
      EXPECT_EQ(0, cms->get_encoded_msg_size()) << n;
    }
  }
  // 277 numbers of the vocabulary and the four extension commands 3022 to 3025.
  EXPECT_EQ(281u, named.size());
}

// Numbers without a case touch neither the buffer nor the encoder (a null encoder here).
TEST(EmcFormat, NumbersWithoutCaseAreLeftAlone) {
  unsigned char buffer[64];
  std::memset(buffer, 0xA5, sizeof buffer);
  for (NMLTYPE n : {0, 1, 2, 3, -1, 1112, 3048, 1000000}) {
    EXPECT_EQ(0, emcFormat(n, buffer, nullptr)) << n;
  }
  for (unsigned char b : buffer) ASSERT_EQ(0xA5, b);
}

TEST(EmcFormat, ExtensionCommandsHaveCases) {
  EMC_AXIS_SET_SECOND_MIN_POSITION_LIMIT limit;
  limit.axis = 1;
  limit.limit = -5.0;
  EMC_TRAJ_SET_CORNER_CURVE_ENABLE corner;
  corner.corner_curve_enable = 1;
  struct {
    NMLmsg* msg;
    int bytes;
  } cases[] = {{&limit, 12}, {&corner, 4}};
  for (auto& c : cases) {
    CMS* cms = xdrEncoder();
    EXPECT_EQ(1, emcFormat(c.msg->type, c.msg, cms)) << c.msg->type;
    EXPECT_EQ(c.bytes, cms->get_encoded_msg_size()) << c.msg->type;
  }
}

// Field routines that the format function never reaches still hand over their items: the plugin
// calls their length and all 900 bytes of the call, CANON_POSITION only x to c.
TEST(EmcMessages, RoutinesOutsideTheFormatHandOverTheirItems) {
  EMC_EXEC_PLUGIN_CALL exec;
  exec.len = 7;
  std::memset(exec.call, 'c', sizeof exec.call);
  EMC_IO_PLUGIN_CALL io;
  io.len = 9;
  std::memset(io.call, 'i', sizeof io.call);
  struct {
    NMLmsg* msg;
    void (*update)(NMLmsg*, CMS*);
    int len;
    char fill;
  } calls[] = {
      {&exec, [](NMLmsg* m, CMS* c) { static_cast<EMC_EXEC_PLUGIN_CALL*>(m)->update(c); }, 7, 'c'},
      {&io, [](NMLmsg* m, CMS* c) { static_cast<EMC_IO_PLUGIN_CALL*>(m)->update(c); }, 9, 'i'},
  };
  for (auto& call : calls) {
    CMS* cms = xdrEncoder();
    call.update(call.msg, cms);
    // len, then the counted 900 bytes
    ASSERT_EQ(4 + 4 + 900, cms->get_encoded_msg_size()) << call.fill;
    const unsigned char* e = static_cast<const unsigned char*>(cms->encoded_data);
    EXPECT_EQ(call.len, e[3]);
    EXPECT_EQ(900, e[6] * 256 + e[7]);
    EXPECT_EQ(std::string(900, call.fill), std::string(reinterpret_cast<const char*>(e + 8), 900));
  }

  CANON_POSITION pos{1, 2, 3, 4, 5, 6, 7, 8, 9};
  CMS* cms = xdrEncoder();
  CANON_POSITION_update(cms, &pos);
  EXPECT_EQ(6 * 8, cms->get_encoded_msg_size());
  CANON_VECTOR vec{1, 2, 3};
  cms = xdrEncoder();
  CANON_VECTOR_update(cms, &vec);
  EXPECT_EQ(3 * 8, cms->get_encoded_msg_size());
}

TEST(EmcMessages, ConstructionStampsNumberAndNativeSize) {
  EMC_TRAJ_SET_SCALE scale;
  EXPECT_EQ(209, scale.type);
  EXPECT_EQ(static_cast<long>(emcHeaderSize + 8), scale.size);
  EXPECT_EQ(0.0, scale.scale);

  EMC_AXIS_SET_GANTRY_PARAMS gantry;
  EXPECT_EQ(3021, gantry.NMLmsg::type);
  EXPECT_EQ(static_cast<long>(emcHeaderSize + 20), gantry.size);

  EMC_TRAJ_LINEAR_MOVE move;  // its own `type` member hides the header's
  EXPECT_EQ(EMC_TRAJ_LINEAR_MOVE_TYPE, move.NMLmsg::type);
  EXPECT_EQ(0, move.type);
}

}  // namespace
