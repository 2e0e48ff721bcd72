// Per-axis area of the NC memory segment: status and settings arrays, the axis rings
// with their entries, and the special control slots.
//
// Layout: 32-bit x86 (doubles on 4-byte boundaries), enumerations as int32_t, and every
// one-byte flag as uint8_t that reads true when non-zero. Each size and offset is checked
// below; three separately built programs share these bytes.
#ifndef NC_MOTION_H
#define NC_MOTION_H

#include <cstddef>
#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "nc/NC_Error.h"
#include "nc/NC_LayoutCheck.h"

// Ring lengths; a ring holds at most one entry fewer.
constexpr int32_t AXIS_BUF_QUEUE_NUM = 50;
// The ring lengths are part of the shared layout: 10 entries of 176 bytes and two indices make the
// 1768 bytes checked below, and another length shifts what follows the ring.
constexpr int32_t AXIS_CMD_QUEUE_NUM = 10;
// Nine requests can wait; at AXIS_RDWD_PER_CYCLE per cycle a full ring takes two cycles to drain.
constexpr int32_t AXIS_RDWD_QUEUE_NUM = 10;
constexpr int32_t PROFILE_FORM_QUEUE_NUM = 20;
constexpr int32_t SUPERIMPOSED_QUEUE_NUM = 3;
// Points of one profile form, special slots of one axis.
constexpr int32_t PROFILE_POINT_NUM = 20;
constexpr int32_t MOTION_SPECIAL_NUM = 20;
// Masters of a multi-master gear.
constexpr int32_t MULTI_MASTER_NUM = 4;
// Parameter write requests taken per axis and cycle.
constexpr int32_t AXIS_RDWD_PER_CYCLE = 5;

// Axis_RdWd_t.type
constexpr int32_t RDWD_TYPE_BOOL = 1;
// A zeroed entry has type 0, which is neither of the two.
constexpr int32_t RDWD_TYPE_DOUBLE = 2;

#pragma pack(push, 4)

// ---- status and settings ------------------------------------------------------------

struct MC_NcToPlc {
  // Takes 52 bytes with any padding, so that iState starts on a 4-byte boundary; the 50 integers
  // then end at 252, where dState follows without a gap.
  uint8_t bState[NTP_BOOL_NUM];  // E_NTP_BoolState
  int32_t iState[NTP_INT_NUM];   // E_NTP_IntState
  double dState[NTP_DOUBLE_NUM];  // E_NTP_DoubleState
};

// Travels the other way: the PLC writes what the kernel reads. NC_Kernel_Start still presets
// dPlcSet[PTN_Override] to 1.0 for each configured axis, as the zeroed segment would leave 0
// there.
struct MC_PlcToNc {
  uint8_t bPlcSet[PTN_BOOL_NUM];
  int32_t iPlcSet[PTN_INT_NUM];
  double dPlcSet[PTN_DOUBLE_NUM];  // E_PTN_DoubleSet
};

// ---- immediate command data (union Axis_MotionData) --------------------------------

struct MoveStop_ctrl {
  // Single precision, unlike the limits in the other records of this union: a double stored at Dcc
  // would run over Jerk.
  float Dcc;
  float Jerk;
};

// The doubles sit at 12 and 20 under the 4-byte packing; natural 8-byte alignment would move them
// to 16 and 24 and grow the record from 28 to 32 bytes.
struct MoveHome_ctrl {
  uint8_t bCalibrationCam;  // reference-cam signal, read every cycle while homing
  int32_t BufferMode;       // E_MC_Buffer_Mode
  int32_t HomingMode;       // E_MC_HomingMode
  double Distance;
  double Position;
};

// An unused place must be filled with NC_NO_AXIS explicitly, because a zeroed one would read as
// axis 0.
struct MoveMultiMaster_ctrl {
  int32_t Master[MULTI_MASTER_NUM];  // NC_NO_AXIS = no master in that place
  int32_t Ratio[MULTI_MASTER_NUM];
  double Acc;
  double Dcc;
  double Jerk;
  int32_t BufferMode;  // E_MC_Buffer_Mode
};

