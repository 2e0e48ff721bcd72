/*
 * Couples a slave axis to one or more masters and releases it again: gear-in at a fixed or live
 * ratio, gear-in from several masters, gear-in onto a moving master, cam-in, gear-out and cam-out.
 * Each block ends in mc::run_command with two lambdas: the first checks the request and posts an
 * entry to the slave's address, the second reports on that entry. A failed check returns a Start
 * of -1 with its code, so the order of the checks decides which error is seen. The gear-in blocks
 * share iGearInState and lastGearIn, so two of them on one FunctionState would disturb each other.
 */
#include "plc/interface/MC_Gear.h"

#include <cmath>

#include "plc/interface/MC_Command.h"
#include "plc/interface/MC_Posting.h"

namespace {

// Absolute set velocity up to which an axis counts as standing.
constexpr double kStandstillVelocity = 0.0001;

// An address without a slot reads as 0.0, so it counts as standing in Runs and as a master without
// velocity in the synchronised gear-in.
double SetVelocity(int32_t axis) {
  const MC_Axis_data_t* slot = NcAxisSlot(axis);
  return slot == nullptr ? 0.0 : slot->NcToPlc.dState[NTP_SetVelo];
}

// A set velocity that is no number does not stand either.
bool Runs(int32_t axis) { return !(std::fabs(SetVelocity(axis)) <= kStandstillVelocity); }

// The blocks test this before they read the master's velocity, because an undefined master could
// otherwise pass as one that stands.
bool Undefined(const AXIS_REF* axis) { return GetAxisState(axis->NCADDR) == MC_Axis_Undefined; }

// The kernel takes the denominator as an int32: a larger one would turn the ratio's sign.
int32_t DenominatorRefusal(uint32_t denominator) {
  // 0 means the denominator is usable, so callers can declare and test the code in one if.
  if (denominator == 0) return MC_ERROR_DENOMINATOR_IS_ZRRO;
  // For example 3000000000 is refused here; as an int32 it would arrive as -1294967296.
  if (denominator > static_cast<uint32_t>(INT32_MAX)) return MC_ERROR_PARAMETER_NOT_CORRECT;
  return 0;
}

// A ratio that truncates to an int32 (NaN does not).
bool FitsInt32(double x) { return x > -2147483649.0 && x < 2147483648.0; }

// The entry goes to the slave's address; the master is only named inside it.
mc::Start Post(const AXIS_REF* slave, const Axis_Cmd_t& e) { return mc::post_command(slave->NCADDR, e); }

// Builds the entry for the plain gear-in and the flying saw, which share one payload. The plain
// gear-in passes 0.0 for both sync positions and the velocity. Nothing is checked here: a caller
// must first have passed the denominator through DenominatorRefusal, or the cast to int32 could
// change its value.
Axis_Cmd_t GearEntry(int32_t type, const AXIS_REF* master, int32_t slave_type, double numerator, uint32_t denominator,
                     double master_sync, double slave_sync, double vel, double acc, double dcc, double jerk,
                     int32_t buffer_mode) {
  Axis_Cmd_t e{};
  e.Type = type;
  MoveGearGeneric_ctrl& g = e.CmdData.MoveGearGeneric;
  g.Master = master->NCADDR;
  // The poll of _FB_SyncGearInGeneric reads this flag back from the entry, so it has to start at 0
  // for StartSync to begin as FALSE.
  g.StartSync = 0;
  g.RatioNumerator = numerator;
  g.RatioDenominator = static_cast<int32_t>(denominator);
  g.MasterSyncPosition = master_sync;
  g.SlaveSyncPosition = slave_sync;
  g.Vel = vel;
  g.Acc = acc;
  g.Dcc = dcc;
  g.Jerk = jerk;
  g.SlaveType = slave_type;
  g.BufferMode = buffer_mode;
  return e;
}

// Gear-out and cam-out: a release without data, 51 shown as an error.
void Release(AXIS_REF* Slave, bool Execute, FunctionState* fs, uint8_t& state, IEC_BOOL& last, int32_t cmd,
             IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Error, uint16_t* ErrorID) {
  // The two null outputs are Active and CommandAborted, which the release blocks do not have.
  mc::run_command(
      Slave, Execute, fs, state, last, mc::Kind{false, false}, mc::Outputs{Done, Busy, nullptr, nullptr, Error, ErrorID},
      [&](MC_Axis_data_t&) {
        const int32_t code = CheckAxisCmd(GetAxisState(Slave->NCADDR), cmd);
        if (code != 0) return mc::Start{-1, code};
        Axis_Cmd_t e{};
        e.Type = cmd;
        return Post(Slave, e);
      },
      [&](MC_Axis_data_t& slot, mc::Report& r) { return mc::poll_immediate(slot, fs, r); });
}

}  // namespace

