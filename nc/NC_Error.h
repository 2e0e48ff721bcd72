// Motion vocabulary shared by the NC kernel, the PLC and the configuration loader:
// command codes, axis states and modes, command-data enumerations, interpolation
// enumerations, special-slot codes and the motion error codes.
//
// The numbers are part of the NC memory segment format. Records never hold these
// enumeration types directly; they store an int32_t that carries one of the values.
#ifndef NC_ERROR_H
#define NC_ERROR_H

#include <cstdint>

// Axis command codes (`Type` of the axis ring entries).
enum E_MC_AxisCmd : int32_t {
  // buffered ring
  AxisCmd_Absolute = 0,
  AxisCmd_Relative = 1,
  AxisCmd_Additive = 2,
  AxisCmd_Halt = 3,
  AxisCmd_Endless_Plus = 4,
  AxisCmd_Endless_Minus = 5,
  AxisCmd_Endless_Plus_SlowManual = 6,
  AxisCmd_Endless_Minus_SlowManual = 7,
  AxisCmd_Endless_Plus_FastManual = 8,
  AxisCmd_Endless_Minus_FastManual = 9,
  AxisCmd_Relative_SlowManual = 10,
  AxisCmd_Relative_FastManual = 11,
  AxisCmd_ContinousAbs = 12,
  AxisCmd_ContinousRel = 13,
  // superimposed ring
  AxisCmd_MoveSuperimposed = 14,
  AxisCmd_HaltSuperimposed = 15,
  // buffered ring
  AxisCmd_Torque = 16,
  AxisCmd_PosProfile = 17,
  AxisCmd_VelProfile = 18,
  AxisCmd_AccProfile = 19,
  AxisCmd_FollowIn = 20,
  AxisCmd_LeapFrog = 21,
  AxisCmd_Smooth = 22,
  AxisCmd_FrogSmooth = 23,
  AxisCmd_FollowOut = 24,
  // immediate command ring
  AxisCmd_Stop = 50,
  AxisCmd_Home = 51,
  AxisCmd_GearIn = 52,
  AxisCmd_MultiMaster = 53,
  AxisCmd_GearOut = 54,
  AxisCmd_FlyingSaw = 55,
  AxisCmd_CamIn = 56,
  AxisCmd_CamOut = 57,
  AxisCmd_Calibration = 58,
  AxisCmd_SelfTuning = 59,
  AxisCmd_RTCalibration = 60,
  AxisCmd_Reset = 100,
  AxisCmd_SetPosition = 101,
};

// Which ring carries a command code; codes outside the enumeration belong to none.
inline constexpr bool AxisCmd_IsBuffered(int32_t type) {
  return (type >= AxisCmd_Absolute && type <= AxisCmd_ContinousRel) ||
         (type >= AxisCmd_Torque && type <= AxisCmd_FollowOut);
}
inline constexpr bool AxisCmd_IsImmediate(int32_t type) {
  return (type >= AxisCmd_Stop && type <= AxisCmd_RTCalibration) || type == AxisCmd_Reset ||
         type == AxisCmd_SetPosition;
}
inline constexpr bool AxisCmd_IsSuperimposed(int32_t type) {
  return type == AxisCmd_MoveSuperimposed || type == AxisCmd_HaltSuperimposed;
}

// Axis state published in NcToPlc.iState[NTP_AxisState].
enum MC_AxisStates : int32_t {
  MC_Axis_Undefined = 0,
  MC_Axis_Disabled = 1,
  MC_Axis_StandStill = 2,
  MC_Axis_ErrorStop = 3,
  MC_Axis_Stopping = 4,
  MC_Axis_Homing = 5,
  MC_Axis_DiscreteMotion = 6,
  MC_Axis_ContinousMotion = 7,
  MC_Axis_SynchronizedMotion = 8,
  MC_Axis_Following = 9,
  MC_Axis_GantrySlave = 10,
  MC_Axis_EncoderAxis = 11,
  MC_Axis_Calibration = 12,
  MC_Axis_SelfTuning = 13,
  MC_Axis_Reset = 50,
  MC_Axis_Interpolation = 100,
};

