// Commands from PLC code to the task controller, through the command ring of the CNC exchange record.
//
// Each writer posts one entry (a command code and the command's parameters in one member of the
// entry's union) and returns at once: 0 when posted, or a negative ORVEX_ERROR_FEEDBACK_ENUM code
// with nothing posted. Posting runs in this order: the ring-full test (-9), the writer's state check
// if it has one, the entry, and last `write_number`, so the task controller never sees an entry
// before it is complete. A writer with an `error` argument stores a check's refusal there too; a full
// ring leaves it untouched. While the exchange segment is not attached every writer and check
// answers -9.
//
// The PLC task is the only producer and calls the writers one at a time; the task controller is the
// only consumer.
#pragma once

#include <cstdint>

#include "plc/interface/orvex_cmd_codes.h"
#include "plc/interface/orvex_cnc_data.h"
#include "plc/interface/orvex_mirror.h"

enum ORVEX_ERROR_FEEDBACK_ENUM : int32_t {
  ORVEX_ERROR_AXIS_NOT_POWER = -1,           // drive not enabled in manual mode; task not ON
  ORVEX_ERROR_IS_RUNNING = -2,               // parameter write while the interpreter reads
  ORVEX_ERROR_IS_PAUSE = -3,                 // parameter write while the interpreter is paused
  ORVEX_ERROR_MANUAL_NOT_START_PAUSE = -4,   // program run or pause in manual mode
  ORVEX_ERROR_OPEN_BREAK_IS_RUNNING = -5,    // open-break while the interpreter reads
  ORVEX_ERROR_OPEN_BREAK_IS_IDLE = -6,       // open-break while the interpreter is idle
  ORVEX_ERROR_LOOKBACK_IS_RUNNING = -7,      // look-back while the interpreter reads
  ORVEX_ERROR_LOOKBACK_IS_IDLE = -8,         // look-back while the interpreter is idle
  ORVEX_ERROR_QUENE_IS_FULL = -9,            // no free entry (or no exchange segment)
};

// Where plan-open puts the channel's programs: the stem, the channel number, "/", the file name.
#define ORVEX_PLAN_DIRECTORY_STEM "/home/korvel/Plexaro/ORVEX/orvexChannel"
constexpr int ORVEX_PLAN_PATH_MAX = 99;  // characters of a plan-open path, terminator not counted

// -9 when `writeNum` (the next write index before reduction, write_number + 1) and `readNum` are
// equal modulo 100, else 0.
int orvexCheckQueneIsFull(int readNum, int writeNum);

// The interpreter check of the parameter dispatchers: -2 while reading, -3 while paused, else 0.
int checkOrvexWriteParameter();

// -1 for an axis outside 0..8, or in manual mode while axis `axis`'s drive is not enabled; else 0.
// `cmdType` is not consulted.
int checkCncAxisModeState(ORVEX_TASK_MODE_ENUM mode, int cmdType, int axis);

// The run-state check of open-break (2000), run (507), pause (510) and look-back (520): 0 or the
// refusal, from the task's `state` and `interpState`.
int checkCncRunState(ORVEX_TASK_MODE_ENUM mode, int cmdType);

// A numbered parameter write, passed to its writer: -2 or -3 from the interpreter check before the
// number is looked at, the writer's refusal when it refused, else 0 (also for a number without a
// writer, which posts nothing).
int orvexWriteIntParameter(int paramNum, orvex_Axis_Ref* AxisRef, int value);
int orvexWriteDoubleParameter(int paramNum, orvex_Axis_Ref* AxisRef, double value);

// ---- the writers ------------------------------------------------------------------------------
//
// Writers of one form come from one table: W(writer, code, union member, field[, argument type]).
// A writer of one field of `homingParams` or `gantryParams` sets `axis` and that field only; the
// entry's other bytes keep what an earlier command left there. Every writer that names an axis
// refuses an axis number outside 0..8 with -1 after the ring-full test, as checkCncAxisModeState
// does, and posts nothing.

