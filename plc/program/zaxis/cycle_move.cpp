// Cyclic relative move of Z (FB_CYCLEZRELMOVE): up and down by a distance until stopped; after a
// pause and the start command Z first returns to where the cycle started. The cycle shares
// G_ZMOVEREL with the relative block and G_ZMOVEABS with the absolute block and the lift: it takes
// them (stop_wait.h), starts its moves only on a free instance (5 before the first stroke, 190
// before the return), and ends when a newer request of another block takes the instance.
#include "plc/program/zaxis/z_support.h"

namespace {
constexpr INT kIdle = 0;
constexpr INT kStart = 5;
constexpr INT kUp = 10;
constexpr INT kDown = 50;
constexpr INT kPauseStop = 100;
constexpr INT kPaused = 150;
constexpr INT kReturnStart = 190;
constexpr INT kReturn = 200;
constexpr INT kStop = 220;
constexpr int32_t kHolder = zaxis_holder::kCycle;

void set_state(FB_CYCLEZRELMOVE* data__, INT s) { plc_set_member(data__->ICYCLEZRELMOVESTATES, s); }
// A distance and a speed the strokes can use: numbers, the speed not below 0 (0 is the kernel's
// default speed).
bool numbers(FB_CYCLEZRELMOVE* data__) {
  const LREAL v = ZG(G_CYCLEZRELMOVEVELM);
  return std::isfinite(ZG(G_CYCLEZRELMOVEDISM)) && std::isfinite(v) && v >= 0.0;
}
void release(FB_CYCLEZRELMOVE* data__) {
  plc_release(*data__->G_ZMOVEREL, kHolder);
  plc_release(*data__->G_ZMOVEABS, kHolder);
}
void drop_moves(FB_CYCLEZRELMOVE* data__) {
  ZIN(G_ZMOVEREL, EXECUTE, 0);
  ZIN(G_ZMOVEABS, EXECUTE, 0);
  ZIN(G_ZMOVESTOP, EXECUTE, 0);
}
// The cycle runs on G_ZMOVEREL in 5 to 150 and on G_ZMOVEABS in 190 and 200; it has lost the
// instance when another block holds it.
bool lost(FB_CYCLEZRELMOVE* data__, INT s) {
  if (s == kStart || s == kUp || s == kDown || s == kPauseStop || s == kPaused)
    return !plc_holds(*data__->G_ZMOVEREL, kHolder);
  if (s == kReturnStart || s == kReturn) return !plc_holds(*data__->G_ZMOVEABS, kHolder);
  return false;
}
}  // namespace

void FB_CYCLEZRELMOVE_init__(FB_CYCLEZRELMOVE* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->ICYCLEZRELMOVESTATES, 0, retain);
  plc_init_member(data__->DCYCLEZSTARTPOS, 0.0, retain);
  R_TRIG_init__(&data__->RTRIGGERCYCLEZRELMOVE, retain);
  R_TRIG_init__(&data__->RTRIGGERCYCLEZRELSTOP, retain);
  FB_CYCLEZRELMOVE_REFS(ZAXIS_BIND_REF)
  FB_CYCLEZRELMOVE_INSTANCES(ZAXIS_BIND_INSTANCE)
}

