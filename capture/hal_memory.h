// HAL memory of this process (a real-time module inside rtapi_app, or a user program after
// hal_init): where it starts, as the HAL library exports it, and how large it is.
#pragma once

#include "capture/hal_records.h"

extern "C" {
extern char* hal_shmem_base;                                // exported by the HAL library
void* halpr_find_pin_by_name(const char* name);             // caller holds the HAL mutex
void* halpr_find_thread_by_name(const char* name);
}

namespace capture {

// The HAL's own key of its memory segment.
constexpr int kHalMemoryKey = 0x48414C32;

// HAL memory as this process maps it: size 0 when the HAL is not attached or its size cannot be
// learnt (then no HAL record resolves).
HalMemory hal_memory();

// The HAL data head (its mutex), null before the HAL is attached.
inline HalDataHead* hal_data_head() { return reinterpret_cast<HalDataHead*>(hal_shmem_base); }

}  // namespace capture
