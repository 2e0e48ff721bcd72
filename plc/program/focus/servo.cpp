// The servo focus axis (type 2): the executor FB_FACT_MOTION, power and position-error watch
// FB_FPOWER, homing FB_FAXISHOME, jog FB_FJOGCONTINCR, the absolute move FB_FABSOLUTE (the focus
// request of the servo axis) and the relative move FB_FRELATIVE.
#include <cmath>
#include <cstring>

#include "plc/program/axis/homing_signal.h"
#include "plc/program/focus/focus_support.h"

namespace {

// The value of NCTOPLC.AXISSTATE at which FB_FPOWER may ignore the limit switches.
constexpr DINT kAxisHoming = 5;

// MC_HOME2.HOMINGMODE values.
constexpr INT kHomeDefault = 0;
constexpr INT kHomeUnhome = 1;
constexpr INT kHomeDirect = 4;
constexpr INT kHomeAbsolute = 5;

constexpr int kSlotHomingLimit = 344;
constexpr INT kHomingLimitAlarms = 1122;  // 1122 home switch, 1123 negative, 1124 positive limit
constexpr int kSlotCutHead = 220;

// Gives a motion instance a fresh copy of the whole axis structure, unless flags are set on that
// input. Without it the instance would work from the axis state of an earlier scan.
void axis_in(__IEC_AXIS_REF_t& input, const IecRef<AXIS_REF>& axis) {
  if (plc_load_flags(&input.flags) == 0) std::memcpy(&input.value, axis.value.get(), sizeof(AXIS_REF));
}
// Carries an instance's changed axis copy back to the global axis, if writing is permitted. Only
// then do the instances scanned later see the change, as each takes its copy from there.
void axis_back(const IecRef<AXIS_REF>& axis, const AXIS_REF& from) {
  if (plc_may_write(axis, __GET_GLOBALFLAGS_G_FAXIS())) std::memcpy(axis.value.get(), &from, sizeof(AXIS_REF));
}

}  // namespace

// ---- executor ----

void FB_FACT_MOTION_init__(FB_FACT_MOTION* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_FACT_MOTION_REFS(FOCUS_BIND_REF)
  FB_FACT_MOTION_INSTANCES(FOCUS_BIND_INSTANCE)
  faxis_bind_ncaddr();
}

