// Servo drive enabling and monitoring.
#include "plc/program/axis/servo_drive.h"

#include "plc/program/axis/block_support.h"
#include "plc/runtime/plc_module_params.h"

namespace {

// Counts from the first scan of the stepping state and is not restarted as the drive climbs, so
// the whole way from control word 6 to 31 has to fit into it.
constexpr IEC_TIME kEnableTimeout = plc_ms(6000);
// Shares the timer TONTIMEOUT with the enabling time-out, so that timer has to be reset between
// the two uses.
constexpr IEC_TIME kFaultDelay = plc_ms(200);
constexpr IEC_TIME kResetPulse = plc_ms(50);
constexpr IEC_TIME kJudgePeriod = plc_ms(400);

}  // namespace

void FB_SERVOENABLECONTROL_init__(FB_SERVOENABLECONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BDRIVERESET, 0, retain);
  plc_init_member(data__->BENABLE, 0, retain);
  plc_init_member(data__->NSTATUSWORD, 0, retain);
  // The idle state writes no control word, so the word starts as a shutdown and not as 0.
  plc_init_member(data__->NCONTROLWORD, SERVO_SHUTDOWN, retain);
  plc_init_member(data__->BAXISENABLESTATUS, 0, retain);
  plc_init_member(data__->BDRIVEERROR, 0, retain);
  plc_init_member(data__->NENABLESTATES, SERVO_STATE_IDLE, retain);
  plc_init_member(data__->NRESETSTATES, 0, retain);
  TON_init__(&data__->TONTIMEOUT, retain);
  TON_init__(&data__->TONA, retain);
  R_TRIG_init__(&data__->R_ENABLE, retain);
  plc_init_member(data__->BPOWERREADY, 0, retain);
  plc_init_member(data__->BPOWERSWITCHON, 0, retain);
  plc_init_member(data__->BPOWEROPEARTION, 0, retain);
  // The four masks can start at 0 because the body sets them before it tests the status word.
  plc_init_member(data__->NPOWERREADY, 0, retain);
  plc_init_member(data__->NPOWERSWITCHON, 0, retain);
  plc_init_member(data__->NPOWEROPEARTION, 0, retain);
  plc_init_member(data__->NDEFAULT, 0, retain);
}

