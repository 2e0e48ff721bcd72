// User-defined alarms, third block of the warning scan (instance USERDEFINEDALARM): built in
// plc/program/userio/.
#pragma once

#include "plc/program/userio/user_inputs.h"
