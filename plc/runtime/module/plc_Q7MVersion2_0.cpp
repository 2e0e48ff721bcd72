// The HAL component plc_Q7MVersion2_0: module information, parameters and the RTAPI entry points
// around the start and stop of plc_module.h.
#include "rtapi.h"
#include "rtapi_app.h"

#include "plc/runtime/plc_module.h"
#include "plc/runtime/plc_module_params.h"

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("PLC Q7MVersion2_0");

RTAPI_MP_LONG(plc_period_nsec, "velmarin plc thread period (nsecs)");
RTAPI_MP_LONG(plc_cpu, "CPU of PLC");
#define PLC_REGISTER_AXIS_PARAMETER(parameter, global) RTAPI_MP_INT(parameter, "Q7MVersion2_0_" #parameter)
PLC_AXIS_PARAMETERS(PLC_REGISTER_AXIS_PARAMETER)
#undef PLC_REGISTER_AXIS_PARAMETER

extern "C" int rtapi_app_main(void) { return init_module(); }

extern "C" void rtapi_app_exit(void) { cleanup_module(); }
