// The M-code service in the data exchange (plc/program/mcode/).
#pragma once

#include "plc/program/mcode/FB_CNCMCONTROL.h"
