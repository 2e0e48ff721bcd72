// The PLC program's own library of small blocks, built on the standard timers, edge detectors and
// conversions: FUN_MSTOS, FUN_SINGALLOGIC, the lamp flasher FBN_LIGHTFLASH, the input debounce
// FB_10MSFILTER, the delayed edge follower FB_TRIGGER_RANDF, the ten-sample statistics FB_10DATESAVE,
// the first-order lag FB_CTRL_PT1, and the focus-shift thermal model LC_FOCUSSHIFT.
//
// Blocks as everywhere in the PLC: the owner writes the inputs into the instance, calls the body once
// per scan and reads the outputs. A body called with EN FALSE only clears ENO (nested blocks are not
// called); every write skips a member whose keep bit (0x01) is set. Timers inside run on the PLC clock,
// one millisecond per executed task-1 cycle.
#pragma once

#include <cstddef>

#include "plc/interface/iec_std_blocks.h"
#include "plc/runtime/iec_types.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_types.h"  // __ARRAY_OF_LREAL_10

#pragma pack(push, 4)

// Lamp: off, steady, or flashing FLIGHTONTIME on / FLIGHTOFFTIME off (milliseconds).
struct FBN_LIGHTFLASH {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t BLIGHT;             // lamp requested
  __IEC_BOOL_t BLIGHTFLASHENABLE;  // flash instead of steady light; read when the request starts
  __IEC_DINT_t FLIGHTONTIME;
  __IEC_DINT_t FLIGHTOFFTIME;
  __IEC_BOOL_t BLIGHTOUT;
  __IEC_INT_t NLIGHTSTATE;  // 0 idle, 5 on, 10 off, 20 steady
  TON TONLIGHTON;
  TON TONLIGHTOFF;
};

// Debounce: LIMITLOGIC TRUE delays the rising edge by FILTERTIME, FALSE the falling edge.
struct FB_10MSFILTER {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_TIME_t FILTERTIME;
  __IEC_BOOL_t LIMITLOGIC;
  __IEC_BOOL_t TON_IN;   // raw signal
  __IEC_BOOL_t TON_OUT;  // filtered signal
  TON TON_FILTER;
  TOF TOF_FILTER;
};

// R_OUT follows a rising TRIGVAR after R_TMIE seconds, F_OUT a falling one after F_TMIE seconds.
struct FB_TRIGGER_RANDF {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t TRIGVAR;
  __IEC_LREAL_t R_TMIE;
  __IEC_LREAL_t F_TMIE;
  __IEC_BOOL_t R_OUT;
  __IEC_BOOL_t F_OUT;
  __IEC_INT_t STATE;  // 0 idle, 1 rising delay running, 2 falling delay running
  TON R_TON;
  TON F_TON;
  R_TRIG R_TRIGGER;
  F_TRIG F_TRIGGER;
};

// Ring of the last ten samples of INVALUE, one every SAVETIME calls, with their sum, mean and
// variance over all ten elements.
struct FB_10DATESAVE {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_LREAL_t SAVETIME;  // sampling period, in calls
  __IEC_LREAL_t INVALUE;
  __IEC___ARRAY_OF_LREAL_10_t DATA;
  __IEC_LREAL_t SUM;
  __IEC_LREAL_t AVERAGE;
  __IEC_LREAL_t VARIANCE;
  __IEC_INT_t MAXLENGTH;  // ring length
  __IEC_INT_t HEADIDX;    // index of the newest sample
  __IEC_LREAL_t SAVETIME1;  // calls since the last sample
};

// First-order lag 1/(TT1 s + 1), bilinear discretisation with sample time TCTRLCYCLETIME.
struct FB_CTRL_PT1 {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_LREAL_t TCTRLCYCLETIME;
  __IEC_LREAL_t TT1;
  __IEC_LREAL_t FIN;
  __IEC_LREAL_t FOUT;
  __IEC_LREAL_t A;
  __IEC_LREAL_t B;
  __IEC_LREAL_t C;
  __IEC_BOOL_t BFIRST;  // the filter has started
  __IEC_LREAL_t FINLAST;
  __IEC_LREAL_t FOUTLAST;
};

// Focus shift of the cutting head from the warming and cooling of its optics.
struct LC_FOCUSSHIFT {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t LASERENABLE;  // laser emitting
  __IEC_BOOL_t RESET;        // restart the model (rising edge)
  __IEC_BOOL_t PAUSE;        // freeze the output
  __IEC_UDINT_t LASERPOWER;
  __IEC_UDINT_t LASERDUTYCYCLE;  // percent
  __IEC_UDINT_t SHIFTPOWER;      // reference power of the amplitude
  __IEC_LREAL_t SHIFTAMP;        // shift at full heating and reference power
  __IEC_LREAL_t SHIFTTIME;       // time scale in seconds, 300 nominal
  __IEC_BOOL_t RESETACK;
  __IEC_BOOL_t PAUSEACK;
  __IEC_LREAL_t SHIFTVALUE;  // focus correction, >= 0, in the unit of SHIFTAMP
  R_TRIG LASERON_TRIG;
  F_TRIG LASEROFF_TRIG;
  R_TRIG RESET_TRIG;
  __IEC_LREAL_t DLASERONTIME;   // model time at which the heating curve started
  __IEC_LREAL_t DLASEROFFTIME;  // model time at which the cooling curve started
  __IEC_LREAL_t DTIME;          // position on the current curve, 0..600
  __IEC_LREAL_t DSHIFT;         // model shift, 0 cold .. -1,787.752 fully heated
  __IEC_LREAL_t DTIMEADJUST;    // time scale factor
  __IEC_LREAL_t DTMP1;          // discriminant, then the equivalent position
  TON TON_TIME;                 // samples the PLC clock
  __IEC_TIME_t TON_TIME1;       // the PLC clock at this call
  __IEC_LREAL_t DCURTIME;       // model time now, seconds
  __IEC_LREAL_t DREALPOWER;     // effective power
  __IEC_LREAL_t DMAXSHIFT;      // normaliser of the amplitude
};