// Runs in layers, each able to change the control word of the one before: the status bits are
// decoded, the state machine picks a word, a missing request replaces it with 6, and the fault
// reset adds its bit last. With the reset layer earlier, the writes of 6 would erase bit 7 in the
// same scan.
void FB_SERVOENABLECONTROL_body__(FB_SERVOENABLECONTROL* data__) {
  FB_SERVOENABLECONTROL& b = *data__;
  if (!plc_block_runs(data__)) return;

  // Status bits 0 to 3: ready to switch on, switched on, operation enabled, fault.
  plc_set_member(b.NPOWERREADY, DWORD{1} << 0);
  plc_set_member(b.NPOWERSWITCHON, DWORD{1} << 1);
  plc_set_member(b.NPOWEROPEARTION, DWORD{1} << 2);
  plc_set_member(b.NDEFAULT, DWORD{1} << 3);
  // Status 7 (bits 0, 1 and 2) makes the axis count as enabled; status 15 carries the same three
  // bits plus the fault bit, so BDRIVEERROR is set and BAXISENABLESTATUS stays 0.
  const UDINT status = b.NSTATUSWORD.value;
  plc_set_member(b.BPOWERREADY, (status & b.NPOWERREADY.value) != 0);
  plc_set_member(b.BPOWERSWITCHON, (status & b.NPOWERSWITCHON.value) != 0);
  plc_set_member(b.BPOWEROPEARTION, (status & b.NPOWEROPEARTION.value) != 0);
  plc_set_member(b.BDRIVEERROR, (status & b.NDEFAULT.value) != 0);
  // A drive whose fault bit is set (fault, or fault reaction active with the other bits still up) is
  // never enabled.
  plc_set_member(b.BAXISENABLESTATUS, b.BPOWERREADY.value && b.BPOWERSWITCHON.value && b.BPOWEROPEARTION.value &&
                                          !b.BDRIVEERROR.value);

  // A rising edge restarts the sequence from whatever state it is in, and it is the one way out of
  // the timed-out and faulted states. A request that merely stays on does not retry: it has to
  // drop and rise again. The switch below already handles the start state in the scan of the edge.
  if (plc_rtrig(b.R_ENABLE, b.BENABLE.value != 0)) plc_set_member(b.NENABLESTATES, SERVO_STATE_START);

  switch (b.NENABLESTATES.value) {
    case SERVO_STATE_START:
      plc_set_member(b.NCONTROLWORD, SERVO_SHUTDOWN);
      // Clears time left over from an earlier attempt or a fault delay that this request
      // interrupted; otherwise the new attempt would time out early.
      plc_run_ton(b.TONTIMEOUT, false);
      plc_set_member(b.NENABLESTATES, SERVO_STATE_STEPPING);
      break;
    // With the drive answering one step per scan, status 1 gives word 7, status 3 gives 15 and
    // status 7 gives 31 and the enabled state. A drive that already shows status 7 gets 31 in the
    // first stepping scan. With neither the fault bit nor bit 0 set, the word keeps its last value
    // while the time-out runs on.
    case SERVO_STATE_STEPPING:
      // The highest step whose status bits are present wins in this scan; a drive with its fault bit
      // set is held shut down (until its fault is reset, or the time-out).
      if (b.BDRIVEERROR.value) {
        plc_set_member(b.NCONTROLWORD, SERVO_SHUTDOWN);
      } else if (b.BPOWERREADY.value) {
        plc_set_member(b.NCONTROLWORD, SERVO_SWITCH_ON);
        if (b.BPOWERSWITCHON.value) {
          plc_set_member(b.NCONTROLWORD, SERVO_ENABLE_OPERATION);
          if (b.BPOWEROPEARTION.value) {
            plc_set_member(b.NCONTROLWORD, SERVO_OPERATION_ENABLED);
            plc_set_member(b.NENABLESTATES, SERVO_STATE_ENABLED);
          }
        }
      }
      // Evaluated after the steps, so the time-out wins if it expires in the very scan that
      // reached the enabled state: 31 goes out once and 6 follows in the next scan.
      plc_run_ton(b.TONTIMEOUT, true, kEnableTimeout);
      if (b.TONTIMEOUT.Q.value) {
        plc_run_ton(b.TONTIMEOUT, false);
        plc_set_member(b.NENABLESTATES, SERVO_STATE_TIMED_OUT);
      }
      break;
    // No word is written while all is well, so 31 stands from the stepping state. A request that
    // is withdrawn also leaves through here: line by line, 6 goes out below, the drive drops
    // operation enabled, and the state ends as faulted, ready for the next rising edge.
    case SERVO_STATE_ENABLED:
      if (b.BDRIVEERROR.value) {
        // The timer was left running when the enabled state was reached. Without this reset the
        // fault delay would measure from the old start and could expire at once.
        plc_run_ton(b.TONTIMEOUT, false);
        plc_set_member(b.NENABLESTATES, SERVO_STATE_FAULT_SEEN);
      } else if (!b.BAXISENABLESTATUS.value) {
        // Operation enabled lost without a fault (a short safe torque off, the drive's own quick
        // stop): the enabled state ends as on a fault, so the held word 31 cannot take the drive back
        // onto a command that moved on meanwhile. Only a new request enables it again.
        plc_run_ton(b.TONTIMEOUT, false);
        // Written here as well as in the faulted state, so that the shutdown goes out in this scan
        // and not one scan later.
        plc_set_member(b.NCONTROLWORD, SERVO_SHUTDOWN);
        plc_set_member(b.NENABLESTATES, SERVO_STATE_FAULTED);
      }
      break;
    // There is no way back to the enabled state from here: a fault that clears within the 200 ms
    // still ends as faulted. Until then the word stays at 31, unless the request is withdrawn.
    case SERVO_STATE_FAULT_SEEN:
      plc_run_ton(b.TONTIMEOUT, true, kFaultDelay);
      if (b.TONTIMEOUT.Q.value) {
        plc_run_ton(b.TONTIMEOUT, false);
        plc_set_member(b.NENABLESTATES, SERVO_STATE_FAULTED);
      }
      break;
    // Both states hold the shutdown until a new rising edge of the request; a successful fault
    // reset alone does not enable the drive again.
    case SERVO_STATE_TIMED_OUT:
    case SERVO_STATE_FAULTED:
      plc_set_member(b.NCONTROLWORD, SERVO_SHUTDOWN);
      break;
    default:
      break;
  }
  // Acts on the level of the request and in any state, but leaves the state itself alone. A
  // request withdrawn while stepping therefore keeps the time-out running, with 6 going out
  // meanwhile.
  if (!b.BENABLE.value) plc_set_member(b.NCONTROLWORD, SERVO_SHUTDOWN);

  // The fault-reset bit is laid over whatever word the enabling produced, only for a faulted drive.
  if (b.BDRIVERESET.value) plc_set_member(b.NRESETSTATES, 10);
  switch (b.NRESETSTATES.value) {
    // While the request stays on, the line above puts the state back to 10 on each scan, so the
    // pulse itself starts in the first scan after the request has dropped. Without a fault at the
    // check, the request ends here with no pulse.
    case 10:
      plc_set_member(b.NRESETSTATES, b.BDRIVEERROR.value ? 15 : 0);
      break;
    case 15:
      // Set again on each scan of the pulse because the faulted, timed-out and stepping states
      // rewrite the word: 6 becomes 134.
      plc_set_member(b.NCONTROLWORD, b.NCONTROLWORD.value | SERVO_FAULT_RESET_BIT);
      plc_run_ton(b.TONA, true, kResetPulse);
      if (b.TONA.Q.value) {
        plc_run_ton(b.TONA, false);
        // Bit 7 has to be taken out by hand, since some states, such as the fault delay, hold the
        // word and would keep sending it: 159 goes back to 31. The words of the enabling sequence
        // all lie below 128, so the mask costs them nothing.
        plc_set_member(b.NCONTROLWORD, b.NCONTROLWORD.value & 0x7Fu);
        plc_set_member(b.NRESETSTATES, 0);
      }
      break;
    default:
      break;
  }
}

