// User-defined inputs: the three input boards with their float mirror and the input wait of M302
// (FB_USERDEFINECONTROL, task 1, inside FB_USERDEFINELISTEN), the sixteen user alarms with the laser,
// cooling-water and safety-door alarms (FB_USERDEFINEDALARM, task 2), and the sixteen user inputs
// (FB_USERDEFINEDIOINPUT, task 2).
//
// The operator panel writes the polarities of the user inputs into the instance of
// FB_USERDEFINEDIOINPUT (BUSERDEFINEDI1 at +12, the polarity of input n >= 2 at +20 n); each record
// keeps the size and member places of its instance in the PLC memory segment.
#pragma once

#include <cstddef>

#include "plc/interface/POUS_lib.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_types.h"

constexpr int USERIO_BOARD_INPUTS = 24;  // inputs per board
constexpr int USERIO_BOARDS = 3;
constexpr int USERIO_MIRRORS = USERIO_BOARD_INPUTS * USERIO_BOARDS;  // board inputs 201 to 272
constexpr int USERIO_ALARMS = 16;        // user alarms; channels 17 to 19 are the fixed alarms
constexpr int USERIO_ALARM_CHANNELS = 19;
constexpr int USERIO_INPUTS = 16;

#pragma pack(push, 4)

// Image of one board, element i - 1 for input i.
struct __ARRAY_OF_BOOL_24 {
  BOOL table[USERIO_BOARD_INPUTS];
};
typedef IecCell<__ARRAY_OF_BOOL_24> __IEC___ARRAY_OF_BOOL_24_t;

struct FB_USERDEFINECONTROL {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  R_TRIG RTRING_TRIGGER;           // new wait request
  R_TRIG RTRING_TRIGGERCLEARWARN;  // the panel's alarm-clear command
  __IEC_INT_t NWAITSTATE;          // 0 idle, 10 waiting
  __IEC_LREAL_t NWAITINPUENUM;
  TON TON_TIME;  // the wait
  __IEC___ARRAY_OF_BOOL_24_t DISTUATSBOARD1, DISTUATSBOARD2, DISTUATSBOARD3;
  __IEC_BOOL_t BHIGHLEVELEFFECTIVE;  // the fault level of a wait on board 1
  __IEC_BOOL_p G_CONFIGMONITORDI[USERIO_MIRRORS];  // board inputs 201 to 272
  __IEC_LREAL_p G_CONFIGLISTENDO[USERIO_MIRRORS];  // their mirror, 1 to 72
  __IEC_BOOL_p G_BWAITINPUTPORTM;
  __IEC_LREAL_p G_NWAITINPUTPORTNUMBER;
  __IEC_LREAL_p G_NWAITINPUTPORTALARMTIME;
  __IEC_LREAL_p G_NWAITINPUTPORTJUDGETYPE;
  __IEC_LREAL_p G_NWAITINPUTPORTBOARDTYPE;
  __IEC_LREAL_p G_NWAITINPUTPORTEXECUTETYPE;
  __IEC_BOOL_p G_BWAITINPUTPORTIMEOUTALARM;
  __IEC_BOOL_p G_BPLCRESET;
  __IEC_BOOL_p G_BCLEARALARMHMI;
  __IEC_CNC_MCONTROL_p M;
};

// References of one alarm channel.
struct USERALARM_CHANNEL {
  __IEC_BOOL_p RAW;    // the contact
  __IEC_BOOL_p ALARM;  // the alarm flag
  __IEC_BOOL_p LOGIC;  // its polarity
};

struct FB_USERDEFINEDALARM {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  USERALARM_CHANNEL CHANNELS[USERIO_ALARMS];           // user alarms 1 to 16
  FB_10MSFILTER FB10MSFILTER[USERIO_ALARM_CHANNELS];   // FB10MSFILTER1 to FB10MSFILTER19
  __IEC_BOOL_p FILTERED[USERIO_ALARM_CHANNELS];        // the debounced contacts
  __IEC_LREAL_p FILTERTIME[USERIO_ALARMS];             // seconds, user alarms 1 to 16
  USERALARM_CHANNEL FIXED[USERIO_ALARM_CHANNELS - USERIO_ALARMS];  // laser, cooling water, safety door
  __IEC_TIME_p G_NFILTERTIME;                          // filter time of the fixed alarms
};