// The kernel's current motion mode of an axis, published in NcToPlc.iState[NTP_Curmode].
enum E_MC_AxisMode : int32_t {
  Mode_IDLE = 0,
  Mode_Reset = 1,
  Mode_Stop = 2,
  Mode_Absolute = 3,
  Mode_Additive = 4,
  Mode_Relative = 5,
  Mode_Velocity = 6,
  Mode_Halt = 7,
  Mode_Home = 8,
  Mode_GearIn = 9,
  Mode_GearInMulti = 10,
  Mode_CamIn = 11,
  Mode_FollowIn = 12,
  Mode_FollowOut = 13,
  Mode_Torque = 14,
  Mode_ContAbs = 15,
  Mode_ContRel = 16,
  Mode_ProfilePos = 17,
  Mode_ProfileVel = 18,
  Mode_ProfileAcc = 19,
  Mode_LeapFrog = 20,
  Mode_Calibration = 21,
  Mode_SelfTuning = 22,
  Mode_Smooth = 23,
  Mode_FrogSmooth = 24,
  Mode_CoupleVel = 25,
  Mode_RTCalibration = 26,
};

// Value of the axis parameter dData[AxisType] (stored there as a double).
enum E_MC_AxisType : int32_t {
  AxisType_ContinuousAxis = 0,
  AxisType_EncoderAxis = 1,
  AxisType_GantryMaster = 2,
  AxisType_GantrySlave = 3,
};

// Index of an axis's special control slot, Axis[n].Special[k].
enum E_MC_SpecialCmd : int32_t {
  SpecialCmd_Power = 0,
  SpecialCmd_VelAddi = 1,
  SpecialCmd_Anvs = 2,
  SpecialCmd_Anrs = 3,
  SpecialCmd_RTCali = 4,
  SpecialCmd_Reset = 5,
  SpecialCmd_EdgeAnvs = 6,
};

// ---- command data -------------------------------------------------------------------

enum E_MC_Buffer_Mode : int32_t {
  MC_Aborting = 0,
  MC_Buffered = 1,
  MC_BlendingLow = 2,
  MC_Blendingprevious = 3,
  MC_BlendingNext = 4,
  MC_BlendingHigh = 5,
};

enum E_MC_Direction : int32_t {
  MC_Positive_Direction = 1,
  MC_Shortest_Direction = 2,
  MC_Negative_Direction = 3,
  MC_Current_Direction = 4,
};

enum E_MC_HomingMode : int32_t {
  MC_DefaultHoming = 0,
  MC_UnHome = 1,
  MC_AutoFind = 2,
  MC_RefPulse = 3,
  MC_Direct = 4,
  MC_Absolute = 5,
  MC_Block = 6,
  MC_ForceCalibration = 7,
  MC_ResetCalibration = 8,
};

enum E_MC_StartMode : int32_t {
  MC_StartMode_Absolute = 0,
  MC_StartMode_Relative = 1,
  MC_StartMode_MasterAbs_SlavesRel = 2,
  MC_StartMode_MasterRel_SlavesAbs = 3,
};

enum E_MC_CamActivationMode : int32_t {
  MC_Camactivation_Instantaneous = 0,
  MC_Camactivation_AtMasterCamPos = 1,
  MC_Camactivation_AtMasterAxisPos = 2,
  MC_Camactivation_NextCycle = 3,
  MC_Camactivation_NextCycleOnce = 4,
  MC_Camactivation_Assoonaspossible = 5,
  MC_Camactivation_Off = 6,
  MC_Camactivation_DeleteQueuedData = 7,
  MC_Camactivation_AtMasterAxisPos_PositiveDirection = 8,
  MC_Camactivation_AtMasterAxisPos_NegativeDirection = 9,
};

enum E_MC_GearType : int32_t {
  MC_GearType_Linear = 0,
  MC_GearType_Dynamic = 1,
  MC_GearType_FlySaw_Vel = 2,
  MC_GearType_FlySaw_Pos = 3,
};

enum E_MC_CamLineType : int32_t {
  MC_CamLineType_Polynom1 = 0,
  MC_CamLineType_Polynom3 = 1,
  MC_CamLineType_Polynom5 = 2,
  MC_CamLineType_Polynom7 = 3,
  MC_CamLineType_Besthorn = 4,
  MC_CamLineType_Sinusline = 5,
  MC_CamLineType_Modsin = 6,
  MC_CamLineType_Modsin_V = 7,
};

