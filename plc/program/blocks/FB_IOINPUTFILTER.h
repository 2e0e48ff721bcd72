// Input filter, step 2.1 of the main scan (instance IOINPUTFILTER): built in plc/program/machine/.
#pragma once

#include "plc/program/machine/input_signals.h"
