// Gas, step 2.5 of the main scan (instance GASLISTEN).
#pragma once

#include "plc/program/gas/gas_blocks.h"
