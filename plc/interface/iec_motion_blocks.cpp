// Initialisation and scan of the motion block types.
#include "plc/interface/iec_motion_blocks.h"

#include <cstring>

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
#include "plc/interface/iec_block.h"

namespace {

// The axis reference names no axis until the program assigns one, unless another user keeps it.
inline void init_axis(__IEC_AXIS_REF_t& ref) {
  if (!plc_member_kept(ref)) ref.value.NCADDR = PLC_UNASSIGNED_AXIS;
}

// An idle command state: a segment kept across a reload must not hand the block a stale command.
inline void init_state(__IEC_FunctionState_t& state) { std::memset(&state.value, 0, sizeof state.value); }

// The library block's 16-bit error code, stored into the USINT cell value when the call returns
// (every code an axis block reports is below 256); the flags byte is left alone.
class ErrorOut {
 public:
  // Starts from the cell's present value, so a call that leaves the code alone leaves ERRORID as
  // it was. The library needs two bytes to write to; given the address of the one-byte cell value,
  // it would run on into the flags byte.
  explicit ErrorOut(__IEC_USINT_t& cell) : cell_(cell), code_(cell.value) {}
  ErrorOut(const ErrorOut&) = delete;
  ErrorOut& operator=(const ErrorOut&) = delete;
  ~ErrorOut() { cell_.value = static_cast<USINT>(code_); }
  uint16_t* code() { return &code_; }

 private:
  __IEC_USINT_t& cell_;
  uint16_t code_;
};

}  // namespace

#define PLC_MB_INIT_CELL(T, name) plc_init_member(data__->name, 0, retain);
// Of the five kinds of entry in a block's member list, the second and fourth expand to nothing
// here, so initialisation leaves those members as they are.
#define PLC_MB_SKIP(...)
#define PLC_MB_INIT_AXIS(name) init_axis(data__->name);
#define PLC_MB_INIT_STATE(name) init_state(data__->name);
// EN and ENO are set outside the member list and start TRUE, while listed cells start at 0. The
// axis and state macros do not use `retain`, so those members get no retain mark here.
#define PLC_MB_INIT(B)                                                                           \
  void B##_init__(B* data__, BOOL retain) {                                                      \
    plc_init_member(data__->EN, 1, retain);                                                      \
    plc_init_member(data__->ENO, 1, retain);                                                     \
    B##_MEMBERS(PLC_MB_INIT_CELL, PLC_MB_SKIP, PLC_MB_INIT_AXIS, PLC_MB_SKIP, PLC_MB_INIT_STATE) \
  }
PLC_AXIS_BLOCK_TYPES(PLC_MB_INIT)
#undef PLC_MB_INIT
#undef PLC_MB_INIT_STATE
#undef PLC_MB_INIT_AXIS
#undef PLC_MB_SKIP
#undef PLC_MB_INIT_CELL

// The status block's reference is the caller's: only EN and ENO are set.
void MC_AXISSTATUS_init__(MC_AXISSTATUS* data__, BOOL retain) {
  plc_init_member(data__->EN, 1, retain);
  plc_init_member(data__->ENO, 1, retain);
}

// Cell values as library arguments: BOOL as non-zero, the others unchanged or widened by their type
// (INT sign-extended, USINT zero-extended); outputs by the address of their value.
#define X_(m) (data__->m.value != 0)
#define V_(m) (data__->m.value)
#define I_(m) static_cast<int32_t>(data__->m.value)
#define P_(m) (&data__->m.value)
// The temporary lives until the whole call expression ends, so the code is in ERRORID before the
// next statement runs. Its pointer must not be stored for a later statement; the held stop below
// needs a named object for that reason.
#define E_ ErrorOut(data__->ERRORID).code()

// The library works on the reference in place through its address. The copy to OUTAXIS comes after
// the call so that it carries any change made in this scan, and the bodies below keep the same
// order.
void MC_AXISSTATUS_body__(MC_AXISSTATUS* data__) {
  MC_AxisStatus(P_(AXIS));
  data__->OUTAXIS.value = data__->AXIS.value;
}