void FB_SERVOCONTROL_init__(FB_SERVOCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  R_TRIG_init__(&data__->G_BALLAXISPOWERON, retain);
  F_TRIG_init__(&data__->G_BALLAXISPOWEROFF, retain);
  R_TRIG_init__(&data__->BDRIVEENABLEON_TRIGGER, retain);
  F_TRIG_init__(&data__->BDRIVEENABLEOFF_TRIGGER, retain);
  plc_init_member(data__->GENERALAXISNUM, 0, retain);
  FB_SERVOENABLECONTROL_init__(&data__->SERVOENABLECONTROL_X, retain);
  FB_SERVOENABLECONTROL_init__(&data__->SERVOENABLECONTROL_Y, retain);
  FB_SERVOENABLECONTROL_init__(&data__->SERVOENABLECONTROL_Y1, retain);
  // The body reaches the globals through these pointers, so a global added to the block has to be
  // bound here before the first scan.
  PLC_BIND_GLOBAL(G_BALLAXISPOWER, retain);
  PLC_BIND_GLOBAL(BDRIVEENABLE, retain);
  PLC_BIND_GLOBAL(G_BYAXISPOWERENABLE, retain);
  PLC_BIND_GLOBAL(G_BXAXISPOWERENABLE, retain);
  PLC_BIND_GLOBAL(G_BY1AXISPOWERENABLE, retain);
  PLC_BIND_GLOBAL(G_ZPOWERENABLE, retain);
  PLC_BIND_GLOBAL(G_BFLYCUTPOWERENABLE, retain);
  PLC_BIND_GLOBAL(G_BSWITCHAXIS_ENABLE, retain);
  PLC_BIND_GLOBAL(G_BSWINGAXIS_ENABLE, retain);
  PLC_BIND_GLOBAL(G_BFPOWERENABLE, retain);
  PLC_BIND_GLOBAL(G_NFAXISCONTROLTYPE, retain);
  PLC_BIND_GLOBAL(G_BPLCHARDWARERESETBUFFER, retain);
  PLC_BIND_GLOBAL(G_NISTATUSWORD_X, retain);
  PLC_BIND_GLOBAL(G_NISTATUSWORD_Y, retain);
  PLC_BIND_GLOBAL(G_NISTATUSWORD_Y1, retain);
  PLC_BIND_GLOBAL(G_NOCONTROLWORD_X, retain);
  PLC_BIND_GLOBAL(G_NOCONTROLWORD_Y, retain);
  PLC_BIND_GLOBAL(G_NOCONTROLWORD_Y1, retain);
  PLC_BIND_GLOBAL(G_BXAXISENABLESTATUS, retain);
  PLC_BIND_GLOBAL(G_BYAXISENABLESTATUS, retain);
  PLC_BIND_GLOBAL(G_BY1AXISENABLESTATUS, retain);
  PLC_BIND_GLOBAL(G_BXAXISSERVOWARNING, retain);
  PLC_BIND_GLOBAL(G_BYAXISSERVOWARNING, retain);
  PLC_BIND_GLOBAL(G_BY1AXISSERVOWARNING, retain);
  PLC_BIND_GLOBAL(G_BAXISPOWERENABLEARR, retain);
  PLC_BIND_GLOBAL(G_BAXISPOWEENABLENEGATIVEARR, retain);
  PLC_BIND_GLOBAL(G_BAXISPOWERENABLEPOSITIONARR, retain);
}

