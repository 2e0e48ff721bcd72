// The CNC exchange record of segment 116, shared byte for byte with the task controller.
//
// The task controller publishes its axis, trajectory, motion and task status and its operator
// messages here; the PLC posts commands to it through the ring `userCmd`. The record keeps the 32-bit
// x86 layout (4-byte packing, fixed-width fields): every field keeps its offset and width, also
// those the PLC never touches, and the gaps between fields are part of the format.
//
// One writer per field: status blocks and message texts by the task controller, the ring entries
// and `write_number` by the PLC, `read_number` by the task controller, the message counters by the
// PLC, the message flags raised by the task controller and lowered by the PLC.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nc/NC_LayoutCheck.h"
#include "plc/interface/orvexinterface.h"

// ---- enumerations (4 bytes each) -------------------------------------------------------------

enum ORVEX_TRAJ_MODE_ENUM : int32_t {
  // The numbers are the wire format: the controller stores them as 32-bit integers, so an existing
  // value must not be renumbered. Numbering starts at 1, which leaves a zero-filled record without
  // a valid mode.
  ORVEX_TRAJ_MODE_FREE = 1,
  ORVEX_TRAJ_MODE_COORD = 2,
  ORVEX_TRAJ_MODE_TELEOP = 3,
};

enum ORVEX_TASK_MODE_ENUM : int32_t {
  // These values travel in both directions: they are published in `ambrelplc_task_state::mode` and
  // sent back as the parameter of `task_mode`. Changing a number would break the status and the
  // command together.
  ORVEX_TASK_MODE_MANUAL = 1,
  ORVEX_TASK_MODE_AUTO = 2,
  ORVEX_TASK_MODE_MDI = 3,
};

enum ORVEX_TASK_STATE_ENUM : int32_t {
  // Shared by the published `ambrelplc_task_state::state` and the `task_state` command. Estop and
  // estop reset are separate states from off and on, so a test for "not on" has to cover four
  // values, not just `ORVEX_TASK_STATE_OFF`.
  ORVEX_TASK_STATE_ESTOP = 1,
  ORVEX_TASK_STATE_ESTOP_RESET = 2,
  ORVEX_TASK_STATE_OFF = 3,
  ORVEX_TASK_STATE_ON = 4,
  ORVEX_TASK_STATE_RESET = 5,
};

enum ORVEX_TASK_EXEC_ENUM : int32_t {
  ORVEX_TASK_EXEC_ERROR = 1,
  ORVEX_TASK_EXEC_DONE = 2,
  ORVEX_TASK_EXEC_WAITING_FOR_MOTION = 3,
  ORVEX_TASK_EXEC_WAITING_FOR_MOTION_QUEUE = 4,
  ORVEX_TASK_EXEC_WAITING_FOR_IO = 5,
  // The numbering skips 6, so this entry needs its explicit 7. Dropping the initialiser would make
  // it 6 and shift the meaning of what the controller publishes.
  ORVEX_TASK_EXEC_WAITING_FOR_MOTION_AND_IO = 7,
  ORVEX_TASK_EXEC_WAITING_FOR_DELAY = 8,
  ORVEX_TASK_EXEC_WAITING_FOR_SYSTEM_CMD = 9,
  ORVEX_TASK_EXEC_WAITING_FOR_SPINDLE_ORIENTED = 10,
};

enum ORVEX_TASK_INTERP_ENUM : int32_t {
  ORVEX_TASK_INTERP_IDLE = 1,
  ORVEX_TASK_INTERP_READING = 2,
  ORVEX_TASK_INTERP_PAUSED = 3,
  ORVEX_TASK_INTERP_WAITING = 4,
};

// Kind of the newest operator message; 0 means none.
enum ORVEX_ERROR_TYPE_ENUM : int32_t {
  ORVEX_OPERATOR_ERROR_MSG = 1,
  ORVEX_OPERATOR_TEXT_MSG = 2,
  ORVEX_OPERATOR_DISPLAY_MSG = 3,
  ORVEX_ERROR_MSG = 4,
  ORVEX_TEXT_MSG = 5,
  ORVEX_DISPLAY_MSG = 6,
};

// Units of the running program, as the task controller numbers them (the PLC does not read it).
enum ORVEX_CANON_UNITS : int32_t {};

// Sizes `axisState`, so it fixes where everything behind the axes lies: 9 records of 240 bytes put
// `trajState` at 2160. Raising the count moves the rest of the segment.
constexpr int ORVEX_AXES = 9;              // axis status records
// With one entry kept free, at most 99 commands can be pending. The count also fixes the place of
// `cncError`, which follows directly behind the ring.
constexpr int ORVEX_CMD_RING_ENTRIES = 100;  // entries of the command ring
// The odd length is part of the format: texts that follow one another are not padded, and the next
// 4-byte field is. If the terminator is stored too, 254 characters remain for the text.
constexpr int ORVEX_TEXT_BYTES = 255;        // file names, commands and message texts

#pragma pack(push, 4)

// ---- status published by the task controller ---------------------------------------------------

struct orvex_pmcartesian {
  double x, y, z;
};

// Nine doubles, 72 bytes without gaps. With 4-byte packing a pose may start at an offset that is
// not a multiple of 8, as `g5x_offset` does at 548, so code that needs 8-byte alignment should
// work on a copy.
struct orvex_pose {
  orvex_pmcartesian tran;
  double a, b, c;
  double u, v, w;
};

// Echo of the command a status block last worked on.
struct ambrelplc_rcs_state {
  // Six 4-byte fields put `source_file` at 24, and its 64 bytes end the block at 88. The block is
  // embedded in the axis, trajectory and motion status, so a change of its size moves the fields
  // behind it in all three.
  int32_t command_type;
  int32_t echo_serial_number;
  int32_t status;
  int32_t state;
  int32_t line;
  int32_t source_line;
  char source_file[64];
};

