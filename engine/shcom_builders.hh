// The command builders of the engine's NML client, one row per builder: each turns one operator
// request into one command message for the task controller.
//
//   B(builder, Class, (parameters), check, assignments)
//       a builder that constructs one message of Class, checks the axis when `check` is AXIS (0 to
//       8, the parameter `axis`; NONE: any axis value goes out unchanged), makes the assignments in
//       order and sends the message;
//   H(builder, (parameters))
//       a builder written by hand in shcom.cc (its message depends on the status record or on a
//       parameter's value).
//
// Assignments:
//   SET(field, value)             field = value
//   TEXT(field, text)             the text with its terminating zero
//   TRUNC(field, value)           a double into an int field, truncated toward zero
//   ATLEAST0(field, value)        value, or 0 below 0
//   WITHIN01(field, value)        value limited to 0 ... 1
//   JOGVEL(field, axis, speed)    a jog speed per minute as velocity per second, with the axis's
//                                 jog polarity
// A builder refuses (-1, nothing sent) a double that is not finite, an int field's value outside
// the int range and a text that does not fit its field.

#ifndef ENGINE_SHCOM_BUILDERS_HH
#define ENGINE_SHCOM_BUILDERS_HH

// Task state, mode, debug and abort; program, MDI and break mode; jogging, homing and other axis
// operations; overrides; coolant, lubrication, spindle and brake; tool and probe.
#define SHCOM_OPERATION_BUILDERS(B, H, SET, TEXT, TRUNC, ATLEAST0, WITHIN01, JOGVEL)                      \
  B(sendDebug, EMC_SET_DEBUG, (int level), NONE, SET(debug, level))                                      \
  B(sendEstop, EMC_TASK_SET_STATE, (), NONE, SET(state, EMC_TASK_STATE_ESTOP))                           \
  B(sendEstopReset, EMC_TASK_SET_STATE, (), NONE, SET(state, EMC_TASK_STATE_ESTOP_RESET))                \
  B(sendDriveEnable, EMC_TASK_SET_STATE, (), NONE, SET(state, EMC_TASK_STATE_ON))                        \
  B(sendDriveDisable, EMC_TASK_SET_STATE, (), NONE, SET(state, EMC_TASK_STATE_OFF))                      \
  B(sendDriveReset, EMC_TASK_SET_STATE, (), NONE, SET(state, EMC_TASK_STATE_RESET))                      \
  B(sendManual, EMC_TASK_SET_MODE, (), NONE, SET(mode, EMC_TASK_MODE_MANUAL))                            \
  B(sendAuto, EMC_TASK_SET_MODE, (), NONE, SET(mode, EMC_TASK_MODE_AUTO))                                \
  B(sendMdi, EMC_TASK_SET_MODE, (), NONE, SET(mode, EMC_TASK_MODE_MDI))                                  \
  B(sendAbort, EMC_TASK_ABORT, (), NONE, )                                                               \
  B(sendemcTaskSetDriveEnable, EMC_TASK_DRIVE_ENABLE, (int enable), NONE, SET(drive_enable, enable))     \
  B(sendemcTaskSetDriveReset, EMC_TASK_DRIVE_RESET, (), NONE, )                                          \
  B(sendTaskPlanInit, EMC_TASK_PLAN_INIT, (), NONE, )                                                    \
  B(sendProgramOpen, EMC_TASK_PLAN_OPEN, (const char* program), NONE, TEXT(file, program))               \
  B(sendProgramRun, EMC_TASK_PLAN_RUN, (int line), NONE, SET(line, line))                                \
  B(sendProgramPause, EMC_TASK_PLAN_PAUSE, (), NONE, )                                                   \
  B(sendProgramResume, EMC_TASK_PLAN_RESUME, (), NONE, )                                                 \
  B(sendProgramStep, EMC_TASK_PLAN_STEP, (), NONE, )                                                     \
  B(sendSetOptionalStop, EMC_TASK_PLAN_SET_OPTIONAL_STOP, (bool state), NONE, SET(state, state))         \
  B(sendMdiCmd, EMC_TASK_PLAN_EXECUTE, (const char* mdi), NONE, TEXT(command, mdi))                      \
  B(sendOpenBreakMode, EMC_OPEN_BREAK_MODE, (), NONE, )                                                  \
  B(sendCloseBreakMode, EMC_CLOSE_BREAK_MODE, (), NONE, )                                                \
  B(sendResumeBreakMode, EMC_RESUME_BREAK_MODE, (double vel), NONE, SET(vel, vel))                       \
  H(sendJogStop, (int axis))                                                                             \
  H(sendJogCont, (int axis, double speed))                                                               \
  B(sendJogIncr, EMC_AXIS_INCR_JOG, (int axis, double speed, double incr), AXIS,                         \
    SET(axis, axis) SET(incr, incr) JOGVEL(vel, axis, speed))                                            \
  B(sendJogAbs, EMC_AXIS_ABS_JOG, (int axis, double speed, double pos), AXIS,                            \
    SET(axis, axis) SET(pos, pos) JOGVEL(vel, axis, speed))                                              \
  B(sendHome, EMC_AXIS_HOME, (int axis), NONE, SET(axis, axis))                                          \
  B(sendHomeFlag, EMC_AXIS_HOMEFLAG, (int axis), NONE, SET(axis, axis))                                  \
  B(sendUnHome, EMC_AXIS_UNHOME, (int axis), NONE, SET(axis, axis))                                      \
  H(sendAxisEnable, (int axis, int val))                                                                 \
  B(sendOverrideLimits, EMC_AXIS_OVERRIDE_LIMITS, (int axis), NONE, SET(axis, axis))                     \
  B(sendAxisDelayCal, EMC_AXIS_DELAY_CAL, (int axis), AXIS, SET(axis, axis))                             \
  B(sendSetTeleopEnable, EMC_TRAJ_SET_TELEOP_ENABLE, (int enable), NONE, SET(enable, enable))            \
  B(sendFeedOverride, EMC_TRAJ_SET_SCALE, (double override), NONE, ATLEAST0(scale, override))            \
  B(sendRapidOverride, EMC_TRAJ_SET_RAPID_SCALE, (double override), NONE, WITHIN01(scale, override))     \
  B(sendSpindleOverride, EMC_TRAJ_SET_SPINDLE_SCALE, (double override), NONE, ATLEAST0(scale, override))  \
  B(sendMistOn, EMC_COOLANT_MIST_ON, (), NONE, )                                                         \
  B(sendMistOff, EMC_COOLANT_MIST_OFF, (), NONE, )                                                       \
  B(sendFloodOn, EMC_COOLANT_FLOOD_ON, (), NONE, )                                                       \
  B(sendFloodOff, EMC_COOLANT_FLOOD_OFF, (), NONE, )                                                     \
  B(sendLubeOn, EMC_LUBE_ON, (), NONE, )                                                                 \
  B(sendLubeOff, EMC_LUBE_OFF, (), NONE, )                                                               \
  H(sendSpindleForward, ())                                                                              \
  H(sendSpindleReverse, ())                                                                              \
  B(sendSpindleOff, EMC_SPINDLE_OFF, (), NONE, )                                                         \
  B(sendSpindleIncrease, EMC_SPINDLE_INCREASE, (), NONE, )                                               \
  B(sendSpindleDecrease, EMC_SPINDLE_DECREASE, (), NONE, )                                               \
  B(sendSpindleConstant, EMC_SPINDLE_CONSTANT, (), NONE, )                                               \
  B(sendBrakeEngage, EMC_SPINDLE_BRAKE_ENGAGE, (), NONE, )                                               \
  B(sendBrakeRelease, EMC_SPINDLE_BRAKE_RELEASE, (), NONE, )                                             \
  B(sendLoadToolTable, EMC_TOOL_LOAD_TOOL_TABLE, (const char* file), NONE, TEXT(file, file))             \
  B(sendToolSetOffset, EMC_TOOL_SET_OFFSET, (int toolno, double zoffset, double diameter), NONE,         \
    SET(toolno, toolno) SET(offset.tran.z, zoffset) SET(diameter, diameter) SET(orientation, 0))         \
  B(sendClearProbeTrippedFlag, EMC_TRAJ_CLEAR_PROBE_TRIPPED_FLAG, (), NONE, )                            \
  B(sendProbe, EMC_TRAJ_PROBE, (double x, double y, double z), NONE,                                     \
    SET(pos.tran.x, x) SET(pos.tran.y, y) SET(pos.tran.z, z))

