// The swing axis container and its blocks: executor, power and override, M129/M130 moves, homing,
// relative steps and jog.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "plc/program/axis/block_support.h"
#include "plc/program/axis/stop_wait.h"
#include "plc/program/blocks/FB_SWINGAXISLISTEN.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_module_params.h"

namespace {

using Listen = FB_SWINGAXISLISTEN;

// SIN, SOUT and SFAILED name data__ themselves, so they work only inside functions whose container
// pointer has that name. SOUT turns an output into a bool.
#define SG(name) PLC_GLOBAL(name)
#define SSET(name, v) PLC_WRITE_GLOBAL(name, (v))
#define SIN(instance, member, v) plc_set_unforced(data__->instance->member, (v))
#define SOUT(instance, member) (data__->instance->member.value != 0)
// A command taken over by another one counts as failed just as an error does, so a sequence drops
// out in both cases and does not wait for a DONE.
#define SFAILED(instance) (SOUT(instance, COMMANDABORTED) || SOUT(instance, ERROR))

// Compared with the axis's AXISSTATE in power(), which lifts the limit switches while it holds.
constexpr DINT kHoming = 5;
constexpr int kM129 = 29;
constexpr int kM130 = 30;

// The common end of a swing sequence that is broken off (a program stop, the homing abort): its
// move or homing withdrawn and the axis stopped; the stop's end ends it without anything reported
// done. A refused stop is posted again while the axis moves (stop_wait.h); the end is a finished
// stop, a newer command, or the axis at rest without it.
constexpr INT kEnding = 50;
// Called on each scan while a sequence's state is kEnding, with that sequence's own state and
// move. The state stays at kEnding as long as the wait answers kStopping and goes to 0 on any
// other answer.
template <class Move>
void end_through_stop(Listen* data__, __IEC_INT_t& state, Move& move) {
  plc_set_unforced(move.EXECUTE, 0);
  if (plc_stop_wait(*data__->G_SWINGAXIS_STOP) != StopWait::kStopping) plc_set_member(state, 0);
}

// A reference into the shared axis, not a copy: a read after axis_back() in the same scan sees the
// data written there.
const NCTOPLC_AXIS_REF& nc(const Listen* data__) { return data__->G_SWINGAXIS.value->NCTOPLC; }

// Clears the waiting M function's enable. It is called only where the move reports DONE, so a
// failed or stopped move leaves the enable set.
void acknowledge(Listen* data__, int n) {
  if (PLC_MAY_WRITE(M)) data__->M.value->ENABLE[n] = 0;
}

// Hands the block the shared axis as its input. An input with any flag set is left alone and keeps
// its own value.
void axis_in(__IEC_AXIS_REF_t& input, const Listen* data__) {
  if (plc_load_flags(&input.flags) == 0) std::memcpy(&input.value, data__->G_SWINGAXIS.value.get(), sizeof(AXIS_REF));
}
// Makes a block's axis output the shared axis again, so that the blocks run after it in the scan
// work on its result.
void axis_back(Listen* data__, const AXIS_REF& from) {
  if (PLC_MAY_WRITE(G_SWINGAXIS)) std::memcpy(data__->G_SWINGAXIS.value.get(), &from, sizeof(AXIS_REF));
}

// Runs the motion blocks before the sequences further down. A sequence therefore reads outputs of
// the current scan, while an input it sets takes effect at the next one: EXECUTE raised in scan 7
// is seen by the block in scan 8. The first three blocks write the axis back, so the position and
// velocity published after them, and the axis input of the remaining blocks, include their
// changes.
void executor(Listen* data__) {
  if (!plc_block_runs(&data__->SWINGAXISACT)) return;
#define RUN_BACK(T, name)                  \
  axis_in(data__->name->AXIS, data__);     \
  T##_body__(data__->name.get());          \
  axis_back(data__, data__->name->OUTAXIS.value);
// Runs the body through plc_executor_scan and does not write the axis back, unlike RUN_BACK.
#define RUN(T, name)                   \
  axis_in(data__->name->AXIS, data__); \
  plc_executor_scan(*data__->name, T##_body__);
  RUN_BACK(MC_MOVEABSOLUTE, G_SWINGAXIS_ABS)
  RUN_BACK(MC_POWER, G_SWINGAXIS_POWER)
  RUN_BACK(MC_RESET2, G_SWINGAXIS_REST)
  SSET(G_FSWINGAXISACTPOS, nc(data__).ACTPOS);
  SSET(G_FSWINGAXISACTVEL, nc(data__).ACTVELO);
  RUN(MC_MOVERELATIVE, G_SWINGAXIS_REL)
  RUN(MC_JOG, G_SWINGAXIS_JOG)
  RUN(MC_HOME, G_SWINGAXIS_HOME)
  RUN(MC_STOP, G_SWINGAXIS_STOP)
  RUN(MC_SETOVERRIDE, G_SWINGAXIS_OVERRIDE)
  RUN(MC_MOVEVELOCITY, G_SWINGAXIS_VEL)
#undef RUN
#undef RUN_BACK
}

void power(Listen* data__) {
  if (!plc_block_runs(&data__->SWINGAXISPOWER)) return;
  SIN(G_SWINGAXIS_POWER, ENABLE, SG(G_BSWINGAXIS_ENABLE));
  // A limit switch takes away the enable of its own direction only, so the axis can still be
  // driven off the switch the other way.
  SIN(G_SWINGAXIS_POWER, ENABLEPOSITION, !SG(G_BSWINGAXISPOSLIMIT));
  SIN(G_SWINGAXIS_POWER, ENABLENEGATIVE, !SG(G_BSWINGAXISNEGLIMIT));
  // A power error withdraws the enable request itself. The block gets ENABLE 0 at the next scan,
  // and power stays off until the request is set anew.
  if (SOUT(G_SWINGAXIS_POWER, ERROR)) SSET(G_BSWINGAXIS_ENABLE, false);
  // While homing with a home signal selected both directions are enabled, whatever the limit
  // switches set above. This must come after those two lines to win over them.
  if (nc(data__).AXISSTATE == kHoming && SG(G_NSWINGAXISHOMESIGNAL) != 0) {
    SIN(G_SWINGAXIS_POWER, ENABLEPOSITION, 1);
    SIN(G_SWINGAXIS_POWER, ENABLENEGATIVE, 1);
  }
  const LREAL feed = SG(G_DFEEDRATE);
  SIN(G_SWINGAXIS_OVERRIDE, ENABLE, 1);
  // Percent to factor: 50 gives 0.5 and 0 gives 0.0. A value outside 0 to 100 is not clamped to
  // the nearer end but gives 1.0, and so does NaN, which fails both comparisons.
  SIN(G_SWINGAXIS_OVERRIDE, VELFACTOR, feed >= 0.0 && feed <= 100.0 ? feed / 100.0 : 1.0);
  // The distance between actual and set position, without sign, so the alarm limit holds for both
  // directions.
  const LREAL error = std::fabs(nc(data__).ACTPOS - nc(data__).SETPOS);
  SSET(G_FSWINGAXISPOSERROR, error);
  SSET(G_BSWINGAXISPOSERRORALARM, plc_beyond(error, SG(G_FSWINGAXISMAXPOSERROR)));
}

// The holders of G_SWINGAXIS_ABS, which M129/M130 and the homing's offset move share (stop_wait.h).
constexpr int32_t kAbsHolder = 1;
// Differs from kAbsHolder so that each sequence can tell that the other has taken the instance and
// drop its own state.
constexpr int32_t kHomingHolder = 2;

// M129 (open, to the set angle) and M130 (close, to 0) on G_SWINGAXIS_ABS. The state names the
// request, so that the acknowledgement follows the request that started the move: 10 and 15 move
// (M129, M130), 12 and 17 start on a free instance, 20 and 25 pause. A program stop, a reset or an
// emergency stop end a move or a pause through the stop (50) and clear both requests and the set
// angle; a newer request restarts the move.
constexpr INT kOpenMove = 10, kCloseMove = 15, kStart = 2, kPause = 10;

// Edges choose the target and the start state, then the switch moves the sequence on by one state
// per scan. The reset comes after the switch and overrides whatever it set.
void absolute(Listen* data__) {
  FB_SWINGAXISABS& b = data__->SWINGAXISABS;
  if (!plc_block_runs(&b)) return;
  MC_MOVEABSOLUTE& move = *data__->G_SWINGAXIS_ABS;
  // Works on edges: a request flag stays set while its move runs, and a held flag does not start
  // the move again.
  const bool open = plc_rtrig(b.OPENTRIG, SG(G_BSWINGENABLEM) != 0);
  const bool close = plc_rtrig(b.CLOSETRIG, SG(G_BSWINGCLOSEM) != 0);
  if (open || close) {
    const INT s = b.NSWINGAXISABSSTATE.value;
    // Close wins when both edges come in one scan. An open request takes the programmed angle if
    // one is flagged, otherwise the configured open position.
    const LREAL target = close ? 0.0 : SG(G_BUSERMCODESETANGLE) ? SG(G_DMCODESETANGLE) : SG(G_FSWINGAXISABSPOS);
    // A target that is infinite or NaN changes nothing: the state and a move already under way
    // stay as they are.
    if (std::isfinite(target)) {
      plc_set_member(b.DTARGET, target);
      // True for 20, 25 and 50, the states that work with the stop instance. A request during a
      // start or a move (10, 12, 15, 17) skips this step.
      if (s >= kOpenMove + kPause || s == kEnding) plc_start_after_stop(move);
      plc_take(move, kAbsHolder);
      // Gives 12 for open and 17 for close. Going through the start state also replaces a running
      // move, whose old target has just been overwritten in DTARGET.
      plc_set_member(b.NSWINGAXISABSSTATE, (close ? kCloseMove : kOpenMove) + kStart);
    }
  }
  const INT s = b.NSWINGAXISABSSTATE.value;
  if (s != 0 && s != kEnding && !plc_holds(move, kAbsHolder)) plc_set_member(b.NSWINGAXISABSSTATE, 0);  // homing took it
  if (SG(G_BPLCSTOPBUFFER) && b.NSWINGAXISABSSTATE.value != 0) plc_set_member(b.NSWINGAXISABSSTATE, kEnding);
  const INT state = b.NSWINGAXISABSSTATE.value;
  // The last digit carries the request: 25 % 10 is 5, so close (15); 12 % 10 is 2, so open (10).
  // New states must keep this pattern, or a resumed pause would turn into the other request.
  const INT request = state % 10 >= 5 ? kCloseMove : kOpenMove;  // 15, 17, 25: M130
  switch (state) {
    case kEnding:
      end_through_stop(data__, b.NSWINGAXISABSSTATE, move);
      SSET(G_BSWINGENABLEM, false);
      SSET(G_BSWINGCLOSEM, false);
      SSET(G_BUSERMCODESETANGLE, false);
      break;
    case kOpenMove + kStart:
    case kCloseMove + kStart:
      // A pause that is already active goes straight to 20 or 25 without starting the move.
      // Otherwise the state is held until plc_motion_start agrees.
      if (SG(G_BPLCPAUSEBUFFER))
        plc_set_member(b.NSWINGAXISABSSTATE, request + kPause);
      else if (plc_motion_start(move, *data__->G_SWINGAXIS_STOP))
        plc_set_member(b.NSWINGAXISABSSTATE, request);
      break;
    case kOpenMove:
    case kCloseMove:
      SIN(G_SWINGAXIS_ABS, EXECUTE, 1);
      SIN(G_SWINGAXIS_ABS, POSITION, b.DTARGET.value);
      SIN(G_SWINGAXIS_ABS, VELOCITY, 0.0);  // the axis's default velocity
      // DONE is tested before the pause and the failure, so a move that finishes in the scan of a
      // pause is acknowledged and not held back for a resume.
      if (SOUT(G_SWINGAXIS_ABS, DONE)) {
        SIN(G_SWINGAXIS_ABS, EXECUTE, 0);
        if (state == kOpenMove) {
          acknowledge(data__, kM129);
          SSET(G_BSWINGENABLEM, false);
          SSET(G_BUSERMCODESETANGLE, false);
        } else {
          acknowledge(data__, kM130);
          SSET(G_BSWINGCLOSEM, false);
        }
        plc_set_member(b.NSWINGAXISABSSTATE, 0);
      } else if (SG(G_BPLCPAUSEBUFFER)) {
        // 10 becomes 20 and 15 becomes 25. EXECUTE is withdrawn in the pause state, one scan
        // later.
        plc_set_member(b.NSWINGAXISABSSTATE, state + kPause);
      } else if (SFAILED(G_SWINGAXIS_ABS)) {
        // Ends without the acknowledgement, so the M function's enable stays set.
        SIN(G_SWINGAXIS_ABS, EXECUTE, 0);
        SSET(G_BUSERMCODESETANGLE, false);
        plc_set_member(b.NSWINGAXISABSSTATE, 0);
      }
      break;
    case kOpenMove + kPause:
    case kCloseMove + kPause:
      SIN(G_SWINGAXIS_ABS, EXECUTE, 0);
      SIN(G_SWINGAXIS_STOP, EXECUTE, 1);
      // The end of the pause is tested before the start signal, so a pause that ends for good is
      // not resumed in the same scan.
      if (plc_pause_ends(false, SG(G_BPLCRESETBUFFER) != 0)) {
        plc_set_member(b.NSWINGAXISABSSTATE, kEnding);
      } else if (SOUT(G_SWINGAXIS_STOP, DONE) && SG(G_BPLCSTARTBUFFER)) {
        SIN(G_SWINGAXIS_STOP, EXECUTE, 0);
        // Back to 12 or 17, not directly to the move. DTARGET is untouched by the pause, so the
        // same absolute position is approached again.
        plc_set_member(b.NSWINGAXISABSSTATE, request + kStart);
      } else if (plc_stop_given_up(*data__->G_SWINGAXIS_STOP)) {
        SIN(G_SWINGAXIS_STOP, EXECUTE, 0);
        plc_set_member(b.NSWINGAXISABSSTATE, 0);
      }
      break;
    default:
      break;
  }
  if (SG(G_BPLCRESETBUFFER)) {
    plc_set_member(b.NSWINGAXISABSSTATE, 0);
    SSET(G_BSWINGENABLEM, false);
    SSET(G_BSWINGCLOSEM, false);
    SSET(G_BUSERMCODESETANGLE, false);
    SIN(G_SWINGAXIS_ABS, EXECUTE, 0);
    SIN(G_SWINGAXIS_STOP, EXECUTE, 0);
  }
  // Gives the instance back whichever way the state reached 0, including the paths in the switch
  // and the reset.
  if (b.NSWINGAXISABSSTATE.value == 0) plc_release(move, kAbsHolder);
}

// States: 10 homes, 20 starts the offset move, 30 waits for it, 40 pauses, kEnding stops. The axis
// is reported homed only at the end of 30, so each earlier exit leaves the done flag cleared by
// the start.
void homing(Listen* data__) {
  FB_SWINGAXISHOME& b = data__->SWINGAXISHOME;
  if (!plc_block_runs(&b)) return;
  // The request flag is cleared at once, so writing it again gives a new edge, which restarts the
  // homing from 10.
  if (plc_rtrig(b.OPENTRIG, SG(G_BSWINGAXISHOMEOPEN) != 0)) {
    SSET(G_BSWINGAXISHOMEOPEN, false);
    SSET(G_BSWINGAXISHOMEDONE, false);
    plc_set_member(b.NSWITCHSTATE, 10);
  }
  // The abort, and a program stop, withdraw the homing and stop the axis; a later start homes anew.
  const bool abort = plc_rtrig(b.CLOSETRIG, SG(G_BSWINGAXISHOMECLOSE) != 0);
  if (abort) {
    SSET(G_BSWINGAXISHOMECLOSE, false);
    SSET(G_BSWINGAXISHOMEDONE, false);
  }
  // With no homing under way an abort only clears the done flag and the axis is not stopped.
  if ((abort || SG(G_BPLCSTOPBUFFER)) && b.NSWITCHSTATE.value != 0) {
    SIN(G_SWINGAXIS_HOME, EXECUTE, 0);
    plc_set_member(b.NSWITCHSTATE, kEnding);
  }
  switch (b.NSWITCHSTATE.value) {
    case kEnding:
      end_through_stop(data__, b.NSWITCHSTATE, *data__->G_SWINGAXIS_ABS);
      break;
    case 10: {
      const INT mode = SG(G_NSWINGAXISHOMINGMODE);
      SIN(G_SWINGAXIS_HOME, EXECUTE, 1);
      SIN(G_SWINGAXIS_HOME, POSITION, SG(G_DSWINGAXISHOMEPOSITION));
      SIN(G_SWINGAXIS_HOME, BCALIBRATIONCAM, SG(G_BSWINGAXISZERO));
      // Translates the setting into the block's mode: 2 gives 4, 1 gives 5, anything else 0.
      SIN(G_SWINGAXIS_HOME, HOMINGMODE, mode == 2 ? 4 : mode == 1 ? 5 : 0);
      if (SOUT(G_SWINGAXIS_HOME, DONE)) {
        SIN(G_SWINGAXIS_HOME, EXECUTE, 0);
        // Takes the instance even from an M129 or M130 move. absolute() runs earlier in the scan,
        // so it notices the loss at the next scan and sets its state to 0.
        plc_take(*data__->G_SWINGAXIS_ABS, kHomingHolder);
        plc_set_member(b.NSWITCHSTATE, 20);
      } else if (SG(G_BPLCPAUSEBUFFER)) {
        plc_set_member(b.NSWITCHSTATE, 40);
      } else if (SFAILED(G_SWINGAXIS_HOME)) {
        SIN(G_SWINGAXIS_HOME, EXECUTE, 0);
        plc_set_member(b.NSWITCHSTATE, 0);
      }
      break;
    }
    case 20:  // the offset move, on the instance of M129 and M130, starts on a free instance
      // The comparison is written as a negated >= so that a NaN velocity is refused along with a
      // negative one; isfinite then refuses infinity. A velocity of 0 is accepted.
      if (!plc_holds(*data__->G_SWINGAXIS_ABS, kHomingHolder) || !std::isfinite(SG(G_DSWINGAXISHOMEOFFSET)) ||
          !(SG(G_DSWINGAXISHOMEVEL) >= 0.0) || !std::isfinite(SG(G_DSWINGAXISHOMEVEL))) {
        plc_set_member(b.NSWITCHSTATE, 0);
        break;
      }
      // Stays in 20 and tries again at the next scan until the instance can start.
      if (!plc_motion_start(*data__->G_SWINGAXIS_ABS, *data__->G_SWINGAXIS_STOP)) break;
      SIN(G_SWINGAXIS_ABS, EXECUTE, 1);
      SIN(G_SWINGAXIS_ABS, POSITION, SG(G_DSWINGAXISHOMEOFFSET));
      SIN(G_SWINGAXIS_ABS, VELOCITY, SG(G_DSWINGAXISHOMEVEL));
      plc_set_member(b.NSWITCHSTATE, 30);
      break;
    case 30:
      if (!plc_holds(*data__->G_SWINGAXIS_ABS, kHomingHolder)) {  // M129 or M130 took it: not homed
        plc_set_member(b.NSWITCHSTATE, 0);
      } else if (SOUT(G_SWINGAXIS_ABS, DONE)) {
        SIN(G_SWINGAXIS_ABS, EXECUTE, 0);
        SSET(G_BSWINGAXISHOMEDONE, true);
        plc_set_member(b.NSWITCHSTATE, 0);
      } else if (SG(G_BPLCPAUSEBUFFER)) {
        plc_set_member(b.NSWITCHSTATE, 40);
      } else if (SFAILED(G_SWINGAXIS_ABS)) {
        SIN(G_SWINGAXIS_ABS, EXECUTE, 0);
        plc_set_member(b.NSWITCHSTATE, 0);
      }
      break;
    case 40:
      SIN(G_SWINGAXIS_HOME, EXECUTE, 0);
      SIN(G_SWINGAXIS_STOP, EXECUTE, 1);
      if (plc_pause_ends(false, false)) {
        plc_set_member(b.NSWITCHSTATE, kEnding);
      } else if (SOUT(G_SWINGAXIS_STOP, DONE) && SG(G_BPLCSTARTBUFFER)) {
        SIN(G_SWINGAXIS_STOP, EXECUTE, 0);
        // A resume begins again at the homing step, also when the pause came during the offset
        // move.
        plc_set_member(b.NSWITCHSTATE, 10);
      } else if (plc_stop_given_up(*data__->G_SWINGAXIS_STOP)) {
        SIN(G_SWINGAXIS_STOP, EXECUTE, 0);
        plc_set_member(b.NSWITCHSTATE, 0);
      }
      break;
    default:
      break;
  }
  // A reset ends a homing; it reports the axis homed only if it was (a broken-off homing is not).
  if (SG(G_BPLCRESETBUFFER)) {
    plc_set_member(b.NSWITCHSTATE, 0);
    SIN(G_SWINGAXIS_HOME, EXECUTE, 0);
    SIN(G_SWINGAXIS_ABS, EXECUTE, 0);
    SIN(G_SWINGAXIS_STOP, EXECUTE, 0);
  }
  if (b.NSWITCHSTATE.value == 0) plc_release(*data__->G_SWINGAXIS_ABS, kHomingHolder);
}

// Two independent state machines share this block: BJOGSTATE for the jog and NRELSTATE for the
// steps.
void relative(Listen* data__) {
  FB_SWINGAXISREL& b = data__->SWINGAXISREL;
  if (!plc_block_runs(&b)) return;

  // Jog.
  const bool forward = b.BSWINGAXISJOGFORWARD.value != 0, backward = b.BSWINGAXISBACKWARD.value != 0;
  // Overwrites the globals with the block's inputs at each run, so a value written to them
  // elsewhere does not last.
  SSET(G_BSWINGAXISJOGFORWARD, forward);
  SSET(G_BSWINGAXISBACKWARD, backward);
  const bool fwd_edge = plc_rtrig(b.JOGFORWARDTRIG, forward);
  // The forward trigger is evaluated beforehand and the backward one stands first in the
  // condition. Both triggers are thus updated on each run; with a short circuit one of them could
  // miss its edge.
  if (plc_rtrig(b.JOGBACKWARDTRIG, backward) || fwd_edge) plc_set_member(b.BJOGSTATE, 10);
  SIN(G_SWINGAXIS_JOG, MODE, SG(G_BRAPID) ? 1 : 0);
  SSET(G_NOSWINGAXISERRORID, data__->G_SWINGAXIS_JOG->ERRORID.value);
  // The state stays 10 after the button is let go; the inputs copied below then fall to 0 and end
  // the jog. After a failure it is 0, so a button still held does not restart the jog until a new
  // edge comes.
  if (b.BJOGSTATE.value == 10) {
    SSET(G_BFORWARDDONEFLAG, false);
    SSET(G_BBACKDONEFLAG, false);
    SIN(G_SWINGAXIS_JOG, JOGFORWARD, forward);
    SIN(G_SWINGAXIS_JOG, JOGBACKWARDS, backward);
    if (SFAILED(G_SWINGAXIS_JOG)) {
      SIN(G_SWINGAXIS_JOG, JOGFORWARD, 0);
      SIN(G_SWINGAXIS_JOG, JOGBACKWARDS, 0);
      plc_set_member(b.BJOGSTATE, 0);
    }
  }

  // Relative steps.
  if (plc_rtrig(b.OPENTRIG, b.BSWINGAXISRELENABLE.value || SG(G_BSWINGAXISRELOPEN))) {
    plc_set_member(b.NRELSTATE, 10);
    SSET(G_BSWINGAXISRELDONE, false);
  }
  if (plc_rtrig(b.CLOSETRIG, b.BSWINGAXISRELCLOSE.value || SG(G_BSWINGAXISRELCLOSE))) {
    SSET(G_BSWINGAXISRELDONE, false);
    SSET(G_BSWINGAXISRELCLOSE, false);
    plc_set_member(b.BSWINGAXISRELCLOSE, 0);
  }
  // Read once per run, so the target and the remaining distance of one scan rest on the same
  // position.
  const LREAL actual = nc(data__).ACTPOS;
  if (SG(G_BPLCSTOPBUFFER) && b.NRELSTATE.value != 0) plc_set_member(b.NRELSTATE, kEnding);
  switch (b.NRELSTATE.value) {
    case kEnding:
      end_through_stop(data__, b.NRELSTATE, *data__->G_SWINGAXIS_REL);
      break;
    case 10:
      if (b.BSWINGAXISRELENABLE.value) {
        // The step is turned into an absolute target once, here: at 10.0 with a distance of 5.0
        // the target is 15.0. The request is cleared along with it.
        plc_set_member(b.DTARGET, actual + b.DSWINGAXISRELDIS.value);
        plc_set_member(b.DVELOCITY, SG(G_BRAPID) ? SG(G_DSWINGAXISFASTVEL) : SG(G_DSWINGAXISSLOWVEL));
        plc_set_member(b.BSWINGAXISRELENABLE, 0);
      } else {
        plc_set_member(b.DVELOCITY, SG(G_FSWINGAXISRELVEL));
        plc_set_member(b.DTARGET, actual + SG(G_FSWINGAXISRELDIS));
        SSET(G_BSWINGAXISRELOPEN, false);
      }
      plc_set_member(b.NRELSTATE, 20);
      break;
    case 20:
      SSET(G_BFORWARDDONEFLAG, false);
      SSET(G_BBACKDONEFLAG, false);
      // A chosen speed of 0 is replaced by the general relative speed. If that is 0 too, it passes
      // the check below.
      if (b.DVELOCITY.value == 0.0) plc_set_member(b.DVELOCITY, SG(G_FSWINGAXISRELVEL));
      if (!std::isfinite(b.DTARGET.value) || !(b.DVELOCITY.value >= 0.0) || !std::isfinite(b.DVELOCITY.value)) {
        plc_set_member(b.NRELSTATE, 0);  // a target or speed of no number, a speed below 0: refused
        break;
      }
      SIN(G_SWINGAXIS_REL, EXECUTE, 1);
      SIN(G_SWINGAXIS_REL, VELOCITY, b.DVELOCITY.value);
      // The distance still to go from the present position. With a target of 15.0 and a pause at
      // 12.0 the resumed step covers 3.0, not the full 5.0.
      SIN(G_SWINGAXIS_REL, DISTANCE, b.DTARGET.value - actual);
      if (SOUT(G_SWINGAXIS_REL, DONE)) {
        SIN(G_SWINGAXIS_REL, EXECUTE, 0);
        SSET(G_BSWINGAXISRELDONE, true);
        plc_set_member(b.NRELSTATE, 0);
      } else if (SG(G_BPLCPAUSEBUFFER)) {
        plc_set_member(b.NRELSTATE, 30);
      } else if (SFAILED(G_SWINGAXIS_REL)) {
        SIN(G_SWINGAXIS_REL, EXECUTE, 0);
        SSET(G_BSWINGAXISRELDONE, false);
        plc_set_member(b.NRELSTATE, 0);
      }
      break;
    case 30:
      SIN(G_SWINGAXIS_REL, EXECUTE, 0);
      SIN(G_SWINGAXIS_STOP, EXECUTE, 1);
      if (plc_pause_ends(false, false)) {
        plc_set_member(b.NRELSTATE, kEnding);
      } else if (SOUT(G_SWINGAXIS_STOP, DONE) && SG(G_BPLCSTARTBUFFER)) {
        SIN(G_SWINGAXIS_STOP, EXECUTE, 0);
        // Returns to 20 and not to 10, which would add the distance again to the position where
        // the axis was paused.
        plc_set_member(b.NRELSTATE, 20);
      } else if (plc_stop_given_up(*data__->G_SWINGAXIS_STOP)) {
        SIN(G_SWINGAXIS_STOP, EXECUTE, 0);
        plc_set_member(b.NRELSTATE, 0);
      }
      break;
    default:
      break;
  }
  // After the switch, so that a reset wins over a state set in the same scan.
  if (SG(G_BPLCRESETBUFFER)) {
    plc_set_member(b.NRELSTATE, 0);
    SSET(G_BSWINGAXISRELOPEN, false);
    SIN(G_SWINGAXIS_REL, EXECUTE, 0);
    SIN(G_SWINGAXIS_STOP, EXECUTE, 0);
  }
}

// Both macros take the type and the name because the lists they are passed to in the init supply
// both; this one has no use for the type.
#define SWING_BIND_REF(T, name) PLC_BIND_GLOBAL(name, retain);
#define SWING_BIND_INSTANCE(T, name) data__->name = SegmentRef<T>::of(__GET_GLOBAL_##name());

}  // namespace

// The references are bound before the axis address is written, since that write goes through
// G_SWINGAXIS.
void FB_SWINGAXISLISTEN_init__(FB_SWINGAXISLISTEN* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_block_init_en(&data__->SWINGAXISACT, retain);
  plc_block_init_en(&data__->SWINGAXISPOWER, retain);
  plc_block_init_en(&data__->SWINGAXISABS, retain);
  plc_block_init_en(&data__->SWINGAXISHOME, retain);
  plc_block_init_en(&data__->SWINGAXISREL, retain);
  // The edge triggers of the three sequences. A trigger added to one of these blocks needs an
  // entry here to be initialised.
  for (R_TRIG* t : {&data__->SWINGAXISABS.OPENTRIG, &data__->SWINGAXISABS.CLOSETRIG, &data__->SWINGAXISHOME.OPENTRIG,
                    &data__->SWINGAXISHOME.CLOSETRIG, &data__->SWINGAXISREL.JOGFORWARDTRIG,
                    &data__->SWINGAXISREL.JOGBACKWARDTRIG, &data__->SWINGAXISREL.OPENTRIG,
                    &data__->SWINGAXISREL.CLOSETRIG})
    R_TRIG_init__(t, retain);
  FB_SWINGAXISLISTEN_REFS(SWING_BIND_REF)
  FB_SWINGAXISLISTEN_INSTANCES(SWING_BIND_INSTANCE)
  if (PLC_MAY_WRITE(G_SWINGAXIS)) data__->G_SWINGAXIS.value->NCADDR = NA_g_SwingAxis;
}

// The executor must stay first: the sequences judge the outputs it has just produced. absolute()
// comes before homing(), which decides who sees a change of holder in the same scan.
void FB_SWINGAXISLISTEN_body__(FB_SWINGAXISLISTEN* data__) {
  if (!plc_block_runs(data__)) return;
  executor(data__);
  power(data__);
  absolute(data__);
  homing(data__);
  relative(data__);
  // Follows the reset signal directly, so the reset block sees it when the executor runs at the
  // next scan.
  SIN(G_SWINGAXIS_REST, EXECUTE, SG(G_BPLCRESETBUFFER));
}
