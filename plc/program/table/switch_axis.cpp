/*
 * Drives one NC axis through motion instances that are globals shared by the function blocks here.
 * FB_SWITCHAXISACT calls the instance bodies; the power, absolute, homing and relative blocks
 * write the instances' inputs and read their outputs. FB_SWITCHAXISLISTEN runs FB_SWITCHAXISACT
 * first and the others after it, so an input written in one scan takes effect in the next. The
 * state machines share one stop instance, and absolute moves and homing share one move instance,
 * so a block that runs later overwrites what an earlier one wrote there.
 */
#include "plc/program/table/switch_axis.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "plc/program/axis/block_support.h"
#include "plc/program/axis/stop_wait.h"
#include "plc/program/table/table_support.h"
#include "plc/runtime/plc_module_params.h"

namespace {

// The reference type is taken from what the member points to, so one macro serves instances of
// different types. A variable called data__ must be in scope.
#define BIND_INSTANCE(name) \
  data__->name = SegmentRef<std::remove_reference_t<decltype(*data__->name)>>::of(__GET_GLOBAL_##name())
// Carries its own semicolon, which is why uses can be chained on one line without separators. It
// needs retain in scope.
#define BIND(name) PLC_BIND_GLOBAL(name, retain);
#define BIND_COMMANDS BIND(G_BPLCPAUSEBUFFER) BIND(G_BPLCSTARTBUFFER) BIND(G_BPLCRESETBUFFER)

// The axis handle takes the module parameter's NC axis unless it is forced.
template <class B>
void set_ncaddr(B* data__) {
  // Writes through the bound reference, so G_SWITCHAXIS must be bound first; the init functions
  // therefore call this last.
  if (PLC_MAY_WRITE(G_SWITCHAXIS)) data__->G_SWITCHAXIS.value->NCADDR = NA_g_SwitchAxis;
}

// One motion instance on the axis: the handle into its AXIS input unless that is forced, one call,
// and with `back` its OUTAXIS into the handle unless the handle is forced.
template <class M>
void run_on(FB_SWITCHAXISACT* data__, M& block, void (*body)(M*), bool back) {
  // The instance works on its own copy of the handle, which has to be refreshed before the call.
  // Any flag on AXIS leaves the value there as it is.
  if (plc_load_flags(&block.AXIS.flags) == 0)
    std::memcpy(&block.AXIS.value, data__->G_SWITCHAXIS.value.get(), sizeof(AXIS_REF));
  body(&block);
  // Copying OUTAXIS back lets the next instance in the same scan start from this one's result.
  if (back && PLC_MAY_WRITE(G_SWITCHAXIS))
    std::memcpy(data__->G_SWITCHAXIS.value.get(), &block.OUTAXIS.value, sizeof(AXIS_REF));
}

template <class M>
void execute(M& block, bool on) {
  // PLCopen motion blocks start on a rising edge of EXECUTE, so a state machine has to leave it
  // false for one call in FB_SWITCHAXISACT before the same instance can start again.
  plc_set_unforced(block.EXECUTE, static_cast<BOOL>(on));
}
template <class M>
bool failed(const M& block) {
  // An abort by another command counts as a failure too, so the state machines leave their move
  // state instead of waiting for a DONE that will not come.
  return block.COMMANDABORTED.value || block.ERROR.value;
}

}  // namespace

// ---- FB_SWITCHAXISACT

void FB_SWITCHAXISACT_init__(FB_SWITCHAXISACT* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  BIND(G_SWITCHAXIS) BIND(G_FSWITCHAXISACTPOS) BIND(G_FSWITCHAXISACTVEL)
  BIND_INSTANCE(G_SWITCHAXIS_ABS);
  BIND_INSTANCE(G_SWITCHAXIS_POWER);
  BIND_INSTANCE(G_SWITCHAXIS_REST);
  BIND_INSTANCE(G_SWITCHAXIS_REL);
  BIND_INSTANCE(G_SWITCHAXIS_JOG);
  BIND_INSTANCE(G_SWITCHAXIS_HOME);
  BIND_INSTANCE(G_SWITCHAXIS_STOP);
  BIND_INSTANCE(G_SWITCHAXIS_OVERRIDE);
  BIND_INSTANCE(G_SWITCHAXIS_VEL);
  set_ncaddr(data__);
}

// The one place where the shared instances are called. The order matters: the first three calls
// hand the axis on through the handle, and the later ones start from what those left in it.
void FB_SWITCHAXISACT_body__(FB_SWITCHAXISACT* data__) {
  if (!plc_block_runs(data__)) return;
  FB_SWITCHAXISACT& b = *data__;
  run_on(data__, *b.G_SWITCHAXIS_ABS, MC_MOVEABSOLUTE_body__, true);
  run_on(data__, *b.G_SWITCHAXIS_POWER, MC_POWER_body__, true);
  run_on(data__, *b.G_SWITCHAXIS_REST, MC_RESET2_body__, true);
  // Published after the calls that copy OUTAXIS back, so the blocks that run later in the scan see
  // this scan's position and velocity.
  PLC_WRITE_GLOBAL(G_FSWITCHAXISACTPOS, b.G_SWITCHAXIS.value->NCTOPLC.ACTPOS);
  PLC_WRITE_GLOBAL(G_FSWITCHAXISACTVEL, b.G_SWITCHAXIS.value->NCTOPLC.ACTVELO);
  run_on(data__, *b.G_SWITCHAXIS_REL, MC_MOVERELATIVE_body__, false);
  run_on(data__, *b.G_SWITCHAXIS_JOG, MC_JOG_body__, false);
  run_on(data__, *b.G_SWITCHAXIS_HOME, MC_HOME_body__, false);
  // The stop is held (stop_wait.h): one the kernel refuses is posted again while the carrier moves.
  run_on(data__, *b.G_SWITCHAXIS_STOP, MC_STOP_held_body__, false);
  run_on(data__, *b.G_SWITCHAXIS_OVERRIDE, MC_SETOVERRIDE_body__, false);
  run_on(data__, *b.G_SWITCHAXIS_VEL, MC_MOVEVELOCITY_body__, false);
}

// ---- FB_SWITCHAXISPOWER

void FB_SWITCHAXISPOWER_init__(FB_SWITCHAXISPOWER* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->DFEEDRATE, 0.0, retain);
  plc_init_member(data__->G_FSWITCHAXISPOSERROR, 0.0, retain);
  BIND(G_SWITCHAXIS) BIND(G_BSWITCHAXIS_ENABLE) BIND(G_BSWITCHAXISPOSLIMIT) BIND(G_BSWITCHAXISNEGLIMIT)
  BIND(G_NSWITCHAXISHOMESIGNAL) BIND(G_DFEEDRATE) BIND(G_FSWITCHAXISMAXPOSERROR) BIND(G_BSWITCHAXISPOSERRORALARM)
  BIND_INSTANCE(G_SWITCHAXIS_POWER);
  BIND_INSTANCE(G_SWITCHAXIS_OVERRIDE);
  set_ncaddr(data__);
}

