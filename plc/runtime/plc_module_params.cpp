/*
 * Defines each load parameter with the value it has unless set.
 */
#include "plc/runtime/plc_module_params.h"

long plc_period_nsec = 1000000;
long plc_cpu = -1;

#define PLC_DEFINE_AXIS_PARAMETER(parameter, global) int parameter = 100;
PLC_AXIS_PARAMETERS(PLC_DEFINE_AXIS_PARAMETER)
#undef PLC_DEFINE_AXIS_PARAMETER
