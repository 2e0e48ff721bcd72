// The command vocabulary against its written description: for every message class the type number,
// the base class, the image size, each member with its offset and type, the items its field routine
// hands to the encoder in order, and the members that travel only with the image.
//
// The description below is written out on its own, apart from emc_msg_table.hh, and the built
// classes are checked against it twice: the table's rows (from which the classes, their layout checks
// and their field routines are generated), and what each class's field routine actually encodes.

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/emc.hh"

namespace {

// ---------------------------------------------------------------------------------------------
// The written vocabulary
//
// One class per entry: type number ("-" for none), class, base class, image size in bytes, then its
// members as offset:type:name with offsets from the start of the image (header included). An entry
// may go on over indented lines. "uchar" is unsigned char; an enumeration is named by its type.

const char* const kGeneralCommands = R"(
   11 EMC_OPERATOR_ERROR RCS_CMD_MSG 272 12:int:id 16:char[255]:error
   12 EMC_OPERATOR_TEXT RCS_CMD_MSG 272 12:int:id 16:char[255]:text
   13 EMC_OPERATOR_DISPLAY RCS_CMD_MSG 272 12:int:id 16:char[255]:display
   21 EMC_NULL RCS_CMD_MSG 12
   22 EMC_SET_DEBUG RCS_CMD_MSG 16 12:int:debug
   30 EMC_SYSTEM_CMD RCS_CMD_MSG 268 12:char[256]:string
  301 EMC_MOTION_INIT EMC_MOTION_CMD_MSG 12
  302 EMC_MOTION_HALT EMC_MOTION_CMD_MSG 12
  303 EMC_MOTION_ABORT EMC_MOTION_CMD_MSG 12
  304 EMC_MOTION_SET_AOUT EMC_MOTION_CMD_MSG 36 12:uchar:index 16:double:start 24:double:end 32:uchar:now
  305 EMC_MOTION_SET_DOUT EMC_MOTION_CMD_MSG 16 12:uchar:index 13:uchar:start 14:uchar:end 15:uchar:now
  306 EMC_MOTION_ADAPTIVE EMC_MOTION_CMD_MSG 16 12:uchar:status
  501 EMC_TASK_INIT EMC_TASK_CMD_MSG 12
  502 EMC_TASK_HALT EMC_TASK_CMD_MSG 12
  503 EMC_TASK_ABORT EMC_TASK_CMD_MSG 12
  504 EMC_TASK_SET_MODE EMC_TASK_CMD_MSG 16 12:EMC_TASK_MODE_ENUM:mode
  505 EMC_TASK_SET_STATE EMC_TASK_CMD_MSG 16 12:EMC_TASK_STATE_ENUM:state
  506 EMC_TASK_PLAN_OPEN EMC_TASK_CMD_MSG 268 12:char[255]:file
  507 EMC_TASK_PLAN_RUN EMC_TASK_CMD_MSG 16 12:int:line
  508 EMC_TASK_PLAN_READ EMC_TASK_CMD_MSG 12
  509 EMC_TASK_PLAN_EXECUTE EMC_TASK_CMD_MSG 268 12:char[255]:command
  510 EMC_TASK_PLAN_PAUSE EMC_TASK_CMD_MSG 12
  511 EMC_TASK_PLAN_STEP EMC_TASK_CMD_MSG 12
  512 EMC_TASK_PLAN_RESUME EMC_TASK_CMD_MSG 12
  513 EMC_TASK_PLAN_END EMC_TASK_CMD_MSG 12
  514 EMC_TASK_PLAN_CLOSE EMC_TASK_CMD_MSG 12
  515 EMC_TASK_PLAN_INIT EMC_TASK_CMD_MSG 12
  516 EMC_TASK_PLAN_SYNCH EMC_TASK_CMD_MSG 12
  517 EMC_TASK_PLAN_SET_OPTIONAL_STOP EMC_TASK_CMD_MSG 16 12:bool:state
  518 EMC_TASK_PLAN_SET_BLOCK_DELETE EMC_TASK_CMD_MSG 16 12:bool:state
  519 EMC_TASK_PLAN_OPTIONAL_STOP EMC_TASK_CMD_MSG 12
  520 EMC_TASK_LOOK_BACK EMC_TASK_CMD_MSG 24 12:int:mode 16:double:lookback_vel
  521 EMC_TASK_SEND_REGRESSION EMC_TASK_CMD_MSG 16 12:int:enable
  522 EMC_TASK_SEND_REGRESSION_DISTANCE EMC_TASK_CMD_MSG 20 12:double:distance
  523 EMC_TASK_FIXED_DISTANCE_LOOKBACK EMC_TASK_CMD_MSG 16 12:int:enable
  524 EMC_TASK_LOOKBACK_DISTANCE EMC_TASK_CMD_MSG 20 12:double:distance
 1101 EMC_TOOL_INIT EMC_TOOL_CMD_MSG 12
 1102 EMC_TOOL_HALT EMC_TOOL_CMD_MSG 12
 1103 EMC_TOOL_ABORT EMC_TOOL_CMD_MSG 16 12:int:reason
 1104 EMC_TOOL_PREPARE EMC_TOOL_CMD_MSG 20 12:int:pocket 16:int:tool
 1105 EMC_TOOL_LOAD EMC_TOOL_CMD_MSG 12
 1106 EMC_TOOL_UNLOAD EMC_TOOL_CMD_MSG 12
 1107 EMC_TOOL_LOAD_TOOL_TABLE EMC_TOOL_CMD_MSG 268 12:char[255]:file
 1108 EMC_TOOL_SET_OFFSET EMC_TOOL_CMD_MSG 120 12:int:pocket 16:int:toolno 20:EmcPose:offset 92:double:diameter
        100:double:frontangle 108:double:backangle 116:int:orientation
 1109 EMC_TOOL_SET_NUMBER EMC_TOOL_CMD_MSG 16 12:int:tool
 1110 EMC_TOOL_START_CHANGE EMC_TOOL_CMD_MSG 12
 1112 EMC_EXEC_PLUGIN_CALL EMC_CMD_MSG 916 12:int:len 16:char[900]:call
 1206 EMC_AUX_ESTOP_ON EMC_AUX_CMD_MSG 12
 1207 EMC_AUX_ESTOP_OFF EMC_AUX_CMD_MSG 12
 1208 EMC_AUX_ESTOP_RESET EMC_AUX_CMD_MSG 12
 1209 EMC_AUX_INPUT_WAIT EMC_AUX_CMD_MSG 32 12:int:index 16:int:input_type 20:int:wait_type 24:double:timeout
 1304 EMC_SPINDLE_ON EMC_SPINDLE_CMD_MSG 36 12:double:speed 20:double:factor 28:double:xoffset
 1305 EMC_SPINDLE_OFF EMC_SPINDLE_CMD_MSG 12
 1309 EMC_SPINDLE_INCREASE EMC_SPINDLE_CMD_MSG 20 12:double:speed
 1310 EMC_SPINDLE_DECREASE EMC_SPINDLE_CMD_MSG 20 12:double:speed
 1311 EMC_SPINDLE_CONSTANT EMC_SPINDLE_CMD_MSG 20 12:double:speed
 1312 EMC_SPINDLE_BRAKE_RELEASE EMC_SPINDLE_CMD_MSG 12
 1313 EMC_SPINDLE_BRAKE_ENGAGE EMC_SPINDLE_CMD_MSG 12
 1316 EMC_SPINDLE_SPEED EMC_SPINDLE_CMD_MSG 36 12:double:speed 20:double:factor 28:double:xoffset
 1317 EMC_SPINDLE_ORIENT EMC_SPINDLE_CMD_MSG 24 12:double:orientation 20:int:mode
 1318 EMC_SPINDLE_WAIT_ORIENT_COMPLETE EMC_SPINDLE_CMD_MSG 20 12:double:timeout
 1404 EMC_COOLANT_MIST_ON EMC_COOLANT_CMD_MSG 12
 1405 EMC_COOLANT_MIST_OFF EMC_COOLANT_CMD_MSG 12
 1406 EMC_COOLANT_FLOOD_ON EMC_COOLANT_CMD_MSG 12
 1407 EMC_COOLANT_FLOOD_OFF EMC_COOLANT_CMD_MSG 12
 1504 EMC_LUBE_ON EMC_LUBE_CMD_MSG 12
 1505 EMC_LUBE_OFF EMC_LUBE_CMD_MSG 12
 1601 EMC_IO_INIT EMC_IO_CMD_MSG 12
 1602 EMC_IO_HALT EMC_IO_CMD_MSG 12
 1603 EMC_IO_ABORT EMC_IO_CMD_MSG 12
 1604 EMC_IO_SET_CYCLE_TIME EMC_IO_CMD_MSG 20 12:double:cycleTime
 1901 EMC_INIT EMC_CMD_MSG 12
 1902 EMC_HALT EMC_CMD_MSG 12
 1903 EMC_ABORT EMC_CMD_MSG 12
 2000 EMC_OPEN_BREAK_MODE EMC_BREAK_POINT_CMD_MSG 12
 2001 EMC_CLOSE_BREAK_MODE EMC_BREAK_POINT_CMD_MSG 12
 2002 EMC_RESUME_BREAK_MODE EMC_BREAK_POINT_CMD_MSG 20 12:double:vel
 3013 EMC_M_USER_COMMAND RCS_CMD_MSG 64 12:int:index 16:double:o_number 24:double:p_number 32:double:q_number
        40:double:r_number 48:double:s_number 56:double:t_number
 3019 EMC_TASK_DRIVE_ENABLE EMC_TASK_CMD_MSG 16 12:int:drive_enable
 3020 EMC_TASK_DRIVE_RESET EMC_TASK_CMD_MSG 12
 3028 EMC_TASK_LOOK_FORWARD EMC_TASK_CMD_MSG 20 12:double:lookforward_vel
 3029 EMC_TASK_LOOK_FORWARD_DISTANCE EMC_TASK_CMD_MSG 20 12:double:distance
 3030 EMC_TASK_LOOK_FORWARD_DISTANCE_ENABLE EMC_TASK_CMD_MSG 16 12:int:enable
 3031 EMC_TASK_PROCESS_FEED EMC_TASK_CMD_MSG 20 12:double:process_feed
    - EMC_IO_PLUGIN_CALL EMC_CMD_MSG 916 12:int:len 16:char[900]:call
)";