struct MoveCamIn_ctrl {
  int32_t Master;
  double MasterOffset;
  double SlaveOffset;
  double MasterScaling;
  double SlaveScaling;
  // Enumerations are stored as int32_t so that their width does not depend on a compiler's choice
  // of underlying type.
  int32_t StartMode;  // E_MC_StartMode
  int32_t CamTableID;
  int32_t ActivationMode;  // E_MC_CamActivationMode
};

struct MoveSelfTuning_ctrl {
  double CurHeight;
  double CF;
  double FH;
  double Acc;
};

struct MoveGearGeneric_ctrl {
  int32_t Master;
  // Lies in the command entry although the kernel writes it, so the producer has to leave this
  // byte alone after posting. Three padding bytes follow it.
  uint8_t StartSync;  // kernel: set while the slave catches up to synchronism
  double RatioNumerator;
  int32_t RatioDenominator;
  double MasterSyncPosition;
  double SlaveSyncPosition;
  double Vel;
  double Acc;
  double Dcc;
  double Jerk;
  int32_t SlaveType;   // E_MC_GearType
  int32_t BufferMode;  // E_MC_Buffer_Mode
};

struct ManageSetPosition_ctrl {
  double Position;
  uint8_t Mode;  // 0: shift so the set position reads Position; else the offset becomes Position
};

struct MoveHeightCalibrate_ctrl {
  int32_t type;
  double Accuracy;
  double Stability;
  double HitPanelCap;
  double BodyCap;
};

// The two sides write neighbouring bytes, so each must store its own flag and not copy the whole
// record back.
struct MoveRTCalibrate_ctrl {
  uint8_t Force;      // PLC
  uint8_t Succeeded;  // kernel
};

// Gives the union its fixed 160 bytes. The largest command record, MoveGearGeneric_ctrl, takes 76,
// so a new one of up to 160 bytes leaves Axis_Cmd_t and the rings where they are.
struct MoveShmem_ctrl {
  double Unuse[20];
};

// The members share the same bytes and nothing in them says which is meant; the Type of the
// enclosing entry decides, so test that before reading one.
union Axis_MotionData {
  MoveStop_ctrl MoveStop;
  MoveHome_ctrl MoveHome;
  MoveMultiMaster_ctrl MoveMultiMaster;
  MoveCamIn_ctrl MoveCamIn;
  MoveSelfTuning_ctrl MoveSelfTuning;
  MoveGearGeneric_ctrl MoveGearGeneric;
  ManageSetPosition_ctrl SetPosition;
  MoveHeightCalibrate_ctrl HeightCalibrate;
  MoveRTCalibrate_ctrl RTCalibrate;
  MoveShmem_ctrl MemOccupation;
};

// Entry of the immediate command ring.
struct Axis_Cmd_t {
  int32_t Type;  // E_MC_AxisCmd
  // Starts at offset 4, so its doubles need not be 8-byte aligned; reach them through the struct,
  // as a plain double pointer may assume more alignment than they have.
  Axis_MotionData CmdData;
  uint8_t Done;
  uint8_t Active;
  uint8_t Error;
  int32_t ErrorID;  // E_MC_ErrorCode
  int32_t iBufidx;  // the producer's own; the kernel leaves it alone
};

// ---- buffered move data (union Axis_BufData) ---------------------------------------

struct MovePTP_ctrl {
  double pos;
  double endvel;
  double vel;
  double acc;
  double dcc;
  double jerk;
  int32_t dir;  // E_MC_Direction
};

// From vel on, the layout matches MovePTP_ctrl (offsets 16 to 48); the first two doubles differ in
// meaning, pos and endvel there, torque and torqueRamp here.
struct MoveTorque_ctrl {
  double torque;
  double torqueRamp;
  double vel;
  double acc;
  double dcc;
  double jerk;
  int32_t dir;  // E_MC_Direction
};

struct MoveProfile_ctrl {
  // Passed by index because a form of 324 bytes does not fit the 160-byte union. The slot must lie
  // within 0 to 19 and keep its form until the move has taken it.
  int32_t index;  // slot of the Profile_Form in the axis's FormQueue
};

// Height-following members are single precision.
struct MoveFollowIn_ctrl {
  uint8_t DownStop;
  float setH1;
  float setH2;
  float curH;
  float Dis;
  float t_Hs;
  float Vel;
  float Acc;
  float Dcc;
  float Jerk;
  uint8_t H1_Done;
};