void FB_FACT_MOTION_body__(FB_FACT_MOTION* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FACT_MOTION& b = *data__;
// Expands to two statements, so it must not stand as the unbraced body of an if.
#define RUN(T, name)               \
  axis_in(b.name->AXIS, b.G_FAXIS); \
  plc_executor_scan(*b.name, T##_body__);
#define RUN_WRITING_BACK(T, name) \
  RUN(T, name)                    \
  axis_back(b.G_FAXIS, b.name->OUTAXIS.value);
  // Homing is scanned and written back before the coordinate is read, so G_DFCOORDINATE shows the
  // position that the homing left in this scan.
  RUN_WRITING_BACK(MC_HOME2, G_FHOME)
  FSET(G_DFCOORDINATE, b.G_FAXIS.value->NCTOPLC.ACTPOS);
  RUN_WRITING_BACK(MC_POWER, G_FPOWER)
  FSET(G_DFVELOCITY, b.G_FAXIS.value->NCTOPLC.ACTVELO);
  // Set position is the last instance whose axis copy is written back. Jog, absolute move, stop,
  // reset and relative move get a copy too, but what they change in it is overwritten by the next
  // scan's copy.
  RUN_WRITING_BACK(MC_SETPOSITION, G_FSETPOSITION)
  RUN(MC_JOG, G_FJOG)
  RUN(MC_MOVEABSOLUTE, G_FABSOLUTE)
  RUN(MC_STOP, G_FPAUSE)
  RUN(MC_RESET2, G_FRESET)
  RUN(MC_MOVERELATIVE, G_FRELATIVE)
#undef RUN_WRITING_BACK
#undef RUN
}

// ---- power ----

void FB_FPOWER_init__(FB_FPOWER* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_FPOWER_REFS(FOCUS_BIND_REF)
  FB_FPOWER_INSTANCES(FOCUS_BIND_INSTANCE)
  faxis_bind_ncaddr();
}

// Passes on the power request, permits each direction by its limit switch and watches the distance
// between actual and set position.
void FB_FPOWER_body__(FB_FPOWER* data__) {
  if (!plc_block_runs(data__)) return;
  const AXIS_REF& axis = *data__->G_FAXIS.value;
  // With a nonzero home signal the homing may have to run onto a limit switch, so both directions
  // stay enabled while it runs. With signal 0 the switches block during homing as well.
  const bool homing_free = axis.NCTOPLC.AXISSTATE == kAxisHoming && FG(G_BFAXISHOMESIGNAL) != 0;
  FIN(G_FPOWER, ENABLE, FG(G_BFPOWERENABLE));
  // Each switch blocks only its own direction, so an axis standing on the positive limit can still
  // be driven off it in the negative one.
  FIN(G_FPOWER, ENABLEPOSITION, homing_free || !FG(G_BFAXISPOSLIMIT));
  FIN(G_FPOWER, ENABLENEGATIVE, homing_free || !FG(G_BFAXISNEGLIMIT));
  // The request itself is dropped, so ENABLE falls in the next scan and power stays off until
  // G_BFPOWERENABLE is set again.
  if (FOUT(G_FPOWER, ERROR)) FSET(G_BFPOWERENABLE, false);
  // The sign is removed so that lagging and overshooting count alike: actual 10.0 against set 10.2
  // gives 0.2, as does 10.4. The alarm below is rewritten in every scan and therefore not latched
  // here.
  const LREAL error = std::fabs(axis.NCTOPLC.ACTPOS - axis.NCTOPLC.SETPOS);
  FSET(G_FAXISPOSERROR, error);
  FSET(G_BFAXISPOSERRORALARM, plc_beyond(error, FG(G_FFAXISMAXPOSERROR)));
}

// ---- homing ----

void FB_FAXISHOME_init__(FB_FAXISHOME* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BFHOMEENABLE, 0, retain);
  R_TRIG_init__(&data__->R_TRIGGER, retain);
  R_TRIG_init__(&data__->R_TRIGGER2, retain);
  plc_init_member(data__->NFHOMESWITCH, 0, retain);
  plc_init_member(data__->NRECOVERFDATUMMARKSTATE, 0, retain);
  FB_FAXISHOME_REFS(FOCUS_BIND_REF)
  FB_FAXISHOME_INSTANCES(FOCUS_BIND_INSTANCE)
  faxis_bind_ncaddr();
}

namespace {

// Shared by set zero, with position 0, and by the datum restore, with G_FDATUMMARK1. The callers
// repeat it in each scan until done or error and then drop EXECUTE themselves.
void home_direct(FB_FAXISHOME* data__, LREAL position) {
  FIN(G_FHOME, HOMINGMODE, kHomeDirect);
  FIN(G_FHOME, POSITION, position);
  FIN(G_FHOME, DISTANCE, 0.0);
  FIN(G_FHOME, EXECUTE, 1);
}

// Loads the inputs of G_FHOME for the selected mode and raises EXECUTE. The executor scans the
// instance only in the next scan, so it sees the edge together with the complete set of inputs.
void home_setup(FB_FAXISHOME* data__) {
  switch (FG(G_NFHOMINGMODE)) {
    case 2:
      FIN(G_FHOME, HOMINGMODE, kHomeDirect);
      FIN(G_FHOME, POSITION, 0.0);
      FIN(G_FHOME, DISTANCE, 0.0);
      break;
    case 1:
      FIN(G_FHOME, HOMINGMODE, kHomeAbsolute);
      FIN(G_FHOME, POSITION, 0.0);
      FIN(G_FHOME, DISTANCE, 0.0);
      break;
    case 0: {
      FIN(G_FHOME, HOMINGMODE, kHomeDefault);
      FIN(G_FHOME, POSITION, FG(G_DFHOMEPOSITION));
      FIN(G_FHOME, BCALIBRATIONCAM, FG(G_BFAXISZERO));
      const LREAL offset = FG(G_DFHOMEOFFSET);
      const INT signal = FG(G_BFAXISHOMESIGNAL);
      // The home signal decides the sign of the offset. An offset of 3 gives 3 for signal 0, -3
      // for signal 1 and 3 otherwise; an offset of -3 gives -3, -3 and 3.
      FIN(G_FHOME, DISTANCE, signal == 0 ? offset : signal == 1 ? -std::fabs(offset) : std::fabs(offset));
      break;
    }
    default:
      break;
  }
  FIN(G_FHOME, EXECUTE, 1);
}

}  // namespace

