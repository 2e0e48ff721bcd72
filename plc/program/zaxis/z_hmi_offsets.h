// Where the HMI writes its Z requests: the members of the ZAXISLISTEN instance that no block writes
// but the HMI, as byte offsets in the instance and in the PLC memory segment (the main program's
// instance starts at byte 14,752 of the segment, ZAXISLISTEN at byte 0 of it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "plc/program/zaxis/FB_ZAXISLISTEN.h"

namespace zaxis_hmi {

constexpr uint32_t kListenInSegment = 14752;

constexpr uint32_t kHomeEnable = offsetof(FB_ZAXISLISTEN, FBZAXISHOME) + offsetof(FB_ZAXISHOMECONTROL, BHOMEENABLE);
constexpr uint32_t kJogForward =
    offsetof(FB_ZAXISLISTEN, FBZAXISJOG) + offsetof(FB_ZAXISJOGCONTROL, BJOGFORWARDENABLE);
constexpr uint32_t kJogBackward =
    offsetof(FB_ZAXISLISTEN, FBZAXISJOG) + offsetof(FB_ZAXISJOGCONTROL, BJOGBACKWARDENABLE);
constexpr uint32_t kJogFast = offsetof(FB_ZAXISLISTEN, FBZAXISJOG) + offsetof(FB_ZAXISJOGCONTROL, BJOGFAST);
constexpr uint32_t kRelExecute = offsetof(FB_ZAXISLISTEN, FBZAXISREL) + offsetof(FB_ZAXISRELCONTROL, BRELEXECUTE);
constexpr uint32_t kRelDistance = offsetof(FB_ZAXISLISTEN, FBZAXISREL) + offsetof(FB_ZAXISRELCONTROL, DRELDISTANCE);
constexpr uint32_t kCalStart = offsetof(FB_ZAXISLISTEN, FBZAXISCAL) + offsetof(FB_ZAXISCALCONTROL, BCALSTART);

// The same places in the segment.
constexpr uint32_t in_segment(uint32_t member) { return kListenInSegment + member; }

}  // namespace zaxis_hmi
