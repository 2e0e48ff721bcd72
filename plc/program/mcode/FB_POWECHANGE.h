// The piercing-power block the M-code service runs for M101: built by the cutting-process library.
#pragma once

#include "plc/program/process/speed_scaling.h"