enum E_MC_VelAdditiveMode : int32_t {
  MC_Additive_Vel = 0,
  MC_Additive_Pos = 1,
};

// ---- interpolation channels ---------------------------------------------------------

enum E_ItpCmd : int32_t {
  // channel BufQueue: path elements and path settings
  ItpCmd_Line = 0,
  ItpCmd_Circle = 1,
  ItpCmd_CoordSize = 2,
  ItpCmd_Corner = 3,
  ItpCmd_FeedVel = 4,
  // channel CmdQueue: channel commands
  ItpCmd_Start = 100,
  ItpCmd_Pause = 101,
  ItpCmd_Reset = 102,
  ItpCmd_Mode = 103,
};

inline constexpr bool ItpCmd_IsPathElement(int32_t type) {
  return type >= ItpCmd_Line && type <= ItpCmd_FeedVel;
}
inline constexpr bool ItpCmd_IsChannelCommand(int32_t type) {
  return type >= ItpCmd_Start && type <= ItpCmd_Mode;
}

enum E_ItpState : int32_t {
  ItpState_Disabled = 1,
  ItpState_StandStill = 2,
  ItpState_ErrorStop = 3,
  ItpState_Running = 4,
  ItpState_Pause = 5,
  ItpState_Buffer = 6,
  ItpState_Reset = 7,
};

enum E_ItpMode : int32_t {
  ItpMode_Auto = 1,
  ItpMode_Manual = 2,
  ItpMode_AxisCtrl = 3,
};

enum E_ItpCorner : int32_t {
  ItpCorner_Circle = 0,
  ItpCorner_Polynome = 1,
  ItpCorner_Bezier = 2,
};

// ---- motion error codes ------------------------------------------------------------
// Written into ErrorID of ring entries and special slots, the axis error code and the
// channel Status.ErrorCode. 0 is no error. Three runs of consecutive values.