// One axis record of 240 bytes, repeated nine times in `ambrelplc_motion_state`. As the records
// form an array, a size change is multiplied: 4 bytes more per axis would push the trajectory
// status back by 36.
struct ambrelplc_axis_state {
  int32_t axis;
  // One byte at offset 4, followed by three unused bytes, because `units` has to start at a
  // multiple of 4 and so lies at 8.
  unsigned char axisType;
  double units;
  double backlash;
  double minPositionLimit;
  double maxPositionLimit;
  double minFerror;
  double maxFerror;
  double ferrorCurrent;
  double ferrorHighMark;
  double output;  // commanded position
  double input;   // feedback position
  double velocity;
  // Ten one-byte flags fill offsets 96 to 105. They are `unsigned char`, not `bool`, so a byte
  // other than 0 or 1 can be read without undefined behaviour; test them for non-zero rather than
  // for 1.
  unsigned char inpos;
  unsigned char homing;
  unsigned char homed;
  unsigned char fault;
  unsigned char enabled;
  unsigned char minSoftLimit;
  unsigned char maxSoftLimit;
  unsigned char minHardLimit;
  unsigned char maxHardLimit;
  unsigned char overrideLimits;
  // Lies at 108, after two unused bytes behind the flags. With natural 8-byte alignment it would
  // move to 112, taking the drive and gantry status behind it along.
  double pipe_foconcentricitydiff;
  int32_t drive_enable_status;  // 0: the axis drive is not enabled
  int32_t drive_error_status;
  int32_t drive_error_id;
  int32_t gantry_enable_status;
  int32_t gantry_error_status;
  int32_t gantry_error_id;
  double gantryAxisJointError;
  int32_t gantryAxisError;
  ambrelplc_rcs_state rcsState;
};

// Trajectory status, 604 bytes. The size is a multiple of 4 but not of 8, so without the packing
// it would grow to 608 and displace the spindle status behind it.
struct ambrelplc_traj_state {
  double linearUnits;
  double angularUnits;
  double cycleTime;
  int32_t axes;
  int32_t axis_mask;
  ORVEX_TRAJ_MODE_ENUM mode;
  // Two flags at 36 and 37, then two unused bytes before `queue` at 40. A further one-byte flag
  // fits in that gap without moving a field, whereas a 4-byte one does not.
  bool enabled;
  bool inpos;
  int32_t queue;
  int32_t activeQueue;
  bool queueFull;
  int32_t id;
  int32_t n_number;
  bool paused;
  double scale;
  double rapid_scale;
  double spindle_scale;
  // Three poses follow one another at 88, 160 and 232, 72 bytes apart. They have the same type, so
  // swapping two of them by mistake would pass both the compiler and the size check; only the
  // offset checks notice it.
  orvex_pose position;
  orvex_pose actualPosition;
  orvex_pose pos_cmd;
  double velocity;
  double acceleration;
  double maxVelocity;
  double maxAcceleration;
  orvex_pose probedPosition;
  bool probe_tripped;
  bool probing;
  int32_t probeval;
  int32_t kinematics_type;
  int32_t motion_type;
  double distance_to_go;
  orvex_pose dtg;
  double current_vel;
  // Four flags fill 512 to 515 exactly, so `rcsState` follows at 516 without a gap. A fifth flag
  // here would push it to 520.
  bool feed_override_enabled;
  bool spindle_override_enabled;
  bool adaptive_feed_enabled;
  bool feed_hold_enabled;
  ambrelplc_rcs_state rcsState;
};

// One double and six 4-byte integers, 32 bytes without gaps. The states are full integers here,
// unlike the one-byte flags of the axis and trajectory records.
struct ambrelplc_spindle_state {
  double speed;
  int32_t direction;
  int32_t brake;
  int32_t increasing;
  int32_t enabled;
  int32_t orient_state;
  int32_t orient_fault;
};

// Motion half of the status, 4472 bytes. The nine axis records come first, so axis `i` starts at
// `240 * i` from the beginning of the segment as well.
struct ambrelplc_motion_state {
  ambrelplc_axis_state axisState[ORVEX_AXES];
  ambrelplc_traj_state trajState;
  ambrelplc_spindle_state spindleState;
  ambrelplc_rcs_state rcsState;
  // Counts separately from the heartbeat of `ambrelplc_task_state`, so motion and task can be
  // watched independently. It is unsigned, so a comparison of two readings stays well defined when
  // the value wraps to 0.
  uint32_t heartbeat;
  // Each digital channel takes a whole 4-byte integer, not a bit: 64 channels are 256 bytes, so
  // channel 10 of the inputs lies at 2888 + 40 = 2928. Valid indices are 0 to 63.
  int32_t synch_di[64];
  int32_t synch_do[64];
  double analog_input[64];
  double analog_output[64];
  int32_t debug;
  int32_t lookbackend;
  int32_t regression_resume;
  int32_t m_runing;
  int32_t mcode_pause;
  // Follows five integers and starts at 4444, which is not a multiple of 8. This is one of the
  // places where the 4-byte packing decides the layout; natural alignment would leave a gap and
  // move it to 4448.
  double filterTime;
  double acc;
  double acc_time;
  int32_t autoBreakPointFlag;
};

// Task half of the status, 940 bytes, starting at 4472 in the segment. `mode`, `state`,
// `execState` and `interpState` are separate fields, so a reader that combines them may see them
// change one after the other.
struct ambrelplc_task_state {
  uint32_t heartbeat;
  ORVEX_TASK_MODE_ENUM mode;
  ORVEX_TASK_STATE_ENUM state;
  ORVEX_TASK_EXEC_ENUM execState;
  ORVEX_TASK_INTERP_ENUM interpState;
  int32_t motionLine;
  int32_t currentLine;
  int32_t readLine;
  bool optional_stop_state;
  bool block_delete_state;
  bool input_timeout;
  // Starts at the odd offset 35, directly behind the three flags. `command` follows at 35 + 255 =
  // 290 and ends at 545, and three unused bytes then bring `g5x_offset` to 548.
  char file[ORVEX_TEXT_BYTES];
  char command[ORVEX_TEXT_BYTES];
  orvex_pose g5x_offset;
  // Stored behind its offset here, but in front of it in the command record `traj_g5x`. The two
  // must therefore be copied field by field, not as one block.
  int32_t g5x_index;
  orvex_pose g92_offset;
  double rotation_xy;
  orvex_pose toolOffset;
  int32_t activeGCodes[16];
  int32_t activeMCodes[10];
  double activeSettings[3];
  ORVEX_CANON_UNITS programUnits;
  int32_t interpreter_errcode;
  int32_t task_paused;
  double delayLeft;
  int32_t queueMDIcommands;
  // A reader has to stop after 8 bytes. Treated as an ordinary C string, a full 8-character text
  // would run on into `allAxisEnable`, the next byte in the record.
  char CNC_Version[8];  // text, not always terminated
  // The last field, one byte at 936. Three unused bytes round the record up to 940, which keeps
  // the ring behind it at a multiple of 4.
  bool allAxisEnable;
};

