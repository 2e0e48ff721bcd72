/*
 * Constant tables that drive the reading of an axis section. ReadAxisKeys walks runs of rows in
 * the key table, looks each key up in the section and stores the parsed value, or the row's
 * default, in the axis parameters. RdWrAxisData picks those runs by row number and applies its
 * clamps between them, so the order of rows is part of the logic. The upload order refers to the
 * same rows by index from 0, and ReadCalibrationPara falls back on the height table.
 */
#include "ncloader/AxisKeys.h"

namespace {
// The kind must match the enum the row's index comes from: B rows are stored in bData, D rows in
// dData, so a wrong letter would overwrite an unrelated parameter. A B row's default counts as
// true when it is not 0.
constexpr AxisKeyKind B = AxisKeyKind::Bool;
constexpr AxisKeyKind D = AxisKeyKind::Double;
}  // namespace

// A row inserted in the middle shifts every later key number, so the ranges and Key() calls in
// RdWrAxisData and the upload indices must move with it. A row too few still compiles and leaves a
// null key at the end. Defaults pass through the clamps as well: with FIND_BOARD_VEL = 1 and no
// LEAVE_BOARD_VEL, the default 10 is cut to 5 * 1 = 5.
const AxisKey kAxisKeys[AXIS_KEY_NUM] = {
    {"BD_STOP_IN_ADVANCE", B, StopInAdvance, 0, false},                 // 1
    {"BD_STOP_TYPE_IN_ERROR", B, StopTypeInError, 0, false},
    {"DD_AXIS_MOVETYPE", D, AxisMoveType, 0, false},
    {"DD_AXIS_DEFAULT_VEL", D, AxisDefaultVel, 300, false},
    {"DD_AXIS_VEL", D, AxisVeloMax, 500, false},                        // 5
    {"DD_AXIS_ACC", D, AxisAcc, 5000, false},
    {"DD_AXIS_DCC", D, AxisDcc, 5000, false},
    {"DD_AXIS_JERK", D, AxisJerk, 50000, false},
    {"DD_AXIS_EMERGENCY_ACC", D, EmergencyAcc, 100000, false},
    {"BD_HOME_DIRECTION", B, HomeDirection, 0, false},                  // 10
    {"DD_HOME_SLOW_VEL", D, HomeSlowVelocity, 10, false},
    {"DD_HOME_FAST_VEL", D, HomeFastVelocity, 30, false},
    {"DD_HOME_BACK_DIS", D, HomeBackDis, 0, false},
    {"BD_OPEN_POS_LIMIT", B, EnableLimitPos, 0, false},
    {"BD_OPEN_NEG_LIMIT", B, EnableLimitNeg, 0, false},                 // 15
    {"DD_POS_SOFT_LIMIT", D, SWLimitPos, 0, false},
    {"DD_NEG_SOFT_LIMIT", D, SWLimitNeg, 0, false},
    {"DD_SOFTLIMIT_TOLERANCE", D, SoftLimitTolerance, 0, false},
    {"BD_FOLLOW_DOWN_PROTECT", B, FollowDownProtect, 0, false},
    {"DD_FOLLOW_VEL", D, FollowVel, 300, false},                        // 20
    {"DD_FOLLOW_DOWN_VEL", D, FollowDownVel, 300, false},
    {"DD_FOLLOW_ACC", D, FollowAcc, 5000, false},
    {"DD_FOLLOW_DCC", D, FollowDcc, 5000, false},
    {"DD_FOLLOW_WIDTH", D, FollowInWidth, 0.2, false},
    {"DD_FOLLOW_LIFT_RESPONSE", D, FollowKp, 50, false},                // 25
    {"DD_FOLLOW_TIME_OUT", D, FollowTimeOut, 9000, false},
    {"DD_FROG_DOWN_DISTANCE", D, FrogDownDis, 0, false},
    {"DD_LEARFROG_N", D, HCompPeriod, 5, false},
    {"DD_LP_FREQ", D, LPFreq, 10, false},
    {"FOLLOW_WEIGHT", D, FollowWeight, 0.25, false},                    // 30
    {"TDKI_H0", D, TdKiH0, 20, false},
    {"BD_CALIBRATION_DIR", B, CalibrationDir, 0, false},
    {"BD_HEIGHT_TYPE", B, HeightType, 0, false},
    {"CALI_CAP_STEP", D, CalCapStep, 1000, false},
    {"FIND_BOARD_VEL", D, FindBoardVel, 2, false},                      // 35
    {"LEAVE_BOARD_VEL", D, LeaveBoardVel, 10, false},
    {"H_WARN_HEIGHT", D, HWarnHeight, 0, false},
    {"H_WARN_FILTER_TIME", D, HWarnFilterTime, 0, false},
    {"CALI_CAP_SUM_STEP", D, CalCapSumStep, 5000, false},
    {"CAL_OVER_UP_COORD", D, CalOverUpCoord, 0, false},                 // 40
    {"RTCALI_BODYCAP_WARN", D, RTCaliBodyCapWarn, 20000, false},
    {"RTCALI_EFFECT_DIS", D, RTCaliEffectDis, 50, false},
    {"RTCALI_EFFECT_H", D, RTCaliEffectH, 50, false},
    {"DD_CALIBRATION_HEIGHT", D, Calibrationheight, 10, false},
    {"SELFTUNING_VEL", D, SelfTuningVel, 50, false},                    // 45
    {"BD_ENCODER_TYPE", B, EncoderType, 0, false},
    {"DD_HOME_ABSOLUTE_OFFSET", D, MotorAbsoluteOffset, 0, false},
    {"DD_VEL_SCALE_FACTOR", D, VelocityScaleFactor, 1, false},
    {"DD_VEL_ADJUST_PERIOD", D, DelayPeriod_cf, 5, false},
    {"DD_VEL_FEEDFORWARD", D, VelocityFeedForward, 0.01, false},        // 50
    {"DD_VEL_ADJUST_MODE", D, VelAdjustMode, 0, false},
    {"BD_POSLAG_MONITOR", B, PosLagMonitor, 0, false},
    {"DD_MAX_POSLAG_VALUE", D, MaxPosLagValue, 0, false},
    {"BD_MOTOR_POLARITY", B, MotorPolarity, 0, false},
    {"DD_AXIS_MAX_TORQUE", D, AxisTorqueMax, 1000, false},              // 55
    {"DD_TORQUE_FEEDFORWARD", D, TorqueKp, 1, false},
    {"DD_MANUAL_SLOW_VEL", D, ManualSlowVelocity, 50, false},
    {"DD_MANUAL_FAST_VEL", D, ManualFastVelocity, 100, false},
    {"BD_OPEN_BACKLASH", B, EnableBacklash, 0, false},
    {"DD_BACKLASH_COMP", D, Backlash, 0, false},                        // 60
    {"DD_AXIS_OUTPUT_SCALE", D, AxisOutPutScale, 0.0001, true},
    {"DD_AXIS_TYPE", D, AxisType, 0, true},
    {"BD_ENCODER_DIRECTION", B, EncoderDir, 1, true},
};

// As read, except: the encoder direction right after the encoder type, the backlash value before
// its switch, the output scale and the axis type last.
const int kAxisUploadOrder[AXIS_KEY_NUM] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
    21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
    42, 43, 44, 45, 62, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 59, 58, 60, 61,
};

// Copied whole, never mixed with heights from the file: CAL_NUM = 3 with heights 0.5, 0.4 fails at
// the second one and all 16 values here are used. They skip the check made on file heights, so
// they must themselves start above 0 and rise strictly.
const double kDefaultCalibration[DEFAULT_CALIBRATION_NUM] = {0.1, 0.2, 0.4, 0.6, 1.0,  1.5,  2.0,  2.5,
                                                             3.0, 4.0, 5.0, 6.0, 8.0, 10.0, 14.0, 20.0};