// Own members start at offset 16 here, because the base class EMC_AXIS_CMD_MSG puts its int `axis`
// at 12, right after the header. That member is not written in these entries; writtenVocabulary()
// adds it while it works out the items. An entry of size 16, such as EMC_AXIS_INIT, therefore has
// no member of its own.
const char* const kAxisCommands = R"(
  101 EMC_AXIS_SET_AXIS EMC_AXIS_CMD_MSG 20 16:uchar:axisType
  102 EMC_AXIS_SET_UNITS EMC_AXIS_CMD_MSG 24 16:double:units
  107 EMC_AXIS_SET_MIN_POSITION_LIMIT EMC_AXIS_CMD_MSG 24 16:double:limit
  108 EMC_AXIS_SET_MAX_POSITION_LIMIT EMC_AXIS_CMD_MSG 24 16:double:limit
  111 EMC_AXIS_SET_FERROR EMC_AXIS_CMD_MSG 24 16:double:ferror
  112 EMC_AXIS_SET_HOMING_PARAMS EMC_AXIS_CMD_MSG 92 16:double:home 24:double:offset 32:double:home_final_vel
        40:double:search_vel 48:double:latch_vel 56:int:use_index 60:int:ignore_limits 64:int:home_signal
        68:int:is_shared 72:int:home_absolute_encoder 76:int:home_sequence 80:int:volatile_home
        84:int:locking_indexer 88:int:high_level_trigger
  115 EMC_AXIS_SET_MIN_FERROR EMC_AXIS_CMD_MSG 24 16:double:ferror
  116 EMC_AXIS_SET_MAX_VELOCITY EMC_AXIS_CMD_MSG 24 16:double:vel
  118 EMC_AXIS_INIT EMC_AXIS_CMD_MSG 16
  119 EMC_AXIS_HALT EMC_AXIS_CMD_MSG 16
  120 EMC_AXIS_ABORT EMC_AXIS_CMD_MSG 16
  121 EMC_AXIS_ENABLE EMC_AXIS_CMD_MSG 16
  122 EMC_AXIS_DISABLE EMC_AXIS_CMD_MSG 16
  123 EMC_AXIS_HOME EMC_AXIS_CMD_MSG 16
  124 EMC_AXIS_JOG EMC_AXIS_CMD_MSG 24 16:double:vel
  125 EMC_AXIS_INCR_JOG EMC_AXIS_CMD_MSG 32 16:double:incr 24:double:vel
  126 EMC_AXIS_ABS_JOG EMC_AXIS_CMD_MSG 32 16:double:pos 24:double:vel
  127 EMC_AXIS_ACTIVATE EMC_AXIS_CMD_MSG 16
  128 EMC_AXIS_DEACTIVATE EMC_AXIS_CMD_MSG 16
  129 EMC_AXIS_OVERRIDE_LIMITS EMC_AXIS_CMD_MSG 16
  131 EMC_AXIS_LOAD_COMP EMC_AXIS_CMD_MSG 276 16:char[255]:file 272:int:type
  134 EMC_AXIS_SET_BACKLASH EMC_AXIS_CMD_MSG 24 16:double:backlash
  135 EMC_AXIS_UNHOME EMC_AXIS_CMD_MSG 16
  136 EMC_AXIS_LIMIT_TRIGGER EMC_AXIS_CMD_MSG 20 16:int:high_level_trigger
  140 EMC_AXIS_SET_JOGACC EMC_AXIS_CMD_MSG 24 16:double:acc
  141 EMC_AXIS_SET_G00VELOCITY EMC_AXIS_CMD_MSG 24 16:double:vel
  142 EMC_AXIS_SET_G00ACC EMC_AXIS_CMD_MSG 24 16:double:acc
  143 EMC_AXIS_SET_G00_JERK_UP EMC_AXIS_CMD_MSG 24 16:double:jerk
  144 EMC_AXIS_SET_DEFAULT_VELOCITY EMC_AXIS_CMD_MSG 24 16:double:vel
  145 EMC_AXIS_SET_MAX_ACC EMC_AXIS_CMD_MSG 24 16:double:acc
  146 EMC_AXIS_SET_DEFAULT_ACC EMC_AXIS_CMD_MSG 20 16:int:acc
  147 EMC_AXIS_SET_ENABLE_VEL_S EMC_AXIS_CMD_MSG 20 16:int:val
  148 EMC_AXIS_SET_MAX_ACC_TIME EMC_AXIS_CMD_MSG 24 16:double:acc_time
  149 EMC_AXIS_SET_MAX_JERK1 EMC_AXIS_CMD_MSG 24 16:double:jerk
  150 EMC_AXIS_SET_PAUSE_ACC EMC_AXIS_CMD_MSG 24 16:double:acc
  151 EMC_AXIS_SET_PAUSE_JERK EMC_AXIS_CMD_MSG 24 16:double:jerk
  152 EMC_AXIS_SET_JOG_VELOCITY EMC_AXIS_CMD_MSG 24 16:double:vel
  153 EMC_AXIS_SET_JOG_DEF EMC_AXIS_CMD_MSG 24 16:double:direction
  154 EMC_AXIS_SET_BACKLASH_CYCLES EMC_AXIS_CMD_MSG 20 16:int:backlash_cycles
  155 EMC_AXIS_SET_DEFAULT_DEC EMC_AXIS_CMD_MSG 20 16:int:dec
  156 EMC_AXIS_SET_G00_JERK_DOWN EMC_AXIS_CMD_MSG 24 16:double:jerk
  157 EMC_AXIS_SET_MAX_JERK2 EMC_AXIS_CMD_MSG 24 16:double:jerk
  158 EMC_AXIS_SET_MAX_JERK3 EMC_AXIS_CMD_MSG 24 16:double:jerk
  159 EMC_AXIS_SET_MAX_JERK4 EMC_AXIS_CMD_MSG 24 16:double:jerk
  450 EMC_AXIS_SET_HOMING_PARAMS_HOME_COORD EMC_AXIS_CMD_MSG 24 16:double:home
  451 EMC_AXIS_SET_HOMING_PARAMS_OFFSET EMC_AXIS_CMD_MSG 24 16:double:offset
  452 EMC_AXIS_SET_HOMING_PARAMS_FINAL_VEL EMC_AXIS_CMD_MSG 24 16:double:home_final_vel
  453 EMC_AXIS_SET_HOMING_PARAMS_SEARCH_VEL EMC_AXIS_CMD_MSG 24 16:double:search_vel
  454 EMC_AXIS_SET_HOMING_PARAMS_LATCH_VEL EMC_AXIS_CMD_MSG 24 16:double:latch_vel
  455 EMC_AXIS_SET_HOMING_PARAMS_UAE_INDEX EMC_AXIS_CMD_MSG 20 16:int:use_index
  456 EMC_AXIS_SET_HOMING_PARAMS_IGNORE_LIMIT EMC_AXIS_CMD_MSG 20 16:int:ignore_limits
  457 EMC_AXIS_SET_HOMING_PARAMS_HOME_SIGNAL EMC_AXIS_CMD_MSG 20 16:int:home_signal
  458 EMC_AXIS_SET_HOMING_PARAMS_IS_SHARED EMC_AXIS_CMD_MSG 20 16:int:is_shared
  459 EMC_AXIS_SET_HOMING_PARAMS_ABSOLUTE_ENCODER EMC_AXIS_CMD_MSG 20 16:int:home_absolute_encoder
  460 EMC_AXIS_SET_HOMING_PARAMS_HOME_SEQUENCE EMC_AXIS_CMD_MSG 20 16:int:home_sequence
  461 EMC_AXIS_SET_HOMING_PARAMS_VOLATILE_HOME EMC_AXIS_CMD_MSG 20 16:int:volatile_home
  462 EMC_AXIS_SET_HOMING_PARAMS_LOCK_INDEXER EMC_AXIS_CMD_MSG 20 16:int:locking_indexer
  463 EMC_AXIS_SET_HOMING_PARAMS_HIGH_TRIGGER EMC_AXIS_CMD_MSG 20 16:int:high_level_trigger
  464 EMC_AXIS_SET_GANTRY_PARAMS_ENABLE EMC_AXIS_CMD_MSG 20 16:int:enable_gantry
  465 EMC_AXIS_SET_GANTRY_PARAMS_DIRECTION EMC_AXIS_CMD_MSG 20 16:int:direction_gantry
  466 EMC_AXIS_SET_GANTRY_PARAMS_FERROR EMC_AXIS_CMD_MSG 24 16:double:ferror_gantry
  526 EMC_AXIS_SET_SOFTLIMIT_ENABLE EMC_AXIS_CMD_MSG 20 16:int:enable
 3009 EMC_AXIS_HOMEFLAG EMC_AXIS_CMD_MSG 16
 3021 EMC_AXIS_SET_GANTRY_PARAMS EMC_AXIS_CMD_MSG 32 16:int:enable_gantry 20:int:direction_gantry
        24:double:ferror_gantry
 3022 EMC_AXIS_SET_SECOND_MIN_POSITION_LIMIT EMC_AXIS_CMD_MSG 24 16:double:limit
 3023 EMC_AXIS_SET_SECOND_MAX_POSITION_LIMIT EMC_AXIS_CMD_MSG 24 16:double:limit
 3026 EMC_AXIS_SET_FEEDFRONT_PARAM EMC_AXIS_CMD_MSG 24 16:double:kpp
 3045 EMC_AXIS_DELAY_CAL EMC_AXIS_CMD_MSG 16
 3046 EMC_AXIS_HOMEPOS EMC_AXIS_CMD_MSG 24 16:double:pos
 3047 EMC_AXIS_HOME_BACKOFF_DISTANCE EMC_AXIS_CMD_MSG 24 16:double:distance
)";