// No STATE record goes in, so the library gets no memory from this instance beyond its reference
// and output cells.
void MC_EDGEVIBRATIONSUPPRESSION_body__(MC_EDGEVIBRATIONSUPPRESSION* data__) {
  MC_EdgeVibrationSuppression(P_(AXIS), X_(ENABLE), P_(ENABLED), P_(BUSY), P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

void MC_EXTERNALADDITIVE_body__(MC_EXTERNALADDITIVE* data__) {
  MC_ExternalAdditive(P_(AXIS), X_(ENABLE), I_(VELADDITIVEMODE), V_(VELOCITY), V_(DISTANCE), P_(DONE), P_(BUSY),
                      P_(ACTIVE), P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

// Two axes take part, so both references go in by address and both are copied out afterwards. The
// denominator is cast to unsigned 32 bits while the numerator keeps its cell's type, so a change
// of either cell type has to be checked against this call.
void MC_GEARIN_body__(MC_GEARIN* data__) {
  MC_GearIn(P_(MASTER), P_(SLAVE), X_(EXECUTE), P_(STATE), X_(CONTINUOUSUPDATE), V_(RATIONUMERATOR),
            static_cast<uint32_t>(data__->RATIODENOMINATOR.value), I_(MASTERVALUESOURCE), V_(ACCELERATION),
            V_(DECELERATION), V_(JERK), I_(BUFFERMODE), P_(INGEAR), P_(BUSY), P_(ACTIVE), P_(COMMANDABORTED),
            P_(ERROR), E_);
  data__->OUTMASTER.value = data__->MASTER.value;
  data__->OUTSLAVE.value = data__->SLAVE.value;
}

void MC_GEARINPOS_body__(MC_GEARINPOS* data__) {
  MC_GearInPos(P_(MASTER), P_(SLAVE), X_(EXECUTE), P_(STATE), V_(RATIONUMERATOR),
               static_cast<uint32_t>(data__->RATIODENOMINATOR.value), V_(MASTERSYNCPOSITION), V_(SLAVESYNCPOSITION),
               V_(SYNCMODE), V_(VELOCITY), V_(ACCELERATION), V_(DECELERATION), V_(JERK), P_(STARTSYNC), P_(INSYNC),
               P_(BUSY), P_(COMMANDABORTED), P_(ERROR), E_);
  data__->OUTMASTER.value = data__->MASTER.value;
  data__->OUTSLAVE.value = data__->SLAVE.value;
}

void MC_GEAROUT_body__(MC_GEAROUT* data__) {
  MC_GearOut(P_(SLAVE), X_(EXECUTE), P_(STATE), P_(DONE), P_(BUSY), P_(ERROR), E_);
  data__->OUTSLAVE.value = data__->SLAVE.value;
}

void MC_HEIGHTCALIBRATE_body__(MC_HEIGHTCALIBRATE* data__) {
  MC_HeightCalibrate(P_(AXIS), X_(EXECUTE), P_(STATE), V_(CALIBRATETYPE), P_(DONE), P_(BUSY), P_(COMMANDABORTED),
                     P_(ERROR), E_, P_(ACCURACY), P_(STABILITY), P_(HITPANELCAP), P_(BODYCAP));
  data__->OUTAXIS.value = data__->AXIS.value;
}

void MC_HOME_body__(MC_HOME* data__) {
  MC_Home(P_(AXIS), X_(EXECUTE), P_(STATE), V_(POSITION), I_(HOMINGMODE), I_(BUFFERMODE), X_(BCALIBRATIONCAM),
          P_(DONE), P_(BUSY), P_(ACTIVE), P_(COMMANDABORTED), P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

void MC_HOME2_body__(MC_HOME2* data__) {
  MC_Home2(P_(AXIS), X_(EXECUTE), P_(STATE), V_(DISTANCE), V_(POSITION), I_(HOMINGMODE), X_(BCALIBRATIONCAM),
           P_(DONE), P_(BUSY), P_(ACTIVE), P_(COMMANDABORTED), P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

// Two level inputs take the place of EXECUTE and both are passed as they stand; nothing here
// decides between them when both are TRUE.
void MC_JOG_body__(MC_JOG* data__) {
  MC_Jog(P_(AXIS), X_(JOGFORWARD), X_(JOGBACKWARDS), P_(STATE), I_(MODE), V_(POSITION), V_(VELOCITY),
         V_(ACCELERATION), V_(DECELERATION), V_(JERK), P_(DONE), P_(BUSY), P_(ACTIVE), P_(COMMANDABORTED), P_(ERROR),
         E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

void MC_MOVEABSOLUTE_body__(MC_MOVEABSOLUTE* data__) {
  MC_MoveAbsolute(P_(AXIS), X_(EXECUTE), P_(STATE), V_(POSITION), V_(VELOCITY), V_(ACCELERATION), V_(DECELERATION),
                  V_(JERK), I_(DIRECTION), I_(BUFFERMODE), P_(DONE), P_(BUSY), P_(ACTIVE), P_(COMMANDABORTED),
                  P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

// CURHEIGHT is read by value at each call, so the library sees a new height only when the program
// has refreshed the cell before this scan of the block.
void MC_MOVEFOLLOWIN2_body__(MC_MOVEFOLLOWIN2* data__) {
  MC_MoveFollowIn2(P_(AXIS), X_(EXECUTE), P_(STATE), X_(DISABLENEGATIVE), V_(SETHEIGHT), V_(CURHEIGHT), V_(DISTANCE),
                   V_(VELOCITY), V_(ACCELERATION), V_(DECELERATION), V_(JERK), I_(BUFFERMODE), P_(DONE), P_(BUSY),
                   P_(ACTIVE), P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

void MC_MOVEFOLLOWIN_SMOOTH_body__(MC_MOVEFOLLOWIN_SMOOTH* data__) {
  MC_MoveFollowIn_Smooth(P_(AXIS), X_(EXECUTE), P_(STATE), X_(DISABLENEGATIVE), V_(PIERCETIME), V_(PIERCEHEIGHT),
                         V_(CUTHEIGHT), V_(CURHEIGHT), V_(DISTANCE), V_(VELOCITY), V_(ACCELERATION), V_(DECELERATION),
                         V_(JERK), I_(BUFFERMODE), P_(PIERCESTART), P_(PIERCEEND), P_(BUSY), P_(ACTIVE), P_(ERROR),
                         E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

void MC_MOVEFOLLOWOUT_body__(MC_MOVEFOLLOWOUT* data__) {
  MC_MoveFollowOut(P_(AXIS), X_(EXECUTE), P_(STATE), V_(DECELERATION), V_(JERK), I_(BUFFERMODE), P_(DONE), P_(BUSY),
                   P_(COMMANDABORTED), P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

// Four inputs, LEAPHEIGHT to REMAINDISTANCE, stand between DISTANCE and VELOCITY, so this argument
// list matches that of the smooth follow-in only up to DISTANCE.
void MC_MOVELEAPFROG_SMOOTH_body__(MC_MOVELEAPFROG_SMOOTH* data__) {
  MC_MoveLeapFrog_Smooth(P_(AXIS), X_(EXECUTE), P_(STATE), X_(DISABLENEGATIVE), V_(PIERCETIME), V_(PIERCEHEIGHT),
                         V_(CUTHEIGHT), V_(CURHEIGHT), V_(DISTANCE), V_(LEAPHEIGHT), V_(LIFTHEIGHT), V_(REMAINTIME),
                         V_(REMAINDISTANCE), V_(VELOCITY), V_(ACCELERATION), V_(DECELERATION), V_(JERK),
                         I_(BUFFERMODE), P_(LEAPDONE), P_(PIERCESTART), P_(PIERCEEND), P_(BUSY), P_(ACTIVE),
                         P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

void MC_MOVERELATIVE_body__(MC_MOVERELATIVE* data__) {
  MC_MoveRelative(P_(AXIS), X_(EXECUTE), P_(STATE), V_(CONTINUOUSUPDATE), V_(DISTANCE), V_(VELOCITY),
                  V_(ACCELERATION), V_(DECELERATION), V_(JERK), I_(BUFFERMODE), P_(DONE), P_(BUSY), P_(ACTIVE),
                  P_(COMMANDABORTED), P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

// ACCELERATION goes in by address after the error code, together with CF and FH, whereas the other
// moves pass it by value as an input.
void MC_MOVESELFTUNING_body__(MC_MOVESELFTUNING* data__) {
  MC_MoveSelfTuning(P_(AXIS), X_(EXECUTE), P_(STATE), V_(CURHEIGHT), P_(DONE), P_(BUSY), P_(ACTIVE),
                    P_(COMMANDABORTED), P_(ERROR), E_, P_(CF), P_(FH), P_(ACCELERATION));
  data__->OUTAXIS.value = data__->AXIS.value;
}

void MC_MOVEVELOCITY_body__(MC_MOVEVELOCITY* data__) {
  MC_MoveVelocity(P_(AXIS), X_(EXECUTE), P_(STATE), V_(CONTINUOUSUPDATE), V_(VELOCITY), V_(ACCELERATION),
                  V_(DECELERATION), V_(JERK), I_(DIRECTION), I_(BUFFERMODE), P_(INVELOCITY), P_(BUSY), P_(ACTIVE),
                  P_(COMMANDABORTED), P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

void MC_POWER_body__(MC_POWER* data__) {
  MC_Power(P_(AXIS), X_(ENABLE), X_(ENABLEPOSITION), X_(ENABLENEGATIVE), P_(STATUS), P_(VALID), P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

// Takes ENABLE and yet has a STATE record, unlike the other blocks driven by ENABLE alone. VALUE
// goes in by address, while MC_WRITEPARAMETER passes its cell of that name by value.
void MC_READPARAMETER_body__(MC_READPARAMETER* data__) {
  MC_ReadParameter(P_(AXIS), X_(ENABLE), P_(STATE), I_(PARAMETERNUMBER), I_(READMODE), P_(VALID), P_(BUSY), P_(ERROR),
                   E_, P_(VALUE));
  data__->OUTAXIS.value = data__->AXIS.value;
}

void MC_REALTIMECALIBRATE_body__(MC_REALTIMECALIBRATE* data__) {
  MC_RealtimeCalibrate(P_(AXIS), X_(EXECUTE), X_(ENABLE), P_(STATE), X_(FORCE), P_(DONE), P_(CALIBRATESUCCEEDED),
                       P_(BUSY), P_(COMMANDABORTED), P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

void MC_RESET2_body__(MC_RESET2* data__) {
  MC_Reset2(P_(AXIS), X_(EXECUTE), P_(STATE), V_(DECELERATION), V_(JERK), P_(DONE), P_(BUSY), P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

void MC_RESONANCESUPPRESSION_body__(MC_RESONANCESUPPRESSION* data__) {
  MC_ResonanceSuppression(P_(AXIS), X_(ENABLE), V_(LEVEL), P_(ENABLED), P_(BUSY), P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

void MC_SETOVERRIDE_body__(MC_SETOVERRIDE* data__) {
  MC_SetOverride(P_(AXIS), X_(ENABLE), V_(VELFACTOR), V_(ACCFACTOR), V_(JERKFACTOR), P_(ENABLED), P_(BUSY), P_(ERROR),
                 E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

// MODE is reduced to a BOOL here, unlike the integer MODE of the jog, so 2 counts the same as 1.
void MC_SETPOSITION_body__(MC_SETPOSITION* data__) {
  MC_SetPosition(P_(AXIS), X_(EXECUTE), P_(STATE), V_(POSITION), X_(MODE), P_(DONE), P_(BUSY), P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

void MC_STOP_body__(MC_STOP* data__) {
  MC_Stop(P_(AXIS), X_(EXECUTE), P_(STATE), V_(DECELERATION), V_(JERK), P_(DONE), P_(BUSY), P_(COMMANDABORTED),
          P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

// Runs the stop as a phase of its own while EXECUTE stays TRUE, then hands the instance to the
// ordinary body. From phase 0, the first scan passes first = true and sets phase 1; later scans
// pass first = false. When stop_phase returns true the phase becomes 2, and the following scans
// run MC_STOP_body__ until EXECUTE FALSE puts it back to 0.
void MC_STOP_held_body__(MC_STOP* data__) {
  // The stop phase of the held request in the instance's own record: none, running, or ended.
  enum : int32_t { kNoPhase = 0, kRunning = 1, kEnded = 2 };
  // The phase lives in the same STATE record that the library receives, so it lasts from scan to
  // scan and a cleared record reads as kNoPhase. Nothing else may use iGenericVar1 while a held
  // stop runs.
  int32_t& phase = data__->STATE.value.iGenericVar1;
  if (!X_(EXECUTE) || phase == kEnded) {
    // The ordinary body still runs in this scan, so the library sees EXECUTE FALSE too. A drop
    // that falls between two scans is not seen, and the request counts as still held.
    if (!X_(EXECUTE)) phase = kNoPhase;
    MC_STOP_body__(data__);
    return;
  }
  // Must be taken before the next line overwrites the phase. Any value other than kRunning counts
  // as a new request.
  const bool first = phase != kRunning;
  phase = kRunning;
  // A named object, not E_: `o` keeps the pointer, and a temporary would be gone at the end of
  // that declaration, before stop_phase could write the code. ERRORID receives the code when this
  // function returns.
  ErrorOut id(data__->ERRORID);
  // The third output pointer is null; the ordinary MC_Stop call likewise passes nothing between
  // BUSY and COMMANDABORTED.
  const mc::Outputs o{P_(DONE), P_(BUSY), nullptr, P_(COMMANDABORTED), P_(ERROR), id.code()};
  if (mc::stop_phase(P_(AXIS), P_(STATE), V_(DECELERATION), V_(JERK), o, first)) phase = kEnded;
  data__->OUTAXIS.value = data__->AXIS.value;
}

void MC_TORQUECONTROL_body__(MC_TORQUECONTROL* data__) {
  MC_TorqueControl(P_(AXIS), X_(EXECUTE), P_(STATE), X_(CONTINUOUSUPDATE), V_(TORQUE), V_(TORQUERAMP), V_(VELOCITY),
                   V_(ACCELERATION), V_(DECELERATION), V_(JERK), I_(DIRECTION), I_(BUFFERMODE), P_(INTORQUE),
                   P_(BUSY), P_(ACTIVE), P_(COMMANDABORTED), P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

void MC_VIBRATIONSUPPRESSION_body__(MC_VIBRATIONSUPPRESSION* data__) {
  MC_VibrationSuppression(P_(AXIS), X_(ENABLE), V_(LEVEL), V_(MOVEVELOCITY), P_(ENABLED), P_(BUSY), P_(ERROR), E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

// VALUE is passed by value, so the call cannot change the program's cell.
void MC_WRITEPARAMETER_body__(MC_WRITEPARAMETER* data__) {
  MC_WriteParameter(P_(AXIS), X_(EXECUTE), P_(STATE), I_(PARAMETERNUMBER), V_(VALUE), P_(DONE), P_(BUSY), P_(ERROR),
                    E_);
  data__->OUTAXIS.value = data__->AXIS.value;
}

#undef E_
#undef P_
#undef I_
#undef V_
#undef X_
