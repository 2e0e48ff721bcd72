// Start and stop of the PLC module plc_Q7MVersion2_0, over RTAPI and the HAL (the module file
// rtapi_app_main/rtapi_app_exit calls these; unit tests run them on the fake RTAPI and HAL).
#pragma once

#include "plc/runtime/plc_pin_block.h"

// The start: the HAL component, the NC segment (key 301, required), the task controller's
// segments (keys 105, 106 and 116, only logged when missing), the pin block with the pins and the
// three task functions, the PLC memory segment (key 500), the thread, hal_ready, and last the
// start-state initialisation config_init__. 0, or -1 with the component ended and every attachment
// released.
int init_module();

// The stop: stops every HAL thread, then releases the PLC memory segment, the task controller's
// segments, the NC segment and the component; every step runs whatever the earlier ones returned.
void cleanup_module();

// Creates the 1,426 pins "pin_0." + located variable into the block (bit, s32, u32 or float by the
// variable's type, IN for %I, OUT for %Q), then exports pf_Q7MVersion2_0_Task1, _Task3 and _Task2
// with the block as argument. 0; the HAL's negative result of the first pin that failed; -1 when an
// export failed.
int init_hal(emcplc_slave_t* pins);

// Creates the thread pt_Q7MVersion2_0_Task1 with period plc_period_nsec (floating point), or takes
// over the one an earlier load of the module left: 0, or -1.
int init_threads();

// Prints its start message; the module keeps no buffers of its own.
int init_local_comm_buffers();