// Doubles stand directly behind the 12-byte header, so the image is packed to 4 bytes, not 8. An
// EmcPose takes 72 bytes and a PM_CARTESIAN 24: in EMC_TRAJ_CIRCULAR_MOVE `end` runs from 12 to
// 84, `center` to 108 and `normal` to 132. Sizes are rounded up to a multiple of 4, as in
// EMC_TRAJ_SET_SPINDLESYNC, whose bool at 20 gives 24. In the read-ahead batch ten segments of 296
// bytes fill 12 to 2972, then two arrays of ten vectors reach 3452, where the int segmentNum ends
// the image at 3456.
const char* const kTrajectoryCommands = R"(
  160 EMC_TRAJ_SET_ANGLE_TOLERANCE EMC_TRAJ_CMD_MSG 20 12:double:angle_tolerance
  161 EMC_TRAJ_SET_ENABLE_VEL_S EMC_TRAJ_CMD_MSG 20 12:double:enable
  162 EMC_TRAJ_SET_SMALL_CIRCLE_LIMIT_ENABLE EMC_TRAJ_CMD_MSG 20 12:double:enable
  163 EMC_TRAJ_SET_SMALL_ARC_LIMIT_ENABLE EMC_TRAJ_CMD_MSG 20 12:double:enable
  164 EMC_TRAJ_SET_RADIUS_RANGE1 EMC_TRAJ_CMD_MSG 20 12:double:radius
  165 EMC_TRAJ_SET_RADIUS_RANGE2 EMC_TRAJ_CMD_MSG 20 12:double:radius
  166 EMC_TRAJ_SET_RADIUS_RANGE3 EMC_TRAJ_CMD_MSG 20 12:double:radius
  167 EMC_TRAJ_SET_RADIUS_RANGE4 EMC_TRAJ_CMD_MSG 20 12:double:radius
  168 EMC_TRAJ_SET_SMALL_CIRCLE_VELOCITY_LIMIT1 EMC_TRAJ_CMD_MSG 20 12:double:velocity
  169 EMC_TRAJ_SET_SMALL_CIRCLE_VELOCITY_LIMIT2 EMC_TRAJ_CMD_MSG 20 12:double:velocity
  170 EMC_TRAJ_SET_SMALL_CIRCLE_VELOCITY_LIMIT3 EMC_TRAJ_CMD_MSG 20 12:double:velocity
  171 EMC_TRAJ_SET_SMALL_CIRCLE_VELOCITY_LIMIT4 EMC_TRAJ_CMD_MSG 20 12:double:velocity
  172 EMC_TRAJ_SET_SMALL_CIRCLE_ACC_LIMIT1 EMC_TRAJ_CMD_MSG 20 12:double:acc
  173 EMC_TRAJ_SET_SMALL_CIRCLE_ACC_LIMIT2 EMC_TRAJ_CMD_MSG 20 12:double:acc
  174 EMC_TRAJ_SET_SMALL_CIRCLE_ACC_LIMIT3 EMC_TRAJ_CMD_MSG 20 12:double:acc
  175 EMC_TRAJ_SET_SMALL_CIRCLE_ACC_LIMIT4 EMC_TRAJ_CMD_MSG 20 12:double:acc
  176 EMC_TRAJ_SET_SMALL_CIRCLE_JERK_LIMIT1 EMC_TRAJ_CMD_MSG 20 12:double:jerk
  177 EMC_TRAJ_SET_SMALL_CIRCLE_JERK_LIMIT2 EMC_TRAJ_CMD_MSG 20 12:double:jerk
  178 EMC_TRAJ_SET_SMALL_CIRCLE_JERK_LIMIT3 EMC_TRAJ_CMD_MSG 20 12:double:jerk
  179 EMC_TRAJ_SET_SMALL_CIRCLE_JERK_LIMIT4 EMC_TRAJ_CMD_MSG 20 12:double:jerk
  180 EMC_TRAJ_SET_SMALL_ARC_VELOCITY_LIMIT1 EMC_TRAJ_CMD_MSG 20 12:double:velocity
  181 EMC_TRAJ_SET_SMALL_ARC_VELOCITY_LIMIT2 EMC_TRAJ_CMD_MSG 20 12:double:velocity
  182 EMC_TRAJ_SET_SMALL_ARC_VELOCITY_LIMIT3 EMC_TRAJ_CMD_MSG 20 12:double:velocity
  183 EMC_TRAJ_SET_SMALL_ARC_VELOCITY_LIMIT4 EMC_TRAJ_CMD_MSG 20 12:double:velocity
  184 EMC_TRAJ_SET_SMALL_ARC_ACC_LIMIT1 EMC_TRAJ_CMD_MSG 20 12:double:acc
  185 EMC_TRAJ_SET_SMALL_ARC_ACC_LIMIT2 EMC_TRAJ_CMD_MSG 20 12:double:acc
  186 EMC_TRAJ_SET_SMALL_ARC_ACC_LIMIT3 EMC_TRAJ_CMD_MSG 20 12:double:acc
  187 EMC_TRAJ_SET_SMALL_ARC_ACC_LIMIT4 EMC_TRAJ_CMD_MSG 20 12:double:acc
  188 EMC_TRAJ_SET_SMALL_ARC_JERK_LIMIT1 EMC_TRAJ_CMD_MSG 20 12:double:jerk
  189 EMC_TRAJ_SET_SMALL_ARC_JERK_LIMIT2 EMC_TRAJ_CMD_MSG 20 12:double:jerk
  190 EMC_TRAJ_SET_SMALL_ARC_JERK_LIMIT3 EMC_TRAJ_CMD_MSG 20 12:double:jerk
  191 EMC_TRAJ_SET_SMALL_ARC_JERK_LIMIT4 EMC_TRAJ_CMD_MSG 20 12:double:jerk
  192 EMC_TRAJ_SET_BLEND_VELOCITY_LIMIT EMC_TRAJ_CMD_MSG 20 12:double:velocity
  193 EMC_TRAJ_SET_ARC_RANGE1 EMC_TRAJ_CMD_MSG 20 12:double:radius
  194 EMC_TRAJ_SET_ARC_RANGE2 EMC_TRAJ_CMD_MSG 20 12:double:radius
  195 EMC_TRAJ_SET_ARC_RANGE3 EMC_TRAJ_CMD_MSG 20 12:double:radius
  196 EMC_TRAJ_SET_ARC_RANGE4 EMC_TRAJ_CMD_MSG 20 12:double:radius
  201 EMC_TRAJ_SET_AXES EMC_TRAJ_CMD_MSG 16 12:int:axes
  202 EMC_TRAJ_SET_UNITS EMC_TRAJ_CMD_MSG 28 12:double:linearUnits 20:double:angularUnits
  203 EMC_TRAJ_SET_CYCLE_TIME EMC_TRAJ_CMD_MSG 20 12:double:cycleTime
  204 EMC_TRAJ_SET_MODE EMC_TRAJ_CMD_MSG 16 12:EMC_TRAJ_MODE_ENUM:mode
  205 EMC_TRAJ_SET_VELOCITY EMC_TRAJ_CMD_MSG 28 12:double:velocity 20:double:ini_maxvel
  206 EMC_TRAJ_SET_ACCELERATION EMC_TRAJ_CMD_MSG 20 12:double:acceleration
  207 EMC_TRAJ_SET_MAX_VELOCITY EMC_TRAJ_CMD_MSG 20 12:double:velocity
  208 EMC_TRAJ_SET_MAX_ACCELERATION EMC_TRAJ_CMD_MSG 20 12:double:acceleration
  209 EMC_TRAJ_SET_SCALE EMC_TRAJ_CMD_MSG 20 12:double:scale
  210 EMC_TRAJ_SET_MOTION_ID EMC_TRAJ_CMD_MSG 16 12:int:id
  211 EMC_TRAJ_INIT EMC_TRAJ_CMD_MSG 12
  212 EMC_TRAJ_HALT EMC_TRAJ_CMD_MSG 12
  213 EMC_TRAJ_ENABLE EMC_TRAJ_CMD_MSG 12
  214 EMC_TRAJ_DISABLE EMC_TRAJ_CMD_MSG 12
  215 EMC_TRAJ_ABORT EMC_TRAJ_CMD_MSG 12
  216 EMC_TRAJ_PAUSE EMC_TRAJ_CMD_MSG 12
  217 EMC_TRAJ_STEP EMC_TRAJ_CMD_MSG 12
  218 EMC_TRAJ_RESUME EMC_TRAJ_CMD_MSG 12
  219 EMC_TRAJ_DELAY EMC_TRAJ_CMD_MSG 20 12:double:delay
  220 EMC_TRAJ_LINEAR_MOVE EMC_TRAJ_CMD_MSG 188 12:int:type 16:EmcPose:end 88:double:vel 96:double:ini_maxvel
        104:double:acc 112:double:dec 120:double:jerk1 128:double:jerk2 136:double:jerk3 144:double:jerk4
        152:double:acc_pause 160:double:jerk_pause 168:double:currentFeedRate 176:int:feed_mode
        180:int:indexrotary 184:int:index_g5
  221 EMC_TRAJ_CIRCULAR_MOVE EMC_TRAJ_CMD_MSG 236 12:EmcPose:end 84:PM_CARTESIAN:center 108:PM_CARTESIAN:normal
        132:int:turn 136:int:type 140:double:vel 148:double:ini_maxvel 156:double:acc 164:double:dec
        172:double:jerk1 180:double:jerk2 188:double:jerk3 196:double:jerk4 204:double:acc_pause
        212:double:jerk_pause 220:int:feed_mode 224:int:index_g5 228:double:slope_AB
  222 EMC_TRAJ_SET_TERM_COND EMC_TRAJ_CMD_MSG 24 12:int:cond 16:double:tolerance
  223 EMC_TRAJ_SET_OFFSET EMC_TRAJ_CMD_MSG 84 12:EmcPose:offset
  224 EMC_TRAJ_SET_G5X EMC_TRAJ_CMD_MSG 88 12:int:g5x_index 16:EmcPose:origin
  225 EMC_TRAJ_SET_HOME EMC_TRAJ_CMD_MSG 84 12:EmcPose:home
  226 EMC_TRAJ_SET_ROTATION EMC_TRAJ_CMD_MSG 20 12:double:rotation
  227 EMC_TRAJ_SET_G92 EMC_TRAJ_CMD_MSG 84 12:EmcPose:origin
  228 EMC_TRAJ_CLEAR_PROBE_TRIPPED_FLAG EMC_TRAJ_CMD_MSG 12
  229 EMC_TRAJ_PROBE EMC_TRAJ_CMD_MSG 172 12:EmcPose:pos 84:int:type 88:double:vel 96:double:ini_maxvel
        104:double:acc 112:double:dec 120:double:jerk1 128:double:jerk2 136:double:jerk3 144:double:jerk4
        152:double:acc_pause 160:double:jerk_pause 168:uchar:probe_type
  230 EMC_TRAJ_SET_TELEOP_ENABLE EMC_TRAJ_CMD_MSG 16 12:int:enable
  231 EMC_TRAJ_SET_TELEOP_VECTOR EMC_TRAJ_CMD_MSG 84 12:EmcPose:vector
  232 EMC_TRAJ_SET_SPINDLESYNC EMC_TRAJ_CMD_MSG 24 12:double:feed_per_revolution 20:bool:velocity_mode
  233 EMC_TRAJ_SET_SPINDLE_SCALE EMC_TRAJ_CMD_MSG 20 12:double:scale
  234 EMC_TRAJ_SET_FO_ENABLE EMC_TRAJ_CMD_MSG 16 12:uchar:mode
  235 EMC_TRAJ_SET_SO_ENABLE EMC_TRAJ_CMD_MSG 16 12:uchar:mode
  236 EMC_TRAJ_SET_FH_ENABLE EMC_TRAJ_CMD_MSG 16 12:uchar:mode
  237 EMC_TRAJ_RIGID_TAP EMC_TRAJ_CMD_MSG 164 12:EmcPose:pos 84:double:vel 92:double:ini_maxvel 100:double:acc
        108:double:dec 116:double:jerk1 124:double:jerk2 132:double:jerk3 140:double:jerk4
        148:double:acc_pause 156:double:jerk_pause
  238 EMC_TRAJ_SET_RAPID_SCALE EMC_TRAJ_CMD_MSG 20 12:double:scale
  239 EMC_TRAJ_NURBS_MOVE EMC_TRAJ_CMD_MSG 404 12:int:type 16:EmcPose:point0 88:EmcPose:point1
        160:EmcPose:point2 232:EmcPose:point3 304:double:vel 312:double:ini_maxvel 320:double:acc
        328:double:dec 336:double:jerk1 344:double:jerk2 352:double:jerk3 360:double:jerk4
        368:double:acc_pause 376:double:jerk_pause 384:double:w1 392:double:w2 400:int:feed_mode
  240 EMC_TRAJ_CLOTHIOD_MOVE EMC_TRAJ_CMD_MSG 276 12:int:type 16:EmcPose:start 88:EmcPose:end 160:double:slope
        168:double:sharpness 176:double:theta 184:double:vel 192:double:ini_maxvel 200:double:acc
        208:double:dec 216:double:jerk1 224:double:jerk2 232:double:jerk3 240:double:jerk4
        248:double:acc_pause 256:double:jerk_pause 264:double:length 272:int:feed_mode
  241 EMC_TRAJ_SET_VELOCITY_VEL EMC_TRAJ_CMD_MSG 20 12:double:velocity
  242 EMC_TRAJ_SET_VELOCITY_MAXVEL EMC_TRAJ_CMD_MSG 20 12:double:ini_maxvel
  243 EMC_TRAJ_READAHEAD_SEGMENT EMC_TRAJ_CMD_MSG 3456 12:SegmentPara[10]:segmentpara
        2972:PM_CARTESIAN[10]:center 3212:PM_CARTESIAN[10]:normal 3452:int:segmentNum
  300 EMC_TRAJ_SET_JOG_LIMIT_ENABLE EMC_TRAJ_CMD_MSG 16 12:int:enable
  525 EMC_TRAJ_SET_FILTERTIME EMC_TRAJ_CMD_MSG 20 12:double:filtertime
  527 EMC_TRAJ_SET_CIRCLE_FILTERTIME EMC_TRAJ_CMD_MSG 20 12:double:circle_filtertime
 3000 EMC_TRAJ_SET_PIPE_MODULE EMC_TRAJ_CMD_MSG 16 12:int:module
 3001 EMC_TRAJ_SET_PIPE_CIRCLE_RADIUS EMC_TRAJ_CMD_MSG 20 12:double:radius
 3002 EMC_TRAJ_SET_PIPE_SQUARE_LENGTH EMC_TRAJ_CMD_MSG 20 12:double:length
 3003 EMC_TRAJ_SET_PIPE_SQUARE_WIDTH EMC_TRAJ_CMD_MSG 20 12:double:width
 3004 EMC_TRAJ_SET_PIPE_SQUARE_RADIUS EMC_TRAJ_CMD_MSG 20 12:double:radius
 3005 EMC_TRAJ_SET_PIPE_BLEND_VEL EMC_TRAJ_CMD_MSG 16 12:bool:enable
 3006 EMC_TRAJ_SET_PIPE_RUNWAY_LENGTH EMC_TRAJ_CMD_MSG 20 12:double:length
 3007 EMC_TRAJ_SET_PIPE_RUNWAY_WIDTH EMC_TRAJ_CMD_MSG 20 12:double:width
 3008 EMC_TRAJ_SET_PIPE_RUNWAY_RADIUS EMC_TRAJ_CMD_MSG 20 12:double:radius
 3010 EMC_TRAJ_SET_PIPE_ELLIPSE_MAJORAXIS EMC_TRAJ_CMD_MSG 20 12:double:majoraxis
 3011 EMC_TRAJ_SET_PIPE_ELLIPSE_MINORAXIS EMC_TRAJ_CMD_MSG 20 12:double:minoraxis
 3012 EMC_TRAJ_SET_N_NUMBER EMC_TRAJ_CMD_MSG 16 12:int:n_number
 3014 EMC_TRAJ_SET_CORNER_VEL_COEFFICIENT EMC_TRAJ_CMD_MSG 20 12:double:coefficient
 3015 EMC_TRAJ_SET_CIRCLE_VEL_COEFFICIENT EMC_TRAJ_CMD_MSG 20 12:double:circle_vel_coefficient
 3016 EMC_TRAJ_SET_RTCP_ENABLE EMC_TRAJ_CMD_MSG 16 12:int:enable
 3017 EMC_TRAJ_SET_CONTOUR_ERR_VALUE EMC_TRAJ_CMD_MSG 20 12:double:contour_err
 3018 EMC_TRAJ_SET_NURBS_CURVE_ENABLE EMC_TRAJ_CMD_MSG 16 12:int:nurbs_curve_enable
 3024 EMC_TRAJ_SET_SIMULATION_ENABLE EMC_TRAJ_CMD_MSG 16 12:int:simulation_enable
 3025 EMC_TRAJ_SET_CORNER_CURVE_ENABLE EMC_TRAJ_CMD_MSG 16 12:int:corner_curve_enable
 3027 EMC_TRAJ_SET_FILTERTYPE EMC_TRAJ_CMD_MSG 16 12:int:filtertype
 3032 EMC_TRAJ_SET_CIRCLE_VEL_LIMIT1 EMC_TRAJ_CMD_MSG 20 12:double:circle_vel_limit1
 3033 EMC_TRAJ_SET_CIRCLE_VEL_LIMIT2 EMC_TRAJ_CMD_MSG 20 12:double:circle_vel_limit2
 3034 EMC_TRAJ_SET_CIRCLE_VEL_LIMIT3 EMC_TRAJ_CMD_MSG 20 12:double:circle_vel_limit3
 3035 EMC_TRAJ_SET_CIRCLE_VEL_LIMIT4 EMC_TRAJ_CMD_MSG 20 12:double:circle_vel_limit4
 3036 EMC_SET_5AXISBA_DX EMC_TRAJ_CMD_MSG 20 12:double:BA_dx
 3037 EMC_SET_5AXISBA_DY EMC_TRAJ_CMD_MSG 20 12:double:BA_dy
 3038 EMC_SET_5AXISBA_DZ EMC_TRAJ_CMD_MSG 20 12:double:BA_dz
 3039 EMC_TRAJ_SET_READAHEAD_NUMBER EMC_TRAJ_CMD_MSG 16 12:int:readahead_Num
 3040 EMC_SET_5AXISBTOA_DX EMC_TRAJ_CMD_MSG 20 12:double:BTOA_dx
 3041 EMC_SET_5AXISBTOA_DY EMC_TRAJ_CMD_MSG 20 12:double:BTOA_dy
 3042 EMC_SET_5AXISBTOA_DZ EMC_TRAJ_CMD_MSG 20 12:double:BTOA_dz
 3043 EMC_TRAJ_SET_ACCURACY EMC_TRAJ_CMD_MSG 20 12:double:accuracy
 3044 EMC_TRAJ_SET_OVERRIDE_FILTER EMC_TRAJ_CMD_MSG 16 12:int:time
)";
// Members that travel only with the image: they are no items of the class's field routine.
const char* const kImageOnly = R"(
EMC_TOOL_ABORT reason
EMC_TOOL_PREPARE pocket
EMC_AXIS_SET_HOMING_PARAMS is_shared home_absolute_encoder home_sequence
EMC_TRAJ_LINEAR_MOVE dec acc_pause jerk_pause currentFeedRate index_g5
EMC_TRAJ_CIRCULAR_MOVE dec acc_pause jerk_pause index_g5 slope_AB
EMC_TRAJ_NURBS_MOVE dec acc_pause jerk_pause
EMC_TRAJ_CLOTHIOD_MOVE slope sharpness theta dec acc_pause jerk_pause
EMC_TRAJ_PROBE dec acc_pause jerk_pause
EMC_TRAJ_RIGID_TAP dec acc_pause jerk_pause
)";

