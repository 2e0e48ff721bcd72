// The run-frame laser dot (FB_RUNFRAMELASERDOT, step 2.18 of the main program, task 1): serves M164.
// P1 moves Z to the taught dot height, opens the dot's gas and, after the gas delay, switches a
// low-power laser dot on; P2 switches it off and lifts Z; P3 teaches the current Z position, P4 the
// current position plus RUNFRAMEDOTHEIGHT. A pause or reset while a sequence runs switches off.
//
// The instance lies at 2,877,144 of the PLC memory segment; the panel writes the six dot parameters
// into it there, so the members keep their offsets.
#pragma once

#include <cstddef>

#include "plc/interface/iec_std_blocks.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_types.h"

// Sequence states.
enum : INT {
  RUNFRAMEDOT_IDLE = 0,
  RUNFRAMEDOT_START = 5,        // gas on, Z absolute move to the dot height
  RUNFRAMEDOT_MOVING = 10,      // waits for the Z move
  RUNFRAMEDOT_GASDELAY = 15,    // gas delay, then the laser dot on
  RUNFRAMEDOT_ON = 20,          // dot burning
  RUNFRAMEDOT_OFF = 30,         // laser and gas off
  RUNFRAMEDOT_LIFT = 35,        // Z lift requested
  RUNFRAMEDOT_LIFTING = 40,     // waits for the lift
  RUNFRAMEDOT_TEACH = 50,       // dot height := Z position
  RUNFRAMEDOT_TEACHABOVE = 60,  // dot height := Z position + RUNFRAMEDOTHEIGHT
};

#pragma pack(push, 4)

struct FB_RUNFRAMELASERDOT {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  R_TRIG R164;                 // edge of the M164 request
  __IEC_UINT_t RUNFRAMEPOWER;  // panel parameters
  __IEC_UINT_t RUNFRAMEFREQ;
  __IEC_LREAL_t RUNFRAMEDUTY;
  __IEC_UINT_t RUNFRAMEGASTYPE;
  __IEC_LREAL_t RUNFRAMEGASPRESSURE;
  __IEC_LREAL_t RUNFRAMEDOTHEIGHT;
  __IEC_LREAL_t RUNFRAMEDOTPOS;  // Z position of the dot: taught by P3/P4 or written by the panel
  __IEC_INT_t NRUNFRAMELASERDOTSTATE;
  TON TON1;  // gas delay
  __IEC_BOOL_p G_BPLCPAUSEBUFFER;
  __IEC_LREAL_p G_DNITOGEN_PRESSURE;
  __IEC_LREAL_p G_FZABSPOSITION;
  __IEC_BOOL_p G_BZLIFTINGDONE;
  __IEC_UINT_p G_NPWMFREQ;
  __IEC_BOOL_p G_BGAS_ENABLE;
  __IEC_BOOL_p G_BZABSEXECUTE;
  __IEC_AXIS_REF_p AXIS_Z;
  __IEC_BOOL_p G_BZABSDONE;
  __IEC_BOOL_p G_BZLIFTINGEXECUTE;
  __IEC_BOOL_p G_BLASERCUTTINGENABLE;
  __IEC_LREAL_p G_DMASTER_PRESSURE;
  __IEC_UINT_p G_UGAS_TYPE;
  __IEC_BOOL_p G_BPLCRESETBUFFER;
  __IEC_CNC_MCONTROL_p M;
  __IEC_LREAL_p G_DOXYGEN_PRESSURE;
  __IEC_INT_p G_NCURMCODE;
  __IEC_LREAL_p G_DAIR_PRESSURE;
  __IEC_LREAL_p G_NPWMDUTY;
  __IEC_DINT_p G_NOPENGASDELAYTIME;
  __IEC_UINT_p G_NPOWER;
};

#pragma pack(pop)

constexpr uint32_t RUNFRAMELASERDOT_SEGMENT_OFFSET = 2877144;

static_assert(offsetof(FB_RUNFRAMELASERDOT, R164) == 4 && offsetof(FB_RUNFRAMELASERDOT, RUNFRAMEPOWER) == 14 &&
                  offsetof(FB_RUNFRAMELASERDOT, RUNFRAMEFREQ) == 18 &&
                  offsetof(FB_RUNFRAMELASERDOT, RUNFRAMEDUTY) == 24 &&
                  offsetof(FB_RUNFRAMELASERDOT, RUNFRAMEGASTYPE) == 36 &&
                  offsetof(FB_RUNFRAMELASERDOT, RUNFRAMEGASPRESSURE) == 40 &&
                  offsetof(FB_RUNFRAMELASERDOT, RUNFRAMEDOTHEIGHT) == 52 &&
                  offsetof(FB_RUNFRAMELASERDOT, RUNFRAMEDOTPOS) == 64 &&
                  offsetof(FB_RUNFRAMELASERDOT, NRUNFRAMELASERDOTSTATE) == 76 &&
                  offsetof(FB_RUNFRAMELASERDOT, TON1) == 80,
              "FB_RUNFRAMELASERDOT: the members the panel writes by place");
static_assert(offsetof(FB_RUNFRAMELASERDOT, G_BPLCPAUSEBUFFER) == 144 && offsetof(FB_RUNFRAMELASERDOT, M) == 436 &&
                  sizeof(FB_RUNFRAMELASERDOT) == 40520,
              "FB_RUNFRAMELASERDOT: references");

void FB_RUNFRAMELASERDOT_init__(FB_RUNFRAMELASERDOT* data__, BOOL retain);
void FB_RUNFRAMELASERDOT_body__(FB_RUNFRAMELASERDOT* data__);
