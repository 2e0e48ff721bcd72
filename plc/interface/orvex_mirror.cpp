/*
 * Copies CNC status out of a shared exchange record into structures owned by PLC code, and turns
 * operator message texts into numbers stored in rings. The three update functions fetch the record
 * pointer anew on every call, so they can be called before it exists and simply start working
 * later. Axis and channel updates are one-way field copies that need no particular order between
 * them. The message update is a handshake that takes one text per call, parses its number and then
 * releases the slot. It also consumes the global clear request, which is the only state kept here
 * between calls.
 */
#include "plc/interface/orvex_mirror.h"

#include <cstring>

bool clearErrorMsg = false;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Copies a text field of `from_size` bytes that need not be terminated into `to`, keeping at most
// `to_size - 1` characters when `terminate` is set, and zero-fills the rest of `to`.
void copyText(char* to, std::size_t to_size, const char* from, std::size_t from_size, bool terminate) {
  // The source may fill its field without a terminator, so the length scan is bounded by the field
  // size.
  std::size_t n = strnlen(from, from_size);
  // With an 8-byte target and 8 characters of source, this keeps 7 and leaves room for the
  // terminator; without `terminate` all 8 stay and no zero follows them.
  if (terminate && n > to_size - 1) n = to_size - 1;
  // Keeps the copy inside `to` when the source field is larger, and stops `to_size - n` below from
  // wrapping to a huge count.
  if (n > to_size) n = to_size;
  std::memcpy(to, from, n);
  std::memset(to + n, 0, to_size - n);
}


}  // namespace

// Works on a local ten-byte copy, so the fixed positions can be tested in any order whatever the
// length of the text. Null or malformed text gives 0, the same value as a cleared ring entry.
int getCncErrorId(const char* error) {
  if (error == nullptr) return 0;
  // Bytes 0..9 of the text; past its terminator every byte reads as the terminator, so a short
  // text never reaches into what an earlier, longer message left behind.
  char b[10];
  bool ended = false;
  for (int i = 0; i < 10; ++i) {
    b[i] = ended ? '\0' : error[i];
    ended = ended || b[i] == '\0';
  }
  // The number must be exactly four digits wide: "[0042]" passes, while "[42]" has no bracket at
  // byte 5 and gives 0.
  if (b[0] != '[' || b[5] != ']') return 0;
  int n = 0;
  for (int i = 1; i <= 4; ++i) {
    if (!isDigit(b[i])) return 0;
    n = 10 * n + (b[i] - '0');
  }
  // The suffix is optional and byte 6 may be anything. "[1200]x[3]" gives 1200 + 3 = 1203, the
  // same result as a plain "[1203]"; a malformed suffix leaves 1200.
  if (b[7] == '[' && b[9] == ']' && isDigit(b[8])) n += b[8] - '0';
  return n;
}

