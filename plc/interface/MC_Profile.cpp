/*
 * Turns PLC function block calls into entries in an axis's rings and reports each entry's progress
 * through the block outputs. Each block goes through mc::run_command with two callbacks: the first
 * checks admission and posts, the second follows the posted entry by fs->bufId. The profile blocks
 * share one template and differ in table type and command code; the superimposed blocks share one
 * helper. Profile and superimposed blocks use the same iMoveState and lastMove, while torque has
 * its own state byte and flag, yet all of them follow through the same bufId.
 */
#include "plc/interface/MC_Profile.h"

#include "plc/interface/MC_Command.h"
#include "plc/interface/MC_Posting.h"

namespace {

// The three table types name their point array and value member differently, so these overloads
// let the template read them all with one loop. A further table type needs one overload of Points
// and one of Value here.
const _MC_TP* Points(const _MC_TP_REF& t) { return t.TP; }
const _MC_TV* Points(const _MC_TV_REF& t) { return t.TV; }
const _MC_TA* Points(const _MC_TA_REF& t) { return t.TA; }
double Value(const _MC_TP& p) { return p.POSITION; }
double Value(const _MC_TV& p) { return p.VELOCITY; }
double Value(const _MC_TA& p) { return p.ACCELERATION; }

}  // namespace

// The table is read only in the posting callback, where its points are scaled and copied into the
// ring's form. Changes the caller makes to the table or the scales after the post don't reach the
// running profile.
template <class Table>
void _FB_ProfileGeneric(AXIS_REF* Axis, const Table* TimeTable, bool Execute, FunctionState* FuncState, int32_t code,
                        double TimeScale, double ValueScale, double Offset, int32_t BufferMode, IEC_BOOL* Done,
                        IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted, IEC_BOOL* Error,
                        uint16_t* ErrorID) {
  FunctionState* fs = FuncState;
  const Table* table = TimeTable;
  // Both callbacks capture by reference, including the parameters of this call, so they are valid
  // only until this call returns and must not be stored.
  mc::run_command(
      Axis, Execute, fs, fs->iMoveState, fs->lastMove, mc::Kind{true, false},
      mc::Outputs{Done, Busy, Active, CommandAborted, Error, ErrorID},
      [&](MC_Axis_data_t& slot) {
        // A null table counts as zero points and so gets the same refusal as an empty one. This is
        // also what makes the dereference of table further down valid.
        const int32_t n = table == nullptr ? 0 : table->PAIRSNUM;
        // The upper bound keeps the copy loop inside both arrays, since the caller's table and the
        // form each hold PROFILE_POINT_NUM points.
        if (n < 1 || n > PROFILE_POINT_NUM) return mc::Start{-1, MC_ERROR_PROFILENUM_ERROR};
        const int32_t refusal = CheckAxisCmd(GetAxisState(Axis->NCADDR), code);
        if (refusal != 0) return mc::Start{-1, refusal};
        // The negated comparison also refuses NaN, for which every comparison is false. Written as
        // TimeScale <= 0.0 it would let NaN through to the division below.
        if (!(TimeScale > 0.0)) return mc::Start{-1, MC_ERROR_PROFILE_TIMESCALE_ERROR};
        // Room in both rings first: the form is counted only together with the entry that names it.
        if (nc_ring::full(slot.FormQueue)) return mc::Start{-1, MC_ERROR_PROFILEQUEUE_IS_FULL};
        if (nc_ring::full(slot.BufQueue)) return mc::Start{-1, MC_ERROR_BUFFERMOD_IS_FULL};
        // The form is filled in place and published only after the loop, so the ring doesn't offer
        // a form with half of its points written. From here on no path returns before the publish.
        Profile_Form* form = nc_ring::reserve(slot.FormQueue);
        form->PairsNum = n;
        const auto* points = Points(*table);
        for (int32_t i = 0; i < n; ++i) {
          // A larger TimeScale shortens each segment: DELTATIME 1.0 with TimeScale 2.0 gives 0.5,
          // so the profile runs twice as fast.
          form->Point[i].DeltaTime = points[i].DELTATIME / TimeScale;
          // The offset is added after scaling and is not scaled itself: value 5.0 with ValueScale
          // 2.0 and Offset 10.0 gives 20.0.
          form->Point[i].Profile = ValueScale * Value(points[i]) + Offset;
        }
        Axis_Buf_t e{};
        e.Type = code;
        // The entry finds its points only through this index, so the form has to be published
        // before the entry is posted.
        e.BufData.MoveProfile.index = nc_ring::publish(slot.FormQueue);
        e.BufferMode = BufferMode;
        // The only producer found room above, so the post succeeds.
        return mc::posted_or_full(InsertSingleBuf(Axis->NCADDR, e));
      },
      [&](MC_Axis_data_t& slot, mc::Report& r) {
        // The returned entry isn't needed here, because the report r already carries everything
        // the outputs show. Returning true ends the following.
        mc::followed_entry(slot.BufQueue, fs->bufId, r);
        return r.done || r.error;
      });
}

