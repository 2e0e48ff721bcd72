// Number words of the M codes: every handler that turns a word into an integer, with words that are
// not numbers, do not round into the target's range, or round into it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "mcode_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

enum class Target { kInt, kDint, kGeneralAxis };

// One word of one handler, with a request that is otherwise served.
struct WordRow {
  int code;
  double McodeWords::*word;
  const char* name;
  Target target;
  McodeWords base;
};

const WordRow kRows[] = {
    {101, &McodeWords::P, "P", Target::kInt, {.P = 2}},
    {114, &McodeWords::P, "P", Target::kInt, {.P = 2, .Q = 3}},
    {115, &McodeWords::Q, "Q", Target::kInt, {.Q = 1}},
    {119, &McodeWords::P, "P", Target::kInt, {.P = 10}},
    {154, &McodeWords::P, "P", Target::kInt, {.P = 3}},
    {155, &McodeWords::P, "P", Target::kInt, {.P = 3}},
    {157, &McodeWords::H, "H", Target::kGeneralAxis, {.H = 2}},
    {160, &McodeWords::P, "P", Target::kInt, {.P = 1}},
    {161, &McodeWords::P, "P", Target::kInt, {.P = 4}},
    {162, &McodeWords::P, "P", Target::kInt, {.P = 2}},
    {166, &McodeWords::H, "H", Target::kDint, {.P = 1, .H = 2}},
    {167, &McodeWords::P, "P", Target::kInt, {.P = 5}},
    {200, &McodeWords::H, "H", Target::kGeneralAxis, {.H = 1, .I = 1, .J = 1}},
    {200, &McodeWords::I, "I", Target::kInt, {.H = 1, .I = 1, .J = 1}},
    {200, &McodeWords::J, "J", Target::kInt, {.H = 1, .I = 1, .J = 1}},
    {201, &McodeWords::H, "H", Target::kGeneralAxis, {.P = 5, .H = 1, .Q = 10}},
    {201, &McodeWords::K, "K", Target::kInt, {.P = 5, .H = 1, .Q = 10}},
    {202, &McodeWords::H, "H", Target::kGeneralAxis, {.P = 5, .H = 1, .Q = 10}},
    {202, &McodeWords::K, "K", Target::kInt, {.P = 5, .H = 1, .Q = 10}},
    {203, &McodeWords::H, "H", Target::kGeneralAxis, {.P = 5, .H = 1, .Q = 10, .I = 2, .J = 3}},
    {203, &McodeWords::K, "K", Target::kInt, {.P = 5, .H = 1, .Q = 10, .I = 2, .J = 3}},
    {204, &McodeWords::H, "H", Target::kGeneralAxis, {.P = 5, .H = 1, .Q = 10}},
    {204, &McodeWords::K, "K", Target::kInt, {.P = 5, .H = 1, .Q = 10}},
    {205, &McodeWords::H, "H", Target::kGeneralAxis, {.H = 1, .I = 1, .J = 0}},
    {205, &McodeWords::K, "K", Target::kInt, {.H = 1, .I = 1, .J = 0}},
    {304, &McodeWords::P, "P", Target::kInt, {.P = 3, .H = 1, .Q = 1}},
    {503, &McodeWords::H, "H", Target::kInt, {.H = 1}},
    {503, &McodeWords::I, "I", Target::kInt, {.H = 1}},
};

bool refused(Target t, double v) {
  if (!std::isfinite(v)) return true;
  switch (t) {
    case Target::kInt: return v <= -32768.5 || v >= 32767.5;
    case Target::kDint: return v <= -2147483648.5 || v >= 2147483647.5;
    default: return v <= -0.5 || v >= 10.5;
  }
}

McodeScan* fresh_line() {
  auto* m = new McodeScan;
  G(G_NMACHINETYPE) = 1;  // the fly-cut line serves M503
  return m;
}

