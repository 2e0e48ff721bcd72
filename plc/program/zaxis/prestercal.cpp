// External height head (FB_ZAXISPRESTERCAL): the calibration handshake stepped by M119, the M120
// descent until the head signals contact, and the head's analogue value as G_FZAXISHEIGHT.
#include <cmath>
#include <cstring>

#include "plc/program/zaxis/z_support.h"

namespace {

constexpr int kM119Step = 19;
constexpr int kM120Descent = 20;
constexpr INT kVelNegative = 3;
constexpr INT kAnalogTop = 32767;
// How long step 30 waits for the head to report its calibration finished, and step 40 for the NC's
// answer to the write of parameter 40.
constexpr TIME kAnswerTimeout = {60, 0};

// Steps of G_NPRESTERZAXISCLIBRTASTATE.
constexpr INT kStepIdle = 0;
constexpr INT kStepRequest = 10;
constexpr INT kStepCalibrate = 20;
constexpr INT kStepWaitHead = 30;
constexpr INT kStepFinish = 40;
constexpr INT kStepTaken = 100;
constexpr INT kStepWaitNext = 110;

// NVELSTATE.
constexpr INT kVelIdle = 0;
constexpr INT kVelStart = 10;
constexpr INT kVelDown = 20;
constexpr INT kVelContact = 30;
constexpr INT kVelPause = 40;
constexpr INT kVelPaused = 50;
constexpr INT kVelStop = 60;  // a program stop: the descent withdrawn and Z stopped, then idle

// The head's calibration height as NC parameter 40: only a finite height above 0 is written.
bool calibration_height_usable(LREAL h) { return std::isfinite(h) && h > 0.0; }

void write_parameter_40(FB_ZAXISPRESTERCAL* data__, bool execute) {
  MC_WRITEPARAMETER& param = *data__->G_WRITEPARAMETERID40;
  ZIN(G_WRITEPARAMETERID40, EXECUTE, execute);
  ZIN(G_WRITEPARAMETERID40, PARAMETERNUMBER, 40);
  ZIN(G_WRITEPARAMETERID40, VALUE, ZG(G_DPERSTERCALHEIGHT));
  if (plc_load_flags(&param.AXIS.flags) == 0)
    std::memcpy(&param.AXIS.value, data__->AXIS_Z.value.get(), sizeof(AXIS_REF));
  MC_WRITEPARAMETER_body__(&param);
}

void set_step(FB_ZAXISPRESTERCAL* data__, INT s) { ZSET(G_NPRESTERZAXISCLIBRTASTATE, s); }
void set_vel(FB_ZAXISPRESTERCAL* data__, INT s) { plc_set_member(data__->NVELSTATE, s); }

// The calibration failed: the calibration alarm, the steps back at idle; M119 stays unanswered
// until the reset.
void calibration_failed(FB_ZAXISPRESTERCAL* data__) {
  plc_ton_reset(data__->TONHEADANSWER);
  ZSET(G_BOPRESTERCAL, false);
  ZSET(G_BTRACALIBRATIONCHECK, true);
  set_step(data__, kStepIdle);
}

void calibration_step(FB_ZAXISPRESTERCAL* data__) {
  FB_ZAXISPRESTERCAL& b = *data__;
  const INT step = ZG(G_NPRESTERZAXISCLIBRTASTATE);
  if (step != kStepWaitHead && step != kStepFinish) plc_ton_reset(b.TONHEADANSWER);
  switch (step) {
    case kStepIdle:
      ZSET(G_BOPRESTERREQUEST, false);
      ZSET(G_BOPRESTERCAL, false);
      ZIN(G_WRITEPARAMETERID40, EXECUTE, 0);
      break;
    case kStepRequest:
      ZSET(G_BOPRESTERREQUEST, true);
      ZSET(G_BZCALIBRATEDONE, false);
      set_step(data__, kStepTaken);
      break;
    case kStepCalibrate:
      ZSET(G_BOPRESTERCAL, true);
      set_step(data__, kStepTaken);
      break;
    case kStepWaitHead:
      if (ZG(G_BIPRESTERCALSTATE)) {
        ZSET(G_BOPRESTERCAL, false);
        set_step(data__, kStepTaken);
      } else if (plc_ton(b.TONHEADANSWER, true, kAnswerTimeout)) {
        calibration_failed(data__);  // the head never answered
      }
      break;
    case kStepFinish: {
      // The calibration height goes to NC parameter 40 (the write is held while this step lasts);
      // the calibration is done only when the NC has taken it. A height that is not a number above 0
      // is refused; a write that fails or is not answered within a minute fails the calibration.
      ZSET(G_BOPRESTERREQUEST, false);
      ZSET(G_BPRESTERCALSTATUS, false);
      if (!calibration_height_usable(ZG(G_DPERSTERCALHEIGHT))) {
        calibration_failed(data__);
        break;
      }
      const MC_WRITEPARAMETER& param = *b.G_WRITEPARAMETERID40;
      if (param.DONE.value) {
        ZIN(G_WRITEPARAMETERID40, EXECUTE, 0);
        ZSET(G_BISCAL, true);
        ZSET(G_BZCALIBRATEDONE, true);
        set_step(data__, kStepIdle);
        zaxis_acknowledge(data__, kM119Step);
      } else if (param.ERROR.value || plc_ton(b.TONHEADANSWER, true, kAnswerTimeout)) {
        ZIN(G_WRITEPARAMETERID40, EXECUTE, 0);
        calibration_failed(data__);
      }
      break;
    }
    case kStepTaken:
      zaxis_acknowledge(data__, kM119Step);
      set_step(data__, kStepWaitNext);
      break;
    default:
      break;
  }
}

// The M120 descent. A program stop or an emergency stop ends it through the stop in every state; a
// paused descent resumes only on the start of the same program: a stop, an emergency stop, or M120
// withdrawn by the task controller, ends it. A speed that is not a number above 0 is refused at the
// request with the calibration alarm (no move; M120 waits for the stop, the reset or its withdrawal).
void velocity_descent(FB_ZAXISPRESTERCAL* data__) {
  FB_ZAXISPRESTERCAL& b = *data__;
  if (plc_rtrig(b.RTRIGGER1, ZG(G_BZAXISVELMOVEM) != 0)) {
    ZSET(G_BZAXISVELMOVEM, false);
    const LREAL v = ZG(G_DZAXISVELMOVEVELM);
    if (std::isfinite(v) && v > 0.0)
      set_vel(data__, kVelStart);
    else
      ZSET(G_BTRACALIBRATIONCHECK, true);
  }
  const bool stop = ZG(G_BPLCSTOPBUFFER) != 0 || plc_emergency_stop();
  switch (b.NVELSTATE.value) {
    case kVelStart:
      ZIN(G_ZMOVEVEL, EXECUTE, 0);
      set_vel(data__, stop ? kVelStop : kVelDown);
      break;
    case kVelDown:
      ZIN(G_ZMOVEVEL, EXECUTE, 1);
      ZIN(G_ZMOVEVEL, DIRECTION, kVelNegative);
      ZIN(G_ZMOVEVEL, VELOCITY, ZG(G_DZAXISVELMOVEVELM));
      ZIN(G_ZMOVEVEL, BUFFERMODE, 0);
      if (ZG(G_BIPRESTERZCRASHALARM)) {
        set_vel(data__, kVelContact);
        ZIN(G_ZMOVESTOP, EXECUTE, 0);
        ZSET(G_FREADZAXISPOSFBDOWN, true);
      }
      if (ZG(G_BPLCPAUSEBUFFER)) set_vel(data__, kVelPause);
      if (stop) set_vel(data__, kVelStop);
      if (ZOUT(G_ZMOVEVEL, COMMANDABORTED) || ZOUT(G_ZMOVEVEL, ERROR)) {
        zaxis_acknowledge(data__, kM120Descent);
        ZIN(G_ZMOVEVEL, EXECUTE, 0);
        set_vel(data__, kVelIdle);
      }
      break;
    case kVelContact:
      ZIN(G_ZMOVEVEL, EXECUTE, 0);
      if (ZSTOP_WAIT() != StopWait::kStopping) {
        zaxis_acknowledge(data__, kM120Descent);
        set_vel(data__, kVelIdle);
      }
      break;
    case kVelPause:
      ZIN(G_ZMOVEVEL, EXECUTE, 0);
      if (stop) {
        set_vel(data__, kVelStop);
      } else if (const StopWait w = ZSTOP_WAIT(); w != StopWait::kStopping) {
        set_vel(data__, w == StopWait::kStopped ? kVelPaused : kVelIdle);
      }
      break;
    case kVelPaused:
      if (stop || b.M.value->ENABLE[kM120Descent] == 0) {
        set_vel(data__, kVelIdle);
      } else if (ZG(G_BPLCSTARTBUFFER)) {
        set_vel(data__, kVelStart);
      }
      break;
    case kVelStop:
      ZIN(G_ZMOVEVEL, EXECUTE, 0);
      if (ZSTOP_WAIT() != StopWait::kStopping) set_vel(data__, kVelIdle);
      break;
    default:
      break;
  }
}

}  // namespace

