// Frame-run protection, step 2.17 of the main scan (instance RUNFRAMEPROTECTION): built in plc/program/protection/.
#pragma once

#include "plc/program/protection/protection.h"
