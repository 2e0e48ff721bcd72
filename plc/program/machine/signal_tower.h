// The signal tower: red, yellow and green lamps and the buzzer, each steady or flashing
// (FB_TRICOLOURLIGHT, last block of the signal program, task 2).
#pragma once

#include <cstddef>

#include "plc/interface/POUS_lib.h"
#include "plc/runtime/plc_cell.h"

#pragma pack(push, 4)

// References of one lamp channel: request, flash enable, on and off times (ms), located output.
struct TOWER_CHANNEL {
  __IEC_BOOL_p REQUEST;
  __IEC_BOOL_p FLASHENABLE;
  __IEC_DINT_p ONTIME;
  __IEC_DINT_p OFFTIME;
  __IEC_BOOL_p OUT;
};

constexpr int TOWER_CHANNELS = 4;

struct FB_TRICOLOURLIGHT {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FBN_LIGHTFLASH FBREDLIGHT;
  FBN_LIGHTFLASH FBYELLOWLIGHT;
  FBN_LIGHTFLASH FBGREENLIGHT;
  FBN_LIGHTFLASH FBBUZZER;
  TOWER_CHANNEL CHANNELS[TOWER_CHANNELS];  // red, yellow, green, buzzer
};

#pragma pack(pop)

static_assert(sizeof(TOWER_CHANNEL) == 48, "tower channel references");
static_assert(sizeof(FB_TRICOLOURLIGHT) == 836 && offsetof(FB_TRICOLOURLIGHT, FBREDLIGHT) == 4 &&
                  offsetof(FB_TRICOLOURLIGHT, FBBUZZER) == 484 && offsetof(FB_TRICOLOURLIGHT, CHANNELS) == 644,
              "FB_TRICOLOURLIGHT");

void FB_TRICOLOURLIGHT_init__(FB_TRICOLOURLIGHT* data__, BOOL retain);
void FB_TRICOLOURLIGHT_body__(FB_TRICOLOURLIGHT* data__);
