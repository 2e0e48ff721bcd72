// User-defined outputs: M304 switches one of the 96 user outputs, or the machine output that the
// function table gives its number, or (P 100) all of them off (FB_USERDEFINECONTROLOUTPUT); the
// container FB_USERDEFINELISTEN runs the board inputs and input wait first (user_inputs.h), last of
// the main program's blocks that follow the M-code service.
//
// The function table ARRAYCONFIGOUTPUTINDEX is written by whoever configures the outputs, through the
// PLC memory segment: entry k (1 to 96) is the LREAL at +32 + 8 (k - 1) of the instance (byte
// 2,978,828 + 8 (k - 1) of the segment); its value is a function code (kUserOutputFunctions in
// user_outputs.cpp), 0.0 for none.
#pragma once

#include <cstddef>

#include "plc/interface/iec_std_blocks.h"
#include "plc/program/userio/user_inputs.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_types.h"

constexpr int USERIO_OUTPUTS = 96;
constexpr int USERIO_SINGLE_OUTPUTS = 48;     // a single request switches outputs 1 to 48
constexpr int USERIO_OUTPUT_FUNCTIONS = 42;   // globals that a function code can switch

// The states of a request.
constexpr INT USERIO_IDLE = 0;
constexpr INT USERIO_TAKE_VALUE = 50;
constexpr INT USERIO_SWITCH_ONE = 60;
constexpr INT USERIO_ALL_OFF = 500;

#pragma pack(push, 4)

struct __ARRAY_OF_LREAL_96 {
  LREAL table[USERIO_OUTPUTS];
};
typedef IecCell<__ARRAY_OF_LREAL_96> __IEC___ARRAY_OF_LREAL_96_t;

struct FB_USERDEFINECONTROLOUTPUT {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  R_TRIG RTRING_TRIGGER;               // new request
  __IEC_INT_t NOUTPUTSTATE;            // USERIO_IDLE, _TAKE_VALUE, _SWITCH_ONE or _ALL_OFF
  __IEC_INT_t NARRAYINDEX;             // loop index of the all-off request, as it ended
  __IEC_BOOL_t BTEMPFLAG;              // the value to write
  __IEC_INT_t NDEFINEOUTPUTINDEX;      // the table entry of a single request
  __IEC_INT_t NOUTPUTINDEX;            // the output number of a single request
  __IEC___ARRAY_OF_LREAL_96_t ARRAYCONFIGOUTPUTINDEX;  // the function table, entry k at k - 1
  __IEC_BOOL_p G_USERDEFINEOUTPUTDO[USERIO_OUTPUTS];   // outputs 1 to 96
  __IEC_BOOL_p FUNCTIONS[USERIO_OUTPUT_FUNCTIONS];     // in the order of kUserOutputFunctions
  __IEC_BOOL_p G_BUSERDEFINECONTROLOUTPUTM;
  __IEC_LREAL_p G_DUSERDEFINECONTROLOUTPUTINDEXM;
  __IEC_LREAL_p G_DUSERDEFINECONTROLOUTPUTENABLEM;
  __IEC_LREAL_p G_DUSERDEFINECONTROLBOARDNUMM;
  __IEC_BOOL_p G_BCONTROLGASM;
  __IEC_BOOL_p G_BPLCRESET;
  __IEC_CNC_MCONTROL_p M;
};

struct FB_USERDEFINELISTEN {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  FB_USERDEFINECONTROL FBUSERDEFINECONTROL;
  FB_USERDEFINECONTROLOUTPUT FBUSERDEFINEOUTPUT;
};

#pragma pack(pop)

static_assert(sizeof(FB_USERDEFINECONTROLOUTPUT) == 41988 &&
                  offsetof(FB_USERDEFINECONTROLOUTPUT, NOUTPUTSTATE) == 14 &&
                  offsetof(FB_USERDEFINECONTROLOUTPUT, NOUTPUTINDEX) == 28 &&
                  offsetof(FB_USERDEFINECONTROLOUTPUT, ARRAYCONFIGOUTPUTINDEX) == 32 &&
                  offsetof(FB_USERDEFINECONTROLOUTPUT, G_USERDEFINEOUTPUTDO) == 804 &&
                  offsetof(FB_USERDEFINECONTROLOUTPUT, M) == 41988 - 40008,
              "FB_USERDEFINECONTROLOUTPUT: the function table at 32");
static_assert(sizeof(FB_USERDEFINELISTEN) == 84024 && offsetof(FB_USERDEFINELISTEN, FBUSERDEFINECONTROL) == 4 &&
                  offsetof(FB_USERDEFINELISTEN, FBUSERDEFINEOUTPUT) == 42036,
              "FB_USERDEFINELISTEN");

void FB_USERDEFINECONTROLOUTPUT_init__(FB_USERDEFINECONTROLOUTPUT* data__, BOOL retain);
void FB_USERDEFINECONTROLOUTPUT_body__(FB_USERDEFINECONTROLOUTPUT* data__);
// EN and ENO TRUE, then both members initialised with the same retain flag.
void FB_USERDEFINELISTEN_init__(FB_USERDEFINELISTEN* data__, BOOL retain);
// One scan of the board inputs and input wait, then one of the outputs; with EN FALSE only ENO.
void FB_USERDEFINELISTEN_body__(FB_USERDEFINELISTEN* data__);

// Entry k (1 to 96) of the function table.
LREAL userio_function_entry(const FB_USERDEFINECONTROLOUTPUT* data__, int k);
