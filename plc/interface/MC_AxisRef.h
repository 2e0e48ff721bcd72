// The PLC's view of an NC axis: the axis slot an AXIS_REF names in the NC memory segment, and the
// refresh of its status mirror.
#pragma once

#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "nc/NC_shm.h"

// The slot `axis` of the NC memory segment's axis table, or nullptr when the index lies outside
// 0..100 or the segment is not attached. Every block looks its axis up here before any access.
MC_Axis_data_t* NcAxisSlot(int32_t axis);

// Row of the parameter block for the same slot, under the same conditions.
MC_Axis_para* NcAxisPara(int32_t axis);

// Copies the status of slot NCADDR into the reference's NCTOPLC mirror, field by field and
// unconverted; HOMINGSTATE is TRUE only for homing status exactly 1. A reference whose NCADDR
// names no slot keeps its mirror.
void ReadStatus(AXIS_REF* Axis);
