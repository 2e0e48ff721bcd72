// Edge finding, step 2.15 of the main scan (instance AUTOCROP): built in plc/program/protection/.
#pragma once

#include "plc/program/protection/find_edge.h"