// Runs the homing by state: 0 idle, 1 start, 5 running, 20 stopping. The state is worked on in a
// local and stored after the switch; the other users of G_FHOME follow, then the reset.
void FB_FAXISHOME_body__(FB_FAXISHOME* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FAXISHOME& b = *data__;
  INT state = b.NFHOMESWITCH.value;

  // The request is cleared as soon as its edge is taken, so setting it again makes a new edge. The
  // homed flag falls at once, before the start is checked, so a refused homing also leaves the
  // axis not homed.
  if (plc_rtrig(b.R_TRIGGER, b.BFHOMEENABLE.value != 0)) {
    state = 1;
    plc_set_member(b.BFHOMEENABLE, 0);
    FSET(G_BOFHOMEDONE, false);
  }

  switch (state) {
    case 1: {
      // Mode 0 needs a home signal it knows (with any other, neither limit switch would stop it)
      // and an offset that is a number: refused otherwise, nothing moves, not homed.
      if (FG(G_NFHOMINGMODE) == 0 &&
          (!plc_home_signal_known(FG(G_BFAXISHOMESIGNAL)) || !std::isfinite(FG(G_DFHOMEOFFSET)))) {
        state = 0;
        break;
      }
      home_setup(data__);
      state = 5;
      break;
    }
    case 5: {
      // Refreshed in every scan of the running homing, because the instance looks for the cam
      // while the axis moves; the value set at the start would be stale.
      FIN(G_FHOME, BCALIBRATIONCAM, FG(G_BFAXISZERO));
      // A limit switch that is not the reference wins, also over done in the same scan: such a
      // homing stops with its alarm and is no homing done.
      const INT alarm = FG(G_NFHOMINGMODE) == 0 ? plc_homing_limit_alarm(FG(G_BFAXISHOMESIGNAL), FG(G_BFAXISPOSLIMIT) != 0,
                                                                        FG(G_BFAXISNEGLIMIT) != 0, kHomingLimitAlarms)
                                                : INT{0};
      if (FOUT(G_FHOME, DONE) && alarm == 0) {
        FIN(G_FHOME, EXECUTE, 0);
        state = 0;
        FSET(G_BOFHOMEDONE, true);
      }
      // Later checks overrule earlier ones. A pause turns a done in the same scan into a stop,
      // though the axis stays homed; an abort or error goes straight to 0; a limit alarm overrules
      // them all and stops.
      if (FG(G_BPLCPAUSEBUFFER)) state = 20;
      if (FOUT(G_FHOME, COMMANDABORTED) || FOUT(G_FHOME, ERROR)) {
        FIN(G_FHOME, EXECUTE, 0);
        state = 0;
      }
      if (alarm != 0) {
        plc_set_alarm_slot(data__, kSlotHomingLimit, alarm);
        state = 20;
      }
      break;
    }
    case 20:
      // EXECUTE is dropped first, then the state holds until the stop wait reports anything but
      // kStopping. No homed flag is set on this way out.
      FIN(G_FHOME, EXECUTE, 0);
      if (FSTOP_WAIT() != StopWait::kStopping) state = 0;
      break;
    default:
      break;
  }
  plc_set_member(b.NFHOMESWITCH, state);
  FSET(G_NFHOMESTATE, state);

  // Set zero, unhome and the datum restore share G_FHOME with the homing: they wait while a homing
  // runs and until the instance shows no earlier command, so that none of them is answered by another
  // command's done. Set zero and the datum restore make
  // the axis homed only when they were done.
  const bool homing = state != 0 || !plc_may_raise(*data__->G_FHOME);
  // The request stays set until the instance answers. An error ends it just as done does, but
  // without making the axis homed.
  if (FG(G_BSETFZEROPOS) && !homing) {
    home_direct(data__, 0.0);
    if (FOUT(G_FHOME, DONE) || FOUT(G_FHOME, ERROR)) {
      if (FOUT(G_FHOME, DONE)) FSET(G_BOFHOMEDONE, true);
      FIN(G_FHOME, EXECUTE, 0);
      FSET(G_BSETFZEROPOS, false);
    }
  }
  // The homed flag is cleared from the first scan of the command on, without waiting for the
  // answer, so it stays cleared even if the instance reports an error.
  if (FG(G_BCLEANFHOMED) && !homing) {
    FIN(G_FHOME, HOMINGMODE, kHomeUnhome);
    FIN(G_FHOME, DISTANCE, 0.0);
    FIN(G_FHOME, EXECUTE, 1);
    FSET(G_BOFHOMEDONE, false);
    if (FOUT(G_FHOME, DONE) || FOUT(G_FHOME, ERROR)) {
      FIN(G_FHOME, EXECUTE, 0);
      FSET(G_BCLEANFHOMED, false);
    }
  }
  // The edge is kept in a member and the flag cleared at once, so a restore asked for during a
  // homing is remembered and carried out afterwards.
  if (plc_rtrig(b.R_TRIGGER2, FG(G_BRECOVERFDATUMMARK))) {
    FSET(G_BRECOVERFDATUMMARK, false);
    plc_set_member(b.NRECOVERFDATUMMARKSTATE, 1);
  }
  if (b.NRECOVERFDATUMMARKSTATE.value == 1 && !homing) {
    home_direct(data__, FG(G_FDATUMMARK1));
    if (FOUT(G_FHOME, DONE) || FOUT(G_FHOME, ERROR)) {
      if (FOUT(G_FHOME, DONE)) FSET(G_BOFHOMEDONE, true);
      FIN(G_FHOME, EXECUTE, 0);
      FSET(G_BSETFZEROPOS, false);
      plc_set_member(b.NRECOVERFDATUMMARKSTATE, 0);
    }
  }

  // A reset ends a homing; it reports no homing done (a broken-off homing leaves the axis not homed).
  if (FG(G_BPLCRESETBUFFER)) {
    // Written after the state machine so that the reset has the last word in the scan.
    // G_NFHOMESTATE was already published above and shows 0 only from the next scan.
    plc_set_member(b.NFHOMESWITCH, 0);
    FIN(G_FHOME, EXECUTE, 0);
    FIN(G_FPAUSE, EXECUTE, 0);
    FSET(G_BSETFZEROPOS, false);
    FSET(G_BCLEANFHOMED, false);
  }
}

