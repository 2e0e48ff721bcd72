// User-defined inputs, sixth block of the warning scan (instance USERDRFINEIOINPUT): built in
// plc/program/userio/.
#pragma once

#include "plc/program/userio/user_inputs.h"