// Common body of MC_GearIn and MC_GearInDyn. SlaveType decides how the ratio lives: a linear gear
// takes it once, with the posted entry, and later input changes do not reach that entry. A dynamic
// gear also writes the ratio to the slave's slot from the poll, as long as Execute is TRUE.
void _FB_GearInGeneric(AXIS_REF* Master, AXIS_REF* Slave, bool Execute, FunctionState* FuncState, int32_t SlaveType,
                       double RatioNumerator, uint32_t RatioDenominator, double Acceleration, double Deceleration,
                       double Jerk, int32_t BufferMode, IEC_BOOL* InGear, IEC_BOOL* Busy, IEC_BOOL* Active,
                       IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  FunctionState* fs = FuncState;
  const bool dynamic = SlaveType == MC_GearType_Dynamic;
  mc::run_command(
      Slave, Execute, fs, fs->iGearInState, fs->lastGearIn, mc::Kind{true, false},
      mc::Outputs{InGear, Busy, Active, CommandAborted, Error, ErrorID},
      [&](MC_Axis_data_t&) {
        const int32_t code = CheckAxisCmd(GetAxisState(Slave->NCADDR), AxisCmd_GearIn);
        if (code != 0) return mc::Start{-1, code};
        if (Undefined(Master)) return mc::Start{-1, MC_ERROR_MASTER_CONFIG_ERROR};
        if (const int32_t d = DenominatorRefusal(RatioDenominator)) return mc::Start{-1, d};
        // Both axes must stand when the gear is requested: a set velocity of -0.0001 passes,
        // -0.0002 is refused. If both move, the master's error is the one shown.
        if (Runs(Master->NCADDR)) return mc::Start{-1, MC_ERROR_MASTER_IS_RUNNING};
        if (Runs(Slave->NCADDR)) return mc::Start{-1, MC_ERROR_SLAVES_IS_RUNNING};
        return Post(Slave, GearEntry(AxisCmd_GearIn, Master, SlaveType, RatioNumerator, RatioDenominator, 0.0, 0.0,
                                     0.0, Acceleration, Deceleration, Jerk, BufferMode));
      },
      [&](MC_Axis_data_t& slot, mc::Report& r) {
        // With Execute FALSE or a denominator of 0 the slot keeps the ratio written last. Without
        // the zero test the division would give infinity or no number, and a brief 0 on the input
        // would end the block below. With 3 over 2 the slot gets 1.5.
        if (dynamic && Execute && RatioDenominator != 0) {
          const double ratio = RatioNumerator / static_cast<double>(RatioDenominator);
          // A ratio that is no number ends the block with 1, as Execute falling would end it: the
          // gear goes on at the last ratio it took.
          if (!std::isfinite(ratio)) {
            r = mc::failed(MC_ERROR_PARAMETER_NOT_CORRECT);
            return true;
          }
          slot.PlcToNc.dPlcSet[PTN_GearRatio1] = ratio;
        }
        mc::set(CommandAborted, false);
        // The returned entry is not needed here, only the report. A linear gear ends at done; a
        // dynamic one must not while Execute is held, since ending would also stop the ratio
        // writes above.
        mc::followed_command(slot, fs, r);
        // A dynamic gear in gear stays with its entry while Execute is held.
        return r.error || (r.done && !(dynamic && Execute));
      });
}

void MC_GearIn(AXIS_REF* Master, AXIS_REF* Slave, bool Execute, FunctionState* FuncState, bool /*ContinuousUpdate*/,
               double RatioNumerator, uint32_t RatioDenominator, int32_t /*MasterValueSource*/, double Acceleration,
               double Deceleration, double Jerk, int32_t BufferMode, IEC_BOOL* InGear, IEC_BOOL* Busy,
               IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  // The ratio is fixed at the start, so a new numerator or denominator needs a new start.
  // ContinuousUpdate and MasterValueSource are accepted and not used.
  _FB_GearInGeneric(Master, Slave, Execute, FuncState, MC_GearType_Linear, RatioNumerator, RatioDenominator,
                    Acceleration, Deceleration, Jerk, BufferMode, InGear, Busy, Active, CommandAborted, Error, ErrorID);
}

