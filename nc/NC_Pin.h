// The table of HAL pin value pointers through which the kernel talks to the drives and the
// height sensor. The module creates the pins and fills the table; a test points the
// entries at plain memory. The types match the HAL's bit, u32, s32 and float values.
#pragma once

#include <cstdint>

using nc_pin_bit = volatile bool;
using nc_pin_u32 = volatile uint32_t;
using nc_pin_s32 = volatile int32_t;
using nc_pin_float = volatile double;

struct NC_Pin_axis_t {
  nc_pin_bit *boDriveDone;
  nc_pin_bit *boFollowInplace;
  nc_pin_u32 *uDriveControl;
  nc_pin_u32 *uDriveStatus;
  nc_pin_u32 *uDriveErrorCode;
  nc_pin_u32 *uAxisErrorID;
  nc_pin_u32 *uAxisState;
  nc_pin_u32 *uAxisMode;
  nc_pin_u32 *uHeightCapFb;
  nc_pin_s32 *sMotorTorqueCmd;
  nc_pin_s32 *sMotorTorqueFb;
  nc_pin_float *fMotorPosFb;
  nc_pin_float *fMotorVelFb;
  nc_pin_float *fMotorPosCmd;
  nc_pin_float *fMotorVelCmd;
  nc_pin_float *fJointPosFb;
  nc_pin_float *fJointVelFb;
  nc_pin_float *fJointPosCmd;
  nc_pin_float *fJointVelCmd;
  nc_pin_float *fJointAccCmd;
  nc_pin_float *fJointJerkCmd;
  nc_pin_float *fJointTargetPos;
  nc_pin_float *fJointFollowError;
  nc_pin_float *fJointHeightFb;
  nc_pin_float *ftest1;
  nc_pin_float *ftest2;
  nc_pin_float *ftest3;
  nc_pin_float *ftest4;
};

struct NC_Pin_chan_t {
  nc_pin_u32 *uChanMode;
  nc_pin_u32 *uChanState;
  nc_pin_u32 *uChanError;
  nc_pin_float *fChanVelCmd;
  nc_pin_float *fChanPosCmd;
  nc_pin_float *ftest1;
  nc_pin_float *ftest2;
  nc_pin_float *ftest3;
  nc_pin_float *ftest4;
};

struct NC_Pin_control_t {
  nc_pin_bit *bNCVersion;
  nc_pin_float *fShmemSize;
  nc_pin_float *fAuxSize;
  NC_Pin_axis_t Pin[101];
  NC_Pin_chan_t Chan[13];
};

// Pin accessors of axis a (a configured axis: its pins exist).
int Pin_GetActTorque(int a);
int64_t Pin_GetMotorPosCmd(int a);
// Feedback counts truncated toward zero, negated when EncoderDir is false.
int64_t Pin_GetMotorPosFb(int a);
int Pin_GetHeightCap(int a);
void Pin_SetMotorPosCmd(int a, int64_t v);
// The position command pin holding a count of the axis's frame mirrored back to the drive:
// written in the drive's frame (EncoderDir sign, as the feedback is read), read back in the
// axis's frame.
void Pin_SetMotorPosMirror(int a, int64_t count);
int64_t Pin_GetMotorPosMirror(int a);
