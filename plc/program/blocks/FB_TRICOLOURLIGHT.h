// Signal tower, last block of the warning scan (instance TRICOLOURLIGHT): built in plc/program/machine/.
#pragma once

#include "plc/program/machine/signal_tower.h"