void MC_GearInDyn(AXIS_REF* Master, AXIS_REF* Slave, bool Execute, FunctionState* FuncState, double GearRatio,
                  double Acceleration, double Deceleration, double Jerk, int32_t BufferMode, IEC_BOOL* InGear,
                  IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  // The ratio travels as a numerator over 1, so the denominator checks always pass and a GearRatio
  // of 1.5 reaches the slot as 1.5.
  _FB_GearInGeneric(Master, Slave, Execute, FuncState, MC_GearType_Dynamic, GearRatio, 1, Acceleration, Deceleration,
                    Jerk, BufferMode, InGear, Busy, Active, CommandAborted, Error, ErrorID);
}

// Gears the slave to up to four masters, each with its own ratio. A place holding NC_NO_AXIS is
// left out, but its reference is still read, so all four must point to an AXIS_REF. Ratios travel
// as whole numbers cut towards zero: 2.7 goes out as 2, 0.5 as 0.
void MC_GearInMultiMaster(AXIS_REF* Master1, AXIS_REF* Master2, AXIS_REF* Master3, AXIS_REF* Master4,
                          AXIS_REF* Slave, bool Execute, FunctionState* FuncState, double GearRatio1,
                          double GearRatio2, double GearRatio3, double GearRatio4, double Acceleration,
                          double Deceleration, double Jerk, int32_t BufferMode, IEC_BOOL* InGear, IEC_BOOL* Busy,
                          IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  FunctionState* fs = FuncState;
  const AXIS_REF* masters[MULTI_MASTER_NUM] = {Master1, Master2, Master3, Master4};
  const double ratios[MULTI_MASTER_NUM] = {GearRatio1, GearRatio2, GearRatio3, GearRatio4};
  auto in_use = [&](int i) { return masters[i]->NCADDR != NC_NO_AXIS; };
  mc::run_command(
      Slave, Execute, fs, fs->iGearInState, fs->lastGearIn, mc::Kind{true, false},
      mc::Outputs{InGear, Busy, Active, CommandAborted, Error, ErrorID},
      [&](MC_Axis_data_t&) {
        const int32_t code = CheckAxisCmd(GetAxisState(Slave->NCADDR), AxisCmd_MultiMaster);
        if (code != 0) return mc::Start{-1, code};
        int used = 0;
        // Separate passes give the errors a fixed rank across all places: undefined master, then
        // ratio, then moving master. With Master1 moving and Master2 undefined,
        // MC_ERROR_MASTER_CONFIG_ERROR is shown.
        for (int i = 0; i < MULTI_MASTER_NUM; ++i) {
          if (!in_use(i)) continue;
          if (Undefined(masters[i])) return mc::Start{-1, MC_ERROR_MASTER_CONFIG_ERROR};
          ++used;
        }
        // No master at all shares its code with an undefined master.
        if (used == 0) return mc::Start{-1, MC_ERROR_MASTER_CONFIG_ERROR};
        // Only places in use are tested, so a leftover ratio beside NC_NO_AXIS does not refuse the
        // command.
        for (int i = 0; i < MULTI_MASTER_NUM; ++i)
          if (in_use(i) && !FitsInt32(ratios[i])) return mc::Start{-1, MC_ERROR_PARAMETER_NOT_CORRECT};
        for (int i = 0; i < MULTI_MASTER_NUM; ++i)
          if (in_use(i) && Runs(masters[i]->NCADDR)) return mc::Start{-1, MC_ERROR_MASTER_IS_RUNNING};
        if (Runs(Slave->NCADDR)) return mc::Start{-1, MC_ERROR_SLAVES_IS_RUNNING};
        Axis_Cmd_t e{};
        e.Type = AxisCmd_MultiMaster;
        MoveMultiMaster_ctrl& m = e.CmdData.MoveMultiMaster;
        for (int i = 0; i < MULTI_MASTER_NUM; ++i) {
          // Unused places are sent too, as NC_NO_AXIS, so that a master and its ratio keep the
          // same index.
          m.Master[i] = masters[i]->NCADDR;
          // The ratio of a place without a master is not used; one that does not fit travels as 0.
          m.Ratio[i] = FitsInt32(ratios[i]) ? static_cast<int32_t>(ratios[i]) : 0;
        }
        m.Acc = Acceleration;
        m.Dcc = Deceleration;
        m.Jerk = Jerk;
        m.BufferMode = BufferMode;
        return Post(Slave, e);
      },
      [&](MC_Axis_data_t& slot, mc::Report& r) {
        mc::set(CommandAborted, false);
        return mc::poll_immediate(slot, fs, r);
      });
}