struct ambrelplc_cnc_state_t {
  ambrelplc_motion_state motionState;
  ambrelplc_task_state taskState;
};

// ---- command parameters: one member of the union per kind of command ---------------------------

// Commands that name an axis only.
struct axis_enable { int32_t axis; };
// These records have the same shape, a single axis number at offset 0. Nothing in the parameters
// tells enabling from disabling or homing, so `cmd_type` alone decides what the entry does.
struct axis_disable { int32_t axis; };
struct axis_home { int32_t axis; };
struct axis_home_flag { int32_t axis; };
struct axis_unhome { int32_t axis; };
struct axis_abort { int32_t axis; };
struct axis_halt { int32_t axis; };
struct axis_override_limits { int32_t axis; };

struct axis_jog { int32_t axis; double jog_vel; };
// With 4-byte packing the doubles follow the axis number directly, at 4 and 12, and the record has
// 20 bytes. Natural alignment would put them at 8 and 16, and the controller would read the wrong
// bytes.
struct axis_incr_jog { int32_t axis; double incr; double jog_vel; };
struct axis_abs_jog { int32_t axis; double pos; double jog_vel; };

// Axis settings of one real value.
struct axis_jog_accel { int32_t axis; double accel; };
// This record and its neighbours share one layout: the axis number at 0 and a double at 4, 12
// bytes in all. A value put into the wrong one of these members still arrives intact, but one
// written as an integer does not.
struct axis_g00_vel { int32_t axis; double vel; };
struct axis_g00_acc { int32_t axis; double acc; };
struct axis_g00_jerk_up { int32_t axis; double jerk_up; };
struct axis_g00_jerk_down { int32_t axis; double jerk_down; };
struct axis_max_vel { int32_t axis; double max_vel; };
struct axis_default_vel { int32_t axis; double default_vel; };
struct axis_max_accel { int32_t axis; double max_acc; };
struct axis_default_accel { int32_t axis; double default_acc; };
struct axis_default_dec { int32_t axis; double default_dec; };
struct axis_max_acctime { int32_t axis; double acc_time; };
struct axis_maxJerk1 { int32_t axis; double jerk1; };
struct axis_maxJerk2 { int32_t axis; double jerk2; };
struct axis_maxJerk3 { int32_t axis; double jerk3; };
struct axis_maxJerk4 { int32_t axis; double jerk4; };
struct axis_pause_accel { int32_t axis; double pause_acc; };
struct axis_pauseJerk { int32_t axis; double pause_jerk; };
struct axis_jog_vel { int32_t axis; double jog_vel; };
// The direction is a double like the other values of this group, not an integer or a flag, so it
// has to be assigned as a real number.
struct axis_jog_def { int32_t axis; double direction; };
struct axis_backlash { int32_t axis; double backlash; };
struct axis_backlash_cycles { int32_t axis; double backlash_cycles; };
struct axis_limit_trigger { int32_t axis; double high_trigger; };
struct axis_ferror { int32_t axis; double ferror; };
struct axis_min_ferror { int32_t axis; double min_ferror; };
struct axis_max_position_limit { int32_t axis; double max_pos_limit; };
struct axis_min_position_limit { int32_t axis; double min_pos_limit; };
struct axis_second_max_posLimit { int32_t axis; double sec_max_pos_limit; };
struct axis_second_min_posLimit { int32_t axis; double sec_min_pos_limit; };

struct axis_softlimit_enable { int32_t axis; int32_t enable; };
// The exception among the axis records: it holds no axis number. Its value lies at offset 0, where
// the others keep `axis`, so code that reads the axis generically from the first integer must
// leave this record out.
struct axis_enable_vel_s { int32_t val; };

// The most extensive axis command: one integer, five doubles and nine integers, 4 + 40 + 36 = 80
// bytes. The settings are sent together, so a sender has to fill them all; a field left out
// carries whatever the ring entry held before.
struct axis_homing_params {
  int32_t axis;
  double home;
  double offset;
  double home_final_vel;
  double search_vel;
  double latch_vel;
  int32_t use_index;
  int32_t ignore_limits;
  int32_t home_signal;
  int32_t is_shared;
  int32_t home_absolute_encoder;
  int32_t home_sequence;
  int32_t volatile_home;
  int32_t locking_indexer;
  int32_t high_level_trigger;
};

// Three integers put the following double at 12, and the record ends at 20. It names one axis and
// carries the switch, the direction and the following error limit for it in one command.
struct axis_gantry_params {
  int32_t axis;
  int32_t enable_gantry;
  int32_t direction_gantry;
  double ferror_gantry;
};

// The text ends at 4 + 255 = 259, so one unused byte precedes `type` at 260. The record has 264
// bytes.
struct axis_load_comp { int32_t axis; char file[ORVEX_TEXT_BYTES]; int32_t type; };

