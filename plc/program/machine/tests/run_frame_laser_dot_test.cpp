// The run-frame laser dot at its place in the segment, scanned as task 1 scans it. The test plays the
// Z blocks (done flags, the axis mirror) and the M-code service (requests in the M-code table).
#include "plc/program/machine/run_frame_laser_dot.h"

#include <gtest/gtest.h>

#include <limits>

#include "machine_segment.h"
#include "plc/runtime/configuration0.h"
#include "plc/runtime/plc_module_params.h"

namespace {

#define G(name) __GET_GLOBAL_##name()

struct RunFrameLaserDot : ::testing::Test {
  MachineSegment seg;
  FB_RUNFRAMELASERDOT* dot = nullptr;
  CNC_MCONTROL* m = G(M);

  RunFrameLaserDot() {
    NA_Axis_Z = 3;
    dot = seg.block(kRunFrameLaserDotAt, FB_RUNFRAMELASERDOT_init__);
    // The panel's dot parameters, written into the instance.
    dot->RUNFRAMEPOWER.value = 120;
    dot->RUNFRAMEFREQ.value = 5000;
    dot->RUNFRAMEDUTY.value = 30.0;
    dot->RUNFRAMEGASTYPE.value = 2;
    dot->RUNFRAMEGASPRESSURE.value = 0.4;
    set(G(G_NOPENGASDELAYTIME), 100);
  }
  ~RunFrameLaserDot() override { NA_Axis_Z = 100; }

