// Coupling errors and coupled velocity.
#include "nc/NC_Kernel.h"

void NC_CoupleVel_Module(int a) { (void)a; }

bool NC_CoupleError_Reset(int a) {
  NC_Priv(a).stCouple.AxisError = 0;
  return true;
}
