// The container of the machine's auxiliary functions, run by the main program on every scan.
//
// It holds ten members in a fixed order; the drive blocks run here are SERVOMONITOR, SERVOCONTROL and
// AXISENABLEJUDGE, in that order. The other members (parts counter, lubrication, communication check,
// first-scan initialisation, cycle inputs, outputs, PLC state) join with their blocks; until then
// their room is kept so the instance keeps its size in the main program.
#pragma once

#include "plc/program/axis/servo_drive.h"

#pragma pack(push, 4)

struct FB_AUXILIARYLISTEN {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FB_SERVOMONITOR SERVOMONITOR;
  FB_SERVOCONTROL SERVOCONTROL;
  FB_AXISENABLEJUDGE AXISENABLEJUDGE;
  uint8_t reserved[19080 - 4 - sizeof(FB_SERVOMONITOR) - sizeof(FB_SERVOCONTROL) - sizeof(FB_AXISENABLEJUDGE)];
};

#pragma pack(pop)

static_assert(sizeof(FB_AUXILIARYLISTEN) == 19080, "FB_AUXILIARYLISTEN fills its place in PRG_Q7MVERSION2");

void FB_AUXILIARYLISTEN_init__(FB_AUXILIARYLISTEN* data__, BOOL retain);
void FB_AUXILIARYLISTEN_body__(FB_AUXILIARYLISTEN* data__);