// Matches MoveFollowIn_ctrl up to t_Hs at 20, then parts: offset 24 is Vel there and LeapH here,
// so the two cannot be read through each other.
struct MoveLeapFrog_ctrl {
  uint8_t DownStop;
  float setH1;
  float setH2;
  float curH;
  float Dis;
  float t_Hs;
  float LeapH;
  float LiftH;
  float RemainT;
  float RemainDis;
  float Vel;
  float Acc;
  float Dcc;
  float Jerk;
  uint8_t Hs_Done;
  uint8_t H1_Done;
};

// Doubles again, unlike the two height-following records above.
struct MoveFollowOut_ctrl {
  double Dcc;
  double Jerk;
};

// Same size as Axis_MotionData, again set by MoveShmem_ctrl; the largest move record,
// MoveLeapFrog_ctrl, uses 60 of the 160 bytes.
union Axis_BufData {
  MovePTP_ctrl MovePTP;
  MoveTorque_ctrl MoveTorque;
  MoveProfile_ctrl MoveProfile;
  MoveFollowIn_ctrl MoveFollowIn;
  MoveLeapFrog_ctrl MoveLeapFrog;
  MoveFollowOut_ctrl MoveFollowOut;
  MoveShmem_ctrl MemOccupation;
};

// Entry of the buffered-move ring.
struct Axis_Buf_t {
  int32_t Type;  // E_MC_AxisCmd
  Axis_BufData BufData;
  // Held beside the data here, while the immediate commands that have a buffer mode keep it inside
  // their own records. It makes the entry 180 bytes instead of 176 and puts Done at 168 instead of
  // 164.
  int32_t BufferMode;  // E_MC_Buffer_Mode
  uint8_t Done;
  uint8_t Active;
  uint8_t Error;
  int32_t ErrorID;  // E_MC_ErrorCode
  int32_t iBufidx;  // the producer's own; the kernel leaves it alone
};

// ---- parameter writes, profile forms, superimposed moves ---------------------------

// Entry of the parameter write ring.
struct Axis_RdWd_t {
  int32_t type;    // RDWD_TYPE_BOOL or RDWD_TYPE_DOUBLE
  int32_t ParaID;  // BoolPara or DoublePara index
  // A flag travels as a double too; type tells how to take it and which of the two index spaces
  // ParaID belongs to.
  double Value;
  uint8_t Done;
  uint8_t Error;
  int32_t ErrorID;  // E_MC_ErrorCode
};

struct Profile_Point {
  double DeltaTime;
  double Profile;
};

// Entry of the profile-form ring.
struct Profile_Form {
  // Counts the points in use and must stay within 0 to PROFILE_POINT_NUM, the room that Point has.
  int32_t PairsNum;
  Profile_Point Point[PROFILE_POINT_NUM];
};

// Entry of the superimposed-move ring.
struct Superimposed_ctrl {
  // No union here: both types share the same fields. Natural alignment would make the record 72
  // bytes instead of 64.
  int32_t Type;  // AxisCmd_MoveSuperimposed or AxisCmd_HaltSuperimposed
  double Distance;
  double VelocityDiff;
  double Acceleration;
  double Deceleration;
  double Jerk;
  uint8_t Done;
  uint8_t Active;
  uint8_t Error;
  int32_t ErrorID;  // E_MC_ErrorCode
  double CoveredDistance;
  int32_t iBufidx;
};

// ---- axis rings: RdIdx (kernel), WdIdx (producer), entries ---------------------------

struct MC_Axis_BufQueue {
  // An entry must be complete before WdIdx moves on, since that move hands it over. Both indices
  // wrap: after slot 49 comes slot 0.
  int32_t RdIdx;
  int32_t WdIdx;
  Axis_Buf_t CmdBuf[AXIS_BUF_QUEUE_NUM];
};

// With just 10 slots, one can be posted again while its older command still runs; a late answer
// therefore has to check that the slot still holds its command.
struct MC_Axis_CmdQueue {
  int32_t RdIdx;
  int32_t WdIdx;
  Axis_Cmd_t CmdBuf[AXIS_CMD_QUEUE_NUM];
};

