/*
 * Runs the dot sequences of M164 as a state machine that takes one step per scan. A rising edge of
 * the M164 entry picks the entry state from its P word; the state then carries the sequence from
 * scan to scan, and globals pass requests to the Z axis, gas and laser and bring back the done
 * flags. Clearing the M164 entry is the handshake that releases the part program, so each sequence
 * does it only once its work is finished. Init must run before the body, because the body reaches
 * the globals through the references bound there.
 */
#include "plc/program/machine/run_frame_laser_dot.h"

#include <cmath>

#include "plc/interface/POUS_lib.h"
#include "plc/interface/iec_time.h"
#include "plc/program/machine/block_frame.h"
#include "plc/program/scan_stops.h"
#include "plc/runtime/configuration0.h"
#include "plc/runtime/plc_module_params.h"

namespace {

// Entry of M164 in the M-code table.
constexpr int kM164 = 64;
// The code number reported in G_NCURMCODE; the M-code tables are indexed with kM164 instead.
constexpr INT kM164Code = 164;

const PlcGlobal<BOOL> kPauseBuffer = PLC_GLOBAL_ACCESS(G_BPLCPAUSEBUFFER);
const PlcGlobal<LREAL> kNitrogenPressure = PLC_GLOBAL_ACCESS(G_DNITOGEN_PRESSURE);
const PlcGlobal<LREAL> kZAbsPosition = PLC_GLOBAL_ACCESS(G_FZABSPOSITION);
const PlcGlobal<BOOL> kZLiftingDone = PLC_GLOBAL_ACCESS(G_BZLIFTINGDONE);
const PlcGlobal<UINT> kPwmFreq = PLC_GLOBAL_ACCESS(G_NPWMFREQ);
const PlcGlobal<BOOL> kGasEnable = PLC_GLOBAL_ACCESS(G_BGAS_ENABLE);
const PlcGlobal<BOOL> kZAbsExecute = PLC_GLOBAL_ACCESS(G_BZABSEXECUTE);
const PlcGlobal<AXIS_REF> kAxisZ = PLC_GLOBAL_ACCESS(AXIS_Z);
const PlcGlobal<BOOL> kZAbsDone = PLC_GLOBAL_ACCESS(G_BZABSDONE);
const PlcGlobal<BOOL> kZLiftingExecute = PLC_GLOBAL_ACCESS(G_BZLIFTINGEXECUTE);
const PlcGlobal<BOOL> kLaserCuttingEnable = PLC_GLOBAL_ACCESS(G_BLASERCUTTINGENABLE);
const PlcGlobal<LREAL> kMasterPressure = PLC_GLOBAL_ACCESS(G_DMASTER_PRESSURE);
const PlcGlobal<UINT> kGasType = PLC_GLOBAL_ACCESS(G_UGAS_TYPE);
const PlcGlobal<BOOL> kResetBuffer = PLC_GLOBAL_ACCESS(G_BPLCRESETBUFFER);
const PlcGlobal<CNC_MCONTROL> kM = PLC_GLOBAL_ACCESS(M);
const PlcGlobal<LREAL> kOxygenPressure = PLC_GLOBAL_ACCESS(G_DOXYGEN_PRESSURE);
const PlcGlobal<INT> kCurrentMCode = PLC_GLOBAL_ACCESS(G_NCURMCODE);
const PlcGlobal<LREAL> kAirPressure = PLC_GLOBAL_ACCESS(G_DAIR_PRESSURE);
const PlcGlobal<LREAL> kPwmDuty = PLC_GLOBAL_ACCESS(G_NPWMDUTY);
const PlcGlobal<DINT> kOpenGasDelay = PLC_GLOBAL_ACCESS(G_NOPENGASDELAYTIME);
const PlcGlobal<UINT> kPower = PLC_GLOBAL_ACCESS(G_NPOWER);

// Guarded write of one field of a global record behind `ref`.
template <class T, class F, class V>
void write_field(const IecRef<T>& ref, const PlcGlobal<T>& global, F T::*field, const V& v) {
  // Skips the write silently if the reference carries the keep flag or the global has any flag
  // set.
  if (((ref.flags & PLC_FLAG_KEEP) | global.flags()) == 0) (ref.value.get()->*field) = static_cast<F>(v);
}

// Acknowledges M164: the part program goes on.
void acknowledge(const FB_RUNFRAMELASERDOT* d) {
  // Also lets R164 see FALSE in a later scan; while the entry stays set, no new edge can arise and
  // no further request is taken.
  if (((d->M.flags & PLC_FLAG_KEEP) | kM.flags()) == 0) d->M.value->ENABLE[kM164] = 0;
}

void run_ton(TON& t, BOOL in, const TIME& pt) { plc_run_timer<TON, TON_body__>(t, in, pt); }
// A TON called with IN FALSE clears Q and its elapsed time; PT is passed back unchanged.
void reset_ton(TON& t) { run_ton(t, 0, t.PT.value); }

// The sequence a P word of M164 starts; idle for a P word other than 1 to 4.
INT sequence_of(LREAL p) {
  // The comparisons are exact: 2.0 gives RUNFRAMEDOT_OFF, while 2.5 or NaN matches nothing and
  // gives idle.
  if (p == 1.0) return RUNFRAMEDOT_START;
  if (p == 2.0) return RUNFRAMEDOT_OFF;
  if (p == 3.0) return RUNFRAMEDOT_TEACH;
  if (p == 4.0) return RUNFRAMEDOT_TEACHABOVE;
  return RUNFRAMEDOT_IDLE;
}

// Actual position of Z, from the NC-to-PLC mirror of its axis handle.
LREAL z_position(const FB_RUNFRAMELASERDOT* d) { return d->AXIS_Z.value->NCTOPLC.ACTPOS; }

}  // namespace

