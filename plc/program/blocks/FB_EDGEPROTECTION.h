// Plate-edge protection, steps 2.19 and 2.23 of the main scan (instances TRIGGER_RANDF, EDGEPROTECTION): built in plc/program/protection/.
#pragma once

#include "plc/program/protection/protection.h"