// (int axis, int X): `axis` and X into the member; a double field takes X converted.
#define ORVEX_AXIS_INT_WRITERS(W)                                                                    \
  W(orvexAxisSetBacklashCycles, EMC_AXIS_SET_BACKLASH_CYCLES, backlashCycles, backlash_cycles)      \
  W(orvexAxisSetHomingParamsUseIndex, EMC_AXIS_SET_HOMING_PARAMS_UAE_INDEX, homingParams, use_index) \
  W(orvexAxisSetHomingParamsIgnoreLimit, EMC_AXIS_SET_HOMING_PARAMSIGNORE_LIMIT, homingParams,      \
    ignore_limits)                                                                                  \
  W(orvexAxisSetHomingParamsHomeSignal, EMC_AXIS_SET_HOMING_PARAMS_HOME_SIGNAL, homingParams,       \
    home_signal)                                                                                    \
  W(orvexAxisSetHomingParamsIsShared, EMC_AXIS_SET_HOMING_PARAMS_IS_SHARED, homingParams, is_shared) \
  W(orvexAxisSetHomingParamsAbsEncoder, EMC_AXIS_SET_HOMING_PARAMS_ABSOLUTE_ENCODER, homingParams,  \
    home_absolute_encoder)                                                                          \
  W(orvexAxisSetHomingParamsHomeSequence, EMC_AXIS_SET_HOMING_PARAMS_HOME_SEQUENCE, homingParams,   \
    home_sequence)                                                                                  \
  W(orvexAxisSetHomingParamsVolatileHome, EMC_AXIS_SET_HOMING_PARAMS_VOLATILE_HOME, homingParams,   \
    volatile_home)                                                                                  \
  W(orvexAxisSetHomingParamsLockIndexer, EMC_AXIS_SET_HOMING_PARAMS_LOCK_INDEXER, homingParams,     \
    locking_indexer)                                                                                \
  W(orvexAxisSetHomingParamsHighTrigger, EMC_AXIS_SET_HOMING_PARAMS_HIGH_TRIGGER, homingParams,     \
    high_level_trigger)                                                                             \
  W(orvexAxisSetSoftlimitEnable, EMC_AXIS_SET_SOFTLIMIT_ENABLE, softLimitEnable, enable)            \
  W(orvexAxisJogDef, EMC_AXIS_SET_JOG_DEF, axisJogDef, direction)                                   \
  W(orvexAxisSetLimitTrigger, EMC_AXIS_LIMIT_TRIGGER, limitTrigger, high_trigger)                   \
  W(orvexAxisSetGantryParamsEnable, EMC_AXIS_SET_GANTRY_PARAMS_ENABLE, gantryParams, enable_gantry) \
  W(orvexAxisSetGantryParamsDirection, EMC_AXIS_SET_GANTRY_PARAMS_DIRECTION, gantryParams,          \
    direction_gantry)

