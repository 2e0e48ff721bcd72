// The run-frame protection FB_RUNFRAMEPROTECTION: while the head traces the job's outline, a height
// that stays below 30 % of the height at the start for 10 ms raises Z by a relative move of at most
// 20.0 (never above the lift coordinate); the watch then re-arms at the new height. The end of the run
// frame or of the protection clears the protection switch. A height that is not a number, now or at
// arming, counts as low: the head is raised.
#include "plc/program/protection/protection.h"
#include "plc/program/protection/protection_support.h"

namespace {
enum : INT { kIdle = 0, kArm = 5, kWatch = 10, kLift = 15, kLifting = 20 };
constexpr LREAL kLowFraction = 0.3;
constexpr LREAL kMaxLift = 20.0;
constexpr LREAL kLowTimeMs = 10.0;

// The lift from position `pos` towards the lift coordinate `lift`: at most kMaxLift, never downwards.
LREAL lift_distance(LREAL pos, LREAL lift) {
  if (lift >= pos + kMaxLift) return kMaxLift;
  if (lift > pos) return lift - pos;
  return 0.0;
}
}  // namespace

void FB_RUNFRAMEPROTECTION_init__(FB_RUNFRAMEPROTECTION* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  R_TRIG_init__(&data__->RTG_RUNFRAME, retain);
  F_TRIG_init__(&data__->FTG_RUNFRAME, retain);
  F_TRIG_init__(&data__->FTG_RUNFRAME1, retain);
  plc_init_member(data__->RUNFRAMESTATE, kIdle, retain);
  plc_init_member(data__->RUNFRAMESTARTHEIGHT, 0.0, retain);
  TON_init__(&data__->TON1, retain);
  FB_RUNFRAMEPROTECTION_REFS(PROTECTION_BIND_REF)
}

void FB_RUNFRAMEPROTECTION_body__(FB_RUNFRAMEPROTECTION* data__) {
  if (!plc_block_runs(data__)) return;
  FB_RUNFRAMEPROTECTION& b = *data__;
  const bool running = PG(G_BRUNFRAMESTATUSFB) != 0;
  const bool enabled = PG(G_BRUNFRAMEPROTCTENABLE) != 0;

  if (plc_rtrig(b.RTG_RUNFRAME, running && enabled)) plc_set_member(b.RUNFRAMESTATE, kArm);
  const bool frame_ended = plc_ftrig(b.FTG_RUNFRAME, running);
  const bool switch_off = plc_ftrig(b.FTG_RUNFRAME1, enabled);
  if (frame_ended || switch_off) {
    PSET(G_BZRELEXECUTE, 0);
    PSET(G_BRUNFRAMEPROTCTENABLE, 0);
    plc_set_member(b.RUNFRAMESTATE, kIdle);
  }

  switch (b.RUNFRAMESTATE.value) {
    case kArm:
      plc_set_member(b.RUNFRAMESTARTHEIGHT, PG(G_FZAXISHEIGHT));
      plc_ton_reset(b.TON1);
      plc_set_member(b.RUNFRAMESTATE, kWatch);
      break;
    case kWatch:
      if (plc_ton(b.TON1, !(PG(G_FZAXISHEIGHT) >= b.RUNFRAMESTARTHEIGHT.value * kLowFraction), plc_ms(kLowTimeMs))) {
        PSET(G_BZRELEXECUTE, 0);  // a fresh edge for the relative move
        plc_ton_reset(b.TON1);
        plc_set_member(b.RUNFRAMESTATE, kLift);
      }
      break;
    case kLift:
      PSET(G_FZRELDISTANCE, lift_distance(protection_axis_z().NCTOPLC.ACTPOS, PG(G_FLIFTCOORD)));
      PSET(G_BZRELEXECUTE, 1);
      plc_set_member(b.RUNFRAMESTATE, kLifting);
      break;
    case kLifting:
      if (PG(G_BZRELDONE)) {
        PSET(G_BZRELEXECUTE, 0);
        plc_set_member(b.RUNFRAMESTATE, kArm);
      }
      break;
    default:
      break;
  }

  if (PG(G_BPLCRESETBUFFER)) {
    PSET(G_BZRELEXECUTE, 0);
    plc_set_member(b.RUNFRAMESTATE, kIdle);
  }
}
