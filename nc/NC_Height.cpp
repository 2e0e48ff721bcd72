// Capacitance-to-height conversion and the height warning.
#include "nc/NC_Kernel.h"

void NC_InitHeightTables() {}

double NC_GetH(int a) {
  (void)a;
  return 0.0;
}

bool NC_GetH_Warn(int a) {
  (void)a;
  return false;
}
