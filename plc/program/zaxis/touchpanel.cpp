// Touch detection (FB_ZAXISTOUCHPANEL): a contact of the nozzle with the sheet, from whichever
// sensor the machine has, confirmed after a delay that depends on what the machine does; raises
// G_BTOUCHPANEL and the crash output to the external head.
#include <cstdint>

#include "plc/interface/iec_std_functions.h"
#include "plc/program/zaxis/z_support.h"

namespace {

constexpr INT kCapacitive = 1;
constexpr INT kExternalHead = 2;

// Pre-touch fails closed: a height or pre-touch height that is not a number counts as contact.
bool contact(FB_ZAXISTOUCHPANEL* data__) {
  const INT sensor = ZG(G_NSENSOR), type = ZG(G_BNCALCONTROLTYPE);
  return (ZG(G_BPRETOUCHENABLE) && !(ZG(G_FZAXISHEIGHT) > ZG(G_DPRETOUCHHEIGHT))) ||
         (type == 1 && ZG(G_BITOUCHPANEL) == 1 && sensor == kCapacitive) ||
         (type == 0 && ZG(G_NIZSENSORVALUE) <= ZG(G_NSENSORDOWN) && sensor == kCapacitive) ||
         (ZG(G_BIPRESTERZCRASHALARM) && sensor == kExternalHead) ||
         (type == 2 && data__->AXIS_Z.value->NCTOPLC.HEIGHTWARN != 0 && sensor == kCapacitive && ZG(G_BISCAL));
}

}  // namespace

// The confirmation delay while cutting: with vibration control on, longer by a fifth of the delay
// per level (whole ms, truncated towards zero). The level counts within the controller's levels,
// 0 to 10, and the delay saturates within 0 .. the largest DINT: a layer's level that is far out of
// range neither wraps the delay round nor stretches it into one that mutes the touch detection.
DINT zaxis_touch_cutting_delay(DINT delay_ms, LREAL vibration_on, LREAL level) {
  if (vibration_on != 1.0) return delay_ms;
  constexpr DINT kTopLevel = 10;
  const DINT raw = LREAL_TO_DINT(1, nullptr, level);
  const int64_t lvl = raw < 0 ? 0 : (raw > kTopLevel ? kTopLevel : raw);
  const int64_t d = lvl * delay_ms / 5 + delay_ms;
  return static_cast<DINT>(d < 0 ? 0 : (d > INT32_MAX ? INT32_MAX : d));
}

void FB_ZAXISTOUCHPANEL_init__(FB_ZAXISTOUCHPANEL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->DTOUCHDELAYTIMECUTTING, 0, retain);
  TON_init__(&data__->TIMER_G00, retain);
  TON_init__(&data__->TIMER_CUTTING, retain);
  TON_init__(&data__->TIMER_PIERCING, retain);
  TON_init__(&data__->TIMER_STOP, retain);
  FB_ZAXISTOUCHPANEL_REFS(ZAXIS_BIND_REF)
}

void FB_ZAXISTOUCHPANEL_body__(FB_ZAXISTOUCHPANEL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZAXISTOUCHPANEL& b = *data__;
  // Nothing changes while a calibration runs: the NC calibration, or the external head's (its flag
  // counts only with the external head, whose block alone clears it).
  if (ZG(G_NCALSTATUS) != 0 || (ZG(G_BPRESTERCALSTATUS) && ZG(G_NSENSOR) == kExternalHead)) return;

  TON* timers[] = {&b.TIMER_G00, &b.TIMER_CUTTING, &b.TIMER_PIERCING, &b.TIMER_STOP};
  if (!contact(data__)) {
    for (TON* t : timers) plc_ton_reset(*t);
    ZSET(G_BTOUCHPANEL, false);
    ZSET(G_BOPRESTERZCRASHALARM, false);
    return;
  }

  if (ZG(G_DCURPLCSTATE) != 1.0) {
    plc_ton(b.TIMER_STOP, true, plc_ms(3));
  } else if (ZG(G_NIMOTIONTYPE) == 1 && ZG(G_FIXYCURRENTSPEEDFILTER) > 0.01) {
    plc_ton(b.TIMER_G00, true, plc_ms(static_cast<LREAL>(ZG(G_DTOUCHDELAYTIMEG00))));
  } else if (ZG(G_NPIERCINGSTATUS) == 1) {
    plc_ton(b.TIMER_PIERCING, true, plc_ms(static_cast<LREAL>(ZG(G_DTOUCHDELAYTIMEPIERCING))));
  } else {
    const DINT delay = zaxis_touch_cutting_delay(ZG(G_DTOUCHDELAYTIMECUTTING), ZG(G_DOPENZCSVS), ZG(G_DVIBRATIONCONTROL));
    if (ZG(G_DOPENZCSVS) == 1.0) plc_set_member(b.DTOUCHDELAYTIMECUTTING, delay);
    plc_ton(b.TIMER_CUTTING, true, plc_ms(static_cast<LREAL>(delay)));
  }

  bool expired = false;
  for (TON* t : timers) expired = expired || t->Q.value != 0;
  if (expired) {
    ZSET(G_BOPRESTERZCRASHALARM, true);
    ZSET(G_BTOUCHPANEL, true);
    for (TON* t : timers) plc_ton_reset(*t);
  }
}
