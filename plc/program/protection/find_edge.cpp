// The edge detector FC_FINDEDGE. Three criteria, chosen by FINEDGETYPE: the trend (the mean gap of
// the last five samples rises while the mean Z position falls, for FINEDGTONTIME ms), the threshold
// (the gap above the set height plus BODEREDGE for BODEREDGETIME ms) and the zero-gap watcher (a gap
// jumping from exactly 0.0 to more than 0.5 above the set height within 100 ms, held 5 ms). Gap
// samples below 0.2 are invalid (the sensor lost contact) and count as a rise and a fall.
#include "plc/program/protection/find_edge.h"
#include "plc/program/protection/protection_support.h"

namespace {
constexpr LREAL kInvalidGap = 0.2;
constexpr LREAL kAboveSetHeight = 0.5;
constexpr LREAL kZeroHoldMs = 5.0;
constexpr LREAL kZeroWindowMs = 100.0;
enum : INT { kZ0Idle = 0, kZ0Watching = 10, kZ0Done = 20 };

LREAL mean(const __IEC_LREAL_t (&v)[kFindEdgeWindow]) {
  LREAL sum = 0.0;
  for (const auto& x : v) sum += x.value;
  return sum / kFindEdgeWindow;
}

// A new window is full: the trend flags from its means against the previous window's.
void close_window(FC_FINDEDGE& b, LREAL set_height) {
  // An invalid sample is replaced by the previous window's mean, so it does not pull the new mean
  // down. With a previous mean of 1.0, the samples 1.0, 1.1, 0.1, 1.2, 1.2 become 1.0, 1.1, 1.0,
  // 1.2, 1.2 and average 1.1. CAPHEIGHT0 still forces both flags.
  for (auto& x : b.CAPHEIGHTDATA) {
    if (x.value < kInvalidGap) {
      plc_set_member(x, b.CAPHEIGHTDATAAVE_1.value);
      plc_set_member(b.CAPHEIGHT0, 1);
    }
  }
  const bool invalid = b.CAPHEIGHT0.value != 0;
  plc_set_member(b.CAPHEIGHTDATAAVE, mean(b.CAPHEIGHTDATA));
  plc_set_member(b.CAPHIGHTRISE, b.CAPHEIGHTDATAAVE.value > b.CAPHEIGHTDATAAVE_1.value || invalid);
  plc_set_member(b.ZCOORDDATA1AVE, mean(b.ZCOORDDATA));
  // A wide mean gap counts as a fall by itself: at set height 1.0 a mean of 1.5 is enough, even if
  // Z stands still. Both flags then hold until the next window closes.
  plc_set_member(b.ZCOORDINATEDOWN, b.ZCOORDDATA1AVE.value < b.ZCOORDDATA1AVE_1.value || invalid ||
                                        b.CAPHEIGHTDATAAVE.value >= set_height + kAboveSetHeight);
  plc_set_member(b.CAPHEIGHT0, 0);
}

void watch_zero_gap(FC_FINDEDGE& b, LREAL gap, LREAL set_height) {
  // Reaching 0.0 sends the watcher to idle, whose branch resets both timers in this same call;
  // leaving 0.0 then starts a full 100 ms window.
  if (plc_rtrig(b.Z0ENTER, gap == 0.0)) plc_set_member(b.Z0STATE, kZ0Idle);
  if (plc_ftrig(b.Z0LEAVE, gap == 0.0)) plc_set_member(b.Z0STATE, kZ0Watching);
  switch (b.Z0STATE.value) {
    case kZ0Watching: {
      // A gap that drops back restarts the 5 ms hold, while the 100 ms window runs on. At set
      // height 1.0 a jump from 0.0 to 1.6 counts, as it is above 1.5.
      const bool held = plc_ton(b.Z0TON1, gap > set_height + kAboveSetHeight, plc_ms(kZeroHoldMs));
      const bool expired = plc_ton(b.Z0TON2, true, plc_ms(kZeroWindowMs));
      if (held) {
        plc_set_member(b.FINEDGEZ0, 1);
        plc_set_member(b.Z0STATE, kZ0Done);
      }
      if (expired) plc_set_member(b.Z0STATE, kZ0Idle);
      break;
    }
    case kZ0Done:
      plc_set_member(b.Z0STATE, kZ0Idle);
      break;
    default:
      plc_ton_reset(b.Z0TON1);
      plc_ton_reset(b.Z0TON2);
      break;
  }
}
}  // namespace

void FC_FINDEDGE_init__(FC_FINDEDGE* data__, BOOL retain) {
  FC_FINDEDGE& b = *data__;
  plc_block_init_en(data__, retain);
  plc_init_member(b.EXECUTE, 0, retain);
  plc_init_member(b.FINEDGETYPE, 0, retain);
  plc_init_member(b.FINEDGTONTIME, 0, retain);
  plc_init_member(b.BODEREDGE, 0.0, retain);
  plc_init_member(b.BODEREDGETIME, 0, retain);
  plc_init_member(b.ZAXISCAPHEIGHT, 0.0, retain);
  plc_init_member(b.ZCOORDINATE, 0.0, retain);
  plc_init_member(b.BFINEDG, 0, retain);
  plc_init_member(b.CAPHIGHTRISE, 0, retain);
  plc_init_member(b.ZCOORDINATEDOWN, 0, retain);
  for (auto& x : b.CAPHEIGHTDATA) plc_init_member(x, 0.0, retain);
  for (auto& x : b.ZCOORDDATA) plc_init_member(x, 0.0, retain);
  plc_init_member(b.CAPHEIGHTDATAAVE, 0.0, retain);
  plc_init_member(b.ZCOORDDATA1AVE, 0.0, retain);
  plc_init_member(b.CAPHEIGHTDATAAVE_1, 0.0, retain);
  plc_init_member(b.ZCOORDDATA1AVE_1, 0.0, retain);
  plc_init_member(b.MAXLENGTH, kFindEdgeWindow, retain);
  plc_init_member(b.HEADIDX, -1, retain);
  plc_init_member(b.CAPHEIGHT0, 0, retain);
  plc_init_member(b.Z0STATE, kZ0Idle, retain);
  TON_init__(&b.Z0TON1, retain);
  TON_init__(&b.Z0TON2, retain);
  R_TRIG_init__(&b.Z0ENTER, retain);
  F_TRIG_init__(&b.Z0LEAVE, retain);
  plc_init_member(b.FINEDGEZ0, 0, retain);
  TON_init__(&b.FINEDGTON1, retain);
  TON_init__(&b.FINEDGTON2, retain);
  plc_init_member(b.FINEDGTEST0, 0, retain);
  plc_init_member(b.FINEDGTEST1, 0, retain);
  FC_FINDEDGE_REFS(PROTECTION_BIND_REF)
}