// The feed-rate percentage as a velocity factor; outside 0 to 100 (or not a number) full speed.
static double feed_factor(double percent) { return percent >= 0.0 && percent <= 100.0 ? percent / 100.0 : 1.0; }

// Prepares the inputs of the power and override instances; they act on them when FB_SWITCHAXISACT
// calls them in the next scan.
void FB_SWITCHAXISPOWER_body__(FB_SWITCHAXISPOWER* data__) {
  if (!plc_block_runs(data__)) return;
  MC_POWER& power = *data__->G_SWITCHAXIS_POWER;
  plc_set_unforced(power.ENABLE, PLC_GLOBAL(G_BSWITCHAXIS_ENABLE));
  // An active limit signal blocks its own direction and leaves the other free, so the axis can
  // still be driven off the switch.
  plc_set_unforced(power.ENABLEPOSITION, static_cast<BOOL>(!PLC_GLOBAL(G_BSWITCHAXISPOSLIMIT)));
  plc_set_unforced(power.ENABLENEGATIVE, static_cast<BOOL>(!PLC_GLOBAL(G_BSWITCHAXISNEGLIMIT)));
  // Withdraws the enable request itself. ENABLE was already written above from the old request, so
  // it drops in the following scan, and something has to set the request again to re-enable the
  // axis.
  if (power.ERROR.value) PLC_WRITE_GLOBAL(G_BSWITCHAXIS_ENABLE, 0);
  const NCTOPLC_AXIS_REF& nc = data__->G_SWITCHAXIS.value->NCTOPLC;
  // Homing on a limit switch: the limits do not stop the axis.
  if (nc.AXISSTATE == 5 && PLC_GLOBAL(G_NSWITCHAXISHOMESIGNAL) != 0) {
    // Has to come after the limit signals were applied above, as it overrides both directions.
    plc_set_unforced(power.ENABLEPOSITION, BOOL{1});
    plc_set_unforced(power.ENABLENEGATIVE, BOOL{1});
  }
  // For example 50 gives 0.5 and 0 gives 0.0, which stops the feed, while 150 gives 1.0.
  plc_set_member(data__->DFEEDRATE, feed_factor(PLC_GLOBAL(G_DFEEDRATE)));
  MC_SETOVERRIDE& override_ = *data__->G_SWITCHAXIS_OVERRIDE;
  plc_set_unforced(override_.ENABLE, BOOL{1});
  plc_set_unforced(override_.VELFACTOR, data__->DFEEDRATE.value);
  // An error or a limit that is not a number raises the alarm.
  plc_set_member(data__->G_FSWITCHAXISPOSERROR, std::fabs(nc.ACTPOS - nc.SETPOS));
  // Written in each run from the present difference, so the alarm is not latched: it clears by
  // itself once the error is back within the limit.
  PLC_WRITE_GLOBAL(G_BSWITCHAXISPOSERRORALARM,
                   static_cast<BOOL>(!table_within(data__->G_FSWITCHAXISPOSERROR.value,
                                                   PLC_GLOBAL(G_FSWITCHAXISMAXPOSERROR))));
}

// ---- FB_SWITCHAXISABS