enum E_MC_ErrorCode : int32_t {
  // general, admission and command errors
  MC_ERROR_NO_ERROR = 0,
  MC_ERROR_PARAMETER_NOT_CORRECT,
  MC_ERROR_MASTER_IS_RUNNING,
  MC_ERROR_SLAVES_IS_RUNNING,
  MC_ERROR_AXIS_HAS_GEARED,
  MC_ERROR_AXIS_IS_COUPLING,
  MC_ERROR_AXIS_IS_ERRORSTOP,
  MC_ERROR_BUFFERMOD_IS_FULL,
  MC_ERROR_BUFFERMODE_MOVING,
  MC_ERROR_AXIS_IS_STOPPING,
  MC_ERROR_BUFFERMODE_NOT_SUPPORTED,  // 10
  MC_ERROR_CAM_SCALING_INCORRECT,
  MC_ERROR_CAM_TABLEID_ERROR,
  MC_ERROR_NUMCOLUMNS_INVALID,
  MC_ERROR_NUMROWS_INVALID,
  MC_ERROR_ARRAYSIZE_INVALID,
  MC_ERROR_MATABLETYPE_INVALID,
  MC_ERROR_AXIS_IS_HOMING,
  MC_ERROR_MASTER_NOT_VELOCITY,
  MC_ERROR_AXIS_IS_FOLLOWING,
  MC_ERROR_PARA_IS_READING,  // 20
  MC_ERROR_AXIS_IS_INTERPOLATING,
  MC_ERROR_AXIS_NOT_COUPLING,
  MC_ERROR_AXIS_IS_DISCRETEMOTION,
  MC_ERROR_AXIS_IS_CONTINOUSMOTION,
  MC_ERROR_AXIS_IS_RESET,
  MC_ERROR_AXIS_IS_GEARIN,
  MC_ERROR_AXIS_IS_CAMIN,
  MC_ERROR_DENOMINATOR_IS_ZRRO,
  MC_ERROR_PARAQUEUE_IS_FULL,  // posted by the PLC side only, when the ring is full
  MC_ERROR_PARAID_ERROR,       // 30
  MC_ERROR_PROBE_TRIGGER_BEFORE_MOVE,
  MC_ERROR_LOCATION_RANGE_ERROR,
  MC_ERROR_PROBETRIGGER_NOTIN_LOCATION,
  MC_ERROR_GANTRY_SLAVE_DRIVEINERROR,
  MC_ERROR_GANTRY_FOLLOWUP_ERROR,
  MC_ERROR_AXIS_TYPE_IS_GANTRYSLAVE,
  MC_ERROR_HOMING_NOT_FIND_ZERO,
  MC_ERROR_PROFILEQUEUE_IS_FULL,
  MC_ERROR_PROFILENUM_ERROR,
  MC_ERROR_PROFILETIME_ERROR,  // 40
  MC_ERROR_PROFILETIME_IS_SHORT,
  MC_ERROR_PROFILE_BEYOND_MAX_VEL,
  MC_ERROR_PROFILE_BEYOND_MAX_ACC,
  MC_ERROR_PROFILE_TIMESCALE_ERROR,
  MC_ERROR_GEARINPOS_MASTER_REBACK,
  MC_ERROR_AXIS_CONFIG_ERROR,
  MC_ERROR_MASTER_CONFIG_ERROR,
  MC_ERROR_LEAPFROG_TIME_ERROR,
  MC_ERROR_HOME_SIGNAL_ERROR,
  MC_ERROR_AXIS_NO_POWER,  // 50
  MC_ERROR_COMMANDABORT,   // a newer command, a stop or a reset cancelled the entry
  MC_ERROR_NOT_USE_52,     // reserved, never reported
  MC_ERROR_AXIS_IS_CALIBRATING,
  MC_ERROR_NO_FIND_CAP_STEP,
  MC_ERROR_CANNOT_FIND_PC,
  MC_ERROR_CANNOT_FIND_PF,
  MC_ERROR_CANNOT_FIND_PH,
  MC_ERROR_NOT_USE_58,  // reserved, never reported
  MC_ERROR_AXIS_IS_SELFTUNING,
  MC_ERROR_HOME_CANNOT_FIND_BCAM,  // 60
  MC_ERROR_SELFTUNING_TRAVEL_TOO_SMALL,
  MC_ERROR_SMOOTH_HEIGHT_ERROR,
  MC_ERROR_FOLLOW_LEVEL_ERROR,
  MC_ERROR_ANVS_LEVEL_ERROR,
  MC_ERROR_ANRS_LEVEL_ERROR,
  MC_ERROR_CAL_FIT_ERROR,
  MC_ERROR_CAL_UP_COORD_TOO_LOW,
  MC_ERROR_CAL_TRAVEL_TOO_SMALL,
  MC_ERROR_RTCALI_BODY_DCAP_TOO_LARGE,
  MC_ERROR_SELFTUNING_HIT_PANEL,  // 70

  // limits, drive, following and gear-in-position errors
  MC_ERROR_SOFTLIMIT_MAXIMUM = 100,
  MC_ERROR_SOFTLIMIT_MINIMUM,
  MC_ERROR_WILLEXCEED_SOFTLIMIT_MAXIMUM,
  MC_ERROR_WILLEXCEED_SOFTLIMIT_MINIMUM,
  MC_ERROR_POSITIVE_NO_ENABLE,
  MC_ERROR_NEGATIVE_NO_ENABLE,
  MC_ERROR_GROUP_SOFTLIMIT_MAXIMUM,
  MC_ERROR_GROUP_SOFTLIMIT_MINIMUM,
  MC_ERROR_GROUP_POSITIVE_NO_ENABLE,
  MC_ERROR_GROUP_NEGATIVE_NO_ENABLE,
  MC_ERROR_GROUP_AXIS_NO_POWER,  // 110
  MC_ERROR_GROUP_AXIS_IN_ERRORSTOP,
  MC_ERROR_OPERA_IN_ERROR,  // the drive reports a fault
  MC_ERROR_AXIS_TYPE_IS_ENCODER,
  MC_ERROR_FOLLOW_TIME_OUT,
  MC_ERROR_CURHEIGHT_NOT_CORRECT,
  MC_ERROR_GEARINPOS_MASTER_DISTANCE_ERROR,
  MC_ERROR_GEARINPOS_SLAVE_DISTANCE_LONG,
  MC_ERROR_GEARINPOS_SLAVE_DISTANCE_SHORT,
  MC_ERROR_FOLLOW_ERROR_TOO_LARGE,
  MC_ERROR_GEARINPOS_MASTERPOS_EXCEED_MAXIMUM,  // 120
  MC_ERROR_GEARINPOS_MASTERPOS_EXCEED_MINIMUM,
  MC_ERROR_GEARINPOS_MASTERPOSITIVE_NO_ENABLE,
  MC_ERROR_GEARINPOS_MASTERNEGATIVE_NO_ENABLE,
  MC_ERROR_CURMODE_NOT_FOLLOWIN,  // 124

