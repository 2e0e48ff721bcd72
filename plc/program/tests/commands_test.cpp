// The main scan's one-scan command flags, the laser and gas overrides after the blocks, and the copy
// of the active layer's speed and micro-joint distance, with stand-in blocks that read and write
// what the real ones would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"

namespace {

// Runs main scans with task1(), and in one test a warning scan with task2(), then checks the
// globals they leave. Callbacks registered through recorded::on take the place of block bodies,
// sampling or writing globals in mid-scan. The OneScanFlags tests follow commands into their
// flags, while Overrides and LayerCopy first prepare known block outputs or layer records in
// SetUp. Tests and scans share state through the pointers G() returns, so an input has to be in
// place before the scan meant to see it.
struct Command {
  const char* name;
  BOOL* command;
  BOOL* flag;
};

// Built afresh on each call because the pointers lead into the segment bound at that moment; a
// list kept from one test would not fit the next.
std::vector<Command> commands() {
  return {
      {"pause", G(G_BPLCPAUSE), G(G_BPLCPAUSEBUFFER)},
      {"start", G(G_BPLCSTART), G(G_BPLCSTARTBUFFER)},
      {"reset", G(G_BPLCRESET), G(G_BPLCRESETBUFFER)},
      {"stop", G(G_BPLCSTOPCMDHMI), G(G_BPLCSTOPBUFFER)},
      {"hardware reset", G(G_BPLCHARDWARERESET), G(G_BPLCHARDWARERESETBUFFER)},
      {"forced axis pause", G(G_BHMIFORCEPAUSEPLCAXIS), G(G_BHMIFORCEPAUSEPLCAXISBUFFER)},
      {"NC axis reset", G(G_BPLCNCAXISRESET), G(G_BPLCNCAXISRESETBUFFER)},
  };
}

using OneScanFlags = ProgramFixture;

TEST_F(OneScanFlags, EveryBlockOfExactlyOneScanSeesAPanelCommandAsItsFlag) {
  for (const Command& c : commands()) {
    std::vector<BOOL> seen;
    recorded::reset();
    // The callback refers to this iteration's seen and c, so it must be replaced before the next
    // iteration runs a scan.
    recorded::on("*", [&](void*) { seen.push_back(*c.flag); });
    *c.command = 1;
    task1();
    // The expected vector takes its length from seen, so this checks values only and would pass on
    // an empty record; the count against bodies() below covers blocks that did not run.
    EXPECT_EQ(std::vector<BOOL>(seen.size(), 1), seen) << c.name;
    EXPECT_EQ(seen.size(), bodies().size()) << c.name << ": every block of the main scan";
    EXPECT_EQ(*c.command, 0) << c.name;
    EXPECT_EQ(*c.flag, 0) << c.name;

    seen.clear();
    task1();
    EXPECT_EQ(std::vector<BOOL>(seen.size(), 0), seen) << c.name << ": the next scan sees nothing";
  }
}

TEST_F(OneScanFlags, StartDropsTheToolChangeFromItsScanOn) {
  put(G(G_BCHANGETOOL), 1);
  // Starts at 1 so that the check fails if the callback never runs.
  BOOL change_tool_seen = 1;
  recorded::on("FB_IOINPUTFILTER", [&](void*) { change_tool_seen = *G(G_BCHANGETOOL); });
  *G(G_BPLCSTART) = 1;
  task1();
  EXPECT_EQ(change_tool_seen, 0);
  EXPECT_EQ(*G(G_BCHANGETOOL), 0);
  *G(G_BCHANGETOOL) = 1;  // set again by some block later: only a new start clears it
  task1();
  EXPECT_EQ(*G(G_BCHANGETOOL), 1);
}

TEST_F(OneScanFlags, PauseFromTheWarningScanAndFromThePanelMakeOnePauseScan) {
  put(G(G_DCURMODE), 2.0);
  *G(G_BCONTROLPANELEMERGENCYSTOP) = 1;
  task2();  // the new emergency stop requests a pause
  ASSERT_EQ(*G(G_BPLCPAUSEBUFFER), 1);
  *G(G_BPLCPAUSE) = 1;
  int pause_scans = 0;
  // Both requests are pending before the first of the two scans. Summing the flag over both gives
  // 1 only if they merge; a second pause scan would give 2.
  recorded::on("FB_IOINPUTFILTER", [&](void*) { pause_scans += *G(G_BPLCPAUSEBUFFER); });
  task1();
  task1();
  EXPECT_EQ(pause_scans, 1);
  EXPECT_EQ(*G(G_BPLCPAUSE), 0);
  EXPECT_EQ(*G(G_BPLCPAUSEBUFFER), 0);
}

TEST_F(OneScanFlags, AForcedFlagServesAndClearsItsCommandEveryScan) {
  for (const Command& c : commands()) {
    *c.flag = 1;
    // The flag word lies in the same IEC variable as the value, so the cast relies on the value
    // being its first member. The 1 is stored before forcing, and the scan's clearing then leaves
    // it in place.
    reinterpret_cast<__IEC_BOOL_t*>(c.flag)->flags = PLC_FLAG_FORCED;
    for (int scan = 0; scan < 2; ++scan) {
      *c.command = 1;
      task1();
      EXPECT_EQ(*c.command, 0) << c.name << ", scan " << scan;
      EXPECT_EQ(*c.flag, 1) << c.name << ": forced";
    }
    reinterpret_cast<__IEC_BOOL_t*>(c.flag)->flags = 0;
    // No command is given here: once the force is lifted, an ordinary scan clears the flag that
    // was left at 1.
    task1();
    EXPECT_EQ(*c.flag, 0) << c.name;
  }
}

TEST_F(OneScanFlags, AForcedCommandStaysAndIsServedAgainEveryScan) {
  *G(G_BPLCRESET) = 1;
  G_FLAGS(G_BPLCRESET) = PLC_FLAG_FORCED;
  // The scan cannot clear the forced command, so it raises the unforced flag again each time: two
  // scans, served 2, with the flag back at 0 after each.
  int served = 0;
  recorded::on("FB_IOINPUTFILTER", [&](void*) { served += *G(G_BPLCRESETBUFFER); });
  task1();
  task1();
  EXPECT_EQ(served, 2);
  EXPECT_EQ(*G(G_BPLCRESET), 1);
  EXPECT_EQ(*G(G_BPLCRESETBUFFER), 0);
}

// The laser and gas blocks write their outputs in every scan; what stands after the scan is decided
// by the overrides.
struct Overrides : ProgramFixture {
  void SetUp() override {
    ProgramFixture::SetUp();
    // Every value is nonzero, so a zero after the scan can only come from an override. Being
    // written again in each scan, the values also return once an override ends.
    recorded::on("FB_LASERLISTEN", [](void*) {
      put(G(G_BOLASERENABLE), 1);
      put(G(G_NOULASERPOWERVALUE), 1000);
      put(G(G_NOUPWMFREQ), 5000u);
      put(G(G_NOUPWMDUTY), 80u);
      put(G(G_NONOTRACEMICRODUTY), 30u);
      put(G(G_BLASERDOTENABLE), 1);
    });
    recorded::on("FB_GASLISTEN", [](void*) {
      for (BOOL* valve : {G(G_BOMASTERVALVE), G(G_BOAIRVALVE), G(G_BOOXYGENVALVE), G(G_BONIRTOGENVALVE)}) *valve = 1;
      for (DINT* p : {G(G_UOMASTERPRESSUREOUT), G(G_UOAIRPRESSUREOUT), G(G_UOOXYGENPRESSUREOUT),
                      G(G_UONIRTOGENPRESSUREOUT), G(G_UOSHAREPRESSUREOUT)})
        put(p, 2000);
    });
  }
  // The initialisers in the tests depend on this field order: enable, power, freq, duty, micro.
  struct Laser {
    BOOL enable;
    DINT power;
    UDINT freq, duty, micro;
    bool operator==(const Laser& o) const {
      return enable == o.enable && power == o.power && freq == o.freq && duty == o.duty && micro == o.micro;
    }
  };
  static Laser laser() {
    return {*G(G_BOLASERENABLE), value(G(G_NOULASERPOWERVALUE)), value(G(G_NOUPWMFREQ)), value(G(G_NOUPWMDUTY)),
            value(G(G_NONOTRACEMICRODUTY))};
  }
};

TEST_F(Overrides, LaserOutputsFollowThePanelsPermissionTheSourceTypeAndDryRun) {
  const struct {
    const char* name;
    BOOL permitted, ext_enable, dry_run;
    UINT brand;
    Laser expected;
  } cases[] = {
      {"not permitted (the start state)", 0, 0, 0, 0, {0, 0, 0, 0, 0}},
      {"permitted", 1, 0, 0, 0, {1, 1000, 5000, 80, 30}},
      {"type 2 follows its enable output", 1, 0, 0, 2, {0, 1000, 5000, 80, 30}},
      {"type 2 with its enable output on", 1, 1, 0, 2, {1, 1000, 5000, 80, 30}},
      {"type 2 without permission", 0, 1, 0, 2, {0, 0, 0, 0, 0}},
      {"dry run", 1, 0, 1, 0, {1, 0, 5000, 80, 30}},
  };
  // The cases share one segment, so each sets all four inputs and inherits nothing from the case
  // before. Dry run takes only the power from 1000 to 0; the enable, frequency and duties stay.
  for (const auto& c : cases) {
    *G(G_BLASERPOWERONHMI) = c.permitted;
    *G(G_BOEXTENIN) = c.ext_enable;
    *G(G_BDRYRUNENABLE) = c.dry_run;
    put(G(G_NLASERBRAND), c.brand);
    task1();
    const Laser l = laser();
    EXPECT_TRUE(l == c.expected) << c.name << ": enable " << int(l.enable) << " power " << l.power << " freq "
                                 << l.freq << " duty " << l.duty << " micro " << l.micro;
  }
}

TEST_F(Overrides, EmergencyStopClosesEveryValveAndZeroesEveryPressureAndTheLaser) {
  *G(G_BLASERPOWERONHMI) = 1;
  *G(G_BCONTROLPANELEMERGENCYSTOP) = 1;
  // The panel's permission is on, so the zeros below are due to the emergency stop alone.
  task1();
  EXPECT_TRUE(laser() == (Laser{0, 0, 0, 0, 0}));
  EXPECT_EQ(*G(G_BLASERDOTENABLE), 0);
  for (BOOL* valve : {G(G_BOMASTERVALVE), G(G_BOAIRVALVE), G(G_BOOXYGENVALVE), G(G_BONIRTOGENVALVE)}) EXPECT_EQ(*valve, 0);
  for (DINT* p : {G(G_UOMASTERPRESSUREOUT), G(G_UOAIRPRESSUREOUT), G(G_UOOXYGENPRESSUREOUT), G(G_UONIRTOGENPRESSUREOUT),
                  G(G_UOSHAREPRESSUREOUT)})
    EXPECT_EQ(value(p), 0);

  *G(G_BCONTROLPANELEMERGENCYSTOP) = 0;
  // One scan without the stop is enough to restore the outputs, as the override does not latch.
  task1();
  EXPECT_TRUE(laser() == (Laser{1, 1000, 5000, 80, 30}));
  EXPECT_EQ(*G(G_BOAIRVALVE), 1);
  EXPECT_EQ(value(G(G_UOSHAREPRESSUREOUT)), 2000);
}

TEST_F(Overrides, AForcedOutputKeepsWhatItHasAndTheOverridesGoOn) {
  *G(G_BCONTROLPANELEMERGENCYSTOP) = 1;
  CONFIGURATION0__G_BOAIRVALVE.flags = PLC_FLAG_FORCED;  // a located output, forced from outside
  prg->G_BOOXYGENVALVE.flags = PLC_FLAG_KEEP;            // the program's reference kept
  task1();
  EXPECT_EQ(*G(G_BOAIRVALVE), 1);
  EXPECT_EQ(*G(G_BOOXYGENVALVE), 1);
  EXPECT_EQ(*G(G_BOMASTERVALVE), 0);
  EXPECT_EQ(*G(G_BONIRTOGENVALVE), 0);
  EXPECT_EQ(value(G(G_UOSHAREPRESSUREOUT)), 0);
  CONFIGURATION0__G_BOAIRVALVE.flags = 0;  // module memory: outlives the test's segment
}

TEST_F(OneScanFlags, HeartbeatAlternatesEveryMainScan) {
  std::vector<BOOL> beats;
  for (int i = 0; i < 4; ++i) {
    task1();
    beats.push_back(*G(G_BOPLCHEARTBEAT));
  }
  EXPECT_EQ(beats, (std::vector<BOOL>{1, 0, 1, 0}));
}

// The data exchange copies the active layer's speed and micro-joint distance after the M-code
// service, which may just have changed the layer.
struct LayerCopy : ProgramFixture {
  void SetUp() override {
    ProgramFixture::SetUp();
    ST_MULTIL_TECGDATA& layers = *G(G_TECHDATA);
    // Each layer gets its own numbers, so a copied value names its source: layer 3 gives 300.5 and
    // 30.
    for (int n = 1; n <= 9; ++n) {
      layers.MULTILTECHDATA[n - 1].DIRECUT_CUTTING.FCUTTING_SPEED = 100.0 * n + 0.5;
      layers.MULTILTECHDATA[n - 1].DIRECUT_CUTTING.UNMICROCONNECTDIS = static_cast<UINT>(10 * n);
    }
    // Matches none of the nine records, which tells a copy from the active high-power layer apart.
    G(CURUSELAYEROBJ)->DIRECUT_CUTTING.FCUTTING_SPEED = 4321.0;
  }
  void select_layer_in_this_scan(INT layer) {
    // Drops the earlier selection so that only the newest runs; layer is captured by value because
    // the callback outlives this call.
    recorded::actions.clear();
    recorded::on("FB_CNCMCONTROL", [layer](void*) { put(G(G_NTOOLNUM), layer); });
  }
  LREAL speed() { return value(G(G_DCURCUTCMDSPEED)); }
  UINT micro() { return value(G(G_FMICROCONNECTDIS)); }
};

TEST_F(LayerCopy, AnMcodeSelectingALayerTakesEffectInTheSameScan) {
  select_layer_in_this_scan(3);
  task1();
  EXPECT_EQ(speed(), 300.5);
  EXPECT_EQ(micro(), 30);
  select_layer_in_this_scan(9);
  task1();
  EXPECT_EQ(speed(), 900.5);
  EXPECT_EQ(micro(), 90);
}

TEST_F(LayerCopy, ALayerOutsideTheNineRecordsKeepsTheLastValues) {
  select_layer_in_this_scan(2);
  task1();
  // 10 and 0 lie just outside the valid 1 to 9, and the last two are the limits of INT. Layer 2's
  // 200.5 and 20 must survive them all.
  for (INT layer : {10, 0, -1, 32767, -32768}) {
    select_layer_in_this_scan(layer);
    task1();
    EXPECT_EQ(speed(), 200.5) << layer;
    EXPECT_EQ(micro(), 20) << layer;
  }
}

TEST_F(LayerCopy, TheHighPowerPathCopiesTheSpeedOnlyTheZeroFocusPathNothing) {
  select_layer_in_this_scan(4);
  task1();
  *G(G_BHIGHPOWERLAYERDATA) = 1;
  // The speed now comes from CURUSELAYEROBJ, while the distance keeps layer 4's 40.
  task1();
  EXPECT_EQ(speed(), 4321.0);
  EXPECT_EQ(micro(), 40);

  // Changes the source so that a further copy would show as 1.0. The high-power flag is still on,
  // so the zero-focus path must take precedence.
  G(CURUSELAYEROBJ)->DIRECUT_CUTTING.FCUTTING_SPEED = 1.0;
  *G(G_BISZEROFTESTFLAG) = 1;
  task1();
  EXPECT_EQ(speed(), 4321.0);
  EXPECT_EQ(micro(), 40);
}

TEST_F(LayerCopy, TheLayerRecordsStartAtZeroButThePiercingTimes) {
  // The nonzero fill means that a zero found below was written by config_init__() and was not
  // simply there already.
  SegmentBuffer fresh(0xA5);
  config_init__();
  const ST_MULTIL_TECGDATA& layers = *G(G_TECHDATA);
  const ST_TECHDATAH& active = *G(CURUSELAYEROBJ);
  const ST_MULTIL_TECGDATAH& high = *G(G_TECHDATAH);
  for (const ST_TECHDATA& layer : layers.MULTILTECHDATA) {
    EXPECT_EQ(layer.PROGRESS_CUTTING.NMOVE_PIERCING_TIME, 1);
    EXPECT_EQ(layer.DIRECUT_CUTTING.FCUTTING_SPEED, 0.0);
    EXPECT_EQ(layer.NPIERCING_TYPE, 0);
    EXPECT_EQ(layer.POWER_DATA.BOPENFRECTL, 0);
  }
  for (const ST_TECHDATAH* layer : {&active, &high.MULTILTECHDATAH[0], &high.MULTILTECHDATAH[8]}) {
    for (const ST_MULTIL_PERFORM_CUTTINGH& stage : layer->MULTIL_PIERCING_CUTTING) {
      EXPECT_EQ(stage.PIERCING_TIME, 1);
      EXPECT_EQ(stage.PIERCING_TYPE, 0);
    }
    EXPECT_EQ(layer->SLAG.NSLAGCYLINDERNUMBER, 0);
  }
  // Returns to the fixture's segment before fresh is destroyed, so that later global accesses do
  // not reach freed memory.
  seg.bind();
}

}  // namespace