void FB_SWITCHAXISABS_init__(FB_SWITCHAXISABS* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  for (auto* b : {&data__->BSWITCHAXISABSOPEN, &data__->BSWITCHAXISABSCLOSE, &data__->BSWITCHAXISABSDONE,
                  &data__->BSEQUENCEMOVE})
    plc_init_member(*b, 0, retain);
  plc_init_member(data__->NSWITCHAXISABSSTATE, 0, retain);
  for (auto* l : {&data__->DSWITCHAXISABSPOS, &data__->DSWITCHAXISABSVEL, &data__->DSWITCHAXISTARGETPOS,
                  &data__->DSWITCHAXISTARGETVEL})
    plc_init_member(*l, 0.0, retain);
  R_TRIG_init__(&data__->RTRIGGER, retain);
  R_TRIG_init__(&data__->RGTRIGGER0, retain);
  BIND(G_BISWITCHAXISABSOPEN) BIND(G_BSWITCHAXISABSOPEN) BIND(G_BSWITCHAXISABSM523) BIND(G_BISWITCHAXISABSCLOSE)
  BIND(G_BSWITCHAXISABSCLOSE) BIND(G_BOSWITCHAXISABSDONE) BIND(G_BSWITCHAXISABSDONE) BIND(G_FISWITCHAXISABSPOS)
  BIND(G_FISWITCHAXISABSVEL) BIND(G_BSWITCHAXISPOSM523) BIND(G_FSWITCHAXISABSPOS) BIND(G_FSWITCHAXISABSVEL)
  BIND(G_BM524CLOSE) BIND(G_BSWITCHAXISABS_LOCALDONE) BIND(G_BSWITCHAXISABS_DONEBACK) BIND(G_TABLE_STATE)
  BIND(G_NAETABLE_STATE) BIND_COMMANDS
  BIND_INSTANCE(G_SWITCHAXIS_ABS);
  BIND_INSTANCE(G_SWITCHAXIS_STOP);
}