// Trajectory settings of one real value.
struct traj_angle_tolerance { double angle_tolerance; };
// A switch stored as a double, while `axis_enable_vel_s` stores an integer. Writing the integer 1
// into these bytes would be read as a number close to zero, not as 1.0, so the two must not be
// interchanged.
struct traj_enable_vel_s { double enable_vel_s; };
struct traj_small_circle_limitEnable { double small_circle_limitEnable; };
struct traj_small_arc_limitEnable { double small_arc_limitEnable; };
struct traj_filtertime { double filter_time; };
struct traj_radius_range1 { double radius_range1; };
struct traj_radius_range2 { double radius_range2; };
struct traj_radius_range3 { double radius_range3; };
struct traj_radius_range4 { double radius_range4; };
struct traj_arc_range1 { double arc_range1; };
struct traj_arc_range2 { double arc_range2; };
struct traj_arc_range3 { double arc_range3; };
struct traj_arc_range4 { double arc_range4; };
struct traj_small_circle_velLimit1 { double vel_limit1; };
struct traj_small_circle_velLimit2 { double vel_limit2; };
struct traj_small_circle_velLimit3 { double vel_limit3; };
struct traj_small_circle_velLimit4 { double vel_limit4; };
struct traj_small_circle_accLimit1 { double acc_limit1; };
struct traj_small_circle_accLimit2 { double acc_limit2; };
struct traj_small_circle_accLimit3 { double acc_limit3; };
struct traj_small_circle_accLimit4 { double acc_limit4; };
struct traj_small_circle_jerkLimit1 { double jerk_limit1; };
struct traj_small_circle_jerkLimit2 { double jerk_limit2; };
struct traj_small_circle_jerkLimit3 { double jerk_limit3; };
struct traj_small_circle_jerkLimit4 { double jerk_limit4; };
struct traj_small_arc_velLimit1 { double vel_limit1; };
struct traj_small_arc_velLimit2 { double vel_limit2; };
struct traj_small_arc_velLimit3 { double vel_limit3; };
struct traj_small_arc_velLimit4 { double vel_limit4; };
struct traj_small_arc_accLimit1 { double acc_limit1; };
struct traj_small_arc_accLimit2 { double acc_limit2; };
struct traj_small_arc_accLimit3 { double acc_limit3; };
struct traj_small_arc_accLimit4 { double acc_limit4; };
struct traj_small_arc_jerkLimit1 { double jerk_limit1; };
struct traj_small_arc_jerkLimit2 { double jerk_limit2; };
struct traj_small_arc_jerkLimit3 { double jerk_limit3; };
struct traj_small_arc_jerkLimit4 { double jerk_limit4; };
struct traj_blend_velocity_limit { double blend_vel; };
struct traj_pipe_module { double module; };
struct traj_pipe_circle_radius { double circle_radius; };
struct traj_pipe_square_length { double square_length; };
struct traj_pipe_square_width { double square_width; };
struct traj_pipe_square_radius { double square_radius; };
struct traj_pipe_runway_length { double runway_length; };
struct traj_pipe_runway_width { double runway_width; };
struct traj_pipe_runway_radius { double runway_radius; };
struct traj_pipe_ellipse_majoraxis { double majoraxis; };
struct traj_pipe_ellipse_minoraxis { double minoraxis; };
struct traj_scale { double scale; };
struct traj_rapid_scale { double rapid_scale; };
struct traj_max_vel { double max_vel; };
struct traj_spindle_scale { double scale; };
struct traj_accel { double acceleration; };
struct traj_delay { double delay; };
struct traj_rotation { double rotation; };
struct traj_corner_vel_coefficient { double coefficient; };
struct traj_circle_vel_coefficient { double circle_vel_coefficient; };
struct traj_contour_err_value { double contour_err; };
struct task_send_regression_distance { double distance; };
struct task_lookback_distance { double distance; };
struct spindle_wait_orient_complete { double timeout; };

struct traj_vel { double velocity; double ini_maxvel; };
// The condition comes first and the double follows directly at 4, giving 12 bytes.
struct traj_term_cond { int32_t cond; double tolerance; };
// The flag comes last, at offset 8; three unused bytes behind it make the size 12.
struct traj_spindlesync { double feed_per_revolution; bool velocity_mode; };
struct traj_offset { orvex_pose offset; };
struct traj_g92 { orvex_pose origin; };
struct traj_teleop_vector { orvex_pose vector; };
// The index precedes the pose, which therefore starts at 4; 4 + 72 gives 76 bytes.
struct traj_g5x { int32_t g5x_index; orvex_pose origin; };

// Settings of one 4-byte value.
struct traj_rtcp_enable { int32_t enable; };
struct traj_n_number { int32_t n_number; };
// Not a 0/1 switch in spite of the field name: storing 1 for "on" selects `ORVEX_TRAJ_MODE_FREE`,
// while teleop is 3.
struct traj_teleop_enable { int32_t enable; };  // an ORVEX_TRAJ_MODE_ENUM value
struct traj_jog_limit_enable { int32_t enable; };
struct traj_nurbs_curve_enable { int32_t nurbs_curve_enable; };
struct task_plan_run { int32_t line; };
struct task_send_regression { int32_t enable; };
struct task_fixed_distance_lookback { int32_t enable; };
struct task_drive_enable { int32_t drive_enable; };
struct set_debug { int32_t debug; };
struct tool_number { int32_t tool; };
struct plc_definedCmd { uint32_t command_num; };
struct task_state { ORVEX_TASK_STATE_ENUM state; };
struct task_mode { ORVEX_TASK_MODE_ENUM mode; };

// Settings of one byte.
struct traj_pipe_blend_vel { bool enable; };
// These records use a single byte of the 904-byte parameter area. Assigning that byte leaves the
// rest as it was, so leftovers of an earlier command may remain behind it; they do not belong to
// this command.
struct traj_fo_enable { unsigned char mode; };
struct traj_fh_enable { unsigned char mode; };
struct traj_so_enable { unsigned char mode; };
struct motion_adaptive { unsigned char status; };
struct task_optional_stop { bool state; };
struct task_plan_block_delete { bool state; };

struct task_plan_open { char file[ORVEX_TEXT_BYTES]; };
struct task_plan_execute { char command[ORVEX_TEXT_BYTES]; };
struct tool_load_tool_table { char file[ORVEX_TEXT_BYTES]; };

struct task_look_back { int32_t mode; double lookback_vel; };
// Three integers, then the timeout as a double at 12, 20 bytes in all.
struct aux_input_wait { int32_t index; int32_t input_type; int32_t wait_type; double timeout; };
// Two one-byte fields at 0 and 1, then two unused bytes before `start` at 4. An index held in one
// byte cannot exceed 255, and the 64 published analog channels fit in it.
struct motion_aout { unsigned char index; unsigned char now; double start; double end; };
// The digital counterpart packs its four fields into 4 bytes. `start` and `end` are single bytes
// at 2 and 3 here, not doubles as in `motion_aout`, so the two records cannot stand in for each
// other.
struct motion_dout { unsigned char index; unsigned char now; unsigned char start; unsigned char end; };
struct spindle_speed { double speed; double factor; double xoffset; };
struct spindle_on { double speed; double factor; double xoffset; };
struct spindle_orient { double orientation; int32_t mode; };
struct tool_prepare { int32_t pocket; int32_t tool; };
// Three integers and three doubles bring the pose to 12 + 24 = 36, and the record ends at 108. The
// tool number comes second here, after the pocket, as it does in `tool_prepare`.
struct tool_Offset {
  int32_t pocket;
  int32_t toolno;
  int32_t orientation;
  double diameter;
  double front_angle;
  double back_angle;
  orvex_pose offset;
};
// A length and 900 bytes of data, 904 in all. This is, with `io_plugin_call`, the largest member
// of the union, so the size of `call` sets the size of an entry of the ring.
struct exec_plugin_call { int32_t len; char call[900]; };
struct io_plugin_call { int32_t len; char call[900]; };
struct operator_Error { int32_t id; char error[ORVEX_TEXT_BYTES]; };
struct operator_Text { int32_t id; char text[ORVEX_TEXT_BYTES]; };
struct operator_Display { int32_t id; char display[ORVEX_TEXT_BYTES]; };
// This text has 256 bytes rather than `ORVEX_TEXT_BYTES`, so a copy should take its limit from the
// field itself, with `sizeof`, instead of from the constant.
struct system_cmd { char cmd_string[256]; };
// The index is an integer but the six numbers behind it are doubles, starting at 4 and ending at
// 52. Whole numbers therefore have to be converted on assignment, not copied bytewise.
struct m_user_command {
  int32_t index;
  double o_number;
  double p_number;
  double q_number;
  double r_number;
  double s_number;
  double t_number;
};

