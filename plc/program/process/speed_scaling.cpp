/*
 * Turns the path speed into factors for the laser output, picks the laser power of a layer and
 * delays a speed signal. The three speed blocks share one initialisation and one body and differ
 * only in the curve they pass; the body, the functions and laser_curve_factor all end in evaluate,
 * so a change there reaches all of them. FB_POWECHANGE works apart from the curves, with G_NPOWER
 * linking its two steps: choosing a power and converting it to the analog word. FB_SPEEDBUFFER
 * keeps its history in its own instance and must be called once per scan for its delay to count in
 * scans.
 */
#include "plc/program/process/speed_scaling.h"

#include <cmath>
#include <initializer_list>

#include "plc/interface/iec_block.h"
#include "plc/program/process/laser_words.h"
#include "plc/program/scan_helpers.h"

namespace {

// Borrowed pointers into a power-control record, which must outlive this struct. evaluate reads a
// to d at 0..5 and xpt and ypt at 0..6.
struct CurveFields {
  const LREAL *a, *b, *c, *d, *xpt, *ypt;
  BOOL on;
};

// The braces fill CurveFields by position and the six pointers have the same type, so a swapped
// pair would still compile.
CurveFields fields(const ST_POWER_CONTROL& p, LaserCurve curve) {
  switch (curve) {
    case LaserCurve::power:
      return {p.DPOWERA, p.DPOWERB, p.DPOWERC, p.DPOWERD, p.DPOWERXPT, p.DPOWERYPT, p.BOPENPOWERCTL};
    case LaserCurve::duty:
      return {p.DDUTYA, p.DDUTYB, p.DDUTYC, p.DDUTYD, p.DDUTYXPT, p.DDUTYYPT, p.BOPENDUTYCTL};
    case LaserCurve::frequency:
      break;
  }
  // Standing after the switch, this also serves a value that matches no case, so each path returns
  // a curve.
  return {p.DFREA, p.DFREB, p.DFREC, p.DFRED, p.DFREXPT, p.DFREYPT, p.BOPENFRECTL};
}

// One evaluation with its terms, as the blocks keep them.
struct CurvePoint {
  // Segment 5 is also the fallback when no segment encloses the speed, below the first break point
  // as well as above the last.
  INT idx = 5;
  LREAL a = 0, b = 0, c = 0, d = 0, y = 0;
  LREAL factor = 1.0;
};

CurvePoint evaluate(const CurveFields& f, LREAL x, CurveSegment pick) {
  CurvePoint p;
  // A curve that is off or a speed that is NaN returns the defaults: zero terms, idx 5 and the
  // neutral factor 1.0.
  if (!f.on || !std::isfinite(x)) return p;
  for (INT i = 0; i < 6; ++i) {
    if (f.xpt[i] <= x && x <= f.xpt[i + 1]) {
      p.idx = i;
      // The choice matters on a shared break point. With break points 0, 50 and 100 and x = 50,
      // first_match stays in segment 0 with dx = 50, while last_match goes on to segment 1 with dx
      // = 0.
      if (pick == CurveSegment::first_match) break;
    }
  }
  // The polynomial runs on the distance from the segment's start, not on x itself. With dx = 10, a
  // = 50, b = 2 and c = d = 0 the sum is 70; bounds of 50 and 65 cut it to 65, a factor of 0.65.
  const LREAL dx = x - f.xpt[p.idx];
  p.a = f.a[p.idx];
  p.b = dx * f.b[p.idx];
  p.c = dx * f.c[p.idx] * dx;
  p.d = dx * f.d[p.idx] * dx * dx;
  LREAL y = p.a + p.b + p.c + p.d;
  if (y > f.ypt[p.idx + 1]) y = f.ypt[p.idx + 1];
  else if (y < f.ypt[p.idx]) y = f.ypt[p.idx];
  p.y = y;
  const LREAL factor = y / 100.0;
  // A NaN sum passes both bound comparisons unchanged, so it is caught here; y still keeps the NaN
  // for display.
  p.factor = std::isfinite(factor) ? factor : 1.0;
  return p;
}

// Path speed in percent of the commanded speed; NaN when the commanded speed is 0.
LREAL speed_percent(LREAL actual, LREAL commanded) {
  if (commanded == 0.0) return NAN;
  return actual / commanded * 100.0;
}

// DSCALE starts at 0.0, not at the neutral 1.0, and takes a factor only once the body has run with
// EN TRUE.
void speedctl_init(FB_SPEEDCTL* data__, BOOL retain) {
  plc_init_member(data__->EN, 1, retain);
  plc_init_member(data__->ENO, 1, retain);
  plc_init_member(data__->DSCALE, 0.0, retain);
  plc_init_member(data__->BENABLE, 0, retain);
  plc_init_member(data__->NTOOLNUM, 0, retain);
  plc_init_member(data__->IDX, 0, retain);
  plc_init_member(data__->I, 0, retain);
  plc_init_member(data__->DSPEED, 0.0, retain);
  plc_init_member(data__->DXACTUAL, 0.0, retain);
  plc_init_member(data__->DVARA, 0.0, retain);
  plc_init_member(data__->DVARB, 0.0, retain);
  plc_init_member(data__->DVARC, 0.0, retain);
  plc_init_member(data__->DVARD, 0.0, retain);
  plc_init_member(data__->DY, 0.0, retain);
  PLC_BIND_GLOBAL(G_NTOOLNUM, retain);
  PLC_BIND_GLOBAL(G_TECHDATA, retain);
  PLC_BIND_GLOBAL(G_FIXYCURRENTSPEEDBUFF, retain);
  PLC_BIND_GLOBAL(G_DCURCUTCMDSPEED, retain);
}

void speedctl_body(FB_SPEEDCTL* data__, LaserCurve curve) {
  if (!plc_block_runs(data__)) return;
  INT tool = PLC_GLOBAL(G_NTOOLNUM);
  // Numbers below 1 use layer 1; a number too high is left to the lookup.
  if (tool < 1) tool = 1;
  plc_set_member(data__->NTOOLNUM, tool);
  const ST_TECHDATA* layer = plc_layer_record(*data__->G_TECHDATA.value, data__->NTOOLNUM.value);
  if (layer == nullptr) {  // no layer of that number: the output stays as it is
    plc_set_member(data__->BENABLE, 0);
    plc_set_member(data__->DSCALE, 1.0);
    return;
  }
  const CurveFields f = fields(layer->POWER_DATA, curve);
  plc_set_member(data__->BENABLE, f.on);
  // From mm/s to m/min, the unit of the commanded speed: 50 gives 3.0, which against a commanded
  // 4.0 is 75 percent.
  plc_set_member(data__->DSPEED, PLC_GLOBAL(G_FIXYCURRENTSPEEDBUFF) * 60.0 / 1000.0);
  plc_set_member(data__->DXACTUAL, speed_percent(data__->DSPEED.value, PLC_GLOBAL(G_DCURCUTCMDSPEED)));
  // Speed and percentage are already refreshed here, but IDX, the DVAR terms and DY keep the
  // values of the last evaluation.
  if (!data__->BENABLE.value) {
    plc_set_member(data__->DSCALE, 1.0);
    return;
  }
  const CurvePoint p = evaluate(f, data__->DXACTUAL.value, CurveSegment::last_match);
  // The value a full pass over the six segments ends on; evaluate's own counter is local.
  plc_set_member(data__->I, 6);
  plc_set_member(data__->IDX, p.idx);
  plc_set_member(data__->DVARA, p.a);
  plc_set_member(data__->DVARB, p.b);
  plc_set_member(data__->DVARC, p.c);
  plc_set_member(data__->DVARD, p.d);
  plc_set_member(data__->DY, p.y);
  plc_set_member(data__->DSCALE, p.factor);
}

LREAL curve_function(BOOL EN, BOOL* ENO, LREAL actual, LREAL commanded, const ST_POWER_CONTROL& curves,
                     LaserCurve curve) {
  if (ENO != nullptr) *ENO = EN;
  // This 0.0 is not the neutral factor, so a caller that multiplies by the result has to look at
  // ENO first.
  if (!EN) return 0.0;
  return laser_curve_factor(curves, curve, speed_percent(actual, commanded), CurveSegment::first_match);
}

}  // namespace

