// The command vocabulary towards the task controller, one row per message class.
//
// Every table below is an X-macro taking six visitor macros:
//
//   X (number, name, Class, Base, image, flags, members)
//       a class whose items are its members marked M, in the order the members are declared;
//   XO(number, name, Class, Base, image, flags, members, items)
//       a class whose items are the I(...) entries of `items`, in that order;
//   XC(number, name, Class, Base, image, flags, members)
//       a class whose field routine is written by hand (emc.cc).
//
//   M (type, member, offset)   a member that the field routine hands to the encoder;
//   MI(type, member, offset)   a member that travels only with the message image;
//   I (member)                 one item of an XO row.
//
// `number` is the type number stamped into the header, `name` what emc_symbol_lookup answers for it,
// `image` the size of the 32-bit message image (12-byte header included) and `offset` the member's
// offset in that image. On this build the header is the library's native one; everything after it
// keeps the 32-bit layout, so a member lies at (offset - 12) bytes past the end of the native header.
//
// `flags`: CASE   the number has a name and a case in emcFormat;
//          NAMED  the number has a name but no format case;
//          NONUM  the class has no type number at all (neither name nor case); its constructor
//                 stamps 0, which the library reports as invalid: nothing sends it.
//
// Names differ from class names only where noted (456, 3018, 3021).

#ifndef ENGINE_EMC_MSG_TABLE_HH
#define ENGINE_EMC_MSG_TABLE_HH

