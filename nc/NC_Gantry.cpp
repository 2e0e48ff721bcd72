// Gantry coupling: a master drives its slaves' motor commands.
#include "nc/NC_Kernel.h"

void NC_GantryMaster_Module(int a) { (void)a; }

void NC_GantrySlave_Module(int a) { (void)a; }