// Common body of MC_GearInPos and MC_GearInVelo, for a master that is already moving, where the
// plain gear-in wants both axes standing. The blocks have no BufferMode input, so the entry is
// posted with MC_Aborting. SyncMode is not used.
void _FB_SyncGearInGeneric(AXIS_REF* Master, AXIS_REF* Slave, bool Execute, FunctionState* FuncState,
                           int32_t SlaveType, double RatioNumerator, uint32_t RatioDenominator,
                           double MasterSyncPosition, double SlaveSyncPosition, MC_SYNCMODE /*SyncMode*/,
                           double Velocity, double Acceleration, double Deceleration, double Jerk,
                           IEC_BOOL* StartSync, IEC_BOOL* InSync, IEC_BOOL* Busy, IEC_BOOL* CommandAborted,
                           IEC_BOOL* Error, uint16_t* ErrorID) {
  FunctionState* fs = FuncState;
  // run_command can change the state byte through its reference, so the value at entry is kept for
  // the StartSync test at the end. A call that finds the block idle with Execute TRUE leaves
  // StartSync alone, even if the start is refused; a call that takes the block out of STATE_RUN
  // clears it.
  const uint8_t before = fs->iGearInState;
  mc::run_command(
      Slave, Execute, fs, fs->iGearInState, fs->lastGearIn, mc::Kind{true, false},
      mc::Outputs{InSync, Busy, nullptr, CommandAborted, Error, ErrorID},
      [&](MC_Axis_data_t&) {
        const int32_t state = GetAxisState(Slave->NCADDR);
        // Tested ahead of CheckAxisCmd so that a slave already coupled gets this code and not the
        // general admission code.
        if (state == MC_Axis_SynchronizedMotion) return mc::Start{-1, MC_ERROR_AXIS_HAS_GEARED};
        if (Undefined(Master)) return mc::Start{-1, MC_ERROR_MASTER_CONFIG_ERROR};
        const int32_t code = CheckAxisCmd(state, AxisCmd_FlyingSaw);
        if (code != 0) return mc::Start{-1, code};
        if (const int32_t d = DenominatorRefusal(RatioDenominator)) return mc::Start{-1, d};
        // Compared with exactly 0.0, not with the standstill limit: a master creeping at 0.00005
        // is accepted here, though Runs counts it as standing.
        if (SetVelocity(Master->NCADDR) == 0.0) return mc::Start{-1, MC_ERROR_MASTER_NOT_VELOCITY};
        return Post(Slave, GearEntry(AxisCmd_FlyingSaw, Master, SlaveType, RatioNumerator, RatioDenominator,
                                     MasterSyncPosition, SlaveSyncPosition, Velocity, Acceleration, Deceleration,
                                     Jerk, MC_Aborting));
      },
      [&](MC_Axis_data_t& slot, mc::Report& r) {
        mc::set(CommandAborted, false);
        const Axis_Cmd_t* e = mc::followed_command(slot, fs, r);
        // Without an entry StartSync keeps its last value. If this poll ends the command, the test
        // after run_command clears the flag in the same call, so that test has to stay behind it.
        if (e != nullptr) mc::set(StartSync, nc_ring::load_flag(e->CmdData.MoveGearGeneric.StartSync));
        return r.done || r.error;
      });
  // StartSync belongs to the running command: cleared when it ends, while its outcome is held and
  // when the block is idle without Execute.
  if (fs->iGearInState != STATE_RUN && !(before == STATE_INIT && Execute)) mc::set(StartSync, false);
}

void MC_GearInPos(AXIS_REF* Master, AXIS_REF* Slave, bool Execute, FunctionState* FuncState, double RatioNumerator,
                  uint32_t RatioDenominator, double MasterSyncPosition, double SlaveSyncPosition,
                  MC_SYNCMODE SyncMode, double Velocity, double Acceleration, double Deceleration, double Jerk,
                  IEC_BOOL* StartSync, IEC_BOOL* InSync, IEC_BOOL* Busy, IEC_BOOL* CommandAborted, IEC_BOOL* Error,
                  uint16_t* ErrorID) {
  _FB_SyncGearInGeneric(Master, Slave, Execute, FuncState, MC_GearType_FlySaw_Pos, RatioNumerator, RatioDenominator,
                        MasterSyncPosition, SlaveSyncPosition, SyncMode, Velocity, Acceleration, Deceleration, Jerk,
                        StartSync, InSync, Busy, CommandAborted, Error, ErrorID);
}