// Operator messages, general, whole-controller, task, tool, I/O, spindle, coolant, lubrication,
// auxiliary, motion and break-point commands.
#define EMC_GENERAL_MESSAGES(X, XO, XC, M, MI, I)                                                        \
  X(11, EMC_OPERATOR_ERROR, EMC_OPERATOR_ERROR, RCS_CMD_MSG, 272, CASE,                                  \
    M(int32_t, id, 12) M(char[255], error, 16))                                                          \
  X(12, EMC_OPERATOR_TEXT, EMC_OPERATOR_TEXT, RCS_CMD_MSG, 272, CASE,                                    \
    M(int32_t, id, 12) M(char[255], text, 16))                                                           \
  X(13, EMC_OPERATOR_DISPLAY, EMC_OPERATOR_DISPLAY, RCS_CMD_MSG, 272, CASE,                              \
    M(int32_t, id, 12) M(char[255], display, 16))                                                        \
  X(21, EMC_NULL, EMC_NULL, RCS_CMD_MSG, 12, CASE, )                                                     \
  X(22, EMC_SET_DEBUG, EMC_SET_DEBUG, RCS_CMD_MSG, 16, CASE, M(int32_t, debug, 12))                      \
  X(30, EMC_SYSTEM_CMD, EMC_SYSTEM_CMD, RCS_CMD_MSG, 268, CASE, M(char[256], string, 12))                \
  X(301, EMC_MOTION_INIT, EMC_MOTION_INIT, EMC_MOTION_CMD_MSG, 12, CASE, )                               \
  X(302, EMC_MOTION_HALT, EMC_MOTION_HALT, EMC_MOTION_CMD_MSG, 12, CASE, )                               \
  X(303, EMC_MOTION_ABORT, EMC_MOTION_ABORT, EMC_MOTION_CMD_MSG, 12, CASE, )                             \
  X(304, EMC_MOTION_SET_AOUT, EMC_MOTION_SET_AOUT, EMC_MOTION_CMD_MSG, 36, CASE,                         \
    M(uint8_t, index, 12) M(double, start, 16) M(double, end, 24) M(uint8_t, now, 32))                   \
  X(305, EMC_MOTION_SET_DOUT, EMC_MOTION_SET_DOUT, EMC_MOTION_CMD_MSG, 16, CASE,                         \
    M(uint8_t, index, 12) M(uint8_t, start, 13) M(uint8_t, end, 14) M(uint8_t, now, 15))                 \
  X(306, EMC_MOTION_ADAPTIVE, EMC_MOTION_ADAPTIVE, EMC_MOTION_CMD_MSG, 16, CASE,                         \
    M(uint8_t, status, 12))                                                                              \
  X(501, EMC_TASK_INIT, EMC_TASK_INIT, EMC_TASK_CMD_MSG, 12, CASE, )                                     \
  X(502, EMC_TASK_HALT, EMC_TASK_HALT, EMC_TASK_CMD_MSG, 12, CASE, )                                     \
  X(503, EMC_TASK_ABORT, EMC_TASK_ABORT, EMC_TASK_CMD_MSG, 12, CASE, )                                   \
  X(504, EMC_TASK_SET_MODE, EMC_TASK_SET_MODE, EMC_TASK_CMD_MSG, 16, CASE,                               \
    M(EMC_TASK_MODE_ENUM, mode, 12))                                                                     \
  X(505, EMC_TASK_SET_STATE, EMC_TASK_SET_STATE, EMC_TASK_CMD_MSG, 16, CASE,                             \
    M(EMC_TASK_STATE_ENUM, state, 12))                                                                   \
  X(506, EMC_TASK_PLAN_OPEN, EMC_TASK_PLAN_OPEN, EMC_TASK_CMD_MSG, 268, CASE, M(char[255], file, 12))    \
  X(507, EMC_TASK_PLAN_RUN, EMC_TASK_PLAN_RUN, EMC_TASK_CMD_MSG, 16, CASE, M(int32_t, line, 12))         \
  X(508, EMC_TASK_PLAN_READ, EMC_TASK_PLAN_READ, EMC_TASK_CMD_MSG, 12, CASE, )                           \
  X(509, EMC_TASK_PLAN_EXECUTE, EMC_TASK_PLAN_EXECUTE, EMC_TASK_CMD_MSG, 268, CASE,                      \
    M(char[255], command, 12))                                                                           \
  X(510, EMC_TASK_PLAN_PAUSE, EMC_TASK_PLAN_PAUSE, EMC_TASK_CMD_MSG, 12, CASE, )                         \
  X(511, EMC_TASK_PLAN_STEP, EMC_TASK_PLAN_STEP, EMC_TASK_CMD_MSG, 12, CASE, )                           \
  X(512, EMC_TASK_PLAN_RESUME, EMC_TASK_PLAN_RESUME, EMC_TASK_CMD_MSG, 12, CASE, )                       \
  X(513, EMC_TASK_PLAN_END, EMC_TASK_PLAN_END, EMC_TASK_CMD_MSG, 12, CASE, )                             \
  X(514, EMC_TASK_PLAN_CLOSE, EMC_TASK_PLAN_CLOSE, EMC_TASK_CMD_MSG, 12, CASE, )                         \
  X(515, EMC_TASK_PLAN_INIT, EMC_TASK_PLAN_INIT, EMC_TASK_CMD_MSG, 12, CASE, )                           \
  X(516, EMC_TASK_PLAN_SYNCH, EMC_TASK_PLAN_SYNCH, EMC_TASK_CMD_MSG, 12, CASE, )                         \
  X(517, EMC_TASK_PLAN_SET_OPTIONAL_STOP, EMC_TASK_PLAN_SET_OPTIONAL_STOP, EMC_TASK_CMD_MSG, 16, CASE,   \
    M(bool, state, 12))                                                                                  \
  X(518, EMC_TASK_PLAN_SET_BLOCK_DELETE, EMC_TASK_PLAN_SET_BLOCK_DELETE, EMC_TASK_CMD_MSG, 16, CASE,     \
    M(bool, state, 12))                                                                                  \
  X(519, EMC_TASK_PLAN_OPTIONAL_STOP, EMC_TASK_PLAN_OPTIONAL_STOP, EMC_TASK_CMD_MSG, 12, CASE, )         \
  X(520, EMC_TASK_LOOK_BACK, EMC_TASK_LOOK_BACK, EMC_TASK_CMD_MSG, 24, CASE,                             \
    M(int32_t, mode, 12) M(double, lookback_vel, 16))                                                    \
  X(521, EMC_TASK_SEND_REGRESSION, EMC_TASK_SEND_REGRESSION, EMC_TASK_CMD_MSG, 16, CASE,                 \
    M(int32_t, enable, 12))                                                                              \
  X(522, EMC_TASK_SEND_REGRESSION_DISTANCE, EMC_TASK_SEND_REGRESSION_DISTANCE, EMC_TASK_CMD_MSG, 20,     \
    CASE, M(double, distance, 12))                                                                       \
  X(523, EMC_TASK_FIXED_DISTANCE_LOOKBACK, EMC_TASK_FIXED_DISTANCE_LOOKBACK, EMC_TASK_CMD_MSG, 16, CASE, \
    M(int32_t, enable, 12))                                                                              \
  X(524, EMC_TASK_LOOKBACK_DISTANCE, EMC_TASK_LOOKBACK_DISTANCE, EMC_TASK_CMD_MSG, 20, CASE,             \
    M(double, distance, 12))                                                                             \
  X(1101, EMC_TOOL_INIT, EMC_TOOL_INIT, EMC_TOOL_CMD_MSG, 12, CASE, )                                    \
  X(1102, EMC_TOOL_HALT, EMC_TOOL_HALT, EMC_TOOL_CMD_MSG, 12, CASE, )                                    \
  X(1103, EMC_TOOL_ABORT, EMC_TOOL_ABORT, EMC_TOOL_CMD_MSG, 16, CASE, MI(int32_t, reason, 12))           \
  X(1104, EMC_TOOL_PREPARE, EMC_TOOL_PREPARE, EMC_TOOL_CMD_MSG, 20, CASE,                                \
    MI(int32_t, pocket, 12) M(int32_t, tool, 16))                                                        \
  X(1105, EMC_TOOL_LOAD, EMC_TOOL_LOAD, EMC_TOOL_CMD_MSG, 12, CASE, )                                    \
  X(1106, EMC_TOOL_UNLOAD, EMC_TOOL_UNLOAD, EMC_TOOL_CMD_MSG, 12, CASE, )                                \
  X(1107, EMC_TOOL_LOAD_TOOL_TABLE, EMC_TOOL_LOAD_TOOL_TABLE, EMC_TOOL_CMD_MSG, 268, CASE,               \
    M(char[255], file, 12))                                                                              \
  X(1108, EMC_TOOL_SET_OFFSET, EMC_TOOL_SET_OFFSET, EMC_TOOL_CMD_MSG, 120, CASE,                         \
    M(int32_t, pocket, 12) M(int32_t, toolno, 16) M(EmcPose, offset, 20) M(double, diameter, 92)         \
    M(double, frontangle, 100) M(double, backangle, 108) M(int32_t, orientation, 116))                   \
  X(1109, EMC_TOOL_SET_NUMBER, EMC_TOOL_SET_NUMBER, EMC_TOOL_CMD_MSG, 16, CASE, M(int32_t, tool, 12))    \
  X(1110, EMC_TOOL_START_CHANGE, EMC_TOOL_START_CHANGE, EMC_TOOL_CMD_MSG, 12, CASE, )                    \
  X(1112, EMC_EXEC_PLUGIN_CALL, EMC_EXEC_PLUGIN_CALL, EMC_CMD_MSG, 916, NAMED,                           \
    M(int32_t, len, 12) M(char[900], call, 16))                                                          \
  X(1206, EMC_AUX_ESTOP_ON, EMC_AUX_ESTOP_ON, EMC_AUX_CMD_MSG, 12, CASE, )                               \
  X(1207, EMC_AUX_ESTOP_OFF, EMC_AUX_ESTOP_OFF, EMC_AUX_CMD_MSG, 12, CASE, )                             \
  X(1208, EMC_AUX_ESTOP_RESET, EMC_AUX_ESTOP_RESET, EMC_AUX_CMD_MSG, 12, CASE, )                         \
  X(1209, EMC_AUX_INPUT_WAIT, EMC_AUX_INPUT_WAIT, EMC_AUX_CMD_MSG, 32, CASE,                             \
    M(int32_t, index, 12) M(int32_t, input_type, 16) M(int32_t, wait_type, 20) M(double, timeout, 24))   \
  X(1304, EMC_SPINDLE_ON, EMC_SPINDLE_ON, EMC_SPINDLE_CMD_MSG, 36, CASE,                                 \
    M(double, speed, 12) M(double, factor, 20) M(double, xoffset, 28))                                   \
  X(1305, EMC_SPINDLE_OFF, EMC_SPINDLE_OFF, EMC_SPINDLE_CMD_MSG, 12, CASE, )                             \
  X(1309, EMC_SPINDLE_INCREASE, EMC_SPINDLE_INCREASE, EMC_SPINDLE_CMD_MSG, 20, CASE,                     \
    M(double, speed, 12))                                                                                \
  X(1310, EMC_SPINDLE_DECREASE, EMC_SPINDLE_DECREASE, EMC_SPINDLE_CMD_MSG, 20, CASE,                     \
    M(double, speed, 12))                                                                                \
  X(1311, EMC_SPINDLE_CONSTANT, EMC_SPINDLE_CONSTANT, EMC_SPINDLE_CMD_MSG, 20, CASE,                     \
    M(double, speed, 12))                                                                                \
  X(1312, EMC_SPINDLE_BRAKE_RELEASE, EMC_SPINDLE_BRAKE_RELEASE, EMC_SPINDLE_CMD_MSG, 12, CASE, )         \
  X(1313, EMC_SPINDLE_BRAKE_ENGAGE, EMC_SPINDLE_BRAKE_ENGAGE, EMC_SPINDLE_CMD_MSG, 12, CASE, )           \
  X(1316, EMC_SPINDLE_SPEED, EMC_SPINDLE_SPEED, EMC_SPINDLE_CMD_MSG, 36, CASE,                           \
    M(double, speed, 12) M(double, factor, 20) M(double, xoffset, 28))                                   \
  X(1317, EMC_SPINDLE_ORIENT, EMC_SPINDLE_ORIENT, EMC_SPINDLE_CMD_MSG, 24, CASE,                         \
    M(double, orientation, 12) M(int32_t, mode, 20))                                                     \
  X(1318, EMC_SPINDLE_WAIT_ORIENT_COMPLETE, EMC_SPINDLE_WAIT_ORIENT_COMPLETE, EMC_SPINDLE_CMD_MSG, 20,   \
    CASE, M(double, timeout, 12))                                                                        \
  X(1404, EMC_COOLANT_MIST_ON, EMC_COOLANT_MIST_ON, EMC_COOLANT_CMD_MSG, 12, CASE, )                     \
  X(1405, EMC_COOLANT_MIST_OFF, EMC_COOLANT_MIST_OFF, EMC_COOLANT_CMD_MSG, 12, CASE, )                   \
  X(1406, EMC_COOLANT_FLOOD_ON, EMC_COOLANT_FLOOD_ON, EMC_COOLANT_CMD_MSG, 12, CASE, )                   \
  X(1407, EMC_COOLANT_FLOOD_OFF, EMC_COOLANT_FLOOD_OFF, EMC_COOLANT_CMD_MSG, 12, CASE, )                 \
  X(1504, EMC_LUBE_ON, EMC_LUBE_ON, EMC_LUBE_CMD_MSG, 12, CASE, )                                        \
  X(1505, EMC_LUBE_OFF, EMC_LUBE_OFF, EMC_LUBE_CMD_MSG, 12, CASE, )                                      \
  X(1601, EMC_IO_INIT, EMC_IO_INIT, EMC_IO_CMD_MSG, 12, CASE, )                                          \
  X(1602, EMC_IO_HALT, EMC_IO_HALT, EMC_IO_CMD_MSG, 12, CASE, )                                          \
  X(1603, EMC_IO_ABORT, EMC_IO_ABORT, EMC_IO_CMD_MSG, 12, CASE, )                                        \
  X(1604, EMC_IO_SET_CYCLE_TIME, EMC_IO_SET_CYCLE_TIME, EMC_IO_CMD_MSG, 20, CASE,                        \
    M(double, cycleTime, 12))                                                                            \
  X(1901, EMC_INIT, EMC_INIT, EMC_CMD_MSG, 12, CASE, )                                                   \
  X(1902, EMC_HALT, EMC_HALT, EMC_CMD_MSG, 12, CASE, )                                                   \
  X(1903, EMC_ABORT, EMC_ABORT, EMC_CMD_MSG, 12, CASE, )                                                 \
  X(2000, EMC_OPEN_BREAK_MODE, EMC_OPEN_BREAK_MODE, EMC_BREAK_POINT_CMD_MSG, 12, CASE, )                 \
  X(2001, EMC_CLOSE_BREAK_MODE, EMC_CLOSE_BREAK_MODE, EMC_BREAK_POINT_CMD_MSG, 12, CASE, )               \
  X(2002, EMC_RESUME_BREAK_MODE, EMC_RESUME_BREAK_MODE, EMC_BREAK_POINT_CMD_MSG, 20, CASE,               \
    M(double, vel, 12))                                                                                  \
  X(3013, EMC_M_USER_COMMAND, EMC_M_USER_COMMAND, RCS_CMD_MSG, 64, CASE,                                 \
    M(int32_t, index, 12) M(double, o_number, 16) M(double, p_number, 24) M(double, q_number, 32)        \
    M(double, r_number, 40) M(double, s_number, 48) M(double, t_number, 56))                             \
  X(3019, EMC_TASK_DRIVE_ENABLE, EMC_TASK_DRIVE_ENABLE, EMC_TASK_CMD_MSG, 16, CASE,                      \
    M(int32_t, drive_enable, 12))                                                                        \
  X(3020, EMC_TASK_DRIVE_RESET, EMC_TASK_DRIVE_RESET, EMC_TASK_CMD_MSG, 12, CASE, )                      \
  X(3028, EMC_TASK_LOOK_FORWARD, EMC_TASK_LOOK_FORWARD, EMC_TASK_CMD_MSG, 20, CASE,                      \
    M(double, lookforward_vel, 12))                                                                      \
  X(3029, EMC_TASK_LOOK_FORWARD_DISTANCE, EMC_TASK_LOOK_FORWARD_DISTANCE, EMC_TASK_CMD_MSG, 20, CASE,    \
    M(double, distance, 12))                                                                             \
  X(3030, EMC_TASK_LOOK_FORWARD_DISTANCE_ENABLE, EMC_TASK_LOOK_FORWARD_DISTANCE_ENABLE,                  \
    EMC_TASK_CMD_MSG, 16, CASE, M(int32_t, enable, 12))                                                  \
  X(3031, EMC_TASK_PROCESS_FEED, EMC_TASK_PROCESS_FEED, EMC_TASK_CMD_MSG, 20, CASE,                      \
    M(double, process_feed, 12))                                                                         \
  X(0, EMC_IO_PLUGIN_CALL, EMC_IO_PLUGIN_CALL, EMC_CMD_MSG, 916, NONUM,                                  \
    M(int32_t, len, 12) M(char[900], call, 16))