// Classes whose items follow another order than their members; every other class hands over its
// members in the order of their offsets (an axis command after the base member `axis`).
const char* const kItemOrder = R"(
EMC_TRAJ_LINEAR_MOVE end type vel ini_maxvel acc jerk1 jerk2 jerk3 jerk4 feed_mode indexrotary
EMC_TRAJ_CIRCULAR_MOVE end center normal turn type vel ini_maxvel acc jerk1 jerk2 jerk3 jerk4 feed_mode
EMC_TRAJ_NURBS_MOVE point0 point1 point2 point3 type vel ini_maxvel acc jerk1 jerk2 jerk3 jerk4 feed_mode w1 w2
EMC_TRAJ_CLOTHIOD_MOVE start end type vel ini_maxvel acc jerk1 jerk2 jerk3 jerk4 feed_mode length
EMC_TRAJ_PROBE pos type vel ini_maxvel acc jerk1 jerk2 jerk3 jerk4 probe_type
EMC_TRAJ_RIGID_TAP pos vel ini_maxvel acc jerk1 jerk2 jerk3 jerk4
)";

// One read-ahead segment (offsets within the element), and the items of one segment: the batch hands
// over, for each of the ten segments in turn, these members, then the segment's centre and normal;
// after the tenth, segmentNum.
const char* const kSegment = R"(
0:int:type 4:int:line_num 8:EmcPose:start 80:EmcPose:end 152:int:turn 156:double:vel 164:double:ini_maxvel
172:double:acc 180:double:dec 188:double:jerk1 196:double:jerk2 204:double:jerk3 212:double:jerk4
220:double:acc_pause 228:double:jerk_pause 236:double:currentFeedRate 244:int:feed_mode 248:int:index_g5
252:double:slope_AB 260:uchar:m_index 261:uchar:m_start 262:uchar:m_end 263:uchar:m_now 264:double:slope
272:double:sharpness 280:double:theta 288:double:length
)";
// The order differs from the offsets in kSegment: `end` goes before `start`. The members dec,
// acc_pause, jerk_pause, currentFeedRate, index_g5 and slope_AB are left out, so they travel only
// with the image. kImageOnly does not name them, since it works with whole members of a class and
// `segmentpara` is one of those. The space at the end of the first literal keeps `theta` and
// `length` two words once the literals are joined.
const char* const kSegmentItems =
    "end start line_num type vel ini_maxvel acc jerk1 jerk2 jerk3 jerk4 feed_mode turn slope sharpness theta "
    "length m_index m_start m_end m_now";