#pragma pack(pop)

static_assert(sizeof(FBN_LIGHTFLASH) == 160 && offsetof(FBN_LIGHTFLASH, NLIGHTSTATE) == 26 &&
                  offsetof(FBN_LIGHTFLASH, TONLIGHTON) == 32 && offsetof(FBN_LIGHTFLASH, TONLIGHTOFF) == 96,
              "FBN_LIGHTFLASH");
static_assert(sizeof(FB_10MSFILTER) == 152 && offsetof(FB_10MSFILTER, TON_OUT) == 20 &&
                  offsetof(FB_10MSFILTER, TOF_FILTER) == 88,
              "FB_10MSFILTER");
static_assert(sizeof(FB_TRIGGER_RANDF) == 188 && offsetof(FB_TRIGGER_RANDF, R_TMIE) == 8 &&
                  offsetof(FB_TRIGGER_RANDF, STATE) == 36 && offsetof(FB_TRIGGER_RANDF, R_TRIGGER) == 168 &&
                  offsetof(FB_TRIGGER_RANDF, F_TRIGGER) == 178,
              "FB_TRIGGER_RANDF");
static_assert(sizeof(FB_10DATESAVE) == 168 && offsetof(FB_10DATESAVE, DATA) == 28 &&
                  offsetof(FB_10DATESAVE, SUM) == 112 && offsetof(FB_10DATESAVE, MAXLENGTH) == 148 &&
                  offsetof(FB_10DATESAVE, SAVETIME1) == 156,
              "FB_10DATESAVE");
static_assert(sizeof(FB_CTRL_PT1) == 116 && offsetof(FB_CTRL_PT1, BFIRST) == 88 &&
                  offsetof(FB_CTRL_PT1, FINLAST) == 92,
              "FB_CTRL_PT1");
static_assert(sizeof(LC_FOCUSSHIFT) == 292 && offsetof(LC_FOCUSSHIFT, LASERPOWER) == 12 &&
                  offsetof(LC_FOCUSSHIFT, SHIFTVALUE) == 64 && offsetof(LC_FOCUSSHIFT, LASERON_TRIG) == 76 &&
                  offsetof(LC_FOCUSSHIFT, DLASERONTIME) == 108 && offsetof(LC_FOCUSSHIFT, TON_TIME) == 180 &&
                  offsetof(LC_FOCUSSHIFT, TON_TIME1) == 244 && offsetof(LC_FOCUSSHIFT, DMAXSHIFT) == 280,
              "LC_FOCUSSHIFT");

// MSTIME milliseconds in seconds; EN FALSE gives 0.0 and ENO FALSE.
LREAL FUN_MSTOS(BOOL EN, BOOL* ENO, DINT MSTIME);
// TRUE when the two are equal: a raw input passes with its logic setting TRUE, is inverted with it
// FALSE. EN FALSE gives FALSE and ENO FALSE.
BOOL FUN_SINGALLOGIC(BOOL EN, BOOL* ENO, BOOL BACTUAL, BOOL BEXTERNALSIGNAL);

void FBN_LIGHTFLASH_init__(FBN_LIGHTFLASH* data__, BOOL retain);
void FBN_LIGHTFLASH_body__(FBN_LIGHTFLASH* data__);
void FB_10MSFILTER_init__(FB_10MSFILTER* data__, BOOL retain);
void FB_10MSFILTER_body__(FB_10MSFILTER* data__);
void FB_TRIGGER_RANDF_init__(FB_TRIGGER_RANDF* data__, BOOL retain);
void FB_TRIGGER_RANDF_body__(FB_TRIGGER_RANDF* data__);
void FB_10DATESAVE_init__(FB_10DATESAVE* data__, BOOL retain);
void FB_10DATESAVE_body__(FB_10DATESAVE* data__);
void FB_CTRL_PT1_init__(FB_CTRL_PT1* data__, BOOL retain);
void FB_CTRL_PT1_body__(FB_CTRL_PT1* data__);
void LC_FOCUSSHIFT_init__(LC_FOCUSSHIFT* data__, BOOL retain);
void LC_FOCUSSHIFT_body__(LC_FOCUSSHIFT* data__);
