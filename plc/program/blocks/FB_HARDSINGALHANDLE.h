// Hardware signals, second block of the warning scan (instance HARDSIGNALHANDLE): built in plc/program/machine/.
#pragma once

#include "plc/program/machine/input_signals.h"
