// The warning scan, the whole of the task-2 program: emergency stop, hardware signals, user-defined
// alarms, home signals, NC alarm clearing, user-defined inputs and the signal tower, in that order.
#pragma once

#include <cstddef>

#include "plc/program/FB_EMERGENCYSTOP.h"
#include "plc/program/blocks/FB_CLEARNCALARM.h"
#include "plc/program/blocks/FB_HARDSINGALHANDLE.h"
#include "plc/program/blocks/FB_HOMESIGNALCHECK.h"
#include "plc/program/blocks/FB_TRICOLOURLIGHT.h"
#include "plc/program/blocks/FB_USERDEFINEDALARM.h"
#include "plc/program/blocks/FB_USERDEFINEDIOINPUT.h"
#include "plc/program/program_block.h"

#pragma pack(push, 4)

struct FB_WARNINGLISTEN {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FB_EMERGENCYSTOP EMERGENCYSTOP;
  FB_HARDSINGALHANDLE HARDSIGNALHANDLE;
  FB_USERDEFINEDALARM USERDEFINEDALARM;
  FB_HOMESIGNALCHECK HOMESIGNALCHECK;
  FB_CLEARNCALARM CLEARNCALARM;
  FB_USERDEFINEDIOINPUT USERDRFINEIOINPUT;
  FB_TRICOLOURLIGHT TRICOLOURLIGHT;
};

#pragma pack(pop)

static_assert(offsetof(FB_WARNINGLISTEN, EMERGENCYSTOP) == 4 && offsetof(FB_WARNINGLISTEN, HARDSIGNALHANDLE) == 2920 &&
                  offsetof(FB_WARNINGLISTEN, USERDEFINEDALARM) == 3716 &&
                  offsetof(FB_WARNINGLISTEN, HOMESIGNALCHECK) == 7488 && offsetof(FB_WARNINGLISTEN, CLEARNCALARM) == 7868 &&
                  offsetof(FB_WARNINGLISTEN, USERDRFINEIOINPUT) == 11016 &&
                  offsetof(FB_WARNINGLISTEN, TRICOLOURLIGHT) == 13916 && sizeof(FB_WARNINGLISTEN) == 14752,
              "warning-scan instance");

PLC_DECLARE_BLOCK(FB_WARNINGLISTEN)
