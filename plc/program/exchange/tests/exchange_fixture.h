// The panel-exchange blocks at their places in a heap segment, from the configuration's start state,
// scanned as the data-exchange block runs them: the parameter download, then the status upload.
#pragma once

#include <cstddef>
#include <cstring>

#include "plc/program/FB_DATALISTEN.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_globals.h"
#include "plc/runtime/tests/segment_buffer.h"

// A global's value, by name.
#define G(name) (*__GET_GLOBAL_##name())

constexpr uint32_t kDataListenAt = PLC_INSTANCE1_OFFSET + 1434888;
constexpr uint32_t kParameterDownloadAt = kDataListenAt + offsetof(FB_DATALISTEN, FBDOWNLOADAXISPARATOPLC);
constexpr uint32_t kStatusUploadAt = kDataListenAt + offsetof(FB_DATALISTEN, FBUPLOADPLCSTATUSTOHMI);
constexpr uint32_t kStatusAt = 3621536;                // STATUSFB
constexpr uint32_t kStatusFlagsAt = kStatusAt + 22516;  // its flags byte
constexpr uint32_t kParameterSaveFlagAt = 1584760;     // the panel's save flag of the download
static_assert(kParameterDownloadAt + offsetof(FB_DOWNLOADAXISPARATOPLC, BSAVEFLAG) == kParameterSaveFlagAt,
              "the save flag where the panel sets it");

struct ExchangeScan {
  SegmentBuffer seg;
  FB_DOWNLOADAXISPARATOPLC& down = seg.record<FB_DOWNLOADAXISPARATOPLC>(kParameterDownloadAt);
  FB_UPLOADPLCSTATUSTOHMI& up = seg.record<FB_UPLOADPLCSTATUSTOHMI>(kStatusUploadAt);
  HMIARR& area = G(STATUSFB);

  ExchangeScan() {
    config_init__();
    FB_DOWNLOADAXISPARATOPLC_init__(&down, 0);
    FB_UPLOADPLCSTATUSTOHMI_init__(&up, 0);
  }
  void scan(int n = 1) {
    for (int i = 0; i < n; ++i) {
      FB_DOWNLOADAXISPARATOPLC_body__(&down);
      FB_UPLOADPLCSTATUSTOHMI_body__(&up);
    }
  }
  // What the panel does: the slot, then (save()) the flag by its place.
  void slot(int i, double v) { area.AXISPARAMARR[i] = v; }
  void save() { seg.bytes()[kParameterSaveFlagAt] = 1; }
  bool save_pending() { return seg.bytes()[kParameterSaveFlagAt] != 0; }
};

// Values of globals whose 8-byte values lie on 4-byte boundaries.
template <class T>
T value(const T* global) {
  T v;
  std::memcpy(&v, global, sizeof v);
  return v;
}
template <class T, class V>
void put(T* global, const V& v) {
  const T x = static_cast<T>(v);
  std::memcpy(global, &x, sizeof x);
}
template <class T>
IEC_BYTE& flags_of(T* global) {
  return reinterpret_cast<IEC_BYTE*>(global)[sizeof(T)];
}