void FC_FINDEDGE_body__(FC_FINDEDGE* data__) {
  if (!plc_block_runs(data__)) return;
  FC_FINDEDGE& b = *data__;

  // A low EXECUTE rearms the detector: the code below sets BFINEDG and FINEDGEZ0 but does not
  // clear them, so the block must run once with EXECUTE low between two searches.
  if (!b.EXECUTE.value) {
    plc_set_member(b.CAPHEIGHTDATAAVE_1, b.CAPHEIGHTDATAAVE.value);
    plc_set_member(b.ZCOORDDATA1AVE_1, b.ZCOORDDATA1AVE.value);
    plc_ton_reset(b.FINEDGTON1);
    plc_ton_reset(b.FINEDGTON2);
    plc_set_member(b.BFINEDG, 0);
    plc_set_member(b.FINEDGTEST0, 0);
    plc_set_member(b.FINEDGTEST1, 0);
    plc_set_member(b.FINEDGEZ0, 0);
    return;
  }

  const LREAL set_height = PG(G_FZFOLLOWHEIGHT);
  // The threshold and the zero-gap watcher use this global, while the trend samples come from the
  // inputs ZAXISCAPHEIGHT and ZCOORDINATE.
  const LREAL gap = PG(G_FZAXISHEIGHT);

  // A corrupted index (written from outside) restarts the window instead of writing past it.
  INT idx = b.HEADIDX.value;
  idx = (idx < -1 || idx >= kFindEdgeWindow) ? 0 : static_cast<INT>((idx + 1) % kFindEdgeWindow);
  plc_set_member(b.HEADIDX, idx);
  plc_set_member(b.CAPHEIGHTDATA[idx], b.ZAXISCAPHEIGHT.value);
  plc_set_member(b.ZCOORDDATA[idx], b.ZCOORDINATE.value);
  // Slot 0 has just been overwritten, so the window is this sample and the four in slots 1 to 4
  // from the lap before.
  if (idx == 0) close_window(b, set_height);
  plc_set_member(b.CAPHEIGHTDATAAVE_1, b.CAPHEIGHTDATAAVE.value);
  plc_set_member(b.ZCOORDDATA1AVE_1, b.ZCOORDDATA1AVE.value);

  watch_zero_gap(b, gap, set_height);

  const bool z0 = b.FINEDGEZ0.value != 0;
  const TIME trend_time = plc_ms(b.FINEDGTONTIME.value);
  const TIME border_time = plc_ms(b.BODEREDGETIME.value);
  const bool trend_in = b.CAPHIGHTRISE.value && b.ZCOORDINATEDOWN.value;
  const bool border_in = gap > b.BODEREDGE.value + set_height;
  switch (b.FINEDGETYPE.value) {
    case 0:
      // The timer call stands left of || so that it runs even when z0 is true. FINEDGTEST0 here
      // also marks an edge found by the zero-gap watcher.
      if (plc_ton(b.FINEDGTON1, trend_in, trend_time) || z0) {
        plc_set_member(b.BFINEDG, 1);
        plc_set_member(b.FINEDGTEST0, 1);
      }
      break;
    // Type 1 ignores z0, although the watcher still runs and its result is published.
    case 1:
      if (plc_ton(b.FINEDGTON2, border_in, border_time)) {
        plc_set_member(b.BFINEDG, 1);
        plc_set_member(b.FINEDGTEST1, 1);
      }
      break;
    default: {
      // Both timers are called before the test, because || would skip the second once the first is
      // true. The test flags take the timer outputs, so an edge from z0 alone leaves both at 0.
      const bool q1 = plc_ton(b.FINEDGTON1, trend_in, trend_time);
      const bool q2 = plc_ton(b.FINEDGTON2, border_in, border_time);
      if (q1 || q2 || z0) {
        plc_set_member(b.BFINEDG, 1);
        plc_set_member(b.FINEDGTEST0, q1);
        plc_set_member(b.FINEDGTEST1, q2);
      }
      break;
    }
  }

  // Reached only with EXECUTE high, so this block leaves the last search's values in the globals
  // after it falls.
  PSET(G_BFINEDGECAPHIGHTRISE, b.CAPHIGHTRISE.value);
  PSET(G_BFINEDGEZCOORDINATEDOWN, b.ZCOORDINATEDOWN.value);
  PSET(G_BFINEDGEZ0, b.FINEDGEZ0.value);
  PSET(G_BFINEDGTEST0, b.FINEDGTEST0.value);
  PSET(G_BFINEDGTEST1, b.FINEDGTEST1.value);
}
