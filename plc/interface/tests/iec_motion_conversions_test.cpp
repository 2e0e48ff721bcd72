// The scan's conversions from cell values to library arguments, seen by stand-ins of the library
// blocks linked in place of the motion library: each records what it was passed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plc/interface/MC_Calibration.h"
#include "plc/interface/MC_Command.h"
#include "plc/interface/MC_Follow.h"
#include "plc/interface/MC_Home.h"
#include "plc/interface/MC_Jog.h"
#include "plc/interface/MC_Move.h"
#include "plc/interface/MC_Parameter.h"
#include "plc/interface/MC_Power.h"
#include "plc/interface/MC_Profile.h"
#include "plc/interface/MC_Reset.h"
#include "plc/interface/MC_Status.h"
#include "plc/interface/MC_Suppression.h"
#include "plc/interface/iec_motion_blocks.h"

namespace {

struct Seen {
  std::string name;
  bool execute = false, b = false;
  int32_t i = 0;
  uint32_t u = 0;
  double d = 0.0;
  MC_SYNCMODE sync{};
  AXIS_REF *axis = nullptr, *axis2 = nullptr;
};
Seen seen;
// Not reset by fresh(), so a test that depends on it has to set it first.
bool phase_ends = false;  // what the stand-in of the stop phase answers

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
void MC_AxisStatus(AXIS_REF* Axis) {
  seen.name = "MC_AxisStatus";
}
void MC_HeightCalibrate(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, int32_t Type, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID, double* Accuracy, double* Stability, int32_t* HitPanelCap, int32_t* BodyCap) {
  seen.name = "MC_HeightCalibrate"; seen.i = Type;
}
void MC_RealtimeCalibrate(AXIS_REF* Axis, bool Execute, bool Enable, FunctionState* FuncState, bool Force, IEC_BOOL* Done, IEC_BOOL* CalibrateSucceeded, IEC_BOOL* Busy, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_RealtimeCalibrate";
}
void MC_MoveSelfTuning(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double CurHeight, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID, double* CF, double* FH, double* Acceleration) {
  seen.name = "MC_MoveSelfTuning";
}
void MC_MoveFollowIn2(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool DownStop, double SetHeight, double CurHeight, double Distance, double Velocity, double Acceleration, double Deceleration, double Jerk, int32_t BufferMode, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_MoveFollowIn2";
}
void MC_MoveFollowIn_Smooth(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool DownStop, double PierceTime, double PierceHeight, double CutHeight, double CurHeight, double Distance, double Velocity, double Acceleration, double Deceleration, double Jerk, int32_t BufferMode, IEC_BOOL* PierceStart, IEC_BOOL* PierceEnd, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_MoveFollowIn_Smooth";
}
void MC_MoveLeapFrog_Smooth(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool DownStop, double PierceTime, double PierceHeight, double CutHeight, double CurHeight, double Distance, double LeapHeight, double LiftHeight, double RemainTime, double RemainDistance, double Velocity, double Acceleration, double Deceleration, double Jerk, int32_t BufferMode, IEC_BOOL* LeapDone, IEC_BOOL* PierceStart, IEC_BOOL* PierceEnd, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_MoveLeapFrog_Smooth";
}
void MC_MoveFollowOut(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Deceleration, double Jerk, int32_t BufferMode, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_MoveFollowOut";
}
void MC_ExternalAdditive(AXIS_REF* Axis, bool Enable, int32_t VelAdditiveMode, double Velocity, double Distance, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_ExternalAdditive";
}
// Records both references, so a test can tell whether master and slave were passed in the right
// order.
void MC_GearIn(AXIS_REF* Master, AXIS_REF* Slave, bool Execute, FunctionState* FuncState, bool ContinuousUpdate, double RatioNumerator, uint32_t RatioDenominator, int32_t MasterValueSource, double Acceleration, double Deceleration, double Jerk, int32_t BufferMode, IEC_BOOL* InGear, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_GearIn"; seen.u = RatioDenominator; seen.i = MasterValueSource; seen.b = ContinuousUpdate; seen.axis = Master; seen.axis2 = Slave;
}
// SyncMode arrives by value, so the copy kept here stays valid after the call.
void MC_GearInPos(AXIS_REF* Master, AXIS_REF* Slave, bool Execute, FunctionState* FuncState, double RatioNumerator, uint32_t RatioDenominator, double MasterSyncPosition, double SlaveSyncPosition, MC_SYNCMODE SyncMode, double Velocity, double Acceleration, double Deceleration, double Jerk, IEC_BOOL* StartSync, IEC_BOOL* InSync, IEC_BOOL* Busy, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_GearInPos"; seen.u = RatioDenominator; seen.sync = SyncMode;
}
void MC_GearOut(AXIS_REF* Slave, bool Execute, FunctionState* FuncState, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_GearOut";
}
void MC_Home(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Position, int32_t HomingMode, int32_t BufferMode, bool bCalibrationCam, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_Home"; seen.i = HomingMode; seen.b = bCalibrationCam;
}
void MC_Home2(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Distance, double Position, int32_t HomingMode, bool bCalibrationCam, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_Home2";
}
// execute holds JogBackwards here, not a general start request; the expected values of the jog
// case rely on that.
void MC_Jog(AXIS_REF* Axis, bool JogForward, bool JogBackwards, FunctionState* FuncState, int32_t Mode, double Position, double Velocity, double Acceleration, double Deceleration, double Jerk, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_Jog"; seen.i = Mode; seen.execute = JogBackwards;
}
// Writes an actual position into the caller's reference, so a test can see whether OUTAXIS is
// copied before or after the call.
void MC_MoveAbsolute(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Position, double Velocity, double Acceleration, double Deceleration, double Jerk, int32_t Direction, int32_t BufferMode, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_MoveAbsolute"; seen.execute = Execute; seen.i = Direction; seen.d = Position; seen.axis = Axis; Axis->NCTOPLC.ACTPOS = 12.5;
}
// ContinuousUpdate is a double here, unlike in the torque block. The 77 is a marker for following
// the error code into its cell.
void MC_MoveRelative(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double ContinuousUpdate, double Distance, double Velocity, double Acceleration, double Deceleration, double Jerk, int32_t BufferMode, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_MoveRelative"; seen.execute = Execute; seen.d = ContinuousUpdate; seen.i = BufferMode; *ErrorID = 77;
}
void MC_MoveVelocity(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double ContinuousUpdate, double Velocity, double Acceleration, double Deceleration, double Jerk, int32_t Direction, int32_t BufferMode, IEC_BOOL* InVelocity, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_MoveVelocity"; seen.d = ContinuousUpdate; seen.i = Direction;
}
void MC_ReadParameter(AXIS_REF* Axis, bool Enable, FunctionState* FuncState, int32_t ParameterNumber, int32_t ReadMode, IEC_BOOL* Valid, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID, double* Value) {
  seen.name = "MC_ReadParameter";
}
void MC_WriteParameter(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, int32_t ParameterNumber, double Value, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_WriteParameter";
}
void MC_Power(AXIS_REF* Axis, bool Enable, bool EnablePositive, bool EnableNegative, IEC_BOOL* Status, IEC_BOOL* Valid, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_Power";
}
void MC_SetOverride(AXIS_REF* Axis, bool Enable, double VelFactor, double AccFactor, double JerkFactor, IEC_BOOL* Enabled, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_SetOverride";
}
// ContinuousUpdate is a bool here, so the body has to convert the cell's floating-point value.
void MC_TorqueControl(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool ContinuousUpdate, double Torque, double TorqueRamp, double Velocity, double Acceleration, double Deceleration, double Jerk, int32_t Direction, int32_t BufferMode, IEC_BOOL* InTorque, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_TorqueControl"; seen.b = ContinuousUpdate; seen.i = Direction;
}
void MC_Reset2(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Deceleration, double Jerk, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_Reset2";
}
void MC_SetPosition(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Position, bool Mode, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_SetPosition";
}
void MC_Stop(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Deceleration, double Jerk, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_Stop";
}
void MC_VibrationSuppression(AXIS_REF* Axis, bool Enable, int32_t Level, double MoveVelocity, IEC_BOOL* Enabled, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_VibrationSuppression";
}
void MC_ResonanceSuppression(AXIS_REF* Axis, bool Enable, int32_t Level, IEC_BOOL* Enabled, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_ResonanceSuppression";
}
void MC_EdgeVibrationSuppression(AXIS_REF* Axis, bool Enable, IEC_BOOL* Enabled, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  seen.name = "MC_EdgeVibrationSuppression";
}
namespace mc {
// Replaces the phase that a held stop runs in place of MC_Stop. It records the first mark in b and
// lets phase_ends decide whether the phase is over.
bool stop_phase(AXIS_REF* axis, FunctionState* fs, double dcc, double jerk, const Outputs& o, bool first) {
  seen.name = "stop_phase";
  seen.axis = axis;
  seen.d = dcc;
  seen.b = first;
  return phase_ends;
}
}  // namespace mc
#pragma GCC diagnostic pop

namespace {

// Returns an initialised instance built on zeroed memory, so the axis keep bit is clear and
// members the initialisation leaves alone read as 0. seen is cleared last, so whatever it holds
// afterwards comes from the body under test.
template <class B>
B fresh(void (*init)(B*, BOOL)) {
  B b;
  std::memset(&b, 0, sizeof b);
  init(&b, 0);
  seen = Seen{};
  return b;
}

TEST(MotionBlockBody, ContinuousUpdateIsABoolForTheTorqueBlockAndADoubleForTheMoves) {
  MC_TORQUECONTROL t = fresh(MC_TORQUECONTROL_init__);
  // 0.5 separates the possible conversions: as a bool it is TRUE, but cut to an integer first it
  // would be 0 and therefore FALSE.
  t.CONTINUOUSUPDATE.value = 0.5;
  MC_TORQUECONTROL_body__(&t);
  EXPECT_EQ(seen.name, "MC_TorqueControl");
  EXPECT_TRUE(seen.b);

  MC_MOVERELATIVE r = fresh(MC_MOVERELATIVE_init__);
  // The same 0.5 must arrive unchanged; a detour through bool would turn it into 1.0.
  r.CONTINUOUSUPDATE.value = 0.5;
  MC_MOVERELATIVE_body__(&r);
  EXPECT_EQ(seen.name, "MC_MoveRelative");
  EXPECT_DOUBLE_EQ(seen.d, 0.5);

  // fresh() has set seen.d back to 0, so the 0.5 found below cannot be left over from the relative
  // move.
  MC_MOVEVELOCITY v = fresh(MC_MOVEVELOCITY_init__);
  v.CONTINUOUSUPDATE.value = 0.5;
  MC_MOVEVELOCITY_body__(&v);
  EXPECT_DOUBLE_EQ(seen.d, 0.5);
}

TEST(MotionBlockBody, IntegersAreWidenedByTheirTypeAndBoolsAreNonZero) {
  struct Case {
    const char* what;
    void (*run)();
    bool execute, b;
    int32_t i;
    uint32_t u;
  };
  const Case cases[] = {
      {"BOOL 2 is TRUE, INT -2 sign-extended",
       [] {
         // 2 has bit 0 clear, so a body that tested that bit instead of comparing with zero would
         // pass FALSE. The direction -2 would arrive as 65534 if the INT were widened without its
         // sign.
         MC_MOVEABSOLUTE m = fresh(MC_MOVEABSOLUTE_init__);
         m.EXECUTE.value = 2;
         m.DIRECTION.value = -2;
         MC_MOVEABSOLUTE_body__(&m);
       },
       true, false, -2, 0},
      {"USINT 200 zero-extended, INT -1 sign-extended, BOOL 0x80 TRUE",
       [] {
         // 200 read as a signed byte would be -56 and reach the uint32_t parameter as 4294967240.
         // The -1 beside it needs the opposite treatment, since zero-extension would make it
         // 65535. 0x80 is another TRUE with bit 0 clear.
         MC_GEARIN g = fresh(MC_GEARIN_init__);
         g.RATIODENOMINATOR.value = 200;
         g.MASTERVALUESOURCE.value = -1;
         g.CONTINUOUSUPDATE.value = 0x80;
         MC_GEARIN_body__(&g);
       },
       false, true, -1, 200},
      {"HOMINGMODE INT -32768, BCALIBRATIONCAM 1",
       [] {
         // The lowest INT value, which would become 32768 if its sign were lost.
         MC_HOME h = fresh(MC_HOME_init__);
         h.HOMINGMODE.value = -32768;
         h.BCALIBRATIONCAM.value = 1;
         MC_HOME_body__(&h);
       },
       false, true, -32768, 0},
      {"DINT CALIBRATETYPE unchanged",
       [] {
         // -70000 does not fit into 16 bits; a step through INT would turn it into -4464.
         MC_HEIGHTCALIBRATE c = fresh(MC_HEIGHTCALIBRATE_init__);
         c.CALIBRATETYPE.value = -70000;
         MC_HEIGHTCALIBRATE_body__(&c);
       },
       false, false, -70000, 0},
      {"MODE of the jog widened, JOGBACKWARDS passed",
       [] {
         // JOGFORWARD stays FALSE, so the expected TRUE can only come from JOGBACKWARDS, and
         // exchanging the two arguments would fail the case.
         MC_JOG j = fresh(MC_JOG_init__);
         j.MODE.value = 3;
         j.JOGBACKWARDS.value = 1;
         MC_JOG_body__(&j);
       },
       true, false, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each run starts with fresh(), so no case sees values recorded by the one before it.
    c.run();
    EXPECT_EQ(seen.execute, c.execute);
    EXPECT_EQ(seen.b, c.b);
    EXPECT_EQ(seen.i, c.i);
    EXPECT_EQ(seen.u, c.u);
  }
}

TEST(MotionBlockBody, ReferencesArePassedByAddressAndCopiedOutAfterTheCall) {
  MC_MOVEABSOLUTE m = fresh(MC_MOVEABSOLUTE_init__);
  // Set after fresh(), because the initialisation replaces NCADDR with the unassigned slot.
  m.AXIS.value.NCADDR = 7;
  m.OUTAXIS.flags = 0x5A;
  MC_MOVEABSOLUTE_body__(&m);
  // The address must be that of the value inside the cell, so that what the library writes lands
  // in the instance and not in a temporary.
  EXPECT_EQ(seen.axis, &m.AXIS.value);
  // OUTAXIS was zero before the scan, so a copy made ahead of the call would show 0 here. 12.5 is
  // exact in binary, which makes the plain comparison sound.
  EXPECT_EQ(m.OUTAXIS.value.NCTOPLC.ACTPOS, 12.5) << "what the block wrote into AXIS reaches OUTAXIS";
  EXPECT_EQ(m.OUTAXIS.value.NCADDR, 7);
  EXPECT_EQ(m.OUTAXIS.flags, 0x5A);

  MC_GEARIN g = fresh(MC_GEARIN_init__);
  // Different numbers on the two axes expose a swap both in the arguments and in the copies to
  // OUTMASTER and OUTSLAVE.
  g.MASTER.value.NCADDR = 1;
  g.SLAVE.value.NCADDR = 2;
  MC_GEARIN_body__(&g);
  EXPECT_EQ(seen.axis, &g.MASTER.value);
  EXPECT_EQ(seen.axis2, &g.SLAVE.value);
  EXPECT_EQ(g.OUTMASTER.value.NCADDR, 1);
  EXPECT_EQ(g.OUTSLAVE.value.NCADDR, 2);

  MC_GEARINPOS p = fresh(MC_GEARINPOS_init__);
  // Every byte becomes non-zero while seen.sync starts as zero, so a part of the record that was
  // not passed on would differ.
  std::memset(&p.SYNCMODE.value, 0x01, sizeof p.SYNCMODE.value);
  MC_GEARINPOS_body__(&p);
  EXPECT_EQ(std::memcmp(&seen.sync, &p.SYNCMODE.value, sizeof(MC_SYNCMODE)), 0) << "the whole record by value";
}

TEST(MotionBlockBody, ErrorCodeGoesIntoTheValueOnlyAndTheBodyIgnoresEn) {
  MC_MOVERELATIVE r = fresh(MC_MOVERELATIVE_init__);
  r.EN.value = 0;
  // The initialisation sets ENO to TRUE. Clearing it here makes a write of TRUE by the body
  // visible.
  r.ENO.value = 0;
  r.ERRORID.flags = 0x5A;
  MC_MOVERELATIVE_body__(&r);
  EXPECT_EQ(seen.name, "MC_MoveRelative") << "runs with EN FALSE";
  EXPECT_EQ(r.ERRORID.value, 77);
  EXPECT_EQ(r.ERRORID.flags, 0x5A);
  EXPECT_EQ(r.ENO.value, 0) << "ENO not written";
}

// A held stop instance: with EXECUTE FALSE the plain stop; with EXECUTE TRUE the stop phase with
// the instance's deceleration, its first call marked, until the phase ends; then the plain stop
// again (it holds the outcome) until EXECUTE falls, and a new rising request starts a new phase.
TEST(MotionBlockBody, HeldStopRunsTheStopPhaseUntilItEnds) {
  MC_STOP s = fresh(MC_STOP_init__);
  s.DECELERATION.value = 250.0;
  // Set explicitly, because an earlier test could have left the shared answer at true.
  phase_ends = false;
  MC_STOP_held_body__(&s);
  EXPECT_EQ(seen.name, "MC_Stop");
  // The rising edge switches the same instance from the plain stop to the stop phase in this very
  // scan.
  s.EXECUTE.value = 1;
  MC_STOP_held_body__(&s);
  EXPECT_EQ(seen.name, "stop_phase");
  EXPECT_EQ(seen.axis, &s.AXIS.value);
  // 250.0 is the DECELERATION set at the start, so the phase gets the instance's own value.
  EXPECT_EQ(seen.d, 250.0);
  EXPECT_TRUE(seen.b) << "the first call of the phase";
  // seen is not cleared between these calls. The name alone could be left from the previous one,
  // but the first mark going from true to false proves that the phase ran again.
  MC_STOP_held_body__(&s);
  EXPECT_EQ(seen.name, "stop_phase");
  EXPECT_FALSE(seen.b);
  // Changes the answer of the next call only; the body learns that the phase is over from that
  // call's return value.
  phase_ends = true;
  MC_STOP_held_body__(&s);
  EXPECT_EQ(seen.name, "stop_phase");
  // EXECUTE is still TRUE, yet the call goes to the plain stop, so the instance has to remember
  // the end of the phase from one scan to the next.
  MC_STOP_held_body__(&s);
  EXPECT_EQ(seen.name, "MC_Stop") << "an ended phase is not run again while EXECUTE stays";
  // This scan with EXECUTE FALSE makes a new phase possible; without it the next request would not
  // be a rising edge.
  s.EXECUTE.value = 0;
  MC_STOP_held_body__(&s);
  EXPECT_EQ(seen.name, "MC_Stop");
  s.EXECUTE.value = 1;
  // The phase must stay open again, as the answer is still true from the phase that ended.
  phase_ends = false;
  MC_STOP_held_body__(&s);
  EXPECT_EQ(seen.name, "stop_phase");
  // The first mark is set once more, so the second request begins a new phase and does not
  // continue the old one.
  EXPECT_TRUE(seen.b);
}

}  // namespace
