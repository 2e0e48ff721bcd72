/*
 * Drives the four channels of the signal tower through one table, so lamps and buzzer share the
 * same code. Initialisation prepares each channel's flash block and binds the instance's
 * references to the PLC globals. It has to come before the first scan, because the body reads its
 * inputs through those references. Each scan then copies a channel's inputs into its flash block,
 * runs it and writes the result to the channel's output.
 */
#include "plc/program/machine/signal_tower.h"

#include "plc/program/machine/block_frame.h"
#include "plc/runtime/configuration0.h"

namespace {

struct ChannelGlobals {
  // A pointer to member, not an address, so the constant table fits whichever instance it is
  // applied to.
  FBN_LIGHTFLASH FB_TRICOLOURLIGHT::*lamp;
  PlcGlobal<BOOL> request, flash;
  PlcGlobal<DINT> on, off;
  PlcGlobal<BOOL> out;
};
#define PLC_CHANNEL(lamp, request, flash, on, off, out)                                                    \
  {                                                                                                        \
    &FB_TRICOLOURLIGHT::lamp, PLC_GLOBAL_ACCESS(request), PLC_GLOBAL_ACCESS(flash), PLC_GLOBAL_ACCESS(on), \
        PLC_GLOBAL_ACCESS(off), PLC_GLOBAL_ACCESS(out)                                                     \
  }
const ChannelGlobals kChannels[] = {
    PLC_CHANNEL(FBREDLIGHT, G_BOREDLIGHT, G_BREDLIGHTFLASHENABLE, G_FREDLIGHTONTIME, G_FREDLIGHTOFFTIME,
                G_BOREDLIGHTOUT),
    PLC_CHANNEL(FBYELLOWLIGHT, G_BOYELLOWLIGHT, G_BYELLOWLIGHTFLASHENABLE, G_FYELLOWLIGHTONTIME, G_FYELLOWLIGHTOFFTIME,
                G_BOYELLOWLIGHTOUT),
    PLC_CHANNEL(FBGREENLIGHT, G_BOGREENLIGHT, G_BGREENLIGHTFLASHENABLE, G_FGREENLIGHTONTIME, G_FGREENLIGHTOFFTIME,
                G_BOGREENLIGHTOUT),
    PLC_CHANNEL(FBBUZZER, G_BOBUZZER, G_BBUZZERFLASHENABLE, G_FBUZZERONTIME, G_FBUZZEROFFTIME, G_BOBUZZEROUT),
};
#undef PLC_CHANNEL
// Checks the number of rows only. Row i also fills and serves CHANNELS[i], so the rows keep that
// array's order: red, yellow, green, buzzer.
static_assert(sizeof kChannels / sizeof kChannels[0] == TOWER_CHANNELS, "one reference record per channel");

}  // namespace

void FB_TRICOLOURLIGHT_init__(FB_TRICOLOURLIGHT* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  for (const ChannelGlobals& c : kChannels) FBN_LIGHTFLASH_init__(&(data__->*c.lamp), retain);
  for (int i = 0; i < TOWER_CHANNELS; ++i) {
    TOWER_CHANNEL& refs = data__->CHANNELS[i];
    plc_bind_ref(refs.REQUEST, kChannels[i].request, retain);
    plc_bind_ref(refs.FLASHENABLE, kChannels[i].flash, retain);
    plc_bind_ref(refs.ONTIME, kChannels[i].on, retain);
    plc_bind_ref(refs.OFFTIME, kChannels[i].off, retain);
    plc_bind_ref(refs.OUT, kChannels[i].out, retain);
  }
}

void FB_TRICOLOURLIGHT_body__(FB_TRICOLOURLIGHT* data__) {
  FB_TRICOLOURLIGHT* d = data__;
  // A scan that stops here leaves the flash blocks and the four outputs as they were.
  if (!plc_block_runs(d)) return;
  for (int i = 0; i < TOWER_CHANNELS; ++i) {
    const TOWER_CHANNEL& refs = d->CHANNELS[i];
    FBN_LIGHTFLASH& lamp = d->*kChannels[i].lamp;
    plc_set_member(lamp.BLIGHT, plc_read(refs.REQUEST));
    plc_set_member(lamp.BLIGHTFLASHENABLE, plc_read(refs.FLASHENABLE));
    plc_set_member(lamp.FLIGHTONTIME, plc_read(refs.ONTIME));
    plc_set_member(lamp.FLIGHTOFFTIME, plc_read(refs.OFFTIME));
    FBN_LIGHTFLASH_body__(&lamp);
    // Written after the flash block has run, so the output carries this scan's level.
    plc_write(refs.OUT, kChannels[i].out, lamp.BLIGHTOUT.value);
  }
}
