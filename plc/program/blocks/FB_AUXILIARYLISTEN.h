// Auxiliaries, step 2.6 of the main scan (instance AUXILIARYLISTEN).
#pragma once

#include "plc/program/auxiliary/auxiliary_listen.h"
