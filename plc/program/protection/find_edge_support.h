// The steps the three edge-finding blocks share: the search step, the edge handling and feeding and
// running their detector. Each block has the references of FINDEDGE_COMMON_REFS and the instances of
// FINDEDGE_INSTANCES.
#pragma once

#include "plc/program/protection/find_edge.h"
#include "plc/program/protection/protection_support.h"

// The program runs (G_DCURPLCSTATE = 1.0).
template <class B>
inline bool findedge_program_running(B* data__) {
  return PG(G_DCURPLCSTATE) == 1.0;
}

// Detection on or off; while on, following may not go down after the vanished surface.
template <class B>
inline void findedge_detect(B* data__, bool on) {
  plc_set_member(data__->FINDEDGE.EXECUTE, on);
  PIN(G_ZFOLLOWIN, DISABLENEGATIVE, on);
}

// The search step: detection off at or below `min_speed` or with the program not running.
template <class B>
inline void findedge_search(B* data__, LREAL min_speed) {
  findedge_detect(data__, PG(G_FIXYCURRENTSPEEDFILTER) > min_speed && findedge_program_running(data__));
}

// The edge is found: the pulse on the output and the lift to the lift coordinate.
template <class B>
inline void findedge_handle_edge(B* data__) {
  PSET(G_BOFINDEAGE, 1);
  PSET(G_BZAXISUPLIFTM143, 1);
  PSET(G_DM143POS, PG(G_FLIFTCOORD));
}

template <class B>
inline void findedge_vibration_suppression_off(B* data__) {
  PIN(G_ZEDGEVIBRATIONSUPPRESSION, ENABLE, 0);
}

// Feeds the detector with the block's border and runs it; last in every scan of the block.
template <class B>
inline void findedge_run_detector(B* data__, LREAL border) {
  FC_FINDEDGE& f = data__->FINDEDGE;
  plc_set_member(f.FINEDGETYPE, PG(G_NFINDEAGETYPE));
  plc_set_member(f.FINEDGTONTIME, PG(G_NFINEDGTONTIME));
  plc_set_member(f.BODEREDGETIME, PG(G_DBODEREAGETIME));
  plc_set_member(f.ZAXISCAPHEIGHT, PG(G_FZAXISHEIGHT));
  plc_set_member(f.ZCOORDINATE, PG(G_FZCOORDINATE));
  plc_set_member(f.BODEREDGE, border);
  FC_FINDEDGE_body__(&f);
}

// Binds the common references and instances and initialises the detector.
#define FINDEDGE_INIT_COMMON()                        \
  FINDEDGE_INSTANCES(PROTECTION_BIND_INSTANCE)        \
  FC_FINDEDGE_init__(&data__->FINDEDGE, retain)
