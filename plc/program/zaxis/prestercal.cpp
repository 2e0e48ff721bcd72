// External height head (FB_ZAXISPRESTERCAL): the calibration handshake stepped by M119, the M120
// descent until the head signals contact, and the head's analogue value as G_FZAXISHEIGHT.
#include <cstring>

#include "plc/program/zaxis/z_support.h"

namespace {

constexpr int kM119Step = 19;
constexpr int kM120Descent = 20;
constexpr INT kVelNegative = 3;
constexpr INT kAnalogTop = 32767;
// How long step 30 waits for the head to report its calibration finished.
constexpr TIME kHeadAnswerTimeout = {60, 0};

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

void calibration_step(FB_ZAXISPRESTERCAL* data__) {
  FB_ZAXISPRESTERCAL& b = *data__;
  const INT step = ZG(G_NPRESTERZAXISCLIBRTASTATE);
  if (step != kStepWaitHead) plc_ton_reset(b.TONHEADANSWER);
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
      } else if (plc_ton(b.TONHEADANSWER, true, kHeadAnswerTimeout)) {
        // The head never answered: the calibration fails with the calibration alarm and the
        // sequence returns to idle; M119 stays unanswered until the reset.
        plc_ton_reset(b.TONHEADANSWER);
        ZSET(G_BOPRESTERCAL, false);
        ZSET(G_BTRACALIBRATIONCHECK, true);
        set_step(data__, kStepIdle);
      }
      break;
    case kStepFinish:
      ZSET(G_BOPRESTERREQUEST, false);
      ZSET(G_BPRESTERCALSTATUS, false);
      write_parameter_40(data__, true);
      ZSET(G_BISCAL, true);
      ZSET(G_BZCALIBRATEDONE, true);
      set_step(data__, kStepIdle);
      zaxis_acknowledge(data__, kM119Step);
      break;
    case kStepTaken:
      zaxis_acknowledge(data__, kM119Step);
      set_step(data__, kStepWaitNext);
      break;
    default:
      break;
  }
}

void velocity_descent(FB_ZAXISPRESTERCAL* data__) {
  FB_ZAXISPRESTERCAL& b = *data__;
  if (plc_rtrig(b.RTRIGGER1, ZG(G_BZAXISVELMOVEM) != 0)) {
    ZSET(G_BZAXISVELMOVEM, false);
    set_vel(data__, kVelStart);
  }
  switch (b.NVELSTATE.value) {
    case kVelStart:
      ZIN(G_ZMOVEVEL, EXECUTE, 0);
      set_vel(data__, kVelDown);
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
      if (const StopWait w = ZSTOP_WAIT(); w != StopWait::kStopping)
        set_vel(data__, w == StopWait::kStopped ? kVelPaused : kVelIdle);
      break;
    case kVelPaused:
      if (ZG(G_BPLCSTARTBUFFER)) set_vel(data__, kVelStart);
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

  // 1. The first scan writes the head's calibration height into NC parameter 40.
  write_parameter_40(data__, plc_rtrig(b.TRIGGER, true));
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
