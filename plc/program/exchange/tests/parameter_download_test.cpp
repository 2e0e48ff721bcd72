// The machine parameter download driven scan by scan as the panel drives it: slots written into
// AXISPARAMARR, then the save flag set by its place in the segment.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "exchange_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The slots that no global is fed from.
bool unread_slot(int i) {
  static const std::set<int> unread = {1,   2,   7,   13,  18,  20,  21,  23,  27,  28,  29,  43,  44,  61,  66,  69,
                                       72,  80,  82,  84,  85,  89,  90,  91,  93,  95,  96,  97,  98,  99,  100, 101,
                                       129, 131, 139, 142, 150, 151, 152, 153, 161, 164, 173, 189, 190, 191, 192, 193,
                                       194, 196, 197, 198, 199, 215, 251, 271, 274, 275, 277, 279, 281, 297, 298, 299,
                                       300};
  return i >= 339 || unread.count(i) != 0;
}

// The value bytes of every global the block refers to, in member order.
struct GlobalBytes {
  const uint8_t* at;
  size_t size;
};
std::vector<GlobalBytes> referenced_globals() {
  std::vector<GlobalBytes> g;
#define ADD(T, name) g.push_back({reinterpret_cast<const uint8_t*>(__GET_GLOBAL_##name()), sizeof(T)});
  FB_DOWNLOADAXISPARATOPLC_REFS_BEFORE_FLAG(ADD)
  FB_DOWNLOADAXISPARATOPLC_REFS_AFTER_FLAG(ADD)
#undef ADD
  return g;
}

struct ParameterDownload : ::testing::Test, ExchangeScan {
  // One scan of the download alone, with the save flag set.
  void copy() {
    save();
    FB_DOWNLOADAXISPARATOPLC_body__(&down);
  }
};

TEST_F(ParameterDownload, LaserTypeSixBecomesTypeZeroWithTheQcwFlag) {
  const struct {
    double slot3;
    bool brand_forced_at_2;
    UINT brand;
    BOOL qcw;
  } cases[] = {{6.0, false, 0, 1}, {2.0, false, 2, 0}, {6.0, true, 2, 0}, {5.6, false, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot3);
    put(__GET_GLOBAL_G_NLASERBRAND(), c.brand_forced_at_2 ? 2 : 9);
    put(__GET_GLOBAL_G_BQCWTYPE(), !c.qcw);
    flags_of(__GET_GLOBAL_G_NLASERBRAND()) = c.brand_forced_at_2 ? PLC_FLAG_FORCED : 0;
    slot(3, c.slot3);
    copy();
    EXPECT_EQ(G(G_NLASERBRAND), c.brand);
    EXPECT_EQ(G(G_BQCWTYPE), c.qcw);
  }
}

TEST_F(ParameterDownload, TableModelSixKeepsTheHeightWaitSlots) {
  for (int i = 325; i <= 332; ++i) slot(i, 1500.0);
  slot(103, 6.0);
  copy();
  EXPECT_EQ(G(G_TABLE_MODLE), 6);
  EXPECT_FALSE(G(G_BHIGHTWAITSLOWSIGNAL));
  EXPECT_FALSE(G(G_BUSETABLEENABLE));
  EXPECT_EQ(value(__GET_GLOBAL_G_THIGHTWAITSLOWTIME()).tv_sec, 0);

  slot(103, 5.0);
  copy();
  EXPECT_TRUE(G(G_BHIGHTWAITSLOWSIGNAL));
  EXPECT_TRUE(G(G_BUSETABLEENABLE));
  const TIME t = value(__GET_GLOBAL_G_THIGHTWAITSLOWTIME());
  EXPECT_EQ(t.tv_sec, 1);
  EXPECT_EQ(t.tv_nsec, 500000000);
  EXPECT_EQ(value(__GET_GLOBAL_G_DTABLEBRAKEDELAY()).tv_sec, 1) << "the last slot of the eight";
}

