/*
 * Builds and frees the private axis and channel records and writes the start values into the
 * memory that g_NC points at. NC_Private_Create comes first; the caller then hangs the records,
 * the segments and the pins into g_NC, and NC_Kernel_Start fills them in. NC_Kernel_Start uses its
 * counts as given, so they must not exceed the clamped ones the records were created with.
 */
#include "nc/NC_Kernel.h"

#include "nc/NC_Height.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// The two periods are one value in two units, 0.001 s and 1000000 ns; NC_Kernel_Start replaces
// both together.
NC_Kernel_t g_NC = {nullptr, nullptr, nullptr, nullptr, 0.001, 1000000, 0};

int NC_ClampAxisNum(int n) { return n < 0 ? 0 : (n > NC_MAX_USED_AXIS ? NC_MAX_USED_AXIS : n); }
int NC_ClampChannelNum(int m) { return m < 0 ? 0 : (m > NC_MAX_USED_CHANNEL ? NC_MAX_USED_CHANNEL : m); }

NC_Private_data_t *NC_Private_Create(int n, int m) {
  n = NC_ClampAxisNum(n);
  m = NC_ClampChannelNum(m);
  // Zero-filled, so slots not yet reached hold null and NC_Private_Destroy can free a half-built
  // set.
  auto *pri = static_cast<NC_Private_data_t *>(std::calloc(1, sizeof(NC_Private_data_t)));
  if (pri == nullptr) return nullptr;
  bool ok = true;
  for (int a = 0; a < NC_AXIS_SLOT_NUM && ok; ++a) {
    // With n = 3 the slots 0, 1, 2 and NC_MAX_USED_AXIS get a record; the others stay null.
    if (a < n || a == NC_MAX_USED_AXIS) {
      // On a cache-line boundary, as its layout assumes; sizeof is a multiple of the alignment.
      void *mem = std::aligned_alloc(alignof(NC_private_axis_t), sizeof(NC_private_axis_t));
      if (mem != nullptr) std::memset(mem, 0, sizeof(NC_private_axis_t));
      pri->AxisPri[a] = static_cast<NC_private_axis_t *>(mem);
      ok = mem != nullptr;
    }
  }
  for (int c = 0; c < NC_CHANNEL_SLOT_NUM && ok; ++c) {
    if (c < m || c == NC_MAX_USED_CHANNEL) {
      pri->ChanPri[c] = static_cast<NC_private_chan_t *>(std::calloc(1, sizeof(NC_private_chan_t)));
      ok = pri->ChanPri[c] != nullptr;
    }
  }
  if (!ok) {
    NC_Private_Destroy(pri);
    return nullptr;
  }
  return pri;
}

void NC_Private_Destroy(NC_Private_data_t *pri) {
  if (pri == nullptr) return;
  for (auto *p : pri->AxisPri) std::free(p);
  for (auto *p : pri->ChanPri) std::free(p);
  std::free(pri);
}

void NC_Kernel_Start(int n, int m, long period_nsec) {
  NC_hal_data_t *hal = g_NC.hal;
  const double T = static_cast<double>(period_nsec) * 1e-9;
  g_NC.ServoPeriod = T;
  g_NC.PeriodNs = period_nsec;
  g_NC.ParaHoldNs = 0;

  hal->UsedAxisNum = n;
  hal->UsedChannelNum = m;
  *g_NC.pin->fShmemSize = static_cast<double>(NC_SHM_SIZE);
  *g_NC.pin->fAuxSize = static_cast<double>(NC_AUX_SIZE);
  std::memset(hal->Version, 0, sizeof(hal->Version));
  std::memcpy(hal->Version, NC_VERSION_TEXT, sizeof(NC_VERSION_TEXT));

  g_NC.pri->Axis_num = n;
  g_NC.pri->Chan_num = m;
  g_NC.aux->AxisNUm = n;
  g_NC.aux->ChanNum = m;

  for (int i = 0; i < NC_AXIS_SLOT_NUM; ++i) {
    hal->Axis[i].NcToPlc.iState[NTP_AxisId] = i;
    // A slot from n up may have no private record for NC_Priv to reach, so it gets just its
    // number.
    if (i >= n) continue;
    NC_private_axis_t &p = NC_Priv(i);
    hal->Axis[i].NcToPlc.iState[NTP_AxisState] = MC_Axis_Disabled;
    hal->Axis[i].PlcToNc.dPlcSet[PTN_Override] = 1.0;
    MQ_Move_Init(&p.stPlan, T);
    MQ_Move_Init(&p.stSuperPlan, T);
    p.iVelAdjustMode_1 = -1;
    // Slot and axis numbers start at -1 because 0, which the zero-filled record holds, is a valid
    // one.
    p.stMove.iCmdIdx = -1;
    p.iGantryMaster = -1;
    p.iBufStartSlot = -1;
    p.iSuperStartSlot = -1;
    p.stFollow.plan.follow.period = T;
    p.fAdditiveVel = 0.0;
    for (int &s : p.stCouple.SlavesID) s = -1;
    hal->Para.AxisPara[i].dData[AxisDefaultVel] = 100.0;
    hal->Para.AxisPara[i].dData[AxisOutPutScale] = 0.0001;
    LPFctrl_init(&p.lpf_cap, T, 2.0 * T);
  }

  NC_CaliInit();

  for (int c = 0; c < m; ++c) {
    NC_private_chan_t &ch = *g_NC.pri->ChanPri[c];
    MQ_Itp_Init(&ch.stItpQueue, T);
    hal->Chan[c].Status.VelFactor = 1.0;
    ch.iMode = ItpMode_AxisCtrl;
  }
}