// ---- jog ----

void FB_FJOGCONTINCR_init__(FB_FJOGCONTINCR* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NJOGSWITCH, 0, retain);
  plc_init_member(data__->BJOGFORWARDENABLE, 0, retain);
  plc_init_member(data__->BJOGBACKWARDENABLE, 0, retain);
  FB_FJOGCONTINCR_REFS(FOCUS_BIND_REF)
  FB_FJOGCONTINCR_INSTANCES(FOCUS_BIND_INSTANCE)
  faxis_bind_ncaddr();
}

// Jogging follows levels, not edges: the axis is asked to move for as long as an enable member
// stays set. The analog flags mirror the same request.
void FB_FJOGCONTINCR_body__(FB_FJOGCONTINCR* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FJOGCONTINCR& b = *data__;
  const bool fast = b.NJOGSWITCH.value != 0;
  FIN(G_FJOG, MODE, fast ? 1 : 0);
  FSET(G_BMNUALJOGANALOGFAST, fast);
  FIN(G_FJOG, JOGFORWARD, b.BJOGFORWARDENABLE.value);
  FIN(G_FJOG, JOGBACKWARDS, b.BJOGBACKWARDENABLE.value);
  // The jog inputs were already written above, so a dropped enable reaches the instance through
  // the next scan's writes. The analog flags below are taken after this check and fall in the same
  // scan.
  if (FOUT(G_FJOG, ERROR) || FOUT(G_FJOG, COMMANDABORTED)) {
    plc_set_member(b.BJOGFORWARDENABLE, 0);
    plc_set_member(b.BJOGBACKWARDENABLE, 0);
  }
  const bool forward = b.BJOGFORWARDENABLE.value != 0, backward = b.BJOGBACKWARDENABLE.value != 0;
  FSET(G_BMNUALJOGANALOGFORWARD, forward);
  FSET(G_BMNUALJOGANALOGBACKWARD, backward);
  FSET(G_BMNUALJOGANALOGENABLE, forward || backward);
}

// ---- absolute move ----

