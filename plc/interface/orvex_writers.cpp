// The command writers of the CNC command ring: the tables of orvex_cmd_ring.h, then the writers of
// their own form.
#include <cstring>

#include "plc/interface/orvex_cmd_ring.h"
#include "plc/interface/orvex_post.h"

using orvex_post::post;

// The refusal comes from post's check, so a full ring is reported before a bad axis number. With a
// free entry, axis 9 returns ORVEX_ERROR_AXIS_NOT_POWER and neither the entry nor write_number
// changes.
#define ORVEX_DEFINE_AXIS_FORM(name, code, member, field, T)                       \
  int name(int axis, T X) {                                                       \
    return post(orvex_cmd::code, nullptr, orvex_post::axisNumberCheck(axis),      \
                [&](ambrelplc_cmd_para& p) {                                      \
                  p.member.axis = axis;                                           \
                  p.member.field = X;                                             \
                });                                                               \
  }
#define ORVEX_DEFINE_AXIS_INT(name, code, member, field) ORVEX_DEFINE_AXIS_FORM(name, code, member, field, int)
#define ORVEX_DEFINE_AXIS_REAL(name, code, member, field) ORVEX_DEFINE_AXIS_FORM(name, code, member, field, double)
// The value is stored as given, with no range or state check; a post is refused here only for a
// full ring or an unattached exchange record.
#define ORVEX_DEFINE_VALUE(name, code, member, field, T) \
  int name(T X) {                                        \
    return post(orvex_cmd::code, [&](ambrelplc_cmd_para& p) { p.member.field = X; }); \
  }
// AxisRef must not be null: its number is read before post looks at the ring, even when no
// exchange record is attached.
#define ORVEX_DEFINE_AXIS_COMMAND(name, code, member)                              \
  int name(orvex_Axis_Ref* AxisRef) {                                             \
    const int axis = AxisRef->orvexAddr;                                          \
    return post(orvex_cmd::code, nullptr, orvex_post::axisNumberCheck(axis),      \
                [&](ambrelplc_cmd_para& p) { p.member.axis = axis; });            \
  }
// The channel reference is unnamed and never read, so null is accepted and the channel has no
// effect on what is posted.
#define ORVEX_DEFINE_CHANNEL_VALUE(name, code, member, field, T) \
  int name(orvex_Channel_Ref*, T X) {                            \
    return post(orvex_cmd::code, [&](ambrelplc_cmd_para& p) { p.member.field = X; }); \
  }
#define ORVEX_DEFINE_TASK_SETTING(name, code, member, field, value) \
  int name(orvex_Channel_Ref*) {                                    \
    return post(orvex_cmd::code, [](ambrelplc_cmd_para& p) { p.member.field = value; }); \
  }
// The empty fill leaves the parameters of the slot's previous command in place; a reader must go
// by cmd_type and not look at them.
#define ORVEX_DEFINE_TASK_COMMAND(name, code) \
  int name(orvex_Channel_Ref*) {              \
    return post(orvex_cmd::code, [](ambrelplc_cmd_para&) {}); \
  }

// Each table row expands to one function definition, so the macro parameters must follow the
// column order of the tables in the header.
ORVEX_AXIS_INT_WRITERS(ORVEX_DEFINE_AXIS_INT)
ORVEX_VALUE_WRITERS(ORVEX_DEFINE_VALUE)
ORVEX_AXIS_REAL_WRITERS(ORVEX_DEFINE_AXIS_REAL)
ORVEX_AXIS_COMMAND_WRITERS(ORVEX_DEFINE_AXIS_COMMAND)
ORVEX_CHANNEL_VALUE_WRITERS(ORVEX_DEFINE_CHANNEL_VALUE)
ORVEX_TASK_SETTING_WRITERS(ORVEX_DEFINE_TASK_SETTING)
ORVEX_TASK_COMMAND_WRITERS(ORVEX_DEFINE_TASK_COMMAND)

namespace {

// checkCncAxisModeState for the axis of `AxisRef`, under the task's mode.
auto axisCheck(int32_t code, const orvex_Axis_Ref* AxisRef) {
  // The lambda keeps the pointer, not the axis number. That holds because post runs the check
  // before it returns; AxisRef is first read once a free entry was found.
  return [code, AxisRef](const ambrelplc_cnc_data_t& d) {
    return checkCncAxisModeState(d.cncState.taskState.mode, code, AxisRef->orvexAddr);
  };
}

// checkCncRunState for command `code`, under the task's mode.
auto runCheck(int32_t code) {
  // The mode is read when post runs the check, not when runCheck is called, so the test uses the
  // record's mode at the time of posting.
  return [code](const ambrelplc_cnc_data_t& d) { return checkCncRunState(d.cncState.taskState.mode, code); };
}

void noParameters(ambrelplc_cmd_para&) {}

}  // namespace

