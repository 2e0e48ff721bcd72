// Gantry monitoring, first block of task 3 (instance GANTRYLISTEN).
#pragma once

#include "plc/program/axis/gantry.h"