// (T X): X into the member's only field, converted where the field is a double.
#define ORVEX_VALUE_WRITERS(W)                                                                       \
  W(orvexAxisSetenable_vel_s, EMC_AXIS_SET_ENABLE_VEL_S, axisEnableVelS, val, int)                  \
  W(orvexTrajSetenable_traj_vel_s, EMC_TRAJ_SET_ENABLE_VEL_S, enableVelS, enable_vel_s, int)        \
  W(orvexTrajSetSmallCircleLimitEnable, EMC_TRAJ_SET_SMALL_CIRCLE_LIMIT_ENABLE, smallCircleLimit,   \
    small_circle_limitEnable, int)                                                                  \
  W(orvexTrajSetSmallArcLimitEnable, EMC_TRAJ_SET_SMALL_ARC_LIMIT_ENABLE, smallArcLimit,            \
    small_arc_limitEnable, int)                                                                     \
  W(orvexTrajSetPipeModule, EMC_TRAJ_SET_PIPE_MODULE, pipeModule, module, int)                      \
  W(orvexTrajSetJogLimitEnable, EMC_TRAJ_SET_JOG_LIMIT_ENABLE, jogLimitEnable, enable, int)         \
  W(orvexTrajSetNurbsCurveEnable, EMC_TRAJ_SET_NURBS_CURVE_ENABLE_VALUE, nurbsCurveEnable,          \
    nurbs_curve_enable, int)                                                                        \
  W(orvexTrajSetRtcpEnable, EMC_TRAJ_SET_RTCP_ENABLE, rtcpEnable, enable, int)                      \
  W(orvexTrajSetPipeBlendVel, EMC_TRAJ_SET_PIPE_BLEND_VEL, pipeBlendVel, enable, bool)              \
  W(orvexTrajSetVelocityVel, EMC_TRAJ_SET_VELOCITY_VEL, trajVelocity, velocity, double)             \
  W(orvexTrajSetVelocityMaxvel, EMC_TRAJ_SET_VELOCITY_MAXVEL, trajVelocity, ini_maxvel, double)     \
  W(orvexTrajSetAcceleration, EMC_TRAJ_SET_ACCELERATION, trajAccel, acceleration, double)           \
  W(orvexTrajSetMaxVelocity, EMC_TRAJ_SET_MAX_VELOCITY, trajMaxVel, max_vel, double)                \
  W(orvexTrajSetAngleTolerance, EMC_TRAJ_SET_ANGLE_TOLERANCE, angleTolerance, angle_tolerance, double) \
  W(orvexTrajSetFiltertime, EMC_TRAJ_SET_FILTERTIME, trajFilterTime, filter_time, double)           \
  W(orvexTrajSetRadiusRange1, EMC_TRAJ_SET_RADIUS_RANGE1, radiusRange1, radius_range1, double)      \
  W(orvexTrajSetRadiusRange2, EMC_TRAJ_SET_RADIUS_RANGE2, radiusRange2, radius_range2, double)      \
  W(orvexTrajSetRadiusRange3, EMC_TRAJ_SET_RADIUS_RANGE3, radiusRange3, radius_range3, double)      \
  W(orvexTrajSetRadiusRange4, EMC_TRAJ_SET_RADIUS_RANGE4, radiusRange4, radius_range4, double)      \
  W(orvexTrajSetArcRange1, EMC_TRAJ_SET_ARC_RANGE1, arcRange1, arc_range1, double)                  \
  W(orvexTrajSetArcRange2, EMC_TRAJ_SET_ARC_RANGE2, arcRange2, arc_range2, double)                  \
  W(orvexTrajSetArcRange3, EMC_TRAJ_SET_ARC_RANGE3, arcRange3, arc_range3, double)                  \
  W(orvexTrajSetArcRange4, EMC_TRAJ_SET_ARC_RANGE4, arcRange4, arc_range4, double)                  \
  W(orvexTrajSetSmallCircleVelLimit1, EMC_TRAJ_SET_SMALL_CIRCLE_VELOCITY_LIMIT1, circleVelLimit1,   \
    vel_limit1, double)                                                                             \
  W(orvexTrajSetSmallCircleVelLimit2, EMC_TRAJ_SET_SMALL_CIRCLE_VELOCITY_LIMIT2, circleVelLimit2,   \
    vel_limit2, double)                                                                             \
  W(orvexTrajSetSmallCircleVelLimit3, EMC_TRAJ_SET_SMALL_CIRCLE_VELOCITY_LIMIT3, circleVelLimit3,   \
    vel_limit3, double)                                                                             \
  W(orvexTrajSetSmallCircleVelLimit4, EMC_TRAJ_SET_SMALL_CIRCLE_VELOCITY_LIMIT4, circleVelLimit4,   \
    vel_limit4, double)                                                                             \
  W(orvexTrajSetSmallCircleAccLimit1, EMC_TRAJ_SET_SMALL_CIRCLE_ACC_LIMIT1, circleAccLimit1,        \
    acc_limit1, double)                                                                             \
  W(orvexTrajSetSmallCircleAccLimit2, EMC_TRAJ_SET_SMALL_CIRCLE_ACC_LIMIT2, circleAccLimit2,        \
    acc_limit2, double)                                                                             \
  W(orvexTrajSetSmallCircleAccLimit3, EMC_TRAJ_SET_SMALL_CIRCLE_ACC_LIMIT3, circleAccLimit3,        \
    acc_limit3, double)                                                                             \
  W(orvexTrajSetSmallCircleAccLimit4, EMC_TRAJ_SET_SMALL_CIRCLE_ACC_LIMIT4, circleAccLimit4,        \
    acc_limit4, double)                                                                             \
  W(orvexTrajSetSmallCircleJerkLimit1, EMC_TRAJ_SET_SMALL_CIRCLE_JERK_LIMIT1, circleJerkLimit1,     \
    jerk_limit1, double)                                                                            \
  W(orvexTrajSetSmallCircleJerkLimit2, EMC_TRAJ_SET_SMALL_CIRCLE_JERK_LIMIT2, circleJerkLimit2,     \
    jerk_limit2, double)                                                                            \
  W(orvexTrajSetSmallCircleJerkLimit3, EMC_TRAJ_SET_SMALL_CIRCLE_JERK_LIMIT3, circleJerkLimit3,     \
    jerk_limit3, double)                                                                            \
  W(orvexTrajSetSmallCircleJerkLimit4, EMC_TRAJ_SET_SMALL_CIRCLE_JERK_LIMIT4, circleJerkLimit4,     \
    jerk_limit4, double)                                                                            \
  W(orvexTrajSetSmallArcVelLimit1, EMC_TRAJ_SET_SMALL_ARC_VELOCITY_LIMIT1, arcVelLimit1, vel_limit1, \
    double)                                                                                         \
  W(orvexTrajSetSmallArcVelLimit2, EMC_TRAJ_SET_SMALL_ARC_VELOCITY_LIMIT2, arcVelLimit2, vel_limit2, \
    double)                                                                                         \
  W(orvexTrajSetSmallArcVelLimit3, EMC_TRAJ_SET_SMALL_ARC_VELOCITY_LIMIT3, arcVelLimit3, vel_limit3, \
    double)                                                                                         \
  W(orvexTrajSetSmallArcVelLimit4, EMC_TRAJ_SET_SMALL_ARC_VELOCITY_LIMIT4, arcVelLimit4, vel_limit4, \
    double)                                                                                         \
  W(orvexTrajSetSmallArcAccLimit1, EMC_TRAJ_SET_SMALL_ARC_ACC_LIMIT1, arcAccLimit1, acc_limit1, double) \
  W(orvexTrajSetSmallArcAccLimit2, EMC_TRAJ_SET_SMALL_ARC_ACC_LIMIT2, arcAccLimit2, acc_limit2, double) \
  W(orvexTrajSetSmallArcAccLimit3, EMC_TRAJ_SET_SMALL_ARC_ACC_LIMIT3, arcAccLimit3, acc_limit3, double) \
  W(orvexTrajSetSmallArcAccLimit4, EMC_TRAJ_SET_SMALL_ARC_ACC_LIMIT4, arcAccLimit4, acc_limit4, double) \
  W(orvexTrajSetSmallArcJerkLimit1, EMC_TRAJ_SET_SMALL_ARC_JERK_LIMIT1, arcJerkLimit1, jerk_limit1,  \
    double)                                                                                         \
  W(orvexTrajSetSmallArcJerkLimit2, EMC_TRAJ_SET_SMALL_ARC_JERK_LIMIT2, arcJerkLimit2, jerk_limit2,  \
    double)                                                                                         \
  W(orvexTrajSetSmallArcJerkLimit3, EMC_TRAJ_SET_SMALL_ARC_JERK_LIMIT3, arcJerkLimit3, jerk_limit3,  \
    double)                                                                                         \
  W(orvexTrajSetSmallArcJerkLimit4, EMC_TRAJ_SET_SMALL_ARC_JERK_LIMIT4, arcJerkLimit4, jerk_limit4,  \
    double)                                                                                         \
  W(orvexTrajSetBlendVelocityLimit, EMC_TRAJ_SET_BLEND_VELOCITY_LIMIT, blendVelocityLimit, blend_vel, \
    double)                                                                                         \
  W(orvexTrajSetPipeCircleRadius, EMC_TRAJ_SET_PIPE_CIRCLE_RADIUS, pipeCircleRadius, circle_radius, \
    double)                                                                                         \
  W(orvexTrajSetPipeSquareLength, EMC_TRAJ_SET_PIPE_SQUARE_LENGTH, pipeSquareLength, square_length, \
    double)                                                                                         \
  W(orvexTrajSetPipeSquareWidth, EMC_TRAJ_SET_PIPE_SQUARE_WIDTH, pipeSquareWidth, square_width,     \
    double)                                                                                         \
  W(orvexTrajSetPipeSquareRadius, EMC_TRAJ_SET_PIPE_SQUARE_RADIUS, pipeSquareRadius, square_radius, \
    double)                                                                                         \
  W(orvexTrajSetPipeRunwayLength, EMC_TRAJ_SET_PIPE_RUNWAY_LENGTH, runwayLength, runway_length,     \
    double)                                                                                         \
  W(orvexTrajSetPipeRunwayWidth, EMC_TRAJ_SET_PIPE_RUNWAY_WIDTH, runwayWidth, runway_width, double) \
  W(orvexTrajSetPipeRunwayRadius, EMC_TRAJ_SET_PIPE_RUNWAY_RADIUS, runwayRadius, runway_radius,     \
    double)                                                                                         \
  W(orvexTrajSetPipeEllipseMajoraxis, EMC_TRAJ_SET_PIPE_ELLIPSE_MAJORAXIS, ellipseMajorAxis,        \
    majoraxis, double)                                                                              \
  W(orvexTrajSetPipeEllipseMinoraxis, EMC_TRAJ_SET_PIPE_ELLIPSE_MINORAXIS, ellipseMinorAxis,        \
    minoraxis, double)                                                                              \
  W(orvexTrajSetCoenerVelCoefficient, EMC_TRAJ_SET_CORNER_VEL_COEFFICIENT, cornerVelCoeff,          \
    coefficient, double)                                                                            \
  W(orvexTrajSetCircleVelCoef, EMC_TRAJ_SET_CIRCLE_VEL_COEFFICIENT, circleVelCoeff,                 \
    circle_vel_coefficient, double)                                                                 \
  W(orvexTrajSetContourErrorValue, EMC_TRAJ_SET_CONTOUR_ERR_VALUE, contourErrValue, contour_err,    \
    double)                                                                                         \
  W(orvexSpindleWaitOrientComplete, EMC_SPINDLE_WAIT_ORIENT_COMPLETE, spindleWait, timeout, double)