// Distance in bytes from one segment to the next in `segmentpara`: the last member, `length`,
// starts at 288 and takes 8 bytes. It agrees with the written offsets of the batch, (2972 - 12) /
// 10 = 296, and has to change along with kSegment.
constexpr size_t kSegmentSize = 296;
// Matches the [10] bounds written for EMC_TRAJ_READAHEAD_SEGMENT. It is a number of its own, not
// EMC_READAHEAD_SEGMENTS, so that a change of the built constant shows up as a difference from the
// description.
constexpr int kSegments = 10;

// ---------------------------------------------------------------------------------------------
// Reading the description

struct Member {
  // Counted from the start of the image with its 12-byte header, except for members read from
  // kSegment, which count from the start of one segment.
  size_t offset = 0;
  // Kept as text with any array bound, such as `char[255]`; types are compared as strings, so the
  // built side has to be brought to the same spelling by writtenType().
  std::string type;
  std::string name;
  // Lets EXPECT_EQ compare whole member lists, where a moved, retyped or renamed member and a
  // changed order all count as a difference.
  bool operator==(const Member& o) const { return offset == o.offset && type == o.type && name == o.name; }
};

// GoogleTest prints the lists of a failed comparison through this operator, in the same
// offset:type:name form as the description, so a reported member can be searched for in the text
// above.
std::ostream& operator<<(std::ostream& out, const Member& m) {
  return out << m.offset << ":" << m.type << ":" << m.name;
}

