// Frame-run laser dot, step 2.18 of the main scan (instance RUNFRAMELASERDOT): built in plc/program/machine/.
#pragma once

#include "plc/program/machine/run_frame_laser_dot.h"
