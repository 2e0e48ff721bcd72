// Exchange table, step 2.9 of the main scan (instance SWITCHBOARDLISTEN).
#pragma once

#include "plc/program/table/switchboard.h"