// State machine for absolute moves: 0 is idle, 10 moves, 20 holds a paused move and 40 stops the
// axis and ends the move. The requests are evaluated first, then the state, and the reset comes
// last so that it overrides both.
void FB_SWITCHAXISABS_body__(FB_SWITCHAXISABS* data__) {
  if (!plc_block_runs(data__)) return;
  FB_SWITCHAXISABS& b = *data__;
  MC_MOVEABSOLUTE& abs = *b.G_SWITCHAXIS_ABS;
  MC_STOP& stop = *b.G_SWITCHAXIS_STOP;
  const bool from_inputs = PLC_GLOBAL(G_BISWITCHAXISABSOPEN) != 0;
  const bool m523 = PLC_GLOBAL(G_BSWITCHAXISABSM523) != 0;
  // The three sources share one edge detector, so a source that rises while another is still set
  // starts nothing. The done and failure paths clear the global request to make the next edge
  // possible.
  const bool start =
      plc_rtrig(b.RTRIGGER, from_inputs || PLC_GLOBAL(G_BSWITCHAXISABSOPEN) || m523);
  const bool cancel = plc_rtrig(b.RGTRIGGER0, PLC_GLOBAL(G_BISWITCHAXISABSCLOSE) || PLC_GLOBAL(G_BSWITCHAXISABSCLOSE));
  const bool sequence_running = PLC_GLOBAL(G_TABLE_STATE) != 0 || PLC_GLOBAL(G_NAETABLE_STATE) != 0;

  // Position and velocity are latched here, so later changes of the source values do not disturb a
  // running or paused move. When several sources are set, the inputs win over M523 and M523 over
  // the panel values.
  if (start) {
    plc_set_member(b.NSWITCHAXISABSSTATE, 10);
    PLC_WRITE_GLOBAL(G_BOSWITCHAXISABSDONE, 0);
    PLC_WRITE_GLOBAL(G_BSWITCHAXISABSDONE, 0);
    double pos, vel;
    if (from_inputs) {
      pos = PLC_GLOBAL(G_FISWITCHAXISABSPOS);
      vel = PLC_GLOBAL(G_FISWITCHAXISABSVEL);
    } else if (m523) {
      pos = PLC_GLOBAL(G_BSWITCHAXISPOSM523);
      vel = 0.0;  // the kernel's default velocity of the axis
    } else {
      pos = PLC_GLOBAL(G_FSWITCHAXISABSPOS);
      vel = PLC_GLOBAL(G_FSWITCHAXISABSVEL);
    }
    // An input start with velocity 0 falls back to the panel velocity: with 0 from the input and
    // 200 in G_FSWITCHAXISABSVEL the move runs at 200. M523 is left out, since its 0 is meant for
    // the kernel.
    if (vel == 0.0 && !m523) vel = PLC_GLOBAL(G_FSWITCHAXISABSVEL);
    plc_set_member(b.DSWITCHAXISTARGETPOS, pos);
    plc_set_member(b.DSWITCHAXISTARGETVEL, vel);
    // A move of a table sequence ends with the sequence (below); panel, input and M523 moves do not.
    plc_set_member(b.BSEQUENCEMOVE, static_cast<BOOL>(!from_inputs && !m523 && sequence_running));
    // M523 is a one-shot request: cleared as soon as it is taken, so the trigger can see its next
    // rise.
    PLC_WRITE_GLOBAL(G_BSWITCHAXISABSM523, 0);
    PLC_WRITE_GLOBAL(G_BM524CLOSE, 0);
  }
  // Comes after the start, so when both arrive in one scan the stop wins over the new move.
  if (PLC_GLOBAL(G_BSWITCHAXISABS_LOCALDONE)) plc_set_member(b.NSWITCHAXISABSSTATE, 40);
  const INT step = b.NSWITCHAXISABSSTATE.value;
  // The sequence that began this move has ended, with both table states back at 0, so the move is
  // stopped as well. Steps 0 and 40 are left alone, as there is nothing more to end there.
  if (b.BSEQUENCEMOVE.value && !sequence_running && (step == 10 || step == 20))
    plc_set_member(b.NSWITCHAXISABSSTATE, 40);
  // Clears the done flags and the request; the state and a move in progress are not touched.
  if (cancel) {
    PLC_WRITE_GLOBAL(G_BOSWITCHAXISABSDONE, 0);
    PLC_WRITE_GLOBAL(G_BSWITCHAXISABSDONE, 0);
    PLC_WRITE_GLOBAL(G_BSWITCHAXISABSCLOSE, 0);
  }

  switch (b.NSWITCHAXISABSSTATE.value) {
    case 10:
      // EXECUTE may be set before its velocity and position, because the instance is not called
      // until the next scan and then sees all three together.
      execute(abs, true);
      plc_set_unforced(abs.VELOCITY, b.DSWITCHAXISTARGETVEL.value);
      plc_set_unforced(abs.POSITION, b.DSWITCHAXISTARGETPOS.value);
      if (abs.DONE.value) {
        execute(abs, false);
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABSOPEN, 0);
        PLC_WRITE_GLOBAL(G_BOSWITCHAXISABSDONE, 1);
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABSDONE, 1);
        PLC_WRITE_GLOBAL(G_BM524CLOSE, 1);
        plc_set_member(b.NSWITCHAXISABSSTATE, 0);
      }
      // The order decides the outcome when events coincide: a pause replaces the 0 set by done,
      // and a failure checked after it replaces the 20.
      if (PLC_GLOBAL(G_BPLCPAUSEBUFFER)) plc_set_member(b.NSWITCHAXISABSSTATE, 20);
      if (failed(abs)) {
        // The start is withdrawn as on done, so that a waiting table sees the move has ended.
        execute(abs, false);
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABSOPEN, 0);
        PLC_WRITE_GLOBAL(G_BOSWITCHAXISABSDONE, 0);
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABSDONE, 0);
        plc_set_member(b.NSWITCHAXISABSSTATE, 0);
      }
      break;
    case 20:
      execute(abs, false);
      execute(stop, true);
      // EXECUTE of the stop stays true until the start command arrives, so the axis is held for
      // the whole pause. The latched target is absolute, so a move to 500 paused at 320 goes on
      // with the remaining 180.
      if (stop.DONE.value && PLC_GLOBAL(G_BPLCSTARTBUFFER)) {
        execute(stop, false);
        plc_set_member(b.NSWITCHAXISABSSTATE, 10);
      } else if (plc_stop_given_up(stop)) {
        execute(stop, false);
        plc_set_member(b.NSWITCHAXISABSSTATE, 0);
      }
      break;
    case 40:
      // The local-done flag stays up until the carrier stands: a table starts no new move meanwhile,
      // as this step would withdraw its start.
      PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_LOCALDONE, 1);
      // The start request is withdrawn as well, so its next rise gives the trigger a new edge.
      PLC_WRITE_GLOBAL(G_BSWITCHAXISABSOPEN, 0);
      execute(abs, false);
      execute(stop, true);
      if (stop.DONE.value) {
        execute(stop, false);
        PLC_WRITE_GLOBAL(G_BOSWITCHAXISABSDONE, 0);
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_LOCALDONE, 0);
        PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_DONEBACK, 1);
        plc_set_member(b.BSEQUENCEMOVE, 0);
        plc_set_member(b.NSWITCHAXISABSSTATE, 0);
      } else if (plc_stop_given_up(stop)) {
        // The local-done flag is left set, so the next scan enters state 40 again. EXECUTE is
        // false for one call in between, which gives the stop a new rising edge and so another
        // attempt.
        execute(stop, false);
        plc_set_member(b.BSEQUENCEMOVE, 0);
        plc_set_member(b.NSWITCHAXISABSSTATE, 0);
      }
      break;
    default:
      break;
  }

  // Evaluated after the switch, so whatever the state wrote in this scan is withdrawn again. While
  // the reset is set, no move gets past this point.
  if (PLC_GLOBAL(G_BPLCRESETBUFFER)) {
    plc_set_member(b.NSWITCHAXISABSSTATE, 0);
    plc_set_member(b.BSEQUENCEMOVE, 0);
    PLC_WRITE_GLOBAL(G_BSWITCHAXISABSOPEN, 0);
    PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_LOCALDONE, 0);
    PLC_WRITE_GLOBAL(G_BSWITCHAXISABS_DONEBACK, 0);
    execute(abs, false);
    execute(stop, false);
  }
}

// ---- FB_SWITCHAXISHOME