struct MC_Axis_RdWdPara {
  int32_t RdIdx;
  int32_t WdIdx;
  Axis_RdWd_t RWBuf[AXIS_RDWD_QUEUE_NUM];
};

struct MC_Profile_FormQueue {
  int32_t RdIdx;
  int32_t WdIdx;
  Profile_Form Form[PROFILE_FORM_QUEUE_NUM];
};

struct MC_Superimposed_BufQueue {
  int32_t RdIdx;
  int32_t WdIdx;
  Superimposed_ctrl CmdBuf[SUPERIMPOSED_QUEUE_NUM];
};

// ---- special control slots (union MC_MotionSpecial, indexed by E_MC_SpecialCmd) -----

struct ManagePower_ctrl {
  // As in MoveRTCalibrate_ctrl, write single fields: a whole-record copy from the PLC would
  // overwrite Status and Error.
  uint8_t Enable;          // PLC
  uint8_t EnablePositive;  // PLC
  uint8_t EnableNegative;  // PLC
  uint8_t Status;          // kernel: drive powered
  uint8_t Valid;
  uint8_t Error;     // kernel
  int32_t ErrorID;   // kernel
};

struct ManageVelAdditive_ctrl {
  uint8_t Enable;
  double Velocity;
  double Distance;
  int32_t AdditiveMode;  // E_MC_VelAdditiveMode
};

struct ManageAnvs_ctrl {
  uint8_t Enable;
  int32_t Level;
  double MoveVel;
};

// Laid out like the first 8 bytes of ManageAnvs_ctrl, without the velocity.
struct ManageAnrs_ctrl {
  uint8_t Enable;
  int32_t Level;
};

struct ManageReset_ctrl {
  // Written from both sides: set to request the reset, zero again once it has ended, so a set flag
  // means a reset is still wanted or running.
  uint8_t Execute;  // PLC; cleared by the kernel at the end of the reset
  uint8_t Done;     // kernel
  uint8_t Active;
  uint8_t Error;    // kernel
  int32_t ErrorID;  // kernel
};

struct ManageEdgeAnvs_ctrl {
  uint8_t Enable;
};

// Fixes each special slot at 80 bytes; the largest control record, ManageVelAdditive_ctrl, takes
// 24.
struct ManageShmem_ctrl {
  double temp[10];
};

// No type field goes with it: the slot's place in Special decides which member applies. The values
// stand there until changed and do not pass through a ring.
union MC_MotionSpecial {
  ManagePower_ctrl Power;
  ManageVelAdditive_ctrl VelAdditive;
  ManageAnvs_ctrl Anvs;
  ManageAnrs_ctrl Anrs;
  uint8_t RTCali;
  ManageReset_ctrl Reset;
  ManageEdgeAnvs_ctrl EdgeAnvs;
  ManageShmem_ctrl temp;
};

// ---- one axis slot -------------------------------------------------------------------

struct MC_Axis_data_t {
  // The order is part of the layout: each member starts where the one before ends, from PlcToNc at
  // 652 up to Special at 18624, so a size change shifts what follows it and the next axis too.
  MC_NcToPlc NcToPlc;
  MC_PlcToNc PlcToNc;
  MC_Axis_BufQueue BufQueue;
  MC_Axis_CmdQueue CmdQueue;
  MC_Axis_RdWdPara RdWdPara;
  MC_Profile_FormQueue FormQueue;
  MC_Superimposed_BufQueue SuperQueue;
  MC_MotionSpecial Special[MOTION_SPECIAL_NUM];
};

#pragma pack(pop)

// ---- layout ----------------------------------------------------------------------------

NC_SIZE(MC_NcToPlc, 652);
// These checks see places and sizes, not meanings: an int32_t turned into a float still compiles.
// Such a change has to be made in the programs sharing the segment as well.
NC_LAYOUT(MC_NcToPlc, bState, 0);
NC_LAYOUT(MC_NcToPlc, iState, 52);
NC_LAYOUT(MC_NcToPlc, dState, 252);

NC_SIZE(MC_PlcToNc, 260);
NC_LAYOUT(MC_PlcToNc, bPlcSet, 0);
NC_LAYOUT(MC_PlcToNc, iPlcSet, 20);
NC_LAYOUT(MC_PlcToNc, dPlcSet, 100);

