// Recording stand-ins of every block type the scan calls but does not build itself: each init and
// body call is recorded (block type, instance), and a test may give a body an action to run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "plc/runtime/iec_types.h"

// X(block type) for every block type with a stand-in.
// clang-format off
#define PLC_RECORDED_BLOCKS(X) \
  X(FB_IOINPUTFILTER) X(FB_ZAXISLISTEN) X(FB_FAXISLISTEN) X(FB_LASERLISTEN) X(FB_GASLISTEN) \
  X(FB_AUXILIARYLISTEN) X(FB_NCALARMHANDLE) X(FB_ALARMHANDLE) X(FB_SWITCHBOARDLISTEN) \
  X(FB_2MOTORTABLESWITCHCTRL) X(FB_CUTTINGLISTEN) X(FB_NEWDUSTCNOTROL) X(FB_AUTOPARALLE) X(FB_AUTOCROP) \
  X(FB_OFFBOARDCROP) X(FB_RUNFRAMEPROTECTION) X(FB_RUNFRAMELASERDOT) X(FB_EDGEPROTECTION) \
  X(FB_FEEDINGCONTROL) X(FB_SWINGAXISLISTEN) X(FB_FLYCUTLINSTEN) X(FB_USERDEFINELISTEN) \
  X(FB_GENERALAXISLISTEN) X(FB_ALARMCLOSELASER) X(FB_CNCMCONTROL) X(FB_DOWNLOADAXISPARATOPLC) \
  X(FB_DOWNLOADTECHDATATOPLC) X(FB_UPLOADPLCSTATUSTOHMI) X(FB_HLAYERARRTOLAYEROBJ) X(FB_ZEROFOCUSCAL) \
  X(FB_CNCMNUMBLE) X(FB_HARDSINGALHANDLE) X(FB_USERDEFINEDALARM) X(FB_HOMESIGNALCHECK) X(FB_CLEARNCALARM) \
  X(FB_USERDEFINEDIOINPUT) X(FB_TRICOLOURLIGHT) X(FB_VKT2000FLY_MICRO) X(FB_GANTRYLISTEN)
// clang-format on

struct BlockCall {
  std::string type;
  const void* instance;
  bool init;
  BOOL retain;
};

namespace recorded {
extern std::vector<BlockCall> calls;
// Run by the body of a block type before it records, with the instance.
extern std::vector<std::pair<std::string, std::function<void(void*)>>> actions;
// Every body call of the block type `type` runs `action`; also before every other body when `type` is "*".
void on(const std::string& type, std::function<void(void*)> action);
void reset();
}  // namespace recorded