int orvexUpdateError(orvex_Channel_Ref* Stat) {
  ambrelplc_cnc_data_t* const d = ambrelplcCncData;
  if (d == nullptr || Stat == nullptr) return -1;

  // Done before the message flag is looked at, so the rings are emptied even when no message
  // waits. The ring counters are not reset, so the next message lands after the last used row, not
  // at the start.
  if (clearErrorMsg) {
    std::memset(Stat->errorMsg, 0, sizeof Stat->errorMsg);
    clearErrorMsg = false;
  }

  ambrelplc_cnc_error_t& m = d->cncError;
  bool* flag;
  int32_t* counter;
  const char* text;
  int32_t orvex_error_msg::*column;
  // Both variants of a kind share one flag, counter and text buffer, so they end up in the same
  // column. The pointers chosen here let the steps below serve all three kinds.
  switch (m.error_type) {
    case ORVEX_OPERATOR_ERROR_MSG:
    case ORVEX_ERROR_MSG:
      flag = &m.errorFlag, counter = &m.errorID, text = m.operator_error_str, column = &orvex_error_msg::error;
      break;
    case ORVEX_OPERATOR_TEXT_MSG:
    case ORVEX_TEXT_MSG:
      flag = &m.textFlag, counter = &m.textID, text = m.operator_text_str, column = &orvex_error_msg::text;
      break;
    case ORVEX_OPERATOR_DISPLAY_MSG:
    case ORVEX_DISPLAY_MSG:
      flag = &m.displayFlag, counter = &m.displayID, text = m.operator_display_str,
      column = &orvex_error_msg::display;
      break;
    // An unknown type is not an error for the caller, and no flag is lowered for it.
    default:
      return 0;
  }
  // The flag hands the text over: read it first, with acquire, and lower it only after the text.
  if (!__atomic_load_n(flag, __ATOMIC_ACQUIRE)) return 0;

  // The remainder keeps the sign of the counter, hence the correction below: 250 becomes 50, while
  // -1 stays -1 and is then raised to 99.
  int32_t next = *counter % ORVEX_ERROR_MSG_ENTRIES;  // a stray counter is brought into the ring
  if (next < 0) next += ORVEX_ERROR_MSG_ENTRIES;
  // Stepping before the write makes the counter point at the newest entry. From 99 it wraps to 0,
  // overwriting the oldest number.
  next = (next + 1) % ORVEX_ERROR_MSG_ENTRIES;
  *counter = next;
  // Only one column of the row changes. The kinds advance separately, so numbers side by side in a
  // row need not belong together.
  Stat->errorMsg[next].*column = getCncErrorId(text);
  // The release order keeps the parsing and the counter update ahead of the lowered flag; lowered
  // earlier, the text could be replaced while it is still being read.
  __atomic_store_n(flag, false, __ATOMIC_RELEASE);
  return 0;
}

int orvexUpdateAxis(orvex_axis_stat* Stat, orvex_Axis_Ref* AxisRef) {
  const ambrelplc_cnc_data_t* const d = ambrelplcCncData;
  if (d == nullptr || Stat == nullptr || AxisRef == nullptr) return -1;
  const int32_t a = AxisRef->orvexAddr;
  // The number comes from the caller and indexes `axisState` directly, so it is checked before the
  // reference is formed.
  if (a < 0 || a >= ORVEX_AXES) return -1;
  const ambrelplc_axis_state& s = d->cncState.motionState.axisState[a];

  AxisRef->axisAddr = a;
  AxisRef->axisPosCmd = s.output;
  AxisRef->axisPosFb = s.input;
  AxisRef->velocity = s.velocity;
  AxisRef->homing = s.homing;
  AxisRef->homed = s.homed;
  AxisRef->enabled = s.enabled;
  AxisRef->status = s.rcsState.status;

  Stat->axisType = s.axisType;
  Stat->units = s.units;
  Stat->backlash = s.backlash;
  Stat->minPositionLimit = s.minPositionLimit;
  Stat->maxPositionLimit = s.maxPositionLimit;
  Stat->minFerror = s.minFerror;
  Stat->maxFerror = s.maxFerror;
  Stat->ferrorCurrent = s.ferrorCurrent;
  Stat->ferrorHighMark = s.ferrorHighMark;
  Stat->inpos = s.inpos;
  Stat->fault = s.fault;
  Stat->minSoftLimit = s.minSoftLimit;
  Stat->maxSoftLimit = s.maxSoftLimit;
  Stat->minHardLimit = s.minHardLimit;
  Stat->maxHardLimit = s.maxHardLimit;
  Stat->overrideLimits = s.overrideLimits;
  Stat->pipe_foconcentricitydiff = s.pipe_foconcentricitydiff;
  Stat->drive_enable_status = s.drive_enable_status;
  Stat->drive_error_status = s.drive_error_status;
  Stat->drive_error_id = s.drive_error_id;
  Stat->gantry_enable_status = s.gantry_enable_status;
  Stat->gantry_error_status = s.gantry_error_status;
  Stat->gantry_error_id = s.gantry_error_id;
  Stat->gantryAxisJointError = s.gantryAxisJointError;
  Stat->gantryAxisError = s.gantryAxisError;
  return 0;
}

