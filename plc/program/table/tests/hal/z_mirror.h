// The Z axis as the table tests play it: the Z executor has no NC axis here, so the tests set its
// handle's mirror themselves, forced so that the executor does not refresh it every scan.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "plc_access.h"

// Z homed and standing at `z`, as the Z blocks report it.
inline void force_z_at(plcaccess::PlcSegment& plc, double z) {
  plc.write<uint8_t>(plcaccess::offset_of("AXIS_Z") + offsetof(__IEC_AXIS_REF_t, flags), PLC_FLAG_FORCED);
  const unsigned long mirror = plcaccess::offset_of("AXIS_Z") + offsetof(AXIS_REF, NCTOPLC);
  plc.write<uint8_t>(mirror + offsetof(NCTOPLC_AXIS_REF, HOMINGSTATE), 1);
  plc.write<int32_t>(mirror + offsetof(NCTOPLC_AXIS_REF, AXISSTATE), 2);
  plc.write<double>(mirror + offsetof(NCTOPLC_AXIS_REF, ACTPOS), z);
  plc.set<double>("G_FZCOORDINATE", z);
}
