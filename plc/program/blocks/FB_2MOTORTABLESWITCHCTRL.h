// Two-motor exchange table, step 2.10 of the main scan (instance FB2MOTORTABLESWITCH).
#pragma once

#include "plc/program/table/two_motor.h"