NC_SIZE(MoveStop_ctrl, 8);
NC_LAYOUT(MoveStop_ctrl, Dcc, 0);
NC_LAYOUT(MoveStop_ctrl, Jerk, 4);

NC_SIZE(MoveHome_ctrl, 28);
NC_LAYOUT(MoveHome_ctrl, bCalibrationCam, 0);
NC_LAYOUT(MoveHome_ctrl, BufferMode, 4);
NC_LAYOUT(MoveHome_ctrl, HomingMode, 8);
NC_LAYOUT(MoveHome_ctrl, Distance, 12);
NC_LAYOUT(MoveHome_ctrl, Position, 20);

NC_SIZE(MoveMultiMaster_ctrl, 60);
NC_LAYOUT(MoveMultiMaster_ctrl, Master, 0);
NC_LAYOUT(MoveMultiMaster_ctrl, Ratio, 16);
NC_LAYOUT(MoveMultiMaster_ctrl, Acc, 32);
NC_LAYOUT(MoveMultiMaster_ctrl, Dcc, 40);
NC_LAYOUT(MoveMultiMaster_ctrl, Jerk, 48);
NC_LAYOUT(MoveMultiMaster_ctrl, BufferMode, 56);

NC_SIZE(MoveCamIn_ctrl, 48);
NC_LAYOUT(MoveCamIn_ctrl, Master, 0);
NC_LAYOUT(MoveCamIn_ctrl, MasterOffset, 4);
NC_LAYOUT(MoveCamIn_ctrl, SlaveOffset, 12);
NC_LAYOUT(MoveCamIn_ctrl, MasterScaling, 20);
NC_LAYOUT(MoveCamIn_ctrl, SlaveScaling, 28);
NC_LAYOUT(MoveCamIn_ctrl, StartMode, 36);
NC_LAYOUT(MoveCamIn_ctrl, CamTableID, 40);
NC_LAYOUT(MoveCamIn_ctrl, ActivationMode, 44);

NC_SIZE(MoveSelfTuning_ctrl, 32);
NC_LAYOUT(MoveSelfTuning_ctrl, CurHeight, 0);
NC_LAYOUT(MoveSelfTuning_ctrl, CF, 8);
NC_LAYOUT(MoveSelfTuning_ctrl, FH, 16);
NC_LAYOUT(MoveSelfTuning_ctrl, Acc, 24);

NC_SIZE(MoveGearGeneric_ctrl, 76);
NC_LAYOUT(MoveGearGeneric_ctrl, Master, 0);
NC_LAYOUT(MoveGearGeneric_ctrl, StartSync, 4);
NC_LAYOUT(MoveGearGeneric_ctrl, RatioNumerator, 8);
NC_LAYOUT(MoveGearGeneric_ctrl, RatioDenominator, 16);
NC_LAYOUT(MoveGearGeneric_ctrl, MasterSyncPosition, 20);
NC_LAYOUT(MoveGearGeneric_ctrl, SlaveSyncPosition, 28);
NC_LAYOUT(MoveGearGeneric_ctrl, Vel, 36);
NC_LAYOUT(MoveGearGeneric_ctrl, Acc, 44);
NC_LAYOUT(MoveGearGeneric_ctrl, Dcc, 52);
NC_LAYOUT(MoveGearGeneric_ctrl, Jerk, 60);
NC_LAYOUT(MoveGearGeneric_ctrl, SlaveType, 68);
NC_LAYOUT(MoveGearGeneric_ctrl, BufferMode, 72);

NC_SIZE(ManageSetPosition_ctrl, 12);
NC_LAYOUT(ManageSetPosition_ctrl, Position, 0);
NC_LAYOUT(ManageSetPosition_ctrl, Mode, 8);

NC_SIZE(MoveHeightCalibrate_ctrl, 36);
NC_LAYOUT(MoveHeightCalibrate_ctrl, type, 0);
NC_LAYOUT(MoveHeightCalibrate_ctrl, Accuracy, 4);
NC_LAYOUT(MoveHeightCalibrate_ctrl, Stability, 12);
NC_LAYOUT(MoveHeightCalibrate_ctrl, HitPanelCap, 20);
NC_LAYOUT(MoveHeightCalibrate_ctrl, BodyCap, 28);

