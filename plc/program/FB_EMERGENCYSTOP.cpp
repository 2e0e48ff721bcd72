/*
 * Derives the emergency-stop output anew in each enabled scan, first from the stop input and then
 * from the alarm slots, so the later write decides. The motion hold and the pause request are only
 * ever set here; releasing them is left to code outside this block. The mode selects which of the
 * two a stop causes.
 */
#include "plc/program/FB_EMERGENCYSTOP.h"

#include "plc/interface/iec_block.h"
#include "plc/program/global_refs.h"

namespace {
// Alarm slots that drop the emergency-stop output: the servo warnings of Y, X and Y1, and slot 14.
constexpr int kServoWarningSlots[] = {11, 12, 13, 14};
}  // namespace

void FB_EMERGENCYSTOP_init__(FB_EMERGENCYSTOP* data__, BOOL retain) {
  plc_init_member(data__->EN, true, retain);
  plc_init_member(data__->ENO, true, retain);
  PLC_BIND_GLOBAL(G_BCONTROLPANELEMERGENCYSTOP, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
  PLC_BIND_GLOBAL(G_BOEMERGENCYSTOPOUT, retain);
  PLC_BIND_GLOBAL(G_BOCNCMOVEDISABLE, retain);
  PLC_BIND_GLOBAL(G_BLASERCUTTINGENABLE, retain);
  PLC_BIND_GLOBAL(G_BGAS_ENABLE, retain);
  R_TRIG_init__(&data__->RTESTOP, retain);
  PLC_BIND_GLOBAL(G_ALARM, retain);
  PLC_BIND_GLOBAL(G_DCURMODE, retain);
  PLC_BIND_GLOBAL(G_BPLCPAUSEBUFFER, retain);
}

void FB_EMERGENCYSTOP_body__(FB_EMERGENCYSTOP* data__) {
  if (!data__->EN.value) {
    plc_set_member(data__->ENO, false);
    return;
  }
  plc_set_member(data__->ENO, true);

  const BOOL stop = PLC_GLOBAL(G_BCONTROLPANELEMERGENCYSTOP);
  const LREAL mode = PLC_GLOBAL(G_DCURMODE);
  if (stop) {
    if (mode == 3.0 || mode == 5.0) PLC_WRITE_GLOBAL(G_BOCNCMOVEDISABLE, true);
    PLC_WRITE_GLOBAL(G_BOEMERGENCYSTOPOUT, false);
    PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, false);
    PLC_WRITE_GLOBAL(G_BGAS_ENABLE, false);
  } else {
    PLC_WRITE_GLOBAL(G_BOEMERGENCYSTOPOUT, true);
  }

  const DT_ALARM& alarms = *data__->G_ALARM.value.get();
  bool warning = false;
  for (int slot : kServoWarningSlots) warning = warning || alarms.ALARMARRAY[slot] != 0;
  // Must follow the stop branch, which has just written true when no stop is active: with slot 12
  // at 5 the output goes true, then false.
  if (warning) PLC_WRITE_GLOBAL(G_BOEMERGENCYSTOPOUT, false);

  // The trigger samples the stop only in these modes. A stop that began in mode 3 and is still
  // held on the change to mode 2 therefore counts as new if the last sample was false.
  if (mode == 2.0 || mode == 4.0) {
    plc_set_member(data__->RTESTOP.CLK, stop);
    R_TRIG_body__(&data__->RTESTOP);
    if (data__->RTESTOP.Q.value) PLC_WRITE_GLOBAL(G_BPLCPAUSEBUFFER, true);
  }
}