  // interpolation-channel errors
  MC_ERROR_ITP_CMDBUFF_FULL = 500,  // posted by the PLC side only, when the ring is full
  MC_ERROR_ITP_CIRCLEERROR,
  MC_ERROR_ITP_VELFACTORERROR,
  MC_ERROR_ITP_AXISERROR,
  MC_ERROR_ITP_AREA_CANNOTARRIVE,
  MC_ERROR_ITP_AXIS_NOT_POWER,
  MC_ERROR_ITP_CHAN_IN_ERROR,
  MC_ERROR_ITP_CHAN_IS_RUNNING,
  MC_ERROR_ITP_CHAN_IN_PAUSE,
  MC_ERROR_ITP_CHAN_MANUAL_NO_START_PAUSE,
  MC_ERROR_ITP_CHAN_AXISCTRL_NO_START_PAUSE,  // 510
  MC_ERROR_ITP_INSERTCMD_MUST_IN_AUTOMODE,
  MC_ERROR_ITP_INSERTCMD_MUST_IN_STANDSTILL,
  MC_ERROR_ITP_AXIS_BUSY_CANNOT_CHANGEMODE,
  MC_ERROR_ITP_FEEDVEL_IS_ERROR,
  MC_ERROR_ITP_CHAN_IS_RESET,  // 515
};

// The run boundaries and a few anchors: a shifted or dropped name above breaks these.
static_assert(MC_ERROR_BUFFERMODE_NOT_SUPPORTED == 10, "error code numbering");
static_assert(MC_ERROR_PARA_IS_READING == 20, "error code numbering");
static_assert(MC_ERROR_PARAQUEUE_IS_FULL == 29, "error code numbering");
static_assert(MC_ERROR_PARAID_ERROR == 30, "error code numbering");
static_assert(MC_ERROR_HOMING_NOT_FIND_ZERO == 37, "error code numbering");
static_assert(MC_ERROR_PROFILETIME_ERROR == 40, "error code numbering");
static_assert(MC_ERROR_HOME_SIGNAL_ERROR == 49, "error code numbering");
static_assert(MC_ERROR_AXIS_NO_POWER == 50, "error code numbering");
static_assert(MC_ERROR_COMMANDABORT == 51, "error code numbering");
static_assert(MC_ERROR_NOT_USE_52 == 52, "error code numbering");
static_assert(MC_ERROR_NOT_USE_58 == 58, "error code numbering");
static_assert(MC_ERROR_HOME_CANNOT_FIND_BCAM == 60, "error code numbering");
static_assert(MC_ERROR_SELFTUNING_TRAVEL_TOO_SMALL == 61, "error code numbering");
static_assert(MC_ERROR_SELFTUNING_HIT_PANEL == 70, "error code numbering");
static_assert(MC_ERROR_GROUP_AXIS_NO_POWER == 110, "error code numbering");
static_assert(MC_ERROR_OPERA_IN_ERROR == 112, "error code numbering");
static_assert(MC_ERROR_FOLLOW_TIME_OUT == 114, "error code numbering");
static_assert(MC_ERROR_GEARINPOS_MASTERPOS_EXCEED_MAXIMUM == 120, "error code numbering");
static_assert(MC_ERROR_CURMODE_NOT_FOLLOWIN == 124, "error code numbering");
static_assert(MC_ERROR_ITP_CHAN_AXISCTRL_NO_START_PAUSE == 510, "error code numbering");
static_assert(MC_ERROR_ITP_CHAN_IS_RESET == 515, "error code numbering");

#endif  // NC_ERROR_H
