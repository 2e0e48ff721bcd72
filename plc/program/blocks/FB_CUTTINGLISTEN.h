// Cutting process, step 2.11 of the main scan (instance CUTTINGLISTEN).
#pragma once

#include "plc/program/process/cutting_listen.h"
