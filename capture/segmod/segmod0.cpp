/*
 * Copies one value per period from each active channel's source into the channel's double buffer.
 * The group selector picks the half, SourceValue finds and bounds-checks the source, and
 * store_sample widens the value into the element. The index is published last, so a reader that
 * follows it finds the element written.
 */
#include "capture/segmod/segmod0.h"

#include "capture/sample_store.h"
#include "plc/runtime/plc_segment.h"

namespace segmod {

using capture::load_acquire;
using capture::load_relaxed;

void unitSetIdle(SEGMOD_MOMERY* mem) {
  for (auto& group : mem->scopecom) {
    for (SCOPEMEMORY& ch : group) {
      ch.readflag = -1;
      ch.offset = 0;
      ch.isplcoffset = 0;
      ch.hal_datatype = -1;
      // Matches neither half, so the first sample starts at element 0 whatever the index holds.
      ch.readalreadyflag = -1;
      ch.typeflag = 0;
      ch.nowchangeindex = 0;
    }
  }
}

namespace {

// Address of the channel's source value, `bytes` long; null when it cannot be read.
const void* SourceValue(const SCOPEMEMORY& ch, const capture::HalMemory& hal, PlcHeaderFn plc_header,
                        uint32_t bytes) {
  if (load_relaxed(ch.isplcoffset) == 1) {
    const int plcid = load_relaxed(ch.plcid);
    if (plcid != 0 || plc_header == nullptr) return nullptr;
    const auto* base = static_cast<const uint8_t*>(plc_header(plcid));
    const uint32_t offset = load_relaxed(ch.offset);
    // Subtracting avoids the wrap-around of offset + bytes: 2 bytes before the end, a 4-byte value
    // fails because 4 > 2.
    if (base == nullptr || offset >= PLC_SEGMENT_BYTES || bytes > PLC_SEGMENT_BYTES - offset) return nullptr;
    return base + offset;
  }
  return capture::hal_source_value(hal, load_relaxed(ch.hal_datatype), load_relaxed(ch.haloffset), bytes);
}

void* Element(SCOPEMEMORY& ch, int index) {
  return reinterpret_cast<uint8_t*>(&ch) + offsetof(SCOPEMEMORY, data) + sizeof(int64_t) * index;
}

}  // namespace

void unitSample(SEGMOD_MOMERY* mem, const capture::HalMemory& hal, PlcHeaderFn plc_header) {
  for (int g = 0; g < SEGMOD_GROUPS; ++g) {
    for (SCOPEMEMORY& ch : mem->scopecom[g]) {
      if (load_acquire(ch.readflag) == -1) continue;
      const int16_t half = static_cast<int16_t>(load_relaxed(mem->scopereadFlag[g]) & 0xFFFF);
      if (half != 0 && half != 1) continue;
      const int code = load_relaxed(ch.typeflag);
      const uint32_t width = capture::sample_width(code);
      // A code outside the table reads nothing, but its source must still be one.
      const void* src = SourceValue(ch, hal, plc_header, width != 0 ? width : 1);
      if (src == nullptr) continue;

      int32_t& index = half == 0 ? ch.nowchangeindex : ch.nowchangeindex_1;
      int32_t n = 0;
      // Same half as last time: index 41 leads to 42, while 999 stays 999 and the last element is
      // overwritten. After a flip n stays 0 and the half restarts.
      if (half == load_relaxed(ch.readalreadyflag)) {
        const int32_t last = load_relaxed(index);
        if (last >= 0 && last < SEGMOD_HALF_SAMPLES) n = last + 1 < SEGMOD_HALF_SAMPLES ? last + 1 : last;
      }
      capture::store_sample(Element(ch, SEGMOD_HALF_SAMPLES * half + n), src, code);
      ch.readalreadyflag = half;
      capture::publish_index(index, n);
    }
  }
}

}  // namespace segmod
