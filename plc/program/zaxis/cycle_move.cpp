// Cyclic relative move of Z (FB_CYCLEZRELMOVE): up and down by a distance until stopped; after a
// pause and the start command Z first returns to where the cycle started.
#include "plc/program/zaxis/z_support.h"

namespace {
constexpr INT kIdle = 0;
constexpr INT kUp = 10;
constexpr INT kDown = 50;
constexpr INT kPauseStop = 100;
constexpr INT kPaused = 150;
constexpr INT kReturn = 200;
constexpr INT kStop = 220;

void set_state(FB_CYCLEZRELMOVE* data__, INT s) { plc_set_member(data__->ICYCLEZRELMOVESTATES, s); }
bool numbers(FB_CYCLEZRELMOVE* data__) {
  return std::isfinite(ZG(G_CYCLEZRELMOVEDISM)) && std::isfinite(ZG(G_CYCLEZRELMOVEVELM));
}
void drop_moves(FB_CYCLEZRELMOVE* data__) {
  ZIN(G_ZMOVEREL, EXECUTE, 0);
  ZIN(G_ZMOVEABS, EXECUTE, 0);
  ZIN(G_ZMOVESTOP, EXECUTE, 0);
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

  if (plc_rtrig(b.RTRIGGERCYCLEZRELMOVE, ZG(G_BCYCLEZRELMOVEENABLEM) != 0)) {
    ZSET(G_BCYCLEZRELMOVEENABLEM, false);
    drop_moves(data__);
    plc_set_member(b.DCYCLEZSTARTPOS, ZG(G_FZCOORDINATE));
    set_state(data__, numbers(data__) ? kUp : kIdle);  // a distance or speed of no number: refused
  }
  if (plc_rtrig(b.RTRIGGERCYCLEZRELSTOP, ZG(G_BCYCLEZRELMOVESTOPM) != 0)) {
    ZSET(G_BCYCLEZRELMOVESTOPM, false);
    set_state(data__, kStop);
  }

  // The program stop ends the cycle wherever it is, through the stop; so do a distance or speed that
  // became no number.
  const INT running = b.ICYCLEZRELMOVESTATES.value;
  if ((ZG(G_BPLCSTOPBUFFER) || !numbers(data__)) &&
      (running == kUp || running == kDown || running == kPaused || running == kReturn)) {
    drop_moves(data__);
    set_state(data__, kStop);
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
        set_state(data__, kIdle);
      }
      if (ZG(G_BPLCPAUSEBUFFER)) {
        drop_moves(data__);
        set_state(data__, kPauseStop);
      }
      break;
    case kPauseStop:
    case kStop:
      if (const StopWait w = ZSTOP_WAIT(); w != StopWait::kStopping)
        set_state(data__, w == StopWait::kStopped && state == kPauseStop ? kPaused : kIdle);
      break;
    case kPaused:
      if (ZG(G_BPLCSTARTBUFFER)) {
        ZIN(G_ZMOVEREL, EXECUTE, 0);
        ZIN(G_ZMOVEABS, EXECUTE, 0);
        set_state(data__, kReturn);
      }
      break;
    case kReturn:
      ZIN(G_ZMOVEABS, EXECUTE, 1);
      ZIN(G_ZMOVEABS, VELOCITY, ZG(G_CYCLEZRELMOVEVELM));
      ZIN(G_ZMOVEABS, POSITION, b.DCYCLEZSTARTPOS.value);
      if (ZOUT(G_ZMOVEABS, DONE)) {
        ZIN(G_ZMOVEABS, EXECUTE, 0);
        set_state(data__, kUp);
      } else if (ZOUT(G_ZMOVEABS, ERROR) || ZOUT(G_ZMOVEABS, COMMANDABORTED)) {
        ZIN(G_ZMOVEABS, EXECUTE, 0);
        set_state(data__, kIdle);
      }
      break;
    default:
      break;
  }

  if (ZG(G_BPLCRESETBUFFER)) {
    set_state(data__, kIdle);
    drop_moves(data__);
  }
}