// Axis commands: each begins with the base member `axis` (offset 12), its own members follow.
#define EMC_AXIS_MESSAGES(X, XO, XC, M, MI, I)                                                           \
  X(101, EMC_AXIS_SET_AXIS, EMC_AXIS_SET_AXIS, EMC_AXIS_CMD_MSG, 20, CASE, M(uint8_t, axisType, 16))     \
  X(102, EMC_AXIS_SET_UNITS, EMC_AXIS_SET_UNITS, EMC_AXIS_CMD_MSG, 24, CASE, M(double, units, 16))       \
  X(107, EMC_AXIS_SET_MIN_POSITION_LIMIT, EMC_AXIS_SET_MIN_POSITION_LIMIT, EMC_AXIS_CMD_MSG, 24, CASE,   \
    M(double, limit, 16))                                                                                \
  X(108, EMC_AXIS_SET_MAX_POSITION_LIMIT, EMC_AXIS_SET_MAX_POSITION_LIMIT, EMC_AXIS_CMD_MSG, 24, CASE,   \
    M(double, limit, 16))                                                                                \
  X(111, EMC_AXIS_SET_FERROR, EMC_AXIS_SET_FERROR, EMC_AXIS_CMD_MSG, 24, CASE, M(double, ferror, 16))    \
  X(112, EMC_AXIS_SET_HOMING_PARAMS, EMC_AXIS_SET_HOMING_PARAMS, EMC_AXIS_CMD_MSG, 92, CASE,             \
    M(double, home, 16) M(double, offset, 24) M(double, home_final_vel, 32) M(double, search_vel, 40)    \
    M(double, latch_vel, 48) M(int32_t, use_index, 56) M(int32_t, ignore_limits, 60)                     \
    M(int32_t, home_signal, 64) MI(int32_t, is_shared, 68) MI(int32_t, home_absolute_encoder, 72)        \
    MI(int32_t, home_sequence, 76) M(int32_t, volatile_home, 80) M(int32_t, locking_indexer, 84)         \
    M(int32_t, high_level_trigger, 88))                                                                  \
  X(115, EMC_AXIS_SET_MIN_FERROR, EMC_AXIS_SET_MIN_FERROR, EMC_AXIS_CMD_MSG, 24, CASE,                   \
    M(double, ferror, 16))                                                                               \
  X(116, EMC_AXIS_SET_MAX_VELOCITY, EMC_AXIS_SET_MAX_VELOCITY, EMC_AXIS_CMD_MSG, 24, CASE,               \
    M(double, vel, 16))                                                                                  \
  X(118, EMC_AXIS_INIT, EMC_AXIS_INIT, EMC_AXIS_CMD_MSG, 16, CASE, )                                     \
  X(119, EMC_AXIS_HALT, EMC_AXIS_HALT, EMC_AXIS_CMD_MSG, 16, CASE, )                                     \
  X(120, EMC_AXIS_ABORT, EMC_AXIS_ABORT, EMC_AXIS_CMD_MSG, 16, CASE, )                                   \
  X(121, EMC_AXIS_ENABLE, EMC_AXIS_ENABLE, EMC_AXIS_CMD_MSG, 16, CASE, )                                 \
  X(122, EMC_AXIS_DISABLE, EMC_AXIS_DISABLE, EMC_AXIS_CMD_MSG, 16, CASE, )                               \
  X(123, EMC_AXIS_HOME, EMC_AXIS_HOME, EMC_AXIS_CMD_MSG, 16, CASE, )                                     \
  X(124, EMC_AXIS_JOG, EMC_AXIS_JOG, EMC_AXIS_CMD_MSG, 24, CASE, M(double, vel, 16))                     \
  X(125, EMC_AXIS_INCR_JOG, EMC_AXIS_INCR_JOG, EMC_AXIS_CMD_MSG, 32, CASE,                               \
    M(double, incr, 16) M(double, vel, 24))                                                              \
  X(126, EMC_AXIS_ABS_JOG, EMC_AXIS_ABS_JOG, EMC_AXIS_CMD_MSG, 32, CASE,                                 \
    M(double, pos, 16) M(double, vel, 24))                                                               \
  X(127, EMC_AXIS_ACTIVATE, EMC_AXIS_ACTIVATE, EMC_AXIS_CMD_MSG, 16, CASE, )                             \
  X(128, EMC_AXIS_DEACTIVATE, EMC_AXIS_DEACTIVATE, EMC_AXIS_CMD_MSG, 16, CASE, )                         \
  X(129, EMC_AXIS_OVERRIDE_LIMITS, EMC_AXIS_OVERRIDE_LIMITS, EMC_AXIS_CMD_MSG, 16, CASE, )               \
  X(131, EMC_AXIS_LOAD_COMP, EMC_AXIS_LOAD_COMP, EMC_AXIS_CMD_MSG, 276, CASE,                            \
    M(char[255], file, 16) M(int32_t, type, 272))                                                        \
  X(134, EMC_AXIS_SET_BACKLASH, EMC_AXIS_SET_BACKLASH, EMC_AXIS_CMD_MSG, 24, CASE,                       \
    M(double, backlash, 16))                                                                             \
  X(135, EMC_AXIS_UNHOME, EMC_AXIS_UNHOME, EMC_AXIS_CMD_MSG, 16, CASE, )                                 \
  X(136, EMC_AXIS_LIMIT_TRIGGER, EMC_AXIS_LIMIT_TRIGGER, EMC_AXIS_CMD_MSG, 20, CASE,                     \
    M(int32_t, high_level_trigger, 16))                                                                  \
  X(140, EMC_AXIS_SET_JOGACC, EMC_AXIS_SET_JOGACC, EMC_AXIS_CMD_MSG, 24, CASE, M(double, acc, 16))       \
  X(141, EMC_AXIS_SET_G00VELOCITY, EMC_AXIS_SET_G00VELOCITY, EMC_AXIS_CMD_MSG, 24, CASE,                 \
    M(double, vel, 16))                                                                                  \
  X(142, EMC_AXIS_SET_G00ACC, EMC_AXIS_SET_G00ACC, EMC_AXIS_CMD_MSG, 24, CASE, M(double, acc, 16))       \
  X(143, EMC_AXIS_SET_G00_JERK_UP, EMC_AXIS_SET_G00_JERK_UP, EMC_AXIS_CMD_MSG, 24, CASE,                 \
    M(double, jerk, 16))                                                                                 \
  X(144, EMC_AXIS_SET_DEFAULT_VELOCITY, EMC_AXIS_SET_DEFAULT_VELOCITY, EMC_AXIS_CMD_MSG, 24, CASE,       \
    M(double, vel, 16))                                                                                  \
  X(145, EMC_AXIS_SET_MAX_ACC, EMC_AXIS_SET_MAX_ACC, EMC_AXIS_CMD_MSG, 24, CASE, M(double, acc, 16))     \
  X(146, EMC_AXIS_SET_DEFAULT_ACC, EMC_AXIS_SET_DEFAULT_ACC, EMC_AXIS_CMD_MSG, 20, CASE,                 \
    M(int32_t, acc, 16))                                                                                 \
  X(147, EMC_AXIS_SET_ENABLE_VEL_S, EMC_AXIS_SET_ENABLE_VEL_S, EMC_AXIS_CMD_MSG, 20, CASE,               \
    M(int32_t, val, 16))                                                                                 \
  X(148, EMC_AXIS_SET_MAX_ACC_TIME, EMC_AXIS_SET_MAX_ACC_TIME, EMC_AXIS_CMD_MSG, 24, CASE,               \
    M(double, acc_time, 16))                                                                             \
  X(149, EMC_AXIS_SET_MAX_JERK1, EMC_AXIS_SET_MAX_JERK1, EMC_AXIS_CMD_MSG, 24, CASE, M(double, jerk, 16)) \
  X(150, EMC_AXIS_SET_PAUSE_ACC, EMC_AXIS_SET_PAUSE_ACC, EMC_AXIS_CMD_MSG, 24, CASE, M(double, acc, 16))  \
  X(151, EMC_AXIS_SET_PAUSE_JERK, EMC_AXIS_SET_PAUSE_JERK, EMC_AXIS_CMD_MSG, 24, CASE,                   \
    M(double, jerk, 16))                                                                                 \
  X(152, EMC_AXIS_SET_JOG_VELOCITY, EMC_AXIS_SET_JOG_VELOCITY, EMC_AXIS_CMD_MSG, 24, CASE,               \
    M(double, vel, 16))                                                                                  \
  X(153, EMC_AXIS_SET_JOG_DEF, EMC_AXIS_SET_JOG_DEF, EMC_AXIS_CMD_MSG, 24, CASE,                         \
    M(double, direction, 16))                                                                            \
  X(154, EMC_AXIS_SET_BACKLASH_CYCLES, EMC_AXIS_SET_BACKLASH_CYCLES, EMC_AXIS_CMD_MSG, 20, CASE,         \
    M(int32_t, backlash_cycles, 16))                                                                     \
  X(155, EMC_AXIS_SET_DEFAULT_DEC, EMC_AXIS_SET_DEFAULT_DEC, EMC_AXIS_CMD_MSG, 20, CASE,                 \
    M(int32_t, dec, 16))                                                                                 \
  X(156, EMC_AXIS_SET_G00_JERK_DOWN, EMC_AXIS_SET_G00_JERK_DOWN, EMC_AXIS_CMD_MSG, 24, CASE,             \
    M(double, jerk, 16))                                                                                 \
  X(157, EMC_AXIS_SET_MAX_JERK2, EMC_AXIS_SET_MAX_JERK2, EMC_AXIS_CMD_MSG, 24, CASE, M(double, jerk, 16)) \
  X(158, EMC_AXIS_SET_MAX_JERK3, EMC_AXIS_SET_MAX_JERK3, EMC_AXIS_CMD_MSG, 24, CASE, M(double, jerk, 16)) \
  X(159, EMC_AXIS_SET_MAX_JERK4, EMC_AXIS_SET_MAX_JERK4, EMC_AXIS_CMD_MSG, 24, CASE, M(double, jerk, 16)) \
  X(450, EMC_AXIS_SET_HOMING_PARAMS_HOME_COORD, EMC_AXIS_SET_HOMING_PARAMS_HOME_COORD, EMC_AXIS_CMD_MSG, \
    24, CASE, M(double, home, 16))                                                                       \
  X(451, EMC_AXIS_SET_HOMING_PARAMS_OFFSET, EMC_AXIS_SET_HOMING_PARAMS_OFFSET, EMC_AXIS_CMD_MSG, 24,     \
    CASE, M(double, offset, 16))                                                                         \
  X(452, EMC_AXIS_SET_HOMING_PARAMS_FINAL_VEL, EMC_AXIS_SET_HOMING_PARAMS_FINAL_VEL, EMC_AXIS_CMD_MSG,   \
    24, CASE, M(double, home_final_vel, 16))                                                             \
  X(453, EMC_AXIS_SET_HOMING_PARAMS_SEARCH_VEL, EMC_AXIS_SET_HOMING_PARAMS_SEARCH_VEL, EMC_AXIS_CMD_MSG, \
    24, CASE, M(double, search_vel, 16))                                                                 \
  X(454, EMC_AXIS_SET_HOMING_PARAMS_LATCH_VEL, EMC_AXIS_SET_HOMING_PARAMS_LATCH_VEL, EMC_AXIS_CMD_MSG,   \
    24, CASE, M(double, latch_vel, 16))                                                                  \
  X(455, EMC_AXIS_SET_HOMING_PARAMS_UAE_INDEX, EMC_AXIS_SET_HOMING_PARAMS_UAE_INDEX, EMC_AXIS_CMD_MSG,   \
    20, CASE, M(int32_t, use_index, 16))                                                                 \
  X(456, EMC_AXIS_SET_HOMING_PARAMSIGNORE_LIMIT, EMC_AXIS_SET_HOMING_PARAMS_IGNORE_LIMIT,                \
    EMC_AXIS_CMD_MSG, 20, CASE, M(int32_t, ignore_limits, 16))                                           \
  X(457, EMC_AXIS_SET_HOMING_PARAMS_HOME_SIGNAL, EMC_AXIS_SET_HOMING_PARAMS_HOME_SIGNAL,                 \
    EMC_AXIS_CMD_MSG, 20, CASE, M(int32_t, home_signal, 16))                                             \
  X(458, EMC_AXIS_SET_HOMING_PARAMS_IS_SHARED, EMC_AXIS_SET_HOMING_PARAMS_IS_SHARED, EMC_AXIS_CMD_MSG,   \
    20, CASE, M(int32_t, is_shared, 16))                                                                 \
  X(459, EMC_AXIS_SET_HOMING_PARAMS_ABSOLUTE_ENCODER, EMC_AXIS_SET_HOMING_PARAMS_ABSOLUTE_ENCODER,       \
    EMC_AXIS_CMD_MSG, 20, CASE, M(int32_t, home_absolute_encoder, 16))                                   \
  X(460, EMC_AXIS_SET_HOMING_PARAMS_HOME_SEQUENCE, EMC_AXIS_SET_HOMING_PARAMS_HOME_SEQUENCE,             \
    EMC_AXIS_CMD_MSG, 20, CASE, M(int32_t, home_sequence, 16))                                           \
  X(461, EMC_AXIS_SET_HOMING_PARAMS_VOLATILE_HOME, EMC_AXIS_SET_HOMING_PARAMS_VOLATILE_HOME,             \
    EMC_AXIS_CMD_MSG, 20, CASE, M(int32_t, volatile_home, 16))                                           \
  X(462, EMC_AXIS_SET_HOMING_PARAMS_LOCK_INDEXER, EMC_AXIS_SET_HOMING_PARAMS_LOCK_INDEXER,               \
    EMC_AXIS_CMD_MSG, 20, CASE, M(int32_t, locking_indexer, 16))                                         \
  X(463, EMC_AXIS_SET_HOMING_PARAMS_HIGH_TRIGGER, EMC_AXIS_SET_HOMING_PARAMS_HIGH_TRIGGER,               \
    EMC_AXIS_CMD_MSG, 20, CASE, M(int32_t, high_level_trigger, 16))                                      \
  X(464, EMC_AXIS_SET_GANTRY_PARAMS_ENABLE, EMC_AXIS_SET_GANTRY_PARAMS_ENABLE, EMC_AXIS_CMD_MSG, 20,     \
    CASE, M(int32_t, enable_gantry, 16))                                                                 \
  X(465, EMC_AXIS_SET_GANTRY_PARAMS_DIRECTION, EMC_AXIS_SET_GANTRY_PARAMS_DIRECTION, EMC_AXIS_CMD_MSG,   \
    20, CASE, M(int32_t, direction_gantry, 16))                                                          \
  X(466, EMC_AXIS_SET_GANTRY_PARAMS_FERROR, EMC_AXIS_SET_GANTRY_PARAMS_FERROR, EMC_AXIS_CMD_MSG, 24,     \
    CASE, M(double, ferror_gantry, 16))                                                                  \
  X(526, EMC_AXIS_SET_SOFTLIMIT_ENABLE, EMC_AXIS_SET_SOFTLIMIT_ENABLE, EMC_AXIS_CMD_MSG, 20, CASE,       \
    M(int32_t, enable, 16))                                                                              \
  X(3009, EMC_AXIS_HOMEFLAG, EMC_AXIS_HOMEFLAG, EMC_AXIS_CMD_MSG, 16, CASE, )                            \
  X(3021, EMC_TRAJ_SET_GANTRY_PARAMS, EMC_AXIS_SET_GANTRY_PARAMS, EMC_AXIS_CMD_MSG, 32, CASE,            \
    M(int32_t, enable_gantry, 16) M(int32_t, direction_gantry, 20) M(double, ferror_gantry, 24))         \
  X(3022, EMC_AXIS_SET_SECOND_MIN_POSITION_LIMIT, EMC_AXIS_SET_SECOND_MIN_POSITION_LIMIT,                \
    EMC_AXIS_CMD_MSG, 24, CASE, M(double, limit, 16))                                                    \
  X(3023, EMC_AXIS_SET_SECOND_MAX_POSITION_LIMIT, EMC_AXIS_SET_SECOND_MAX_POSITION_LIMIT,                \
    EMC_AXIS_CMD_MSG, 24, CASE, M(double, limit, 16))                                                    \
  X(3026, EMC_AXIS_SET_FEEDFRONT_PARAM, EMC_AXIS_SET_FEEDFRONT_PARAM, EMC_AXIS_CMD_MSG, 24, CASE,        \
    M(double, kpp, 16))                                                                                  \
  X(3045, EMC_AXIS_DELAY_CAL, EMC_AXIS_DELAY_CAL, EMC_AXIS_CMD_MSG, 16, CASE, )                          \
  X(3046, EMC_AXIS_HOMEPOS, EMC_AXIS_HOMEPOS, EMC_AXIS_CMD_MSG, 24, CASE, M(double, pos, 16))            \
  X(3047, EMC_AXIS_HOME_BACKOFF_DISTANCE, EMC_AXIS_HOME_BACKOFF_DISTANCE, EMC_AXIS_CMD_MSG, 24, CASE,    \
    M(double, distance, 16))

