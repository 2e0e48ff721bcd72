// Focus of the cutting head, step 2.3 of the main scan (instance FAXISLISTEN): plc/program/focus/.
#pragma once

#include "plc/program/focus/FB_FAXISLISTEN.h"