// References of user input n >= 2, and its polarity (TRUE: active high).
struct USERINPUT_ROW {
  __IEC_BOOL_p RAW;
  __IEC_BOOL_p RESULT;
  __IEC_BOOL_t POLARITY;  // BUSERDEFINEDIn
};

struct FB_USERDEFINEDIOINPUT {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_p G_BUSERDEFINEDI1;
  __IEC_BOOL_t BUSERDEFINEDI1;
  __IEC_BOOL_p G_BIUSERDEFINEDI1;
  USERINPUT_ROW ROWS[USERIO_INPUTS - 1];          // inputs 2 to 16
  FB_10MSFILTER FB10MSFILTER[USERIO_INPUTS];      // FB10MSFILTER1 to FB10MSFILTER16
  __IEC_BOOL_p G_BIUSERDEFINEFILTERDI[USERIO_INPUTS];
  __IEC_TIME_p G_NFILTERTIME;
};

#pragma pack(pop)

static_assert(sizeof(__IEC___ARRAY_OF_BOOL_24_t) == 25, "board image cell");
static_assert(sizeof(FB_USERDEFINECONTROL) == 42032 && offsetof(FB_USERDEFINECONTROL, NWAITSTATE) == 24 &&
                  offsetof(FB_USERDEFINECONTROL, TON_TIME) == 40 &&
                  offsetof(FB_USERDEFINECONTROL, DISTUATSBOARD1) == 104 &&
                  offsetof(FB_USERDEFINECONTROL, BHIGHLEVELEFFECTIVE) == 179 &&
                  offsetof(FB_USERDEFINECONTROL, G_CONFIGMONITORDI) == 184 &&
                  offsetof(FB_USERDEFINECONTROL, M) == 42032 - 40008,
              "FB_USERDEFINECONTROL");
static_assert(sizeof(USERALARM_CHANNEL) == 24 && sizeof(FB_USERDEFINEDALARM) == 3772 &&
                  offsetof(FB_USERDEFINEDALARM, FB10MSFILTER) == 388 &&
                  offsetof(FB_USERDEFINEDALARM, FILTERED) == 3276 &&
                  offsetof(FB_USERDEFINEDALARM, G_NFILTERTIME) == 3756,
              "FB_USERDEFINEDALARM");
static_assert(sizeof(USERINPUT_ROW) == 20 && sizeof(FB_USERDEFINEDIOINPUT) == 2900 &&
                  offsetof(FB_USERDEFINEDIOINPUT, BUSERDEFINEDI1) == 12 &&
                  offsetof(FB_USERDEFINEDIOINPUT, ROWS) + offsetof(USERINPUT_ROW, POLARITY) == 20 * 2 &&
                  offsetof(FB_USERDEFINEDIOINPUT, FB10MSFILTER) == 324 &&
                  offsetof(FB_USERDEFINEDIOINPUT, G_NFILTERTIME) == 2884,
              "FB_USERDEFINEDIOINPUT: the polarity of input n at 20 n");

// EN and ENO TRUE, members at their initial values (polarities TRUE), nested blocks initialised,
// every reference bound to its global.
void FB_USERDEFINECONTROL_init__(FB_USERDEFINECONTROL* data__, BOOL retain);
void FB_USERDEFINEDALARM_init__(FB_USERDEFINEDALARM* data__, BOOL retain);
void FB_USERDEFINEDIOINPUT_init__(FB_USERDEFINEDIOINPUT* data__, BOOL retain);
// One scan each; with EN FALSE only ENO is cleared.
void FB_USERDEFINECONTROL_body__(FB_USERDEFINECONTROL* data__);
void FB_USERDEFINEDALARM_body__(FB_USERDEFINEDALARM* data__);
void FB_USERDEFINEDIOINPUT_body__(FB_USERDEFINEDIOINPUT* data__);

// The polarity member of user input n (1 to 16).
__IEC_BOOL_t& userio_input_polarity(FB_USERDEFINEDIOINPUT* data__, int n);
