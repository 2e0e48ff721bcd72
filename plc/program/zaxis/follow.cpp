// Height following (FB_ZAXISFOLLOWCONTROL): follow-in to G_FZFOLLOWHEIGHT, follow-out, the manual
// follow by M109, and the follow-in's inputs every scan (current and set height, and the path
// coordinate's change over the last scan as the distance).
#include "plc/program/scan_stops.h"
#include "plc/program/zaxis/z_support.h"

namespace {

constexpr INT kIdle = 0;
constexpr INT kFollowIn = 2;
constexpr INT kFollowOut = 3;
constexpr INT kDropped = 10;
constexpr INT kFollowInError = 100;
constexpr INT kFollowOutError = 200;

constexpr USINT kOperationInError = 112;

void set_state(FB_ZAXISFOLLOWCONTROL* data__, INT s) { plc_set_member(data__->NFOLLOWSTATE, s); }

}  // namespace

void FB_ZAXISFOLLOWCONTROL_init__(FB_ZAXISFOLLOWCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NFOLLOWSTATE, 0, retain);
  plc_init_member(data__->DLASTCOORD, 0.0, retain);
  TON_init__(&data__->TON10, retain);
  plc_init_member(data__->ZAXISISFOLLOWING, 0, retain);
  FB_ZAXISFOLLOWCONTROL_REFS(ZAXIS_BIND_REF)
  FB_ZAXISFOLLOWCONTROL_INSTANCES(ZAXIS_BIND_INSTANCE)
  zaxis_bind_ncaddr(data__);
}

