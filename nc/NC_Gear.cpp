// Electronic gearing: while in gear the slave's coupled velocity is the sum of its
// masters' set velocities of the same cycle, each times its ratio.
#include "nc/NC_Kernel.h"

void NC_GearControl_Module(int a) {
  NC_Couple_t &c = NC_Priv(a).stCouple;
  const int num = c.num < 0 ? 0 : (c.num > NC_COUPLE_MAX ? NC_COUPLE_MAX : c.num);
  double v = 0.0;
  for (int i = 0; i < num; ++i)
    if (NC_AxisConfigured(c.Master[i])) v += NC_Priv(c.Master[i]).fCurSetVel * c.fGearRatio[i];
  c.fCalVel_1 = c.fCalVel;
  c.fCalVel = v;
}