void FB_CYCLEZRELMOVE_body__(FB_CYCLEZRELMOVE* data__) {
  if (!plc_block_runs(data__)) return;
  FB_CYCLEZRELMOVE& b = *data__;
  MC_MOVERELATIVE& rel = *b.G_ZMOVEREL;
  MC_MOVEABSOLUTE& abs = *b.G_ZMOVEABS;

  if (plc_rtrig(b.RTRIGGERCYCLEZRELMOVE, ZG(G_BCYCLEZRELMOVEENABLEM) != 0)) {
    ZSET(G_BCYCLEZRELMOVEENABLEM, false);
    if (numbers(data__)) {  // a distance or speed it cannot use: refused
      const INT s = b.ICYCLEZRELMOVESTATES.value;
      // A cycle that still pauses or stops first ends its stop; one that runs is started anew.
      if (s == kPauseStop || s == kPaused || s == kStop) plc_start_after_stop(rel);
      if (s == kReturnStart || s == kReturn) ZIN(G_ZMOVEABS, EXECUTE, 0);
      plc_release(abs, kHolder);
      plc_take(rel, kHolder);
      plc_set_member(b.DCYCLEZSTARTPOS, ZG(G_FZCOORDINATE));
      set_state(data__, kStart);
    }
  }
  if (plc_rtrig(b.RTRIGGERCYCLEZRELSTOP, ZG(G_BCYCLEZRELMOVESTOPM) != 0)) {
    ZSET(G_BCYCLEZRELMOVESTOPM, false);
    if (b.ICYCLEZRELMOVESTATES.value != kIdle) set_state(data__, kStop);
  }

  // A newer request of another block on the cycle's instance ends the cycle: the instance, and the
  // stop the cycle may hold, are the new holder's.
  if (lost(data__, b.ICYCLEZRELMOVESTATES.value)) {
    release(data__);
    set_state(data__, kIdle);
  }

  // The program stop ends the cycle wherever it is, through the stop; so do a distance or speed that
  // became unusable, and an emergency stop while it pauses.
  const INT running = b.ICYCLEZRELMOVESTATES.value;
  const bool pausing = running == kPauseStop || running == kPaused;
  const bool moving = running == kStart || running == kUp || running == kDown || running == kReturnStart ||
                      running == kReturn;
  if (((ZG(G_BPLCSTOPBUFFER) || !numbers(data__)) && (moving || pausing)) ||
      (pausing && plc_pause_ends(false, false))) {
    ZIN(G_ZMOVEREL, EXECUTE, 0);
    ZIN(G_ZMOVEABS, EXECUTE, 0);
    set_state(data__, kStop);
  }

  // The start of a stroke or of the return on a free instance; the move is raised in the same scan.
  const INT starting = b.ICYCLEZRELMOVESTATES.value;
  if (starting == kStart || starting == kReturnStart) {
    if (ZG(G_BPLCPAUSEBUFFER))
      set_state(data__, kPauseStop);
    else if (starting == kStart ? plc_motion_start(rel, *b.G_ZMOVESTOP) : plc_motion_start(abs, *b.G_ZMOVESTOP))
      set_state(data__, starting == kStart ? kUp : kReturn);
  }

  const INT state = b.ICYCLEZRELMOVESTATES.value;
  switch (state) {
    case kUp:
    case kDown:
      ZIN(G_ZMOVEREL, EXECUTE, 1);
      ZIN(G_ZMOVEREL, VELOCITY, ZG(G_CYCLEZRELMOVEVELM));
      ZIN(G_ZMOVEREL, DISTANCE, state == kUp ? ZG(G_CYCLEZRELMOVEDISM) : -ZG(G_CYCLEZRELMOVEDISM));
      if (ZOUT(G_ZMOVEREL, DONE)) {
        ZIN(G_ZMOVEREL, EXECUTE, 0);
        set_state(data__, state == kUp ? kDown : kUp);
      } else if (ZOUT(G_ZMOVEREL, ERROR) || ZOUT(G_ZMOVEREL, COMMANDABORTED)) {
        // The move failed (its alarm is the move's): the cycle ends, and a new request is an edge again.
        ZIN(G_ZMOVEREL, EXECUTE, 0);
        release(data__);
        set_state(data__, kIdle);
      }
      if (ZG(G_BPLCPAUSEBUFFER)) {
        ZIN(G_ZMOVEREL, EXECUTE, 0);
        set_state(data__, kPauseStop);
      }
      break;
    case kPauseStop:
    case kStop:
      ZIN(G_ZMOVEREL, EXECUTE, 0);
      ZIN(G_ZMOVEABS, EXECUTE, 0);
      if (const StopWait w = ZSTOP_WAIT(); w != StopWait::kStopping) {
        const bool paused = w == StopWait::kStopped && state == kPauseStop;
        if (!paused) release(data__);
        set_state(data__, paused ? kPaused : kIdle);
      }
      break;
    case kPaused:
      if (ZG(G_BPLCSTARTBUFFER)) {
        plc_take(abs, kHolder);
        set_state(data__, kReturnStart);
      }
      break;
    case kReturn:
      ZIN(G_ZMOVEABS, EXECUTE, 1);
      ZIN(G_ZMOVEABS, VELOCITY, ZG(G_CYCLEZRELMOVEVELM));
      ZIN(G_ZMOVEABS, POSITION, b.DCYCLEZSTARTPOS.value);
      if (ZOUT(G_ZMOVEABS, DONE)) {
        ZIN(G_ZMOVEABS, EXECUTE, 0);
        plc_release(abs, kHolder);
        set_state(data__, kStart);
      } else if (ZOUT(G_ZMOVEABS, ERROR) || ZOUT(G_ZMOVEABS, COMMANDABORTED)) {
        ZIN(G_ZMOVEABS, EXECUTE, 0);
        release(data__);
        set_state(data__, kIdle);
      } else if (ZG(G_BPLCPAUSEBUFFER)) {
        ZIN(G_ZMOVEABS, EXECUTE, 0);
        set_state(data__, kPauseStop);
      }
      break;
    default:
      break;
  }

  if (ZG(G_BPLCRESETBUFFER)) {
    set_state(data__, kIdle);
    drop_moves(data__);
    release(data__);
  }
}
