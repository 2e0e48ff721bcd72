// Interpolation channel cycle.
#include "nc/NC_Kernel.h"

void NC_MultipleControl(int c) { (void)c; }
