// Zone dust extraction: the zone under the head, the valve and blower requests, their off-delays.
#include "plc/program/auxiliary/dust_extraction.h"

#include <cstring>
#include <initializer_list>

#include "plc/interface/iec_std_functions.h"
#include "plc/program/machine/block_frame.h"

namespace {

// Turns the head position into valve and blower outputs for two dust blocks, one with a blower per
// column and one with two blowers. Both take the manual command first, then move NDUSTSTATE from
// idle through extraction, end delay and purge back to idle, then find the zone under the head and
// its neighbour on each axis. Only the extracting state sets new requests from the zones; during
// the end delay the last ones stand. The outputs are not driven by the requests directly but
// through off-delay blocks, which have to be called in every scan so that their times run out.
constexpr INT DUST_IDLE = 0;
constexpr INT DUST_EXTRACTING = 10;
constexpr INT DUST_END_DELAY = 20;
constexpr INT DUST_PURGE = 30;
constexpr TIME END_DELAY = {10, 0};
// The limits are the edges of the zones, so 16 zones need 17.
constexpr int LIMITS = PLC_DUST_ZONES + 1;

#define VALVE(n) PLC_GLOBAL_ACCESS(G_BODUSTCLEAN##n)
// Index n - 1 holds valve n, the same numbering as the requests and the off-delay blocks; another
// order would open the wrong valve.
const PlcGlobal<BOOL> kValves[PLC_DUST_VALVES] = {
    VALVE(1),  VALVE(2),  VALVE(3),  VALVE(4),  VALVE(5),  VALVE(6),  VALVE(7),  VALVE(8),
    VALVE(9),  VALVE(10), VALVE(11), VALVE(12), VALVE(13), VALVE(14), VALVE(15), VALVE(16),
    VALVE(17), VALVE(18), VALVE(19), VALVE(20), VALVE(21), VALVE(22), VALVE(23), VALVE(24),
    VALVE(25), VALVE(26), VALVE(27), VALVE(28), VALVE(29), VALVE(30), VALVE(31), VALVE(32)};
#undef VALVE
#define BLOWER(n) PLC_GLOBAL_ACCESS(G_BOBLOWER##n)
const PlcGlobal<BOOL> kBlowers[PLC_DUST_BLOWERS] = {
    BLOWER(1), BLOWER(2),  BLOWER(3),  BLOWER(4),  BLOWER(5),  BLOWER(6),  BLOWER(7),  BLOWER(8),
    BLOWER(9), BLOWER(10), BLOWER(11), BLOWER(12), BLOWER(13), BLOWER(14), BLOWER(15), BLOWER(16)};
#undef BLOWER

// The zone limits of STATUSFB at byte `offset`.
void read_limits(const IecRef<HMIARR>& statusfb, uint32_t offset, LREAL (&limits)[LIMITS]) {
  // The copy always takes all 17 limits, whatever zone count is in use, so a lookup may read
  // limits[count] even for 16 zones.
  std::memcpy(limits, reinterpret_cast<const uint8_t*>(statusfb.value.get()) + offset, sizeof limits);
}
// Element `index` of the limits at `offset` := 0.0, for an index 0 to 16 only.
void clear_limit(const IecRef<HMIARR>& statusfb, uint32_t offset, INT index) {
  // With 16 zones the callers ask for index 17, which is passed over here.
  if (index < 0 || index > PLC_DUST_ZONES || !plc_ref_writable(statusfb, __GET_GLOBALFLAGS_STATUSFB())) return;
  const LREAL zero = 0.0;
  std::memcpy(reinterpret_cast<uint8_t*>(statusfb.value.get()) + offset + index * sizeof(LREAL), &zero, sizeof zero);
}

// A zone count as the zone lookups use it: at most 16; 0 (nothing) below 1.
INT usable_zones(INT count) { return count < 1 ? INT{0} : count > PLC_DUST_ZONES ? INT{PLC_DUST_ZONES} : count; }

// The upper bound is tested first, so a count of 0 turns a zone of 0 or more into 0, which stands
// for no zone. With a count of 5, zone 6 becomes 5 and zone 0 becomes 1.
INT clamp_zone(INT zone, INT count) { return zone >= count ? count : zone < 1 ? INT{1} : zone; }

// Request entry n (1 to 40) of a request array.
void request(__IEC_BOOL_t (&requests)[PLC_DUST_REQUESTS], INT n, bool on) {
  // Numbers outside the array are dropped silently. The callers rely on this for zones that are
  // still 0 and for cells beyond 40.
  if (n >= 1 && n <= PLC_DUST_REQUESTS) plc_set_member(requests[n - 1], on);
}

// The manual valve command: taken on its rising edge while no extraction is requested.
template <class B>
void manual_command(B* data__) {
  if (!PLC_GLOBAL(G_BMANNUALDUST)) return;
  // The trigger is called first and uses up the edge even while extraction is requested. A command
  // that came in such a scan is not made up for later; BMANUALDUST has to fall and rise again.
  if (plc_rtrig(data__->R_TRIGGER, data__->BMANUALDUST.value) && !PLC_GLOBAL(G_BDUSTENABLE)) {
    // NINDEX counts valves from 1, and BMANUALDUSTENABLE chooses whether the valve is opened or
    // closed.
    request(data__->BDUSTCLEAN, data__->NINDEX.value, data__->BMANUALDUSTENABLE.value);
    // Clearing the command marks it as taken and lets the next one make a new edge.
    plc_set_member(data__->BMANUALDUST, 0);
  }
  // Manual operation ends a running extraction, but start_and_end runs next and may set the
  // extracting state again. The bodies therefore test G_BMANNUALDUST once more before they replace
  // the valve requests.
  plc_set_member(data__->NDUSTSTATE, DUST_IDLE);
}

// Start and end of the extraction.
template <class B>
void start_and_end(B* data__) {
  // This branch goes by level: extraction runs in every scan in which both conditions hold,
  // without a request. It does not call the triggers, so they keep the request value they saw
  // last.
  if (!PLC_GLOBAL(G_BONLYCUTDUST) && PLC_GLOBAL(G_BXYHOMEDONE)) {
    plc_set_member(data__->NDUSTSTATE, DUST_EXTRACTING);
  } else if (PLC_GLOBAL(G_DCURMODE) == PLC_DUST_MANUAL_MODE && !PLC_GLOBAL(G_BDRYRUNENABLE)) {
    const bool requested = PLC_GLOBAL(G_BDUSTENABLE);
    // Both triggers are called before either result is used, so both memories follow the request
    // in the same scan.
    const bool rose = plc_rtrig(data__->R_TRIGGER2, requested);
    const bool fell = plc_ftrig(data__->F_TRIGGER, requested);
    if (rose) {
      plc_set_member(data__->NDUSTSTATE, DUST_EXTRACTING);
    } else if (fell) {
      // An earlier end delay may have been cut short by a new request; the reset gives this one
      // its full 10 s.
      plc_ton_reset(data__->DELAY);
      plc_set_member(data__->NDUSTSTATE, DUST_END_DELAY);
    }
  }
}

// The end delay (10 s, then the purge from the next scan) and the purge scan, which drops the valve
// requests of the cells and ends in idle. Returns the state the scan found.
template <class B>
INT end_delay_and_purge(B* data__, INT cells) {
  // The state is read once, so a delay that ends in this scan does not purge before the next one.
  const INT state = data__->NDUSTSTATE.value;
  if (state == DUST_END_DELAY && plc_ton(data__->DELAY, true, END_DELAY)) {
    plc_ton_reset(data__->DELAY);
    plc_set_member(data__->NDUSTSTATE, DUST_PURGE);
  } else if (state == DUST_PURGE) {
    // Only the requests of the configured cells are dropped; the valves still close through their
    // off-delays.
    for (INT k = 1; k <= cells; ++k) request(data__->BDUSTCLEAN, k, false);
    plc_set_member(data__->NDUSTSTATE, DUST_IDLE);
  }
  // In the purge scan the member is already idle, so the returned value is the caller's only sign
  // that the purge took place.
  return state;
}

// An output through its off-delay block: on one call after its request, off `off_delay` s after it.
bool delayed(FB_TRIGGER_RANDF& f, bool requested, LREAL off_delay) {
  // The block keeps its timing between calls, so each output needs its own block and a call in
  // every scan, also while nothing is requested.
  plc_set_member(f.TRIGVAR, requested);
  plc_set_member(f.R_TMIE, 0.0);
  plc_set_member(f.F_TMIE, off_delay);
  FB_TRIGGER_RANDF_body__(&f);
  return f.R_OUT.value != 0;
}

}  // namespace

