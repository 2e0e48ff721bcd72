// What the two edge-point blocks share (FB_AUTOPARALLE with the height detector, and the type
// FB_PHOTOELECTRICITYFINDEDGE with the photoelectric sensor): the M114 acknowledgement, recording
// point n, publishing the six points on M115, the start positions and the pause sequence. Each block
// has the members NMOVESTATE, NPLCPAUSESTATE, BCURSTATE, DX, DY and the references these steps use.
#pragma once

#include "plc/program/protection/find_edge.h"
#include "plc/program/protection/protection_support.h"

namespace edge_points {

enum : INT { kIdle = 0, kWaitFollow = 10, kSearch = 15, kEnd = 20, kDone = 30 };
enum : INT {
  kNoPause = 0,
  kPauseStop = 10,
  kPauseLift = 20,
  kPauseWaitStart = 30,
  kPauseResume = 40,
  kPauseRelease = 50
};
constexpr int kM114 = 14;
constexpr LREAL kMinSpeed = 5.0;
constexpr INT kMotionTypeEdgeFinding = 5;
constexpr DINT kAxisStandstill = 2;

inline void acknowledge_m114() {
  if (__GET_GLOBALFLAGS_M() == 0) __GET_GLOBAL_M()->ENABLE[kM114] = 0;
}

// Point n (1 to 6) := the XY position; other n record nothing.
template <class B>
void record_point(B* data__, INT n) {
  if (n < 1 || n > kEdgePoints) return;
  plc_set_member(data__->DX[n - 1], PG(G_FICURRENTCOORDX));
  plc_set_member(data__->DY[n - 1], PG(G_FICURRENTCOORDY));
}

// M115: all six points, measured in this run or not.
template <class B>
void publish_points(B* data__) {
  const B& b = *data__;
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
  plc_set_member(data__->NMOVESTATE, kIdle);
  PSET(G_BAUTOFINDEDGEENABLE, 0);
  PSET(G_BZFOLLOWCLOSE, 0);
}

// The reset's part common to both: the requests, the states.
template <class B>
void reset(B* data__) {
  PSET(G_BAUTOFINDEDGEENABLE, 0);
  PSET(G_BAUTOFINDEDGECALENABLE, 0);
  PSET(G_BAUTOFINDEDGECALCLOSE, 0);
  plc_set_member(data__->NMOVESTATE, kIdle);
  plc_set_member(data__->NPLCPAUSESTATE, kNoPause);
}

// After the state machine: M115, the start positions, the pause sequence and BCURSTATE. The pause
// resumes Z on the start command through `resume` (request) and `resumed` (reply).
template <class B, class Resume, class Resumed>
void after_states(B* data__, R_TRIG& cal, R_TRIG& pause_edge, Resume resume, Resumed resumed) {
  B& b = *data__;
  if (plc_rtrig(cal, PG(G_BAUTOFINDEDGECALENABLE) != 0)) publish_points(data__);

  PSET(G_BOAUTOFINDXSTARTPOS, PG(G_BAUTOFINDXSTARTPOS));
  PSET(G_BOAUTOFINDYSTARTPOS, PG(G_BAUTOFINDYSTARTPOS));

  const bool pause = PG(G_BPLCPAUSEBUFFER) != 0;
  if (plc_rtrig(pause_edge, pause) && PG(G_BFINDEDEGESTATUSFB) && PG(G_NIMOTIONTYPE) == kMotionTypeEdgeFinding &&
      b.NMOVESTATE.value == kSearch)
    plc_set_member(b.NPLCPAUSESTATE, kPauseStop);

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
        resume(true);
        plc_set_member(b.NPLCPAUSESTATE, kPauseResume);
      }
      break;
    case kPauseResume:
      if (resumed()) {
        resume(false);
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

  if (PG(G_BPLCSTARTBUFFER)) plc_set_member(b.BCURSTATE, 1);
  if (pause) plc_set_member(b.BCURSTATE, 0);
}

}  // namespace edge_points