// One item as the encoder sees it: where it lies in the image and what it is.
struct Item {
  // An image offset, which has to go through native() before it is used to index an object of this
  // build.
  size_t offset;
  std::string type;
};

// One entry of the description after parsing. `items` and `imageOnly` hold member names for the
// comparison with the table's rows, while `encoded` holds offsets and types for the comparison
// with the bytes a field routine produces.
struct WrittenClass {
  // Text and not a number, because an entry may carry "-"; the row test converts it only when it
  // is something else.
  std::string number;  // "-": none
  std::string cls;
  std::string base;
  size_t image = 0;
  // The class's own members in the order they are written. For an axis command `axis` stands in
  // front for a while inside writtenVocabulary() and is taken out again before the result is
  // returned.
  std::vector<Member> members;
  std::set<std::string> imageOnly;
  std::vector<std::string> items;  // member names in encoding order, the base's `axis` first
  std::vector<Item> encoded;       // the same, resolved to offsets (the read-ahead batch member by member)
};

// Splits at the first and at the last colon, and whatever lies between is the type:
// `16:char[255]:error` gives 16, `char[255]` and `error`. std::stoul throws when the text does not
// begin with a number, so a slip in the description stops the test that reads it.
Member readMember(const std::string& token) {
  const size_t first = token.find(':');
  const size_t last = token.rfind(':');
  Member m;
  m.offset = std::stoul(token.substr(0, first));
  m.type = token.substr(first + 1, last - first - 1);
  m.name = token.substr(last + 1);
  return m;
}

// Splits a text into lines and each line into words at white space. Lines without words are
// dropped, among them the empty one that follows the opening of each raw string, so callers may
// read tokens[0] of whatever they get. Indentation is lost here, which is why writtenVocabulary()
// recognises a continued entry by its first word.
std::vector<std::vector<std::string>> readLines(const char* text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> tokens;
    for (std::string w; words >> w;) tokens.push_back(w);
    if (!tokens.empty()) lines.push_back(tokens);
  }
  return lines;
}

// Maps the first word of each line to the words after it, keeping their order, which matters for
// kItemOrder. If a name stood on two lines, the later list would replace the earlier one, so a
// class's list has to fit on a single line.
std::map<std::string, std::vector<std::string>> readLists(const char* text) {
  std::map<std::string, std::vector<std::string>> lists;
  for (auto& tokens : readLines(text)) lists[tokens[0]].assign(tokens.begin() + 1, tokens.end());
  return lists;
}

// Returns a reference into `members`, good only until that vector changes. An unknown name throws,
// so a misspelt item in kItemOrder or kSegmentItems fails the test at once and does not quietly
// drop out of the expected bytes.
const Member& memberNamed(const std::vector<Member>& members, const std::string& name) {
  for (const Member& m : members)
    if (m.name == name) return m;
  throw std::runtime_error("no member " + name);
}

// The read-ahead batch: each segment's items, its centre and its normal, ten times; then segmentNum.
std::vector<Item> readaheadItems(const WrittenClass& c) {
  // kSegment has several members to a line and no class header, so the words of all its lines are
  // joined into one list and the line breaks carry no meaning.
  std::vector<Member> segment;
  for (auto& tokens : readLines(kSegment))
    for (auto& t : tokens) segment.push_back(readMember(t));
  std::istringstream names(kSegmentItems);
  std::vector<std::string> order;
  for (std::string n; names >> n;) order.push_back(n);

  // Taken from the written entry and not repeated here as numbers: 12 for the segments, 2972 for
  // the centres and 3212 for the normals.
  const size_t batch = memberNamed(c.members, "segmentpara").offset;
  const size_t center = memberNamed(c.members, "center").offset;
  const size_t normal = memberNamed(c.members, "normal").offset;
  std::vector<Item> items;
  // The three arrays lie one after another in the image, but the encoder goes through them side by
  // side, so the offsets jump back and forth with each turn of the loop.
  for (int i = 0; i < kSegments; ++i) {
    for (const std::string& n : order) {
      const Member& m = memberNamed(segment, n);
      // Start of the batch, plus the segments before this one, plus the place within the segment.
      // For `end` (80) of the second segment that is 12 + 1 * 296 + 80 = 388.
      items.push_back({batch + i * kSegmentSize + m.offset, m.type});
    }
    // 24 is the size of a PM_CARTESIAN, three doubles. The centre of the tenth segment thus lies
    // at 2972 + 9 * 24 = 3188, and its normal at 3428.
    items.push_back({center + i * 24, "PM_CARTESIAN"});
    items.push_back({normal + i * 24, "PM_CARTESIAN"});
  }
  // The count goes last, behind all ten segments, and the ten are expected whatever value it
  // holds. With 21 members, a centre and a normal per segment the batch comes to 10 * 23 + 1 = 231
  // items.
  const Member& count = memberNamed(c.members, "segmentNum");
  items.push_back({count.offset, count.type});
  return items;
}

// Builds the expected side of all three tests in two passes. The first gathers the entries with
// their members from the three blocks; the second works out for each class the item names and then
// the offsets they are encoded from. The result keeps the order of the description, and a class
// described twice stays in it twice, so that RowsMatchTheDescription can report it.
std::vector<WrittenClass> writtenVocabulary() {
  const auto imageOnly = readLists(kImageOnly);
  const auto itemOrder = readLists(kItemOrder);
  std::vector<WrittenClass> classes;
  for (const char* block : {kGeneralCommands, kAxisCommands, kTrajectoryCommands}) {
    for (auto& tokens : readLines(block)) {
      size_t first = 0;
      // A type number or "-" has no colon, while a member always has two. The second line of
      // EMC_TOOL_SET_OFFSET begins with `100:double:frontangle` and is therefore read as more
      // members of the entry before it.
      if (tokens[0].find(':') == std::string::npos) {  // a new entry
        WrittenClass c;
        c.number = tokens[0];
        c.cls = tokens[1];
        c.base = tokens[2];
        c.image = std::stoul(tokens[3]);
        classes.push_back(c);
        // Skips number, class, base and size, so that the loop below sees members alone; on a
        // continued line it starts from the first word.
        first = 4;
      }
      // Adds to the entry opened last. The first line of a block therefore has to open an entry,
      // or its members would go to the last class of the block before.
      for (size_t i = first; i < tokens.size(); ++i) classes.back().members.push_back(readMember(tokens[i]));
    }
  }
  // Runs after all blocks are read, because an entry may take several lines and its member list
  // has to be complete before items are derived from it.
  for (WrittenClass& c : classes) {
    if (auto it = imageOnly.find(c.cls); it != imageOnly.end()) c.imageOnly.insert(it->second.begin(), it->second.end());
    // The base routine encodes `axis` before the derived class's items. Putting it in front of the
    // members, at the offset right behind the 12-byte header, lets the general rule and
    // memberNamed() below treat it like the others.
    if (c.base == "EMC_AXIS_CMD_MSG") {
      c.members.insert(c.members.begin(), Member{12, "int", "axis"});
    }
    // A list in kItemOrder replaces the order of the offsets entirely, including the choice of
    // members: what it omits has to stand in kImageOnly, and DescriptionHoldsTogether checks that
    // the two add up.
    if (auto it = itemOrder.find(c.cls); it != itemOrder.end()) {
      // The lists name a class's own members, so `axis` would have to be put in front for an axis
      // command. The classes listed at present are all trajectory commands, which have no such
      // member.
      if (c.base == "EMC_AXIS_CMD_MSG") c.items.push_back("axis");
      c.items.insert(c.items.end(), it->second.begin(), it->second.end());
    } else {
      // Without a list the items are the members as written, less those of kImageOnly.
      // EMC_TOOL_PREPARE has `pocket` and `tool`, of which `pocket` is image-only, so its one item
      // is `tool`.
      for (const Member& m : c.members)
        if (!c.imageOnly.count(m.name)) c.items.push_back(m.name);
    }
    // `items` still holds the four names segmentpara, center, normal and segmentNum here, which is
    // what the check of the description needs. The encoder does not take these arrays whole, so
    // the offsets are built segment by segment instead.
    if (c.cls == "EMC_TRAJ_READAHEAD_SEGMENT") {
      c.encoded = readaheadItems(c);
    } else {
      for (const std::string& n : c.items) {
        const Member& m = memberNamed(c.members, n);
        c.encoded.push_back({m.offset, m.type});
      }
    }
    // The base member is the base's, not the class's own.
    if (c.base == "EMC_AXIS_CMD_MSG") c.members.erase(c.members.begin());
  }
  return classes;
}