void FB_RUNFRAMELASERDOT_init__(FB_RUNFRAMELASERDOT* data__, BOOL retain) {
  FB_RUNFRAMELASERDOT* d = data__;
  plc_block_init_en(d, retain);
  R_TRIG_init__(&d->R164, retain);
  plc_init_member(d->RUNFRAMEPOWER, 0, retain);
  plc_init_member(d->RUNFRAMEFREQ, 0, retain);
  plc_init_member(d->RUNFRAMEDUTY, 0.0, retain);
  plc_init_member(d->RUNFRAMEGASTYPE, 0, retain);
  plc_init_member(d->RUNFRAMEGASPRESSURE, 0.0, retain);
  plc_init_member(d->RUNFRAMEDOTHEIGHT, 0.0, retain);
  plc_init_member(d->RUNFRAMEDOTPOS, 0.0, retain);
  plc_init_member(d->NRUNFRAMELASERDOTSTATE, RUNFRAMEDOT_IDLE, retain);
  TON_init__(&d->TON1, retain);
  plc_bind_ref(d->G_BPLCPAUSEBUFFER, kPauseBuffer, retain);
  plc_bind_ref(d->G_DNITOGEN_PRESSURE, kNitrogenPressure, retain);
  plc_bind_ref(d->G_FZABSPOSITION, kZAbsPosition, retain);
  plc_bind_ref(d->G_BZLIFTINGDONE, kZLiftingDone, retain);
  plc_bind_ref(d->G_NPWMFREQ, kPwmFreq, retain);
  plc_bind_ref(d->G_BGAS_ENABLE, kGasEnable, retain);
  plc_bind_ref(d->G_BZABSEXECUTE, kZAbsExecute, retain);
  plc_bind_ref(d->AXIS_Z, kAxisZ, retain);
  plc_bind_ref(d->G_BZABSDONE, kZAbsDone, retain);
  plc_bind_ref(d->G_BZLIFTINGEXECUTE, kZLiftingExecute, retain);
  plc_bind_ref(d->G_BLASERCUTTINGENABLE, kLaserCuttingEnable, retain);
  plc_bind_ref(d->G_DMASTER_PRESSURE, kMasterPressure, retain);
  plc_bind_ref(d->G_UGAS_TYPE, kGasType, retain);
  plc_bind_ref(d->G_BPLCRESETBUFFER, kResetBuffer, retain);
  plc_bind_ref(d->M, kM, retain);
  plc_bind_ref(d->G_DOXYGEN_PRESSURE, kOxygenPressure, retain);
  plc_bind_ref(d->G_NCURMCODE, kCurrentMCode, retain);
  plc_bind_ref(d->G_DAIR_PRESSURE, kAirPressure, retain);
  plc_bind_ref(d->G_NPWMDUTY, kPwmDuty, retain);
  plc_bind_ref(d->G_NOPENGASDELAYTIME, kOpenGasDelay, retain);
  plc_bind_ref(d->G_NPOWER, kPower, retain);
  // Must follow the binding of AXIS_Z, since the write goes through that reference.
  write_field(d->AXIS_Z, kAxisZ, &AXIS_REF::NCADDR, NA_Axis_Z);
}