LREAL laser_curve_factor(const ST_POWER_CONTROL& curves, LaserCurve curve, LREAL x, CurveSegment pick) {
  return evaluate(fields(curves, curve), x, pick).factor;
}

LREAL FUN_DUTYSPEEDCTL(BOOL EN, BOOL* ENO, LREAL actual, LREAL commanded, const ST_POWER_CONTROL& curves) {
  return curve_function(EN, ENO, actual, commanded, curves, LaserCurve::duty);
}
LREAL FUN_FRESPEEDCTL(BOOL EN, BOOL* ENO, LREAL actual, LREAL commanded, const ST_POWER_CONTROL& curves) {
  return curve_function(EN, ENO, actual, commanded, curves, LaserCurve::frequency);
}

void FB_POWERSPEEDCTL_init__(FB_POWERSPEEDCTL* data__, BOOL retain) { speedctl_init(data__, retain); }
void FB_DUTYSPEEDCTL_init__(FB_DUTYSPEEDCTL* data__, BOOL retain) { speedctl_init(data__, retain); }
void FB_FRESPEEDCTL_init__(FB_FRESPEEDCTL* data__, BOOL retain) { speedctl_init(data__, retain); }
void FB_POWERSPEEDCTL_body__(FB_POWERSPEEDCTL* data__) { speedctl_body(data__, LaserCurve::power); }
void FB_DUTYSPEEDCTL_body__(FB_DUTYSPEEDCTL* data__) { speedctl_body(data__, LaserCurve::duty); }
void FB_FRESPEEDCTL_body__(FB_FRESPEEDCTL* data__) { speedctl_body(data__, LaserCurve::frequency); }