// One value of one axis: (builder, Class, type of the value, its field and parameter, check).
#define SHCOM_AXIS_VALUE(B, SET, builder, Class, T, field, check) \
  B(builder, Class, (int axis, T field), check, SET(axis, axis) SET(field, field))

// One trajectory or task value: (builder, Class, type, field, parameter).
#define SHCOM_VALUE(B, SET, builder, Class, T, field, param) B(builder, Class, (T param), NONE, SET(field, param))

// Four builders of one family: the k-th sends the k-th class.
#define SHCOM_FAMILY(B, SET, builder, Class, T, field, param)  \
  SHCOM_VALUE(B, SET, builder##1, Class##1, T, field, param)   \
  SHCOM_VALUE(B, SET, builder##2, Class##2, T, field, param)   \
  SHCOM_VALUE(B, SET, builder##3, Class##3, T, field, param)   \
  SHCOM_VALUE(B, SET, builder##4, Class##4, T, field, param)

// Axis, trajectory, look-ahead and 5-axis parameters.
#define SHCOM_PARAMETER_BUILDERS(B, H, SET, TEXT, TRUNC, ATLEAST0, WITHIN01, JOGVEL)                               \
  SHCOM_AXIS_VALUE(B, SET, sendAxisMinPositionLimit, EMC_AXIS_SET_MIN_POSITION_LIMIT, double, limit, AXIS)        \
  SHCOM_AXIS_VALUE(B, SET, sendAxisMaxPositionLimit, EMC_AXIS_SET_MAX_POSITION_LIMIT, double, limit, AXIS)        \
  SHCOM_AXIS_VALUE(B, SET, sendAxisSecondMinPositionLimit, EMC_AXIS_SET_SECOND_MIN_POSITION_LIMIT, double, limit, \
                   AXIS)                                                                                          \
  SHCOM_AXIS_VALUE(B, SET, sendAxisSecondMaxPositionLimit, EMC_AXIS_SET_SECOND_MAX_POSITION_LIMIT, double, limit, \
                   AXIS)                                                                                          \
  SHCOM_AXIS_VALUE(B, SET, sendAxisFerror, EMC_AXIS_SET_FERROR, double, ferror, AXIS)                             \
  SHCOM_AXIS_VALUE(B, SET, sendAxisMinFerror, EMC_AXIS_SET_MIN_FERROR, double, ferror, AXIS)                      \
  SHCOM_AXIS_VALUE(B, SET, sendAxisMaxVelocity, EMC_AXIS_SET_MAX_VELOCITY, double, vel, AXIS)                     \
  SHCOM_AXIS_VALUE(B, SET, sendAxisDefaultVelocity, EMC_AXIS_SET_DEFAULT_VELOCITY, double, vel, AXIS)             \
  SHCOM_AXIS_VALUE(B, SET, sendAxisMaxAcc, EMC_AXIS_SET_MAX_ACC, double, acc, AXIS)                               \
  B(sendAxisDefaultAcc, EMC_AXIS_SET_DEFAULT_ACC, (int axis, double acc), AXIS, SET(axis, axis) TRUNC(acc, acc))  \
  B(sendAxisDefaultDec, EMC_AXIS_SET_DEFAULT_DEC, (int axis, double dec), AXIS, SET(axis, axis) TRUNC(dec, dec))  \
  SHCOM_AXIS_VALUE(B, SET, sendAxisMaxAccTime, EMC_AXIS_SET_MAX_ACC_TIME, double, acc_time, AXIS)                 \
  SHCOM_AXIS_VALUE(B, SET, sendAxisMaxJerk1, EMC_AXIS_SET_MAX_JERK1, double, jerk, AXIS)                          \
  SHCOM_AXIS_VALUE(B, SET, sendAxisMaxJerk2, EMC_AXIS_SET_MAX_JERK2, double, jerk, AXIS)                          \
  SHCOM_AXIS_VALUE(B, SET, sendAxisMaxJerk3, EMC_AXIS_SET_MAX_JERK3, double, jerk, AXIS)                          \
  SHCOM_AXIS_VALUE(B, SET, sendAxisMaxJerk4, EMC_AXIS_SET_MAX_JERK4, double, jerk, AXIS)                          \
  SHCOM_AXIS_VALUE(B, SET, sendAxisPauseAcc, EMC_AXIS_SET_PAUSE_ACC, double, acc, AXIS)                           \
  SHCOM_AXIS_VALUE(B, SET, sendAxisPauseJerk, EMC_AXIS_SET_PAUSE_JERK, double, jerk, AXIS)                        \
  SHCOM_AXIS_VALUE(B, SET, sendAxisG00Velocity, EMC_AXIS_SET_G00VELOCITY, double, vel, AXIS)                      \
  SHCOM_AXIS_VALUE(B, SET, sendAxisG00Acceleration, EMC_AXIS_SET_G00ACC, double, acc, AXIS)                       \
  SHCOM_AXIS_VALUE(B, SET, sendAxisG00JerkUp, EMC_AXIS_SET_G00_JERK_UP, double, jerk, AXIS)                       \
  SHCOM_AXIS_VALUE(B, SET, sendAxisG00JerkDown, EMC_AXIS_SET_G00_JERK_DOWN, double, jerk, AXIS)                   \
  SHCOM_AXIS_VALUE(B, SET, sendAxisJogVelocity, EMC_AXIS_SET_JOG_VELOCITY, double, vel, AXIS)                     \
  SHCOM_AXIS_VALUE(B, SET, sendAxisJogDef, EMC_AXIS_SET_JOG_DEF, double, direction, AXIS)                         \
  SHCOM_AXIS_VALUE(B, SET, sendJogAcceleration, EMC_AXIS_SET_JOGACC, double, acc, AXIS)                           \
  SHCOM_AXIS_VALUE(B, SET, sendAxisSoftlimitEnable, EMC_AXIS_SET_SOFTLIMIT_ENABLE, int, enable, AXIS)             \
  SHCOM_AXIS_VALUE(B, SET, sendAxisEnableVelS, EMC_AXIS_SET_ENABLE_VEL_S, int, val, AXIS)                         \
  SHCOM_AXIS_VALUE(B, SET, sendAxisLimitTrigger, EMC_AXIS_LIMIT_TRIGGER, int, high_level_trigger, AXIS)           \
  B(sendAxisHomingParams, EMC_AXIS_SET_HOMING_PARAMS,                                                             \
    (int axis, double home, double offset, double home_final_vel, double search_vel, double latch_vel,            \
     int use_index, int ignore_limits, int home_signal, int is_shared, int home_absolute_encoder,                 \
     int home_sequence, int volatile_home, int locking_indexer, int high_level_trigger),                          \
    AXIS,                                                                                                         \
    SET(axis, axis) SET(home, home) SET(offset, offset) SET(home_final_vel, home_final_vel)                       \
    SET(search_vel, search_vel) SET(latch_vel, latch_vel) SET(use_index, use_index)                               \
    SET(ignore_limits, ignore_limits) SET(home_signal, home_signal) SET(is_shared, is_shared)                     \
    SET(home_absolute_encoder, home_absolute_encoder) SET(home_sequence, home_sequence)                           \
    SET(volatile_home, volatile_home) SET(locking_indexer, locking_indexer)                                       \
    SET(high_level_trigger, high_level_trigger))                                                                  \
  SHCOM_AXIS_VALUE(B, SET, sendAxisSetBacklash, EMC_AXIS_SET_BACKLASH, double, backlash, NONE)                    \
  SHCOM_AXIS_VALUE(B, SET, sendAxisSetBacklashCycles, EMC_AXIS_SET_BACKLASH_CYCLES, int, backlash_cycles, NONE)   \
  B(sendAxisLoadComp, EMC_AXIS_LOAD_COMP, (int axis, const char* file, int type), NONE,                           \
    SET(axis, axis) TEXT(file, file) SET(type, type))                                                             \
  B(sendAxisGantryParams, EMC_AXIS_SET_GANTRY_PARAMS,                                                             \
    (int axis, int enable_gantry, int direction_gantry, double ferror_gantry), NONE,                              \
    SET(axis, axis) SET(ferror_gantry, ferror_gantry) SET(enable_gantry, enable_gantry)                           \
    SET(direction_gantry, direction_gantry))                                                                      \
  SHCOM_AXIS_VALUE(B, SET, sendAxisFeedfrontParam, EMC_AXIS_SET_FEEDFRONT_PARAM, double, kpp, NONE)               \
  SHCOM_AXIS_VALUE(B, SET, sendHomePos, EMC_AXIS_HOMEPOS, double, pos, NONE)                                      \
  SHCOM_AXIS_VALUE(B, SET, sendHomeBackoffDistance, EMC_AXIS_HOME_BACKOFF_DISTANCE, double, distance, NONE)       \
  SHCOM_VALUE(B, SET, sendTrajAngleTolerance, EMC_TRAJ_SET_ANGLE_TOLERANCE, double, angle_tolerance,              \
              angle_tolerance)                                                                                    \
  SHCOM_VALUE(B, SET, sendTrajEnableVelS, EMC_TRAJ_SET_ENABLE_VEL_S, double, enable, enable)                      \
  SHCOM_VALUE(B, SET, sendTrajSmallCircleLimitEnable, EMC_TRAJ_SET_SMALL_CIRCLE_LIMIT_ENABLE, int, enable, enable) \
  SHCOM_VALUE(B, SET, sendTrajSmallArcLimitEnable, EMC_TRAJ_SET_SMALL_ARC_LIMIT_ENABLE, int, enable, enable)      \
  SHCOM_VALUE(B, SET, sendTrajBlendVelocityLimit, EMC_TRAJ_SET_BLEND_VELOCITY_LIMIT, double, velocity, velocity)  \
  SHCOM_VALUE(B, SET, sendSetTrajRotation, EMC_TRAJ_SET_ROTATION, double, rotation, rotation_xy)                  \
  SHCOM_VALUE(B, SET, sendTrajJogLimitEnable, EMC_TRAJ_SET_JOG_LIMIT_ENABLE, int, enable, enable)                 \
  SHCOM_VALUE(B, SET, sendTrajFiltertime, EMC_TRAJ_SET_FILTERTIME, double, filtertime, filtertime)                \
  SHCOM_VALUE(B, SET, sendTrajFiltertype, EMC_TRAJ_SET_FILTERTYPE, int, filtertype, filtertype)                   \
  SHCOM_VALUE(B, SET, sendTrajOverrideFilter, EMC_TRAJ_SET_OVERRIDE_FILTER, int, time, time)                      \
  SHCOM_VALUE(B, SET, sendTrajAccuracy, EMC_TRAJ_SET_ACCURACY, double, accuracy, accuracy)                        \
  SHCOM_VALUE(B, SET, sendTrajCornerVelCoefficient, EMC_TRAJ_SET_CORNER_VEL_COEFFICIENT, double, coefficient,     \
              coefficient)                                                                                        \
  SHCOM_VALUE(B, SET, sendTrajCircleVelCoefficient, EMC_TRAJ_SET_CIRCLE_VEL_COEFFICIENT, double,                  \
              circle_vel_coefficient, coefficient)                                                                \
  SHCOM_VALUE(B, SET, sendTrajContourErrorValue, EMC_TRAJ_SET_CONTOUR_ERR_VALUE, double, contour_err, contour_err) \
  SHCOM_VALUE(B, SET, sendTrajRtcpMode, EMC_TRAJ_SET_RTCP_ENABLE, int, enable, mode)                              \
  SHCOM_VALUE(B, SET, sendTrajNurbsCurveEnable, EMC_TRAJ_SET_NURBS_CURVE_ENABLE, int, nurbs_curve_enable, enable) \
  SHCOM_VALUE(B, SET, sendTrajSimulationEnable, EMC_TRAJ_SET_SIMULATION_ENABLE, int, simulation_enable, enable)   \
  SHCOM_VALUE(B, SET, sendTrajCornerCurveEnable, EMC_TRAJ_SET_CORNER_CURVE_ENABLE, int, corner_curve_enable,      \
              enable)                                                                                             \
  SHCOM_VALUE(B, SET, sendTrajReadaheadNumber, EMC_TRAJ_SET_READAHEAD_NUMBER, int, readahead_Num, readahead_num)  \
  SHCOM_VALUE(B, SET, sendTrajPipeModule, EMC_TRAJ_SET_PIPE_MODULE, int, module, module)                          \
  SHCOM_VALUE(B, SET, sendTrajPipeCircleRadius, EMC_TRAJ_SET_PIPE_CIRCLE_RADIUS, double, radius, radius)          \
  SHCOM_VALUE(B, SET, sendTrajPipeSquareLength, EMC_TRAJ_SET_PIPE_SQUARE_LENGTH, double, length, length)          \
  SHCOM_VALUE(B, SET, sendTrajPipeSquareWidth, EMC_TRAJ_SET_PIPE_SQUARE_WIDTH, double, width, width)              \
  SHCOM_VALUE(B, SET, sendTrajPipeSquareRadius, EMC_TRAJ_SET_PIPE_SQUARE_RADIUS, double, radius, radius)          \
  SHCOM_VALUE(B, SET, sendTrajPipeBlendVel, EMC_TRAJ_SET_PIPE_BLEND_VEL, bool, enable, enable)                    \
  SHCOM_VALUE(B, SET, sendTrajPipeRunwayLength, EMC_TRAJ_SET_PIPE_RUNWAY_LENGTH, double, length, length)          \
  SHCOM_VALUE(B, SET, sendTrajPipeRunwayWidth, EMC_TRAJ_SET_PIPE_RUNWAY_WIDTH, double, width, width)              \
  SHCOM_VALUE(B, SET, sendTrajPipeRunwayRadius, EMC_TRAJ_SET_PIPE_RUNWAY_RADIUS, double, radius, radius)          \
  SHCOM_VALUE(B, SET, sendTrajPipeEllipseMajoraxis, EMC_TRAJ_SET_PIPE_ELLIPSE_MAJORAXIS, double, majoraxis,       \
              majoraxis)                                                                                          \
  SHCOM_VALUE(B, SET, sendTrajPipeEllipseMinoraxis, EMC_TRAJ_SET_PIPE_ELLIPSE_MINORAXIS, double, minoraxis,       \
              minoraxis)                                                                                          \
  SHCOM_FAMILY(B, SET, sendTrajRadiusRange, EMC_TRAJ_SET_RADIUS_RANGE, double, radius, radius)                    \
  SHCOM_FAMILY(B, SET, sendTrajArcRange, EMC_TRAJ_SET_ARC_RANGE, double, radius, radius)                          \
  SHCOM_FAMILY(B, SET, sendTrajSmallCircleVelocityLimit, EMC_TRAJ_SET_SMALL_CIRCLE_VELOCITY_LIMIT, double,        \
               velocity, vel)                                                                                     \
  SHCOM_FAMILY(B, SET, sendTrajSmallCircleAccLimit, EMC_TRAJ_SET_SMALL_CIRCLE_ACC_LIMIT, double, acc, acc)        \
  SHCOM_FAMILY(B, SET, sendTrajSmallCircleJerkLimit, EMC_TRAJ_SET_SMALL_CIRCLE_JERK_LIMIT, double, jerk, jerk)    \
  SHCOM_FAMILY(B, SET, sendTrajSmallArcVelocityLimit, EMC_TRAJ_SET_SMALL_ARC_VELOCITY_LIMIT, double, velocity,    \
               vel)                                                                                               \
  SHCOM_FAMILY(B, SET, sendTrajSmallArcAccLimit, EMC_TRAJ_SET_SMALL_ARC_ACC_LIMIT, double, acc, acc)              \
  SHCOM_FAMILY(B, SET, sendTrajSmallArcJerkLimit, EMC_TRAJ_SET_SMALL_ARC_JERK_LIMIT, double, jerk, jerk)          \
  SHCOM_VALUE(B, SET, sendTrajCircleVelLimit1, EMC_TRAJ_SET_CIRCLE_VEL_LIMIT1, double, circle_vel_limit1,         \
              coefficient)                                                                                        \
  SHCOM_VALUE(B, SET, sendTrajCircleVelLimit2, EMC_TRAJ_SET_CIRCLE_VEL_LIMIT2, double, circle_vel_limit2,         \
              coefficient)                                                                                        \
  SHCOM_VALUE(B, SET, sendTrajCircleVelLimit3, EMC_TRAJ_SET_CIRCLE_VEL_LIMIT3, double, circle_vel_limit3,         \
              coefficient)                                                                                        \
  SHCOM_VALUE(B, SET, sendTrajCircleVelLimit4, EMC_TRAJ_SET_CIRCLE_VEL_LIMIT4, double, circle_vel_limit4,         \
              coefficient)                                                                                        \
  B(sendLookBack, EMC_TASK_LOOK_BACK, (int mode, double lookback_vel), NONE,                                      \
    SET(lookback_vel, lookback_vel) SET(mode, mode))                                                              \
  SHCOM_VALUE(B, SET, sendLookbackDistance, EMC_TASK_LOOKBACK_DISTANCE, double, distance, distance)               \
  SHCOM_VALUE(B, SET, sendFixedDistanceLookback, EMC_TASK_FIXED_DISTANCE_LOOKBACK, int, enable, enable)           \
  SHCOM_VALUE(B, SET, sendLookForward, EMC_TASK_LOOK_FORWARD, double, lookforward_vel, lookforward_vel)           \
  SHCOM_VALUE(B, SET, sendLookForwardDistance, EMC_TASK_LOOK_FORWARD_DISTANCE, double, distance, distance)        \
  SHCOM_VALUE(B, SET, sendLookForwardDistanceEnable, EMC_TASK_LOOK_FORWARD_DISTANCE_ENABLE, int, enable, enable)  \
  SHCOM_VALUE(B, SET, sendRegression, EMC_TASK_SEND_REGRESSION, int, enable, enable)                              \
  SHCOM_VALUE(B, SET, sendRegressionDistance, EMC_TASK_SEND_REGRESSION_DISTANCE, double, distance, distance)      \
  SHCOM_VALUE(B, SET, sendProcessFeed, EMC_TASK_PROCESS_FEED, double, process_feed, process_feed)                 \
  SHCOM_VALUE(B, SET, send5AxisBA_dx, EMC_SET_5AXISBA_DX, double, BA_dx, BA_dx)                                   \
  SHCOM_VALUE(B, SET, send5AxisBA_dy, EMC_SET_5AXISBA_DY, double, BA_dy, BA_dy)                                   \
  SHCOM_VALUE(B, SET, send5AxisBA_dz, EMC_SET_5AXISBA_DZ, double, BA_dz, BA_dz)                                   \
  SHCOM_VALUE(B, SET, send5AxisBTOA_dx, EMC_SET_5AXISBTOA_DX, double, BTOA_dx, BTOA_dx)                           \
  SHCOM_VALUE(B, SET, send5AxisBTOA_dy, EMC_SET_5AXISBTOA_DY, double, BTOA_dy, BTOA_dy)                           \
  SHCOM_VALUE(B, SET, send5AxisBTOA_dz, EMC_SET_5AXISBTOA_DZ, double, BTOA_dz, BTOA_dz)

// Every builder of the client.
#define SHCOM_BUILDERS(B, H, SET, TEXT, TRUNC, ATLEAST0, WITHIN01, JOGVEL)         \
  SHCOM_OPERATION_BUILDERS(B, H, SET, TEXT, TRUNC, ATLEAST0, WITHIN01, JOGVEL)     \
  SHCOM_PARAMETER_BUILDERS(B, H, SET, TEXT, TRUNC, ATLEAST0, WITHIN01, JOGVEL)

#endif
