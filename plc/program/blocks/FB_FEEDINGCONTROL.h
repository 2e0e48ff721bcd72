// Material feeding, step 2.20 of the main scan (instance FEEDINGCONTROL).
#pragma once

#include "plc/program/auxiliary/lubrication_feeding.h"