NC_SIZE(MoveRTCalibrate_ctrl, 2);  // flags only: not padded
NC_LAYOUT(MoveRTCalibrate_ctrl, Force, 0);
NC_LAYOUT(MoveRTCalibrate_ctrl, Succeeded, 1);

NC_SIZE(MoveShmem_ctrl, 160);
NC_SIZE(Axis_MotionData, 160);

// 4 bytes of Type, 160 of data, three flags with one padding byte, then two integers: 4 + 160 + 4
// + 8 = 176.
NC_SIZE(Axis_Cmd_t, 176);
NC_LAYOUT(Axis_Cmd_t, Type, 0);
NC_LAYOUT(Axis_Cmd_t, CmdData, 4);
NC_LAYOUT(Axis_Cmd_t, Done, 164);
NC_LAYOUT(Axis_Cmd_t, Active, 165);
NC_LAYOUT(Axis_Cmd_t, Error, 166);
NC_LAYOUT(Axis_Cmd_t, ErrorID, 168);
NC_LAYOUT(Axis_Cmd_t, iBufidx, 172);

NC_SIZE(MovePTP_ctrl, 52);
NC_LAYOUT(MovePTP_ctrl, pos, 0);
NC_LAYOUT(MovePTP_ctrl, endvel, 8);
NC_LAYOUT(MovePTP_ctrl, vel, 16);
NC_LAYOUT(MovePTP_ctrl, acc, 24);
NC_LAYOUT(MovePTP_ctrl, dcc, 32);
NC_LAYOUT(MovePTP_ctrl, jerk, 40);
NC_LAYOUT(MovePTP_ctrl, dir, 48);

NC_SIZE(MoveTorque_ctrl, 52);
NC_LAYOUT(MoveTorque_ctrl, torque, 0);
NC_LAYOUT(MoveTorque_ctrl, torqueRamp, 8);
NC_LAYOUT(MoveTorque_ctrl, vel, 16);
NC_LAYOUT(MoveTorque_ctrl, acc, 24);
NC_LAYOUT(MoveTorque_ctrl, dcc, 32);
NC_LAYOUT(MoveTorque_ctrl, jerk, 40);
NC_LAYOUT(MoveTorque_ctrl, dir, 48);

NC_SIZE(MoveProfile_ctrl, 4);
NC_LAYOUT(MoveProfile_ctrl, index, 0);

NC_SIZE(MoveFollowIn_ctrl, 44);
// The last flag, H1_Done, ends at 41; the three padding bytes after it show in the size check and
// not in the offsets.
NC_LAYOUT(MoveFollowIn_ctrl, DownStop, 0);
NC_LAYOUT(MoveFollowIn_ctrl, setH1, 4);
NC_LAYOUT(MoveFollowIn_ctrl, setH2, 8);
NC_LAYOUT(MoveFollowIn_ctrl, curH, 12);
NC_LAYOUT(MoveFollowIn_ctrl, Dis, 16);
NC_LAYOUT(MoveFollowIn_ctrl, t_Hs, 20);
NC_LAYOUT(MoveFollowIn_ctrl, Vel, 24);
NC_LAYOUT(MoveFollowIn_ctrl, Acc, 28);
NC_LAYOUT(MoveFollowIn_ctrl, Dcc, 32);
NC_LAYOUT(MoveFollowIn_ctrl, Jerk, 36);
NC_LAYOUT(MoveFollowIn_ctrl, H1_Done, 40);

