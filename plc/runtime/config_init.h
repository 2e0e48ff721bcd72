// Start state of the PLC program's data, brought about once per load of the PLC module, as the last
// step of its start (the segment attached, plc_bind_segment done).
#pragma once

// Binds every cell and block-instance pointer of the configuration and the resource (PLCSTRUCT read
// once), then writes the configuration's initial values in declaration order, a located global's
// record pointed at its located variable first, and initialises each global block instance (retain
// FALSE) in its turn; last RESOURCE0_init__. Writes values only, never a flags byte: a global forced
// from outside stays forced across a reload.
void config_init__();

// The resource's globals in declaration order (a located global bound, then written; a located
// array's 11 elements bound, then its 11 values written), the task flags FALSE, then the programs'
// initialisations (retain FALSE): task 1's at PLCSTRUCT + 14,752, task 2's at + 0, task 3's at
// + 3,021,212.
void RESOURCE0_init__();