// (int axis, double X): `axis` and X into the member.
#define ORVEX_AXIS_REAL_WRITERS(W)                                                                   \
  W(orvexAxisSetBacklash, EMC_AXIS_SET_BACKLASH, axisBacklash, backlash)                            \
  W(orvexAxisSetMinPositionLimit, EMC_AXIS_SET_MIN_POSITION_LIMIT, minPosLimit, min_pos_limit)      \
  W(orvexAxisSetMaxPositionLimit, EMC_AXIS_SET_MAX_POSITION_LIMIT, maxPosLimit, max_pos_limit)      \
  W(orvexAxisSetMaxAccTime, EMC_AXIS_SET_MAX_ACC_TIME, maxAccTime, acc_time)                        \
  W(orvexAxisSetFerror, EMC_AXIS_SET_FERROR, axisFerror, ferror)                                    \
  W(orvexAxisSetMinFerror, EMC_AXIS_SET_MIN_FERROR, minFerror, min_ferror)                          \
  W(orvexAxisSetHomingParamsHomeCoord, EMC_AXIS_SET_HOMING_PARAMS_HOME_COORD, homingParams, home)   \
  W(orvexAxisSetHomingParamsOffset, EMC_AXIS_SET_HOMING_PARAMS_OFFSET, homingParams, offset)        \
  W(orvexAxisSetHomingParamsFinalVel, EMC_AXIS_SET_HOMING_PARAMS_FINAL_VEL, homingParams,           \
    home_final_vel)                                                                                 \
  W(orvexAxisSetHomingParamsSearchVel, EMC_AXIS_SET_HOMING_PARAMS_SEARCH_VEL, homingParams,         \
    search_vel)                                                                                     \
  W(orvexAxisSetHomingParamsLatchVel, EMC_AXIS_SET_HOMING_PARAMS_LATCH_VEL, homingParams, latch_vel) \
  W(orvexAxisSetG00Velocity, EMC_AXIS_SET_G00VELOCITY, axisG00Vel, vel)                             \
  W(orvexAxisSetMaxVelocity, EMC_AXIS_SET_MAX_VELOCITY, axisMaxVel, max_vel)                        \
  W(orvexAxisSetG00Acceleration, EMC_AXIS_SET_G00ACC, axisG00Acc, acc)                              \
  W(orvexAxisSetMaxAcceleration, EMC_AXIS_SET_MAX_ACC, axisMaxAcc, max_acc)                         \
  W(orvexAxisSetDeceleration, EMC_AXIS_SET_DEFAULT_DEC, axisDefaultDec, default_dec)                \
  W(orvexAxisSetJogAcceleration, EMC_AXIS_SET_JOGACC, axisJogAcc, accel)                            \
  W(orvexAxisSetJogVelocity, EMC_AXIS_SET_JOG_VELOCITY, axisJogVel, jog_vel)                        \
  W(orvexAxisSetG00JerkUp, EMC_AXIS_SET_G00_JERK_UP, g00JerkUp, jerk_up)                            \
  W(orvexAxisSetG00JerkDown, EMC_AXIS_SET_G00_JERK_DOWN, g00JerkDown, jerk_down)                    \
  W(orvexAxisSetMaxJerk1, EMC_AXIS_SET_MAX_JERK1, axisMaxJerk1, jerk1)                              \
  W(orvexAxisSetMaxJerk2, EMC_AXIS_SET_MAX_JERK2, axisMaxJerk2, jerk2)                              \
  W(orvexAxisSetMaxJerk3, EMC_AXIS_SET_MAX_JERK3, axisMaxJerk3, jerk3)                              \
  W(orvexAxisSetMaxJerk4, EMC_AXIS_SET_MAX_JERK4, axisMaxJerk4, jerk4)                              \
  W(orvexAxisSetPauseAcceleration, EMC_AXIS_SET_PAUSE_ACC, axisPauseAcc, pause_acc)                 \
  W(orvexAxisSetPauseJerk, EMC_AXIS_SET_PAUSE_JERK, axisPauseJerk, pause_jerk)                      \
  W(orvexAxisSetSecondMinPositionLimit, EMC_AXIS_SET_SECOND_MIN_POSITION_LIMIT, secMinPosLimit,     \
    sec_min_pos_limit)                                                                              \
  W(orvexAxisSetSecondMaxPositionLimit, EMC_AXIS_SET_SECOND_MAX_POSITION_LIMIT, secMaxPosLimit,     \
    sec_max_pos_limit)                                                                              \
  W(orvexAxisSetGantryParamsFerror, EMC_AXIS_SET_GANTRY_PARAMS_FERROR, gantryParams, ferror_gantry) \
  W(orvexAxisSetVelocity, EMC_AXIS_SET_DEFAULT_VELOCITY, axisDefaultVel, default_vel)               \
  W(orvexAxisSetAcceleration, EMC_AXIS_SET_DEFAULT_ACC, axisDefaultAcc, default_acc)