// ---- axis commands under the mode check ----------------------------------------------------------

int orvexAxisHome(orvex_Axis_Ref* AxisRef, int* error) {
  // One constant feeds both the check and the entry, so the command that is judged is the command
  // that is posted. The other checked writers do the same.
  const int32_t code = orvex_cmd::EMC_AXIS_HOME;
  return post(code, error, axisCheck(code, AxisRef),
              [&](ambrelplc_cmd_para& p) { p.axisHome.axis = AxisRef->orvexAddr; });
}

// There is no error output here: a refusal by the mode check reaches the caller only as the return
// value.
int orvexAxisJogStop(orvex_Axis_Ref* AxisRef) {
  const int32_t code = orvex_cmd::EMC_AXIS_ABORT;
  return post(code, nullptr, axisCheck(code, AxisRef),
              [&](ambrelplc_cmd_para& p) { p.axisAbort.axis = AxisRef->orvexAddr; });
}

int orvexAxisJog(orvex_Axis_Ref* AxisRef, double vel, int* error) {
  const int32_t code = orvex_cmd::EMC_AXIS_JOG;
  return post(code, error, axisCheck(code, AxisRef), [&](ambrelplc_cmd_para& p) {
    p.axisJog.axis = AxisRef->orvexAddr;
    p.axisJog.jog_vel = vel;
  });
}

int orvexAxisIncrJog(orvex_Axis_Ref* AxisRef, double incr, double vel, int* error) {
  const int32_t code = orvex_cmd::EMC_AXIS_INCR_JOG;
  // All three parameters are stored before post publishes write_number, so the reader never sees
  // the new entry with only some of them.
  return post(code, error, axisCheck(code, AxisRef), [&](ambrelplc_cmd_para& p) {
    p.axisIncrJog.axis = AxisRef->orvexAddr;
    p.axisIncrJog.incr = incr;
    p.axisIncrJog.jog_vel = vel;
  });
}

int orvexAxisAbsJog(orvex_Axis_Ref* AxisRef, double pos, double vel, int* error) {
  const int32_t code = orvex_cmd::EMC_AXIS_ABS_JOG;
  return post(code, error, axisCheck(code, AxisRef), [&](ambrelplc_cmd_para& p) {
    p.axisAbsJog.axis = AxisRef->orvexAddr;
    p.axisAbsJog.pos = pos;
    p.axisAbsJog.jog_vel = vel;
  });
}

// ---- trajectory and motion commands of more than one value -------------------------------------

int orvexTrajSetVelocity(double vel, double ini_maxvel) {
  // Both limits travel in one entry and therefore take effect as a pair; two separate posts could
  // be split by a ring that fills up in between.
  return post(orvex_cmd::EMC_TRAJ_SET_VELOCITY, [&](ambrelplc_cmd_para& p) {
    p.trajVelocity.velocity = vel;
    p.trajVelocity.ini_maxvel = ini_maxvel;
  });
}

int orvexTrajSetTermCond(orvex_Channel_Ref*, int cond, double tolerance) {
  return post(orvex_cmd::EMC_TRAJ_SET_TERM_COND, [&](ambrelplc_cmd_para& p) {
    p.termCond.cond = cond;
    p.termCond.tolerance = tolerance;
  });
}

int orvexMotionSetAout(orvex_Channel_Ref*, unsigned char index, double start, double end, unsigned char now) {
  return post(orvex_cmd::EMC_MOTION_SET_AOUT, [&](ambrelplc_cmd_para& p) {
    p.motionAout.index = index;
    p.motionAout.now = now;
    p.motionAout.start = start;
    p.motionAout.end = end;
  });
}

int orvexMotionSetDout(orvex_Channel_Ref*, unsigned char index, unsigned char start, unsigned char end,
                       unsigned char now) {
  // The start and end bytes are passed on unchanged, not reduced to 0 or 1 as
  // orvexTaskSetDriveEnable does with its flag.
  return post(orvex_cmd::EMC_MOTION_SET_DOUT, [&](ambrelplc_cmd_para& p) {
    p.motionDout.index = index;
    p.motionDout.now = now;
    p.motionDout.start = start;
    p.motionDout.end = end;
  });
}

// ---- task commands ------------------------------------------------------------------------------

