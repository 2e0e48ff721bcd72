// The fixed scan order of the three programs, the guards of the optional blocks and the layer paths
// of the data exchange, over recording stand-ins of the blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "program_fixture.h"

namespace {

using Names = std::vector<std::string>;

// Joins the lists in the order given, so that an expected scan reads as its fixed parts with the
// optional blocks between them.
Names concat(std::initializer_list<Names> parts) {
  Names out;
  for (const Names& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// These are instance names, not block types. The first eleven run directly in the main scan; the
// last four belong to the data exchange, whose layer path follows them.
const Names kHead = {"IOINPUTFILTER",     "ZAXISLISTEN",         "FAXISLISTEN",   "LASERLISTEN",
                     "GASLISTEN",         "AUXILIARYLISTEN",     "NCALARMHANDLE", "ALARMHANDLE",
                     "SWITCHBOARDLISTEN", "FB2MOTORTABLESWITCH", "CUTTINGLISTEN", "FBCNCMNUMBLE",
                     "FBCNCMCONTROL",     "FBDOWNLOADAXISPARATOPLC", "FBUPLOADPLCSTATUSTOHMI"};
// The layer path taken while neither the zero-focus nor the high-power flag is set.
const Names kStandardLayers = {"FBDOWNLOADTECHDATATOPLC"};
// TRIGGER_RANDF is the edge protection instance that runs in every scan; the one named
// EDGEPROTECTION is guarded by the mode.
const Names kMiddle = {"AUTOFINDEDGE",       "AUTOCROP",      "OFFBOARDCROP",  "RUNFRAMEPROTECTION",
                       "RUNFRAMELASERDOT",   "TRIGGER_RANDF", "FEEDINGCONTROL"};
const Names kTail = {"USERDEFINEPROCESS", "STANARDAXISCONTROL", "FBALARMCLOSELASER"};

using ScanOrder = ProgramFixture;

TEST_F(ScanOrder, MainScanRunsTheTopBlocksInTheirFixedOrderEachGuardSkippingItsBlock) {
  // Each guard has its own place in the order: dust extraction comes between the layer path and
  // the middle part; swing axis, fly-cut and the second edge protection come, in this order,
  // between the middle part and the tail. Machine type 1 runs the fly-cut block while 0 and 2 do
  // not, and mode 2.9999 is not rounded up to 3.0.
  const struct {
    const char* name;
    bool dust, swing;
    INT machine_type;
    LREAL mode;
    Names expected;
  } cases[] = {
      {"no optional block", false, false, 0, 0.0, concat({kHead, kStandardLayers, kMiddle, kTail})},
      {"every optional block", true, true, 1, 3.0,
       concat({kHead, kStandardLayers, {"G_DUSTCLEAN"}, kMiddle,
               {"SWINGAXISLISTEN", "FLYQUARNLISTEN", "EDGEPROTECTION"}, kTail})},
      {"dust extraction only", true, false, 0, 0.0, concat({kHead, kStandardLayers, {"G_DUSTCLEAN"}, kMiddle, kTail})},
      {"swing axis only", false, true, 0, 0.0, concat({kHead, kStandardLayers, kMiddle, {"SWINGAXISLISTEN"}, kTail})},
      {"machine type 2 is no fly-cut machine", false, false, 2, 0.0, concat({kHead, kStandardLayers, kMiddle, kTail})},
      {"mode 3.0: edge protection twice", false, false, 0, 3.0,
       concat({kHead, kStandardLayers, kMiddle, {"EDGEPROTECTION"}, kTail})},
      {"mode 2.9999: once", false, false, 0, 2.9999, concat({kHead, kStandardLayers, kMiddle, kTail})},
  };
  for (const auto& c : cases) {
    // All four guards are written for every case, because the program and its globals carry over
    // from the case before.
    put(G(G_BDUSTOUTPUTENABLE), c.dust);
    put(G(G_BSWINGAXISOPEN), c.swing);
    put(G(G_NMACHINETYPE), c.machine_type);
    put(G(G_DCURMODE), c.mode);
    recorded::calls.clear();
    task1();
    EXPECT_EQ(bodies(), c.expected) << c.name;
  }
}

TEST_F(ScanOrder, DataExchangeTakesExactlyOneLayerPath) {
  // Zero focus takes precedence: with both flags set, the high-power path does not run.
  const struct {
    bool zero_focus, high_power;
    const char* path;
  } cases[] = {
      {false, false, "FBDOWNLOADTECHDATATOPLC"},
      {false, true, "FBHLAYERARRTOLAYEROBJ"},
      {true, false, "ZEROFOCUSCAL"},
      {true, true, "ZEROFOCUSCAL"},
  };
  for (const auto& c : cases) {
    put(G(G_BISZEROFTESTFLAG), c.zero_focus);
    put(G(G_BHIGHPOWERLAYERDATA), c.high_power);
    recorded::calls.clear();
    task1();
    const Names expected = concat({kHead, {c.path}, kMiddle, kTail});
    EXPECT_EQ(bodies(), expected) << c.path;
  }
}

TEST_F(ScanOrder, WarningScanAndTaskThreeRunTheirBlocksInOrder) {
  task2();
  EXPECT_EQ(bodies(), (Names{"HARDSIGNALHANDLE", "USERDEFINEDALARM", "HOMESIGNALCHECK", "CLEARNCALARM",
                             "USERDRFINEIOINPUT", "TRICOLOURLIGHT"}));
  // Without this the task 2 blocks would still stand in front of those of task 3.
  recorded::calls.clear();
  task3();
  EXPECT_EQ(bodies(), (Names{"GANTRYLISTEN", "FBVKT2000FLYCUT_MICRO"}));
}

TEST_F(ScanOrder, TaskThreeFeedsTheLayerStartStateBeforeItsBlockRunsNeverIntoAKeptInput) {
  __IEC_INT_t& input = FB_VKT2000FLY_MICRO_NLAYERSTARTSTATE(&cncpin->FBVKT2000FLYCUT_MICRO);
  // No state used here is -1, so a block that never ran would show.
  INT seen = -1;
  recorded::on("FB_VKT2000FLY_MICRO", [&](void*) { seen = input.value; });
  // The gantry block runs first: what it leaves in the state is what the fly-cut block sees.
  recorded::on("FB_GANTRYLISTEN", [&](void*) { put(G(G_NLAYERSTARTSTATETEST), 440); });
  task3();
  EXPECT_EQ(seen, 440);

  input.flags = PLC_FLAG_KEEP;
  put(G(G_NLAYERSTARTSTATETEST), 500);
  // Also removes the gantry action, which would put 440 back over the 500 and give the expected
  // value without the keep flag. The fly-cut action goes with it and is registered again.
  recorded::actions.clear();
  recorded::on("FB_VKT2000FLY_MICRO", [&](void*) { seen = input.value; });
  task3();
  EXPECT_EQ(seen, 440) << "a kept input keeps its value";
}

TEST_F(ScanOrder, InitialisationRunsNestedBlocksInDeclarationOrderThenBindsTheReferences) {
  // Leaves only the calls of the initialisation below in the record.
  recorded::calls.clear();
  // Retain is passed as 1 so that the loop can see it handed down to every nested block, those of
  // the data exchange included.
  PRG_Q7MVERSION2_init__(prg, 1);
  Names inits;
  for (const BlockCall& c : recorded::calls) {
    EXPECT_TRUE(c.init);
    EXPECT_EQ(c.retain, 1) << c.type;
    inits.push_back(c.type);
  }
  // Block types in declaration order, which is not the scan order: gas comes before laser, and the
  // input filter, first in the scan, comes late. FB_EDGEPROTECTION appears twice because the
  // program holds two instances of it.
  const Names expected = {
      "FB_ZAXISLISTEN", "FB_FAXISLISTEN", "FB_GASLISTEN", "FB_LASERLISTEN", "FB_AUXILIARYLISTEN",
      "FB_SWITCHBOARDLISTEN", "FB_CUTTINGLISTEN",
      // the data exchange's own blocks, in its declaration order
      "FB_CNCMCONTROL", "FB_DOWNLOADAXISPARATOPLC", "FB_DOWNLOADTECHDATATOPLC", "FB_UPLOADPLCSTATUSTOHMI",
      "FB_HLAYERARRTOLAYEROBJ", "FB_ZEROFOCUSCAL", "FB_CNCMNUMBLE",
      "FB_FLYCUTLINSTEN", "FB_NEWDUSTCNOTROL", "FB_AUTOPARALLE", "FB_AUTOCROP", "FB_OFFBOARDCROP",
      "FB_IOINPUTFILTER", "FB_SWINGAXISLISTEN", "FB_EDGEPROTECTION", "FB_EDGEPROTECTION", "FB_FEEDINGCONTROL",
      "FB_NCALARMHANDLE", "FB_ALARMHANDLE", "FB_GENERALAXISLISTEN", "FB_RUNFRAMEPROTECTION",
      "FB_RUNFRAMELASERDOT", "FB_2MOTORTABLESWITCHCTRL", "FB_ALARMCLOSELASER", "FB_USERDEFINELISTEN"};
  EXPECT_EQ(inits, expected);

  // References point at their globals and carry the retain mark; the ring is a plain place.
  EXPECT_EQ(prg->G_BPLCSTART.value.get(), G(G_BPLCSTART));
  // Compares addresses, not values: the reference must lead to the global itself, or a later write
  // to the global would not reach the block.
  EXPECT_EQ(prg->G_BOLASERENABLE.value.get(), G(G_BOLASERENABLE));
  EXPECT_EQ(prg->G_DCURMODE.value.get(), G(G_DCURMODE));
  // Masked because only the retain bit matters here; a reference may carry other flags as well.
  EXPECT_EQ(prg->G_BCONTROLPANELEMERGENCYSTOP.flags & PLC_FLAG_RETAIN, PLC_FLAG_RETAIN);
  EXPECT_EQ(prg->G_NMACHINETYPE.flags & PLC_FLAG_RETAIN, PLC_FLAG_RETAIN);
  EXPECT_EQ(prg->MACHINESSTATERINGBUFFER.offset, 3656640u);
  EXPECT_EQ(prg->DATALISTEN.G_TECHDATA.value.offset, 3499592u);
  EXPECT_EQ(prg->DATALISTEN.CURUSELAYEROBJ.value.offset, 3614500u);
  // Only prg was initialised again above; cncpin and ext show the references bound by their own
  // earlier initialisation.
  EXPECT_EQ(cncpin->G_NLAYERSTARTSTATETEST.value.get(), G(G_NLAYERSTARTSTATETEST));
  EXPECT_EQ(ext->WARNINGLISTEN.EMERGENCYSTOP.G_ALARM.value.offset, 3250164u);
  for (const __IEC_BOOL_t* en : {&prg->DATALISTEN.EN, &prg->DATALISTEN.ENO, &ext->WARNINGLISTEN.EN,
                                 &ext->WARNINGLISTEN.EMERGENCYSTOP.ENO})
    EXPECT_EQ(en->value, 1);
}

// With EN false a container runs none of its blocks, while the program around it goes on. The data
// exchange drops out of the main scan with its four fixed blocks and its layer path, which leaves
// the first eleven names of kHead.
TEST_F(ScanOrder, AContainerWithEnFalseOnlyClearsEno) {
  prg->DATALISTEN.EN.value = 0;
  ext->WARNINGLISTEN.EN.value = 0;
  task1();
  task2();
  // The record covers both tasks, so the absence of names after kTail shows that the warning scan
  // ran no block.
  EXPECT_EQ(bodies(), concat({Names(kHead.begin(), kHead.begin() + 11), kMiddle, kTail}));
  EXPECT_EQ(prg->DATALISTEN.ENO.value, 0);
  EXPECT_EQ(ext->WARNINGLISTEN.ENO.value, 0);
}

}  // namespace