void FB_FABSOLUTE_init__(FB_FABSOLUTE* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BABSOLUTEENABLE, 0, retain);
  F_TRIG_init__(&data__->F_TRIGGER, retain);
  plc_init_member(data__->NABSOLUTESWITCH, 0, retain);
  plc_init_member(data__->DPOSITION, 0.0, retain);
  plc_init_member(data__->DTARGETVEL, 0.0, retain);
  plc_init_member(data__->BABSOLUTEDONE, 0, retain);
  plc_init_member(data__->BABSCLOSE, 0, retain);
  TOF_init__(&data__->TOFALARM220, retain);
  FB_FABSOLUTE_REFS(FOCUS_BIND_REF)
  FB_FABSOLUTE_INSTANCES(FOCUS_BIND_INSTANCE)
  faxis_bind_ncaddr();
}

namespace {
constexpr INT kMoving = 10;
constexpr INT kStarting = 11;  // the start on a free instance: an earlier move stopped first
constexpr INT kStopping = 20;

// A target that is no number, a speed below 0 or of no number: refused, nothing moves, no done.
bool move_numbers(LREAL target, LREAL speed) {
  return std::isfinite(target) && speed >= 0.0 && std::isfinite(speed);
}
}  // namespace

// Takes a request into DPOSITION and DTARGETVEL, then runs it by state: 11 starting, 10 moving, 20
// stopping, 0 idle. Target and speed are latched, so later changes of the globals do not touch a
// move under way.
void FB_FABSOLUTE_body__(FB_FABSOLUTE* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FABSOLUTE& b = *data__;
  // The fall counts only when the last of the three signals goes low. The trigger is called in
  // every scan, as it compares with the level of its previous call.
  const bool fell =
      plc_ftrig(b.F_TRIGGER, b.BABSOLUTEENABLE.value || FG(G_BIABSOLUTECLOSE) || FG(G_BFIXEDABSEXECUTE));

  // A request is taken also while a move runs or stops: it is answered by its own move only, which
  // starts once the earlier one has stopped.
  if (FG(G_BFABSOLUTEENABLE)) {
    const LREAL target = FG(G_DANALOGPOSITION);
    // Must be read before G_BFPROGRESSFOCUSABS is cleared below; that flag picks the speed for
    // this one request only.
    const LREAL speed = FG(G_BFPROGRESSFOCUSABS) ? FG(G_BFPROGRESSFOCUSVEL) : FG(G_BFAXISVEL);
    FSET(G_BFABSOLUTEENABLE, false);
    // The dispatcher runs later in the same scan and copies this flag into G_BFABSOLUTEENABLE.
    // Left set, it would raise the same request again.
    FSET(G_BFOCUSENABLE, false);
    // Dropped before the numbers are checked, so the done of an earlier move cannot pass as the
    // answer to this request.
    FSET(G_BFOCUSDONE, false);
    plc_set_member(b.BABSCLOSE, 0);
    FSET(G_BFPROGRESSFOCUSABS, false);
    if (move_numbers(target, speed)) {
      plc_set_member(b.DPOSITION, target);
      plc_set_member(b.DTARGETVEL, speed);
      if (b.NABSOLUTESWITCH.value == kStopping) plc_start_after_stop(*b.G_FABSOLUTE);
      plc_set_member(b.NABSOLUTESWITCH, kStarting);
    }
  }

  if (fell) plc_set_member(b.BABSCLOSE, 1);
  if (b.BABSCLOSE.value) {
    plc_set_member(b.BABSOLUTEDONE, 0);
    FSET(G_BFIXEDABSDONE, false);
    FSET(G_BOFIXEDABSDONE, false);
    plc_set_member(b.BABSCLOSE, 0);
  }

  // Placed before the switch, so a granted start raises EXECUTE in the same scan. A pause or stop
  // at this point ends the request through the stopping state; it is not resumed later.
  if (b.NABSOLUTESWITCH.value == kStarting) {
    if (FG(G_BPLCPAUSEBUFFER) || FG(G_BPLCSTOPBUFFER))
      plc_set_member(b.NABSOLUTESWITCH, kStopping);
    else if (plc_motion_start(*b.G_FABSOLUTE, *b.G_FPAUSE))
      plc_set_member(b.NABSOLUTESWITCH, kMoving);
  }
  switch (b.NABSOLUTESWITCH.value) {
    case kMoving:
      FIN(G_FABSOLUTE, EXECUTE, 1);
      FIN(G_FABSOLUTE, POSITION, b.DPOSITION.value);
      FIN(G_FABSOLUTE, VELOCITY, b.DTARGETVEL.value);
      if (FOUT(G_FABSOLUTE, DONE)) {
        FIN(G_FABSOLUTE, EXECUTE, 0);
        plc_set_member(b.BABSOLUTEDONE, 1);
        FSET(G_BFIXEDABSDONE, true);
        FSET(G_BOFIXEDABSDONE, true);
        FSET(G_BFOCUSDONE, true);
        plc_set_member(b.NABSOLUTESWITCH, 0);
      }
      // A pause is checked after done, so a move finishing in that scan keeps its done flags but
      // still passes through the stop. An abort or error is checked last and ends in state 0
      // without setting done.
      if (FG(G_BPLCPAUSEBUFFER) || FG(G_BPLCSTOPBUFFER)) plc_set_member(b.NABSOLUTESWITCH, kStopping);
      if (FOUT(G_FABSOLUTE, COMMANDABORTED) || FOUT(G_FABSOLUTE, ERROR)) {
        FIN(G_FABSOLUTE, EXECUTE, 0);
        plc_set_member(b.NABSOLUTESWITCH, 0);
      }
      break;
    case kStopping:
      // EXECUTE has to fall here so that a later move can give the instance a new rising edge.
      FIN(G_FABSOLUTE, EXECUTE, 0);
      if (FSTOP_WAIT() != StopWait::kStopping) plc_set_member(b.NABSOLUTESWITCH, 0);
      break;
    default:
      break;
  }

  // The off-delay holds the alarm for one second after its signal falls: a signal of 0.2 s shows
  // the alarm for about 1.2 s. G_BCLOSECUTQUARNALARM suppresses it at once, without the delay.
  plc_set_member(b.TOFALARM220.IN, FG(G_BPRECIETCCUTQUARNALARM));
  plc_set_member(b.TOFALARM220.PT, plc_s(1));
  TOF_body__(&b.TOFALARM220);
  plc_set_alarm_slot(data__, kSlotCutHead,
                     b.TOFALARM220.Q.value && !FG(G_BCLOSECUTQUARNALARM) ? INT{946} : INT{0});

  if (FG(G_BPLCRESETBUFFER)) {
    // Comes last so that it overrules whatever the states wrote in this scan, including a done
    // just reported.
    plc_set_member(b.NABSOLUTESWITCH, 0);
    FIN(G_FPAUSE, EXECUTE, 0);
    FIN(G_FABSOLUTE, EXECUTE, 0);
    FSET(G_BFOCUSDONE, false);
    FSET(G_BFPROGRESSFOCUSABS, false);
  }
}