void FB_ZAXISFOLLOWCONTROL_body__(FB_ZAXISFOLLOWCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZAXISFOLLOWCONTROL& b = *data__;
  const DINT axis_state = ZAXISSTATE();
  const bool following = axis_state == zaxis_state::kFollowing;

  ZSET(TESTLISTENZAXISCURHEIGHT, ZG(G_FZAXISHEIGHT));
  // A follow-in the motion block has already taken (its Execute high since an earlier scan): the
  // kernel goes on with it whatever becomes of the request.
  const bool follow_in_taken = b.NFOLLOWSTATE.value == kFollowIn && ZOUT(G_ZFOLLOWIN, EXECUTE);

  // A program stop ends the following it finds (M109's manual follow included) as a close does.
  if (scan_stops().program_stop) {
    ZSET(G_BZFOLLOWCLOSE, true);
    ZSET(G_BZFOLLOWEXECUTE, false);
    ZSET(G_BFOLLOWOPENM, false);
    ZSET(G_NFOLLOWMANUSTATE, 0);
  }

  // Follow-out request: nothing to end answers at once.
  if (ZG(G_BZFOLLOWCLOSE)) {
    if (following || b.NFOLLOWSTATE.value == kFollowIn) {
      set_state(data__, kFollowOut);
      ZSET(G_BZFOLLOWOUTDONE, false);
      ZSET(G_BOZFOLLOWOUTDONE, false);
    } else {
      ZSET(G_BZFOLLOWOUTDONE, true);
      ZSET(G_BOZFOLLOWOUTDONE, true);
      zaxis_acknowledge(data__, zaxis_ack::kM110FollowOut);
    }
    ZSET(G_BZFOLLOWCLOSE, false);
    ZSET(G_BOZFOLLOWDONE, false);
    ZSET(G_BZFOLLOWDONE, false);
    ZSET(G_BZLEAPFORGDONE, false);
  }

  // The set height reaches the live follow-in entry only as a height above the sheet (a number above
  // 0): following keeps the last set height that was one, and a follow-in request without one is
  // refused as a follow-in error (state 100) with the follow warning, so that the requester (M109,
  // the cutting process) does not wait without a word. The speed reaches the entry only as a number.
  const LREAL distance = ZG(G_FIZFOLLOWCOORD) - b.DLASTCOORD.value;
  const LREAL set_height = ZG(G_FZFOLLOWHEIGHT);
  const bool height_usable = std::isfinite(set_height) && set_height > 0.0;
  const LREAL speed = ZG(G_BMODIFYFOLLOWUPSPEED) ? ZG(G_DMANUALFOLLOWUPSPEED) : 0.0;
  ZIN(G_ZFOLLOWIN, CURHEIGHT, ZG(G_FZAXISHEIGHT));
  if (height_usable) ZIN(G_ZFOLLOWIN, SETHEIGHT, set_height);
  ZIN(G_ZFOLLOWIN, DISTANCE, distance);
  ZIN(G_ZFOLLOWIN, VELOCITY, std::isfinite(speed) ? speed : 0.0);
  ZSET(TESTLISTENZAXISSETHEIGHT, ZG(G_FZFOLLOWHEIGHT));
  ZSET(TESTLISTENZFOLLOWINDISTANCE, distance);
  if (ZG(G_BPLCRESETBUFFER)) ZSET(G_BMODIFYFOLLOWUPSPEED, false);

  switch (b.NFOLLOWSTATE.value) {
    case kIdle:
      if (ZG(G_BZFOLLOWEXECUTE)) {
        ZSET(G_BZFOLLOWDONE, false);
        ZSET(G_BOZFOLLOWDONE, false);
        ZSET(G_BZFOLLOWOUTDONE, false);
        ZSET(G_BOZFOLLOWOUTDONE, false);
        ZSET(G_BZFOLLOWEXECUTE, false);
        const bool ready = following || axis_state == zaxis_state::kStandStill;
        if (!ready) {
          set_state(data__, kDropped);
        } else if (height_usable) {
          set_state(data__, kFollowIn);
        } else {
          ZSET(G_BZFOLLOWWARNING, true);
          set_state(data__, kFollowInError);
        }
      }
      break;
    case kFollowIn: {
      // The outcome counts only once the motion block has run with this request (its Execute was
      // already high): until then its Done may still be the one of the entry this request replaces.
      const bool requested = ZOUT(G_ZFOLLOWIN, EXECUTE);
      ZIN(G_ZFOLLOWIN, EXECUTE, 1);
      ZIN(G_ZFOLLOWIN, DISABLENEGATIVE, 0);
      if (!requested) break;
      if (ZOUT(G_ZFOLLOWIN, DONE)) {
        ZSET(G_BOZFOLLOWDONE, true);
        ZSET(G_BZFOLLOWDONE, true);
        zaxis_acknowledge(data__, zaxis_ack::kM109FollowIn);
        ZIN(G_ZFOLLOWIN, EXECUTE, 0);
        set_state(data__, kIdle);
      } else if (ZOUT(G_ZFOLLOWIN, ERROR)) {
        if (b.G_ZFOLLOWIN->ERRORID.value == kOperationInError) ZSET(G_BZFOLLOWWARNING, true);
        ZIN(G_ZFOLLOWIN, EXECUTE, 0);
        set_state(data__, kFollowInError);
      }
      break;
    }
    case kFollowOut:
      ZIN(G_ZFOLLOWOUT, EXECUTE, 1);
      ZIN(G_ZFOLLOWIN, EXECUTE, 0);
      ZIN(G_ZLEAPFROG, EXECUTE, 0);
      if (ZOUT(G_ZFOLLOWOUT, DONE)) {
        ZIN(G_ZFOLLOWOUT, EXECUTE, 0);
        ZSET(G_BZFOLLOWOUTDONE, true);
        ZSET(G_BOZFOLLOWOUTDONE, true);
        zaxis_acknowledge(data__, zaxis_ack::kM110FollowOut);
        set_state(data__, kIdle);
      } else if (ZOUT(G_ZFOLLOWOUT, ERROR)) {
        ZIN(G_ZFOLLOWOUT, EXECUTE, 0);
        set_state(data__, kFollowOutError);
      }
      break;
    case kDropped:
      set_state(data__, kIdle);
      break;
    case 100:
    case 200:
    case 300:
    case 400:
    case 500:
      ZSET(G_BZFOLLOWEXECUTE, false);
      ZSET(G_BFOLLOWOPENM, false);
      set_state(data__, kIdle);
      break;
    default:
      break;
  }

  // Manual follow by M109: a follow-in at the code's height; a pause while following ends it.
  switch (ZG(G_NFOLLOWMANUSTATE)) {
    case 0:
      if (ZG(G_BFOLLOWOPENM)) {
        ZSET(G_BFOLLOWOPENM, false);
        plc_ton_reset(b.TON10);
        ZSET(G_NFOLLOWMANUSTATE, 5);
      }
      break;
    case 5:
      ZSET(G_BZFOLLOWEXECUTE, true);
      ZSET(G_FZFOLLOWHEIGHT, ZG(G_DFOLLOWHEIGHTM));
      ZSET(G_NFOLLOWMANUSTATE, 7);
      break;
    case 7:
      if (plc_ton(b.TON10, true, plc_ms(20))) {
        ZSET(G_NFOLLOWMANUSTATE, 10);
        plc_ton_reset(b.TON10);
      }
      break;
    case 10:
      if (ZG(G_BPLCPAUSEBUFFER)) {
        ZSET(G_BZFOLLOWCLOSE, true);
        ZSET(G_NFOLLOWMANUSTATE, 0);
      }
      if (!following) ZSET(G_NFOLLOWMANUSTATE, 0);
      break;
    default:
      break;
  }

  if (ZG(G_BPLCRESETBUFFER)) {
    // The reset withdraws every request, and leaves no following behind: Z following (by M109, or
    // a follow-in already taken) is followed out; without it the kernel would go on holding the
    // height with nothing asking for it.
    const bool follow_out = following || follow_in_taken;
    set_state(data__, follow_out ? kFollowOut : kIdle);
    if (follow_out) {
      ZSET(G_BZFOLLOWOUTDONE, false);
      ZSET(G_BOZFOLLOWOUTDONE, false);
    }
    ZIN(G_ZFOLLOWIN, EXECUTE, 0);
    ZIN(G_ZFOLLOWOUT, EXECUTE, 0);
    ZIN(G_ZFOLLOWIN, DISABLENEGATIVE, 0);
    ZSET(G_BOZFOLLOWDONE, false);
    ZSET(G_BZFOLLOWDONE, false);
    ZSET(G_BZFOLLOWEXECUTE, false);
    ZSET(G_BFOLLOWOPENM, false);
    ZSET(G_BZFOLLOWCLOSE, false);
    ZSET(G_NFOLLOWMANUSTATE, 0);
  }

  plc_set_member(b.ZAXISISFOLLOWING, following);
  plc_set_member(b.DLASTCOORD, ZG(G_FIZFOLLOWCOORD));
  ZSET(G_NFOLLOWSTATETEST, b.NFOLLOWSTATE.value);
}
