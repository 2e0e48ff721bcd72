// The auxiliary container and its members for the PLC program state and the plain I/O.
#include "plc/program/auxiliary/auxiliary_listen.h"

#include "plc/interface/iec_time.h"

namespace {

// Runs the ten auxiliary blocks once per scan and implements five of them: part counting and
// process timing, first-scan setup, input latching, output switching and the program state. The
// blocks share nothing directly: they meet in the global cells that each init binds, so every init
// has to run before the first body call. Requests such as G_BPLCSTARTM are cleared by the block
// that acts on them. Within a body the order of the statements decides which of two simultaneous
// events wins, the later one overriding the earlier.
constexpr LREAL STATE_IDLE = 0.0;
// The state is held as an LREAL but is assigned from these constants alone, so the exact
// comparisons with == hold.
constexpr LREAL STATE_RUNNING = 1.0;
constexpr LREAL STATE_PAUSED = 2.0;
constexpr LREAL CALIBRATION_MODE = 7.0;  // G_DCURMODE in which a finished calibration ends nothing
constexpr INT CALIBRATING = 1;
constexpr INT FIRST_SCAN_CLEARED_SLOTS = 100;  // alarm slots 0 to 99
constexpr INT ISTATE_IDLE = 0;
constexpr INT ISTATE_CUTTING = 10;

}  // namespace

// --- FB_PLANPROCESS ---

