/*
 * Copies one value per ring and period from HAL memory into the shared segment. pinprobeStart must
 * run before the first unitHandler. The first unitHandler that finds the sampling flag set
 * resolves the pins through probe.lookup, setChannelChoice turns on the rings whose pin exists,
 * and SampleRing then fills each ring. The ring state lives in shared memory, so SampleRing checks
 * both indices in each period before it uses them.
 */
#include "capture/pinprobe/getCNCInfoMod.h"

#include <cstddef>

#include "capture/sample_store.h"

namespace pinprobe {

using capture::load_acquire;
using capture::load_relaxed;

void pinprobeStart(Probe& probe) {
  for (SCOPEMEMORY& ring : probe.mem->scopecom) {
    ring.readflag = 0;
    ring.haloffset = 0;
    ring.typeflag = 0;
    ring.readindex = 0;
    ring.writeindex = 0;
  }
  probe.mem->scopereadFlag = 0;
  probe.looked_up = false;
}

void setChannelChoice(SEGMOD_MOMERY* mem, const uint32_t offsets[PINPROBE_RINGS]) {
  for (int r = 0; r < PINPROBE_RINGS; ++r) {
    if (offsets[r] == 0) continue;
    SCOPEMEMORY& ring = mem->scopecom[r];
    ring.haloffset = offsets[r];
    ring.typeflag = capture::kSampleDouble;
    // Stored last, with release: SampleRing loads readflag with acquire, so a ring it sees on
    // already has its haloffset and typeflag.
    __atomic_store_n(&ring.readflag, int16_t{1}, __ATOMIC_RELEASE);
  }
}

namespace {

void* Element(SCOPEMEMORY& ring, int index) {
  return reinterpret_cast<uint8_t*>(&ring) + offsetof(SCOPEMEMORY, data) + sizeof(int64_t) * index;
}

bool InRing(int32_t index) { return index >= 0 && index < PINPROBE_RING_SAMPLES; }

void SampleRing(SCOPEMEMORY& ring, const capture::HalMemory& hal) {
  if (load_acquire(ring.readflag) == 0) return;
  const int32_t read = load_acquire(ring.readindex);
  if (!InRing(read)) return;
  int32_t write = load_relaxed(ring.writeindex);
  if (!InRing(write)) {
    write = read;
    capture::publish_index(ring.writeindex, write);
  }
  // With write at 1999 next is 0; if read is 0 too the ring is full, because equal indices mean
  // empty.
  const int32_t next = (write + 1) % PINPROBE_RING_SAMPLES;
  if (next == read) return;  // full: this period's sample is dropped
  const int code = load_relaxed(ring.typeflag);
  if (code == 0) return;
  const uint32_t width = capture::sample_width(code);
  // A width of 0 still asks for 1 byte, so the pin record is checked even for a type code without
  // a width.
  const void* src = capture::hal_pin_value(hal, load_relaxed(ring.haloffset), width != 0 ? width : 1);
  if (src == nullptr) return;
  capture::store_sample(Element(ring, write), src, code);
  capture::publish_index(ring.writeindex, next);
}

}  // namespace

void unitHandler(Probe& probe) {
  if (load_acquire(probe.mem->scopereadFlag) == 0) return;
  if (!probe.looked_up) {
    uint32_t offsets[PINPROBE_RINGS] = {0, 0};
    if (probe.lookup == nullptr || !probe.lookup(offsets)) return;
    setChannelChoice(probe.mem, offsets);
    probe.looked_up = true;
  }
  for (SCOPEMEMORY& ring : probe.mem->scopecom) SampleRing(ring, probe.hal);
}

}  // namespace pinprobe