// The head's height: linear from 0.0 at the contact value to G_DPERSTERCALHEIGHT at 32767; below
// the contact value, and with a contact value at the top of the range (no span), 0.0.
LREAL zaxis_external_head_height(INT reading, INT contact, LREAL calibration_height) {
  if (contact > reading || contact >= kAnalogTop) return 0.0;
  const LREAL span = static_cast<LREAL>(kAnalogTop - contact);
  return static_cast<LREAL>(static_cast<INT>(reading - contact)) * calibration_height / span;
}

void FB_ZAXISPRESTERCAL_init__(FB_ZAXISPRESTERCAL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  R_TRIG_init__(&data__->TRIGGER, retain);
  R_TRIG_init__(&data__->RTRIGGER1, retain);
  plc_init_member(data__->NVELSTATE, 0, retain);
  plc_init_member(data__->DTEMP1, 0.0, retain);
  plc_init_member(data__->DTEMP2, 0.0, retain);
  TON_init__(&data__->TONHEADANSWER, retain);
  plc_init_member(data__->NLASTCALSTEP, 0, retain);
  FB_ZAXISPRESTERCAL_REFS(ZAXIS_BIND_REF)
  FB_ZAXISPRESTERCAL_INSTANCES(ZAXIS_BIND_INSTANCE)
  zaxis_bind_ncaddr(data__);
}

