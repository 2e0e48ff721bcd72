// Sheet alignment, step 2.14 of the main scan (instance AUTOFINDEDGE): built in plc/program/protection/.
#pragma once

#include "plc/program/protection/find_edge.h"