// The members overlap at offset 0, so an entry carries the parameters of one command at a time,
// and the one to use follows from `cmd_type`. Its members are plain data without constructors; one
// with a constructor would take away the default constructor of the union and of the records that
// hold it. A new member may be up to 904 bytes long without changing the layout.
union ambrelplc_cmd_para {
  axis_enable axisEnable;
  axis_disable axisDisable;
  axis_home axisHome;
  axis_home_flag axisHomeFlag;
  axis_unhome axisUnhome;
  axis_abort axisAbort;
  axis_halt axisHalt;
  axis_override_limits overrideLimit;
  axis_jog axisJog;
  axis_incr_jog axisIncrJog;
  axis_abs_jog axisAbsJog;
  axis_jog_accel axisJogAcc;
  axis_g00_vel axisG00Vel;
  axis_g00_acc axisG00Acc;
  axis_g00_jerk_up g00JerkUp;
  axis_g00_jerk_down g00JerkDown;
  axis_max_vel axisMaxVel;
  axis_default_vel axisDefaultVel;
  axis_max_accel axisMaxAcc;
  axis_default_accel axisDefaultAcc;
  axis_default_dec axisDefaultDec;
  axis_max_acctime maxAccTime;
  axis_maxJerk1 axisMaxJerk1;
  axis_maxJerk2 axisMaxJerk2;
  axis_maxJerk3 axisMaxJerk3;
  axis_maxJerk4 axisMaxJerk4;
  axis_pause_accel axisPauseAcc;
  axis_pauseJerk axisPauseJerk;
  axis_jog_vel axisJogVel;
  axis_jog_def axisJogDef;
  axis_backlash axisBacklash;
  axis_backlash_cycles backlashCycles;
  axis_limit_trigger limitTrigger;
  axis_ferror axisFerror;
  axis_min_ferror minFerror;
  axis_max_position_limit maxPosLimit;
  axis_min_position_limit minPosLimit;
  axis_second_max_posLimit secMaxPosLimit;
  axis_second_min_posLimit secMinPosLimit;
  axis_softlimit_enable softLimitEnable;
  axis_enable_vel_s axisEnableVelS;
  axis_homing_params homingParams;
  axis_gantry_params gantryParams;
  axis_load_comp loadComp;
  traj_angle_tolerance angleTolerance;
  traj_enable_vel_s enableVelS;
  traj_small_circle_limitEnable smallCircleLimit;
  traj_small_arc_limitEnable smallArcLimit;
  traj_filtertime trajFilterTime;
  traj_radius_range1 radiusRange1;
  traj_radius_range2 radiusRange2;
  traj_radius_range3 radiusRange3;
  traj_radius_range4 radiusRange4;
  traj_arc_range1 arcRange1;
  traj_arc_range2 arcRange2;
  traj_arc_range3 arcRange3;
  traj_arc_range4 arcRange4;
  traj_small_circle_velLimit1 circleVelLimit1;
  traj_small_circle_velLimit2 circleVelLimit2;
  traj_small_circle_velLimit3 circleVelLimit3;
  traj_small_circle_velLimit4 circleVelLimit4;
  traj_small_circle_accLimit1 circleAccLimit1;
  traj_small_circle_accLimit2 circleAccLimit2;
  traj_small_circle_accLimit3 circleAccLimit3;
  traj_small_circle_accLimit4 circleAccLimit4;
  traj_small_circle_jerkLimit1 circleJerkLimit1;
  traj_small_circle_jerkLimit2 circleJerkLimit2;
  traj_small_circle_jerkLimit3 circleJerkLimit3;
  traj_small_circle_jerkLimit4 circleJerkLimit4;
  traj_small_arc_velLimit1 arcVelLimit1;
  traj_small_arc_velLimit2 arcVelLimit2;
  traj_small_arc_velLimit3 arcVelLimit3;
  traj_small_arc_velLimit4 arcVelLimit4;
  traj_small_arc_accLimit1 arcAccLimit1;
  traj_small_arc_accLimit2 arcAccLimit2;
  traj_small_arc_accLimit3 arcAccLimit3;
  traj_small_arc_accLimit4 arcAccLimit4;
  traj_small_arc_jerkLimit1 arcJerkLimit1;
  traj_small_arc_jerkLimit2 arcJerkLimit2;
  traj_small_arc_jerkLimit3 arcJerkLimit3;
  traj_small_arc_jerkLimit4 arcJerkLimit4;
  traj_blend_velocity_limit blendVelocityLimit;
  traj_pipe_module pipeModule;
  traj_pipe_circle_radius pipeCircleRadius;
  traj_pipe_square_length pipeSquareLength;
  traj_pipe_square_width pipeSquareWidth;
  traj_pipe_square_radius pipeSquareRadius;
  traj_pipe_runway_length runwayLength;
  traj_pipe_runway_width runwayWidth;
  traj_pipe_runway_radius runwayRadius;
  traj_pipe_ellipse_majoraxis ellipseMajorAxis;
  traj_pipe_ellipse_minoraxis ellipseMinorAxis;
  traj_scale trajScale;
  traj_rapid_scale rapidScale;
  traj_max_vel trajMaxVel;
  traj_spindle_scale spindleScale;
  traj_accel trajAccel;
  traj_delay trajDelay;
  traj_rotation trajRotation;
  traj_corner_vel_coefficient cornerVelCoeff;
  traj_circle_vel_coefficient circleVelCoeff;
  traj_contour_err_value contourErrValue;
  task_send_regression_distance regressionDis;
  task_lookback_distance lookbackDis;
  spindle_wait_orient_complete spindleWait;
  traj_vel trajVelocity;
  traj_term_cond termCond;
  traj_spindlesync spindleSync;
  traj_offset trajOffset;
  traj_g92 trajG92;
  traj_teleop_vector teleopVector;
  traj_g5x trajG5X;
  traj_rtcp_enable rtcpEnable;
  traj_n_number nNumber;
  traj_teleop_enable teleopEnable;
  traj_jog_limit_enable jogLimitEnable;
  traj_nurbs_curve_enable nurbsCurveEnable;
  task_plan_run planRun;
  task_send_regression sendRegression;
  task_fixed_distance_lookback fixedLookbackDis;
  task_drive_enable driveEnable;
  set_debug setDebug;
  tool_number toolNumber;
  plc_definedCmd plcDefinedCmd;
  task_state taskState;
  task_mode taskMode;
  traj_pipe_blend_vel pipeBlendVel;
  traj_fo_enable foEnable;
  traj_fh_enable fhEnable;
  traj_so_enable soEnable;
  motion_adaptive motionAdaptive;
  task_optional_stop optionalStop;
  task_plan_block_delete planBlockDelete;
  task_plan_open planOpen;
  task_plan_execute planExecute;
  tool_load_tool_table toolLoadTable;
  task_look_back lookback;
  aux_input_wait inputWait;
  motion_aout motionAout;
  motion_dout motionDout;
  spindle_speed spindleSpeed;
  spindle_on spindleOn;
  spindle_orient spindleOrient;
  tool_prepare toolPrepare;
  tool_Offset toolOffset;
  exec_plugin_call execPluginCall;
  io_plugin_call ioPluginCall;
  operator_Error operatorError;
  operator_Text operatorText;
  operator_Display operatorDisplay;
  system_cmd systemCmd;
  m_user_command MUserCommand;
};

