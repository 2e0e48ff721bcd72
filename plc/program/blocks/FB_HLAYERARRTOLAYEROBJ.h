// Active layer from the high-power tables, high-power branch of the data exchange (instance
// FBHLAYERARRTOLAYEROBJ): built in plc/program/exchange/.
#pragma once

#include "plc/program/exchange/high_power_layer.h"