// (orvex_Axis_Ref* AxisRef): the axis alone, from `AxisRef->orvexAddr`.
#define ORVEX_AXIS_COMMAND_WRITERS(W)                                \
  W(orvexAxisDisable, EMC_AXIS_DISABLE, axisDisable)                 \
  W(orvexAxisEnable, EMC_AXIS_ENABLE, axisEnable)                    \
  W(orvexAxisUnhome, EMC_AXIS_UNHOME, axisUnhome)                    \
  W(orvexAxisHomeFlag, EMC_AXIS_HOMEFLAG, axisHomeFlag)              \
  W(orvexAxisOverrideLimits, EMC_AXIS_OVERRIDE_LIMITS, overrideLimit)

// (orvex_Channel_Ref* Channel, T X): X into the member's field; the channel is not consulted.
#define ORVEX_CHANNEL_VALUE_WRITERS(W)                                                               \
  W(orvexTrajSetScale, EMC_TRAJ_SET_SCALE, trajScale, scale, double)                                \
  W(orvexTrajSetRapidScale, EMC_TRAJ_SET_RAPID_SCALE, rapidScale, rapid_scale, double)              \
  W(orvexTrajSetSpindleScale, EMC_TRAJ_SET_SPINDLE_SCALE, spindleScale, scale, double)              \
  W(orvexTrajSetFOEnable, EMC_TRAJ_SET_FO_ENABLE, foEnable, mode, unsigned char)                    \
  W(orvexTrajSetFHEnable, EMC_TRAJ_SET_FH_ENABLE, fhEnable, mode, unsigned char)                    \
  W(orvexTrajSetSOEnable, EMC_TRAJ_SET_SO_ENABLE, soEnable, mode, unsigned char)                    \
  W(orvexTrajSetAFEnable, EMC_MOTION_ADAPTIVE, motionAdaptive, status, unsigned char)               \
  W(orvexTrajSetRotation, EMC_TRAJ_SET_ROTATION, trajRotation, rotation, double)                    \
  W(orvexTrajSetMode, EMC_TRAJ_SET_TELEOP_ENABLE, teleopEnable, enable, int)                        \
  W(orvexTrajSetTeleopVector, EMC_TRAJ_SET_TELEOP_VECTOR, teleopVector, vector, orvex_pose)         \
  W(orvexMotionSetDebug, EMC_SET_DEBUG, setDebug, debug, int)                                       \
  W(orvexTrajSendRegression, EMC_TASK_SEND_REGRESSION, sendRegression, enable, int)                 \
  W(orvexTrajSendRegressionDistance, EMC_TASK_SEND_REGRESSION_DISTANCE, regressionDis, distance,    \
    double)                                                                                         \
  W(orvexTrajSendFixedDistanceLookback, EMC_TASK_FIXED_DISTANCE_LOOKBACK, fixedLookbackDis, enable, \
    int)                                                                                            \
  W(orvexTrajSendLookbackDistance, EMC_TASK_LOOKBACK_DISTANCE, lookbackDis, distance, double)