void FB_POWECHANGE_init__(FB_POWECHANGE* data__, BOOL retain) {
  plc_init_member(data__->EN, 1, retain);
  plc_init_member(data__->ENO, 1, retain);
  plc_init_member(data__->IDX, 0, retain);
  PLC_BIND_GLOBAL(G_BHIGHPOWERLAYERDATA, retain);
  PLC_BIND_GLOBAL(G_BM101CHANGEPOWER, retain);
  PLC_BIND_GLOBAL(G_NTOOLNUM, retain);
  PLC_BIND_GLOBAL(G_TECHDATA, retain);
  PLC_BIND_GLOBAL(G_NPOWER, retain);
  PLC_BIND_GLOBAL(G_BTOOLCHANGECHANGEPOWER, retain);
  PLC_BIND_GLOBAL(CURUSELAYEROBJ, retain);
  PLC_BIND_GLOBAL(G_NMAXPOWER, retain);
  PLC_BIND_GLOBAL(G_NMAXVOLTAGE, retain);
  PLC_BIND_GLOBAL(G_NOULASERPOWERVALUE, retain);
  PLC_BIND_GLOBAL(DPOWERSCALE, retain);
}

namespace {

// The piercing power of a standard layer by its piercing method; false leaves G_NPOWER as it is.
bool standard_layer_power(const ST_TECHDATA& r, UINT& power) {
  switch (r.NPIERCING_TYPE) {
    case 0:
      power = r.DIRECUT_CUTTING.NCUTTING_POWER;
      return true;
    case 1:
      power = r.NORMAL_CUTTING.NNORMAL_PIERCING_POWER;
      return true;
    case 2:
      power = r.PROGRESS_CUTTING.BBURSTINGHOLE_ENABLE ? r.PROGRESS_CUTTING.NBURSTINGHOLE_POWER
                                                      : r.PROGRESS_CUTTING.NMOVE_PIERCING_POWER;
      return true;
    case 3:
      // The order is the priority: with only middle and low enabled, the middle level's power is
      // taken.
      for (const ST_MULTIL_PERFORM_CUTTING* s :
           {&r.MULTIL_PIERCING_HIGH, &r.MULTIL_PIERCING_MIDDLE, &r.MULTIL_PIERCING_LOW}) {
        if (s->BPIERENABLE) {
          power = s->NMULITIL_PIERCING_POWER;
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

void FB_POWECHANGE_body__(FB_POWECHANGE* data__) {
  if (!plc_block_runs(data__)) return;

  const bool high_power = PLC_GLOBAL(G_BHIGHPOWERLAYERDATA);
  if (!high_power && PLC_GLOBAL(G_BM101CHANGEPOWER)) {
    const ST_TECHDATA* r = plc_layer_record(*data__->G_TECHDATA.value, PLC_GLOBAL(G_NTOOLNUM));
    UINT power = 0;
    if (r != nullptr && standard_layer_power(*r, power)) PLC_WRITE_GLOBAL(G_NPOWER, power);
  } else if (high_power && PLC_GLOBAL(G_BTOOLCHANGECHANGEPOWER)) {
    const ST_TECHDATAH& c = *data__->CURUSELAYEROBJ.value;
    // Stage 1 decides whether the stages count at all; with it off, later enabled stages are
    // ignored.
    if (!c.MULTIL_PIERCING_CUTTING[0].BPIERENABLE) {
      PLC_WRITE_GLOBAL(G_NPOWER,
              c.DIRECUT_CUTTING.BNOINDUCTIVEPIERENABLE ? c.DIRECUT_CUTTING.FPUNCTUREPOWER
                                                       : c.DIRECUT_CUTTING.NCUTTING_POWER);
    } else {
      // Searches downwards, so the highest enabled stage wins: with 1, 2 and 4 enabled IDX ends at
      // 4 and entry 3 is read. Stage 1 is known to be enabled, so the search finds one.
      for (INT idx = 6; idx >= 1; --idx) {
        plc_set_member(data__->IDX, idx);
        if (c.MULTIL_PIERCING_CUTTING[idx - 1].BPIERENABLE) {
          PLC_WRITE_GLOBAL(G_NPOWER, c.MULTIL_PIERCING_CUTTING[idx - 1].PIERCING_POWER);
          break;
        }
      }
    }
  }
  // The request is cleared on each run, even if no power was found or the high-power branch ran.
  // G_BTOOLCHANGECHANGEPOWER is not cleared here, so that branch repeats while it is set.
  PLC_WRITE_GLOBAL(G_BM101CHANGEPOWER, 0);

  // Recomputed on each run, with or without a request, so a changed DPOWERSCALE or maximum takes
  // effect. Rounding comes before the scale is applied.
  const LREAL analog = std::round(
      laser_power_analog(PLC_GLOBAL(G_NPOWER), PLC_GLOBAL(G_NMAXPOWER), PLC_GLOBAL(G_NMAXVOLTAGE)));
  PLC_WRITE_GLOBAL(G_NOULASERPOWERVALUE, laser_scaled_power_word(analog, PLC_GLOBAL(DPOWERSCALE)));
}

void FB_SPEEDBUFFER_init__(FB_SPEEDBUFFER* data__, BOOL retain) {
  plc_init_member(data__->EN, 1, retain);
  plc_init_member(data__->ENO, 1, retain);
  plc_init_member(data__->INVALUE, 0.0, retain);
  plc_init_member(data__->INCYCLE, 3.0, retain);
  plc_init_member(data__->HEADVALUE, 0.0, retain);
  plc_init_member(data__->OUTCYCLEVALUE, 0.0, retain);
  plc_init_member(data__->DATA, __ARRAY_OF_LREAL_30{}, retain);
  plc_init_member(data__->MAXLENGTH, 30, retain);
  // One before the first slot, so the first call stores its sample at index 0.
  plc_init_member(data__->HEADIDX, -1, retain);
  plc_init_member(data__->CYCLE1, 0, retain);
  plc_init_member(data__->CYCLE2, 0, retain);
  plc_init_member(data__->CYCLE1IDX, 0, retain);
  plc_init_member(data__->CYCLE2IDX, 0, retain);
}

void FB_SPEEDBUFFER_body__(FB_SPEEDBUFFER* data__) {
  if (!plc_block_runs(data__)) return;
  const INT length = data__->MAXLENGTH.value >= 1 && data__->MAXLENGTH.value <= 30 ? data__->MAXLENGTH.value : 30;
  INT head = static_cast<INT>((data__->HEADIDX.value + 1) % length);
  // The remainder of a negative number is negative in C++, so a HEADIDX below -1 would index
  // before the table.
  if (head < 0) head = 0;
  plc_set_member(data__->HEADIDX, head);
  // The index is read back from the member and checked again, because it addresses the table
  // directly.
  head = data__->HEADIDX.value >= 0 && data__->HEADIDX.value < length ? data__->HEADIDX.value : 0;
  if (!plc_member_kept(data__->DATA)) data__->DATA.value.table[head] = data__->INVALUE.value;

  LREAL delay = data__->INCYCLE.value;
  // The interpolation also reads the sample one scan older. At length 30 a delay of 28 reaches the
  // oldest slot; 29 would wrap round to the newest.
  const LREAL longest = length >= 2 ? length - 2 : 0;
  // Written as a negation so that NaN, which fails every comparison, becomes 0 too.
  if (!(delay >= 0.0)) delay = 0.0;
  if (delay > longest) delay = longest;
  const INT cycle1 = static_cast<INT>(delay);
  plc_set_member(data__->CYCLE1, cycle1);
  plc_set_member(data__->CYCLE2, cycle1 + 1);
  // Adding length keeps the remainder from going negative. With head 1, length 30 and a delay of
  // 2.25, idx1 is 29 and idx2 is 28.
  const INT idx1 = static_cast<INT>((head + length - cycle1) % length);
  const INT idx2 = static_cast<INT>((head + length - cycle1 - 1) % length);
  plc_set_member(data__->CYCLE1IDX, idx1);
  plc_set_member(data__->CYCLE2IDX, idx2);
  const LREAL* data = data__->DATA.value.table;
  plc_set_member(data__->HEADVALUE, data[head]);
  // The fraction weights the older sample: 40 at idx1, 44 at idx2 and a delay of 2.25 give 41.
  // Slots not yet written hold 0, so with the initial delay of 3 the first three calls return 0.
  plc_set_member(data__->OUTCYCLEVALUE, data[idx1] + (data[idx2] - data[idx1]) * (delay - cycle1));
}
