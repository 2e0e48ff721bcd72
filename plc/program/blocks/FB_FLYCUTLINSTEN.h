// Fly-cut line axes, step 2.22 of the main scan (instance FLYQUARNLISTEN): plc/program/flycut/.
#pragma once

#include "plc/program/flycut/FB_FLYCUTLINSTEN.h"
