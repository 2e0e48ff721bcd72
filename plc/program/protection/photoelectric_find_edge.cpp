// The edge points from a photoelectric sensor, FB_PHOTOELECTRICITYFINDEDGE (a block type no program
// runs): M114 is answered at once and the point is recorded when the filtered sensor input sees the
// edge while the program runs faster than XY speed 5.0; then Z lifts to the lift coordinate. M115,
// the start positions and the pause sequence are those of FB_AUTOPARALLE, except that a pause
// resumes Z with an absolute move instead of following.
#include "plc/program/protection/edge_points.h"

using namespace edge_points;

void FB_PHOTOELECTRICITYFINDEDGE_init__(FB_PHOTOELECTRICITYFINDEDGE* data__, BOOL retain) {
  FB_PHOTOELECTRICITYFINDEDGE& b = *data__;
  plc_block_init_en(data__, retain);
  plc_init_member(b.NMOVESTATE, kIdle, retain);
  plc_init_member(b.NPLCPAUSESTATE, kNoPause, retain);
  plc_init_member(b.BCURSTATE, 0, retain);
  for (auto& x : b.DX) plc_init_member(x, 0.0, retain);
  for (auto& y : b.DY) plc_init_member(y, 0.0, retain);
  R_TRIG_init__(&b.RTRIGFINDEDGE, retain);
  R_TRIG_init__(&b.RTRIGCAL, retain);
  R_TRIG_init__(&b.RTRIGPAUSE, retain);
  FB_PHOTOELECTRICITYFINDEDGE_REFS(PROTECTION_BIND_REF)
  protection_bind_ncaddr();
}

void FB_PHOTOELECTRICITYFINDEDGE_body__(FB_PHOTOELECTRICITYFINDEDGE* data__) {
  if (!plc_block_runs(data__)) return;
  FB_PHOTOELECTRICITYFINDEDGE& b = *data__;

  if (PG(G_BPLCRESETBUFFER) || plc_program_stop() || plc_emergency_stop()) reset(data__);

  if (plc_rtrig(b.RTRIGFINDEDGE, PG(G_BAUTOFINDEDGEENABLE) != 0)) {
    plc_set_member(b.NMOVESTATE, kWaitFollow);
    PSET(G_BAUTOFINDEDGEENABLE, 0);
  }

  switch (b.NMOVESTATE.value) {
    case kWaitFollow:
      acknowledge_m114();
      plc_set_member(b.NMOVESTATE, kSearch);
      break;
    case kSearch:
      if (PG(G_BIPHOTOELECTRICITYFINDEDGEFILTER) && PG(G_FIXYCURRENTSPEEDFILTER) > kMinSpeed &&
          PG(G_DCURPLCSTATE) == 1.0) {
        PSET(G_BOFINDEAGE, 1);
        record_point(data__, PG(G_NAUTOFINDEDGEPOINTNUM));
        plc_set_member(b.NMOVESTATE, kEnd);
      }
      break;
    case kEnd:
      PSET(G_BOFINDEAGE, 0);
      PSET(G_BZAXISUPLIFTM143, 1);
      PSET(G_DM143POS, PG(G_FLIFTCOORD));
      plc_set_member(b.NMOVESTATE, kDone);
      break;
    default:
      plc_set_member(b.NMOVESTATE, kIdle);
      break;
  }

  after_states(
      data__, b.RTRIGCAL, b.RTRIGPAUSE, [data__](bool on) { PSET(G_BZAXISABSMOVEM, on); },
      [data__] { return PG(G_BZABSDONE) != 0; });
}
