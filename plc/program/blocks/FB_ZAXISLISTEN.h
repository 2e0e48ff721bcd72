// Z axis and height control, step 2.2 of the main scan (instance ZAXISLISTEN): plc/program/zaxis/.
#pragma once

#include "plc/program/zaxis/FB_ZAXISLISTEN.h"