void MC_GearInVelo(AXIS_REF* Master, AXIS_REF* Slave, bool Execute, FunctionState* FuncState,
                   double RatioNumerator, uint32_t RatioDenominator, MC_SYNCMODE SyncMode, double Velocity,
                   double Acceleration, double Deceleration, double Jerk, IEC_BOOL* StartSync, IEC_BOOL* InSync,
                   IEC_BOOL* Busy, IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  // This variant has no sync positions: both travel as 0.0, and the type is what sets it apart
  // from a position request at 0.
  _FB_SyncGearInGeneric(Master, Slave, Execute, FuncState, MC_GearType_FlySaw_Vel, RatioNumerator, RatioDenominator,
                        0.0, 0.0, SyncMode, Velocity, Acceleration, Deceleration, Jerk, StartSync, InSync, Busy,
                        CommandAborted, Error, ErrorID);
}

// Couples the slave to a master through a cam table. Unlike the gear-in blocks it tests neither
// axis for standing or moving, and it keeps its progress in a state pair of its own.
void MC_CamIn(AXIS_REF* Master, AXIS_REF* Slave, bool Execute, FunctionState* FuncState, double MasterOffset,
              double SlaveOffset, double MasterScaling, double SlaveScaling, int32_t StartMode, int32_t CamTableID,
              int32_t BufferMode, int32_t ActivationMode, IEC_BOOL* InSync, IEC_BOOL* Busy, IEC_BOOL* Active,
              IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  FunctionState* fs = FuncState;
  mc::run_command(
      Slave, Execute, fs, fs->iCamInState, fs->lastCamIn, mc::Kind{true, false},
      mc::Outputs{InSync, Busy, Active, CommandAborted, Error, ErrorID},
      [&](MC_Axis_data_t&) {
        const int32_t state = GetAxisState(Slave->NCADDR);
        if (state == MC_Axis_SynchronizedMotion) return mc::Start{-1, MC_ERROR_AXIS_HAS_GEARED};
        if (Undefined(Master)) return mc::Start{-1, MC_ERROR_MASTER_CONFIG_ERROR};
        const int32_t code = CheckAxisCmd(state, AxisCmd_CamIn);
        if (code != 0) return mc::Start{-1, code};
        // The entry filled below is given no buffer mode, so another mode has to be refused here
        // or it would be dropped unnoticed.
        if (BufferMode != MC_Aborting) return mc::Start{-1, MC_ERROR_BUFFERMODE_NOT_SUPPORTED};
        // The negated comparison also refuses a scaling that is no number, which a test for 0 or
        // below would let through.
        if (!(MasterScaling > 0.0) || !(SlaveScaling > 0.0)) return mc::Start{-1, MC_ERROR_CAM_SCALING_INCORRECT};
        if (CamTableID < 1 || CamTableID > CAM_TABLE_NUM) return mc::Start{-1, MC_ERROR_CAM_TABLEID_ERROR};
        Axis_Cmd_t e{};
        e.Type = AxisCmd_CamIn;
        MoveCamIn_ctrl& c = e.CmdData.MoveCamIn;
        c.Master = Master->NCADDR;
        c.MasterOffset = MasterOffset;
        c.SlaveOffset = SlaveOffset;
        c.MasterScaling = MasterScaling;
        c.SlaveScaling = SlaveScaling;
        c.StartMode = StartMode;
        // The block counts tables from 1, the entry from 0: ID 1 goes out as 0. The range test
        // above keeps an ID of 0 from going out as -1.
        c.CamTableID = CamTableID - 1;
        c.ActivationMode = ActivationMode;
        return Post(Slave, e);
      },
      [&](MC_Axis_data_t& slot, mc::Report& r) {
        mc::set(CommandAborted, false);
        return mc::poll_immediate(slot, fs, r);
      });
}

void MC_GearOut(AXIS_REF* Slave, bool Execute, FunctionState* FuncState, IEC_BOOL* Done, IEC_BOOL* Busy,
                IEC_BOOL* Error, uint16_t* ErrorID) {
  // The state pair is separate from the gear-in's, so a release can run while a gear-in block on
  // the same FunctionState still follows its entry.
  Release(Slave, Execute, FuncState, FuncState->iGearOutState, FuncState->lastGearOut, AxisCmd_GearOut, Done, Busy,
          Error, ErrorID);
}

void MC_CamOut(AXIS_REF* Slave, bool Execute, FunctionState* FuncState, IEC_BOOL* Done, IEC_BOOL* Busy,
               IEC_BOOL* Error, uint16_t* ErrorID) {
  // Differs from MC_GearOut in the state pair and the command, which Release uses both for the
  // admission check and as the entry's type.
  Release(Slave, Execute, FuncState, FuncState->iCamOutState, FuncState->lastCamOut, AxisCmd_CamOut, Done, Busy,
          Error, ErrorID);
}