  void scan() {
    FB_RUNFRAMELASERDOT_body__(dot);
    seg.clock.tick();
  }
  void request(double p) {
    m->PARAMETER_P[64] = p;
    m->ENABLE[64] = 1;
  }
  bool pending() const { return m->ENABLE[64] != 0; }
  INT state() const { return dot->NRUNFRAMELASERDOTSTATE.value; }
  void z_at(double pos) { G(AXIS_Z)->NCTOPLC.ACTPOS = pos; }
};

TEST_F(RunFrameLaserDot, InitialisationGivesTheZHandleItsAxisSlotUnlessForced) {
  EXPECT_EQ(G(AXIS_Z)->NCADDR, 3);
  NA_Axis_Z = 5;
  *cell_flags(G(AXIS_Z)) = PLC_FLAG_FORCED;
  FB_RUNFRAMELASERDOT_init__(dot, 0);
  EXPECT_EQ(G(AXIS_Z)->NCADDR, 3);
  EXPECT_EQ(state(), 0);
  EXPECT_EQ(dot->RUNFRAMEPOWER.value, 0) << "the parameters start at 0";
  EXPECT_EQ(seg.get<LREAL>(RUNFRAMELASERDOT_SEGMENT_OFFSET + 64), 0.0);
}

TEST_F(RunFrameLaserDot, P1MovesZOnceOpensTheGasAndSwitchesTheDotOnAfterTheGasDelay) {
  dot->RUNFRAMEDOTPOS.value = 5.0;
  request(1);
  scan();
  EXPECT_EQ(get(G(G_NCURMCODE)), 164);
  EXPECT_EQ(get(G(G_FZABSPOSITION)), 5.0);
  EXPECT_TRUE(*G(G_BZABSEXECUTE));
  EXPECT_TRUE(*G(G_BGAS_ENABLE));
  EXPECT_EQ(get(G(G_UGAS_TYPE)), 2);
  for (double* p : {G(G_DMASTER_PRESSURE), G(G_DAIR_PRESSURE), G(G_DOXYGEN_PRESSURE), G(G_DNITOGEN_PRESSURE)})
    EXPECT_EQ(get(p), 0.4);
  EXPECT_EQ(state(), 10);

  int dropped = 0;
  for (int i = 0; i < 20; ++i) {  // the Z move takes 20 ms
    scan();
    dropped += *G(G_BZABSEXECUTE) ? 0 : 1;
  }
  EXPECT_EQ(dropped, 0) << "the move stays requested until done";
  *G(G_BZABSDONE) = 1;
  scan();
  EXPECT_FALSE(*G(G_BZABSEXECUTE));
  EXPECT_EQ(state(), 15);

  int on_after = -1;
  for (int i = 0; i < 150 && on_after < 0; ++i) {
    EXPECT_TRUE(pending()) << i;
    EXPECT_FALSE(*G(G_BLASERCUTTINGENABLE)) << i;
    scan();
    if (*G(G_BLASERCUTTINGENABLE)) on_after = i;
  }
  EXPECT_EQ(on_after, 100) << "the gas delay, counted from the first scan in state 15";
  EXPECT_FALSE(pending()) << "acknowledged with the laser request";
  EXPECT_EQ(get(G(G_NPOWER)), 120);
  EXPECT_EQ(get(G(G_NPWMFREQ)), 5000);
  EXPECT_EQ(get(G(G_NPWMDUTY)), 30.0);
  EXPECT_EQ(state(), 20);
  EXPECT_FALSE(*G(G_BZABSEXECUTE)) << "one move only";
  for (int i = 0; i < 50; ++i) scan();
  EXPECT_TRUE(*G(G_BLASERCUTTINGENABLE));
  EXPECT_EQ(state(), 20);

  // P2: off, lift, acknowledged when the lift is done.
  request(2);
  scan();
  EXPECT_FALSE(*G(G_BLASERCUTTINGENABLE));
  EXPECT_FALSE(*G(G_BGAS_ENABLE));
  *G(G_BZLIFTINGDONE) = 1;  // left from an earlier lift
  scan();
  EXPECT_TRUE(*G(G_BZLIFTINGEXECUTE));
  EXPECT_FALSE(*G(G_BZLIFTINGDONE)) << "cleared with the request";
  for (int i = 0; i < 10; ++i) scan();
  EXPECT_TRUE(pending());
  *G(G_BZLIFTINGDONE) = 1;
  scan();
  EXPECT_FALSE(*G(G_BZLIFTINGEXECUTE));
  EXPECT_FALSE(pending());
  EXPECT_EQ(state(), 0);
}

TEST_F(RunFrameLaserDot, P3AndP4TeachTheDotHeightInTheScanOfTheRequest) {
  const struct {
    double p, z, height, taught;
  } cases[] = {{3, 7.5, 3.0, 7.5}, {4, 12.0, 3.0, 15.0}, {4, -2.0, 0.5, -1.5}};
  for (const auto& c : cases) {
    z_at(c.z);
    dot->RUNFRAMEDOTHEIGHT.value = c.height;
    request(c.p);
    scan();
    EXPECT_EQ(dot->RUNFRAMEDOTPOS.value, c.taught) << c.p;
    EXPECT_EQ(seg.get<LREAL>(RUNFRAMELASERDOT_SEGMENT_OFFSET + 64), c.taught) << "where the panel reads it";
    EXPECT_FALSE(pending());
    EXPECT_EQ(state(), 0);
    scan();  // the request's edge ends
  }
}

TEST_F(RunFrameLaserDot, OtherPWordsWriteTheCodeAndLeaveTheRequestPending) {
  for (double p : {0.0, 5.0, 7.0, 1.5, -1.0}) {
    set(G(G_NCURMCODE), 0);
    request(p);
    scan();
    scan();
    EXPECT_EQ(get(G(G_NCURMCODE)), 164) << p;
    EXPECT_TRUE(pending()) << p;
    EXPECT_EQ(state(), 0) << p;
    m->ENABLE[64] = 0;  // the M-code service's reset
    scan();
  }
}

// Every stop event in the gas delay (pause, reset, program stop, the emergency stop): gas off, laser
// never on, Z lifted, M164 acknowledged.
TEST_F(RunFrameLaserDot, AStopEventSwitchesARunningSequenceOff) {
  for (BOOL* command : {G(G_BPLCPAUSEBUFFER), G(G_BPLCRESETBUFFER), G(G_BPLCSTOPBUFFER), G(G_BCONTROLPANELEMERGENCYSTOP)}) {
    request(1);
    scan();
    *G(G_BZABSDONE) = 1;
    scan();
    scan();
    ASSERT_EQ(state(), 15);
    *command = 1;
    scan();
    *command = 0;
    EXPECT_EQ(state(), 30);
    scan();
    EXPECT_FALSE(*G(G_BGAS_ENABLE));
    EXPECT_FALSE(*G(G_BLASERCUTTINGENABLE));
    scan();
    EXPECT_TRUE(*G(G_BZLIFTINGEXECUTE));
    *G(G_BZLIFTINGDONE) = 1;
    scan();
    EXPECT_FALSE(pending());
    EXPECT_EQ(state(), 0);
    EXPECT_FALSE(*G(G_BLASERCUTTINGENABLE));
    *G(G_BZABSDONE) = 0;
    scan();  // the request's edge ends
  }
}

// A dot position that is not a number cannot be reached: P1 is refused before anything is switched
// on, with alarm 1113, and M164 waits for the reset.
TEST_F(RunFrameLaserDot, P1ToADotPositionThatIsNotANumberIsRefused) {
  dot->RUNFRAMEDOTPOS.value = std::numeric_limits<double>::quiet_NaN();
  request(1);
  for (int i = 0; i < 200; ++i) scan();
  EXPECT_TRUE(*G(G_BCUTHEIGHTALARM));
  EXPECT_FALSE(*G(G_BZABSEXECUTE));
  EXPECT_FALSE(*G(G_BGAS_ENABLE));
  EXPECT_FALSE(*G(G_BLASERCUTTINGENABLE));
  EXPECT_EQ(state(), 0);
  EXPECT_TRUE(pending());
}

TEST_F(RunFrameLaserDot, APauseWhileIdleDoesNothing) {
  *G(G_BPLCPAUSEBUFFER) = 1;
  *G(G_BGAS_ENABLE) = 1;
  for (int i = 0; i < 5; ++i) scan();
  EXPECT_EQ(state(), 0);
  EXPECT_FALSE(*G(G_BZLIFTINGEXECUTE));
  EXPECT_TRUE(*G(G_BGAS_ENABLE));
}

TEST_F(RunFrameLaserDot, AForcedMCodeTableIsNotAcknowledgedAndKeptStateHolds) {
  *cell_flags(G(M)) = PLC_FLAG_FORCED;
  z_at(2.0);
  request(3);
  scan();
  EXPECT_EQ(dot->RUNFRAMEDOTPOS.value, 2.0);
  EXPECT_TRUE(pending());
  *cell_flags(G(M)) = 0;
  m->ENABLE[64] = 0;
  scan();

  dot->NRUNFRAMELASERDOTSTATE.flags = PLC_FLAG_KEEP;
  request(1);
  scan();
  EXPECT_EQ(state(), 0) << "the state cell keeps";
  EXPECT_EQ(get(G(G_NCURMCODE)), 164);
}

}  // namespace