// (orvex_Channel_Ref* Channel): a fixed value into the member's field.
#define ORVEX_TASK_SETTING_WRITERS(W)                                                                \
  W(orvexTaskManualMode, EMC_TASK_SET_MODE, taskMode, mode, ORVEX_TASK_MODE_MANUAL)                 \
  W(orvexTaskAutoMode, EMC_TASK_SET_MODE, taskMode, mode, ORVEX_TASK_MODE_AUTO)                     \
  W(orvexTaskMdiMode, EMC_TASK_SET_MODE, taskMode, mode, ORVEX_TASK_MODE_MDI)                       \
  W(orvexTaskStateMachineOn, EMC_TASK_SET_STATE, taskState, state, ORVEX_TASK_STATE_ON)             \
  W(orvexTaskStateMachineOff, EMC_TASK_SET_STATE, taskState, state, ORVEX_TASK_STATE_OFF)           \
  W(orvexTaskStateEstop, EMC_TASK_SET_STATE, taskState, state, ORVEX_TASK_STATE_ESTOP)              \
  W(orvexTaskStateEstopReset, EMC_TASK_SET_STATE, taskState, state, ORVEX_TASK_STATE_ESTOP_RESET)   \
  W(orvexTaskStateReset, EMC_TASK_SET_STATE, taskState, state, ORVEX_TASK_STATE_RESET)