// Finds the zone that holds p and the second zone to open near a border; limits must have count +
// 1 entries in rising order. With limits 0, 500, 1000, 1500 and h = 50, p = 700 gives zone 2 and
// neighbour 2, p = 520 gives 2 and 1, and p = 960 gives 2 and 3. Near the outer limits the
// neighbour may come out as 0 or count + 1, so the callers clamp it.
DustZones dust_zones(const LREAL* limits, INT count, LREAL p, LREAL h, DustZones previous) {
  // The previous result stays if the count is below 1 or if no interval holds p, as with a NaN
  // position.
  DustZones z = previous;
  if (count < 1) return z;
  for (INT i = 0; i < count; ++i) {
    // A zone includes its lower limit and excludes its upper one, so p = 500 belongs to zone 2
    // alone.
    if (!(limits[i] <= p && p < limits[i + 1])) continue;
    z.zone = static_cast<INT>(i + 1);
    // The lower border is tested first, so in a zone narrower than twice h the lower neighbour
    // wins where the borders overlap.
    if (p < limits[i] + h) {
      z.neighbour = i;
    } else if (p >= limits[i + 1] - h) {
      z.neighbour = static_cast<INT>(i + 2);
    } else {
      z.neighbour = static_cast<INT>(i + 1);
    }
  }
  // A head on or outside the outer limits is held in the end zone, with no second zone.
  if (p <= limits[0]) {
    z = {1, 1};
  } else if (p >= limits[count]) {
    z = {count, count};
  }
  return z;
}