// The template's body is in this source file and the header only declares it, so other sources
// link against these three instantiations. A new table type needs its own line here.
template void _FB_ProfileGeneric(AXIS_REF*, const _MC_TP_REF*, bool, FunctionState*, int32_t, double, double, double,
                                 int32_t, IEC_BOOL*, IEC_BOOL*, IEC_BOOL*, IEC_BOOL*, IEC_BOOL*, uint16_t*);
template void _FB_ProfileGeneric(AXIS_REF*, const _MC_TV_REF*, bool, FunctionState*, int32_t, double, double, double,
                                 int32_t, IEC_BOOL*, IEC_BOOL*, IEC_BOOL*, IEC_BOOL*, IEC_BOOL*, uint16_t*);
template void _FB_ProfileGeneric(AXIS_REF*, const _MC_TA_REF*, bool, FunctionState*, int32_t, double, double, double,
                                 int32_t, IEC_BOOL*, IEC_BOOL*, IEC_BOOL*, IEC_BOOL*, IEC_BOOL*, uint16_t*);

namespace {

// A superimposed entry (Type 14 or 15) through the superimposed ring; `covered` is nullptr for the
// halt.
void Superimposed(AXIS_REF* Axis, bool Execute, FunctionState* fs, const Superimposed_ctrl& entry,
                  const mc::Outputs& o, double* covered) {
  // The caller has already filled the entry, so the posting callback only checks admission and
  // posts it into SuperQueue, not into the buffered ring that the profiles and torque use.
  mc::run_command(
      Axis, Execute, fs, fs->iMoveState, fs->lastMove, mc::Kind{true, false}, o,
      [&](MC_Axis_data_t& slot) {
        // The entry's own type serves as the admission code, so the check and the posted command
        // can't disagree.
        const int32_t code = CheckAxisCmd(GetAxisState(Axis->NCADDR), entry.Type);
        if (code != 0) return mc::Start{-1, code};
        return mc::posted_or_full(nc_ring::post(slot.SuperQueue, entry));
      },
      [&](MC_Axis_data_t& slot, mc::Report& r) {
        const Superimposed_ctrl* e = mc::followed_entry(slot.SuperQueue, fs->bufId, r);
        // Without an entry there is no distance to read, so following ends and *covered isn't
        // written here.
        if (e == nullptr) return true;
        const bool finished = r.done || r.error;
        if (covered != nullptr) {
          *covered = e->CoveredDistance;
          // The last distance is kept in the FunctionState, because later calls no longer follow
          // the entry and have to show the value from there.
          if (finished) fs->dGenericVar1 = *covered;
        }
        return finished;
      });
  // This runs after run_command, which works on iMoveState, so the test sees the state this call
  // ends in. STATE_WAIT shows the kept distance, STATE_INIT with Execute FALSE shows 0.0, and in
  // other states the value written while following stands.
  if (covered == nullptr) return;
  if (fs->iMoveState == STATE_WAIT)
    *covered = fs->dGenericVar1;
  else if (fs->iMoveState == STATE_INIT && !Execute)
    *covered = 0.0;
}

}  // namespace


void MC_PositionProfile(AXIS_REF* Axis, const _MC_TP_REF* TimePosition, bool Execute, FunctionState* FuncState,
                        bool /*ContinuousUpdate*/, double TimeScale, double PositionScale, double Offset,
                        int32_t BufferMode, IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active,
                        IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  _FB_ProfileGeneric(Axis, TimePosition, Execute, FuncState, AxisCmd_PosProfile, TimeScale, PositionScale, Offset,
                     BufferMode, Done, Busy, Active, CommandAborted, Error, ErrorID);
}

// ProfileCompleted takes the place of the driver's Done. Offset is added to the scaled velocity,
// so it shifts each point by the same amount.
void MC_VelocityProfile(AXIS_REF* Axis, const _MC_TV_REF* TimeVelocity, bool Execute, FunctionState* FuncState,
                        bool /*ContinuousUpdate*/, double TimeScale, double VelocityScale, double Offset,
                        int32_t BufferMode, IEC_BOOL* ProfileCompleted, IEC_BOOL* Busy, IEC_BOOL* Active,
                        IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  _FB_ProfileGeneric(Axis, TimeVelocity, Execute, FuncState, AxisCmd_VelProfile, TimeScale, VelocityScale, Offset,
                     BufferMode, ProfileCompleted, Busy, Active, CommandAborted, Error, ErrorID);
}

