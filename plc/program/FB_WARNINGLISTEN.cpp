/*
 * Runs seven warning blocks in a fixed order, each on its own instance inside the parent; what
 * this code itself controls is that order and the common enable.
 */
#include "plc/program/FB_WARNINGLISTEN.h"

#include "plc/interface/iec_block.h"

void FB_WARNINGLISTEN_init__(FB_WARNINGLISTEN* data__, BOOL retain) {
  plc_init_member(data__->EN, true, retain);
  plc_init_member(data__->ENO, true, retain);
  FB_EMERGENCYSTOP_init__(&data__->EMERGENCYSTOP, retain);
  FB_HARDSINGALHANDLE_init__(&data__->HARDSIGNALHANDLE, retain);
  FB_USERDEFINEDALARM_init__(&data__->USERDEFINEDALARM, retain);
  FB_HOMESIGNALCHECK_init__(&data__->HOMESIGNALCHECK, retain);
  FB_CLEARNCALARM_init__(&data__->CLEARNCALARM, retain);
  FB_USERDEFINEDIOINPUT_init__(&data__->USERDRFINEIOINPUT, retain);
  FB_TRICOLOURLIGHT_init__(&data__->TRICOLOURLIGHT, retain);
}

// The emergency-stop block runs before the hardware-signal block: it acts on the emergency-stop state
// that the previous task-2 scan derived.
void FB_WARNINGLISTEN_body__(FB_WARNINGLISTEN* data__) {
  if (!data__->EN.value) {
    plc_set_member(data__->ENO, false);
    // None of the seven blocks runs while EN is false, so this scan changes nothing but ENO.
    return;
  }
  plc_set_member(data__->ENO, true);
  FB_EMERGENCYSTOP_body__(&data__->EMERGENCYSTOP);
  FB_HARDSINGALHANDLE_body__(&data__->HARDSIGNALHANDLE);
  FB_USERDEFINEDALARM_body__(&data__->USERDEFINEDALARM);
  FB_HOMESIGNALCHECK_body__(&data__->HOMESIGNALCHECK);
  // Zeroes alarm slots after the emergency-stop block has read them, so that block sees the
  // cleared slots in the next scan at the earliest.
  FB_CLEARNCALARM_body__(&data__->CLEARNCALARM);
  FB_USERDEFINEDIOINPUT_body__(&data__->USERDRFINEIOINPUT);
  FB_TRICOLOURLIGHT_body__(&data__->TRICOLOURLIGHT);
}