// One command: its code (the task controller's message type number) and its parameters.
struct ambrelplc_cmd_msg {
  // Lies outside the union, so it can be read before it is known which parameters follow. With its
  // 4 bytes an entry has 4 + 904 = 908 bytes.
  int32_t cmd_type;
  ambrelplc_cmd_para cmd_para;
};

// The command ring. `write_number` is the entry the PLC wrote last, `read_number` the entry the
// task controller took last; the ring is empty when they are equal and one entry always stays free.
struct ambrelplc_user_cmd_t {
  // Both numbers are indices from 0 to 99, not running totals, and wrap from 99 to 0. Example:
  // with `write_number` 99 and `read_number` 0, the next entry would be 0; taking it would make
  // the numbers equal and a full ring look empty, so the ring counts as full. An entry has to be
  // complete before `write_number` names it, because from then on the controller may take it.
  int32_t write_number;
  int32_t read_number;
  // Entry `i` starts at `8 + 908 * i` within the ring. An index of 100 would already address
  // `cncError`, so a number taken from shared memory should be checked before it is used here.
  ambrelplc_cmd_msg cmd_msg[ORVEX_CMD_RING_ENTRIES];
};

// The newest operator message of each kind, with its handshake: the task controller writes the text
// and `error_type`, then raises the kind's flag; the PLC takes the text, steps the kind's counter
// and lowers the flag.
struct ambrelplc_cnc_error_t {
  // One field for the newest message of any kind, while texts, flags and counters exist per kind.
  // When two kinds arrive shortly after one another, it names the later one, so the flags show
  // which texts are waiting.
  ORVEX_ERROR_TYPE_ENUM error_type;
  int32_t errorID;
  int32_t textID;
  int32_t displayID;
  // Each flag is a separate byte, so one kind can be acknowledged without touching the other two.
  // The order matters: lowering the flag before the text is taken would let the controller
  // overwrite it during the copy.
  bool errorFlag;
  bool textFlag;
  bool displayFlag;
  // Starts at 19, directly behind the flags. The three texts of 255 bytes follow at 19, 274 and
  // 529 and end at 784, a multiple of 4, so the record needs no filling at its end.
  char operator_error_str[ORVEX_TEXT_BYTES];
  char operator_text_str[ORVEX_TEXT_BYTES];
  char operator_display_str[ORVEX_TEXT_BYTES];
};

// The whole segment: 5412 bytes of status, 90808 of ring and 784 of messages make 97004. A change
// of size in one part shifts the parts behind it, so both sides have to be built with the same
// record.
struct ambrelplc_cnc_data_t {
  ambrelplc_cnc_state_t cncState;
  ambrelplc_user_cmd_t userCmd;
  ambrelplc_cnc_error_t cncError;
};

#pragma pack(pop)

// ---- layout of the segment ----------------------------------------------------------------------

NC_SIZE(orvex_pose, 72);
// 6 * 4 + 64 = 88.
NC_SIZE(ambrelplc_rcs_state, 88);
NC_LAYOUT(ambrelplc_rcs_state, source_file, 24);

NC_SIZE(ambrelplc_axis_state, 240);
NC_LAYOUT(ambrelplc_axis_state, axisType, 4);
// Pins the three-byte gap behind `axisType`; without it the doubles would start at 5.
NC_LAYOUT(ambrelplc_axis_state, units, 8);
NC_LAYOUT(ambrelplc_axis_state, output, 72);
NC_LAYOUT(ambrelplc_axis_state, input, 80);
NC_LAYOUT(ambrelplc_axis_state, velocity, 88);
NC_LAYOUT(ambrelplc_axis_state, inpos, 96);
NC_LAYOUT(ambrelplc_axis_state, homing, 97);
NC_LAYOUT(ambrelplc_axis_state, homed, 98);
NC_LAYOUT(ambrelplc_axis_state, enabled, 100);
NC_LAYOUT(ambrelplc_axis_state, overrideLimits, 105);
NC_LAYOUT(ambrelplc_axis_state, pipe_foconcentricitydiff, 108);
NC_LAYOUT(ambrelplc_axis_state, drive_enable_status, 116);
NC_LAYOUT(ambrelplc_axis_state, gantry_error_id, 136);
NC_LAYOUT(ambrelplc_axis_state, gantryAxisJointError, 140);
NC_LAYOUT(ambrelplc_axis_state, gantryAxisError, 148);
// The echo block ends the axis record: 152 + 88 = 240, the distance from one axis to the next.
NC_LAYOUT(ambrelplc_axis_state, rcsState, 152);