namespace {

// The power requests of every axis family, in the order the edges of BDRIVEENABLE set them.
void set_power_requests(FB_SERVOCONTROL* data__, bool on) {
  PLC_WRITE_GLOBAL(G_BYAXISPOWERENABLE, on);
  PLC_WRITE_GLOBAL(G_BXAXISPOWERENABLE, on);
  PLC_WRITE_GLOBAL(G_BY1AXISPOWERENABLE, on);
  PLC_WRITE_GLOBAL(G_ZPOWERENABLE, on);
  PLC_WRITE_GLOBAL(G_BFLYCUTPOWERENABLE, on);
  PLC_WRITE_GLOBAL(G_BSWITCHAXIS_ENABLE, on);
  PLC_WRITE_GLOBAL(G_BSWINGAXIS_ENABLE, on);
  // With any other control type the F request keeps its value on both edges.
  if (PLC_GLOBAL(G_NFAXISCONTROLTYPE) == 2) PLC_WRITE_GLOBAL(G_BFPOWERENABLE, on);
}

// One drive: inputs from its globals, one scan, outputs back to its globals.
void run_drive(FB_SERVOENABLECONTROL& drive, BOOL reset, BOOL enable, UDINT status, const __IEC_UDINT_p& control,
               IEC_BYTE control_flags, const __IEC_BOOL_p& enabled, IEC_BYTE enabled_flags, const __IEC_BOOL_p& warning,
               IEC_BYTE warning_flags) {
  // The inputs have to be in place before the body runs, so that the control word stored
  // afterwards answers the status word of this same scan.
  plc_set_member(drive.BDRIVERESET, reset);
  plc_set_member(drive.BENABLE, enable);
  plc_set_member(drive.NSTATUSWORD, status);
  FB_SERVOENABLECONTROL_body__(&drive);
  plc_guarded_store(control, control_flags, drive.NCONTROLWORD.value);
  plc_guarded_store(enabled, enabled_flags, drive.BAXISENABLESTATUS.value);
  plc_guarded_store(warning, warning_flags, drive.BDRIVEERROR.value);
}
// The axis name is pasted into the names of the globals, so RUN_DRIVE(X) reads G_BXAXISPOWERENABLE
// and G_NISTATUSWORD_X. It relies on data__ and a local named reset where it is used. The drive's
// fault bit ends up in the axis's SERVOWARNING global.
#define RUN_DRIVE(axis)                                                                           \
  run_drive(data__->SERVOENABLECONTROL_##axis, reset, PLC_GLOBAL(G_B##axis##AXISPOWERENABLE),        \
            PLC_GLOBAL(G_NISTATUSWORD_##axis), data__->G_NOCONTROLWORD_##axis,                       \
            __GET_GLOBALFLAGS_G_NOCONTROLWORD_##axis(), data__->G_B##axis##AXISENABLESTATUS,      \
            __GET_GLOBALFLAGS_G_B##axis##AXISENABLESTATUS(), data__->G_B##axis##AXISSERVOWARNING, \
            __GET_GLOBALFLAGS_G_B##axis##AXISSERVOWARNING())

}  // namespace

// The order carries a switch-on through in one scan: the power switch sets BDRIVEENABLE, its edge
// sets the requests, and the drives then see their own rising edge. Running the drives earlier
// would delay each of them by a scan.
void FB_SERVOCONTROL_body__(FB_SERVOCONTROL* data__) {
  if (!plc_block_runs(data__)) return;

  const bool all_power = PLC_GLOBAL(G_BALLAXISPOWER) != 0;
  // Written at the edges alone, so a value given to BDRIVEENABLE from elsewhere stands until the
  // switch changes, and its edges reach the requests just the same.
  if (plc_rtrig(data__->G_BALLAXISPOWERON, all_power)) PLC_WRITE_GLOBAL(BDRIVEENABLE, 1);
  if (plc_ftrig(data__->G_BALLAXISPOWEROFF, all_power)) PLC_WRITE_GLOBAL(BDRIVEENABLE, 0);

  // Only the edges reach the families: between them each axis may switch its own request.
  const bool drive_enable = PLC_GLOBAL(BDRIVEENABLE) != 0;
  if (plc_rtrig(data__->BDRIVEENABLEON_TRIGGER, drive_enable)) set_power_requests(data__, true);
  if (plc_ftrig(data__->BDRIVEENABLEOFF_TRIGGER, drive_enable)) set_power_requests(data__, false);

  const BOOL reset = PLC_GLOBAL(G_BPLCHARDWARERESETBUFFER);
  RUN_DRIVE(X);
  RUN_DRIVE(Y);
  RUN_DRIVE(Y1);

  // The general axes follow the drive enable on every scan.
  const BOOL enable = PLC_GLOBAL(BDRIVEENABLE);
  for (INT i = 0; i <= 10; ++i) {
    plc_set_member(data__->GENERALAXISNUM, i);
    const INT n = data__->GENERALAXISNUM.value;
    // The index comes from the member and not from the loop counter, so it is checked again before
    // it reaches the three tables of 11 entries.
    if (n < 0 || n > 10) continue;
    // Each table has its own write check, so one that may not be written does not hold up the
    // other two.
    if (PLC_MAY_WRITE(G_BAXISPOWERENABLEARR)) data__->G_BAXISPOWERENABLEARR.value->table[n] = enable;
    if (PLC_MAY_WRITE(G_BAXISPOWEENABLENEGATIVEARR)) data__->G_BAXISPOWEENABLENEGATIVEARR.value->table[n] = enable;
    if (PLC_MAY_WRITE(G_BAXISPOWERENABLEPOSITIONARR)) data__->G_BAXISPOWERENABLEPOSITIONARR.value->table[n] = enable;
  }
}
#undef RUN_DRIVE

void FB_AXISENABLEJUDGE_init__(FB_AXISENABLEJUDGE* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  TON_init__(&data__->TON_TIME, retain);
  plc_init_member(data__->BYHAVEPOWER, 0, retain);
  plc_init_member(data__->BXHAVEPOWER, 0, retain);
  plc_init_member(data__->BY1HAVEPOWER, 0, retain);
  plc_init_member(data__->BZHAVEPOWER, 0, retain);
  plc_init_member(data__->BFHAVEPOWER, 0, retain);
  plc_init_member(data__->NTEST1, 0, retain);
  plc_init_member(data__->NZDRIVERENABLE, 0, retain);
  PLC_BIND_GLOBAL(G_BALLAXISPOWER, retain);
  PLC_BIND_GLOBAL(G_BXAXISENABLESTATUS, retain);
  PLC_BIND_GLOBAL(G_BYAXISENABLESTATUS, retain);
  PLC_BIND_GLOBAL(G_BY1AXISENABLESTATUS, retain);
  PLC_BIND_GLOBAL(G_NFAXISCONTROLTYPE, retain);
  PLC_BIND_GLOBAL(G_NMACHINETYPE, retain);
  PLC_BIND_GLOBAL(G_BFLYCUTSLAVEAXISOPEN, retain);
  PLC_BIND_GLOBAL(G_BAXISOPEN, retain);
  PLC_BIND_GLOBAL(G_TABLE_MODLE, retain);
  PLC_BIND_GLOBAL(G_BSWINGAXISOPEN, retain);
  // The axis references have to be bound before the slot numbers are stored through them at the
  // end of this function.
  PLC_BIND_GLOBAL(AXIS_FLYCUTMASTER, retain);
  PLC_BIND_GLOBAL(G_BAXIS, retain);
  PLC_BIND_GLOBAL(G_SWINGAXIS, retain);
  PLC_BIND_GLOBAL(AXIS_Z, retain);
  PLC_BIND_GLOBAL(G_FAXIS, retain);
  PLC_BIND_GLOBAL(AXIS_FLYCUTSLAVE, retain);
  PLC_BIND_GLOBAL(G_SWITCHAXIS, retain);
  PLC_BIND_GLOBAL(AXIS_FLYCUTLOAD, retain);
  PLC_BIND_GLOBAL(G_ALARM, retain);
  // The NC axis slots of the watched axes, from the module parameters.
#define SET_NCADDR(name, parameter) \
  if (PLC_MAY_WRITE(name)) data__->name.value->NCADDR = parameter;
  SET_NCADDR(AXIS_FLYCUTMASTER, NA_Axis_FlyCutMaster)
  SET_NCADDR(G_BAXIS, NA_g_BAxis)
  SET_NCADDR(G_SWINGAXIS, NA_g_SwingAxis)
  SET_NCADDR(AXIS_Z, NA_Axis_Z)
  SET_NCADDR(G_FAXIS, NA_g_FAxis)
  SET_NCADDR(AXIS_FLYCUTSLAVE, NA_Axis_FlyCutSlave)
  SET_NCADDR(G_SWITCHAXIS, NA_g_SwitchAxis)
  SET_NCADDR(AXIS_FLYCUTLOAD, NA_Axis_FlyCutLoad)
#undef SET_NCADDR
}

namespace {

constexpr int32_t kAxisDisabled = 1;      // MC_AxisStates: disabled
constexpr int32_t kOperationEnabled = 4;  // drive state bit 2

// One row of the power check: the alarm number in its slot while the axis lacks power, else 0.
bool write_power_alarm(FB_AXISENABLEJUDGE* data__, int slot, INT number, bool alarm) {
  // A check that finds power back writes 0 and so clears its own alarm. The result tells whether
  // the axis has power and does not depend on whether the slot could be written.
  if (PLC_MAY_WRITE(G_ALARM)) data__->G_ALARM.value->ALARMARRAY[slot] = alarm ? number : 0;
  return !alarm;
}
// Looks at the axis state alone: an axis in any state other than disabled counts as having power.
bool disabled(const __IEC_AXIS_REF_p& axis) { return axis.value->NCTOPLC.AXISSTATE == kAxisDisabled; }

}  // namespace

void FB_AXISENABLEJUDGE_body__(FB_AXISENABLEJUDGE* data__) {
  FB_AXISENABLEJUDGE& b = *data__;
  if (!plc_block_runs(data__)) return;

  // Gives the drives 400 ms after power is requested before the first verdict. When the request
  // drops, the timer resets and the function returns early, leaving the alarm slots as the last
  // check wrote them.
  plc_run_ton(b.TON_TIME, PLC_GLOBAL(G_BALLAXISPOWER) != 0, kJudgePeriod);
  if (!b.TON_TIME.Q.value) return;
  // Without this reset the timer output would stay on and the check would run on every scan.
  plc_run_ton(b.TON_TIME, false);  // the check repeats about every 400 ms while power stays requested

  const bool power = PLC_GLOBAL(G_BALLAXISPOWER) != 0;
  // X, Y and Y1 are judged by the enable status that FB_SERVOCONTROL derives from their status
  // words. If Y is not enabled, slot 73 gets 786 and BYHAVEPOWER becomes 0.
  plc_set_member(b.BYHAVEPOWER, write_power_alarm(data__, 73, 786, !PLC_GLOBAL(G_BYAXISENABLESTATUS) && power));
  plc_set_member(b.BXHAVEPOWER, write_power_alarm(data__, 74, 787, !PLC_GLOBAL(G_BXAXISENABLESTATUS) && power));
  plc_set_member(b.BY1HAVEPOWER, write_power_alarm(data__, 75, 788, !PLC_GLOBAL(G_BY1AXISENABLESTATUS) && power));
  // With another control type neither slot 76 nor BFHAVEPOWER is touched.
  if (PLC_GLOBAL(G_NFAXISCONTROLTYPE) == 2)
    plc_set_member(b.BFHAVEPOWER, write_power_alarm(data__, 76, 790, disabled(b.G_FAXIS) && power));
  // Z is judged by its drive state and not by its axis state: a drive state of 6 has bit 2 set and
  // passes, while 3 gives 0 after the mask and raises 789.
  const int32_t z_drive = b.AXIS_Z.value->NCTOPLC.DRIVESTATE;
  plc_set_member(b.NTEST1, z_drive);
  plc_set_member(b.NZDRIVERENABLE, static_cast<DWORD>(z_drive) & kOperationEnabled);
  plc_set_member(b.BZHAVEPOWER,
                 write_power_alarm(data__, 77, 789, b.NZDRIVERENABLE.value != kOperationEnabled && power));
  // The machine type decides whether these slots are written at all. The open flags of the slave
  // and B axes work differently: they are part of the alarm condition, so an axis that is not open
  // has its slot set to 0.
  if (PLC_GLOBAL(G_NMACHINETYPE) == 1) {
    write_power_alarm(data__, 95, 809, disabled(b.AXIS_FLYCUTMASTER) && power);
    write_power_alarm(data__, 96, 810, PLC_GLOBAL(G_BFLYCUTSLAVEAXISOPEN) && disabled(b.AXIS_FLYCUTSLAVE) && power);
    write_power_alarm(data__, 97, 811, disabled(b.AXIS_FLYCUTLOAD) && power);
    write_power_alarm(data__, 195, 916, PLC_GLOBAL(G_BAXISOPEN) && disabled(b.G_BAXIS) && power);
  }
  // Here the option stands outside the call, so switching it off leaves slot 167 at its last
  // value; the swing axis below works the same way.
  if (PLC_GLOBAL(G_TABLE_MODLE) == 3) write_power_alarm(data__, 167, 888, disabled(b.G_SWITCHAXIS) && power);
  if (PLC_GLOBAL(G_BSWINGAXISOPEN)) write_power_alarm(data__, 175, 896, disabled(b.G_SWINGAXIS) && power);
  // None of the rows above uses slot 78; it is set to 0 on each check.
  if (PLC_MAY_WRITE(G_ALARM)) b.G_ALARM.value->ALARMARRAY[78] = 0;
}

void FB_SERVOMONITOR_init__(FB_SERVOMONITOR* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  PLC_BIND_GLOBAL(G_NDRIVERBRAND, retain);
  PLC_BIND_GLOBAL(G_NIDRIVERERRORY, retain);
  PLC_BIND_GLOBAL(G_NIDRIVERERRORX, retain);
  PLC_BIND_GLOBAL(G_NIDRIVERERRORY1, retain);
  PLC_BIND_GLOBAL(G_NIDRIVERERRORZ, retain);
  PLC_BIND_GLOBAL(G_NIDRIVERERRORF, retain);
  PLC_BIND_GLOBAL(G_NSERVOERRORY, retain);
  PLC_BIND_GLOBAL(G_NSERVOERRORX, retain);
  PLC_BIND_GLOBAL(G_NSERVOERRORY1, retain);
  PLC_BIND_GLOBAL(G_FIDRIVERVELCITY_Y, retain);
  PLC_BIND_GLOBAL(G_FIDRIVERVELCITY_X, retain);
  PLC_BIND_GLOBAL(G_FIDRIVERVELCITY_Y1, retain);
  PLC_BIND_GLOBAL(G_FSERVOVELCITY_Y, retain);
  PLC_BIND_GLOBAL(G_FSERVOVELCITY_X, retain);
  PLC_BIND_GLOBAL(G_FSERVOVELCITY_Y1, retain);
  PLC_BIND_GLOBAL(G_FIDRIVERTORQUE_Y, retain);
  PLC_BIND_GLOBAL(G_FIDRIVERTORQUE_X, retain);
  PLC_BIND_GLOBAL(G_FIDRIVERTORQUE_Y1, retain);
  PLC_BIND_GLOBAL(G_FSERVOTORQUE_Y, retain);
  PLC_BIND_GLOBAL(G_FSERVOTORQUE_X, retain);
  PLC_BIND_GLOBAL(G_FSERVOTORQUE_Y1, retain);
  PLC_BIND_GLOBAL(G_ALARM, retain);
}

void FB_SERVOMONITOR_body__(FB_SERVOMONITOR* data__) {
  if (!plc_block_runs(data__)) return;
  DT_ALARM& alarm = *data__->G_ALARM.value;
  // Guards the writes alone; the alarm slots are read for the error codes either way.
  const bool may_write_alarm = PLC_MAY_WRITE(G_ALARM);
  // A drive's error code stands while the drive's fault alarm stands.
#define MONITOR(axis, slot, element)                                                                    \
  PLC_WRITE_GLOBAL(G_NSERVOERROR##axis, alarm.ALARMARRAY[slot] != 0 ? PLC_GLOBAL(G_NIDRIVERERROR##axis) : UINT{0}); \
  if (may_write_alarm) alarm.DRIVERARRAY[element] = PLC_GLOBAL(G_NSERVOERROR##axis);                       \
  PLC_WRITE_GLOBAL(G_FSERVOTORQUE_##axis, static_cast<REAL>(PLC_GLOBAL(G_FIDRIVERTORQUE_##axis)));                  \
  PLC_WRITE_GLOBAL(G_FSERVOVELCITY_##axis, PLC_GLOBAL(G_FIDRIVERVELCITY_##axis));
  // With slot 11 at 0 the published Y error is 0, even if the drive still reports a code; with any
  // alarm number there, the code passes through. DRIVERARRAY is filled from the published value,
  // so it follows the same rule. Torque is converted from INT to REAL without scaling.
  MONITOR(Y, 11, 0)
  MONITOR(X, 12, 1)
  MONITOR(Y1, 13, 2)
#undef MONITOR
  if (may_write_alarm) {
    // The Z and F codes are copied as they come in, without waiting for an alarm slot.
    alarm.DRIVERARRAY[3] = PLC_GLOBAL(G_NIDRIVERERRORZ);
    alarm.DRIVERARRAY[4] = PLC_GLOBAL(G_NIDRIVERERRORF);
  }
}
