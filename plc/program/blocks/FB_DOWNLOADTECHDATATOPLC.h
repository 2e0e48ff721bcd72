// Layer technology download, standard branch of the data exchange (instance FBDOWNLOADTECHDATATOPLC):
// built in plc/program/exchange/.
#pragma once

#include "plc/program/exchange/technology_download.h"
