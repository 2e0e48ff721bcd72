// General servo axes, step 4 of the main scan (instance STANARDAXISCONTROL): plc/program/generalaxis/.
#pragma once

#include "plc/program/generalaxis/general_axis.h"
