// The NC auxiliary segment (key 302): the exchange between the kernel's height
// calibration and self-tuning and the auxiliary application. The kernel writes the head
// at start; the per-axis exchange records belong to the calibration and tuning modules.
#pragma once

#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "nc/NC_LayoutCheck.h"

constexpr int NC_AUX_KEY = 302;
constexpr unsigned long NC_AUX_SIZE = 232716;

#pragma pack(push, 4)

// Per-axis exchange record: calibration at 0, self-tuning at 1056, save request at 2296.
struct Aux_Axis_data_t {
  uint8_t Data[2304];
};

struct NC_aux_data_t {
  uint8_t AppLoad;  // the auxiliary application is present (it writes this)
  int32_t AxisNUm;  // configured axes, written at start
  int32_t ChanNum;  // configured channels, written at start
  Aux_Axis_data_t Axis[NC_AXIS_SLOT_NUM];
};

#pragma pack(pop)

NC_SIZE(Aux_Axis_data_t, 2304);
NC_SIZE(NC_aux_data_t, 232716);
static_assert(sizeof(NC_aux_data_t) == NC_AUX_SIZE, "auxiliary segment size");
NC_LAYOUT(NC_aux_data_t, AppLoad, 0);
NC_LAYOUT(NC_aux_data_t, AxisNUm, 4);
NC_LAYOUT(NC_aux_data_t, ChanNum, 8);
NC_LAYOUT(NC_aux_data_t, Axis, 12);
