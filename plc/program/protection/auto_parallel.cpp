// The edge points FB_AUTOPARALLE: M114 records the X/Y position of one edge crossing as point n (P
// word, 1 to 6; other values search and lift but record nothing) with the border of its Q word; M115
// publishes the six points as G_X1..G_Y6. The alignment itself is computed outside the PLC program,
// which also answers M115 (G_BAUTOFINDEDGECALCLOSE). A pause during a search stops motion, lifts Z
// and, on the next start, follows again before motion is released.
#include "plc/program/protection/find_edge_support.h"

namespace {
enum : INT { kIdle = 0, kWaitFollow = 10, kSearch = 15, kEnd = 20, kDone = 30 };
enum : INT { kNoPause = 0, kPauseStop = 10, kPauseLift = 20, kPauseWaitStart = 30, kPauseFollow = 40, kPauseRelease = 50 };
constexpr int kM114 = 14;
constexpr LREAL kFollowWaitMs = 500.0;
constexpr LREAL kMinSpeed = 5.0;
constexpr INT kMotionTypeEdgeFinding = 5;
constexpr DINT kAxisStandstill = 2;

void acknowledge_m114() {
  if (__GET_GLOBALFLAGS_M() == 0) __GET_GLOBAL_M()->ENABLE[kM114] = 0;
}

// Point n (1 to 6) := the XY position; other n record nothing.
void record_point(FB_AUTOPARALLE* data__, INT n) {
  if (n < 1 || n > kEdgePoints) return;
  plc_set_member(data__->DX[n - 1], PG(G_FICURRENTCOORDX));
  plc_set_member(data__->DY[n - 1], PG(G_FICURRENTCOORDY));
}

void publish_points(FB_AUTOPARALLE* data__) {
  const FB_AUTOPARALLE& b = *data__;
  PSET(G_X1, b.DX[0].value);
  PSET(G_X2, b.DX[1].value);
  PSET(G_X3, b.DX[2].value);
  PSET(G_X4, b.DX[3].value);
  PSET(G_X5, b.DX[4].value);
  PSET(G_X6, b.DX[5].value);
  PSET(G_Y1, b.DY[0].value);
  PSET(G_Y2, b.DY[1].value);
  PSET(G_Y3, b.DY[2].value);
  PSET(G_Y4, b.DY[3].value);
  PSET(G_Y5, b.DY[4].value);
  PSET(G_Y6, b.DY[5].value);
}

void run_pause(FB_AUTOPARALLE* data__) {
  FB_AUTOPARALLE& b = *data__;
  switch (b.NPLCPAUSESTATE.value) {
    case kPauseStop:
      PSET(G_BOCNCMOVEDISABLE, 1);
      PSET(G_BZLIFTINGEXECUTE, 0);
      PSET(G_BZLIFTINGDONE, 0);
      PSET(G_BZFOLLOWEXECUTE, 0);
      if (protection_axis_z().NCTOPLC.AXISSTATE == kAxisStandstill) plc_set_member(b.NPLCPAUSESTATE, kPauseLift);
      break;
    case kPauseLift:
      PSET(G_BZLIFTINGEXECUTE, 1);
      if (PG(G_BZLIFTINGDONE)) {
        PSET(G_BZLIFTINGEXECUTE, 0);
        plc_set_member(b.NPLCPAUSESTATE, kPauseWaitStart);
      }
      break;
    case kPauseWaitStart:
      if (b.BCURSTATE.value) {
        PSET(G_FZFOLLOWHEIGHT, PG(G_DFOLLOWHEIGHTM));
        PSET(G_BZFOLLOWEXECUTE, 1);
        plc_set_member(b.NPLCPAUSESTATE, kPauseFollow);
      }
      break;
    case kPauseFollow:
      if (PG(G_BZFOLLOWDONE)) {
        PSET(G_BZFOLLOWEXECUTE, 0);
        plc_set_member(b.NPLCPAUSESTATE, kPauseRelease);
      }
      break;
    case kPauseRelease:
      PSET(G_BOCNCMOVEDISABLE, 0);
      plc_set_member(b.NPLCPAUSESTATE, kNoPause);
      break;
    default:
      break;
  }
}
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

  if (PG(G_BPLCRESETBUFFER)) {
    PSET(G_BAUTOFINDEDGEENABLE, 0);
    PSET(G_BAUTOFINDEDGECALENABLE, 0);
    PSET(G_BAUTOFINDEDGECALCLOSE, 0);
    plc_set_member(b.NMOVESTATE, kIdle);
    plc_set_member(b.NPLCPAUSESTATE, kNoPause);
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

  if (plc_rtrig(b.RTRIGCAL, PG(G_BAUTOFINDEDGECALENABLE) != 0)) {
    publish_points(data__);
    plc_set_member(b.NMOVESTATE, kIdle);
    PSET(G_BAUTOFINDEDGEENABLE, 0);
    PSET(G_BZFOLLOWCLOSE, 0);
  }

  PSET(G_BOAUTOFINDXSTARTPOS, PG(G_BAUTOFINDXSTARTPOS));
  PSET(G_BOAUTOFINDYSTARTPOS, PG(G_BAUTOFINDYSTARTPOS));

  const bool pause = PG(G_BPLCPAUSEBUFFER) != 0;
  if (plc_rtrig(b.RTRIGPAUSE, pause) && PG(G_BFINDEDEGESTATUSFB) && PG(G_NIMOTIONTYPE) == kMotionTypeEdgeFinding &&
      b.NMOVESTATE.value == kSearch)
    plc_set_member(b.NPLCPAUSESTATE, kPauseStop);
  run_pause(data__);

  if (PG(G_BPLCSTARTBUFFER)) plc_set_member(b.BCURSTATE, 1);
  if (pause) plc_set_member(b.BCURSTATE, 0);

  findedge_run_detector(data__, border);
}
