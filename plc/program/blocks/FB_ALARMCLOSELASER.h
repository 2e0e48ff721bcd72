// Laser shut-off on alarm, step 7 of the main scan (instance FBALARMCLOSELASER).
#pragma once

#include "plc/program/process/laser.h"
