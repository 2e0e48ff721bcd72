/*
 * Converts between the drives' pin values and integer counts; feedback and the mirrored position
 * command carry the EncoderDir sign, the plain command accessors do not.
 */
#include "nc/NC_Kernel.h"

int Pin_GetActTorque(int a) { return *g_NC.pin->Pin[a].sMotorTorqueFb; }

int64_t Pin_GetMotorPosCmd(int a) { return NC_TruncI64(*g_NC.pin->Pin[a].fMotorPosCmd); }

namespace {
// A count of the drive's frame in the axis's frame, or back: EncoderDir false negates it.
int64_t DriveFrame(int a, int64_t r) {
  if (NC_Para(a).bData[EncoderDir]) return r;
  // Negating INT64_MIN would overflow, so it saturates to INT64_MAX.
  return r == INT64_MIN ? INT64_MAX : -r;
}
}  // namespace

int64_t Pin_GetMotorPosFb(int a) { return DriveFrame(a, NC_TruncI64(*g_NC.pin->Pin[a].fMotorPosFb)); }

// With EncoderDir false, count 5 goes out as -5 and Pin_GetMotorPosMirror returns 5 again.
void Pin_SetMotorPosMirror(int a, int64_t count) {
  *g_NC.pin->Pin[a].fMotorPosCmd = (NC_Para(a).bData[EncoderDir] ? 1.0 : -1.0) * static_cast<double>(count);
}

int64_t Pin_GetMotorPosMirror(int a) { return DriveFrame(a, NC_TruncI64(*g_NC.pin->Pin[a].fMotorPosCmd)); }

int Pin_GetHeightCap(int a) { return static_cast<int>(*g_NC.pin->Pin[a].uHeightCapFb); }

// No sign is applied, so v must already be in the drive's frame.
void Pin_SetMotorPosCmd(int a, int64_t v) { *g_NC.pin->Pin[a].fMotorPosCmd = static_cast<double>(v); }