NC_SIZE(MoveLeapFrog_ctrl, 60);
NC_LAYOUT(MoveLeapFrog_ctrl, DownStop, 0);
NC_LAYOUT(MoveLeapFrog_ctrl, setH1, 4);
NC_LAYOUT(MoveLeapFrog_ctrl, setH2, 8);
NC_LAYOUT(MoveLeapFrog_ctrl, curH, 12);
NC_LAYOUT(MoveLeapFrog_ctrl, Dis, 16);
NC_LAYOUT(MoveLeapFrog_ctrl, t_Hs, 20);
NC_LAYOUT(MoveLeapFrog_ctrl, LeapH, 24);
NC_LAYOUT(MoveLeapFrog_ctrl, LiftH, 28);
NC_LAYOUT(MoveLeapFrog_ctrl, RemainT, 32);
NC_LAYOUT(MoveLeapFrog_ctrl, RemainDis, 36);
NC_LAYOUT(MoveLeapFrog_ctrl, Vel, 40);
NC_LAYOUT(MoveLeapFrog_ctrl, Acc, 44);
NC_LAYOUT(MoveLeapFrog_ctrl, Dcc, 48);
NC_LAYOUT(MoveLeapFrog_ctrl, Jerk, 52);
NC_LAYOUT(MoveLeapFrog_ctrl, Hs_Done, 56);
NC_LAYOUT(MoveLeapFrog_ctrl, H1_Done, 57);

NC_SIZE(MoveFollowOut_ctrl, 16);
NC_LAYOUT(MoveFollowOut_ctrl, Dcc, 0);
NC_LAYOUT(MoveFollowOut_ctrl, Jerk, 8);

NC_SIZE(Axis_BufData, 160);

NC_SIZE(Axis_Buf_t, 180);
NC_LAYOUT(Axis_Buf_t, Type, 0);
NC_LAYOUT(Axis_Buf_t, BufData, 4);
NC_LAYOUT(Axis_Buf_t, BufferMode, 164);
NC_LAYOUT(Axis_Buf_t, Done, 168);
NC_LAYOUT(Axis_Buf_t, Active, 169);
NC_LAYOUT(Axis_Buf_t, Error, 170);
NC_LAYOUT(Axis_Buf_t, ErrorID, 172);
NC_LAYOUT(Axis_Buf_t, iBufidx, 176);

NC_SIZE(Axis_RdWd_t, 24);
NC_LAYOUT(Axis_RdWd_t, type, 0);
NC_LAYOUT(Axis_RdWd_t, ParaID, 4);
NC_LAYOUT(Axis_RdWd_t, Value, 8);
NC_LAYOUT(Axis_RdWd_t, Done, 16);
NC_LAYOUT(Axis_RdWd_t, Error, 17);
NC_LAYOUT(Axis_RdWd_t, ErrorID, 20);

NC_SIZE(Profile_Point, 16);
NC_LAYOUT(Profile_Point, DeltaTime, 0);
NC_LAYOUT(Profile_Point, Profile, 8);
NC_SIZE(Profile_Form, 324);
NC_LAYOUT(Profile_Form, PairsNum, 0);
NC_LAYOUT(Profile_Form, Point, 4);

NC_SIZE(Superimposed_ctrl, 64);
NC_LAYOUT(Superimposed_ctrl, Type, 0);
NC_LAYOUT(Superimposed_ctrl, Distance, 4);
NC_LAYOUT(Superimposed_ctrl, VelocityDiff, 12);
NC_LAYOUT(Superimposed_ctrl, Acceleration, 20);
NC_LAYOUT(Superimposed_ctrl, Deceleration, 28);
NC_LAYOUT(Superimposed_ctrl, Jerk, 36);
NC_LAYOUT(Superimposed_ctrl, Done, 44);
NC_LAYOUT(Superimposed_ctrl, Active, 45);
NC_LAYOUT(Superimposed_ctrl, Error, 46);
NC_LAYOUT(Superimposed_ctrl, ErrorID, 48);
NC_LAYOUT(Superimposed_ctrl, CoveredDistance, 52);
NC_LAYOUT(Superimposed_ctrl, iBufidx, 60);

