// The edge points FB_AUTOPARALLE: M114 records the X/Y position of one edge crossing as point n (P
// word, 1 to 6; other values search and lift but record nothing) with the border of its Q word; M115
// publishes the six points as G_X1..G_Y6. The alignment itself is computed outside the PLC program,
// which also answers M115 (G_BAUTOFINDEDGECALCLOSE). A pause during a search stops motion, lifts Z
// and, on the next start, follows again before motion is released.
#include "plc/program/protection/edge_points.h"
#include "plc/program/protection/find_edge_support.h"

using namespace edge_points;

namespace {
constexpr LREAL kFollowWaitMs = 500.0;
}  // namespace

void FB_AUTOPARALLE_init__(FB_AUTOPARALLE* data__, BOOL retain) {
  FB_AUTOPARALLE& b = *data__;
  plc_block_init_en(data__, retain);
  plc_init_member(b.NMOVESTATE, kIdle, retain);
  plc_init_member(b.NPLCPAUSESTATE, kNoPause, retain);
  plc_init_member(b.BCURSTATE, 0, retain);
  for (auto& x : b.DX) plc_init_member(x, 0.0, retain);
  for (auto& y : b.DY) plc_init_member(y, 0.0, retain);
  R_TRIG_init__(&b.RTRIGFINDEDGE, retain);
  R_TRIG_init__(&b.RTRIGCAL, retain);
  R_TRIG_init__(&b.RTRIGPAUSE, retain);
  TON_init__(&b.M114TON, retain);
  FB_AUTOPARALLE_REFS(PROTECTION_BIND_REF)
  FINDEDGE_INIT_COMMON();
  protection_bind_ncaddr();
}

void FB_AUTOPARALLE_body__(FB_AUTOPARALLE* data__) {
  if (!plc_block_runs(data__)) return;
  FB_AUTOPARALLE& b = *data__;
  const LREAL border = PG(G_DAUTOFINDEDGEBORDER);

  // A reset, a program stop or an emergency stop end the search: nothing of it lives on into a later
  // program (no edge pulse, no lift).
  if (PG(G_BPLCRESETBUFFER) || plc_program_stop() || plc_emergency_stop()) {
    reset(data__);
    PSET(G_BVIBRATIONSUPPESSIONFINDEAGE, 0);
    plc_set_member(b.FINDEDGE.EXECUTE, 0);
  }

  if (plc_rtrig(b.RTRIGFINDEDGE, PG(G_BAUTOFINDEDGEENABLE) != 0)) {
    plc_set_member(b.NMOVESTATE, kWaitFollow);
    plc_ton_reset(b.M114TON);
    PSET(G_BAUTOFINDEDGEENABLE, 0);
    plc_set_member(b.FINDEDGE.EXECUTE, 0);
  }

  switch (b.NMOVESTATE.value) {
    case kWaitFollow: {
      findedge_vibration_suppression_off(data__);
      const bool late = plc_ton(b.M114TON, true, plc_ms(kFollowWaitMs));
      if (PG(G_FZAXISHEIGHT) < border + PG(G_DFOLLOWHEIGHTM)) {
        acknowledge_m114();
        plc_set_member(b.NMOVESTATE, kSearch);
      } else if (late) {
        acknowledge_m114();
        PSET(G_BFINDEAGEFOLLOWALARM, 1);
        plc_set_member(b.NMOVESTATE, kIdle);
      }
      break;
    }
    case kSearch:
      PSET(G_BVIBRATIONSUPPESSIONFINDEAGE, 1);
      findedge_search(data__, kMinSpeed);
      if (b.FINDEDGE.BFINEDG.value) {
        findedge_handle_edge(data__);
        record_point(data__, PG(G_NAUTOFINDEDGEPOINTNUM));
        plc_set_member(b.NMOVESTATE, kEnd);
      }
      break;
    case kEnd:
      PSET(G_BOFINDEAGE, 0);
      plc_set_member(b.FINDEDGE.EXECUTE, 0);
      PIN(G_ZFOLLOWIN, DISABLENEGATIVE, 1);
      PSET(G_BVIBRATIONSUPPESSIONFINDEAGE, 0);
      plc_set_member(b.NMOVESTATE, kDone);
      break;
    default:
      plc_set_member(b.NMOVESTATE, kIdle);
      break;
  }

  after_states(
      data__, b.RTRIGCAL, b.RTRIGPAUSE,
      [data__](bool on) {
        if (on) PSET(G_FZFOLLOWHEIGHT, PG(G_DFOLLOWHEIGHTM));
        PSET(G_BZFOLLOWEXECUTE, on);
      },
      [data__] { return PG(G_BZFOLLOWDONE) != 0; });

  findedge_run_detector(data__, border);
}