void FB_SWITCHAXISHOME_init__(FB_SWITCHAXISHOME* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BG1HOMEOPEN, 0, retain);
  plc_init_member(data__->BSWITCHAXISHOMECLOSE, 0, retain);
  plc_init_member(data__->BSWITCHAXISHOMEDONE, 1, retain);
  R_TRIG_init__(&data__->R_TRRIGER1, retain);
  R_TRIG_init__(&data__->R_TRRIGER2, retain);
  plc_init_member(data__->NSWITCHSTATE, 0, retain);
  BIND(G_BSWITCHAXISHOMEOPEN) BIND(G_BSWITCHAXISHOMECLOSE) BIND(G_BSWITCHAXISHOMEDONE)
  BIND(G_DSWITCHAXISHOMEPOSITION) BIND(G_BSWITCHAXISZERO) BIND(G_NSWITCHAXISHOMINGMODE) BIND(G_DSWITCHAXISHOMEOFFSET)
  BIND(G_DSWITCHAXISHOMEVEL) BIND_COMMANDS
  BIND_INSTANCE(G_SWITCHAXIS_HOME);
  BIND_INSTANCE(G_SWITCHAXIS_ABS);
  BIND_INSTANCE(G_SWITCHAXIS_STOP);
}

// The homing modes of the machine parameters as the motion library's: default, absolute, direct.
static bool homing_mode(INT configured, INT& mode) {
  static constexpr INT MODES[] = {0, 5, 4};
  // Configured 1 gives 5 and 2 gives 4. Outside 0 to 2 the result is false and mode stays unset,
  // so the caller must not use it.
  if (configured < 0 || configured > 2) return false;
  mode = MODES[configured];
  return true;
}

// State machine for homing: 10 homes, 20 starts the move to the offset position, 30 waits for it
// and 40 holds a pause. The offset move uses the same instance as FB_SWITCHAXISABS, which leaves
// that instance alone while it is idle.
void FB_SWITCHAXISHOME_body__(FB_SWITCHAXISHOME* data__) {
  if (!plc_block_runs(data__)) return;
  FB_SWITCHAXISHOME& b = *data__;
  MC_HOME& home = *b.G_SWITCHAXIS_HOME;
  MC_MOVEABSOLUTE& abs = *b.G_SWITCHAXIS_ABS;
  MC_STOP& stop = *b.G_SWITCHAXIS_STOP;
  // The request is consumed at once, so the trigger sees it low in the next scan and a later
  // request gives a new edge. The done flag stays 0 until the offset move has ended.
  if (plc_rtrig(b.R_TRRIGER1, PLC_GLOBAL(G_BSWITCHAXISHOMEOPEN) != 0)) {
    PLC_WRITE_GLOBAL(G_BSWITCHAXISHOMEDONE, 0);
    PLC_WRITE_GLOBAL(G_BSWITCHAXISHOMEOPEN, 0);
    plc_set_member(b.NSWITCHSTATE, 10);
  }
  // Tested after the start, so a close that rises in the same scan wins and the state ends at 0.
  if (plc_rtrig(b.R_TRRIGER2, PLC_GLOBAL(G_BSWITCHAXISHOMECLOSE) != 0)) {
    plc_set_member(b.NSWITCHSTATE, 0);
    PLC_WRITE_GLOBAL(G_BSWITCHAXISHOMEDONE, 0);
    PLC_WRITE_GLOBAL(G_BSWITCHAXISHOMECLOSE, 0);
  }
  switch (b.NSWITCHSTATE.value) {
    case 10: {
      plc_set_unforced(home.POSITION, PLC_GLOBAL(G_DSWITCHAXISHOMEPOSITION));
      // Rewritten in each scan of this state, because the homing instance has to follow the zero
      // signal while the axis moves.
      plc_set_unforced(home.BCALIBRATIONCAM, PLC_GLOBAL(G_BSWITCHAXISZERO));
      INT mode;
      // A configured value out of range leaves HOMINGMODE as it was.
      if (homing_mode(PLC_GLOBAL(G_NSWITCHAXISHOMINGMODE), mode)) plc_set_unforced(home.HOMINGMODE, mode);
      execute(home, true);
      if (home.DONE.value) {
        execute(home, false);
        plc_set_member(b.NSWITCHSTATE, 20);
      }
      if (PLC_GLOBAL(G_BPLCPAUSEBUFFER)) plc_set_member(b.NSWITCHSTATE, 40);
      if (failed(home)) {
        execute(home, false);
        plc_set_member(b.NSWITCHSTATE, 0);
      }
      break;
    }
    case 20:
      // This state lasts one scan. FB_SWITCHAXISACT calls the move before state 30 looks at it, so
      // the DONE read there belongs to the offset move and not to an earlier command.
      execute(abs, true);
      plc_set_unforced(abs.POSITION, PLC_GLOBAL(G_DSWITCHAXISHOMEOFFSET));
      plc_set_unforced(abs.VELOCITY, PLC_GLOBAL(G_DSWITCHAXISHOMEVEL));
      plc_set_member(b.NSWITCHSTATE, 30);
      break;
    case 30:
      if (abs.DONE.value) {
        execute(abs, false);
        PLC_WRITE_GLOBAL(G_BSWITCHAXISHOMEDONE, 1);
        plc_set_member(b.NSWITCHSTATE, 0);
      }
      if (PLC_GLOBAL(G_BPLCPAUSEBUFFER)) plc_set_member(b.NSWITCHSTATE, 40);
      if (failed(abs)) {
        execute(abs, false);
        plc_set_member(b.NSWITCHSTATE, 0);
      }
      break;
    case 40:
      execute(home, false);
      // The offset move paused in 30 is withdrawn too, so the restarted homing can start it again.
      execute(abs, false);
      execute(stop, true);
      // Resuming goes back to 10, so the homing is repeated from its start, even when the pause
      // came during the offset move.
      if (stop.DONE.value && PLC_GLOBAL(G_BPLCSTARTBUFFER)) {
        execute(stop, false);
        plc_set_member(b.NSWITCHSTATE, 10);
      } else if (plc_stop_given_up(stop)) {
        execute(stop, false);
        plc_set_member(b.NSWITCHSTATE, 0);
      }
      break;
    default:
      break;
  }
  // Unlike a close or a failure, which leave the done flag at 0, the reset puts it to 1.
  if (PLC_GLOBAL(G_BPLCRESETBUFFER)) {
    plc_set_member(b.NSWITCHSTATE, 0);
    PLC_WRITE_GLOBAL(G_BSWITCHAXISHOMEDONE, 1);
    execute(home, false);
    execute(abs, false);
    execute(stop, false);
  }
}