// ---------------------------------------------------------------------------------------------
// The built table

struct BuiltClass {
  // Stays comparable with "-" in the description: a class without a type number has 0 here and
  // NONUM in its flags.
  NMLTYPE number = 0;
  std::string cls;
  std::string base;
  std::string flags;
  std::string kind;  // X: members in order; XO: an item list of its own; XC: field routine by hand
  // The size the table's row states for the image, with the 12-byte header; `size` below is what
  // the compiler made of the class in this build.
  size_t image = 0;
  std::vector<Member> members;
  std::set<std::string> imageOnly;
  // Filled while the row expands. For a kind XC row it gets none of the class's own members, since
  // a routine written by hand names no items in the table.
  std::vector<std::string> items;
  // sizeof the class. It differs from `image` by the difference between the two header sizes,
  // which FieldRoutinesEncodeTheDescribedItems checks through native().
  size_t size = 0;
  // Together with `update` this hides the class behind void*, so that a single loop can create and
  // encode messages of all the types.
  void (*construct)(void*) = nullptr;
  void (*update)(void*, CMS*) = nullptr;
};

// The member types as the description names them.
std::string writtenType(std::string t) {
  if (t == "int32_t") return "int";
  if (t == "uint8_t") return "uchar";
  const std::string count = "EMC_READAHEAD_SEGMENTS";
  if (size_t at = t.find(count); at != std::string::npos) t.replace(at, count.size(), std::to_string(EMC_READAHEAD_SEGMENTS));
  return t;
}

// Makes the part of a row that depends on the class itself; the member and item macros fill in the
// rest afterwards. The lambdas capture nothing and so convert to plain function pointers, which
// lets rows of different classes share one struct type.
template <class C>
BuiltClass builtClass(NMLTYPE number, const char* cls, const char* base, const char* flags, size_t image,
                      const char* kind) {
  BuiltClass c;
  c.number = number;
  c.cls = cls;
  c.base = base;
  c.flags = flags;
  c.kind = kind;
  c.image = image;
  c.size = sizeof(C);
  // Placement new: the caller supplies storage of at least `size` bytes with suitable alignment
  // and keeps it alive. No destructor is run for the object.
  c.construct = [](void* where) { new (where) C(); };
  // The cast does no check, so the pointer has to be the address at which `construct` of this same
  // row made its object.
  c.update = [](void* msg, CMS* cms) { static_cast<C*>(msg)->update(cms); };
  if (std::is_base_of_v<EMC_AXIS_CMD_MSG, C>) c.items.push_back("axis");  // the base routine's item
  return c;
}

