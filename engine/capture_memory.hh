// The engine's attachment of pinprobe's axis capture segment (two sample rings of the first two
// axes' feedback positions and the sampling flag), which the circle check reads.

#ifndef ENGINE_CAPTURE_MEMORY_HH
#define ENGINE_CAPTURE_MEMORY_HH

#include <atomic>
#include <cstdint>

#include "capture/pinprobe/pinprobe_shm.h"

// Size of the axis capture segment in bytes: the record pinprobe lays out.
constexpr uint32_t kCaptureSegmentBytes = pinprobe::PINPROBE_SHMEM_BYTES;
static_assert(sizeof(pinprobe::SEGMOD_MOMERY) == kCaptureSegmentBytes, "axis capture segment");
// The name under which the engine registers with RTAPI to attach the segment.
constexpr const char* kCaptureModuleName = "pinprobe";

// The attached segment; null until connectmemory succeeds, then never changed.
extern std::atomic<pinprobe::SEGMOD_MOMERY*> ALLMOMERY;

// Attaches the segment of `key` (creating it when pinprobe has not yet): 0 when ALLMOMERY points at
// it, -1 when RTAPI refused the registration, the segment or its address (whatever was obtained on
// the way is released). The segment is attached once per process: while ALLMOMERY is set, the
// answer is 0 and nothing is registered again.
int connectmemory(int key);

#endif
