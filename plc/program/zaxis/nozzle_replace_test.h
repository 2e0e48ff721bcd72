// The nozzle-change test FB_NOZZLEREPLACETEST, run by the controller-side calibration block as its
// member FBNOZZLEREPALCETEST: a raw capacitive reading more than 10000 above the calibrated end value
// for 1 s at standstill means the nozzle is off; after a contact and 5 s without one, a reading still
// more than 1000 above the end value raises G_BNOZZLEREPLACEALARM. The test gives up 100 s after it
// was armed.
#pragma once

#include "plc/interface/iec_std_blocks.h"
#include "plc/program/program_block.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_types.h"

#pragma pack(push, 4)

// NOZZLEREPLACESTATE: 0 idle, 20 nozzle off, 30 contact, 40 check.
struct FB_NOZZLEREPLACETEST {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_INT_t NOZZLEREPLACESTATE;
  TON TONNOZZLE1;
  TON TONNOZZLE2;
  TON TONNOZZLE3;
  IecRef<UDINT> G_NIZSENSORVALUE;
  IecRef<UDINT> G_NZENDSENSOR;
  IecRef<LREAL> G_FZVELOCITYFB;
  IecRef<LREAL> G_FIXYCURRENTSPEED;
  IecRef<BOOL> G_BTOUCHPANEL;
  IecRef<BOOL> G_BNOZZLEREPLACEALARM;
};

#pragma pack(pop)

PLC_DECLARE_BLOCK(FB_NOZZLEREPLACETEST)
