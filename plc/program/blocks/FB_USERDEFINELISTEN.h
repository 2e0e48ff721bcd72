// User-defined outputs, board inputs and input wait, step 2.24 of the main scan (instance
// USERDEFINEPROCESS): built in plc/program/userio/.
#pragma once

#include "plc/program/userio/user_outputs.h"
