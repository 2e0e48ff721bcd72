// Laser, step 2.4 of the main scan (instance LASERLISTEN).
#pragma once

#include "plc/program/process/laser.h"
