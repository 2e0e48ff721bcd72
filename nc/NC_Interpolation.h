// Interpolation-channel area of the NC memory segment (path-element ring, channel
// command ring, channel status) and the cam tables.
#ifndef NC_INTERPOLATION_H
#define NC_INTERPOLATION_H

#include <cstddef>
#include <cstdint>

#include "nc/NC_Error.h"
#include "nc/NC_LayoutCheck.h"

constexpr int32_t ITP_BUF_QUEUE_NUM = 50;
constexpr int32_t ITP_CMD_QUEUE_NUM = 10;
constexpr int32_t ITP_STATUS_AXIS_NUM = 3;

constexpr int32_t CAM_TABLE_NUM = 10;
constexpr int32_t CAM_POINT_MAX = 50;
constexpr int32_t CAM_SEGMENT_MAX = CAM_POINT_MAX - 1;
constexpr int32_t CAM_COEF_NUM = 10;

#pragma pack(push, 4)

// ---- path elements (union Multiple_Move) ---------------------------------------------

struct ItpLinePara {
  double x;
  double y;
  double z;
  double Velocity;
};

struct ItpCirclePara {
  double x;  // end point
  double y;
  double z;
  double i;  // centre relative to the start point
  double j;
  double k;
  uint8_t ClockWise;
  double Velocity;
};

struct ItpCornerPara {
  int32_t type;  // E_ItpCorner
  double error;  // blend tolerance; > 0 switches blending on
};

union Multiple_Move {
  ItpLinePara Line;
  ItpCirclePara Circle;
  uint8_t CoordSize;  // non-zero: later end points relative to the previous one
  ItpCornerPara Corner;
  double FeedVel;
};

// Entry of the channel's path-element ring.
struct Itp_Buf_t {
  int32_t Type;  // E_ItpCmd, ItpCmd_Line .. ItpCmd_FeedVel
  Multiple_Move CmdPara;
};

// Entry of the channel's command ring.
struct Itp_Cmd_t {
  int32_t Type;  // E_ItpCmd, ItpCmd_Start .. ItpCmd_Mode
  int32_t Mode;  // E_ItpMode, read by ItpCmd_Mode only
};

struct Itp_BufQueue {
  int32_t RdIdx;
  int32_t WdIdx;
  Itp_Buf_t CmdBuf[ITP_BUF_QUEUE_NUM];
};

struct Itp_CmdQueue {
  int32_t RdIdx;
  int32_t WdIdx;
  Itp_Cmd_t CmdBuf[ITP_CMD_QUEUE_NUM];
};

struct Itp_Status {
  int32_t State;  // E_ItpState
  int32_t Mode;   // E_ItpMode
  int32_t Axis[ITP_STATUS_AXIS_NUM];
  int32_t ErrorCode;  // MC_ERROR_ITP_ codes, 0 none
  int32_t MotionModel;
  int32_t itemp[20];
  double SetPos;
  double SetVel;
  double XVel;
  double YVel;
  double XPos;
  double YPos;
  double dtemp[20];
  double VelFactor;  // written by the PLC: channel feed override, 1.0 = 100 %
};

// One channel slot.
struct MC_Chan_data_t {
  Itp_BufQueue BufQueue;
  Itp_CmdQueue CmdQueue;
  Itp_Status Status;
};

// ---- cam tables -------------------------------------------------------------------------

// One cam table: segment laws and coefficients fitted by the configuration loader.
struct MC_CamPoints {
  int32_t PointNum;
  int32_t type[CAM_SEGMENT_MAX];  // E_MC_CamLineType of each segment
  double PointX[CAM_POINT_MAX];
  double PointY;  // position value of the table's first point
  double Solve[CAM_SEGMENT_MAX][CAM_COEF_NUM];
};

struct MC_CamTables {
  int32_t CamTableNum;
  MC_CamPoints CamPoint[CAM_TABLE_NUM];
};

#pragma pack(pop)

