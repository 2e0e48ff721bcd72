// Home-signal selection, fourth block of the warning scan (instance HOMESIGNALCHECK): built in plc/program/machine/.
#pragma once

#include "plc/program/machine/input_signals.h"
