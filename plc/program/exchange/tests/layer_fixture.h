// The layer loaders at their places in the data-exchange block on a heap segment, from the
// configuration's start state: the whole data exchange scanned as the main program runs it (M-code
// service, downloads, upload, then the layer branch), and the panel's places.
#pragma once

#include <cstddef>
#include <cstring>

#include "plc/program/FB_DATALISTEN.h"
#include "plc/program/exchange/tests/exchange_fixture.h"

constexpr uint32_t kTechnologySaveFlagAt = 1621588;
constexpr uint32_t kHighPowerSaveFlagAt = 1749430;
static_assert(kDataListenAt + offsetof(FB_DATALISTEN, FBDOWNLOADTECHDATATOPLC) +
                      offsetof(FB_DOWNLOADTECHDATATOPLC, BSAVEFLAG) ==
                  kTechnologySaveFlagAt,
              "the technology save flag where the panel sets it");
static_assert(kDataListenAt + offsetof(FB_DATALISTEN, FBHLAYERARRTOLAYEROBJ) +
                      offsetof(FB_HLAYERARRTOLAYEROBJ, BSAVEFLAG) ==
                  kHighPowerSaveFlagAt,
              "the high-power save flag where the panel sets it");

struct LayerScan {
  SegmentBuffer seg;
  FB_DATALISTEN& dl = seg.record<FB_DATALISTEN>(kDataListenAt);
  HMIARR& area = G(STATUSFB);
  ST_MULTIL_TECGDATA& tech = G(G_TECHDATA);
  ST_TECHDATAH& active = G(CURUSELAYEROBJ);

  LayerScan() {
    config_init__();
    FB_DATALISTEN_init__(&dl, 0);
  }
  void scan(int n = 1) {
    for (int i = 0; i < n; ++i) FB_DATALISTEN_body__(&dl);
  }
  // What the task-1 handshake does with M<code> P<p> H<h>, after one idle scan in which the M-code
  // service sees the entry of a served request low.
  void request(int code, double p = 0, double h = 0) {
    scan();
    CNC_MCONTROL& m = G(M);
    m.PARAMETER_P[code - 100] = p;
    m.PARAMETER_H[code - 100] = h;
    m.ENABLE[code - 100] = 1;
  }
  uint8_t& byte(uint32_t at) { return seg.bytes()[at]; }
  ST_TECHDATA& standard(int layer) { return tech.MULTILTECHDATA[layer - 1]; }
};
