// The producer of pinprobe's sample rings: while the consumer's sampling flag is set, each period
// one sample of each axis feedback pin into its ring. Free of HAL and RTAPI calls, so a test drives
// it period by period over plain memory.
#pragma once

#include <cstdint>

#include "capture/hal_records.h"
#include "capture/pinprobe/pinprobe_shm.h"

namespace pinprobe {

// The pins of rings 0 and 1 (pins of the outside motion controller).
constexpr const char* kProbePinNames[PINPROBE_RINGS] = {"axis.0.coarse-pos-fb", "axis.1.coarse-pos-fb"};

// Looks up both pins: offsets[r] is the offset of ring r's pin record in HAL memory, 0 when the pin
// does not exist. False when the lookup could not run (the HAL is busy); it is tried again.
using PinLookupFn = bool (*)(uint32_t offsets[PINPROBE_RINGS]);

struct Probe {
  SEGMOD_MOMERY* mem = nullptr;
  capture::HalMemory hal;
  PinLookupFn lookup = nullptr;
  bool looked_up = false;  // the lookup ran: it never runs again
};

// Start: rings off and empty, sampling flag off; `hal_datatype` and the samples keep what they hold.
void pinprobeStart(Probe& probe);

// Puts each ring whose pin was found on, sampling the pin as a double.
void setChannelChoice(SEGMOD_MOMERY* mem, const uint32_t offsets[PINPROBE_RINGS]);

// One period. Nothing while the sampling flag is 0; the first period with the flag set looks the
// pins up. A ring whose `readindex` lies outside 0..1999 drops the sample; a `writeindex` outside
// it is reset to `readindex` (an empty ring); a pin record that is no longer one inside HAL memory
// is not sampled.
void unitHandler(Probe& probe);

}  // namespace pinprobe
