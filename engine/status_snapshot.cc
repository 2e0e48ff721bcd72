/*
 * Translates the controller's nested status record into its Thrift counterpart, one assignment per
 * field. copyStatusSnapshot at the end splits the work between copyTask and copyMotion, and
 * copyMotion hands on to copyTraj and, axis by axis, to copyAxis. The small helpers at the top
 * convert enumerations, flags, bytes, texts and poses on the way. Nothing is kept between calls,
 * and a target field that is not assigned here keeps what the caller had in it. Fields are
 * assigned directly rather than through Thrift's setters, so no __isset bit changes; a field made
 * optional in the interface would need its bit set as well to be sent.
 */
#include "engine/status_snapshot.hh"

#include <cstring>
#include <map>
#include <string>

using namespace EngineThrift::Interface;

namespace {

// A value that is a member of the RPC enumeration E (listed in `members`) is stored; any other
// value leaves `field` as it was.
template <class E>
void copyMember(int32_t value, const std::map<int, const char*>& members, typename E::type& field) {
  // The check comes before the cast, so `field` never holds a number without a name in the table.
  // E appears only inside E::type, from which a compiler cannot deduce it, so every call has to
  // name the enumeration.
  if (members.count(value)) field = static_cast<typename E::type>(value);
}

// A flag as the byte in the record says: any byte other than 0 is set.
bool flag(const bool& b) {
  // Reading a bool whose byte is neither 0 nor 1 is undefined, so the byte is copied out and
  // compared as a number: a stored 2 gives true. The parameter is a reference for the same reason,
  // since passing by value would already read the bool.
  unsigned char byte;
  std::memcpy(&byte, &b, 1);
  return byte != 0;
}

// The byte, bit for bit.
int8_t byteOf(uint8_t b) { return static_cast<int8_t>(b); }

// N is deduced from the array itself, so the bound follows the declaration and a plain pointer
// does not compile. An array filled to its last character needs no NUL: eight characters in a
// char[8] give a string of eight, and a leading NUL gives an empty one.
template <std::size_t N>
std::string text(const char (&chars)[N]) {
  return std::string(chars, strnlen(chars, N));
}

// Both sides keep x, y and z in the nested `tran` and the other six coordinates directly in the
// pose.
void copyPose(const EmcPose& p, Th_EmcPose& out) {
  out.tran.x = p.tran.x;
  out.tran.y = p.tran.y;
  out.tran.z = p.tran.z;
  out.a = p.a;
  out.b = p.b;
  out.c = p.c;
  out.u = p.u;
  out.v = p.v;
  out.w = p.w;
}

// Element k-1 of an array into field `name`k, for k = 1 ... N.
#define SNAP_1_TO_3(F) F(1) F(2) F(3)
// Each list extends a shorter one by calling F once per number. F has to be a macro that brings
// its own semicolon, and the numbers have to be literals, because they are pasted into field
// names; a run-time loop could not do that.
#define SNAP_1_TO_10(F) SNAP_1_TO_3(F) F(4) F(5) F(6) F(7) F(8) F(9) F(10)
#define SNAP_1_TO_16(F) SNAP_1_TO_10(F) F(11) F(12) F(13) F(14) F(15) F(16)
#define SNAP_17_TO_32(F) F(17) F(18) F(19) F(20) F(21) F(22) F(23) F(24) F(25) F(26) F(27) F(28) F(29) F(30) F(31) F(32)
#define SNAP_33_TO_48(F) F(33) F(34) F(35) F(36) F(37) F(38) F(39) F(40) F(41) F(42) F(43) F(44) F(45) F(46) F(47) F(48)
#define SNAP_49_TO_64(F) F(49) F(50) F(51) F(52) F(53) F(54) F(55) F(56) F(57) F(58) F(59) F(60) F(61) F(62) F(63) F(64)
// F is handed down as a bare macro name and expands only where a number in parentheses follows it.
#define SNAP_1_TO_64(F) SNAP_1_TO_16(F) SNAP_17_TO_32(F) SNAP_33_TO_48(F) SNAP_49_TO_64(F)

void copyTask(const EMC_TASK_STAT& t, Th_EMC_TASK_STAT& out) {
  // The enumeration and its table must be paired by hand. The compiler checks the enumeration
  // against the field, but all the tables have the same type, so a table of another enumeration
  // would compile and filter by the wrong members.
  copyMember<Th_EMC_TASK_MODE_ENUM>(t.mode, _Th_EMC_TASK_MODE_ENUM_VALUES_TO_NAMES, out.mode);
  copyMember<Th_EMC_TASK_STATE_ENUM>(t.state, _Th_EMC_TASK_STATE_ENUM_VALUES_TO_NAMES, out.state);
  copyMember<Th_EMC_TASK_EXEC_ENUM>(t.execState, _Th_EMC_TASK_EXEC_ENUM_VALUES_TO_NAMES, out.execState);
  copyMember<Th_EMC_TASK_INTERP_ENUM>(t.interpState, _Th_EMC_TASK_INTERP_ENUM_VALUES_TO_NAMES, out.interpState);
  out.motionLine = t.motionLine;
  out.currentLine = t.currentLine;
  out.readLine = t.readLine;
  out.optional_stop_state = flag(t.optional_stop_state);
  out.block_delete_state = flag(t.block_delete_state);
  out.input_timeout = flag(t.input_timeout);
  out.file = text(t.file);
  out.command = text(t.command);
  copyPose(t.g5x_offset, out.g5x_offset);
  out.g5x_index = t.g5x_index;
  copyPose(t.g92_offset, out.g92_offset);
  out.rotation_xy = t.rotation_xy;
  copyPose(t.toolOffset, out.toolOffset);
// These macros use the `t` and `out` of the enclosing function. SNAP_GCODE(16) becomes
// activeGCode16 = activeGCodes[15], so the source array needs at least as many elements as the
// list has numbers.
#define SNAP_GCODE(k) out.activeGCodes.activeGCode##k = t.activeGCodes[k - 1];
#define SNAP_MCODE(k) out.activeMCodes.activeMCode##k = t.activeMCodes[k - 1];
#define SNAP_SETTING(k) out.activeSettings.activeSetting##k = t.activeSettings[k - 1];
  // The lists fix how many elements are copied: 16 G codes, 10 M codes and 3 settings. If one of
  // the arrays grows, the extra elements are left out without a compile error until the list and
  // the record grow too.
  SNAP_1_TO_16(SNAP_GCODE)
  SNAP_1_TO_10(SNAP_MCODE)
  SNAP_1_TO_3(SNAP_SETTING)
  out.programUnits = t.programUnits;
  out.interpreter_errcode = t.interpreter_errcode;
  out.task_paused = t.task_paused;
  out.delayLeft = t.delayLeft;
  out.queuedMDIcommands = t.queuedMDIcommands;
  out.CNC_Version = text(t.CNC_Version);
  out.lookback_mode = t.lookback_mode;
  out.spare1 = t.spare1;
  out.spare2 = t.spare2;
  out.spare3 = t.spare3;
  out.spare4 = t.spare4;
  out.spare5 = t.spare5;
  out.spare6 = t.spare6;
  out.spare7 = t.spare7;
  out.spare8 = t.spare8;
  out.running = flag(t.running);
  out.spare9 = flag(t.spare9);
  out.spare10 = flag(t.spare10);
  out.spare11 = flag(t.spare11);
  out.spare12 = flag(t.spare12);
  out.spare13 = flag(t.spare13);
  out.spare14 = flag(t.spare14);
  out.spare15 = flag(t.spare15);
  out.spare16 = flag(t.spare16);
}

void copyTraj(const EMC_TRAJ_STAT& t, Th_EMC_TRAJ_STAT& out) {
  out.linearUnits = t.linearUnits;
  out.angularUnits = t.angularUnits;
  out.cycleTime = t.cycleTime;
  out.axes = t.axes;
  out.axis_mask = t.axis_mask;
  // A mode outside the enumeration leaves out.mode untouched, while the rest of the trajectory is
  // still copied.
  copyMember<Th_EMC_TRAJ_MODE_ENUM>(t.mode, _Th_EMC_TRAJ_MODE_ENUM_VALUES_TO_NAMES, out.mode);
  out.enabled = flag(t.enabled);
  out.inpos = flag(t.inpos);
  out.queue = t.queue;
  out.activeQueue = t.activeQueue;
  out.queueFull = flag(t.queueFull);
  out.id = t.id;
  out.n_number = t.n_number;
  out.paused = flag(t.paused);
  out.scale = t.scale;
  out.rapid_scale = t.rapid_scale;
  out.spindle_scale = t.spindle_scale;
  copyPose(t.position, out.position);
  copyPose(t.actualPosition, out.actualPosition);
  out.velocity = t.velocity;
  out.acceleration = t.acceleration;
  out.maxVelocity = t.maxVelocity;
  out.maxAcceleration = t.maxAcceleration;
  copyPose(t.probedPosition, out.probedPosition);
  out.probe_tripped = flag(t.probe_tripped);
  out.probing = flag(t.probing);
  out.probeval = t.probeval;
  out.kinematics_type = t.kinematics_type;
  out.motion_type = t.motion_type;
  out.distance_to_go = t.distance_to_go;
  copyPose(t.dtg, out.dtg);
  out.current_vel = t.current_vel;
  out.feed_override_enabled = flag(t.feed_override_enabled);
  out.spindle_override_enabled = flag(t.spindle_override_enabled);
  out.adaptive_feed_enabled = flag(t.adaptive_feed_enabled);
  out.feed_hold_enabled = flag(t.feed_hold_enabled);
  copyPose(t.pos_cmd, out.pos_cmd);
  out.progress_all = t.progress_all;
}

void copyAxis(const EMC_AXIS_STAT& a, Th_EMC_AXIS_STAT& out) {
  // The axis bytes go through byteOf, not flag, so their value survives instead of shrinking to
  // true or false: 200 arrives as -56.
  out.axisType = byteOf(a.axisType);
  out.units = a.units;
  out.backlash = a.backlash;
  out.minPositionLimit = a.minPositionLimit;
  out.maxPositionLimit = a.maxPositionLimit;
  out.maxFerror = a.maxFerror;
  out.minFerror = a.minFerror;
  out.ferrorCurrent = a.ferrorCurrent;
  out.ferrorHighMark = a.ferrorHighMark;
  out.output = a.output;
  out.input = a.input;
  out.velocity = a.velocity;
  // A set flag may arrive as any nonzero number, for instance 255 as -1, so a reader has to
  // compare with 0 and not test for a positive value.
  out.inpos = byteOf(a.inpos);
  out.homing = byteOf(a.homing);
  out.homed = byteOf(a.homed);
  out.fault = byteOf(a.fault);
  out.enabled = byteOf(a.enabled);
  out.minSoftLimit = byteOf(a.minSoftLimit);
  out.maxSoftLimit = byteOf(a.maxSoftLimit);
  out.minHardLimit = byteOf(a.minHardLimit);
  out.maxHardLimit = byteOf(a.maxHardLimit);
  out.overrideLimits = byteOf(a.overrideLimits);
  out.pipe_foconcentricitydiff = a.pipe_foconcentricitydiff;
  out.drive_enable_status = a.drive_enable_status;
  out.drive_error_status = a.drive_error_status;
  out.drive_error_id = a.drive_error_id;
  out.gantry_enable_status = a.gantry_enable_status;
  out.gantry_error_status = a.gantry_error_status;
  out.gantry_error_id = a.gantry_error_id;
  out.GantryAxisjointError = a.GantryAxisjointError;
  out.GantryAxisError = a.GantryAxisError;
  out.delaycal_state = a.delaycal_state;
  out.lag_delaytime = a.period_delay;
}

void copyMotion(const EMC_MOTION_STAT& m, Th_EMC_MOTION_STAT& out) {
  copyTraj(m.traj, out.traj);
  // The record has nine separately named axis fields, and this table makes them reachable by
  // index. Its order is the mapping, element 0 to axis1 and element 8 to axis9; two swapped
  // entries would still compile.
  Th_EMC_AXIS_STAT* axes[] = {&out.axis.axis1, &out.axis.axis2, &out.axis.axis3, &out.axis.axis4, &out.axis.axis5,
                              &out.axis.axis6, &out.axis.axis7, &out.axis.axis8, &out.axis.axis9};
  // The loop below takes its bound from the table alone. Should the number of axes in the status
  // change, the build stops here, rather than the loop reading past m.axis or leaving an axis out.
  static_assert(sizeof axes / sizeof axes[0] == sizeof m.axis / sizeof m.axis[0], "one field per axis");
  for (std::size_t i = 0; i < sizeof axes / sizeof axes[0]; ++i) copyAxis(m.axis[i], *axes[i]);

  out.spindle.speed = m.spindle.speed;
  out.spindle.direction = m.spindle.direction;
  out.spindle.brake = m.spindle.brake;
  out.spindle.increasing = m.spindle.increasing;
  out.spindle.enabled = m.spindle.enabled;
  out.spindle.orient_state = m.spindle.orient_state;
  out.spindle.orient_fault = m.spindle.orient_fault;
// As in copyTask, k counts from 1 and the array from 0, so SNAP_DI(64) reads synch_di[63]. These
// macros depend on the local names `m` and `out`.
#define SNAP_DI(k) out.synch_dis.synch_di##k = m.synch_di[k - 1];
#define SNAP_DO(k) out.synch_dos.synch_do##k = m.synch_do[k - 1];
#define SNAP_AI(k) out.analog_inputs.analog_input##k = m.analog_input[k - 1];
#define SNAP_AO(k) out.analog_outputs.analog_output##k = m.analog_output[k - 1];
  SNAP_1_TO_64(SNAP_DI)
  SNAP_1_TO_64(SNAP_DO)
  SNAP_1_TO_64(SNAP_AI)
  SNAP_1_TO_64(SNAP_AO)
  out.debug = m.debug;
  out.lookbackend = m.lookbackend;
  out.regression_resume = m.regression_resume;
  out.autoBreakPointFlag = m.autoBreakPointFlag;
}

}  // namespace

// The only function here with external linkage. The two parts write to separate members, so their
// order is free. `status` is read in place without a lock; it must not change during the call, or
// the snapshot would mix old and new values.
void copyStatusSnapshot(const EMC_STAT& status, Th_EMC_STAT& out) {
  copyTask(status.task, out.task);
  copyMotion(status.motion, out.motion);
}