void MC_AccelerationProfile(AXIS_REF* Axis, const _MC_TA_REF* TimeAcceleration, bool Execute,
                            FunctionState* FuncState, bool /*ContinuousUpdate*/, double TimeScale,
                            double AccelerationScale, double Offset, int32_t BufferMode,
                            IEC_BOOL* ProfileCompleted, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted,
                            IEC_BOOL* Error, uint16_t* ErrorID) {
  _FB_ProfileGeneric(Axis, TimeAcceleration, Execute, FuncState, AxisCmd_AccProfile, TimeScale, AccelerationScale,
                     Offset, BufferMode, ProfileCompleted, Busy, Active, CommandAborted, Error, ErrorID);
}

void MC_MoveSuperimposed(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double /*ContinuousUpdate*/,
                         double Distance, double VelocityDiff, double Acceleration, double Deceleration, double Jerk,
                         IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted,
                         IEC_BOOL* Error, uint16_t* ErrorID, double* CoveredDistance) {
  // The entry is rebuilt from the inputs at every call but read only when it is posted, so
  // changing Distance or the dynamics during the move has no effect on it.
  Superimposed_ctrl e{};
  e.Type = AxisCmd_MoveSuperimposed;
  e.Distance = Distance;
  e.VelocityDiff = VelocityDiff;
  e.Acceleration = Acceleration;
  e.Deceleration = Deceleration;
  e.Jerk = Jerk;
  Superimposed(Axis, Execute, FuncState, e, mc::Outputs{Done, Busy, Active, CommandAborted, Error, ErrorID},
               CoveredDistance);
}

void MC_HaltSuperimposed(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, double Deceleration, double Jerk,
                         IEC_BOOL* Done, IEC_BOOL* Busy, IEC_BOOL* Active, IEC_BOOL* CommandAborted,
                         IEC_BOOL* Error, uint16_t* ErrorID) {
  // Only the two inputs of a halt are set; Distance, VelocityDiff and Acceleration stay 0.0 from
  // the initialisation. The nullptr passed below skips the distance handling, so dGenericVar1 is
  // left alone.
  Superimposed_ctrl e{};
  e.Type = AxisCmd_HaltSuperimposed;
  e.Deceleration = Deceleration;
  e.Jerk = Jerk;
  Superimposed(Axis, Execute, FuncState, e, mc::Outputs{Done, Busy, Active, CommandAborted, Error, ErrorID}, nullptr);
}

void MC_TorqueControl(AXIS_REF* Axis, bool Execute, FunctionState* FuncState, bool /*ContinuousUpdate*/, double Torque,
                      double TorqueRamp, double Velocity, double Acceleration, double Deceleration, double Jerk,
                      int32_t Direction, int32_t BufferMode, IEC_BOOL* InTorque, IEC_BOOL* Busy, IEC_BOOL* Active,
                      IEC_BOOL* CommandAborted, IEC_BOOL* Error, uint16_t* ErrorID) {
  FunctionState* fs = FuncState;
  mc::run_command(
      Axis, Execute, fs, fs->iTorqueState, fs->lastTorque, mc::Kind{true, false},
      mc::Outputs{InTorque, Busy, Active, CommandAborted, Error, ErrorID},
      [&](MC_Axis_data_t&) {
        // Admission is the only check made here; torque, ramp, dynamics and direction go into the
        // entry as given.
        const int32_t code = CheckAxisCmd(GetAxisState(Axis->NCADDR), AxisCmd_Torque);
        if (code != 0) return mc::Start{-1, code};
        Axis_Buf_t e{};
        e.Type = AxisCmd_Torque;
        MoveTorque_ctrl& t = e.BufData.MoveTorque;
        t.torque = Torque;
        t.torqueRamp = TorqueRamp;
        t.vel = Velocity;
        t.acc = Acceleration;
        t.dcc = Deceleration;
        t.jerk = Jerk;
        t.dir = Direction;
        e.BufferMode = BufferMode;
        return mc::posted_or_full(InsertSingleBuf(Axis->NCADDR, e));
      },
      [&](MC_Axis_data_t& slot, mc::Report& r) {
        // The entry is taken as non-const because the Torque input is written into it below.
        // Velocity, ramp and the other values keep what was posted.
        Axis_Buf_t* e = mc::followed_entry(slot.BufQueue, fs->bufId, r);
        if (e == nullptr) return true;
        // Read the end first: an ended entry's slot may already carry the next command.
        if (!r.error) e->BufData.MoveTorque.torque = Torque;
        // Unlike the profiles, r.done doesn't end the following: it only means that the torque is
        // reached. Ending there would stop Torque from being passed on while the axis still holds
        // it.
        return r.error;
      });
}
