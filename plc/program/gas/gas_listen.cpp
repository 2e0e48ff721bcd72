// The gas container: its blocks in their order, once per task-1 scan.
#include "plc/program/gas/gas_blocks.h"

// Initialises and runs the gas blocks as one unit; when the container does not run, none of them
// does.
void FB_GASLISTEN_init__(FB_GASLISTEN* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_GASCONTROL_init__(&data__->GASCONTROL, retain);
  FB_GASDAOUTPUT_init__(&data__->DACONTROL, retain);
  FB_GASSHARECONTROL_init__(&data__->GASSHARECONTROL, retain);
  FB_LGRCONTROL_init__(&data__->LGRCONTROL, retain);
  FB_CUTHEADCOOL_init__(&data__->CUTHEADCOOL, retain);
  FB_BAROCEPTOR_init__(&data__->BAROCEPTOR, retain);
  FB_GASCAL_init__(&data__->GASCAL, retain);
}

void FB_GASLISTEN_body__(FB_GASLISTEN* data__) {
  if (!plc_block_runs(data__)) return;
  FB_GASCONTROL_body__(&data__->GASCONTROL);
  FB_GASDAOUTPUT_body__(&data__->DACONTROL);
  FB_GASSHARECONTROL_body__(&data__->GASSHARECONTROL);
  FB_LGRCONTROL_body__(&data__->LGRCONTROL);
  // Must stay ahead of FB_BAROCEPTOR: the PWM duty it zeroes when the dot signal falls is then
  // already 0 when the laser check reads it in the same scan.
  FB_CUTHEADCOOL_body__(&data__->CUTHEADCOOL);
  FB_BAROCEPTOR_body__(&data__->BAROCEPTOR);
  FB_GASCAL_body__(&data__->GASCAL);
}
