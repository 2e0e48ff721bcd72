// NC axis alarms, step 2.7 of the main scan (instance NCALARMHANDLE).
#pragma once

#include "plc/program/alarm/nc_alarms.h"