// The request is evaluated before the switch, so a new sequence takes its first step in the same
// scan. A state set inside the switch is acted on in the next one.
void FB_RUNFRAMELASERDOT_body__(FB_RUNFRAMELASERDOT* data__) {
  FB_RUNFRAMELASERDOT* d = data__;
  if (!plc_block_runs(d)) return;

  // A new M164 request: the P word chooses the sequence.
  plc_set_member(d->R164.CLK, d->M.value->ENABLE[kM164] != 0);
  R_TRIG_body__(&d->R164);
  if (d->R164.Q.value) {
    const INT next = sequence_of(d->M.value->PARAMETER_P[kM164]);
    // An unknown P word leaves the present state alone, so a burning dot is not disturbed by it.
    if (next != RUNFRAMEDOT_IDLE) plc_set_member(d->NRUNFRAMELASERDOTSTATE, next);
    plc_write(d->G_NCURMCODE, kCurrentMCode, kM164Code);
  }

  const TIME gas_delay = LREAL_TO_TIME(1, nullptr, FUN_MSTOS(1, nullptr, plc_read(d->G_NOPENGASDELAYTIME)));
  switch (d->NRUNFRAMELASERDOTSTATE.value) {
    case RUNFRAMEDOT_START: {
      // A dot position that is not a number cannot be reached: refused before anything is switched
      // on, with alarm 1113; M164 waits for the reset.
      if (!std::isfinite(d->RUNFRAMEDOTPOS.value)) {
        PLC_STORE_GLOBAL(G_BCUTHEIGHTALARM, BOOL{1});
        plc_set_member(d->NRUNFRAMELASERDOTSTATE, RUNFRAMEDOT_IDLE);
        break;
      }
      // One pressure goes to the master and all three gas setpoints, so no branch on the gas type
      // is needed. Type and pressures are written ahead of the gas enable.
      const LREAL pressure = d->RUNFRAMEGASPRESSURE.value;
      plc_write(d->G_UGAS_TYPE, kGasType, d->RUNFRAMEGASTYPE.value);
      plc_write(d->G_DMASTER_PRESSURE, kMasterPressure, pressure);
      plc_write(d->G_DAIR_PRESSURE, kAirPressure, pressure);
      plc_write(d->G_DOXYGEN_PRESSURE, kOxygenPressure, pressure);
      plc_write(d->G_DNITOGEN_PRESSURE, kNitrogenPressure, pressure);
      plc_write(d->G_BGAS_ENABLE, kGasEnable, 1);
      // A stop during the gas delay leaves TON1 running; without this reset the next start could
      // find part or all of its delay already elapsed.
      reset_ton(d->TON1);
      plc_write(d->G_FZABSPOSITION, kZAbsPosition, d->RUNFRAMEDOTPOS.value);
      plc_write(d->G_BZABSEXECUTE, kZAbsExecute, 1);
      plc_set_member(d->NRUNFRAMELASERDOTSTATE, RUNFRAMEDOT_MOVING);
      break;
    }
    case RUNFRAMEDOT_MOVING:
      if (plc_read(d->G_BZABSDONE)) {
        // Withdrawn on arrival, so that the next START raises the request from 0 again.
        plc_write(d->G_BZABSEXECUTE, kZAbsExecute, 0);
        plc_set_member(d->NRUNFRAMELASERDOTSTATE, RUNFRAMEDOT_GASDELAY);
      }
      break;
    // The delay counts from the arrival of Z, although the gas has been on since START: a 2 s move
    // with a 0.5 s delay gives about 2.5 s of gas before the laser.
    case RUNFRAMEDOT_GASDELAY:
      run_ton(d->TON1, 1, gas_delay);
      if (d->TON1.Q.value) {
        // Power, frequency and duty are set before the enable, so the laser does not come on with
        // the values of an earlier cut.
        plc_write(d->G_NPOWER, kPower, d->RUNFRAMEPOWER.value);
        plc_write(d->G_NPWMFREQ, kPwmFreq, d->RUNFRAMEFREQ.value);
        plc_write(d->G_NPWMDUTY, kPwmDuty, d->RUNFRAMEDUTY.value);
        plc_write(d->G_BLASERCUTTINGENABLE, kLaserCuttingEnable, 1);
        reset_ton(d->TON1);
        // P1 is acknowledged only here, so the part program waits through the move and the gas
        // delay.
        acknowledge(d);
        plc_set_member(d->NRUNFRAMELASERDOTSTATE, RUNFRAMEDOT_ON);
      }
      break;
    // Writes nothing; a new M164 request or a stop event leads out of this state.
    case RUNFRAMEDOT_ON:
      break;
    // Reached by P2 or by a stop. The stop check comes after the switch, so a stop seen in one
    // scan switches laser and gas off in the next.
    case RUNFRAMEDOT_OFF:
      plc_write(d->G_BLASERCUTTINGENABLE, kLaserCuttingEnable, 0);
      plc_write(d->G_BGAS_ENABLE, kGasEnable, 0);
      plc_set_member(d->NRUNFRAMELASERDOTSTATE, RUNFRAMEDOT_LIFT);
      break;
    case RUNFRAMEDOT_LIFT:
      plc_write(d->G_BZLIFTINGEXECUTE, kZLiftingExecute, 1);
      // Clears the result of an earlier lift; otherwise LIFTING could take a stale TRUE for the
      // end of this one.
      plc_write(d->G_BZLIFTINGDONE, kZLiftingDone, 0);
      plc_set_member(d->NRUNFRAMELASERDOTSTATE, RUNFRAMEDOT_LIFTING);
      break;
    case RUNFRAMEDOT_LIFTING:
      if (plc_read(d->G_BZLIFTINGDONE)) {
        plc_write(d->G_BZLIFTINGEXECUTE, kZLiftingExecute, 0);
        // Serves P2 and also a P1 that a stop cut short, whose request is still pending at this
        // point.
        acknowledge(d);
        plc_set_member(d->NRUNFRAMELASERDOTSTATE, RUNFRAMEDOT_IDLE);
      }
      break;
    case RUNFRAMEDOT_TEACH:
      plc_set_member(d->RUNFRAMEDOTPOS, z_position(d));
      acknowledge(d);
      plc_set_member(d->NRUNFRAMELASERDOTSTATE, RUNFRAMEDOT_IDLE);
      break;
    case RUNFRAMEDOT_TEACHABOVE:
      // With Z at 12.5 and a height of 3.0 the dot position becomes 15.5. The sum is stored
      // unchecked; START tests it for being finite.
      plc_set_member(d->RUNFRAMEDOTPOS, z_position(d) + d->RUNFRAMEDOTHEIGHT.value);
      acknowledge(d);
      plc_set_member(d->NRUNFRAMELASERDOTSTATE, RUNFRAMEDOT_IDLE);
      break;
    default:
      break;
  }

  // Every stop event of the scan (scan_stops.h) switches a running sequence off.
  if (d->NRUNFRAMELASERDOTSTATE.value != RUNFRAMEDOT_IDLE && scan_stops_any(scan_stops()))
    plc_set_member(d->NRUNFRAMELASERDOTSTATE, RUNFRAMEDOT_OFF);
}
