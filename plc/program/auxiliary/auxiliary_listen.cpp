// The auxiliary container: the drive blocks in their order.
#include "plc/program/auxiliary/auxiliary_listen.h"

#include "plc/program/axis/block_support.h"

void FB_AUXILIARYLISTEN_init__(FB_AUXILIARYLISTEN* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_SERVOMONITOR_init__(&data__->SERVOMONITOR, retain);
  FB_SERVOCONTROL_init__(&data__->SERVOCONTROL, retain);
  FB_AXISENABLEJUDGE_init__(&data__->AXISENABLEJUDGE, retain);
}

void FB_AUXILIARYLISTEN_body__(FB_AUXILIARYLISTEN* data__) {
  if (!plc_block_runs(data__)) return;
  FB_SERVOMONITOR_body__(&data__->SERVOMONITOR);
  FB_SERVOCONTROL_body__(&data__->SERVOCONTROL);
  FB_AXISENABLEJUDGE_body__(&data__->AXISENABLEJUDGE);
}
