#include "plc/runtime/plc_clock.h"

IEC_TIME __CURRENT_TIME1 = {0, 0};