// Expands one row to a block that makes a local `c`, runs the member and item macros as statements
// on it and appends it to `built`. BUILT_M, BUILT_MI and BUILT_I depend on the name `c`, and the
// row on a vector `built` in scope. `members` has to come before `items`, and the braces let each
// row use the same name again.
#define BUILT_ROW(kind, num, C, B, img, flags, members, items)                       \
  {                                                                                  \
    BuiltClass c = builtClass<C>(num, #C, #B, #flags, img, kind);                    \
    members items built.push_back(c);                                                \
  }
// The second argument of a row, `name`, is taken but not used, so this test does not compare it.
// The empty last argument stands for the missing item list: the items of an X row come from its
// members, through BUILT_M.
#define BUILT_X(num, name, C, B, img, flags, members) BUILT_ROW("X", num, C, B, img, flags, members, )
// Members and items are separate lists in such a row. BUILT_M sees the kind "XO" and records
// members only, and the order of the items comes from BUILT_I alone.
#define BUILT_XO(num, name, C, B, img, flags, members, items) BUILT_ROW("XO", num, C, B, img, flags, members, items)
// Records members but no items. The kind "XC" then makes RowsMatchTheDescription pass over the
// item list, and the byte comparison of the last test covers the routine.
#define BUILT_XC(num, name, C, B, img, flags, members) BUILT_ROW("XC", num, C, B, img, flags, members, )
// The member is also an item when the row is of kind X, so the order of the members in the table
// is the order of encoding there. `c.kind` is already set, since builtClass() runs before the
// members expand.
#define BUILT_M(T, n, off)                                \
  c.members.push_back({off, writtenType(#T), #n});        \
  if (c.kind == "X") c.items.push_back(#n);
// Records a member that travels only with the image: it counts for offsets and types but is added
// to no item list.
#define BUILT_MI(T, n, off)                               \
  c.members.push_back({off, writtenType(#T), #n});        \
  c.imageOnly.insert(#n);
#define BUILT_I(n) c.items.push_back(#n);

// Expands the whole command table into one entry per class, found by name. The map loses the order
// of the rows, which is no part of what is compared; were a class to have two rows, the later one
// would be kept.
std::map<std::string, BuiltClass> builtTable() {
  std::vector<BuiltClass> built;
  EMC_COMMAND_MESSAGES(BUILT_X, BUILT_XO, BUILT_XC, BUILT_M, BUILT_MI, BUILT_I)
  std::map<std::string, BuiltClass> byClass;
  for (BuiltClass& c : built) byClass[c.cls] = c;
  return byClass;
}

// ---------------------------------------------------------------------------------------------
// What the encoder makes of the written items (XDR: big-endian words, counted byte strings)

struct Xdr {
  // Grows item by item in the order of the calls. Each item adds a multiple of 4 bytes, so the
  // next one starts on a word boundary, as XDR requires.
  std::vector<unsigned char> bytes;
  // Most significant byte first, whatever the byte order of the host: 256 becomes 00 00 01 00.
  void word(uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<unsigned char>(v >> s));
  }
  // Turns a value as it lies in memory into big-endian order, which presumes a little-endian host.
  // The double 1.0 lies there as 00 00 00 00 00 00 F0 3F and comes out as 3F F0 00 00 00 00 00 00.
  void reversed(const unsigned char* p, size_t n) {
    for (size_t i = n; i > 0; --i) bytes.push_back(p[i - 1]);
  }
  // Written by hand and kept apart from the library's encoder, so that the expected bytes do not
  // come from the code under test. The type names are those of the description, and `p` points at
  // the item within the native object.
  void item(const unsigned char* p, const std::string& type) {
    if (type == "double") {
      reversed(p, 8);
    } else if (type == "uchar" || type == "bool") {
      // A single byte takes a whole word: 0x2A goes out as 00 00 00 2A.
      word(p[0]);
    } else if (type == "EmcPose" || type == "PM_CARTESIAN") {
      // A pose is nine doubles and a vector three, each of them turned round on its own; reversing
      // the 72 or 24 bytes as a whole would also reverse the order of the components.
      for (size_t k = 0; k < (type == "EmcPose" ? 9u : 3u); ++k) reversed(p + 8 * k, 8);
    } else if (type.rfind("char[", 0) == 0) {
      // Reads the bound behind the five characters `char[`; std::stoul stops at the closing
      // bracket, so `char[900]` gives 900.
      size_t n = std::stoul(type.substr(5));
      if (n == 255) n = 256;  // a 255-character text travels with the byte after it
      // The length counts the extra byte too, so a `char[255]` takes 4 + 256 = 260 bytes. That
      // byte still lies within the image: a text at 12 ends at 268, the size of
      // EMC_TASK_PLAN_OPEN, and in EMC_AXIS_LOAD_COMP the text at 16 ends at 272, where `type`
      // begins.
      word(static_cast<uint32_t>(n));
      // The bytes go out unchanged, without stopping at a zero. The padding below looks at the
      // total size, which works because everything before the text is a multiple of 4; the lengths
      // in use, 256 and 900, need none.
      bytes.insert(bytes.end(), p, p + n);
      while (bytes.size() % 4) bytes.push_back(0);
    } else {  // int, and an enumeration as an int array of one
      // Types not matched above end here as four bytes, so a member type of another size needs a
      // branch of its own before the description may use it.
      reversed(p, 4);
    }
  }
};

// Hands out one shared CMS object, rewound so that the next message starts at the beginning of its
// buffer. The bytes of the message before are overwritten then, so a caller has to copy what it
// wants to keep before it asks again.
CMS* encoder() {
  static CMS* cms = [] {
    // 1 << 16 is 65,536 bytes, ample for the largest message described, whose image has 3456. The
    // object is created on the first call and lives until the process ends.
    CMS* c = new CMS(1 << 16);
    // The messages encoded lie in an array of the test and not in a buffer of this CMS object, so
    // the library's check that a field pointer falls within its own message has to be off.
    c->pointer_check_disabled = 1;
    c->set_temp_updater(CMS_XDR_ENCODING);
    // The same field routine serves encoding and decoding; the mode makes it read from the image
    // and write to the encoded buffer.
    c->set_mode(CMS_ENCODE);
    return c;
  }();
  cms->rewind();
  return cms;
}

// Image offsets count a 12-byte header; on this build the library's own header comes first.
size_t native(size_t imageOffset) { return imageOffset - emcImageHeaderSize + emcHeaderSize; }

// ---------------------------------------------------------------------------------------------

TEST(MessageTable, DescriptionHoldsTogether) {
  // Looks at the written text alone, without the built classes, so a slip in the description shows
  // here apart from a real difference in the table.
  for (const WrittenClass& c : writtenVocabulary()) {
    SCOPED_TRACE(c.cls);
    size_t next = c.base == "EMC_AXIS_CMD_MSG" ? 16 : 12;  // members follow the header in offset order
    for (const Member& m : c.members) {
      EXPECT_GE(m.offset, next) << m.name;
      // Asks for strictly rising offsets, one byte being the least a member can take. Sizes of
      // types are not considered here; the exact offsets are compared with the table in the next
      // test.
      next = m.offset + 1;
    }
    // `next` is one past the start of the last member, so that member has to begin inside the
    // image. For a class without members this says that the image holds at least the header.
    EXPECT_LE(next, c.image);
    // A multiset keeps duplicates, so an item listed twice, or a member that is both an item and
    // image-only, makes the two sides differ where a set would hide it.
    std::multiset<std::string> covered(c.items.begin(), c.items.end());
    covered.insert(c.imageOnly.begin(), c.imageOnly.end());
    std::multiset<std::string> members;
    // writtenVocabulary() has taken `axis` out of the members again but left it among the items,
    // so it is put back for the comparison.
    if (c.base == "EMC_AXIS_CMD_MSG") members.insert("axis");
    for (const Member& m : c.members) members.insert(m.name);
    EXPECT_EQ(members, covered) << "every member is an item or travels only with the image";
  }
}

TEST(MessageTable, RowsMatchTheDescription) {
  const std::vector<WrittenClass> written = writtenVocabulary();
  const std::map<std::string, BuiltClass> built = builtTable();
  // Collects the described names for two checks: a repeated one fails at insertion, and after the
  // loop a built class that is not in the set fails as well. Together with the lookup in `built`
  // this holds the two vocabularies equal in both directions.
  std::set<std::string> seen;
  for (const WrittenClass& w : written) {
    SCOPED_TRACE(w.cls);
    EXPECT_TRUE(seen.insert(w.cls).second) << "described twice";
    const auto it = built.find(w.cls);
    if (it == built.end()) {
      // Reports the class and goes on with the next, so one run shows all the differences.
      ADD_FAILURE() << "not built";
      continue;
    }
    const BuiltClass& b = it->second;
    if (w.number == "-") {
      EXPECT_EQ(0, b.number);
      EXPECT_EQ("NONUM", b.flags);
    } else {
      EXPECT_EQ(std::stoi(w.number), b.number);
    }
    EXPECT_EQ(w.base, b.base);
    EXPECT_EQ(w.image, b.image);
    // Compares offset, type, name and order at once. `axis` is in neither list, since it belongs
    // to the base class.
    EXPECT_EQ(w.members, b.members);
    EXPECT_EQ(w.imageOnly, b.imageOnly);
    if (b.kind != "XC") {  // a routine written by hand is checked by what it encodes
      EXPECT_EQ(w.items, b.items);
    }
  }
  for (const auto& [cls, b] : built) EXPECT_TRUE(seen.count(cls)) << cls << " is built but not described";
}

// Every class's field routine, run on an image of distinct bytes, encodes exactly the described items
// in the described order, each from its described offset.
TEST(MessageTable, FieldRoutinesEncodeTheDescribedItems) {
  // Covers what the rows cannot show: that the generated and the handwritten routines really read
  // the described places. The names in `items` play no part here, only `encoded`, the offsets
  // resolved from them.
  const std::map<std::string, BuiltClass> built = builtTable();
  // A fixed start gives the same bytes in each run, so a failure can be repeated. It must not be
  // 0, because the shifts and exclusive ors below would then give 0 for ever.
  uint32_t seed = 0x2545F491;
  for (const WrittenClass& w : writtenVocabulary()) {
    SCOPED_TRACE(w.cls);
    const auto it = built.find(w.cls);
    // Ends the whole test, since the iterator is dereferenced next; RowsMatchTheDescription is the
    // one that lists all missing classes.
    ASSERT_NE(it, built.end());
    const BuiltClass& b = it->second;
    // Exchanges the 12-byte header in the written size for this build's own and expects the exact
    // sizeof, so padding added by the compiler inside or behind the members would show.
    EXPECT_EQ(native(w.image), b.size);

    // Room for the largest class, whose image has 3456 bytes, with this build's header; the next
    // line stops the test before a bigger one could be constructed past the end. The alignment
    // suits a header with 8-byte fields.
    alignas(8) unsigned char image[4096];
    ASSERT_LE(b.size, sizeof image);
    // Constructed before the bytes are filled in, so that the header is set up by the class itself
    // and the constructor does not wipe the test pattern.
    b.construct(image);
    // Starts behind the header, which keeps what the constructor wrote. All bytes after it are
    // filled, image-only members and padding included, so a routine that reads a wrong place or an
    // extra member gives other bytes than expected.
    for (size_t i = emcHeaderSize; i < b.size; ++i) {
      // The generator runs on across classes and is not started again, so each class gets another
      // pattern. Doubles may come out as any bit pattern, even NaN, which does no harm because the
      // results are compared as bytes.
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      image[i] = static_cast<unsigned char>(seed >> 7);
    }
    // A bool with another value in its byte has no defined meaning in C++, so its encoding could
    // not be predicted. Members of type uchar keep all eight bits.
    for (const Member& m : w.members)
      if (m.type == "bool") image[native(m.offset)] &= 1;  // a bool holds 0 or 1

    // Built from the image before the routine runs, in the order of `encoded`. `axis`, at image
    // offset 12, is read from native(12), the first byte behind this build's header.
    Xdr expected;
    for (const Item& item : w.encoded) expected.item(image + native(item.offset), item.type);

    CMS* cms = encoder();
    b.update(image, cms);
    const auto* encoded = static_cast<const unsigned char*>(cms->encoded_data);
    // Copies the message out of the shared buffer, with the length the encoder reports; the next
    // call of encoder() starts over in the same place.
    const std::vector<unsigned char> actual(encoded, encoded + cms->get_encoded_msg_size());
    // Compares the full sequences, so a missing, extra or swapped item fails as well as a wrong
    // offset or type.
    EXPECT_EQ(expected.bytes, actual);
  }
}

}  // namespace
