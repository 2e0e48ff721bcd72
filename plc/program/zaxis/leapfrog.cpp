// Leapfrog (FB_ZAXISLEAPFROG: up, across and down to pierce height in one NC command) and smooth
// follow-in (FB_ZAXISFOLLOWSMOOTH: down to pierce height, wait, then cutting height). Both start on
// their request's rising edge; pierce times arrive in ms and go to the NC in seconds.
#include <initializer_list>

#include "nc/NC_Error.h"
#include "plc/program/zaxis/z_support.h"

namespace {
constexpr INT kIdle = 0;
constexpr INT kStart = 1;
constexpr INT kEndFollowing = 2;
constexpr INT kRunning = 5;
constexpr INT kError = 10;

// Heights and times that are no numbers never reach the kernel: the motion block refuses a request
// with one (error 1, as it refuses heights at or below 0), so the request ends in the block's error
// state with the instance's error, which the NC alarm of Z shows; a running command keeps the last
// heights that were numbers. A smooth follow-in refused so does not end the following first.
bool all_finite(std::initializer_list<LREAL> values) {
  for (LREAL v : values)
    if (!std::isfinite(v)) return false;
  return true;
}
}  // namespace

void FB_ZAXISLEAPFROG_init__(FB_ZAXISLEAPFROG* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->ERRORID, 0, retain);
  R_TRIG_init__(&data__->RTRIGGER1, retain);
  FB_ZAXISLEAPFROG_REFS(ZAXIS_BIND_REF)
  FB_ZAXISLEAPFROG_INSTANCES(ZAXIS_BIND_INSTANCE)
}

void FB_ZAXISLEAPFROG_body__(FB_ZAXISLEAPFROG* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZAXISLEAPFROG& b = *data__;

  if (plc_rtrig(b.RTRIGGER1, ZG(G_BZLEAPFORGENABLE) != 0)) {
    ZIN(G_ZLEAPFROG, LEAPHEIGHT, ZG(G_FZLEAPHEIGHT));
    ZIN(G_ZLEAPFROG, LIFTHEIGHT, ZG(G_FZLEAPUPHEIGHT));
    ZIN(G_ZLEAPFROG, PIERCEHEIGHT, ZG(G_FZLEAPDOWNHEIGHT));
    ZIN(G_ZLEAPFROG, PIERCETIME, ZG(G_FZLEAPPIERCETIME) / 1000.0);
    ZIN(G_ZLEAPFROG, CUTHEIGHT, ZG(G_FZLEAPCUTHEIGHT));
    ZSET(G_BZLEAPFORGENABLE, false);
    ZSET(G_BZLEAPFROGPIERCESTART, false);
    ZSET(G_BZLEAPFORGDONE, false);
    ZSET(G_BZLEAPDONE, false);
    ZSET(G_BZFOLLOWOUTDONE, false);
    ZSET(G_BOZFOLLOWOUTDONE, false);
    ZSET(G_NZLEAPSTATE, kStart);
  }
  ZIN(G_ZLEAPFROG, CURHEIGHT, ZG(G_FZAXISHEIGHT));
  ZIN(G_ZLEAPFROG, REMAINTIME, ZG(G_FZLEAPTIME_REM));
  ZIN(G_ZLEAPFROG, REMAINDISTANCE, ZG(G_DIMOTIONDISTANCE));

  switch (ZG(G_NZLEAPSTATE)) {
    case kStart:
      ZIN(G_ZLEAPFROG, EXECUTE, 1);
      ZIN(G_ZLEAPFROG, PIERCEHEIGHT, ZG(G_FZLEAPDOWNHEIGHT));
      ZIN(G_ZLEAPFROG, CUTHEIGHT, ZG(G_FZLEAPCUTHEIGHT));
      ZSET(G_NZLEAPSTATE, kRunning);
      break;
    case kRunning:
      if (ZOUT(G_ZLEAPFROG, LEAPDONE)) ZSET(G_BZLEAPDONE, true);
      if (ZOUT(G_ZLEAPFROG, PIERCESTART)) ZSET(G_BZLEAPFROGPIERCESTART, true);
      if (ZOUT(G_ZLEAPFROG, PIERCEEND)) {
        ZSET(G_BZLEAPFORGDONE, true);
        ZIN(G_ZLEAPFROG, EXECUTE, 0);
        ZSET(G_NZLEAPSTATE, kIdle);
      } else if (ZOUT(G_ZLEAPFROG, ERROR)) {
        plc_set_member(b.ERRORID, b.G_ZLEAPFROG->ERRORID.value);
        ZIN(G_ZLEAPFROG, EXECUTE, 0);
        ZSET(G_NZLEAPSTATE, kError);
      }
      break;
    default:
      break;
  }

  if (ZG(G_BPLCRESETBUFFER)) {
    ZSET(G_NZLEAPSTATE, kIdle);
    ZIN(G_ZLEAPFROG, EXECUTE, 0);
    ZIN(G_ZFOLLOWOUT, EXECUTE, 0);
    ZSET(G_BZLEAPFORGENABLE, false);
    ZSET(G_BZLEAPDONE, false);
    ZSET(G_BZLEAPFROGPIERCESTART, false);
    ZSET(G_BZLEAPFORGDONE, false);
  }
}

