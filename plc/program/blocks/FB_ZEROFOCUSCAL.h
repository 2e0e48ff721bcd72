// Zero-focus test layer, zero-focus branch of the data exchange (instance ZEROFOCUSCAL): built in
// plc/program/exchange/.
#pragma once

#include "plc/program/exchange/zero_focus_layer.h"
