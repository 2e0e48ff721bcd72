// The PLC's view of the task controller: axis and channel references that PLC code owns, refreshed
// from the CNC exchange record on each call of a mirror, and the three rings of operator message
// numbers.
//
// The mirrors read the status blocks only; the message handshake also steps the message counters and
// lowers the message flags of the record. Every function answers -1 and writes nothing while the
// exchange segment is not attached.
#pragma once

#include <cstdint>

#include "plc/interface/orvex_cnc_data.h"

constexpr int ORVEX_ERROR_MSG_ENTRIES = 100;  // entries of each message ring

#pragma pack(push, 4)

// A CNC axis as PLC code sees it. The caller sets `orvexAddr`, the task controller's axis number.
struct orvex_Axis_Ref {
  int32_t axisAddr;   // set by orvexUpdateAxis to the axis number it mirrored
  int32_t orvexAddr;  // the task controller's axis number, 0..8
  int32_t status;     // status of the axis's command echo
  double axisPosCmd;  // commanded position
  double axisPosFb;   // feedback position
  double velocity;
  unsigned char homing;
  unsigned char homed;
  unsigned char enabled;
};

// The rest of one axis record, by the same names.
struct orvex_axis_stat {
  unsigned char axisType;
  double units;
  double backlash;
  double minPositionLimit;
  double maxPositionLimit;
  double minFerror;
  double maxFerror;
  double ferrorCurrent;
  double ferrorHighMark;
  unsigned char inpos;
  unsigned char fault;
  unsigned char minSoftLimit;
  unsigned char maxSoftLimit;
  unsigned char minHardLimit;
  unsigned char maxHardLimit;
  unsigned char overrideLimits;
  double pipe_foconcentricitydiff;
  int32_t drive_enable_status;
  int32_t drive_error_status;
  int32_t drive_error_id;
  int32_t gantry_enable_status;
  int32_t gantry_error_status;
  int32_t gantry_error_id;
  double gantryAxisJointError;
  int32_t gantryAxisError;
};

// One row of the message rings: a message number of each kind.
struct orvex_error_msg {
  int32_t error;
  int32_t text;
  int32_t display;
};

// The CNC channel as PLC code sees it: trajectory, motion and task status, and the message rings.
struct orvex_Channel_Ref {
  int32_t channelAddr;
  int32_t orvexAddr;  // the task controller's channel number, set by the caller

  // trajectory
  double linearUnits;
  double angularUnits;
  double cycleTime;
  int32_t axes;
  int32_t axis_mask;
  ORVEX_TRAJ_MODE_ENUM trajMode;
  bool enabled;
  bool inpos;
  int32_t id;
  int32_t n_number;
  bool paused;
  double scale;
  double rapid_scale;
  double spindle_scale;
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

  // motion
  int32_t synch_di[64];
  int32_t synch_do[64];
  double analog_input[64];
  double analog_output[64];
  int32_t debug;
  int32_t lookbackend;
  int32_t regression_resume;
  int32_t m_runing;
  int32_t mcode_pause;
  double filterTime;
  double acc;
  double acc_time;
  int32_t autoBreakPointFlag;

  // task
  ORVEX_TASK_MODE_ENUM mode;
  ORVEX_TASK_STATE_ENUM state;
  ORVEX_TASK_INTERP_ENUM interpState;
  int32_t motionLine;
  int32_t currentLine;
  int32_t readLine;
  char file[ORVEX_TEXT_BYTES];  // always terminated
  orvex_pose g5x_offset;
  int32_t g5x_index;
  orvex_pose g92_offset;
  double rotation_xy;
  orvex_pose toolOffset;
  int32_t activeGCodes[16];
  int32_t activeMCodes[10];
  double activeSettings[3];
  char ORVEX_Version[8];  // as the task controller wrote it: terminated only when shorter than 8
  bool allAxisEnable;

  // message numbers: the error ring is the column `error` written at `errorID`, and so on
  orvex_error_msg errorMsg[ORVEX_ERROR_MSG_ENTRIES];
};

#pragma pack(pop)

// Raised by orvexTaskAbort after it posted the abort; the next orvexUpdateError empties the three
// message rings and lowers it.
extern bool clearErrorMsg;

// The message number of an operator message "[nnnn]...", plus d for "[nnnn]x[d]"; 0 when the text
// does not carry a number in that place.
int getCncErrorId(const char* error);

// Takes at most one operator message, of the kind `error_type` names, into `Stat`'s ring of that
// kind. 0, or -1 when the exchange segment is not attached.
int orvexUpdateError(orvex_Channel_Ref* Stat);

// Mirrors axis `AxisRef->orvexAddr` into both records. 0, or -1 (nothing written) for an axis number
// outside 0..8 or without the exchange segment.
int orvexUpdateAxis(orvex_axis_stat* Stat, orvex_Axis_Ref* AxisRef);

// Mirrors the trajectory, motion and task status into `Stat`; the message rings are left as they are.
// 0, or -1 (nothing written) without the exchange segment.
int orvexUpdateChannel(orvex_Channel_Ref* Stat);
