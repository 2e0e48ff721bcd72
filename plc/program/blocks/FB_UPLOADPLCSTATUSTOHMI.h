// Status upload, fourth block of the data exchange (instance FBUPLOADPLCSTATUSTOHMI): built in
// plc/program/exchange/.
#pragma once

#include "plc/program/exchange/status_upload.h"