// ---- FB_SWITCHAXISREL

void FB_SWITCHAXISREL_init__(FB_SWITCHAXISREL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  for (auto* l : {&data__->DSWITCHAXISRELDIS, &data__->DSWITCHAXISRELTARGETDIS, &data__->DSWITCHAXISRELTARGETVEL,
                  &data__->BSWITCHAXISJOGVEL})
    plc_init_member(*l, 0.0, retain);
  for (auto* b : {&data__->BSWITCHAXISRELENABLE, &data__->BSWITCHAXISRELCLOSE, &data__->BSWITCHAXISRELDONE,
                  &data__->BSWITCHAXISJOGFORWARD, &data__->BSWITCHAXISBACKWARD, &data__->BSWITCHAXIS1JOGFORWARD,
                  &data__->BSWITCHAXIS1JOGBACKWARD})
    plc_init_member(*b, 0, retain);
  for (auto* i : {&data__->NRELSTATE, &data__->NRELSTATE1, &data__->BJOGSTATE}) plc_init_member(*i, 0, retain);
  for (R_TRIG* e : {&data__->R_TRRIGER1, &data__->R_TRRIGER2, &data__->RTRIGGER_SWITCHAXISFORWARD,
                    &data__->RTRIGGER_SWITCHAXISBACKWARD})
    R_TRIG_init__(e, retain);
  F_TRIG_init__(&data__->FTRIGGER1, retain);
  F_TRIG_init__(&data__->FTRIGGER2, retain);
  BIND(G_SWITCHAXIS) BIND(G_BRAPID) BIND(G_NOSWITCHAXISERRORID) BIND(G_BFORWARDDONEFLAG) BIND(G_BBACKDONEFLAG)
  BIND(G_BSWITCHAXISRELOPEN) BIND(G_BSWITCHAXISRELCLOSE) BIND(G_BSWITCHAXISRELDONE) BIND(G_BSWITCHAXISREL_LOCALDONE)
  BIND(G_BSWITCHAXISREL_DONEBACK) BIND(G_FSWITCHAXISRELDIS) BIND(G_FSWITCHAXISRELVEL) BIND(G_DSWITCHAXISFASTVEL)
  BIND(G_DSWITCHAXISSLOWVEL) BIND_COMMANDS
  BIND_INSTANCE(G_SWITCHAXIS_REL);
  BIND_INSTANCE(G_SWITCHAXIS_JOG);
  BIND_INSTANCE(G_SWITCHAXIS_STOP);
  set_ncaddr(data__);
}

