// NC alarm clearing, fifth block of the warning scan (instance CLEARNCALARM).
#pragma once

#include "plc/program/alarm/alarm_clearing.h"