// --- FB_NEWDUSTCNOTROL ---

void FB_NEWDUSTCNOTROL_init__(FB_NEWDUSTCNOTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  for (__IEC_BOOL_t& b : data__->BDUSTCLEAN) plc_init_member(b, 0, retain);
  for (__IEC_BOOL_t& b : data__->BDUSTCLEANBLOWER) plc_init_member(b, 0, retain);
  plc_init_member(data__->NDUSTROWSNUM, 0, retain);
  plc_init_member(data__->NDUSTCOLUMNSNUM, 0, retain);
  plc_init_member(data__->DCURRENTCOORDX, 0.0, retain);
  plc_init_member(data__->DCURRENTCOORDY, 0.0, retain);
  plc_init_member(data__->DDUSTPUBLICLENGTH_X, 0.0, retain);
  plc_init_member(data__->DDUSTPUBLICLENGTH_Y, 0.0, retain);
  plc_init_member(data__->UNOWCOORIDB1, 0, retain);
  plc_init_member(data__->UNOWCOORIDB2, 0, retain);
  plc_init_member(data__->UNOWCOORIDA1, 0, retain);
  plc_init_member(data__->UNOWCOORIDA2, 0, retain);
  plc_init_member(data__->NCLOSEDUSTNUM1, 0, retain);
  plc_init_member(data__->NCLOSEDUSTNUM2, 0, retain);
  // Starts at the number of valves, unlike the zone members around it, which start at 0.
  plc_init_member(data__->NCLOSEDUSTNUM, PLC_DUST_VALVES, retain);
  plc_init_member(data__->NDET, 0, retain);
  plc_init_member(data__->NDUSTSTATE, DUST_IDLE, retain);
  TON_init__(&data__->DELAY, retain);
  R_TRIG_init__(&data__->R_TRIGGER, retain);
  R_TRIG_init__(&data__->R_TRIGGER2, retain);
  F_TRIG_init__(&data__->F_TRIGGER, retain);
  plc_init_member(data__->BMANUALDUST, 0, retain);
  plc_init_member(data__->BMANUALDUSTENABLE, 0, retain);
  // Valves are numbered from 1, so the default command addresses the first one.
  plc_init_member(data__->NINDEX, 1, retain);
  for (FB_TRIGGER_RANDF& f : data__->DUSTDELAY) FB_TRIGGER_RANDF_init__(&f, retain);
  for (FB_TRIGGER_RANDF& f : data__->DUSTDELAYBLOWER) FB_TRIGGER_RANDF_init__(&f, retain);
  PLC_BIND_GLOBAL(G_BDUSTOUTPUTENABLE, retain);
  PLC_BIND_GLOBAL(G_BDUSTENABLE, retain);
  PLC_BIND_GLOBAL(G_BONLYCUTDUST, retain);
  PLC_BIND_GLOBAL(G_BXYHOMEDONE, retain);
  PLC_BIND_GLOBAL(G_BMANNUALDUST, retain);
  PLC_BIND_GLOBAL(G_BDUSTTYPE, retain);
  PLC_BIND_GLOBAL(G_DDUSTSEGMENT, retain);
  PLC_BIND_GLOBAL(G_DDUSTCOLUMNSNUM, retain);
  PLC_BIND_GLOBAL(G_DDUSTPUBLICLENGTH1, retain);
  PLC_BIND_GLOBAL(G_DDUSTPUBLICLENGTH2, retain);
  PLC_BIND_GLOBAL(G_DDUSTDELAYTIME, retain);
  PLC_BIND_GLOBAL(G_DCURMODE, retain);
  PLC_BIND_GLOBAL(G_BDRYRUNENABLE, retain);
  PLC_BIND_GLOBAL(G_FICURRENTCOORDX, retain);
  PLC_BIND_GLOBAL(G_FICURRENTCOORDY, retain);
  PLC_BIND_GLOBAL(G_NMACHINETYPE, retain);
  PLC_BIND_GLOBAL(G_BFLYCUTSLAVEAXISOPEN, retain);
  PLC_BIND_GLOBAL(G_DFLYCUTSLAVECOORD, retain);
  PLC_BIND_GLOBAL(STATUSFB, retain);
  for (int n = 0; n < PLC_DUST_VALVES; ++n) plc_bind_ref(data__->G_BODUSTCLEAN[n], kValves[n], retain);
  for (int n = 0; n < PLC_DUST_BLOWERS; ++n) plc_bind_ref(data__->G_BOBLOWER[n], kBlowers[n], retain);
}