int orvexOpenBreak(orvex_Channel_Ref*, int* error) {
  const int32_t code = orvex_cmd::EMC_OPEN_BREAK_MODE;
  return post(code, error, runCheck(code), noParameters);
}

int orvexTaskPlanRun(orvex_Channel_Ref*, int line, int* error) {
  const int32_t code = orvex_cmd::EMC_TASK_PLAN_RUN;
  return post(code, error, runCheck(code), [&](ambrelplc_cmd_para& p) { p.planRun.line = line; });
}

int orvexTaskPause(orvex_Channel_Ref*, int* error) {
  const int32_t code = orvex_cmd::EMC_TASK_PLAN_PAUSE;
  return post(code, error, runCheck(code), noParameters);
}

int orvexTaskLookback(orvex_Channel_Ref*, int mode, double lookback_vel, int* error) {
  const int32_t code = orvex_cmd::EMC_TASK_LOOK_BACK;
  return post(code, error, runCheck(code), [&](ambrelplc_cmd_para& p) {
    p.lookback.mode = mode;
    p.lookback.lookback_vel = lookback_vel;
  });
}

// Posted without a run state check, so the mode cannot refuse an abort. The message flag is set
// only after a successful post; with a full ring it stays as it was and the caller gets the error.
int orvexTaskAbort(orvex_Channel_Ref*) {
  const int r = post(orvex_cmd::EMC_TASK_ABORT, noParameters);
  if (r == 0) clearErrorMsg = true;
  return r;
}

int orvexTaskSetDriveEnable(orvex_Channel_Ref*, int enable) {
  // Any non-zero value becomes 1, so 2 or -1 also enables.
  return post(orvex_cmd::EMC_TASK_DRIVE_ENABLE,
              [&](ambrelplc_cmd_para& p) { p.driveEnable.drive_enable = enable != 0 ? 1 : 0; });
}

namespace {

// The path of program `file` of `channel`, into `path` (ORVEX_PLAN_PATH_MAX + 1 bytes): its length,
// or -1 when the channel or the name is refused or the path would be longer than the limit.
int planPath(int channel, const char* file, char* path) {
  // The upper bound 99 matches the digits written below, which are two at most.
  if (channel < 0 || channel > 99 || file == nullptr || file[0] == '\0') return -1;
  for (const char* c = file; *c != '\0';) {  // no ".." component: the program stays in its directory
    const char* end = c;
    while (*end != '\0' && *end != '/') ++end;
    // Only a component of exactly two dots is refused: "sub/../x" fails at its second component,
    // while "..a" and "a..b" pass.
    if (end - c == 2 && c[0] == '.' && c[1] == '.') return -1;
    c = *end == '/' ? end + 1 : end;
  }
  static constexpr char kStem[] = ORVEX_PLAN_DIRECTORY_STEM;
  // sizeof counts the terminator, hence the minus 1. The stem, two digits and the slash are
  // written without a limit test, so the stem must leave room for them.
  int n = sizeof kStem - 1;
  std::memcpy(path, kStem, n);
  // No leading zero: channel 7 appends "7/" and channel 12 appends "12/".
  if (channel >= 10) path[n++] = static_cast<char>('0' + channel / 10);
  path[n++] = static_cast<char>('0' + channel % 10);
  path[n++] = '/';
  for (const char* c = file; *c != '\0'; ++c) {
    // Tested before the store, so a path of exactly ORVEX_PLAN_PATH_MAX characters passes and its
    // terminator takes the last byte of the buffer. After a refusal the buffer holds an
    // unterminated part.
    if (n == ORVEX_PLAN_PATH_MAX) return -1;
    path[n++] = *c;
  }
  path[n] = '\0';
  return n;
}

}  // namespace

int orvexTaskPlanOpen(orvex_Channel_Ref* Channel, const char* file) {
  char path[ORVEX_PLAN_PATH_MAX + 1];
  int length = -1;
  // The path is built inside the check, which post runs before it touches the entry: a refused
  // name leaves the slot and write_number unchanged. The fill then uses the same path and length.
  const auto check = [&](const ambrelplc_cnc_data_t&) {
    length = Channel == nullptr ? -1 : planPath(Channel->orvexAddr, file, path);
    return length < 0 ? -1 : 0;
  };
  return post(orvex_cmd::EMC_TASK_PLAN_OPEN, nullptr, check, [&](ambrelplc_cmd_para& p) {
    // The extra byte copies the terminator; whatever a longer earlier path left behind it stays in
    // the entry.
    std::memcpy(p.planOpen.file, path, static_cast<std::size_t>(length) + 1);
  });
}
