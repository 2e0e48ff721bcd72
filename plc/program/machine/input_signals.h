// Conditioning of the machine's switch inputs.
//
// FB_IOINPUTFILTER (first block of the main program, task 1) debounces twenty contacts with the
// common filter time G_NFILTERTIMEHMI; FB_HARDSINGALHANDLE (task 2) turns contacts into active-high
// signals with their polarity switches, holding the bus-connected axes' signals while a bus slave is
// not operational; FB_HOMESIGNALCHECK (task 2) chooses each homed axis's home signal. A polarity
// switch (a global ending in LOGIC) is TRUE for a contact whose active level is TRUE.
//
// The blocks lie in the PLC memory segment at fixed places; each record keeps the size its place
// gives it, the room behind the last reference being reserved.
#pragma once

#include <cstddef>

#include "plc/interface/POUS_lib.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/runtime/plc_cell.h"

#pragma pack(push, 4)

// Debounce to an active-high output: with SINGNALLOGIC TRUE, Q follows a TRUE input after
// FILTERTIME and a FALSE one at once; with it FALSE, Q turns TRUE once the input has been FALSE for
// FILTERTIME and FALSE as soon as it is TRUE.
struct FC_SINGNALFILTERLOGIC {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t FILTER_IN;
  __IEC_BOOL_t SINGNALLOGIC;
  __IEC_TIME_t FILTERTIME;
  __IEC_BOOL_t Q;
  TON TON_FILTER;
  TOF TOF_FILTER;
};

// References of one debounced contact: raw input, polarity switch, filtered output.
struct IOFILTER_ROW {
  __IEC_BOOL_p RAW;
  __IEC_BOOL_p LOGIC;
  __IEC_BOOL_p FILTERED;
};

constexpr int IOFILTER_ROWS = 20;

struct FB_IOINPUTFILTER {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_TIME_p G_NFILTERTIME;      // the common filter time
  __IEC_LREAL_p G_NFILTERTIMEHMI;  // the same in milliseconds, as the panel sets it
  FB_10MSFILTER TON_FILTER1;
  FB_10MSFILTER TON_FILTER2;
  FB_10MSFILTER TON_FILTER2_1;
  FB_10MSFILTER TON_FILTER3;
  FB_10MSFILTER TON_FILTER4;
  FB_10MSFILTER TON_FILTER5;
  FB_10MSFILTER TON_FILTER6;
  FB_10MSFILTER TON_FILTER7;  // initialised, never run
  FB_10MSFILTER TON_FILTER8;
  FB_10MSFILTER TON_FILTER9;
  FB_10MSFILTER TON_FILTER10;
  FB_10MSFILTER TON_FILTER11;
  FB_10MSFILTER TON_FILTER12;
  FB_10MSFILTER TON_FILTER13;
  FB_10MSFILTER TON_FILTER14;
  FB_10MSFILTER TON_FILTER15;
  FB_10MSFILTER TON_FILTER16;
  FB_10MSFILTER TON_FILTER24;
  FC_SINGNALFILTERLOGIC TON_FILTER25;
  FC_SINGNALFILTERLOGIC TON_FILTER26;
  FC_SINGNALFILTERLOGIC TON_FILTER27;
  IOFILTER_ROW ROWS[IOFILTER_ROWS];  // in the order of the scan
  uint8_t reserved[8];
};

// References of one signal: output := (input = polarity switch).
struct HARDSIGNAL_ROW {
  __IEC_BOOL_p OUT;
  __IEC_BOOL_p IN;
  __IEC_BOOL_p LOGIC;
};

constexpr int HARDSIGNAL_ROWS = 30;

struct FB_HARDSINGALHANDLE {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_p G_BSLAVEOPALARM;  // a bus slave is not operational: the bus axes' signals hold
  HARDSIGNAL_ROW ROWS[HARDSIGNAL_ROWS];
  uint8_t reserved[64];
};

// References of one axis's home signal: the selector (0 home switch, 1 positive limit, other
// negative limit), the output and the three sources in raw polarity.
struct HOMESIGNAL_ROW {
  __IEC_INT_p SELECTOR;
  __IEC_BOOL_p OUT;
  __IEC_BOOL_p HOME;
  __IEC_BOOL_p POSLIMIT;
  __IEC_BOOL_p NEGLIMIT;
};

constexpr int HOMESIGNAL_ROWS = 7;

struct FB_HOMESIGNALCHECK {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  HOMESIGNAL_ROW ROWS[HOMESIGNAL_ROWS];
  uint8_t reserved[96];
};

#pragma pack(pop)

static_assert(sizeof(FC_SINGNALFILTERLOGIC) == 152 && offsetof(FC_SINGNALFILTERLOGIC, FILTERTIME) == 8 &&
                  offsetof(FC_SINGNALFILTERLOGIC, Q) == 20 && offsetof(FC_SINGNALFILTERLOGIC, TON_FILTER) == 24 &&
                  offsetof(FC_SINGNALFILTERLOGIC, TOF_FILTER) == 88,
              "FC_SINGNALFILTERLOGIC");
static_assert(sizeof(FB_IOINPUTFILTER) == 3716 && offsetof(FB_IOINPUTFILTER, G_NFILTERTIME) == 4 &&
                  offsetof(FB_IOINPUTFILTER, G_NFILTERTIMEHMI) == 20 && offsetof(FB_IOINPUTFILTER, TON_FILTER1) == 36 &&
                  offsetof(FB_IOINPUTFILTER, TON_FILTER25) == 36 + 18 * 152 &&
                  offsetof(FB_IOINPUTFILTER, ROWS) == 3228 && offsetof(FB_IOINPUTFILTER, reserved) == 3708,
              "FB_IOINPUTFILTER");
static_assert(sizeof(FB_HARDSINGALHANDLE) == 796 && offsetof(FB_HARDSINGALHANDLE, ROWS) == 12 &&
                  offsetof(FB_HARDSINGALHANDLE, reserved) == 4 + 91 * 8,
              "FB_HARDSINGALHANDLE: 91 references, then the reserved tail");
static_assert(sizeof(FB_HOMESIGNALCHECK) == 380 && offsetof(FB_HOMESIGNALCHECK, reserved) == 4 + 35 * 8,
              "FB_HOMESIGNALCHECK: 35 references, then the reserved tail");

void FC_SINGNALFILTERLOGIC_init__(FC_SINGNALFILTERLOGIC* data__, BOOL retain);
void FC_SINGNALFILTERLOGIC_body__(FC_SINGNALFILTERLOGIC* data__);
void FB_IOINPUTFILTER_init__(FB_IOINPUTFILTER* data__, BOOL retain);
void FB_IOINPUTFILTER_body__(FB_IOINPUTFILTER* data__);
void FB_HARDSINGALHANDLE_init__(FB_HARDSINGALHANDLE* data__, BOOL retain);
void FB_HARDSINGALHANDLE_body__(FB_HARDSINGALHANDLE* data__);
void FB_HOMESIGNALCHECK_init__(FB_HOMESIGNALCHECK* data__, BOOL retain);
void FB_HOMESIGNALCHECK_body__(FB_HOMESIGNALCHECK* data__);