void FB_NEWDUSTCNOTROL_body__(FB_NEWDUSTCNOTROL* data__) {
  if (!plc_block_runs(data__)) return;
  // The manual command sets the state to idle, so it has to run before start_and_end; in the
  // reverse order it would undo a start made in the same scan.
  manual_command(data__);
  start_and_end(data__);

  plc_set_member(data__->DCURRENTCOORDX, PLC_GLOBAL(G_FICURRENTCOORDX));
  // On machine type 1 with the slave axis open, the rows follow the slave's coordinate instead of
  // the main Y position.
  const bool fly_cut_slave = PLC_GLOBAL(G_NMACHINETYPE) == 1 && PLC_GLOBAL(G_BFLYCUTSLAVEAXISOPEN);
  plc_set_member(data__->DCURRENTCOORDY, fly_cut_slave ? PLC_GLOBAL(G_DFLYCUTSLAVECOORD) : PLC_GLOBAL(G_FICURRENTCOORDY));

  plc_set_member(data__->NDUSTROWSNUM, LREAL_TO_INT(1, nullptr, PLC_GLOBAL(G_DDUSTSEGMENT)));
  plc_set_member(data__->NDUSTCOLUMNSNUM, LREAL_TO_INT(1, nullptr, PLC_GLOBAL(G_DDUSTCOLUMNSNUM)));
  // The entry after the last limit in use is zeroed: 5 rows use limits 0 to 5, so entry 6 is
  // cleared. The raw count is used here, and clear_limit drops an index out of range. It has to
  // happen before the limits are read below.
  clear_limit(data__->STATUSFB, PLC_HMIARR_DUSTCLEAN_Y, static_cast<INT>(data__->NDUSTROWSNUM.value + 1));
  clear_limit(data__->STATUSFB, PLC_HMIARR_DUSTCLEAN_X, static_cast<INT>(data__->NDUSTCOLUMNSNUM.value + 1));
  const INT rows = usable_zones(data__->NDUSTROWSNUM.value);
  const INT columns = usable_zones(data__->NDUSTCOLUMNSNUM.value);
  // The shared width lies half on each side of a limit: 100.0 opens both zones from 50 before the
  // border to 50 after it.
  plc_set_member(data__->DDUSTPUBLICLENGTH_X, PLC_GLOBAL(G_DDUSTPUBLICLENGTH1) / 2);
  plc_set_member(data__->DDUSTPUBLICLENGTH_Y, PLC_GLOBAL(G_DDUSTPUBLICLENGTH2) / 2);

  // One buffer serves both axes, so the X lookup has to be finished before the Y limits are read
  // into it.
  LREAL limits[LIMITS];
  read_limits(data__->STATUSFB, PLC_HMIARR_DUSTCLEAN_X, limits);
  // In this block b is the column, found from X, and a is the row, found from Y. The members of
  // the last scan serve as the fallback result.
  const DustZones b = dust_zones(limits, columns, data__->DCURRENTCOORDX.value, data__->DDUSTPUBLICLENGTH_X.value,
                                 {data__->UNOWCOORIDB1.value, data__->UNOWCOORIDB2.value});
  read_limits(data__->STATUSFB, PLC_HMIARR_DUSTCLEAN_Y, limits);
  const DustZones a = dust_zones(limits, rows, data__->DCURRENTCOORDY.value, data__->DDUSTPUBLICLENGTH_Y.value,
                                 {data__->UNOWCOORIDA1.value, data__->UNOWCOORIDA2.value});
  // After clamping, the zones lie in 1 to the count, which keeps the cell numbers below within the
  // grid.
  plc_set_member(data__->UNOWCOORIDB1, clamp_zone(b.zone, columns));
  plc_set_member(data__->UNOWCOORIDB2, clamp_zone(b.neighbour, columns));
  plc_set_member(data__->UNOWCOORIDA1, clamp_zone(a.zone, rows));
  plc_set_member(data__->UNOWCOORIDA2, clamp_zone(a.neighbour, rows));

  // The requests exist for 40 cells; a zone count below 1 has none.
  const INT cells = static_cast<INT>(rows * columns > PLC_DUST_REQUESTS ? PLC_DUST_REQUESTS : rows * columns);
  const INT state = end_delay_and_purge(data__, cells);
  // The state found by the call decides here, because NDUSTSTATE has already gone back to idle.
  if (state == DUST_PURGE)
    for (INT k = 1; k <= cells; ++k) request(data__->BDUSTCLEANBLOWER, k, true);
  if (state == DUST_EXTRACTING && !PLC_GLOBAL(G_BMANNUALDUST)) {
    // The old requests are dropped before the new ones are set, so a zone the head has left closes
    // when its off-delay ends. Manual operation skips this part and keeps the valve set by hand.
    for (INT k = 1; k <= cells; ++k) {
      request(data__->BDUSTCLEAN, k, false);
      request(data__->BDUSTCLEANBLOWER, k, false);
    }
    const INT a1 = data__->UNOWCOORIDA1.value, a2 = data__->UNOWCOORIDA2.value;
    const INT b1 = data__->UNOWCOORIDB1.value, b2 = data__->UNOWCOORIDB2.value;
    const INT type = PLC_GLOBAL(G_BDUSTTYPE);
    // Type 0 has one valve per cell, type 1 one valve per row and one blower per column. Another
    // type leaves everything off while extracting.
    if (type == 0 && cells > 0) {
      // Cells are numbered row by row: with 8 columns, row 2 and column 3 give (2 - 1) * 8 + 3 =
      // 11. Away from the borders the four numbers are the same cell and the repeated request
      // changes nothing; near a corner up to four valves open.
      for (INT cell : {(a1 - 1) * columns + b2, (a1 - 1) * columns + b1, (a2 - 1) * columns + b2, (a2 - 1) * columns + b1})
        request(data__->BDUSTCLEAN, cell, true);
    } else if (type == 1 && cells > 0) {
      request(data__->BDUSTCLEAN, a1, true);
      request(data__->BDUSTCLEAN, a2, true);
      // The column zones select blowers here, so one valve row and one blower column together
      // cover the spot under the head.
      request(data__->BDUSTCLEANBLOWER, b1, true);
      request(data__->BDUSTCLEANBLOWER, b2, true);
    }
  }

  const LREAL off_delay = PLC_GLOBAL(G_DDUSTDELAYTIME);
  // The outputs are written in every state, idle included, because the off-delays still have to
  // run out after the requests are gone. With a delay of 0.2 a valve stays open 0.2 s after the
  // head has left its zone.
  for (int n = 0; n < PLC_DUST_VALVES; ++n)
    plc_write(data__->G_BODUSTCLEAN[n], kValves[n],
              BOOL(delayed(data__->DUSTDELAY[n], data__->BDUSTCLEAN[n].value, off_delay)));
  for (int n = 0; n < PLC_DUST_BLOWERS; ++n)
    plc_write(data__->G_BOBLOWER[n], kBlowers[n],
              BOOL(delayed(data__->DUSTDELAYBLOWER[n], data__->BDUSTCLEANBLOWER[n].value, off_delay)));
}