// (orvex_Channel_Ref* Channel): the code alone; the entry's parameter bytes keep what an earlier
// command left there.
#define ORVEX_TASK_COMMAND_WRITERS(W)                            \
  W(orvexCloseBreak, EMC_CLOSE_BREAK_MODE)                       \
  W(orvexResumeBreak, EMC_RESUME_BREAK_MODE)                     \
  W(orvexTaskPlanStep, EMC_TASK_PLAN_STEP)                       \
  W(orvexTaskPlanResume, EMC_TASK_PLAN_RESUME)                   \
  W(orvexTaskPlanOptinalStop, EMC_TASK_PLAN_OPTIONAL_STOP)       \
  W(orvexTaskSetDriveReset, EMC_TASK_DRIVE_RESET)

#define ORVEX_DECLARE_AXIS_INT(name, code, member, field) int name(int axis, int X);
#define ORVEX_DECLARE_VALUE(name, code, member, field, T) int name(T X);
#define ORVEX_DECLARE_AXIS_REAL(name, code, member, field) int name(int axis, double X);
#define ORVEX_DECLARE_AXIS_COMMAND(name, code, member) int name(orvex_Axis_Ref* AxisRef);
#define ORVEX_DECLARE_CHANNEL_VALUE(name, code, member, field, T) int name(orvex_Channel_Ref* Channel, T X);
#define ORVEX_DECLARE_TASK_SETTING(name, code, member, field, value) int name(orvex_Channel_Ref* Channel);
#define ORVEX_DECLARE_TASK_COMMAND(name, code) int name(orvex_Channel_Ref* Channel);
ORVEX_AXIS_INT_WRITERS(ORVEX_DECLARE_AXIS_INT)
ORVEX_VALUE_WRITERS(ORVEX_DECLARE_VALUE)
ORVEX_AXIS_REAL_WRITERS(ORVEX_DECLARE_AXIS_REAL)
ORVEX_AXIS_COMMAND_WRITERS(ORVEX_DECLARE_AXIS_COMMAND)
ORVEX_CHANNEL_VALUE_WRITERS(ORVEX_DECLARE_CHANNEL_VALUE)
ORVEX_TASK_SETTING_WRITERS(ORVEX_DECLARE_TASK_SETTING)
ORVEX_TASK_COMMAND_WRITERS(ORVEX_DECLARE_TASK_COMMAND)
#undef ORVEX_DECLARE_AXIS_INT
#undef ORVEX_DECLARE_VALUE
#undef ORVEX_DECLARE_AXIS_REAL
#undef ORVEX_DECLARE_AXIS_COMMAND
#undef ORVEX_DECLARE_CHANNEL_VALUE
#undef ORVEX_DECLARE_TASK_SETTING
#undef ORVEX_DECLARE_TASK_COMMAND

