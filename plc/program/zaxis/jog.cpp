// Z jog (FB_ZAXISJOGCONTROL): G_ZMOVEJOG follows the HMI's held buttons; a press while following
// first ends the following; presses are ignored while a lift runs.
#include "plc/program/zaxis/z_support.h"

void FB_ZAXISJOGCONTROL_init__(FB_ZAXISJOGCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BJOGFORWARDENABLE, 0, retain);
  plc_init_member(data__->BJOGBACKWARDENABLE, 0, retain);
  plc_init_member(data__->BJOGFAST, 0, retain);
  plc_init_member(data__->BJOGFORWARD, 0, retain);
  plc_init_member(data__->BJOGBACKWARD, 0, retain);
  plc_init_member(data__->DTARGETVEL, 0.0, retain);
  plc_init_member(data__->NJOGSTATE, 0, retain);
  R_TRIG_init__(&data__->RTRIGGER_FORWARD, retain);
  R_TRIG_init__(&data__->RTRIGGER_BACKWARD, retain);
  FB_ZAXISJOGCONTROL_REFS(ZAXIS_BIND_REF)
  FB_ZAXISJOGCONTROL_INSTANCES(ZAXIS_BIND_INSTANCE)
  zaxis_bind_ncaddr(data__);
}

// A press takes NJOGSTATE through 2 and 0, or through 2, 3, 5 and 0 when Z is following. The
// triggers are evaluated before the switch, so state 2 is handled in the scan of the press, and
// the button reaches G_ZMOVEJOG no earlier than the next scan, in state 0.
void FB_ZAXISJOGCONTROL_body__(FB_ZAXISJOGCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZAXISJOGCONTROL& b = *data__;

  const bool forward = plc_rtrig(b.RTRIGGER_FORWARD, b.BJOGFORWARDENABLE.value != 0);
  const bool backward = plc_rtrig(b.RTRIGGER_BACKWARD, b.BJOGBACKWARDENABLE.value != 0);
  if (forward || backward) plc_set_member(b.NJOGSTATE, 2);
  ZIN(G_ZMOVEJOG, MODE, b.BJOGFAST.value ? 1 : 0);

  switch (b.NJOGSTATE.value) {
    case 0:
      plc_set_member(b.DTARGETVEL, 0.0);
      // Only state 0 copies the buttons. In the other states the copies keep their last values, so
      // a press made while following is not passed on until the follow-out wait has ended.
      plc_set_member(b.BJOGFORWARD, b.BJOGFORWARDENABLE.value);
      plc_set_member(b.BJOGBACKWARD, b.BJOGBACKWARDENABLE.value);
      break;
    case 2:
      plc_set_member(b.NJOGSTATE, ZAXISSTATE() == zaxis_state::kFollowing ? 3 : 0);
      break;
    case 3:
      ZSET(G_BZFOLLOWCLOSE, true);
      plc_set_member(b.NJOGSTATE, 5);
      break;
    case 5:  // the follow-out done, or Z lost (no reply will come): the buttons count again
      if (zaxis_follow_out_wait(data__) != ZFollowOut::kWaiting) plc_set_member(b.NJOGSTATE, 0);
      break;
    default:
      break;
  }

  // The enables are cleared together with their copies, otherwise state 0 would copy the same
  // press back in the next scan.
  auto release = [&b] {
    plc_set_member(b.BJOGFORWARDENABLE, 0);
    plc_set_member(b.BJOGBACKWARDENABLE, 0);
    plc_set_member(b.BJOGFORWARD, 0);
    plc_set_member(b.BJOGBACKWARD, 0);
  };
  if (ZOUT(G_ZMOVEJOG, ERROR) || ZOUT(G_ZMOVEJOG, COMMANDABORTED)) {
    release();
    plc_set_member(b.DTARGETVEL, 0.0);
    plc_set_member(b.NJOGSTATE, 0);
  }
  // Placed after the switch so that it overrides what state 0 has just copied; NJOGSTATE is left
  // alone.
  if (ZG(G_NTESTLIFTSTATE) != 0) release();

  // Written after both release checks, so a dropped jog reaches the instance in the same scan.
  ZIN(G_ZMOVEJOG, JOGFORWARD, b.BJOGFORWARD.value);
  ZIN(G_ZMOVEJOG, JOGBACKWARDS, b.BJOGBACKWARD.value);
  ZIN(G_ZMOVEJOG, VELOCITY, b.DTARGETVEL.value);
}