NC_SIZE(ambrelplc_traj_state, 604);
NC_LAYOUT(ambrelplc_traj_state, mode, 32);
NC_LAYOUT(ambrelplc_traj_state, enabled, 36);
NC_LAYOUT(ambrelplc_traj_state, inpos, 37);
NC_LAYOUT(ambrelplc_traj_state, queue, 40);
NC_LAYOUT(ambrelplc_traj_state, queueFull, 48);
NC_LAYOUT(ambrelplc_traj_state, id, 52);
NC_LAYOUT(ambrelplc_traj_state, paused, 60);
// Three unused bytes follow the flag at 60, so the scales start at 64.
NC_LAYOUT(ambrelplc_traj_state, scale, 64);
NC_LAYOUT(ambrelplc_traj_state, position, 88);
NC_LAYOUT(ambrelplc_traj_state, actualPosition, 160);
NC_LAYOUT(ambrelplc_traj_state, pos_cmd, 232);
NC_LAYOUT(ambrelplc_traj_state, velocity, 304);
NC_LAYOUT(ambrelplc_traj_state, maxAcceleration, 328);
NC_LAYOUT(ambrelplc_traj_state, probedPosition, 336);
NC_LAYOUT(ambrelplc_traj_state, probe_tripped, 408);
NC_LAYOUT(ambrelplc_traj_state, probing, 409);
NC_LAYOUT(ambrelplc_traj_state, probeval, 412);
NC_LAYOUT(ambrelplc_traj_state, motion_type, 420);
NC_LAYOUT(ambrelplc_traj_state, distance_to_go, 424);
NC_LAYOUT(ambrelplc_traj_state, dtg, 432);
NC_LAYOUT(ambrelplc_traj_state, current_vel, 504);
NC_LAYOUT(ambrelplc_traj_state, feed_override_enabled, 512);
NC_LAYOUT(ambrelplc_traj_state, feed_hold_enabled, 515);
NC_LAYOUT(ambrelplc_traj_state, rcsState, 516);

NC_SIZE(ambrelplc_spindle_state, 32);
NC_LAYOUT(ambrelplc_spindle_state, orient_fault, 28);

NC_SIZE(ambrelplc_motion_state, 4472);
// 9 axes * 240 bytes = 2160. The checks below continue the sum: 2160 + 604 = 2764 and 2764 + 32 =
// 2796.
NC_LAYOUT(ambrelplc_motion_state, trajState, 2160);
NC_LAYOUT(ambrelplc_motion_state, spindleState, 2764);
NC_LAYOUT(ambrelplc_motion_state, rcsState, 2796);
NC_LAYOUT(ambrelplc_motion_state, heartbeat, 2884);
NC_LAYOUT(ambrelplc_motion_state, synch_di, 2888);
NC_LAYOUT(ambrelplc_motion_state, synch_do, 3144);
// 3144 + 64 * 4 = 3400. From here a channel takes 8 bytes, so the analog outputs follow 512 bytes
// later, at 3912.
NC_LAYOUT(ambrelplc_motion_state, analog_input, 3400);
NC_LAYOUT(ambrelplc_motion_state, analog_output, 3912);
NC_LAYOUT(ambrelplc_motion_state, debug, 4424);
NC_LAYOUT(ambrelplc_motion_state, lookbackend, 4428);
NC_LAYOUT(ambrelplc_motion_state, regression_resume, 4432);
NC_LAYOUT(ambrelplc_motion_state, m_runing, 4436);
NC_LAYOUT(ambrelplc_motion_state, mcode_pause, 4440);
NC_LAYOUT(ambrelplc_motion_state, filterTime, 4444);
NC_LAYOUT(ambrelplc_motion_state, acc, 4452);
NC_LAYOUT(ambrelplc_motion_state, acc_time, 4460);
NC_LAYOUT(ambrelplc_motion_state, autoBreakPointFlag, 4468);

NC_SIZE(ambrelplc_task_state, 940);
NC_LAYOUT(ambrelplc_task_state, mode, 4);
NC_LAYOUT(ambrelplc_task_state, state, 8);
NC_LAYOUT(ambrelplc_task_state, execState, 12);
NC_LAYOUT(ambrelplc_task_state, interpState, 16);
NC_LAYOUT(ambrelplc_task_state, motionLine, 20);
NC_LAYOUT(ambrelplc_task_state, readLine, 28);
NC_LAYOUT(ambrelplc_task_state, optional_stop_state, 32);
NC_LAYOUT(ambrelplc_task_state, input_timeout, 34);
NC_LAYOUT(ambrelplc_task_state, file, 35);
NC_LAYOUT(ambrelplc_task_state, command, 290);
// The command text ends at 545, and the next multiple of 4 is 548.
NC_LAYOUT(ambrelplc_task_state, g5x_offset, 548);
NC_LAYOUT(ambrelplc_task_state, g5x_index, 620);
NC_LAYOUT(ambrelplc_task_state, g92_offset, 624);
NC_LAYOUT(ambrelplc_task_state, rotation_xy, 696);
NC_LAYOUT(ambrelplc_task_state, toolOffset, 704);
NC_LAYOUT(ambrelplc_task_state, activeGCodes, 776);
NC_LAYOUT(ambrelplc_task_state, activeMCodes, 840);
NC_LAYOUT(ambrelplc_task_state, activeSettings, 880);
NC_LAYOUT(ambrelplc_task_state, programUnits, 904);
NC_LAYOUT(ambrelplc_task_state, interpreter_errcode, 908);
NC_LAYOUT(ambrelplc_task_state, task_paused, 912);
NC_LAYOUT(ambrelplc_task_state, delayLeft, 916);
NC_LAYOUT(ambrelplc_task_state, queueMDIcommands, 924);
NC_LAYOUT(ambrelplc_task_state, CNC_Version, 928);
NC_LAYOUT(ambrelplc_task_state, allAxisEnable, 936);

NC_SIZE(ambrelplc_cnc_state_t, 5412);
NC_LAYOUT(ambrelplc_cnc_state_t, taskState, 4472);