// Two independent state machines: BJOGSTATE for jogging and NRELSTATE for relative moves, where 10
// takes the request, 20 moves, 30 holds a pause and 40 stops. FB_SWITCHAXISLISTEN does not call
// this while a table sequence runs, so both keep their state during that time.
void FB_SWITCHAXISREL_body__(FB_SWITCHAXISREL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_SWITCHAXISREL& b = *data__;
  MC_MOVERELATIVE& rel = *b.G_SWITCHAXIS_REL;
  MC_JOG& jog = *b.G_SWITCHAXIS_JOG;
  MC_STOP& stop = *b.G_SWITCHAXIS_STOP;
  const double act = b.G_SWITCHAXIS.value->NCTOPLC.ACTPOS;

  // 1. Jog.
  const bool fwd_edge = plc_rtrig(b.RTRIGGER_SWITCHAXISFORWARD, b.BSWITCHAXISJOGFORWARD.value != 0);
  const bool back_edge = plc_rtrig(b.RTRIGGER_SWITCHAXISBACKWARD, b.BSWITCHAXISBACKWARD.value != 0);
  // State 10 is kept after the buttons are released, as it is what copies the released level to
  // the jog instance. A failure is the one way back to 0, and jogging then needs a new press.
  if (fwd_edge || back_edge) plc_set_member(b.BJOGSTATE, 10);
  plc_set_unforced(jog.MODE, static_cast<INT>(PLC_GLOBAL(G_BRAPID) ? 1 : 0));
  PLC_WRITE_GLOBAL(G_NOSWITCHAXISERRORID, jog.ERRORID.value);
  if (b.BJOGSTATE.value == 10) {
    // Cleared in each scan of this state; FB_SWITCHAXISLISTEN raises the matching flag again after
    // this body while the axis is within tolerance of an end.
    PLC_WRITE_GLOBAL(G_BFORWARDDONEFLAG, 0);
    PLC_WRITE_GLOBAL(G_BBACKDONEFLAG, 0);
    plc_set_member(b.BSWITCHAXIS1JOGFORWARD, b.BSWITCHAXISJOGFORWARD.value);
    plc_set_member(b.BSWITCHAXIS1JOGBACKWARD, b.BSWITCHAXISBACKWARD.value);
    // Has to stand between reading the buttons and writing the jog inputs, so that a failure
    // releases both directions in this scan even with a button still held.
    if (failed(jog)) {
      plc_set_member(b.BSWITCHAXIS1JOGFORWARD, 0);
      plc_set_member(b.BSWITCHAXIS1JOGBACKWARD, 0);
      plc_set_member(b.BJOGSTATE, 0);
    }
    plc_set_unforced(jog.JOGFORWARD, b.BSWITCHAXIS1JOGFORWARD.value);
    plc_set_unforced(jog.JOGBACKWARDS, b.BSWITCHAXIS1JOGBACKWARD.value);
  }

  // 2. Relative move commands.
  const bool start = plc_rtrig(b.R_TRRIGER1, b.BSWITCHAXISRELENABLE.value || PLC_GLOBAL(G_BSWITCHAXISRELOPEN));
  const bool cancel = plc_rtrig(b.R_TRRIGER2, PLC_GLOBAL(G_BSWITCHAXISRELCLOSE) || b.BSWITCHAXISRELCLOSE.value);
  if (PLC_GLOBAL(G_BSWITCHAXISREL_LOCALDONE)) plc_set_member(b.NRELSTATE, 40);
  if (start) {
    plc_set_member(b.NRELSTATE, 10);
    PLC_WRITE_GLOBAL(G_BSWITCHAXISRELDONE, 0);
  }
  if (cancel) {
    PLC_WRITE_GLOBAL(G_BSWITCHAXISRELDONE, 0);
    PLC_WRITE_GLOBAL(G_BSWITCHAXISRELCLOSE, 0);
    plc_set_member(b.BSWITCHAXISRELCLOSE, 0);
  }

  // 3.
  switch (b.NRELSTATE.value) {
    case 10: {
      // The distance is turned into an absolute target once, at the start: at position 120 a
      // distance of 30 gives 150. This is what lets a paused move finish where it was meant to
      // end.
      bool set = false;
      if (b.BSWITCHAXISRELENABLE.value) {
        plc_set_member(b.DSWITCHAXISRELTARGETDIS, act + b.DSWITCHAXISRELDIS.value);
        plc_set_member(b.DSWITCHAXISRELTARGETVEL,
                       PLC_GLOBAL(G_BRAPID) ? PLC_GLOBAL(G_DSWITCHAXISFASTVEL) : PLC_GLOBAL(G_DSWITCHAXISSLOWVEL));
        set = true;
      } else if (PLC_GLOBAL(G_BSWITCHAXISRELOPEN)) {
        plc_set_member(b.DSWITCHAXISRELTARGETVEL, PLC_GLOBAL(G_FSWITCHAXISRELVEL));
        plc_set_member(b.DSWITCHAXISRELTARGETDIS, act + PLC_GLOBAL(G_FSWITCHAXISRELDIS));
        set = true;
      }
      // Both requests are consumed together, so one start gives one move. If both were set, the
      // panel request was taken and the global one is dropped.
      plc_set_member(b.BSWITCHAXISRELENABLE, 0);
      PLC_WRITE_GLOBAL(G_BSWITCHAXISRELOPEN, 0);
      if (set) plc_set_member(b.NRELSTATE, 20);
      break;
    }
    case 20:
      PLC_WRITE_GLOBAL(G_BFORWARDDONEFLAG, 0);
      PLC_WRITE_GLOBAL(G_BBACKDONEFLAG, 0);
      // A velocity of 0, for instance from an unset fast or slow velocity, is replaced by the
      // general relative velocity.
      if (b.DSWITCHAXISRELTARGETVEL.value == 0.0) plc_set_member(b.DSWITCHAXISRELTARGETVEL, PLC_GLOBAL(G_FSWITCHAXISRELVEL));
      execute(rel, true);
      plc_set_unforced(rel.VELOCITY, b.DSWITCHAXISRELTARGETVEL.value);
      // The distance still to go, from the target and the present position. With target 150 and a
      // pause at 130, the restart asks for 20 and not for the original 30.
      plc_set_unforced(rel.DISTANCE, b.DSWITCHAXISRELTARGETDIS.value - act);
      if (rel.DONE.value) {
        execute(rel, false);
        PLC_WRITE_GLOBAL(G_BSWITCHAXISRELDONE, 1);
        plc_set_member(b.NRELSTATE, 0);
      }
      if (PLC_GLOBAL(G_BPLCPAUSEBUFFER)) plc_set_member(b.NRELSTATE, 30);
      if (failed(rel)) {
        execute(rel, false);
        PLC_WRITE_GLOBAL(G_BSWITCHAXISRELDONE, 0);
        plc_set_member(b.NRELSTATE, 0);
      }
      break;
    case 30:
      execute(rel, false);
      execute(stop, true);
      if (stop.DONE.value && PLC_GLOBAL(G_BPLCSTARTBUFFER)) {
        execute(stop, false);
        // Returns to 20 and not to 10: the requests are already cleared, so 10 would find nothing
        // to take, and the target must be kept.
        plc_set_member(b.NRELSTATE, 20);
      } else if (plc_stop_given_up(stop)) {
        execute(stop, false);
        plc_set_member(b.NRELSTATE, 0);
      }
      break;
    case 40:
      PLC_WRITE_GLOBAL(G_BSWITCHAXISRELOPEN, 0);
      execute(rel, false);
      execute(stop, true);
      if (stop.DONE.value) {
        execute(stop, false);
        PLC_WRITE_GLOBAL(G_BSWITCHAXISREL_LOCALDONE, 0);
        PLC_WRITE_GLOBAL(G_BSWITCHAXISREL_DONEBACK, 1);
      } else if (plc_stop_given_up(stop)) {
        execute(stop, false);
      }
      // Left after each pass, finished or not. While the local-done flag is up, the check above
      // sets 40 again in the next scan, so the flag and not the state keeps the stop going.
      plc_set_member(b.NRELSTATE, 0);
      break;
    default:
      break;
  }

  // 4.
  if (PLC_GLOBAL(G_BPLCRESETBUFFER)) {
    plc_set_member(b.NRELSTATE, 0);
    PLC_WRITE_GLOBAL(G_BSWITCHAXISRELOPEN, 0);
    PLC_WRITE_GLOBAL(G_BSWITCHAXISREL_LOCALDONE, 0);
    PLC_WRITE_GLOBAL(G_BSWITCHAXISREL_DONEBACK, 0);
    execute(rel, false);
    execute(stop, false);
  }
}

