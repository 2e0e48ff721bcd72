// Swing axis, step 2.21 of the main scan (instance SWINGAXISLISTEN): plc/program/generalaxis/.
#pragma once

#include "plc/program/generalaxis/swing_axis.h"
