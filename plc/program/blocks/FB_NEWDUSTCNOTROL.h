// Zone dust extraction, step 2.13 of the main scan (instance G_DUSTCLEAN).
#pragma once

#include "plc/program/auxiliary/dust_extraction.h"