void FB_ZAXISPRESTERCAL_body__(FB_ZAXISPRESTERCAL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZAXISPRESTERCAL& b = *data__;

  // 1. The first scan writes the head's calibration height into NC parameter 40 (a height that is
  // not a number above 0 is not written); step 40 holds the write until the NC answers it.
  const bool first = plc_rtrig(b.TRIGGER, true);
  const bool finishing = ZG(G_NPRESTERZAXISCLIBRTASTATE) == kStepFinish;
  write_parameter_40(data__, (first || finishing) && calibration_height_usable(ZG(G_DPERSTERCALHEIGHT)));
  calibration_step(data__);
  velocity_descent(data__);

  if (ZG(G_BPLCRESETBUFFER)) {
    zaxis_acknowledge(data__, kM120Descent);
    set_step(data__, kStepIdle);
    ZSET(G_BZAXISVELMOVEM, false);
    set_vel(data__, kVelIdle);
    ZIN(G_ZMOVEVEL, EXECUTE, 0);
    ZIN(G_ZMOVESTOP, EXECUTE, 0);
    ZIN(G_ZMOVEVEL, VELOCITY, 0.0);
  }

  // The calibration flag the panel sets switches touch detection off; whenever the sequence is back
  // at its idle step (the finish, M119 P0, a reset, a head that never answered) the calibration is
  // over and touch detection runs again.
  const INT step = ZG(G_NPRESTERZAXISCLIBRTASTATE);
  if (ZG(G_BPLCRESETBUFFER) || (step == kStepIdle && b.NLASTCALSTEP.value != kStepIdle))
    ZSET(G_BPRESTERCALSTATUS, false);
  plc_set_member(b.NLASTCALSTEP, step);

  const INT reading = ZG(G_INPERSTERHEIGHTINT), contact = ZG(G_NPERSTERCRASHHEIGHT);
  if (contact <= reading) {
    plc_set_member(b.DTEMP1, static_cast<LREAL>(static_cast<INT>(reading - contact)) * ZG(G_DPERSTERCALHEIGHT));
    plc_set_member(b.DTEMP2, 32767.0 - contact);
  }
  ZSET(G_FZAXISHEIGHT, zaxis_external_head_height(reading, contact, ZG(G_DPERSTERCALHEIGHT)));
}
