#include "nc/NC_Kernel.h"

int Pin_GetActTorque(int a) { return *g_NC.pin->Pin[a].sMotorTorqueFb; }

int64_t Pin_GetMotorPosCmd(int a) { return NC_TruncI64(*g_NC.pin->Pin[a].fMotorPosCmd); }

int64_t Pin_GetMotorPosFb(int a) {
  const int64_t r = NC_TruncI64(*g_NC.pin->Pin[a].fMotorPosFb);
  if (NC_Para(a).bData[EncoderDir]) return r;
  return r == INT64_MIN ? INT64_MAX : -r;
}

int Pin_GetHeightCap(int a) { return static_cast<int>(*g_NC.pin->Pin[a].uHeightCapFb); }

void Pin_SetMotorPosCmd(int a, int64_t v) { *g_NC.pin->Pin[a].fMotorPosCmd = static_cast<double>(v); }