// ---- relative move ----

void FB_FRELATIVE_init__(FB_FRELATIVE* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BFRELENABLE, 0, retain);
  plc_init_member(data__->DFRELDISTANCE, 0.0, retain);
  R_TRIG_init__(&data__->R_TRIGGER, retain);
  plc_init_member(data__->NFRELSWITCH, 0, retain);
  plc_init_member(data__->DFRELTARGET, 0.0, retain);
  plc_init_member(data__->DTARGETVEL, 0.0, retain);
  FB_FRELATIVE_REFS(FOCUS_BIND_REF)
  FB_FRELATIVE_INSTANCES(FOCUS_BIND_INSTANCE)
  faxis_bind_ncaddr();
}

// The relative move: 1 moves, 11 starts on a free instance, 10 pauses (the start resumes it to the
// target set at the request), 20 ends through the stop (a program stop, a reset or an emergency stop
// during the pause: a later start resumes nothing).
void FB_FRELATIVE_body__(FB_FRELATIVE* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FRELATIVE& b = *data__;
  constexpr INT kRunning = 1, kPaused = 10, kStart = 11, kEnding = 20;
  // Read once, so that the target and the remaining distance are worked out from the same position
  // within a scan.
  const LREAL actual = b.G_FAXIS.value->NCTOPLC.ACTPOS;

  // One trigger serves both sources, so a second one rising while the first is still set makes no
  // edge. If both are set, BFRELENABLE wins and its distance is used.
  if (plc_rtrig(b.R_TRIGGER, b.BFRELENABLE.value || FG(G_BFIXEDRELEXECUTE))) {
    FSET(G_BFIXEDRELDONE, false);
    LREAL distance = FG(G_DFIXEDRELPOS);
    if (b.BFRELENABLE.value) {
      distance = b.DFRELDISTANCE.value;
      plc_set_member(b.BFRELENABLE, 0);
    } else {
      FSET(G_BFIXEDRELEXECUTE, false);
    }
    const LREAL speed = FG(G_DRELVELOCITY);
    // Checking the sum also catches a distance that is no number and an overflow. The goal is kept
    // as a position: actual 10 and distance 5 store 15, which still holds after a pause halfway.
    if (move_numbers(actual + distance, speed)) {
      plc_set_member(b.DFRELTARGET, actual + distance);
      plc_set_member(b.DTARGETVEL, speed);
      const INT s = b.NFRELSWITCH.value;
      if (s == kPaused || s == kEnding) plc_start_after_stop(*b.G_FRELATIVE);
      plc_set_member(b.NFRELSWITCH, kStart);
    }
  }

  const bool ends = plc_pause_ends(plc_program_stop(), FG(G_BPLCRESETBUFFER) != 0);
  if (b.NFRELSWITCH.value == kStart) {
    // A program stop goes before a pause, and a pause before the start. A paused start keeps its
    // target and can still be resumed; a stopped one ends.
    if (plc_program_stop())
      plc_set_member(b.NFRELSWITCH, kEnding);
    else if (FG(G_BPLCPAUSEBUFFER))
      plc_set_member(b.NFRELSWITCH, kPaused);
    else if (plc_motion_start(*b.G_FRELATIVE, *b.G_FPAUSE))
      plc_set_member(b.NFRELSWITCH, kRunning);
  }
  switch (b.NFRELSWITCH.value) {
    case kRunning:
      FIN(G_FRELATIVE, EXECUTE, 1);
      // The distance still to go, not the one requested: with target 15, a move resumed at 12 gets
      // 3. The instance takes it at the rising edge of EXECUTE, so the shrinking values written
      // afterwards do not alter the running move.
      FIN(G_FRELATIVE, DISTANCE, b.DFRELTARGET.value - actual);
      FIN(G_FRELATIVE, VELOCITY, b.DTARGETVEL.value);
      if (FOUT(G_FRELATIVE, DONE)) {
        FIN(G_FRELATIVE, EXECUTE, 0);
        FSET(G_BFIXEDRELDONE, true);
        plc_set_member(b.NFRELSWITCH, 0);
      }
      if (FOUT(G_FRELATIVE, COMMANDABORTED) || FOUT(G_FRELATIVE, ERROR)) {
        FIN(G_FRELATIVE, EXECUTE, 0);
        plc_set_member(b.NFRELSWITCH, 0);
      }
      // Pause and program stop are checked after the instance's outputs and overwrite the state
      // set there; the program stop comes last and wins over the pause.
      if (FG(G_BPLCPAUSEBUFFER)) plc_set_member(b.NFRELSWITCH, kPaused);
      if (plc_program_stop()) plc_set_member(b.NFRELSWITCH, kEnding);
      break;
    case kPaused:
      FIN(G_FRELATIVE, EXECUTE, 0);
      // The stop request is held for the whole pause, and a start counts only once the stop
      // reports done.
      FIN(G_FPAUSE, EXECUTE, 1);
      if (ends) {
        plc_set_member(b.NFRELSWITCH, kEnding);
      } else if (FOUT(G_FPAUSE, DONE) && FG(G_BPLCSTARTBUFFER)) {
        // The stop must be released before the restart, which the start state attempts in the next
        // scan.
        FIN(G_FPAUSE, EXECUTE, 0);
        plc_set_member(b.NFRELSWITCH, kStart);
      } else if (plc_stop_given_up(*data__->G_FPAUSE)) {
        // If the stop is given up, the move ends in state 0 and a later start resumes nothing.
        FIN(G_FPAUSE, EXECUTE, 0);
        plc_set_member(b.NFRELSWITCH, 0);
      }
      break;
    case kEnding:
      FIN(G_FRELATIVE, EXECUTE, 0);
      if (FSTOP_WAIT() != StopWait::kStopping) plc_set_member(b.NFRELSWITCH, 0);
      break;
    default:
      break;
  }

  if (FG(G_BPLCRESETBUFFER)) {
    // The reset overrules the states above; with state 0 the stored target is no longer used, and
    // only a new request sets the next one.
    plc_set_member(b.NFRELSWITCH, 0);
    FIN(G_FPAUSE, EXECUTE, 0);
    FIN(G_FRELATIVE, EXECUTE, 0);
  }
}