void FB_ZAXISFOLLOWSMOOTH_init__(FB_ZAXISFOLLOWSMOOTH* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NZFOLLOWSMOOTHSTATE, 0, retain);
  plc_init_member(data__->ERRORID, 0, retain);
  R_TRIG_init__(&data__->RTRIGGER1, retain);
  FB_ZAXISFOLLOWSMOOTH_REFS(ZAXIS_BIND_REF)
  FB_ZAXISFOLLOWSMOOTH_INSTANCES(ZAXIS_BIND_INSTANCE)
  zaxis_bind_ncaddr(data__);
}

void FB_ZAXISFOLLOWSMOOTH_body__(FB_ZAXISFOLLOWSMOOTH* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZAXISFOLLOWSMOOTH& b = *data__;

  if (plc_rtrig(b.RTRIGGER1, ZG(G_BZFOLLOWSMOOTHEXECUTE) != 0)) {
    const bool numbers = all_finite(
        {ZG(G_BZFOLLOWSMOOTHPIERCEHT), ZG(G_BZFOLLOWSMOOTHPIERCETIME), ZG(G_BZFOLLOWSMOOTHCUTHT)});
    ZIN(G_BZFOLLOWSMOOTH, PIERCEHEIGHT, ZG(G_BZFOLLOWSMOOTHPIERCEHT));
    ZIN(G_BZFOLLOWSMOOTH, PIERCETIME, ZG(G_BZFOLLOWSMOOTHPIERCETIME) / 1000.0);
    ZIN(G_BZFOLLOWSMOOTH, CUTHEIGHT, ZG(G_BZFOLLOWSMOOTHCUTHT));
    ZSET(G_BZFOLLOWSMOOTHEXECUTE, false);
    ZSET(G_BZFOLLOWSMOOTHPIERCESTART, false);
    ZSET(G_BZFOLLOWSMOOTHPIERCEEND, false);
    ZSET(G_BZFOLLOWOUTDONE, false);
    ZSET(G_BOZFOLLOWOUTDONE, false);
    // A request the motion block refuses goes to it at once, with the following left as it is.
    plc_set_member(b.NZFOLLOWSMOOTHSTATE, numbers ? kStart : kRunning);
  }
  ZIN(G_BZFOLLOWSMOOTH, CURHEIGHT, ZG(G_FZAXISHEIGHT));

  const DINT axis_state = ZAXISSTATE();
  switch (b.NZFOLLOWSMOOTHSTATE.value) {
    case kStart:
      if (axis_state == zaxis_state::kFollowing) {
        ZSET(G_BZFOLLOWCLOSE, true);
        plc_set_member(b.NZFOLLOWSMOOTHSTATE, kEndFollowing);
      } else {
        plc_set_member(b.NZFOLLOWSMOOTHSTATE, kRunning);
      }
      break;
    case kEndFollowing:
      if (axis_state == zaxis_state::kStandStill) {
        plc_set_member(b.NZFOLLOWSMOOTHSTATE, kRunning);
      } else if (zaxis_follow_out_wait(data__) == ZFollowOut::kFailed) {
        // The following could not be ended (the follow-out's alarm): the smooth follow-in fails.
        plc_set_member(b.ERRORID, b.G_ZFOLLOWOUT->ERRORID.value);
        plc_set_member(b.NZFOLLOWSMOOTHSTATE, kError);
      } else if (ZG(G_BPLCPAUSEBUFFER) || ZG(G_BPLCSTOPBUFFER)) {
        plc_set_member(b.NZFOLLOWSMOOTHSTATE, kIdle);
      }
      break;
    case kRunning: {
      // The outcome counts only once the motion block has run with this request (see follow.cpp).
      const bool requested = ZOUT(G_BZFOLLOWSMOOTH, EXECUTE);
      ZIN(G_BZFOLLOWSMOOTH, EXECUTE, 1);
      ZIN_NUMBER(G_BZFOLLOWSMOOTH, PIERCEHEIGHT, ZG(G_BZFOLLOWSMOOTHPIERCEHT));
      ZIN_NUMBER(G_BZFOLLOWSMOOTH, CUTHEIGHT, ZG(G_BZFOLLOWSMOOTHCUTHT));
      if (!requested) break;
      if (ZOUT(G_BZFOLLOWSMOOTH, PIERCESTART)) ZSET(G_BZFOLLOWSMOOTHPIERCESTART, true);
      if (ZOUT(G_BZFOLLOWSMOOTH, PIERCEEND)) {
        ZIN(G_BZFOLLOWSMOOTH, EXECUTE, 0);
        ZSET(G_BZFOLLOWSMOOTHPIERCEEND, true);
        plc_set_member(b.NZFOLLOWSMOOTHSTATE, kIdle);
      } else if (ZOUT(G_BZFOLLOWSMOOTH, ERROR)) {
        plc_set_member(b.ERRORID, b.G_BZFOLLOWSMOOTH->ERRORID.value);
        ZIN(G_BZFOLLOWSMOOTH, EXECUTE, 0);
        plc_set_member(b.NZFOLLOWSMOOTHSTATE, kError);
      }
      break;
    }
    default:
      break;
  }

  if (ZG(G_BPLCRESETBUFFER)) {
    plc_set_member(b.NZFOLLOWSMOOTHSTATE, kIdle);
    ZIN(G_BZFOLLOWSMOOTH, EXECUTE, 0);
    ZIN(G_ZFOLLOWOUT, EXECUTE, 0);
    ZSET(G_BZFOLLOWSMOOTHPIERCESTART, false);
    ZSET(G_BZFOLLOWSMOOTHPIERCEEND, false);
    ZSET(G_BZFOLLOWSMOOTHEXECUTE, false);
  }
}