// One-value trajectory settings: (number, class, type, member); image 12 + sizeof(member).
#define EMC_TRAJ_SETTER(X, M, number, Class, T, member, image) \
  X(number, Class, Class, EMC_TRAJ_CMD_MSG, image, CASE, M(T, member, 12))

// Trajectory commands: members start right after the header.
#define EMC_TRAJ_MESSAGES(X, XO, XC, M, MI, I)                                                           \
  EMC_TRAJ_SETTER(X, M, 160, EMC_TRAJ_SET_ANGLE_TOLERANCE, double, angle_tolerance, 20)                  \
  EMC_TRAJ_SETTER(X, M, 161, EMC_TRAJ_SET_ENABLE_VEL_S, double, enable, 20)                              \
  EMC_TRAJ_SETTER(X, M, 162, EMC_TRAJ_SET_SMALL_CIRCLE_LIMIT_ENABLE, double, enable, 20)                 \
  EMC_TRAJ_SETTER(X, M, 163, EMC_TRAJ_SET_SMALL_ARC_LIMIT_ENABLE, double, enable, 20)                    \
  EMC_TRAJ_SETTER(X, M, 164, EMC_TRAJ_SET_RADIUS_RANGE1, double, radius, 20)                             \
  EMC_TRAJ_SETTER(X, M, 165, EMC_TRAJ_SET_RADIUS_RANGE2, double, radius, 20)                             \
  EMC_TRAJ_SETTER(X, M, 166, EMC_TRAJ_SET_RADIUS_RANGE3, double, radius, 20)                             \
  EMC_TRAJ_SETTER(X, M, 167, EMC_TRAJ_SET_RADIUS_RANGE4, double, radius, 20)                             \
  EMC_TRAJ_SETTER(X, M, 168, EMC_TRAJ_SET_SMALL_CIRCLE_VELOCITY_LIMIT1, double, velocity, 20)            \
  EMC_TRAJ_SETTER(X, M, 169, EMC_TRAJ_SET_SMALL_CIRCLE_VELOCITY_LIMIT2, double, velocity, 20)            \
  EMC_TRAJ_SETTER(X, M, 170, EMC_TRAJ_SET_SMALL_CIRCLE_VELOCITY_LIMIT3, double, velocity, 20)            \
  EMC_TRAJ_SETTER(X, M, 171, EMC_TRAJ_SET_SMALL_CIRCLE_VELOCITY_LIMIT4, double, velocity, 20)            \
  EMC_TRAJ_SETTER(X, M, 172, EMC_TRAJ_SET_SMALL_CIRCLE_ACC_LIMIT1, double, acc, 20)                      \
  EMC_TRAJ_SETTER(X, M, 173, EMC_TRAJ_SET_SMALL_CIRCLE_ACC_LIMIT2, double, acc, 20)                      \
  EMC_TRAJ_SETTER(X, M, 174, EMC_TRAJ_SET_SMALL_CIRCLE_ACC_LIMIT3, double, acc, 20)                      \
  EMC_TRAJ_SETTER(X, M, 175, EMC_TRAJ_SET_SMALL_CIRCLE_ACC_LIMIT4, double, acc, 20)                      \
  EMC_TRAJ_SETTER(X, M, 176, EMC_TRAJ_SET_SMALL_CIRCLE_JERK_LIMIT1, double, jerk, 20)                    \
  EMC_TRAJ_SETTER(X, M, 177, EMC_TRAJ_SET_SMALL_CIRCLE_JERK_LIMIT2, double, jerk, 20)                    \
  EMC_TRAJ_SETTER(X, M, 178, EMC_TRAJ_SET_SMALL_CIRCLE_JERK_LIMIT3, double, jerk, 20)                    \
  EMC_TRAJ_SETTER(X, M, 179, EMC_TRAJ_SET_SMALL_CIRCLE_JERK_LIMIT4, double, jerk, 20)                    \
  EMC_TRAJ_SETTER(X, M, 180, EMC_TRAJ_SET_SMALL_ARC_VELOCITY_LIMIT1, double, velocity, 20)               \
  EMC_TRAJ_SETTER(X, M, 181, EMC_TRAJ_SET_SMALL_ARC_VELOCITY_LIMIT2, double, velocity, 20)               \
  EMC_TRAJ_SETTER(X, M, 182, EMC_TRAJ_SET_SMALL_ARC_VELOCITY_LIMIT3, double, velocity, 20)               \
  EMC_TRAJ_SETTER(X, M, 183, EMC_TRAJ_SET_SMALL_ARC_VELOCITY_LIMIT4, double, velocity, 20)               \
  EMC_TRAJ_SETTER(X, M, 184, EMC_TRAJ_SET_SMALL_ARC_ACC_LIMIT1, double, acc, 20)                         \
  EMC_TRAJ_SETTER(X, M, 185, EMC_TRAJ_SET_SMALL_ARC_ACC_LIMIT2, double, acc, 20)                         \
  EMC_TRAJ_SETTER(X, M, 186, EMC_TRAJ_SET_SMALL_ARC_ACC_LIMIT3, double, acc, 20)                         \
  EMC_TRAJ_SETTER(X, M, 187, EMC_TRAJ_SET_SMALL_ARC_ACC_LIMIT4, double, acc, 20)                         \
  EMC_TRAJ_SETTER(X, M, 188, EMC_TRAJ_SET_SMALL_ARC_JERK_LIMIT1, double, jerk, 20)                       \
  EMC_TRAJ_SETTER(X, M, 189, EMC_TRAJ_SET_SMALL_ARC_JERK_LIMIT2, double, jerk, 20)                       \
  EMC_TRAJ_SETTER(X, M, 190, EMC_TRAJ_SET_SMALL_ARC_JERK_LIMIT3, double, jerk, 20)                       \
  EMC_TRAJ_SETTER(X, M, 191, EMC_TRAJ_SET_SMALL_ARC_JERK_LIMIT4, double, jerk, 20)                       \
  EMC_TRAJ_SETTER(X, M, 192, EMC_TRAJ_SET_BLEND_VELOCITY_LIMIT, double, velocity, 20)                    \
  EMC_TRAJ_SETTER(X, M, 193, EMC_TRAJ_SET_ARC_RANGE1, double, radius, 20)                                \
  EMC_TRAJ_SETTER(X, M, 194, EMC_TRAJ_SET_ARC_RANGE2, double, radius, 20)                                \
  EMC_TRAJ_SETTER(X, M, 195, EMC_TRAJ_SET_ARC_RANGE3, double, radius, 20)                                \
  EMC_TRAJ_SETTER(X, M, 196, EMC_TRAJ_SET_ARC_RANGE4, double, radius, 20)                                \
  EMC_TRAJ_SETTER(X, M, 201, EMC_TRAJ_SET_AXES, int32_t, axes, 16)                                       \
  X(202, EMC_TRAJ_SET_UNITS, EMC_TRAJ_SET_UNITS, EMC_TRAJ_CMD_MSG, 28, CASE,                             \
    M(double, linearUnits, 12) M(double, angularUnits, 20))                                              \
  EMC_TRAJ_SETTER(X, M, 203, EMC_TRAJ_SET_CYCLE_TIME, double, cycleTime, 20)                             \
  EMC_TRAJ_SETTER(X, M, 204, EMC_TRAJ_SET_MODE, EMC_TRAJ_MODE_ENUM, mode, 16)                            \
  X(205, EMC_TRAJ_SET_VELOCITY, EMC_TRAJ_SET_VELOCITY, EMC_TRAJ_CMD_MSG, 28, CASE,                       \
    M(double, velocity, 12) M(double, ini_maxvel, 20))                                                   \
  EMC_TRAJ_SETTER(X, M, 206, EMC_TRAJ_SET_ACCELERATION, double, acceleration, 20)                        \
  EMC_TRAJ_SETTER(X, M, 207, EMC_TRAJ_SET_MAX_VELOCITY, double, velocity, 20)                            \
  EMC_TRAJ_SETTER(X, M, 208, EMC_TRAJ_SET_MAX_ACCELERATION, double, acceleration, 20)                    \
  EMC_TRAJ_SETTER(X, M, 209, EMC_TRAJ_SET_SCALE, double, scale, 20)                                      \
  EMC_TRAJ_SETTER(X, M, 210, EMC_TRAJ_SET_MOTION_ID, int32_t, id, 16)                                    \
  X(211, EMC_TRAJ_INIT, EMC_TRAJ_INIT, EMC_TRAJ_CMD_MSG, 12, CASE, )                                     \
  X(212, EMC_TRAJ_HALT, EMC_TRAJ_HALT, EMC_TRAJ_CMD_MSG, 12, CASE, )                                     \
  X(213, EMC_TRAJ_ENABLE, EMC_TRAJ_ENABLE, EMC_TRAJ_CMD_MSG, 12, CASE, )                                 \
  X(214, EMC_TRAJ_DISABLE, EMC_TRAJ_DISABLE, EMC_TRAJ_CMD_MSG, 12, CASE, )                               \
  X(215, EMC_TRAJ_ABORT, EMC_TRAJ_ABORT, EMC_TRAJ_CMD_MSG, 12, CASE, )                                   \
  X(216, EMC_TRAJ_PAUSE, EMC_TRAJ_PAUSE, EMC_TRAJ_CMD_MSG, 12, CASE, )                                   \
  X(217, EMC_TRAJ_STEP, EMC_TRAJ_STEP, EMC_TRAJ_CMD_MSG, 12, CASE, )                                     \
  X(218, EMC_TRAJ_RESUME, EMC_TRAJ_RESUME, EMC_TRAJ_CMD_MSG, 12, CASE, )                                 \
  EMC_TRAJ_SETTER(X, M, 219, EMC_TRAJ_DELAY, double, delay, 20)                                          \
  XO(220, EMC_TRAJ_LINEAR_MOVE, EMC_TRAJ_LINEAR_MOVE, EMC_TRAJ_CMD_MSG, 188, CASE,                       \
     M(int32_t, type, 12) M(EmcPose, end, 16) M(double, vel, 88) M(double, ini_maxvel, 96)               \
     M(double, acc, 104) MI(double, dec, 112) M(double, jerk1, 120) M(double, jerk2, 128)                \
     M(double, jerk3, 136) M(double, jerk4, 144) MI(double, acc_pause, 152) MI(double, jerk_pause, 160)  \
     MI(double, currentFeedRate, 168) M(int32_t, feed_mode, 176) M(int32_t, indexrotary, 180)            \
     MI(int32_t, index_g5, 184),                                                                         \
     I(end) I(type) I(vel) I(ini_maxvel) I(acc) I(jerk1) I(jerk2) I(jerk3) I(jerk4) I(feed_mode)         \
     I(indexrotary))                                                                                     \
  X(221, EMC_TRAJ_CIRCULAR_MOVE, EMC_TRAJ_CIRCULAR_MOVE, EMC_TRAJ_CMD_MSG, 236, CASE,                    \
    M(EmcPose, end, 12) M(PM_CARTESIAN, center, 84) M(PM_CARTESIAN, normal, 108) M(int32_t, turn, 132)   \
    M(int32_t, type, 136) M(double, vel, 140) M(double, ini_maxvel, 148) M(double, acc, 156)             \
    MI(double, dec, 164) M(double, jerk1, 172) M(double, jerk2, 180) M(double, jerk3, 188)               \
    M(double, jerk4, 196) MI(double, acc_pause, 204) MI(double, jerk_pause, 212)                         \
    M(int32_t, feed_mode, 220) MI(int32_t, index_g5, 224) MI(double, slope_AB, 228))                     \
  X(222, EMC_TRAJ_SET_TERM_COND, EMC_TRAJ_SET_TERM_COND, EMC_TRAJ_CMD_MSG, 24, CASE,                     \
    M(int32_t, cond, 12) M(double, tolerance, 16))                                                       \
  EMC_TRAJ_SETTER(X, M, 223, EMC_TRAJ_SET_OFFSET, EmcPose, offset, 84)                                   \
  X(224, EMC_TRAJ_SET_G5X, EMC_TRAJ_SET_G5X, EMC_TRAJ_CMD_MSG, 88, CASE,                                 \
    M(int32_t, g5x_index, 12) M(EmcPose, origin, 16))                                                    \
  EMC_TRAJ_SETTER(X, M, 225, EMC_TRAJ_SET_HOME, EmcPose, home, 84)                                       \
  EMC_TRAJ_SETTER(X, M, 226, EMC_TRAJ_SET_ROTATION, double, rotation, 20)                                \
  EMC_TRAJ_SETTER(X, M, 227, EMC_TRAJ_SET_G92, EmcPose, origin, 84)                                      \
  X(228, EMC_TRAJ_CLEAR_PROBE_TRIPPED_FLAG, EMC_TRAJ_CLEAR_PROBE_TRIPPED_FLAG, EMC_TRAJ_CMD_MSG, 12,     \
    CASE, )                                                                                              \
  X(229, EMC_TRAJ_PROBE, EMC_TRAJ_PROBE, EMC_TRAJ_CMD_MSG, 172, CASE,                                    \
    M(EmcPose, pos, 12) M(int32_t, type, 84) M(double, vel, 88) M(double, ini_maxvel, 96)                \
    M(double, acc, 104) MI(double, dec, 112) M(double, jerk1, 120) M(double, jerk2, 128)                 \
    M(double, jerk3, 136) M(double, jerk4, 144) MI(double, acc_pause, 152) MI(double, jerk_pause, 160)   \
    M(uint8_t, probe_type, 168))                                                                         \
  EMC_TRAJ_SETTER(X, M, 230, EMC_TRAJ_SET_TELEOP_ENABLE, int32_t, enable, 16)                            \
  EMC_TRAJ_SETTER(X, M, 231, EMC_TRAJ_SET_TELEOP_VECTOR, EmcPose, vector, 84)                            \
  X(232, EMC_TRAJ_SET_SPINDLESYNC, EMC_TRAJ_SET_SPINDLESYNC, EMC_TRAJ_CMD_MSG, 24, CASE,                 \
    M(double, feed_per_revolution, 12) M(bool, velocity_mode, 20))                                       \
  EMC_TRAJ_SETTER(X, M, 233, EMC_TRAJ_SET_SPINDLE_SCALE, double, scale, 20)                              \
  EMC_TRAJ_SETTER(X, M, 234, EMC_TRAJ_SET_FO_ENABLE, uint8_t, mode, 16)                                  \
  EMC_TRAJ_SETTER(X, M, 235, EMC_TRAJ_SET_SO_ENABLE, uint8_t, mode, 16)                                  \
  EMC_TRAJ_SETTER(X, M, 236, EMC_TRAJ_SET_FH_ENABLE, uint8_t, mode, 16)                                  \
  X(237, EMC_TRAJ_RIGID_TAP, EMC_TRAJ_RIGID_TAP, EMC_TRAJ_CMD_MSG, 164, CASE,                            \
    M(EmcPose, pos, 12) M(double, vel, 84) M(double, ini_maxvel, 92) M(double, acc, 100)                 \
    MI(double, dec, 108) M(double, jerk1, 116) M(double, jerk2, 124) M(double, jerk3, 132)               \
    M(double, jerk4, 140) MI(double, acc_pause, 148) MI(double, jerk_pause, 156))                        \
  EMC_TRAJ_SETTER(X, M, 238, EMC_TRAJ_SET_RAPID_SCALE, double, scale, 20)                                \
  XO(239, EMC_TRAJ_NURBS_MOVE, EMC_TRAJ_NURBS_MOVE, EMC_TRAJ_CMD_MSG, 404, CASE,                         \
     M(int32_t, type, 12) M(EmcPose, point0, 16) M(EmcPose, point1, 88) M(EmcPose, point2, 160)          \
     M(EmcPose, point3, 232) M(double, vel, 304) M(double, ini_maxvel, 312) M(double, acc, 320)          \
     MI(double, dec, 328) M(double, jerk1, 336) M(double, jerk2, 344) M(double, jerk3, 352)              \
     M(double, jerk4, 360) MI(double, acc_pause, 368) MI(double, jerk_pause, 376) M(double, w1, 384)     \
     M(double, w2, 392) M(int32_t, feed_mode, 400),                                                      \
     I(point0) I(point1) I(point2) I(point3) I(type) I(vel) I(ini_maxvel) I(acc) I(jerk1) I(jerk2)       \
     I(jerk3) I(jerk4) I(feed_mode) I(w1) I(w2))                                                         \
  XO(240, EMC_TRAJ_CLOTHIOD_MOVE, EMC_TRAJ_CLOTHIOD_MOVE, EMC_TRAJ_CMD_MSG, 276, CASE,                   \
     M(int32_t, type, 12) M(EmcPose, start, 16) M(EmcPose, end, 88) MI(double, slope, 160)               \
     MI(double, sharpness, 168) MI(double, theta, 176) M(double, vel, 184) M(double, ini_maxvel, 192)    \
     M(double, acc, 200) MI(double, dec, 208) M(double, jerk1, 216) M(double, jerk2, 224)                \
     M(double, jerk3, 232) M(double, jerk4, 240) MI(double, acc_pause, 248) MI(double, jerk_pause, 256)  \
     M(double, length, 264) M(int32_t, feed_mode, 272),                                                  \
     I(start) I(end) I(type) I(vel) I(ini_maxvel) I(acc) I(jerk1) I(jerk2) I(jerk3) I(jerk4)             \
     I(feed_mode) I(length))                                                                             \
  EMC_TRAJ_SETTER(X, M, 241, EMC_TRAJ_SET_VELOCITY_VEL, double, velocity, 20)                            \
  EMC_TRAJ_SETTER(X, M, 242, EMC_TRAJ_SET_VELOCITY_MAXVEL, double, ini_maxvel, 20)                       \
  XC(243, EMC_TRAJ_READAHEAD_SEGMENT, EMC_TRAJ_READAHEAD_SEGMENT, EMC_TRAJ_CMD_MSG, 3456, CASE,          \
     M(SegmentPara[EMC_READAHEAD_SEGMENTS], segmentpara, 12)                                             \
     M(PM_CARTESIAN[EMC_READAHEAD_SEGMENTS], center, 2972)                                               \
     M(PM_CARTESIAN[EMC_READAHEAD_SEGMENTS], normal, 3212) M(int32_t, segmentNum, 3452))                 \
  EMC_TRAJ_SETTER(X, M, 300, EMC_TRAJ_SET_JOG_LIMIT_ENABLE, int32_t, enable, 16)                         \
  EMC_TRAJ_SETTER(X, M, 525, EMC_TRAJ_SET_FILTERTIME, double, filtertime, 20)                            \
  EMC_TRAJ_SETTER(X, M, 527, EMC_TRAJ_SET_CIRCLE_FILTERTIME, double, circle_filtertime, 20)              \
  EMC_TRAJ_SETTER(X, M, 3000, EMC_TRAJ_SET_PIPE_MODULE, int32_t, module, 16)                             \
  EMC_TRAJ_SETTER(X, M, 3001, EMC_TRAJ_SET_PIPE_CIRCLE_RADIUS, double, radius, 20)                       \
  EMC_TRAJ_SETTER(X, M, 3002, EMC_TRAJ_SET_PIPE_SQUARE_LENGTH, double, length, 20)                       \
  EMC_TRAJ_SETTER(X, M, 3003, EMC_TRAJ_SET_PIPE_SQUARE_WIDTH, double, width, 20)                         \
  EMC_TRAJ_SETTER(X, M, 3004, EMC_TRAJ_SET_PIPE_SQUARE_RADIUS, double, radius, 20)                       \
  EMC_TRAJ_SETTER(X, M, 3005, EMC_TRAJ_SET_PIPE_BLEND_VEL, bool, enable, 16)                             \
  EMC_TRAJ_SETTER(X, M, 3006, EMC_TRAJ_SET_PIPE_RUNWAY_LENGTH, double, length, 20)                       \
  EMC_TRAJ_SETTER(X, M, 3007, EMC_TRAJ_SET_PIPE_RUNWAY_WIDTH, double, width, 20)                         \
  EMC_TRAJ_SETTER(X, M, 3008, EMC_TRAJ_SET_PIPE_RUNWAY_RADIUS, double, radius, 20)                       \
  EMC_TRAJ_SETTER(X, M, 3010, EMC_TRAJ_SET_PIPE_ELLIPSE_MAJORAXIS, double, majoraxis, 20)                \
  EMC_TRAJ_SETTER(X, M, 3011, EMC_TRAJ_SET_PIPE_ELLIPSE_MINORAXIS, double, minoraxis, 20)                \
  EMC_TRAJ_SETTER(X, M, 3012, EMC_TRAJ_SET_N_NUMBER, int32_t, n_number, 16)                              \
  EMC_TRAJ_SETTER(X, M, 3014, EMC_TRAJ_SET_CORNER_VEL_COEFFICIENT, double, coefficient, 20)              \
  EMC_TRAJ_SETTER(X, M, 3015, EMC_TRAJ_SET_CIRCLE_VEL_COEFFICIENT, double, circle_vel_coefficient, 20)   \
  EMC_TRAJ_SETTER(X, M, 3016, EMC_TRAJ_SET_RTCP_ENABLE, int32_t, enable, 16)                             \
  EMC_TRAJ_SETTER(X, M, 3017, EMC_TRAJ_SET_CONTOUR_ERR_VALUE, double, contour_err, 20)                   \
  X(3018, EMC_TRAJ_SET_NURBS_CURVE_ENABLE_VALUE, EMC_TRAJ_SET_NURBS_CURVE_ENABLE, EMC_TRAJ_CMD_MSG, 16,  \
    CASE, M(int32_t, nurbs_curve_enable, 12))                                                            \
  EMC_TRAJ_SETTER(X, M, 3024, EMC_TRAJ_SET_SIMULATION_ENABLE, int32_t, simulation_enable, 16)            \
  EMC_TRAJ_SETTER(X, M, 3025, EMC_TRAJ_SET_CORNER_CURVE_ENABLE, int32_t, corner_curve_enable, 16)        \
  EMC_TRAJ_SETTER(X, M, 3027, EMC_TRAJ_SET_FILTERTYPE, int32_t, filtertype, 16)                          \
  EMC_TRAJ_SETTER(X, M, 3032, EMC_TRAJ_SET_CIRCLE_VEL_LIMIT1, double, circle_vel_limit1, 20)             \
  EMC_TRAJ_SETTER(X, M, 3033, EMC_TRAJ_SET_CIRCLE_VEL_LIMIT2, double, circle_vel_limit2, 20)             \
  EMC_TRAJ_SETTER(X, M, 3034, EMC_TRAJ_SET_CIRCLE_VEL_LIMIT3, double, circle_vel_limit3, 20)             \
  EMC_TRAJ_SETTER(X, M, 3035, EMC_TRAJ_SET_CIRCLE_VEL_LIMIT4, double, circle_vel_limit4, 20)             \
  EMC_TRAJ_SETTER(X, M, 3036, EMC_SET_5AXISBA_DX, double, BA_dx, 20)                                     \
  EMC_TRAJ_SETTER(X, M, 3037, EMC_SET_5AXISBA_DY, double, BA_dy, 20)                                     \
  EMC_TRAJ_SETTER(X, M, 3038, EMC_SET_5AXISBA_DZ, double, BA_dz, 20)                                     \
  EMC_TRAJ_SETTER(X, M, 3039, EMC_TRAJ_SET_READAHEAD_NUMBER, int32_t, readahead_Num, 16)                 \
  EMC_TRAJ_SETTER(X, M, 3040, EMC_SET_5AXISBTOA_DX, double, BTOA_dx, 20)                                 \
  EMC_TRAJ_SETTER(X, M, 3041, EMC_SET_5AXISBTOA_DY, double, BTOA_dy, 20)                                 \
  EMC_TRAJ_SETTER(X, M, 3042, EMC_SET_5AXISBTOA_DZ, double, BTOA_dz, 20)                                 \
  EMC_TRAJ_SETTER(X, M, 3043, EMC_TRAJ_SET_ACCURACY, double, accuracy, 20)                               \
  EMC_TRAJ_SETTER(X, M, 3044, EMC_TRAJ_SET_OVERRIDE_FILTER, int32_t, time, 16)

