// The IEC standard timers and edge detectors: TON, TOF, TP, R_TRIG, F_TRIG.
//
// Timers measure the PLC clock __CURRENT_TIME1, which task 1 advances by 1 ms per executed cycle:
// they count executed task-1 cycles, and every timer of one task-1 scan sees the same time. The
// caller writes the inputs (IN and PT, or CLK) into the instance, calls the body, then reads Q and ET.
// A body called with EN FALSE only clears ENO: the block is frozen, its memories see nothing of what
// happened meanwhile. Every write skips a member whose keep bit (0x01) is set (iec_block.h).
#pragma once

#include <cstddef>

#include "plc/runtime/iec_types.h"
#include "plc/runtime/plc_cell.h"

#pragma pack(push, 4)

// TON, TOF and TP share one record.
struct IEC_TIMER {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t IN;
  __IEC_TIME_t PT;
  __IEC_BOOL_t Q;
  __IEC_TIME_t ET;
  __IEC_SINT_t STATE;          // 0 idle, 1 timing, 2 elapsed
  __IEC_BOOL_t PREV_IN;        // IN of the previous executed call
  __IEC_TIME_t CURRENT_TIME1;  // the PLC clock sampled at the start of the executed call
  __IEC_TIME_t START_TIME;     // the PLC clock when timing began
};

struct TON : IEC_TIMER {};
struct TOF : IEC_TIMER {};
struct TP : IEC_TIMER {};

// R_TRIG and F_TRIG share one record. M: R_TRIG keeps CLK of its last call, F_TRIG NOT CLK.
struct IEC_EDGE {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t CLK;
  __IEC_BOOL_t Q;
  __IEC_BOOL_t M;
};

struct R_TRIG : IEC_EDGE {};
struct F_TRIG : IEC_EDGE {};

#pragma pack(pop)

static_assert(sizeof(TON) == 64 && sizeof(TOF) == 64 && sizeof(TP) == 64, "timer record");
static_assert(offsetof(IEC_TIMER, PT) == 8 && offsetof(IEC_TIMER, Q) == 20 && offsetof(IEC_TIMER, ET) == 24 &&
                  offsetof(IEC_TIMER, STATE) == 36 && offsetof(IEC_TIMER, PREV_IN) == 38 &&
                  offsetof(IEC_TIMER, CURRENT_TIME1) == 40 && offsetof(IEC_TIMER, START_TIME) == 52,
              "timer members");
static_assert(sizeof(R_TRIG) == 10 && sizeof(F_TRIG) == 10 && offsetof(IEC_EDGE, M) == 8 && alignof(R_TRIG) == 1,
              "edge detector record");

// Initialisations: EN and ENO TRUE, everything else FALSE or 0 (F_TRIG's M TRUE); with retain TRUE
// the retain mark 0x04 is ORed into every member's flags. The edge detectors OR it into M's flags
// whatever retain is. The one-argument forms are the retain-free initialisation of the
// configuration's global instances: the same values, no flags byte written but M's retain mark.
void TON_init__(TON* data__, BOOL retain);
void TOF_init__(TOF* data__, BOOL retain);
void TP_init__(TP* data__, BOOL retain);
void R_TRIG_init__(R_TRIG* data__, BOOL retain);
void F_TRIG_init__(F_TRIG* data__, BOOL retain);
void TON_init__(TON* data__);
void R_TRIG_init__(R_TRIG* data__);

// TON: Q rises once IN has been TRUE for PT (at the earliest one call after the rising IN) and falls
// with IN. ET counts up to PT.
void TON_body__(TON* data__);
// TOF: Q is TRUE while IN is TRUE and for PT after IN falls; a TRUE IN cancels the timing. A TOF that
// has never seen IN TRUE keeps Q FALSE.
void TOF_body__(TOF* data__);
// TP: a rising IN while idle starts a pulse of PT that runs to its end whatever IN does; the block is
// idle again in the first call from the pulse's end on that sees IN FALSE.
void TP_body__(TP* data__);
// Q TRUE in the one call whose CLK rose (R_TRIG) or fell (F_TRIG) since the previous call. An R_TRIG
// whose first call sees CLK TRUE reports an edge; an F_TRIG reports none in its first call.
void R_TRIG_body__(R_TRIG* data__);
void F_TRIG_body__(F_TRIG* data__);