int orvexUpdateChannel(orvex_Channel_Ref* Stat) {
  const ambrelplc_cnc_data_t* const d = ambrelplcCncData;
  if (d == nullptr || Stat == nullptr) return -1;
  const ambrelplc_motion_state& motion = d->cncState.motionState;
  const ambrelplc_traj_state& traj = motion.trajState;
  const ambrelplc_task_state& task = d->cncState.taskState;

  // The channel number is only echoed, never used as an index, so it needs no range check; the
  // data is the same whatever its value.
  Stat->channelAddr = Stat->orvexAddr;

  Stat->linearUnits = traj.linearUnits;
  Stat->angularUnits = traj.angularUnits;
  Stat->cycleTime = traj.cycleTime;
  Stat->axes = traj.axes;
  Stat->axis_mask = traj.axis_mask;
  Stat->trajMode = traj.mode;
  Stat->enabled = traj.enabled;
  Stat->inpos = traj.inpos;
  Stat->id = traj.id;
  Stat->n_number = traj.n_number;
  Stat->paused = traj.paused;
  Stat->scale = traj.scale;
  Stat->rapid_scale = traj.rapid_scale;
  Stat->spindle_scale = traj.spindle_scale;
  Stat->position = traj.position;
  Stat->actualPosition = traj.actualPosition;
  Stat->pos_cmd = traj.pos_cmd;
  Stat->velocity = traj.velocity;
  Stat->acceleration = traj.acceleration;
  Stat->maxVelocity = traj.maxVelocity;
  Stat->maxAcceleration = traj.maxAcceleration;
  Stat->probedPosition = traj.probedPosition;
  Stat->probe_tripped = traj.probe_tripped;
  Stat->probing = traj.probing;
  Stat->probeval = traj.probeval;
  Stat->kinematics_type = traj.kinematics_type;
  Stat->motion_type = traj.motion_type;
  Stat->distance_to_go = traj.distance_to_go;
  Stat->dtg = traj.dtg;
  Stat->current_vel = traj.current_vel;

  // The sizes in these copies are those of the destination, so the source arrays must have the
  // same element type and at least as many elements.
  std::memcpy(Stat->synch_di, motion.synch_di, sizeof Stat->synch_di);
  std::memcpy(Stat->synch_do, motion.synch_do, sizeof Stat->synch_do);
  std::memcpy(Stat->analog_input, motion.analog_input, sizeof Stat->analog_input);
  std::memcpy(Stat->analog_output, motion.analog_output, sizeof Stat->analog_output);
  Stat->debug = motion.debug;
  Stat->lookbackend = motion.lookbackend;
  Stat->regression_resume = motion.regression_resume;
  Stat->m_runing = motion.m_runing;
  Stat->mcode_pause = motion.mcode_pause;
  Stat->filterTime = motion.filterTime;
  Stat->acc = motion.acc;
  Stat->acc_time = motion.acc_time;
  Stat->autoBreakPointFlag = motion.autoBreakPointFlag;

  Stat->mode = task.mode;
  Stat->state = task.state;
  Stat->interpState = task.interpState;
  Stat->motionLine = task.motionLine;
  Stat->currentLine = task.currentLine;
  Stat->readLine = task.readLine;
  // Terminated even if the path has to lose its last character, so readers can treat it as an
  // ordinary string.
  copyText(Stat->file, sizeof Stat->file, task.file, sizeof task.file, true);
  Stat->g5x_offset = task.g5x_offset;
  Stat->g5x_index = task.g5x_index;
  Stat->g92_offset = task.g92_offset;
  Stat->rotation_xy = task.rotation_xy;
  Stat->toolOffset = task.toolOffset;
  std::memcpy(Stat->activeGCodes, task.activeGCodes, sizeof Stat->activeGCodes);
  std::memcpy(Stat->activeMCodes, task.activeMCodes, sizeof Stat->activeMCodes);
  std::memcpy(Stat->activeSettings, task.activeSettings, sizeof Stat->activeSettings);
  // Left unterminated when all 8 bytes are used, to keep the last character; readers must bound
  // their access by the field size.
  copyText(Stat->ORVEX_Version, sizeof Stat->ORVEX_Version, task.CNC_Version, sizeof task.CNC_Version, false);
  Stat->allAxisEnable = task.allAxisEnable;
  return 0;
}