// Every command class of the vocabulary.
#define EMC_COMMAND_MESSAGES(X, XO, XC, M, MI, I) \
  EMC_GENERAL_MESSAGES(X, XO, XC, M, MI, I)       \
  EMC_AXIS_MESSAGES(X, XO, XC, M, MI, I)          \
  EMC_TRAJ_MESSAGES(X, XO, XC, M, MI, I)

// The status records, one row per record of the status message EMC_STAT, each after the records
// nested in it. Every table takes seven visitor macros:
//
//   X (number, name, Class, Base, image, members)
//       a record whose items are its base's item and then its members marked M, in the order the
//       members are declared;
//   XO(number, name, Class, Base, image, members, items)
//       a record whose items are its base's item and then the I and IN entries of `items`, in that
//       order.
//
//   M (type, member, offset)      a member that the field routine hands to the encoder;
//   MI(type, member, offset)      a member that travels only with the message image;
//   MN(type, member, offset, n)   an array whose first n elements are items, one each, and whose
//                                 further elements travel only with the image;
//   I (member)                    one item of an XO row;
//   IN(member, n)                 the first n elements of an array member, one item each.
//
// `offset` counts from the start of the record in the 32-bit image, whose status header is 96 bytes.
// A nested record carries a 96-byte image of that header, so its members lie exactly at `offset`;
// EMC_STAT itself starts with the library's native status header and keeps every member at
// (offset - 96) bytes past its end. `image` is the record's image size, header included.
#define EMC_STATUS_RECORDS(X, XO, M, MI, MN, I, IN)                                                      \
  X(199, EMC_AXIS_STAT, EMC_AXIS_STAT, EMC_AXIS_STAT_MSG, 260,                                           \
    M(uint8_t, axisType, 100) M(double, units, 104) M(double, backlash, 112)                             \
    M(double, minPositionLimit, 120) M(double, maxPositionLimit, 128) M(double, maxFerror, 136)          \
    M(double, minFerror, 144) M(double, ferrorCurrent, 152) M(double, ferrorHighMark, 160)              \
    M(double, output, 168) M(double, input, 176) M(double, velocity, 184) M(uint8_t, inpos, 192)        \
    M(uint8_t, homing, 193) M(uint8_t, homed, 194) M(uint8_t, fault, 195) M(uint8_t, enabled, 196)      \
    M(uint8_t, minSoftLimit, 197) M(uint8_t, maxSoftLimit, 198) M(uint8_t, minHardLimit, 199)           \
    M(uint8_t, maxHardLimit, 200) M(uint8_t, overrideLimits, 201)                                       \
    MI(double, pipe_foconcentricitydiff, 204) MI(int32_t, drive_enable_status, 212)                     \
    MI(int32_t, drive_error_status, 216) MI(int32_t, drive_error_id, 220)                               \
    MI(int32_t, gantry_enable_status, 224) MI(int32_t, gantry_error_status, 228)                        \
    MI(int32_t, gantry_error_id, 232) MI(double, GantryAxisjointError, 236)                             \
    MI(int32_t, GantryAxisError, 244) MI(int32_t, delaycal_state, 248) MI(double, period_delay, 252))   \
  X(299, EMC_TRAJ_STAT, EMC_TRAJ_STAT, EMC_TRAJ_STAT_MSG, 620,                                           \
    M(double, linearUnits, 96) M(double, angularUnits, 104) M(double, cycleTime, 112)                   \
    M(int32_t, axes, 120) M(int32_t, axis_mask, 124) M(EMC_TRAJ_MODE_ENUM, mode, 128)                   \
    M(bool, enabled, 132) M(bool, inpos, 133) M(int32_t, queue, 136) M(int32_t, activeQueue, 140)       \
    M(bool, queueFull, 144) M(int32_t, id, 148) MI(int32_t, n_number, 152) M(bool, paused, 156)         \
    M(double, scale, 160) MI(double, rapid_scale, 168) MI(double, spindle_scale, 176)                   \
    M(EmcPose, position, 184) M(EmcPose, actualPosition, 256) MI(EmcPose, pos_cmd, 328)                 \
    M(double, velocity, 400) M(double, acceleration, 408) M(double, maxVelocity, 416)                   \
    M(double, maxAcceleration, 424) M(EmcPose, probedPosition, 432) M(bool, probe_tripped, 504)         \
    M(bool, probing, 505) M(int32_t, probeval, 508) M(int32_t, kinematics_type, 512)                    \
    M(int32_t, motion_type, 516) MI(double, distance_to_go, 520) MI(EmcPose, dtg, 528)                  \
    MI(double, current_vel, 600) MI(bool, feed_override_enabled, 608)                                   \
    MI(bool, spindle_override_enabled, 609) MI(bool, adaptive_feed_enabled, 610)                        \
    MI(bool, feed_hold_enabled, 611) MI(double, progress_all, 612))                                     \
  X(1399, EMC_SPINDLE_STAT, EMC_SPINDLE_STAT, EMC_SPINDLE_STAT_MSG, 128,                                 \
    M(double, speed, 96) M(int32_t, direction, 104) M(int32_t, brake, 108) M(int32_t, increasing, 112)  \
    M(int32_t, enabled, 116) M(int32_t, orient_state, 120) M(int32_t, orient_fault, 124))               \
  XO(399, EMC_MOTION_STAT, EMC_MOTION_STAT, EMC_MOTION_STAT_MSG, 4776,                                   \
     M(EMC_TRAJ_STAT, traj, 100) MN(EMC_AXIS_STAT[EMC_AXIS_MAX], axis, 720, 8)                           \
     M(EMC_SPINDLE_STAT, spindle, 3060) MI(int32_t[64], synch_di, 3188) MI(int32_t[64], synch_do, 3444)  \
     MI(double[64], analog_input, 3700) MI(double[64], analog_output, 4212) M(int32_t, debug, 4724)      \
     MI(int32_t, lookbackend, 4728) MI(int32_t, regression_resume, 4732) MI(int32_t, m_runing, 4736)     \
     MI(int32_t, mcode_pause, 4740) MI(double, filtertime, 4744) MI(double, acc, 4752)                   \
     MI(double, acc_time, 4760) MI(int32_t, autoBreakPointFlag, 4768) MI(int32_t, slag_enable, 4772),    \
     I(traj) IN(axis, 8) I(debug) I(spindle))                                                            \
  XO(599, EMC_TASK_STAT, EMC_TASK_STAT, EMC_TASK_STAT_MSG, 1080,                                         \
     M(EMC_TASK_MODE_ENUM, mode, 100) M(EMC_TASK_STATE_ENUM, state, 104)                                 \
     M(EMC_TASK_EXEC_ENUM, execState, 108) M(EMC_TASK_INTERP_ENUM, interpState, 112)                     \
     M(int32_t, motionLine, 116) M(int32_t, currentLine, 120) M(int32_t, readLine, 124)                  \
     MI(bool, optional_stop_state, 128) MI(bool, block_delete_state, 129) M(bool, input_timeout, 130)    \
     M(char[255], file, 131) M(char[255], command, 386) M(EmcPose, g5x_offset, 644)                      \
     M(int32_t, g5x_index, 716) M(EmcPose, g92_offset, 720) M(double, rotation_xy, 792)                  \
     M(EmcPose, toolOffset, 800) M(int32_t[16], activeGCodes, 872) M(int32_t[10], activeMCodes, 936)     \
     M(double[3], activeSettings, 976) M(int32_t, programUnits, 1000)                                    \
     M(int32_t, interpreter_errcode, 1004) MI(int32_t, task_paused, 1008) MI(double, delayLeft, 1012)    \
     MI(int32_t, queuedMDIcommands, 1020) MI(char[8], CNC_Version, 1024) MI(int32_t, lookback_mode, 1032) \
     MI(int32_t, spare1, 1036) MI(int32_t, spare2, 1040) MI(int32_t, spare3, 1044)                       \
     MI(int32_t, spare4, 1048) MI(int32_t, spare5, 1052) MI(int32_t, spare6, 1056)                       \
     MI(int32_t, spare7, 1060) MI(int32_t, spare8, 1064) MI(bool, running, 1068) MI(bool, spare9, 1069)  \
     MI(bool, spare10, 1070) MI(bool, spare11, 1071) MI(bool, spare12, 1072) MI(bool, spare13, 1073)     \
     MI(bool, spare14, 1074) MI(bool, spare15, 1075) MI(bool, spare16, 1076),                            \
     I(mode) I(state) I(execState) I(interpState) I(motionLine) I(currentLine) I(readLine) I(file)       \
     I(command) I(g5x_offset) I(g92_offset) I(toolOffset) I(g5x_index) I(activeGCodes)                   \
     I(activeMCodes) I(activeSettings) I(programUnits) I(interpreter_errcode) I(input_timeout)           \
     I(rotation_xy))                                                                                     \
  X(1199, EMC_TOOL_STAT, EMC_TOOL_STAT, EMC_TOOL_STAT_MSG, 5928,                                         \
    M(int32_t, pocketPrepped, 96) M(int32_t, toolInSpindle, 100)                                        \
    M(CANON_TOOL_TABLE[CANON_POCKETS_MAX], toolTable, 104))                                              \
  X(1499, EMC_COOLANT_STAT, EMC_COOLANT_STAT, EMC_COOLANT_STAT_MSG, 104,                                 \
    M(int32_t, mist, 96) M(int32_t, flood, 100))                                                        \
  X(1299, EMC_AUX_STAT, EMC_AUX_STAT, EMC_AUX_STAT_MSG, 100, M(int32_t, estop, 96))                      \
  X(1599, EMC_LUBE_STAT, EMC_LUBE_STAT, EMC_LUBE_STAT_MSG, 104, M(int32_t, on, 96) M(int32_t, level, 100)) \
  X(1699, EMC_IO_STAT, EMC_IO_STAT, EMC_IO_STAT_MSG, 6356,                                               \
    M(double, cycleTime, 100) M(int32_t, debug, 108) MI(int32_t, reason, 112) MI(int32_t, fault, 116)   \
    M(EMC_TOOL_STAT, tool, 120) M(EMC_COOLANT_STAT, coolant, 6048) M(EMC_AUX_STAT, aux, 6152)           \
    M(EMC_LUBE_STAT, lube, 6252))                                                                        \
  X(1999, EMC_STAT, EMC_STAT, EMC_STAT_MSG, 12312,                                                       \
    M(EMC_TASK_STAT, task, 96) M(EMC_MOTION_STAT, motion, 1176) M(EMC_IO_STAT, io, 5952)                \
    M(int32_t, debug, 12308))