NC_SIZE(MC_Axis_BufQueue, 9008);
NC_LAYOUT(MC_Axis_BufQueue, RdIdx, 0);
NC_LAYOUT(MC_Axis_BufQueue, WdIdx, 4);
NC_LAYOUT(MC_Axis_BufQueue, CmdBuf, 8);
// 10 entries of 176 bytes behind the 8 bytes of indices.
NC_SIZE(MC_Axis_CmdQueue, 1768);
NC_LAYOUT(MC_Axis_CmdQueue, RdIdx, 0);
NC_LAYOUT(MC_Axis_CmdQueue, WdIdx, 4);
NC_LAYOUT(MC_Axis_CmdQueue, CmdBuf, 8);
NC_SIZE(MC_Axis_RdWdPara, 248);
NC_LAYOUT(MC_Axis_RdWdPara, RdIdx, 0);
NC_LAYOUT(MC_Axis_RdWdPara, WdIdx, 4);
NC_LAYOUT(MC_Axis_RdWdPara, RWBuf, 8);
NC_SIZE(MC_Profile_FormQueue, 6488);
NC_LAYOUT(MC_Profile_FormQueue, RdIdx, 0);
NC_LAYOUT(MC_Profile_FormQueue, WdIdx, 4);
NC_LAYOUT(MC_Profile_FormQueue, Form, 8);
NC_SIZE(MC_Superimposed_BufQueue, 200);
NC_LAYOUT(MC_Superimposed_BufQueue, RdIdx, 0);
NC_LAYOUT(MC_Superimposed_BufQueue, WdIdx, 4);
NC_LAYOUT(MC_Superimposed_BufQueue, CmdBuf, 8);

NC_SIZE(ManagePower_ctrl, 12);
NC_LAYOUT(ManagePower_ctrl, Enable, 0);
NC_LAYOUT(ManagePower_ctrl, EnablePositive, 1);
NC_LAYOUT(ManagePower_ctrl, EnableNegative, 2);
NC_LAYOUT(ManagePower_ctrl, Status, 3);
NC_LAYOUT(ManagePower_ctrl, Valid, 4);
NC_LAYOUT(ManagePower_ctrl, Error, 5);
NC_LAYOUT(ManagePower_ctrl, ErrorID, 8);
NC_SIZE(ManageVelAdditive_ctrl, 24);
NC_LAYOUT(ManageVelAdditive_ctrl, Enable, 0);
NC_LAYOUT(ManageVelAdditive_ctrl, Velocity, 4);
NC_LAYOUT(ManageVelAdditive_ctrl, Distance, 12);
NC_LAYOUT(ManageVelAdditive_ctrl, AdditiveMode, 20);
NC_SIZE(ManageAnvs_ctrl, 16);
NC_LAYOUT(ManageAnvs_ctrl, Enable, 0);
NC_LAYOUT(ManageAnvs_ctrl, Level, 4);
NC_LAYOUT(ManageAnvs_ctrl, MoveVel, 8);
NC_SIZE(ManageAnrs_ctrl, 8);
NC_LAYOUT(ManageAnrs_ctrl, Enable, 0);
NC_LAYOUT(ManageAnrs_ctrl, Level, 4);
NC_SIZE(ManageReset_ctrl, 8);
NC_LAYOUT(ManageReset_ctrl, Execute, 0);
NC_LAYOUT(ManageReset_ctrl, Done, 1);
NC_LAYOUT(ManageReset_ctrl, Active, 2);
NC_LAYOUT(ManageReset_ctrl, Error, 3);
NC_LAYOUT(ManageReset_ctrl, ErrorID, 4);
NC_SIZE(ManageEdgeAnvs_ctrl, 1);
NC_SIZE(ManageShmem_ctrl, 80);
NC_SIZE(MC_MotionSpecial, 80);

NC_SIZE(MC_Axis_data_t, 20224);
// The record size checked above is also the distance from one axis to the next in the segment's
// Axis array.
NC_LAYOUT(MC_Axis_data_t, NcToPlc, 0);
NC_LAYOUT(MC_Axis_data_t, PlcToNc, 652);
NC_LAYOUT(MC_Axis_data_t, BufQueue, 912);
NC_LAYOUT(MC_Axis_data_t, CmdQueue, 9920);
NC_LAYOUT(MC_Axis_data_t, RdWdPara, 11688);
NC_LAYOUT(MC_Axis_data_t, FormQueue, 11936);
NC_LAYOUT(MC_Axis_data_t, SuperQueue, 18424);
NC_LAYOUT(MC_Axis_data_t, Special, 18624);
// 20 slots of 80 bytes; measured on the member itself, so a changed MOTION_SPECIAL_NUM fails here
// too.
static_assert(sizeof(MC_Axis_data_t::Special) == 1600, "Special slots size");

#endif  // NC_MOTION_H