// --- FB_DUSTCNOTROL ---

void FB_DUSTCNOTROL_init__(FB_DUSTCNOTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  for (__IEC_BOOL_t& b : data__->BDUSTCLEAN) plc_init_member(b, 0, retain);
  plc_init_member(data__->BBLOWER, 0, retain);
  plc_init_member(data__->UNOWCOORIDA1, 0, retain);
  plc_init_member(data__->UNOWCOORIDA2, 0, retain);
  plc_init_member(data__->UNOWCOORIDB1, 0, retain);
  plc_init_member(data__->UNOWCOORIDB2, 0, retain);
  plc_init_member(data__->NDUSTSTATE, DUST_IDLE, retain);
  plc_init_member(data__->BOUTPUTSOFF, 0, retain);
  TON_init__(&data__->DELAY, retain);
  R_TRIG_init__(&data__->R_TRIGGER, retain);
  R_TRIG_init__(&data__->R_TRIGGER2, retain);
  F_TRIG_init__(&data__->F_TRIGGER, retain);
  plc_init_member(data__->BMANUALDUST, 0, retain);
  plc_init_member(data__->BMANUALDUSTENABLE, 0, retain);
  plc_init_member(data__->NINDEX, 1, retain);
  for (FB_TRIGGER_RANDF& f : data__->DUSTDELAY) FB_TRIGGER_RANDF_init__(&f, retain);
  FB_TRIGGER_RANDF_init__(&data__->DUSTDELAYBLOWER, retain);
  PLC_BIND_GLOBAL(G_BDUSTOUTPUTENABLE, retain);
  PLC_BIND_GLOBAL(G_BDUSTENABLE, retain);
  PLC_BIND_GLOBAL(G_BONLYCUTDUST, retain);
  PLC_BIND_GLOBAL(G_BXYHOMEDONE, retain);
  PLC_BIND_GLOBAL(G_BMANNUALDUST, retain);
  PLC_BIND_GLOBAL(G_BCUSTOMDUSTCLEAN, retain);
  PLC_BIND_GLOBAL(G_NDUSTREMOVALAXIS, retain);
  PLC_BIND_GLOBAL(G_BDOUBLEROWDUSTREMOVAL, retain);
  PLC_BIND_GLOBAL(G_BDUSTBLOWER1ENABLE, retain);
  PLC_BIND_GLOBAL(G_BDUSTBLOWER2ENABLE, retain);
  PLC_BIND_GLOBAL(G_DDUSTBEGINPOS1, retain);
  PLC_BIND_GLOBAL(G_DDUSTENDPOS1, retain);
  PLC_BIND_GLOBAL(G_DDUSTBEGINPOS2, retain);
  PLC_BIND_GLOBAL(G_DDUSTENDPOS2, retain);
  PLC_BIND_GLOBAL(G_DDUSTSEGMENT, retain);
  PLC_BIND_GLOBAL(G_DDUSTCOLUMNSNUM, retain);
  PLC_BIND_GLOBAL(G_DDUSTPUBLICLENGTH1, retain);
  PLC_BIND_GLOBAL(G_DDUSTPUBLICLENGTH2, retain);
  PLC_BIND_GLOBAL(G_DDUSTDELAYTIME, retain);
  PLC_BIND_GLOBAL(G_DCURMODE, retain);
  PLC_BIND_GLOBAL(G_BDRYRUNENABLE, retain);
  PLC_BIND_GLOBAL(G_FICURRENTCOORDX, retain);
  PLC_BIND_GLOBAL(G_FICURRENTCOORDY, retain);
  PLC_BIND_GLOBAL(STATUSFB, retain);
  for (int n = 0; n < PLC_DUST_VALVES; ++n) plc_bind_ref(data__->G_BODUSTCLEAN[n], kValves[n], retain);
  PLC_BIND_GLOBAL(G_BOBLOWER1, retain);
  PLC_BIND_GLOBAL(G_BOBLOWER2, retain);
}

