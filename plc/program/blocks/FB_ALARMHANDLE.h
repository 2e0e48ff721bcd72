// Machine alarms, step 2.8 of the main scan (instance ALARMHANDLE).
#pragma once

#include "plc/program/alarm/machine_alarms.h"