// One row per target type; NaN and out-of-range slots get the IEC conversions' defined values.
TEST_F(ParameterDownload, SlotsAreConvertedByTheTargetsType) {
  struct Case {
    const char* what;
    int slot;
    double x;
    double expected;
    double (*read)();
  };
  auto int_ = [] { return double(G(G_NHOMINGMODE)); };          // slot 47, INT
  auto dint = [] { return double(G(G_NFIRSTGASDELAYTIME)); };   // slot 75, DINT
  auto uint_ = [] { return double(G(G_NMAXFREQ)); };            // slot 4, UINT
  auto udint = [] { return double(G(G_NTRAALARMVALUE)); };      // slot 94, UDINT
  auto bool_ = [] { return double(G(G_BGANTRYCALENABLE)); };    // slot 0, BOOL
  auto lreal = [] { return value(__GET_GLOBAL_G_DHOMEVEL()); };  // slot 50, LREAL
  const Case cases[] = {
      {"INT half up", 47, 2.5, 3, int_},
      {"INT half away from zero", 47, -2.5, -3, int_},
      {"INT keeps the low 16 bits", 47, 70000.0, 4464, int_},
      {"INT of NaN", 47, kNaN, 0, int_},
      {"DINT", 75, -2.5, -3, dint},
      {"DINT", 75, 3000000000.0, -1294967296.0, dint},
      {"UINT below zero", 4, -1.0, 0, uint_},
      {"UINT half up", 4, 2.5, 3, uint_},
      {"UINT keeps the low 16 bits", 4, 70000.0, 4464, uint_},
      {"UDINT of NaN", 94, kNaN, 0, udint},
      {"UDINT", 94, 4000000000.4, 4000000000.0, udint},
      {"BOOL of zero", 0, 0.0, 0, bool_},
      {"BOOL of a small value", 0, 0.001, 1, bool_},
      {"BOOL of a negative value", 0, -1.0, 1, bool_},
      {"BOOL of NaN", 0, kNaN, 1, bool_},
      {"LREAL", 50, 123.456, 123.456, lreal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    slot(c.slot, c.x);
    copy();
    EXPECT_EQ(c.read(), c.expected);
  }
  slot(330, -1.0);
  copy();
  const TIME t = value(__GET_GLOBAL_G_THIGHTWAITINPLACETIME());
  EXPECT_TRUE(t.tv_sec == 0 && t.tv_nsec == -1000000) << "TIME from milliseconds, sign kept";
}

// Two full copies from different areas: exactly the 274 fed globals and the QCW flag change, and no
// byte of the segment outside them and the save flag; then NaN in every slot not read changes nothing.
TEST_F(ParameterDownload, ACopyChangesExactlyTheFedGlobals) {
  for (int i = 0; i < 500; ++i) slot(i, 0.0);
  slot(3, 6.0);  // QCW TRUE in the first copy
  copy();
  ASSERT_TRUE(G(G_BQCWTYPE));
  put(__GET_GLOBAL_G_NSLAVENUMS(), 7);

  for (int i = 0; i < 500; ++i) slot(i, i + 1.5);  // slot 3: type 5, slot 103: table model 105
  std::vector<uint8_t> before(seg.bytes(), seg.bytes() + PLC_SEGMENT_BYTES);
  copy();
  const std::vector<GlobalBytes> globals = referenced_globals();
  int changed = 0;
  std::vector<bool> inside(PLC_SEGMENT_BYTES, false);
  for (const GlobalBytes& g : globals) {
    const size_t at = g.at - seg.bytes();
    if (std::memcmp(g.at, &before[at], g.size) != 0) ++changed;
    for (size_t k = 0; k < g.size; ++k) inside[at + k] = true;
  }
  EXPECT_EQ(changed, 274 + 1);
  EXPECT_FALSE(G(G_BQCWTYPE));
  EXPECT_EQ(G(G_NSLAVENUMS), 7) << "no slot feeds it";
  before[kParameterSaveFlagAt] = 0;
  int stray = 0;
  for (size_t b = 0; b < PLC_SEGMENT_BYTES; ++b) {
    if (!inside[b] && seg.bytes()[b] != before[b]) {
      ++stray;
      ADD_FAILURE() << "byte " << b;
    }
  }
  EXPECT_EQ(stray, 0) << "bytes changed outside the referenced globals";

  for (int i = 0; i < 500; ++i)
    if (unread_slot(i)) slot(i, kNaN);
  std::vector<uint8_t> after(seg.bytes(), seg.bytes() + PLC_SEGMENT_BYTES);
  copy();
  EXPECT_EQ(std::memcmp(after.data(), seg.bytes(), PLC_SEGMENT_BYTES), 0) << "an unread slot was read";
}

TEST_F(ParameterDownload, TheSaveFlagReleasesOneCopy) {
  slot(166, 1.0);
  scan(3);
  EXPECT_EQ(G(G_NMACHINETYPE), 0) << "no copy without the flag";

  save();
  save();
  scan();
  EXPECT_EQ(G(G_NMACHINETYPE), 1);
  EXPECT_FALSE(save_pending()) << "cleared after the copy";
  slot(166, 2.0);
  scan();
  EXPECT_EQ(G(G_NMACHINETYPE), 1) << "a flag set twice copies once";

  seg.bytes()[kParameterSaveFlagAt + 1] = PLC_FLAG_KEEP;  // the panel keeps the flag set
  save();
  scan();
  slot(166, 3.0);
  scan();
  EXPECT_EQ(G(G_NMACHINETYPE), 3) << "a kept flag copies in every scan";
  EXPECT_TRUE(save_pending());
}

TEST_F(ParameterDownload, ForcedTargetsKeepTheirValuesWhileTheOthersAreCopied) {
  put(__GET_GLOBAL_G_NMACHINETYPE(), 4);
  flags_of(__GET_GLOBAL_G_NMACHINETYPE()) = PLC_FLAG_FORCED;
  down.G_DHOMEVEL.flags = PLC_FLAG_KEEP;  // the block's reference kept
  slot(166, 1.0);
  slot(50, 9.0);
  slot(49, 8.0);
  copy();
  EXPECT_EQ(G(G_NMACHINETYPE), 4);
  EXPECT_EQ(value(__GET_GLOBAL_G_DHOMEVEL()), 0.0);
  EXPECT_EQ(value(__GET_GLOBAL_G_DHOMEPOSITION()), 8.0);
}

TEST_F(ParameterDownload, NothingWithEnFalse) {
  down.EN.value = 0;
  slot(166, 1.0);
  copy();
  EXPECT_EQ(G(G_NMACHINETYPE), 0);
  EXPECT_TRUE(save_pending());
  EXPECT_FALSE(down.ENO.value);
}

}  // namespace
