// The status upload driven scan by scan, read as the panel reads BOOLARR and DOUBLEARR.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "exchange_fixture.h"

namespace {

struct StatusUpload : ::testing::Test, ExchangeScan {
  BOOL flag(int i) { return area.BOOLARR[i]; }
  double number(int i) { return area.DOUBLEARR[i]; }
};

// Elements the panel finds written after one scan from a record filled with values no scan writes:
// exactly the 137 and 95 of the tables (148 and 149 only under their conditions).
TEST_F(StatusUpload, OneScanWritesExactlyTheTablesElements) {
  // Lists 263 of the 400 flags (2, 63, 1, 6, 1, 19 and 171, group by group), which leaves 137.
  // Flags 148 and 149 are among those 137, so only the totals below cover them.
  const auto unwritten_flag = [](int i) {
    return i == 2 || i == 5 || (i >= 11 && i <= 73) || i == 141 || (i >= 151 && i <= 156) || i == 164 ||
           (i >= 196 && i <= 214) || i >= 229;
  };
  // Lists 105 of the 200 numbers (7 + 7 + 10 + 7 + 4 + 4 + 66), which leaves the 95 that a scan
  // must write.
  const auto unwritten_number = [](int i) {
    return (i >= 14 && i <= 20) || (i >= 24 && i <= 30) || (i >= 76 && i <= 85) || (i >= 100 && i <= 106) ||
           i == 108 || i == 109 || i == 114 || i == 115 || (i >= 118 && i <= 121) || i >= 134;
  };
  for (const bool conditions : {false, true}) {
    SCOPED_TRACE(conditions);
    // Table mode 3 lets flag 148 be written and the open swing axis lets flag 149; the first pass
    // meets neither condition.
    G(G_TABLE_MODLE) = conditions ? 3 : 2;
    G(G_BSWINGAXISOPEN) = conditions;
    // The fill works byte by byte, so the later comparison with 7 relies on a one-byte BOOL; no
    // flag is ever set to 7.
    std::memset(area.BOOLARR, 7, sizeof area.BOOLARR);
    // NaN marks an untouched number and has to be tested with isnan, as it compares unequal even
    // to itself.
    for (double& d : area.DOUBLEARR) d = std::numeric_limits<double>::quiet_NaN();
    scan();
    int flags = 0, numbers = 0;
    for (int i = 0; i < 400; ++i) {
      const bool written = flag(i) != 7;
      flags += written;
      if (unwritten_flag(i)) {
        EXPECT_FALSE(written) << "BOOLARR " << i;
      }
    }
    for (int i = 0; i < 200; ++i) {
      const bool written = !std::isnan(number(i));
      numbers += written;
      if (unwritten_number(i)) {
        EXPECT_FALSE(written) << "DOUBLEARR " << i;
      }
    }
    // The checks above catch a surplus write and the totals a missing one: with no listed element
    // written, 137 is reached only if each of the others was.
    EXPECT_EQ(flags, conditions ? 137 : 135);
    EXPECT_EQ(numbers, 95);
  }
}

TEST_F(StatusUpload, FlagsFromAlarmsGasAndCounters) {
  DT_ALARM& alarms = G(G_ALARM);
  struct Case {
    const char* what;
    std::function<void()> set;
    int element;
    BOOL expected;
  };
  // The cases run in this order on one fixture and nothing is undone between them, so a case has
  // to set every input whose earlier value could matter.
  const Case cases[] = {
      {"laser alarm 6", [&] { alarms.ALARMARRAY[10] = 6; }, 74, 1},
      {"laser alarm 5", [&] { alarms.ALARMARRAY[10] = 5; }, 74, 0},
      {"slot 0 negative", [&] { alarms.ALARMARRAY[0] = -1; }, 75, 0},
      {"slot 9 present", [&] { alarms.ALARMARRAY[9] = 1003; }, 84, 1},
      {"drive alarm 75 present", [&] { alarms.ALARMARRAY[75] = 1; }, 93, 0},
      {"drive alarm 77 absent", [&] { alarms.ALARMARRAY[77] = 0; }, 94, 1},
      {"lift table alarm cleared", [&] { G(G_TABLE_MODLE) = 3, alarms.ALARMARRAY[167] = 0; }, 148, 1},
      {"lift table alarm present", [&] { G(G_TABLE_MODLE) = 3, alarms.ALARMARRAY[167] = 1066; }, 148, 0},
      {"pierce count below", [&] { G(G_NACTPIERCNUM) = -1, G(G_NSETPIERCNUM) = 5, G(G_BISNEEDCLEAN) = 1; }, 217, 0},
      {"pierce count reached", [&] { G(G_NACTPIERCNUM) = 5, G(G_NSETPIERCNUM) = 5, G(G_BISNEEDCLEAN) = 1; }, 217, 1},
      {"calibrating", [&] { G(G_NCALSTATUS) = -2; }, 101, 1},
      {"slag state without M148", [&] { G(G_NSLAGSTATE) = 3, G(G_NOPENSLAGM148) = 0; }, 195, 0},
      {"Z following", [&] { G(AXIS_Z).NCTOPLC.AXISSTATE = 9; }, 104, 1},
      {"Z homed, flag only", [&] { G(G_BZHOMEDONE) = 1, G(AXIS_Z).NCTOPLC.HOMINGSTATE = 0; }, 4, 0},
      {"Z homed", [&] { G(G_BZHOMEDONE) = 1, G(AXIS_Z).NCTOPLC.HOMINGSTATE = 1; }, 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from the opposite value, so a flag that the scan leaves alone fails the case instead
    // of passing by chance.
    area.BOOLARR[c.element] = !c.expected;
    c.set();
    scan();
    EXPECT_EQ(flag(c.element), c.expected);
  }
}

TEST_F(StatusUpload, GasFlagsShowTheOpenGasOnly) {
  G(G_UGAS_TYPE) = 1;
  G(G_BGAS_ENABLE) = 1;
  scan();
  EXPECT_EQ(flag(85), 0);
  EXPECT_EQ(flag(86), 1);
  EXPECT_EQ(flag(87), 0);
  G(G_BGAS_ENABLE) = 0;
  scan();
  EXPECT_EQ(flag(85) | flag(86) | flag(87), 0);
}

TEST_F(StatusUpload, ConditionalFlagsKeepTheirValueWhileTheConditionFails) {
  area.BOOLARR[148] = 1;
  area.BOOLARR[149] = 1;
  G(G_TABLE_MODLE) = 2;
  G(G_BSWINGAXISOPEN) = 0;
  // The alarms in both slots would turn the flags to 0 if they were written, so the 1 that
  // survives shows that the scan skipped them.
  G(G_ALARM).ALARMARRAY[167] = 1066;
  G(G_ALARM).ALARMARRAY[175] = 1070;
  scan();
  EXPECT_EQ(flag(148), 1);
  EXPECT_EQ(flag(149), 1);
  G(G_BSWINGAXISOPEN) = 1;
  scan();
  EXPECT_EQ(flag(149), 0);
}

TEST_F(StatusUpload, NumbersConvertedAndDerived) {
  struct Case {
    const char* what;
    std::function<void()> set;
    int element;
    double expected;
  };
  // The expected values are exact in binary, so EXPECT_EQ needs no tolerance. 0x1FFFF has 0xFFFF
  // in its low 16 bits, which reads as signed -1. In the analog focus case the bus coordinate
  // still holds 4.5, so only the control type can select -1.25.
  const Case cases[] = {
      {"start button pressed", [] { G(G_BICONTROLPANELSTRAT) = 1; }, 51, 12345.0},
      {"start button released", [] { G(G_BICONTROLPANELSTRAT) = 0; }, 51, 54321.0},
      {"focus on the bus", [] { G(G_NFAXISCONTROLTYPE) = 2, put(&G(G_DFCOORDINATE), 4.5); }, 53, 4.5},
      {"analog focus", [] { G(G_NFAXISCONTROLTYPE) = 1, put(&G(G_DFAXISANOAGEPOSFB), -1.25); }, 53, -1.25},
      {"Z state low 16 bits", [] { G(AXIS_Z).NCTOPLC.AXISSTATE = 0x12345; }, 95, 0x2345},
      {"Z state low 16 bits signed", [] { G(AXIS_Z).NCTOPLC.AXISSTATE = 0x1FFFF; }, 95, -1},
      {"F set position", [] { put(&G(G_FAXIS).NCTOPLC.SETPOS, 2.75); }, 113, 2.75},
      {"follow set height", [] { put(&G(G_ZFOLLOWIN).SETHEIGHT.value, 1.5); }, 116, 1.5},
      {"scaled master error", [] { put(&G(G_ERRMASTER), 3.0), put(&G(G_DYAXISOUTPUT_SCALE), 0.5); }, 122, 1.5},
      {"scaled slave error", [] { put(&G(G_ERRSLAVE), -4.0), put(&G(G_DYAXISOUTPUT_SCALE), 0.5); }, 123, -2.0},
      {"BYTE unsigned", [] { G(G_INALARM_SHORT_CUT_BITS) = 200; }, 132, 200.0},
      {"DWORD unsigned", [] { G(G_INSTATUS_BITS) = 0xFFFFFFFFu; }, 131, 4294967295.0},
      {"BOOL as 1.0", [] { G(G_BOLASERENABLE) = 1; }, 57, 1.0},
      {"INT signed", [] { G(G_NLAYERSTARTSTATETEST) = -440; }, 98, -440.0},
      {"REAL", [] { put(&G(G_FSERVOTORQUE_X), 0.25f); }, 12, 0.25},
      {"M code", [] { G(G_NCURMCODE) = 101; }, 64, 101.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    scan();
    EXPECT_EQ(number(c.element), c.expected);
  }
}

// A forced record freezes both status areas; the download only reads it and still works.
TEST_F(StatusUpload, AForcedRecordFreezesTheStatusWhileTheDownloadWorks) {
  for (int how = 0; how < 2; ++how) {
    SCOPED_TRACE(how == 0 ? "cell flags" : "reference keep bit");
    G(G_BOLASERENABLE) = 0;
    G(G_NCURMCODE) = 0;
    // Puts 0 into both elements while writing is still allowed; the inputs changed after it must
    // then not show.
    scan();
    if (how == 0)
      seg.bytes()[kStatusFlagsAt] = PLC_FLAG_FORCED;
    else
      up.STATUSFB.flags = PLC_FLAG_KEEP;
    G(G_BOLASERENABLE) = 1;
    G(G_NCURMCODE) = 102;
    // Gives 1 in the first pass and 2 in the second, so a machine type left from the first cannot
    // satisfy the second.
    slot(166, 1.0 + how);
    save();
    scan();
    EXPECT_EQ(flag(7), 0);
    EXPECT_EQ(number(64), 0.0);
    EXPECT_EQ(G(G_NMACHINETYPE), 1 + how);
    // Both marks are cleared in each pass. If the forced flag stayed, it would freeze the second
    // pass too and the keep bit would go untested.
    seg.bytes()[kStatusFlagsAt] = 0;
    up.STATUSFB.flags = 0;
  }
}

TEST_F(StatusUpload, IntarrKeepsWhatThePanelStored) {
  // Distinct values, so that a shifted or swapped element shows as well as an overwritten one.
  for (int i = 0; i < 200; ++i) area.INTARR[i] = 1000 + i;
  for (int i = 0; i < 500; ++i) slot(i, 1.0);
  save();
  scan(3);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(area.INTARR[i], 1000 + i) << i;
}

}  // namespace