// Axis commands under checkCncAxisModeState (task mode, the axis of `AxisRef`).
int orvexAxisHome(orvex_Axis_Ref* AxisRef, int* error);
int orvexAxisJogStop(orvex_Axis_Ref* AxisRef);
int orvexAxisJog(orvex_Axis_Ref* AxisRef, double vel, int* error);
int orvexAxisIncrJog(orvex_Axis_Ref* AxisRef, double incr, double vel, int* error);
int orvexAxisAbsJog(orvex_Axis_Ref* AxisRef, double pos, double vel, int* error);

// Trajectory and motion commands of more than one value.
int orvexTrajSetVelocity(double vel, double ini_maxvel);
int orvexTrajSetTermCond(orvex_Channel_Ref* Channel, int cond, double tolerance);
int orvexMotionSetAout(orvex_Channel_Ref* Channel, unsigned char index, double start, double end,
                       unsigned char now);
int orvexMotionSetDout(orvex_Channel_Ref* Channel, unsigned char index, unsigned char start,
                       unsigned char end, unsigned char now);

// Task commands under checkCncRunState (task mode, the command's code).
int orvexOpenBreak(orvex_Channel_Ref* Channel, int* error);
int orvexTaskPlanRun(orvex_Channel_Ref* Channel, int line, int* error);
int orvexTaskPause(orvex_Channel_Ref* Channel, int* error);
int orvexTaskLookback(orvex_Channel_Ref* Channel, int mode, double lookback_vel, int* error);

// Posts the abort and, once it is posted, raises clearErrorMsg.
int orvexTaskAbort(orvex_Channel_Ref* Channel);

// Posts `drive_enable` 1 for a non-zero `enable`, else 0.
int orvexTaskSetDriveEnable(orvex_Channel_Ref* Channel, int enable);

// Opens program `file` of channel `Channel->orvexAddr`: posts the path
// ORVEX_PLAN_DIRECTORY_STEM + channel + "/" + file. Refused with -1 (nothing posted) for a channel
// outside 0..99, a missing or empty file name, a name with a ".." component, or a path longer than
// ORVEX_PLAN_PATH_MAX characters.
int orvexTaskPlanOpen(orvex_Channel_Ref* Channel, const char* file);