// A refused word: nothing is touched (of the global cells only the request table and the refusal
// alarm may change: no code shown, no count), the refusal alarm 955 shows the code in slot 236, the
// request waits, and the operator's reset clears it. A word that rounds into the range is served.
TEST(McodeWords, AWordThatIsNoNumberOrDoesNotRoundIntoItsTargetIsRefusedBeforeAnyConversion) {
  for (const WordRow& r : kRows) {
    for (double v : {kNaN, kInf, -kInf, 1e30, 65536.0, 65539.0, -65533.0, 40000.0, 11.0, -1.0, 0.6}) {
      std::unique_ptr<McodeScan> m{fresh_line()};
      SCOPED_TRACE(testing::Message() << "M" << r.code << " " << r.name << " " << v);
      McodeWords w = r.base;
      w.*r.word = v;
      const std::vector<uint8_t> before(m->seg.bytes() + PLC_CELLS_OFFSET, m->seg.bytes() + PLC_BLOCKS_OFFSET);
      m->request(r.code, w);
      m->scan();
      if (!refused(r.target, v)) {
        if (r.code == 304) {
          EXPECT_TRUE(G(G_BUSERDEFINECONTROLOUTPUTM)) << "served (M304 leaves the current code)";
        } else {
          EXPECT_EQ(G(G_NCURMCODE), r.code) << "served";
        }
        continue;
      }
      EXPECT_TRUE(m->pending(r.code));
      EXPECT_EQ(G(G_ALARM).ALARMARRAY[236], 955);
      EXPECT_EQ(G(G_ALARM).ALARMVALUEARRAY[236], static_cast<REAL>(r.code));
      const uint32_t table = m->seg_offset(&G(M));
      const uint32_t slot = m->seg_offset(&G(G_ALARM).ALARMARRAY[236]);
      const uint32_t value = m->seg_offset(&G(G_ALARM).ALARMVALUEARRAY[236]);
      for (uint32_t off = PLC_CELLS_OFFSET; off < PLC_BLOCKS_OFFSET; ++off) {
        if (off >= table && off < table + sizeof(CNC_MCONTROL)) continue;
        if ((off >= slot && off < slot + sizeof(INT)) || (off >= value && off < value + sizeof(REAL))) continue;
        ASSERT_EQ(m->seg.bytes()[off], before[off - PLC_CELLS_OFFSET]) << "cell byte " << off;
      }
      m->scan(50);
      EXPECT_TRUE(m->pending(r.code)) << "waits";
      G(G_BPLCRESETBUFFER) = 1;
      m->scan();
      EXPECT_FALSE(m->pending(r.code)) << "the reset clears it";
    }
  }
}

// Values that wrapped into another axis, output or layer before.
TEST(McodeWords, WrappedNumbersNoLongerReachAnotherAxisOutputOrLayer) {
  for (double h : {65536.0, 65539.0, -65533.0, kNaN, 1e30}) {
    McodeScan m;
    m.request(201, {.P = 5, .H = h, .Q = 10});
    m.request(205, {.H = h + 2, .I = 1, .J = 1});
    m.scan();
    for (int a = 0; a < 11; ++a) EXPECT_FALSE(G(G_BAXISABSEXECUTEARR).table[a]) << h << " axis " << a;
    for (int slot = 233; slot <= 235; ++slot) EXPECT_EQ(G(G_ALARM).ALARMARRAY[slot], 0) << h;
    EXPECT_TRUE(m.pending(201));
  }
  for (double p : {65537.0, 65552.0}) {
    McodeScan m;
    m.request(154, {.P = p});
    m.scan();
    EXPECT_FALSE(G(G_BOUSERDEFINEIOOUT1) || G(G_BOUSERDEFINEIOOUT16)) << p;
    EXPECT_EQ(m.ctl.NM154PVALUE.value, 0) << p;
  }
  McodeScan m;
  G(G_NTOOLNUM) = 4;
  m.request(101, {.P = 65539});
  m.scan();
  EXPECT_EQ(G(G_NTOOLNUM), 4);
}

// 0.6 rounds to 1, as the program's conversion does (not truncated to 0).
TEST(McodeWords, AFractionRoundsToTheNearestWholeNumber) {
  {
    McodeScan m;
    m.request(101, {.P = 0.6});
    m.request(154, {.P = 0.6});
    m.request(201, {.P = 5, .H = 0.6, .Q = 10});
    m.request(166, {.P = 1, .H = 0.6});
    m.request(119, {.P = 0.6});
    m.scan();
    EXPECT_EQ(G(G_NTOOLNUM), 1);
    EXPECT_TRUE(G(G_BOUSERDEFINEIOOUT1));
    EXPECT_TRUE(G(G_BAXISABSEXECUTEARR).table[1]);
    EXPECT_EQ(G(G_NVIBRATIONSUPPESSIONLEVELM166), 1);
    EXPECT_EQ(G(G_NPRESTERZAXISCLIBRTASTATE), 1);
    EXPECT_TRUE(m.pending(119)) << "a calibration step, not 0";
  }
  McodeScan m;
  G(G_NMACHINETYPE) = 1;
  m.request(503, {.H = 0.6, .I = 0.6});
  m.scan();
  EXPECT_TRUE(G(G_BFLYCUTMASTERVELEXECUTE)) << "H rounds to 1: start";
  EXPECT_FALSE(m.pending(503));
}

// A level word that fits the 32-bit level but not 16 bits is taken as it stands.
TEST(McodeWords, TheSuppressionLevelTakesAThirtyTwoBitWord) {
  McodeScan m;
  m.request(166, {.P = 1, .H = 65536});
  m.scan();
  EXPECT_EQ(G(G_NVIBRATIONSUPPESSIONLEVELM166), 65536);
  EXPECT_FALSE(m.pending(166));
}

// M503 H0 stops the line whatever its I word holds: I only matters for a start.
TEST(McodeWords, TheLineStopDoesNotLookAtI) {
  McodeScan m;
  G(G_NMACHINETYPE) = 1;
  G(G_BFLYCUTMASTERVELEXECUTE) = 1;
  m.request(503, {.H = 0, .I = kNaN});
  m.scan();
  EXPECT_TRUE(G(G_BFLYCUTMASTERVELSTOPEXECUTE));
  EXPECT_FALSE(G(G_BFLYCUTMASTERVELEXECUTE));
  EXPECT_FALSE(m.pending(503));
}

}  // namespace