void FB_PLANPROCESS_init__(FB_PLANPROCESS* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  R_TRIG_init__(&data__->R_TRIGGER, retain);
  R_TRIG_init__(&data__->R_TRIGGERSTART, retain);
  plc_init_member(data__->BPLANENABLE, 0, retain);
  plc_init_member(data__->BTIMERSTART, 0, retain);
  TON_init__(&data__->TONMULTIFYPLANPROCESSDONE, retain);
  plc_init_member(data__->MULTIFYPLANPROCESSDONEDELAYTIME, 300.0, retain);
  PLC_BIND_GLOBAL(G_BPROCESSDONE, retain);
  PLC_BIND_GLOBAL(G_BSTARTCOUNTTIME, retain);
  PLC_BIND_GLOBAL(G_BDRYRUNENABLE, retain);
  PLC_BIND_GLOBAL(G_NPROCESSEDPART, retain);
  PLC_BIND_GLOBAL(G_DPROCESSTIMERS, retain);
  PLC_BIND_GLOBAL(G_DCURPLCSTATE, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
  PLC_BIND_GLOBAL(G_BOMULITYPLANPROCESSDONE, retain);
}

void FB_PLANPROCESS_body__(FB_PLANPROCESS* data__) {
  if (!plc_block_runs(data__)) return;
  // Both triggers are called before any condition is tested, so each sees its signal in every
  // running scan and misses no edge.
  const bool done = plc_rtrig(data__->R_TRIGGER, PLC_GLOBAL(G_BPROCESSDONE));
  const bool start = plc_rtrig(data__->R_TRIGGERSTART, PLC_GLOBAL(G_BSTARTCOUNTTIME));
  if (done) {
    // The part counts only with the plan enabled and outside a dry run, while the timer stops on
    // every done edge. The sum is formed as UDINT, so 2147483647 wraps to -2147483648 without
    // signed overflow.
    if (data__->BPLANENABLE.value && !PLC_GLOBAL(G_BDRYRUNENABLE))
      PLC_WRITE_GLOBAL(G_NPROCESSEDPART, static_cast<DINT>(static_cast<UDINT>(PLC_GLOBAL(G_NPROCESSEDPART)) + 1u));
    plc_set_member(data__->BTIMERSTART, 0);
  }
  // The timer counts scans, not seconds, and a pause only holds it, because BTIMERSTART stays set.
  // Standing after the done test and before the start test, it counts neither of those two scans:
  // a start in scan 100 and a done in scan 151, running throughout, give 50.0.
  if (data__->BTIMERSTART.value && PLC_GLOBAL(G_DCURPLCSTATE) == STATE_RUNNING)
    PLC_WRITE_GLOBAL(G_DPROCESSTIMERS, PLC_GLOBAL(G_DPROCESSTIMERS) + 1.0);
  // Clearing G_BSTARTCOUNTTIME lets the next M108 make a new edge. A start in the same scan as a
  // done edge wins, because it is handled later.
  if (start) {
    PLC_WRITE_GLOBAL(G_DPROCESSTIMERS, 0.0);
    PLC_WRITE_GLOBAL(G_BSTARTCOUNTTIME, 0);
    plc_set_member(data__->BTIMERSTART, 1);
  }
  // Reset comes last and so beats a start in the same scan. It stops the counting but leaves the
  // time reached in G_DPROCESSTIMERS until the next start.
  if (PLC_GLOBAL(G_BPLCRESETBUFFER)) plc_set_member(data__->BTIMERSTART, 0);

  TON& pulse = data__->TONMULTIFYPLANPROCESSDONE;
  // The timer runs while the done signal stands and clears the signal itself when the delay is
  // over. The reset gives the next pulse its full length.
  if (plc_ton(pulse, PLC_GLOBAL(G_BOMULITYPLANPROCESSDONE), plc_ms(data__->MULTIFYPLANPROCESSDONEDELAYTIME.value))) {
    PLC_WRITE_GLOBAL(G_BOMULITYPLANPROCESSDONE, 0);
    plc_ton_reset(pulse);
  }
}

// --- FB_INIT ---

void FB_INIT_init__(FB_INIT* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  R_TRIG_init__(&data__->TRIGGER, retain);
  plc_init_member(data__->I, 0, retain);
  PLC_BIND_GLOBAL(G_BANALOGENABLE, retain);
  PLC_BIND_GLOBAL(G_DANALOGPOSITION, retain);
  PLC_BIND_GLOBAL(G_ALARM, retain);
}

void FB_INIT_body__(FB_INIT* data__) {
  if (!plc_block_runs(data__)) return;
  // The clock input is constantly true, so the trigger fires once, in the first scan that gets
  // here. Scans with EN FALSE return earlier and do not use the pulse up.
  if (!plc_rtrig(data__->TRIGGER, true)) return;
  PLC_WRITE_GLOBAL(G_BANALOGENABLE, 1);
  PLC_WRITE_GLOBAL(G_DANALOGPOSITION, 0.0);
  for (INT i = 0; i < FIRST_SCAN_CLEARED_SLOTS; ++i) {
    plc_set_member(data__->I, i);
    plc_set_alarm_slot(data__, i, 0);
  }
  plc_set_member(data__->I, FIRST_SCAN_CLEARED_SLOTS);
}

// --- FB_INPUTCONTROL ---

void FB_INPUTCONTROL_init__(FB_INPUTCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  R_TRIG_init__(&data__->RTCYCLESIGNAL1, retain);
  R_TRIG_init__(&data__->RTCYCLESIGNAL2, retain);
  PLC_BIND_GLOBAL(G_BICYCLESIGNAL1, retain);
  PLC_BIND_GLOBAL(G_BICYCLESIGNAL2, retain);
  PLC_BIND_GLOBAL(G_BCYCLESIGNAL1, retain);
  PLC_BIND_GLOBAL(G_BCYCLESIGNAL2, retain);
}

void FB_INPUTCONTROL_body__(FB_INPUTCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  // The latch is only set here, never cleared. Once it has been cleared, an input still held at 1
  // does not set it again; it has to fall and rise first.
  if (plc_rtrig(data__->RTCYCLESIGNAL1, PLC_GLOBAL(G_BICYCLESIGNAL1))) PLC_WRITE_GLOBAL(G_BCYCLESIGNAL1, 1);
  if (plc_rtrig(data__->RTCYCLESIGNAL2, PLC_GLOBAL(G_BICYCLESIGNAL2))) PLC_WRITE_GLOBAL(G_BCYCLESIGNAL2, 1);
}

// --- FB_OUTPUTCONTROL ---

void FB_OUTPUTCONTROL_init__(FB_OUTPUTCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->ISTATE, ISTATE_IDLE, retain);
  R_TRIG_init__(&data__->RTRIG, retain);
  F_TRIG_init__(&data__->FTRIG, retain);
  PLC_BIND_GLOBAL(G_BCUTTINGPROGRAM, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
  PLC_BIND_GLOBAL(G_BRUNFRAMESTATUSFB, retain);
  PLC_BIND_GLOBAL(G_BDRYRUNENABLE, retain);
  PLC_BIND_GLOBAL(G_DCURPLCSTATE, retain);
  PLC_BIND_GLOBAL(G_BODUSTCONTROLSIGNAL, retain);
  PLC_BIND_GLOBAL(G_BODUSTCONTROLSIGNAL2, retain);
  PLC_BIND_GLOBAL(G_BTABLEF_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BTABLER_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BOUPPTABLEINPLACEINDICATOR, retain);
  PLC_BIND_GLOBAL(G_BOLOWERTABLEINPLACEINDICATOR, retain);
}

void FB_OUTPUTCONTROL_body__(FB_OUTPUTCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  const bool program = PLC_GLOBAL(G_BCUTTINGPROGRAM);
  // Only the rising edge enters the cutting state. After a reset or a frame run the program signal
  // may still be 1, yet extraction stays off until the next program start.
  if (plc_rtrig(data__->RTRIG, program)) plc_set_member(data__->ISTATE, ISTATE_CUTTING);
  // The falling-edge trigger has to stand first in the condition: behind the reset test it would
  // be skipped in reset scans and its memory would fall behind. A reset also overrides a start
  // taken one line earlier.
  if (plc_ftrig(data__->FTRIG, program) || PLC_GLOBAL(G_BPLCRESETBUFFER)) plc_set_member(data__->ISTATE, ISTATE_IDLE);

  if (data__->ISTATE.value == ISTATE_CUTTING) {
    // A frame run ends the extraction from the next scan; this scan still follows the state.
    if (PLC_GLOBAL(G_BRUNFRAMESTATUSFB)) plc_set_member(data__->ISTATE, ISTATE_IDLE);
    const bool running = PLC_GLOBAL(G_DCURPLCSTATE) == STATE_RUNNING;
    // In a dry run the first signal stays off while the second still follows the running state.
    PLC_WRITE_GLOBAL(G_BODUSTCONTROLSIGNAL, running && !PLC_GLOBAL(G_BDRYRUNENABLE));
    PLC_WRITE_GLOBAL(G_BODUSTCONTROLSIGNAL2, running);
  } else if (data__->ISTATE.value == ISTATE_IDLE) {
    PLC_WRITE_GLOBAL(G_BODUSTCONTROLSIGNAL, 0);
    PLC_WRITE_GLOBAL(G_BODUSTCONTROLSIGNAL2, 0);
  }
  // The table lamps follow their inputs in every running scan, whatever ISTATE is.
  PLC_WRITE_GLOBAL(G_BOUPPTABLEINPLACEINDICATOR, PLC_GLOBAL(G_BTABLEF_INPLACE));
  PLC_WRITE_GLOBAL(G_BOLOWERTABLEINPLACEINDICATOR, PLC_GLOBAL(G_BTABLER_INPLACE));
}

// --- FB_STATUSPLCUPDATE ---

void FB_STATUSPLCUPDATE_init__(FB_STATUSPLCUPDATE* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NPLCSTATE, STATE_IDLE, retain);
  plc_init_member(data__->NPRECALSTATUS, 0, retain);
  PLC_BIND_GLOBAL(G_BPLCSTARTBUFFER, retain);
  PLC_BIND_GLOBAL(G_BPLCSTARTM, retain);
  PLC_BIND_GLOBAL(G_BROLLBACKSTATUSFB, retain);
  PLC_BIND_GLOBAL(G_BPLCPAUSEBUFFER, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
  PLC_BIND_GLOBAL(G_BPLCENDM, retain);
  PLC_BIND_GLOBAL(G_NCALSTATUS, retain);
  PLC_BIND_GLOBAL(G_DCURMODE, retain);
  PLC_BIND_GLOBAL(G_BOLASERENABLE, retain);
  PLC_BIND_GLOBAL(G_NOULASERPOWERVALUE, retain);
  PLC_BIND_GLOBAL(G_NCURMCODE, retain);
  PLC_BIND_GLOBAL(G_DCURPLCSTATE, retain);
  PLC_BIND_GLOBAL(G_NOTEST3, retain);
  PLC_BIND_GLOBAL(G_NOTEST4, retain);
  PLC_BIND_GLOBAL(G_NOTEST5, retain);
  PLC_BIND_GLOBAL(G_NOTEST6, retain);
  PLC_BIND_GLOBAL(G_NOTEST7, retain);
  PLC_BIND_GLOBAL(G_NOTEST8, retain);
  PLC_BIND_GLOBAL(G_NOTEST9, retain);
}

void FB_STATUSPLCUPDATE_body__(FB_STATUSPLCUPDATE* data__) {
  if (!plc_block_runs(data__)) return;
  // G_BPLCSTARTM is cleared only when the start is taken, so one that arrives during a rollback
  // stays pending and starts the program once the rollback is over.
  if ((PLC_GLOBAL(G_BPLCSTARTBUFFER) || PLC_GLOBAL(G_BPLCSTARTM)) && !PLC_GLOBAL(G_BROLLBACKSTATUSFB)) {
    PLC_WRITE_GLOBAL(G_BPLCSTARTM, 0);
    plc_set_member(data__->NPLCSTATE, STATE_RUNNING);
  }
  // Start, pause and end are tested in rising priority: with all three present in one scan the
  // state ends as 0.0.
  if (PLC_GLOBAL(G_BPLCPAUSEBUFFER)) plc_set_member(data__->NPLCSTATE, STATE_PAUSED);
  const INT calibration = PLC_GLOBAL(G_NCALSTATUS);
  // Only the step from 1 to 0 counts as an end of calibration; a status that goes from 1 to
  // another value ends nothing.
  const bool calibration_ended =
      data__->NPRECALSTATUS.value == CALIBRATING && calibration == 0 && PLC_GLOBAL(G_DCURMODE) != CALIBRATION_MODE;
  if (PLC_GLOBAL(G_BPLCRESETBUFFER) || PLC_GLOBAL(G_BPLCENDM) || calibration_ended) {
    PLC_WRITE_GLOBAL(G_BPLCENDM, 0);
    plc_set_member(data__->NPLCSTATE, STATE_IDLE);
    PLC_WRITE_GLOBAL(G_BOLASERENABLE, 0);
    PLC_WRITE_GLOBAL(G_NOULASERPOWERVALUE, 0);
    PLC_WRITE_GLOBAL(G_NCURMCODE, 0);
  }
  // The previous status may be replaced only after calibration_ended has been formed, otherwise
  // the step from 1 to 0 would never be seen.
  plc_set_member(data__->NPRECALSTATUS, calibration);
  const LREAL state = data__->NPLCSTATE.value;
  // The state is published once, after all tests, so a start overridden in the same scan never
  // shows as 1.0.
  PLC_WRITE_GLOBAL(G_DCURPLCSTATE, state);
  PLC_WRITE_GLOBAL(G_NOTEST3, PLC_GLOBAL(G_BPLCSTARTBUFFER));
  // The copies are taken after the requests have been handled, so a start held back by a rollback
  // still shows here.
  PLC_WRITE_GLOBAL(G_NOTEST4, PLC_GLOBAL(G_BPLCSTARTM));
  PLC_WRITE_GLOBAL(G_NOTEST5, !PLC_GLOBAL(G_BROLLBACKSTATUSFB));
  PLC_WRITE_GLOBAL(G_NOTEST6, PLC_GLOBAL(G_BPLCPAUSEBUFFER));
  PLC_WRITE_GLOBAL(G_NOTEST7, PLC_GLOBAL(G_BPLCRESETBUFFER));
  PLC_WRITE_GLOBAL(G_NOTEST8, PLC_GLOBAL(G_BPLCENDM));
  PLC_WRITE_GLOBAL(G_NOTEST9, state);
}

// --- the container ---

void FB_AUXILIARYLISTEN_init__(FB_AUXILIARYLISTEN* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_PLANPROCESS_init__(&data__->PLANPROCESS, retain);
  FB_SERVOMONITOR_init__(&data__->SERVOMONITOR, retain);
  FB_AUTOLUBRICATION_init__(&data__->AUTOLUBRICATION, retain);
  FB_COMMUNICATIONCHECK_init__(&data__->COMMUNICATIONCHECK, retain);
  FB_INIT_init__(&data__->INIT, retain);
  FB_INPUTCONTROL_init__(&data__->INPUTCONTROL, retain);
  FB_OUTPUTCONTROL_init__(&data__->OUTPUTCONTROL, retain);
  FB_SERVOCONTROL_init__(&data__->SERVOCONTROL, retain);
  FB_AXISENABLEJUDGE_init__(&data__->AXISENABLEJUDGE, retain);
  FB_STATUSPLCUPDATE_init__(&data__->STATUSPLCUPDATE, retain);
}

void FB_AUXILIARYLISTEN_body__(FB_AUXILIARYLISTEN* data__) {
  // With EN FALSE no member is called, so their edge memories and states stay as the last running
  // scan left them.
  if (!plc_block_runs(data__)) return;
  FB_PLANPROCESS_body__(&data__->PLANPROCESS);
  FB_SERVOMONITOR_body__(&data__->SERVOMONITOR);
  FB_AUTOLUBRICATION_body__(&data__->AUTOLUBRICATION);
  FB_COMMUNICATIONCHECK_body__(&data__->COMMUNICATIONCHECK);
  // INIT is fifth, so in the first scan the four members above have already run once when the
  // alarm slots are cleared.
  FB_INIT_body__(&data__->INIT);
  FB_INPUTCONTROL_body__(&data__->INPUTCONTROL);
  FB_OUTPUTCONTROL_body__(&data__->OUTPUTCONTROL);
  FB_SERVOCONTROL_body__(&data__->SERVOCONTROL);
  FB_AXISENABLEJUDGE_body__(&data__->AXISENABLEJUDGE);
  FB_STATUSPLCUPDATE_body__(&data__->STATUSPLCUPDATE);
}
