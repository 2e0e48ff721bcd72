/*
 * Turns level changes of three bound inputs into counts held in global LREALs, and zeroes those
 * counts on request. The init function must run first, since the body works through the references
 * bound there. Each enabled body call samples the inputs, adds one per edge, then applies the PLC
 * reset and the program-start zeroing.
 */
#include "plc/program/mcode/FB_CNCMNUMBLE.h"

#include <initializer_list>

#include "plc/interface/iec_block.h"
#include "plc/program/global_refs.h"
#include "plc/runtime/plc_globals.h"

#define GET(name) plc_read(d->name)
#define SET(name, v) PLC_SET_GLOBAL(name, d->name, (v))

namespace {

constexpr int kProgramStartEntry = 2;  // M102

template <class Trig, void (*Body)(Trig*)>
bool run_detector(Trig& t, bool clk) {
  plc_set_member(t.CLK, clk);
  Body(&t);
  return t.Q.value != 0;
}
constexpr auto rising = run_detector<R_TRIG, R_TRIG_body__>;
constexpr auto falling = run_detector<F_TRIG, F_TRIG_body__>;

}  // namespace

void FB_CNCMNUMBLE_init__(FB_CNCMNUMBLE* data__, BOOL retain) {
  FB_CNCMNUMBLE* d = data__;
  plc_init_member(d->EN, 1, retain);
  plc_init_member(d->ENO, 1, retain);
  for (R_TRIG* t : {&d->R102, &d->R_M62P0, &d->R_M64P1, &d->R_M62P2, &d->R_M62P3, &d->R_M62P4, &d->R_M62P5,
                    &d->R_M62P6, &d->R_M62P7, &d->R_M62P8, &d->R_M62P9, &d->R_M62P10})
    R_TRIG_init__(t, retain);
  for (F_TRIG* t : {&d->F_M63P0, &d->F_M65P1, &d->F_M63P2, &d->F_M63P3, &d->F_M63P4, &d->F_M63P5, &d->F_M63P6,
                    &d->F_M63P7, &d->F_M63P8, &d->F_M63P9, &d->F_M63P10})
    F_TRIG_init__(t, retain);
// The same X lists declare the members, bind them here and zero them in the body, so a counter
// added to a list is handled in all three places.
#define BIND(name) plc_bind_ref(d->name, __GET_GLOBAL_##name(), retain);
  BIND(M)
  BIND(G_BPLCRESETBUFFER)
  BIND(G_BIFLYCUTOPENLIGHTM62P0)
  BIND(G_BIFLYCUTENABLEM64P1)
  BIND(G_BIMICROCONNECTOPENLIGHTM62P5)
  FB_CNCMNUMBLE_SWITCH_COUNTERS(BIND)
  BIND(NUMM102)
  BIND(NUMM103)
  FB_CNCMNUMBLE_PROGRAM_COUNTERS(BIND)
#undef BIND
}

void FB_CNCMNUMBLE_body__(FB_CNCMNUMBLE* data__) {
  FB_CNCMNUMBLE* d = data__;
  // The detectors are skipped too and keep their last sample, so an input that changed meanwhile
  // gives its edge on the next enabled call.
  if (!d->EN.value) {
    plc_set_member(d->ENO, 0);
    return;
  }
  plc_set_member(d->ENO, 1);
#define COUNT(name) SET(name, GET(name) + 1.0)
  if (rising(d->R_M62P0, GET(G_BIFLYCUTOPENLIGHTM62P0))) COUNT(M62P0NUM);
  if (falling(d->F_M63P0, GET(G_BIFLYCUTOPENLIGHTM62P0))) COUNT(M63P0NUM);
  if (rising(d->R_M64P1, GET(G_BIFLYCUTENABLEM64P1))) COUNT(M64P1NUM);
  if (falling(d->F_M65P1, GET(G_BIFLYCUTENABLEM64P1))) COUNT(M65P1NUM);
  if (rising(d->R_M62P5, GET(G_BIMICROCONNECTOPENLIGHTM62P5))) COUNT(M62P5NUM);
  if (falling(d->F_M63P5, GET(G_BIMICROCONNECTOPENLIGHTM62P5))) COUNT(M63P5NUM);
#undef COUNT
  // Program starts and ends are counted across programs, until a PLC reset.
  if (GET(G_BPLCRESETBUFFER)) {
    SET(NUMM102, 0.0);
    SET(NUMM103, 0.0);
  }
  // Placed after the counting, so an edge of the same call is cleared too: M62P0NUM goes from 4 to
  // 5, then to 0.
  if (rising(d->R102, d->M.value->ENABLE[kProgramStartEntry] != 0)) {
#define ZERO(name) SET(name, 0.0);
    FB_CNCMNUMBLE_SWITCH_COUNTERS(ZERO)
    FB_CNCMNUMBLE_PROGRAM_COUNTERS(ZERO)
#undef ZERO
  }
}