namespace {

// Equal zones: the zone of p with half the border added and subtracted, numbered from 1.
DustZones equal_zones(LREAL p, LREAL begin, LREAL end, LREAL count, LREAL border) {
  // The length comes from the configured count as it stands, while the callers clamp the result to
  // the usable count.
  const LREAL length = (end - begin) / count;
  // With zones of 500 from 0 and a border of 100, p = 480 gives 530 / 500 + 1 = 2.06 and 430 / 500
  // + 1 = 1.86, so zones 2 and 1. At p = 700 both values truncate to 2. The first number is
  // therefore the higher zone near a border and not always the one that holds p; the callers open
  // both, so the order does not matter.
  return {TRUNC__INT__LREAL(1, nullptr, (p - begin + border / 2) / length + 1),
          TRUNC__INT__LREAL(1, nullptr, (p - begin - border / 2) / length + 1)};
}

}  // namespace

void FB_DUSTCNOTROL_body__(FB_DUSTCNOTROL* data__) {
  if (!plc_block_runs(data__)) return;
  // With the outputs disabled the body ends here, so the state, the triggers and the delays stand
  // still until it is enabled again.
  if (!PLC_GLOBAL(G_BDUSTOUTPUTENABLE)) {
    // The outputs are switched off once per disable. After that this block no longer writes them,
    // which leaves them free for other writers.
    if (!data__->BOUTPUTSOFF.value) {
      for (int n = 0; n < PLC_DUST_VALVES; ++n) plc_write(data__->G_BODUSTCLEAN[n], kValves[n], BOOL{0});
      PLC_WRITE_GLOBAL(G_BOBLOWER1, 0);
      PLC_WRITE_GLOBAL(G_BOBLOWER2, 0);
      plc_set_member(data__->BOUTPUTSOFF, 1);
    }
    return;
  }
  // Cleared in every enabled scan, so that the next disable switches the outputs off again.
  plc_set_member(data__->BOUTPUTSOFF, 0);
  manual_command(data__);
  start_and_end(data__);

  // The counts are limited for the cell numbers and the clamping; the equal-zone branch below
  // takes its zone length from the unlimited globals.
  const INT rows = usable_zones(LREAL_TO_INT(1, nullptr, PLC_GLOBAL(G_DDUSTSEGMENT)));
  const INT columns = usable_zones(LREAL_TO_INT(1, nullptr, PLC_GLOBAL(G_DDUSTCOLUMNSNUM)));
  const INT axis = PLC_GLOBAL(G_NDUSTREMOVALAXIS);
  // For any other axis value the zones of the last lookup stay. Before the first lookup they are
  // 0, and request drops the numbers that result.
  if (axis == 0 || axis == 1) {
    // Axis 0: the rows along X, the columns along Y; axis 1 the reverse.
    const LREAL x = PLC_GLOBAL(G_FICURRENTCOORDX), y = PLC_GLOBAL(G_FICURRENTCOORDY);
    const LREAL row_p = axis == 0 ? x : y, column_p = axis == 0 ? y : x;
    const LREAL row_border = PLC_GLOBAL(G_DDUSTPUBLICLENGTH1), column_border = PLC_GLOBAL(G_DDUSTPUBLICLENGTH2);
    DustZones a, b;
    // Custom zones take their edges from the HMI's limits; otherwise the range between begin and
    // end is divided into equal zones.
    if (PLC_GLOBAL(G_BCUSTOMDUSTCLEAN)) {
      LREAL limits[LIMITS];
      // The limits have to come from the same axis as the position: rows use the X limits for axis
      // 0 and the Y limits for axis 1, and the columns use the other set.
      read_limits(data__->STATUSFB, axis == 0 ? PLC_HMIARR_DUSTCLEAN_X : PLC_HMIARR_DUSTCLEAN_Y, limits);
      a = dust_zones(limits, rows, row_p, row_border / 2, {data__->UNOWCOORIDA1.value, data__->UNOWCOORIDA2.value});
      read_limits(data__->STATUSFB, axis == 0 ? PLC_HMIARR_DUSTCLEAN_Y : PLC_HMIARR_DUSTCLEAN_X, limits);
      b = dust_zones(limits, columns, column_p, column_border / 2,
                     {data__->UNOWCOORIDB1.value, data__->UNOWCOORIDB2.value});
    } else {
      a = equal_zones(row_p, PLC_GLOBAL(G_DDUSTBEGINPOS1), PLC_GLOBAL(G_DDUSTENDPOS1), PLC_GLOBAL(G_DDUSTSEGMENT),
                      row_border);
      b = equal_zones(column_p, PLC_GLOBAL(G_DDUSTBEGINPOS2), PLC_GLOBAL(G_DDUSTENDPOS2),
                      PLC_GLOBAL(G_DDUSTCOLUMNSNUM), column_border);
    }
    // A head outside the range yields numbers below 1 or above the count, and clamping holds it in
    // the end zone.
    plc_set_member(data__->UNOWCOORIDA1, clamp_zone(a.zone, rows));
    plc_set_member(data__->UNOWCOORIDA2, clamp_zone(a.neighbour, rows));
    plc_set_member(data__->UNOWCOORIDB1, clamp_zone(b.zone, columns));
    plc_set_member(data__->UNOWCOORIDB2, clamp_zone(b.neighbour, columns));
  }

  const INT cells = static_cast<INT>(rows * columns > PLC_DUST_REQUESTS ? PLC_DUST_REQUESTS : rows * columns);
  const INT state = end_delay_and_purge(data__, cells);
  if (state == DUST_EXTRACTING && !PLC_GLOBAL(G_BMANNUALDUST) && cells > 0) {
    // All requests are dropped, not only those of the configured cells, so none is left over from
    // a larger grid.
    for (__IEC_BOOL_t& b : data__->BDUSTCLEAN) plc_set_member(b, 0);
    const INT a1 = data__->UNOWCOORIDA1.value, a2 = data__->UNOWCOORIDA2.value;
    const INT b1 = data__->UNOWCOORIDB1.value, b2 = data__->UNOWCOORIDB2.value;
    // With double rows there is a valve per cell, numbered row by row; otherwise a valve serves a
    // whole row and the column has no influence.
    if (PLC_GLOBAL(G_BDOUBLEROWDUSTREMOVAL)) {
      for (INT cell : {(a1 - 1) * columns + b2, (a1 - 1) * columns + b1, (a2 - 1) * columns + b2, (a2 - 1) * columns + b1})
        request(data__->BDUSTCLEAN, cell, true);
    } else {
      request(data__->BDUSTCLEAN, a1, true);
      request(data__->BDUSTCLEAN, a2, true);
    }
  }
  // The member is read here after the state steps, so the blower runs through extraction and the
  // 10 s end delay and loses its request in the purge scan; the off-delay then adds its time.
  plc_set_member(data__->BBLOWER, data__->NDUSTSTATE.value != DUST_IDLE);

  const LREAL off_delay = PLC_GLOBAL(G_DDUSTDELAYTIME);
  for (int n = 0; n < PLC_DUST_VALVES; ++n)
    plc_write(data__->G_BODUSTCLEAN[n], kValves[n],
              BOOL(delayed(data__->DUSTDELAY[n], data__->BDUSTCLEAN[n].value, off_delay)));
  const bool blower = delayed(data__->DUSTDELAYBLOWER, data__->BBLOWER.value, off_delay);
  const bool first = PLC_GLOBAL(G_BDUSTBLOWER1ENABLE);
  // One request serves both blowers, and at most one of them runs: the first if it is enabled,
  // otherwise the second if that one is enabled.
  PLC_WRITE_GLOBAL(G_BOBLOWER1, blower && first);
  PLC_WRITE_GLOBAL(G_BOBLOWER2, blower && !first && PLC_GLOBAL(G_BDUSTBLOWER2ENABLE));
}