// The bases of the status records: B(Base, members). Four add one member at offset 96, the first
// item of every record derived from them; the others add nothing.
#define EMC_STATUS_BASES(B, M)                       \
  B(EMC_TASK_STAT_MSG, M(uint32_t, heartbeat, 96))   \
  B(EMC_MOTION_STAT_MSG, M(uint32_t, heartbeat, 96)) \
  B(EMC_IO_STAT_MSG, M(uint32_t, heartbeat, 96))     \
  B(EMC_AXIS_STAT_MSG, M(int32_t, axis, 96))         \
  B(EMC_TRAJ_STAT_MSG, )                             \
  B(EMC_SPINDLE_STAT_MSG, )                          \
  B(EMC_TOOL_STAT_MSG, )                             \
  B(EMC_COOLANT_STAT_MSG, )                          \
  B(EMC_AUX_STAT_MSG, )                              \
  B(EMC_LUBE_STAT_MSG, )

// One entry of the tool table (no header of its own): M and MI as above, offsets within the entry.
#define EMC_TOOL_TABLE_ENTRY(M, MI)                                                          \
  M(int32_t, toolno, 0) M(EmcPose, offset, 4) M(double, diameter, 76) M(double, frontangle, 84) \
  M(double, backangle, 92) MI(int32_t, orientation, 100)

#endif
