// The gantry of task 3: the motion controller's one Y command split into the Y (master) and Y1
// (slave) drive commands, the X command passed through, and the standstill errors watched.
//
// Positions are drive units that wrap in the range of a signed 32-bit counter. The slave follows the
// increments of the motion command, not its absolute value, so a wrap of the command moves it by one
// unit, not by 2^32 - 1. Without all-axes power both drive commands follow the feedback, so the
// coupling starts from where the drives stand when power comes on.
#pragma once

#include <cstddef>

#include "plc/interface/iec_std_blocks.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_types.h"

#pragma pack(push, 4)

struct FB_GANTRYCONTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_LREAL_t DLASTCNCPINMASTERPOSCMD;  // motion command of the previous scan
  __IEC_LREAL_t DLASTSLAVEPOSCMD;         // Y1 command of the previous scan, without its offset
  __IEC_LREAL_t DPOSDELT;                 // change of the motion command since the previous scan
  __IEC_LREAL_t ERR;                      // gantry error
  TON TONYAXISSTOPPOSERROR;
  TON TONY1AXISSTOPPOSERROR;
  __IEC_LREAL_p G_FIMOTIONPOSCMD;
  __IEC_LREAL_p G_FIMASTERPOSFB;
  __IEC_LREAL_p G_FISLAVEPOSFB;
  __IEC_LREAL_p G_FIGANTRYAXISSERVOERROR;
  __IEC_LREAL_p G_FIXYCURRENTSPEED;
  __IEC_LREAL_p G_FOMOTIONPOSFB;
  __IEC_LREAL_p G_FOMASTERPOSCMD;
  __IEC_LREAL_p G_FOSLAVEPOSCMD;
  __IEC_BOOL_p G_BALLAXISPOWER;
  __IEC_BOOL_p G_BSAMEDIRECTION;
  __IEC_BOOL_p G_BGANTRYCALENABLE;
  __IEC_BOOL_p G_BUSESERVOGANTRYCONTROLMODE;
  __IEC_LREAL_p G_FYMASTERENCODERDIRECTION;
  __IEC_LREAL_p G_FYSLAVEENCODERDIRECTION;
  __IEC_LREAL_p G_MASTERMANUALOFFET;
  __IEC_LREAL_p G_SLAVEMANUALOFFET;
  __IEC_LREAL_p G_DYAXISOUTPUT_SCALE;
  __IEC_LREAL_p G_DFLYCUTSLAVEOUTPUT;
  __IEC_LREAL_p G_BAXISSTOPPOSERRORSET;
  __IEC_INT_p G_NMACHINETYPE;
  __IEC_LREAL_p G_ERRMASTER;
  __IEC_LREAL_p G_ERRSLAVE;
  __IEC_LREAL_p G_DGANTRYAXISSERVOERROR;
  __IEC_LREAL_p G_DGANTRYAXISJOINTERROR;
  __IEC_BOOL_p G_BYAXISSTOPPOSERRORALARM;
  __IEC_BOOL_p G_BY1AXISSTOPPOSERRORALARM;
};

struct FB_HANDLEPLANEAXIS {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  TON TONXAXISSTOPPOSERROR;
  __IEC_LREAL_p G_FIXAXISPOSCMD;
  __IEC_LREAL_p G_FIXAXISPOSFB;
  __IEC_LREAL_p G_FOXAXISPOSCMD;
  __IEC_LREAL_p G_FOXAXISPOSFB;
  __IEC_LREAL_p G_FXAXISENCODERDIRECTION;
  __IEC_LREAL_p G_DXAXISOUTPUT_SCALE;
  __IEC_LREAL_p G_BAXISSTOPPOSERRORSET;
  __IEC_LREAL_p G_FIXYCURRENTSPEED;
  __IEC_BOOL_p G_BXAXISSTOPPOSERRORALARM;
  // The Y and Y1 plane-axis values, bound with the block but not handled by it.
  __IEC_LREAL_p G_FOYPLANEAXISPOSCMD;
  __IEC_LREAL_p G_FOY1PLANEAXISPOSCMD;
  __IEC_LREAL_p G_FIYPLANEAXISACTPOS;
  __IEC_LREAL_p G_FIY1PLANEAXISACTPOS;
};

// Task 3's top block: the gantry, then the X axis.
struct FB_GANTRYLISTEN {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FB_GANTRYCONTROL GANTRYCONTROL;
  FB_HANDLEPLANEAXIS HANDLEPLANEAXIS;
  uint8_t reserved[216];  // the rest of the instance's place in PRG_CNCPIN; nothing uses it
};

#pragma pack(pop)

static_assert(sizeof(FB_GANTRYLISTEN) == 1028, "FB_GANTRYLISTEN fills its place in PRG_CNCPIN");

// Folds a position difference back into the range of a 32-bit position counter: X + 2^32 at or
// below -2^31, X - 2^32 at or above 2^31, else X. EN FALSE gives 0.0 and ENO FALSE.
LREAL FUN_MOTOROVERFLOW(BOOL EN, BOOL* ENO, LREAL X);

void FB_GANTRYCONTROL_init__(FB_GANTRYCONTROL* data__, BOOL retain);
void FB_GANTRYCONTROL_body__(FB_GANTRYCONTROL* data__);
void FB_HANDLEPLANEAXIS_init__(FB_HANDLEPLANEAXIS* data__, BOOL retain);
void FB_HANDLEPLANEAXIS_body__(FB_HANDLEPLANEAXIS* data__);
void FB_GANTRYLISTEN_init__(FB_GANTRYLISTEN* data__, BOOL retain);
void FB_GANTRYLISTEN_body__(FB_GANTRYLISTEN* data__);