NC_SIZE(ItpLinePara, 32);
NC_LAYOUT(ItpLinePara, x, 0);
NC_LAYOUT(ItpLinePara, y, 8);
NC_LAYOUT(ItpLinePara, z, 16);
NC_LAYOUT(ItpLinePara, Velocity, 24);

NC_SIZE(ItpCirclePara, 60);
NC_LAYOUT(ItpCirclePara, x, 0);
NC_LAYOUT(ItpCirclePara, y, 8);
NC_LAYOUT(ItpCirclePara, z, 16);
NC_LAYOUT(ItpCirclePara, i, 24);
NC_LAYOUT(ItpCirclePara, j, 32);
NC_LAYOUT(ItpCirclePara, k, 40);
NC_LAYOUT(ItpCirclePara, ClockWise, 48);
NC_LAYOUT(ItpCirclePara, Velocity, 52);

NC_SIZE(ItpCornerPara, 12);
NC_LAYOUT(ItpCornerPara, type, 0);
NC_LAYOUT(ItpCornerPara, error, 4);

NC_SIZE(Multiple_Move, 60);

NC_SIZE(Itp_Buf_t, 64);
NC_LAYOUT(Itp_Buf_t, Type, 0);
NC_LAYOUT(Itp_Buf_t, CmdPara, 4);

NC_SIZE(Itp_Cmd_t, 8);
NC_LAYOUT(Itp_Cmd_t, Type, 0);
NC_LAYOUT(Itp_Cmd_t, Mode, 4);

NC_SIZE(Itp_BufQueue, 3208);
NC_LAYOUT(Itp_BufQueue, RdIdx, 0);
NC_LAYOUT(Itp_BufQueue, WdIdx, 4);
NC_LAYOUT(Itp_BufQueue, CmdBuf, 8);

NC_SIZE(Itp_CmdQueue, 88);
NC_LAYOUT(Itp_CmdQueue, RdIdx, 0);
NC_LAYOUT(Itp_CmdQueue, WdIdx, 4);
NC_LAYOUT(Itp_CmdQueue, CmdBuf, 8);

NC_SIZE(Itp_Status, 324);
NC_LAYOUT(Itp_Status, State, 0);
NC_LAYOUT(Itp_Status, Mode, 4);
NC_LAYOUT(Itp_Status, Axis, 8);
NC_LAYOUT(Itp_Status, ErrorCode, 20);
NC_LAYOUT(Itp_Status, MotionModel, 24);
NC_LAYOUT(Itp_Status, itemp, 28);
NC_LAYOUT(Itp_Status, SetPos, 108);
NC_LAYOUT(Itp_Status, SetVel, 116);
NC_LAYOUT(Itp_Status, XVel, 124);
NC_LAYOUT(Itp_Status, YVel, 132);
NC_LAYOUT(Itp_Status, XPos, 140);
NC_LAYOUT(Itp_Status, YPos, 148);
NC_LAYOUT(Itp_Status, dtemp, 156);
NC_LAYOUT(Itp_Status, VelFactor, 316);

NC_SIZE(MC_Chan_data_t, 3620);
NC_LAYOUT(MC_Chan_data_t, BufQueue, 0);
NC_LAYOUT(MC_Chan_data_t, CmdQueue, 3208);
NC_LAYOUT(MC_Chan_data_t, Status, 3296);

NC_SIZE(MC_CamPoints, 4528);
NC_LAYOUT(MC_CamPoints, PointNum, 0);
NC_LAYOUT(MC_CamPoints, type, 4);
NC_LAYOUT(MC_CamPoints, PointX, 200);
NC_LAYOUT(MC_CamPoints, PointY, 600);
NC_LAYOUT(MC_CamPoints, Solve, 608);

NC_SIZE(MC_CamTables, 45284);
NC_LAYOUT(MC_CamTables, CamTableNum, 0);
NC_LAYOUT(MC_CamTables, CamPoint, 4);

#endif  // NC_INTERPOLATION_H
