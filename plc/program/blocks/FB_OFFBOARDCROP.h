// Edge finding off the plate, step 2.16 of the main scan (instance OFFBOARDCROP): built in plc/program/protection/.
#pragma once

#include "plc/program/protection/find_edge.h"