// ---- FB_SWITCHAXISLISTEN

void FB_SWITCHAXISLISTEN_init__(FB_SWITCHAXISLISTEN* data__, BOOL retain) {
  // Each nested block binds its own references to the same globals, which is how they reach the
  // shared instances.
  plc_block_init_en(data__, retain);
  FB_SWITCHAXISACT_init__(&data__->FBSWITCHAXISACT, retain);
  FB_SWITCHAXISPOWER_init__(&data__->FBSWITCHAXISPOWER, retain);
  FB_SWITCHAXISABS_init__(&data__->FBSWITCHAXISABS, retain);
  FB_SWITCHAXISREL_init__(&data__->FBSWITCHAXISREL, retain);
  FB_SWITCHAXISHOME_init__(&data__->FBSWITCHAXISHOME, retain);
  BIND(G_TABLE_STATE) BIND(G_NAETABLE_STATE) BIND(G_DBACKFINALPOS) BIND(G_DFORWARDFINALPOS) BIND(G_FSWITCHAXISACTPOS)
  BIND(G_BBACKDONEFLAG) BIND(G_BFORWARDDONEFLAG) BIND(G_BPLCRESETBUFFER)
  BIND_INSTANCE(G_SWITCHAXIS_REST);
}

void FB_SWITCHAXISLISTEN_body__(FB_SWITCHAXISLISTEN* data__) {
  if (!plc_block_runs(data__)) return;
  // Must run first: it gives the other blocks this scan's outputs and position.
  FB_SWITCHAXISACT_body__(&data__->FBSWITCHAXISACT);
  FB_SWITCHAXISPOWER_body__(&data__->FBSWITCHAXISPOWER);
  FB_SWITCHAXISABS_body__(&data__->FBSWITCHAXISABS);
  FB_SWITCHAXISHOME_body__(&data__->FBSWITCHAXISHOME);
  if (PLC_GLOBAL(G_TABLE_STATE) == 0 && PLC_GLOBAL(G_NAETABLE_STATE) == 0) {
    FB_SWITCHAXISREL_body__(&data__->FBSWITCHAXISREL);
    const double back = PLC_GLOBAL(G_DBACKFINALPOS), forward = PLC_GLOBAL(G_DFORWARDFINALPOS);
    const double act = PLC_GLOBAL(G_FSWITCHAXISACTPOS);
    // An end position of 0.0 counts as not set, and one unset end switches the check off for both.
    if (back != 0.0 && forward != 0.0) {
      // The back end is tested first, so if both ends lie within tolerance just the back flag is
      // raised. The flags are set here and cleared by FB_SWITCHAXISREL when a jog or relative move
      // runs.
      if (std::fabs(back - act) <= SWITCHAXIS_END_TOLERANCE)
        PLC_WRITE_GLOBAL(G_BBACKDONEFLAG, 1);
      else if (std::fabs(forward - act) <= SWITCHAXIS_END_TOLERANCE)
        PLC_WRITE_GLOBAL(G_BFORWARDDONEFLAG, 1);
    }
  }
  // Follows the reset command by level. It is written after the instance was called, so the axis
  // reset begins in the next scan.
  plc_set_unforced(data__->G_SWITCHAXIS_REST->EXECUTE, PLC_GLOBAL(G_BPLCRESETBUFFER));
}
