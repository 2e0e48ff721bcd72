// Machine parameter download, third block of the data exchange (instance FBDOWNLOADAXISPARATOPLC):
// built in plc/program/exchange/.
#pragma once

#include "plc/program/exchange/parameter_download.h"
