// The nozzle-change test FB_NOZZLEREPLACETEST (nozzle_replace_test.h).
#include "plc/program/zaxis/nozzle_replace_test.h"

#include "plc/program/scan_helpers.h"
#include "plc/program/zaxis/z_sensor_checks.h"

namespace {
enum : INT { kIdle = 0, kNozzleOff = 20, kContact = 30, kCheck = 40 };
constexpr UDINT kOffExcess = 10000;
constexpr UDINT kAlarmExcess = 1000;
constexpr LREAL kStandstillXYSpeed = 0.01;
}  // namespace

void FB_NOZZLEREPLACETEST_init__(FB_NOZZLEREPLACETEST* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NOZZLEREPLACESTATE, kIdle, retain);
  TON_init__(&data__->TONNOZZLE1, retain);
  TON_init__(&data__->TONNOZZLE2, retain);
  TON_init__(&data__->TONNOZZLE3, retain);
  PLC_BIND_GLOBAL(G_NIZSENSORVALUE, retain);
  PLC_BIND_GLOBAL(G_NZENDSENSOR, retain);
  PLC_BIND_GLOBAL(G_FZVELOCITYFB, retain);
  PLC_BIND_GLOBAL(G_FIXYCURRENTSPEED, retain);
  PLC_BIND_GLOBAL(G_BTOUCHPANEL, retain);
  PLC_BIND_GLOBAL(G_BNOZZLEREPLACEALARM, retain);
}

// Arming comes first, then the time limit, then one state step, so a test armed in this scan can
// already move on to contact, and one that timed out does no check.
void FB_NOZZLEREPLACETEST_body__(FB_NOZZLEREPLACETEST* data__) {
  if (!plc_block_runs(data__)) return;
  FB_NOZZLEREPLACETEST& b = *data__;
  const UDINT reading = PLC_GLOBAL(G_NIZSENSORVALUE);
  const UDINT end = PLC_GLOBAL(G_NZENDSENSOR);

  // The end value plus the margin saturates: an end value near the top of the range never wraps
  // round into a false alarm.
  const bool off = plc_ton(b.TONNOZZLE1, reading > zaxis_sensor_plus(end, kOffExcess), plc_s(1));
  // The 1 s covers the reading alone; standstill is looked at only in the scan that arms.
  if (off && PLC_GLOBAL(G_FZVELOCITYFB) == 0.0 && PLC_GLOBAL(G_FIXYCURRENTSPEED) <= kStandstillXYSpeed &&
      b.NOZZLEREPLACESTATE.value == kIdle) {
    // A test that timed out in the contact state can leave this timer part-run; the next one must
    // count its full 5 s.
    plc_ton_reset(b.TONNOZZLE2);
    plc_set_member(b.NOZZLEREPLACESTATE, kNozzleOff);
  }

  if (plc_ton(b.TONNOZZLE3, b.NOZZLEREPLACESTATE.value != kIdle, plc_s(100))) {
    // Arming runs before this timer in the next scan, so a reading still high could re-arm without
    // the timer seeing idle; elapsed time must not carry over.
    plc_ton_reset(b.TONNOZZLE3);
    plc_set_member(b.NOZZLEREPLACESTATE, kIdle);
  }

  switch (b.NOZZLEREPLACESTATE.value) {
    case kNozzleOff:
      if (PLC_GLOBAL(G_BTOUCHPANEL)) plc_set_member(b.NOZZLEREPLACESTATE, kContact);
      break;
    case kContact:
      // A new contact within the 5 s restarts the count.
      if (plc_ton(b.TONNOZZLE2, !PLC_GLOBAL(G_BTOUCHPANEL), plc_s(5))) {
        plc_ton_reset(b.TONNOZZLE2);
        plc_set_member(b.NOZZLEREPLACESTATE, kCheck);
      }
      break;
    case kCheck:
      // With an end value of 50000, 51000 passes and 51001 raises the alarm, which this block
      // never clears.
      if (reading > zaxis_sensor_plus(end, kAlarmExcess)) PLC_WRITE_GLOBAL(G_BNOZZLEREPLACEALARM, 1);
      plc_set_member(b.NOZZLEREPLACESTATE, kIdle);
      break;
    default:
      break;
  }
}
