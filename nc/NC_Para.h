// Parameter block of the NC memory segment: one parameter set per axis slot and per
// channel slot, filled by the configuration loader and read by the kernel every cycle.
#ifndef NC_PARA_H
#define NC_PARA_H

#include <cstddef>
#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "nc/NC_LayoutCheck.h"

constexpr int32_t AXIS_PARA_BOOL_NUM = 50;
constexpr int32_t AXIS_PARA_DOUBLE_NUM = 200;
constexpr int32_t GANTRY_SLAVE_MAX = 5;
constexpr int32_t CALIBRATION_H_MAX = 30;
constexpr int32_t CHAN_AXIS_MAX = 24;
constexpr int32_t CHAN_NAME_LEN = 20;
constexpr int32_t CHAN_PARA_DOUBLE_NUM = 20;

// Indices of MC_Axis_para.bData; 14 to 49 have no name.
enum BoolPara : int32_t {
  EnableLimitPos = 0,
  EnableLimitNeg = 1,
  HomeDirection = 2,
  Bool_Unuseful_3 = 3,
  EncoderType = 4,
  PosLagMonitor = 5,
  MotorPolarity = 6,
  StopInAdvance = 7,
  EnableBacklash = 8,
  CalibrationDir = 9,
  HeightType = 10,
  StopTypeInError = 11,
  FollowDownProtect = 12,
  EncoderDir = 13,
  BoolParaMax = 14,
};

// Indices of MC_Axis_para.dData; 55 to 59 and 61 to 199 have no name.
enum DoublePara : int32_t {
  HomeSlowVelocity = 0,
  HomeFastVelocity = 1,
  AxisVeloMax = 2,
  AxisAcc = 3,
  AxisDcc = 4,
  AxisJerk = 5,
  AxisOutPutScale = 6,
  SWLimitPos = 7,
  SWLimitNeg = 8,
  VelocityFeedForward = 9,
  AxisMoveType = 10,
  AxisType = 11,
  ManualSlowVelocity = 12,
  ManualFastVelocity = 13,
  MotorAbsoluteOffset = 14,
  VelocityScaleFactor = 15,
  DelayPeriod_cf = 16,
  MaxPosLagValue = 17,
  FollowVel = 18,
  FollowAcc = 19,
  FollowDcc = 20,
  Unuseful_21 = 21,
  FollowInWidth = 22,
  FollowDownVel = 23,
  FollowKp = 24,
  FollowTimeOut = 25,
  FrogDownDis = 26,
  HomeBackDis = 27,
  Unuseful_28 = 28,
  Unuseful_29 = 29,
  AxisDefaultVel = 30,
  AxisTorqueMax = 31,
  TorqueKp = 32,
  Unuseful_33 = 33,
  SoftLimitTolerance = 34,
  Backlash = 35,
  EmergencyAcc = 36,
  Unuseful_37 = 37,
  Unuseful_38 = 38,
  VelAdjustMode = 39,
  Calibrationheight = 40,
  HCompPeriod = 41,
  LPFreq = 42,
  CalCapStep = 43,
  FindBoardVel = 44,
  LeaveBoardVel = 45,
  HWarnHeight = 46,
  HWarnFilterTime = 47,
  FollowWeight = 48,
  CalCapSumStep = 49,
  TdKiH0 = 50,
  CalOverUpCoord = 51,
  RTCaliBodyCapWarn = 52,
  RTCaliEffectDis = 53,
  RTCaliEffectH = 54,
  SelfTuningVel = 60,
  DoubleParaMax = 61,
};

// Indices of MC_Chan_para.dData.
enum InterpolationPara : int32_t {
  ItpPlanType = 0,
  ItpEmergDcc = 1,
  ItpEmergJerk = 2,
  ItpParaMax = 3,
};

#pragma pack(push, 4)

// Gantry set-up: a master reads iSlaveNum and iSlaveId in its own record, each slave
// its own bDir and dMaxDiff.
struct GantryPara {
  int32_t iSlaveNum;
  int32_t iSlaveId[GANTRY_SLAVE_MAX];
  uint8_t bDir;
  double dMaxDiff;
};

// Stored height calibration: the heights above the touching point, ascending.
struct CalibrationPara {
  int32_t num;
  double H[CALIBRATION_H_MAX];
};

struct MC_Axis_para {
  uint8_t bData[AXIS_PARA_BOOL_NUM];     // BoolPara
  double dData[AXIS_PARA_DOUBLE_NUM];    // DoublePara
  GantryPara stGantry;
  CalibrationPara stCali;
};

struct MC_Chan_para {
  char ChannelName[CHAN_NAME_LEN];
  int32_t MotionModel;  // 0 Cartesian, 1 two-arm SCARA
  double InnerArmLen;
  double OuterArmLen;
  int32_t AxisNum;
  int32_t AxisID[CHAN_AXIS_MAX];
  char AxisName[CHAN_AXIS_MAX][CHAN_NAME_LEN];
  double dData[CHAN_PARA_DOUBLE_NUM];  // InterpolationPara
};

struct MC_Para_t {
  uint8_t UpdatePara;        // while set the PLC posts no parameter writes
  uint8_t UpdateParaSpare;
  uint16_t UpdateParaLease;  // ms the holder of UpdatePara has left (nc/NC_ParaHold.h); 0: no lease
  MC_Axis_para AxisPara[NC_AXIS_SLOT_NUM];
  MC_Chan_para ChanPara[NC_CHANNEL_SLOT_NUM];
};

#pragma pack(pop)

NC_SIZE(GantryPara, 36);
NC_LAYOUT(GantryPara, iSlaveNum, 0);
NC_LAYOUT(GantryPara, iSlaveId, 4);
NC_LAYOUT(GantryPara, bDir, 24);
NC_LAYOUT(GantryPara, dMaxDiff, 28);

NC_SIZE(CalibrationPara, 244);
NC_LAYOUT(CalibrationPara, num, 0);
NC_LAYOUT(CalibrationPara, H, 4);

NC_SIZE(MC_Axis_para, 1932);
NC_LAYOUT(MC_Axis_para, bData, 0);
NC_LAYOUT(MC_Axis_para, dData, 52);
NC_LAYOUT(MC_Axis_para, stGantry, 1652);
NC_LAYOUT(MC_Axis_para, stCali, 1688);

NC_SIZE(MC_Chan_para, 780);
NC_LAYOUT(MC_Chan_para, ChannelName, 0);
NC_LAYOUT(MC_Chan_para, MotionModel, 20);
NC_LAYOUT(MC_Chan_para, InnerArmLen, 24);
NC_LAYOUT(MC_Chan_para, OuterArmLen, 32);
NC_LAYOUT(MC_Chan_para, AxisNum, 40);
NC_LAYOUT(MC_Chan_para, AxisID, 44);
NC_LAYOUT(MC_Chan_para, AxisName, 140);
NC_LAYOUT(MC_Chan_para, dData, 620);

NC_SIZE(MC_Para_t, 205276);
NC_LAYOUT(MC_Para_t, UpdatePara, 0);
NC_LAYOUT(MC_Para_t, UpdateParaLease, 2);
NC_LAYOUT(MC_Para_t, AxisPara, 4);
NC_LAYOUT(MC_Para_t, ChanPara, 195136);
static_assert(sizeof(MC_Para_t::AxisPara) == 195132, "AxisPara size");
static_assert(sizeof(MC_Para_t::ChanPara) == 10140, "ChanPara size");

#endif  // NC_PARA_H
