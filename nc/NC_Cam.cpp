// Electronic cam.
#include "nc/NC_Kernel.h"

void NC_CamControl_Module(int a) { (void)a; }