// Parameter records: sizes, and every field that does not follow at once after its predecessor.
NC_SIZE(axis_jog, 12);
NC_SIZE(axis_incr_jog, 20);
NC_LAYOUT(axis_incr_jog, jog_vel, 12);
NC_SIZE(axis_abs_jog, 20);
NC_LAYOUT(axis_abs_jog, jog_vel, 12);
NC_SIZE(axis_backlash, 12);
NC_SIZE(axis_softlimit_enable, 8);
NC_SIZE(axis_homing_params, 80);
NC_LAYOUT(axis_homing_params, home, 4);
NC_LAYOUT(axis_homing_params, offset, 12);
NC_LAYOUT(axis_homing_params, home_final_vel, 20);
NC_LAYOUT(axis_homing_params, search_vel, 28);
NC_LAYOUT(axis_homing_params, latch_vel, 36);
NC_LAYOUT(axis_homing_params, use_index, 44);
NC_LAYOUT(axis_homing_params, ignore_limits, 48);
NC_LAYOUT(axis_homing_params, home_signal, 52);
NC_LAYOUT(axis_homing_params, is_shared, 56);
NC_LAYOUT(axis_homing_params, home_absolute_encoder, 60);
NC_LAYOUT(axis_homing_params, home_sequence, 64);
NC_LAYOUT(axis_homing_params, volatile_home, 68);
NC_LAYOUT(axis_homing_params, locking_indexer, 72);
NC_LAYOUT(axis_homing_params, high_level_trigger, 76);
NC_SIZE(axis_gantry_params, 20);
NC_LAYOUT(axis_gantry_params, direction_gantry, 8);
NC_LAYOUT(axis_gantry_params, ferror_gantry, 12);
// 4 + 255 + 1 unused byte + 4 = 264.
NC_SIZE(axis_load_comp, 264);
NC_LAYOUT(axis_load_comp, type, 260);
NC_SIZE(traj_vel, 16);
NC_SIZE(traj_term_cond, 12);
NC_LAYOUT(traj_term_cond, tolerance, 4);
NC_SIZE(traj_spindlesync, 12);
NC_SIZE(traj_teleop_vector, 72);
NC_SIZE(traj_g5x, 76);
NC_LAYOUT(traj_g5x, origin, 4);
NC_SIZE(task_look_back, 12);
NC_SIZE(aux_input_wait, 20);
NC_LAYOUT(aux_input_wait, timeout, 12);
NC_SIZE(motion_aout, 20);
NC_LAYOUT(motion_aout, now, 1);
NC_LAYOUT(motion_aout, start, 4);
NC_LAYOUT(motion_aout, end, 12);
NC_SIZE(motion_dout, 4);
NC_LAYOUT(motion_dout, start, 2);
NC_LAYOUT(motion_dout, end, 3);
NC_SIZE(spindle_on, 24);
NC_SIZE(spindle_orient, 12);
NC_SIZE(tool_Offset, 108);
NC_LAYOUT(tool_Offset, diameter, 12);
NC_LAYOUT(tool_Offset, offset, 36);
NC_SIZE(exec_plugin_call, 904);
NC_SIZE(operator_Error, 260);
NC_SIZE(system_cmd, 256);
NC_SIZE(m_user_command, 52);
NC_LAYOUT(m_user_command, t_number, 44);

// The largest member decides: 4 + 900 = 904. If this check fails after a member was added, the new
// member is too long and would change the spacing of the ring entries.
NC_SIZE(ambrelplc_cmd_para, 904);
NC_SIZE(ambrelplc_cmd_msg, 908);
NC_LAYOUT(ambrelplc_cmd_msg, cmd_para, 4);
// Two indices and 100 entries: 8 + 100 * 908 = 90808.
NC_SIZE(ambrelplc_user_cmd_t, 90808);
NC_LAYOUT(ambrelplc_user_cmd_t, read_number, 4);
NC_LAYOUT(ambrelplc_user_cmd_t, cmd_msg, 8);

NC_SIZE(ambrelplc_cnc_error_t, 784);
NC_LAYOUT(ambrelplc_cnc_error_t, errorID, 4);
NC_LAYOUT(ambrelplc_cnc_error_t, textID, 8);
NC_LAYOUT(ambrelplc_cnc_error_t, displayID, 12);
NC_LAYOUT(ambrelplc_cnc_error_t, errorFlag, 16);
NC_LAYOUT(ambrelplc_cnc_error_t, textFlag, 17);
NC_LAYOUT(ambrelplc_cnc_error_t, displayFlag, 18);
NC_LAYOUT(ambrelplc_cnc_error_t, operator_error_str, 19);
NC_LAYOUT(ambrelplc_cnc_error_t, operator_text_str, 274);
NC_LAYOUT(ambrelplc_cnc_error_t, operator_display_str, 529);

NC_SIZE(ambrelplc_cnc_data_t, 97004);
// An exact comparison, not an upper bound: a record that became smaller is rejected as well. The
// constant and the record can therefore only be changed together.
static_assert(sizeof(ambrelplc_cnc_data_t) == CNC_EXCHANGE_SHMEM_BYTES, "segment 116 holds the record");
NC_LAYOUT(ambrelplc_cnc_data_t, userCmd, 5412);
NC_LAYOUT(ambrelplc_cnc_data_t, userCmd.cmd_msg, 5420);
// The last entry starts at 5420 + 89892 = 95312 and ends at 96220, exactly where `cncError`
// begins. This checks the spacing across the whole array, not just its start.
NC_LAYOUT(ambrelplc_cnc_data_t, userCmd.cmd_msg[99], 5420 + 908 * 99);
NC_LAYOUT(ambrelplc_cnc_data_t, cncError, 96220);
// 1920 + 116 = 2036, for the last of the nine axes. No base is added because the axis array lies
// at the very start of the segment.
NC_LAYOUT(ambrelplc_cnc_data_t, cncState.motionState.axisState[8].drive_enable_status, 240 * 8 + 116);
// Offsets from here on are counted from the start of the segment: 4472 bytes of motion status plus
// the offset within the task status, here 4. `file`, for instance, gives 4472 + 35 = 4507.
NC_LAYOUT(ambrelplc_cnc_data_t, cncState.taskState.mode, 4476);
NC_LAYOUT(ambrelplc_cnc_data_t, cncState.taskState.state, 4480);
NC_LAYOUT(ambrelplc_cnc_data_t, cncState.taskState.interpState, 4488);
NC_LAYOUT(ambrelplc_cnc_data_t, cncState.taskState.file, 4507);
NC_LAYOUT(ambrelplc_cnc_data_t, cncState.taskState.CNC_Version, 5400);
// 4472 + 936 = 5408. This byte and the three unused ones behind it end the status at 5412, where
// `userCmd` begins.
NC_LAYOUT(ambrelplc_cnc_data_t, cncState.taskState.allAxisEnable, 5408);
