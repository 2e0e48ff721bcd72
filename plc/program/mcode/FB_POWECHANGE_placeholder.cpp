// Stand-in for the piercing-power block until the cutting-process library defines it: the
// initialisation sets EN and ENO, a run only reports ENO as every block does.
#include "plc/interface/iec_block.h"
#include "plc/program/mcode/FB_POWECHANGE.h"

void FB_POWECHANGE_init__(FB_POWECHANGE* data__, BOOL retain) {
  plc_init_member(data__->EN, 1, retain);
  plc_init_member(data__->ENO, 1, retain);
}

void FB_POWECHANGE_body__(FB_POWECHANGE* data__) { plc_set_member(data__->ENO, data__->EN.value != 0); }
