// The position-synchronised fly-cut and micro-joint laser of task 3 (instance FBVKT2000FLYCUT_MICRO of
// the fast program, run after the gantry block on every 1000 µs scan):
//
//   FB_VKT2000FLY_MICRO         the micro-joint outputs from M62 P5; the fly-cut states of types 2, 1
//                               and 0 from M64 P1 and M62 P0; the communication delay; then the pattern
//                               generator, whose four words go to the switching device
//   FB_VKT3000                  the event queue and bit-pattern generator: each laser-on/off event of
//                               the motion controller (a counter change plus its µs offset), delayed,
//                               becomes a switch at its slice of 7.8125 µs in four 32-bit words per scan
//   FB_VKT3000QTROUTRINGBUFFER  the history of the pattern words, by monitor index
//   FB_FLYPOWERON               the laser source on or off for a fly cut with the layer's cutting values
//
// Bit b of word w stands for w x 250 + b x 7.8125 µs of the scan; bit 0 is the earliest. A dropped
// event (a full queue, or an on/off pair with one free slot, dropped whole) and an entry overdue in
// the queue raise queue error 1 (alarm 967, slot 232, monitor NERRORCODE1); when a dropped event is an
// OFF, the queue is emptied and the level goes off at once, so that no lost OFF leaves the laser on.
// A dequeued entry with a negative switch time raises error 2 (alarm 968, monitor NERRORCODE2): an ON
// is dropped, an OFF switches off at the scan's first slice. A fly-cut position the device's word
// cannot take raises error 2 as well. The error stays until the module restarts. While no program
// runs (end, reset, pause) or the emergency stop stands, the PLC's static level is held off and the
// queue empty (BCLEAR of the pattern generator): only the laser dot reaches the switching device.
// The static level (on every layer it also needs the laser request), the laser dot and the source's
// power-on of FB_FLYPOWERON pass the laser interlock of laser_interlock.h, the test task 1 applies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plc/interface/POUS_lib.h"
#include "plc/interface/iec_std_blocks.h"
#include "plc/program/program_block.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_program_types.h"
#include "plc/runtime/plc_segment.h"

constexpr int PLC_QTR_MONITOR_ENTRIES = 1001;  // ARRAY [0..1000] of the monitor and the ring
constexpr int PLC_QTR_QUEUE = 10;
constexpr int PLC_QTR_WORDS = 4;

// E_FASTMSTATE
typedef int32_t E_FASTMSTATE;
constexpr E_FASTMSTATE FASTM_EMPTY = 0;
constexpr E_FASTMSTATE FASTM_LAROFF = 1;
constexpr E_FASTMSTATE FASTM_LARON = 2;

#pragma pack(push, 4)

// A pending switch of the queue: the level to switch to and the µs until the switch.
struct ST_FASTMFUNCTIONBUFFERLTEM {
  E_FASTMSTATE ESTATE;
  DINT NSWITCHTIME;
};
typedef IecCell<ST_FASTMFUNCTIONBUFFERLTEM> __IEC_ST_FASTMFUNCTIONBUFFERLTEM_t;

struct PLC_QTR_QUEUE_ARRAY {
  ST_FASTMFUNCTIONBUFFERLTEM table[PLC_QTR_QUEUE];
};
typedef IecCell<PLC_QTR_QUEUE_ARRAY> __IEC_PLC_QTR_QUEUE_ARRAY_t;

struct PLC_QTR_PATTERN {
  DWORD table[PLC_QTR_WORDS];
};
typedef IecCell<PLC_QTR_PATTERN> __IEC_PLC_QTR_PATTERN_t;

struct PLC_QTR_HISTORY {
  UDINT table[PLC_QTR_MONITOR_ENTRIES];
};
typedef IecCell<PLC_QTR_HISTORY> __IEC_PLC_QTR_HISTORY_t;

struct FB_VKT3000QTROUTRINGBUFFER {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_UDINT_t NPWMOUTDATA0;
  __IEC_UDINT_t NPWMOUTDATA1;
  __IEC_UDINT_t NPWMOUTDATA2;
  __IEC_UDINT_t NPWMOUTDATA3;
  __IEC_INT_t ICOUNT;
  __IEC_PLC_QTR_HISTORY_t NPWMOUTDATABUFF0;
  __IEC_PLC_QTR_HISTORY_t NPWMOUTDATABUFF1;
  __IEC_PLC_QTR_HISTORY_t NPWMOUTDATABUFF2;
  __IEC_PLC_QTR_HISTORY_t NPWMOUTDATABUFF3;
};

struct FB_VKT3000 {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t BLASERONBYPLC;     // static level requested by the PLC
  __IEC_UDINT_t QTRLASERON;       // event counters: a change is one event
  __IEC_UDINT_t QTRLASEROFF;
  __IEC_DINT_t QTRLASERONTIME;    // µs offsets of the events in the controller's cycle
  __IEC_DINT_t QTRLASEROFFTIME;
  __IEC_DINT_t NDELAYON;          // µs added to every on or off event
  __IEC_DINT_t NDELAYOFF;
  __IEC_UDINT_t QTRLASERPWMOUT0;  // the pattern of this scan, word 0 first
  __IEC_UDINT_t QTRLASERPWMOUT1;
  __IEC_UDINT_t QTRLASERPWMOUT2;
  __IEC_UDINT_t QTRLASERPWMOUT3;
  __IEC_UDINT_t QTRLASERON_1;
  __IEC_UDINT_t QTRLASEROFF_1;
  __IEC_DINT_t CYCLE_TIME;
  __IEC_DINT_t MAX_OUTLEN;
  __IEC_PLC_QTR_PATTERN_t ABYOUTPUT;
  __IEC_PLC_QTR_QUEUE_ARRAY_t ASTQUEUE;  // pending switches, oldest first
  __IEC_DINT_t MAX_QLEN;
  __IEC_DINT_t NQUEUEDCOUNT;
  __IEC_DINT_t ELASTSTATE;        // E_FASTMSTATE: the level at the end of the pattern
  __IEC_BOOL_t BSTATECHANGED;
  __IEC_BOOL_t BFIRSTCYCLE;
  __IEC_DWORD_t BYSTATICVALUE;
  __IEC_BOOL_t BSWITCHON;
  __IEC_BOOL_t BSWITCHOFF;
  __IEC_DINT_t NSWITCHONOFFSET;
  __IEC_DINT_t NSWITCHOFFOFFSET;
  __IEC_ST_FASTMFUNCTIONBUFFERLTEM_t STDEQUEUED;
  __IEC_DINT_t NBITS;
  __IEC_DINT_t NBYTES;
  __IEC_DWORD_t BYBITMASK;
  __IEC_DINT_t NBITMOVE;
  __IEC_DINT_t NLOOP;
  __IEC_DINT_t NERRORCODE;        // 1 overdue or dropped entry, 2 negative switch time
  __IEC_DINT_t NSAMECYLCLEONTIME;
  __IEC_DINT_t NSAMECYLCLEOFFTIME;
  __IEC_UDINT_t UNLASTQTRDATA0;   // the last pattern with a switch in it
  __IEC_UDINT_t UNLASTQTRDATA1;
  __IEC_UDINT_t UNLASTQTRDATA2;
  __IEC_UDINT_t UNLASTQTRDATA3;
  __IEC_INT_t IDX;                // current monitor index
  R_TRIG RPRORAMSTARTTRIGGER;
  __IEC_BOOL_t BLASERONBYPLC_1;   // the static level of the previous scan
  __IEC_BOOL_t BCLEAR;            // input: the process stopped: queue emptied, events dropped, static level
  FB_VKT3000QTROUTRINGBUFFER FBVKT3000QTROUTRINGBUFF;
  PLC_REF(QTRDATAMONITOR, QTRDATAMONITORINST)
  PLC_REF(INT, MAXQTRMONITORDATA)
  PLC_REF(BOOL, G_BOPROCESSSTART)
  PLC_REF(LREAL, G_FIXAXISPOSCMD)
  PLC_REF(LREAL, G_FIMOTIONPOSCMD)
  PLC_REF(LREAL, G_FIXYCURRENTSPEEDFILTER)
  PLC_REF(DT_ALARM, G_ALARM)
};

struct FB_FLYPOWERON {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  __IEC_BOOL_t BON;
  __IEC_UINT_t NPWMFREQ;
  __IEC_LREAL_t NPWMDUTY;
  PLC_REF(ST_TECHDATAH, CURUSELAYEROBJ)
  PLC_REF(UINT, G_NPOWER)
  PLC_REF(UINT, G_NMAXPOWER)
  PLC_REF(LREAL, G_NMAXVOLTAGE)
  PLC_REF(LREAL, DPOWERSCALE)
  PLC_REF(LREAL, G_DDUTYSCALE)
  PLC_REF(LREAL, G_DFRESCALE)
  PLC_REF(DINT, G_NOULASERPOWERVALUE)
  PLC_REF(UDINT, G_NOUPWMFREQ)
  PLC_REF(UDINT, G_NOUPWMDUTY)
  PLC_REF(BOOL, G_BOLASERENABLE)
};

#define PLC_VKT2000FLY_MICRO_MEMBERS                 \
  __IEC_BOOL_t EN;                                   \
  __IEC_BOOL_t ENO;                                  \
  __IEC_INT_t NLAYERSTARTSTATE;                      \
  __IEC_INT_t NFLYCUTTINGSTATE;                      \
  __IEC_BOOL_t BQTRPWMENABLE;                        \
  __IEC_LREAL_t DCOMMUNICATIONDELAYTEMP;             \
  TON TONFLYOPENLIGHTDELAY;                          \
  TON TONFLYCLOSELIGHTDELAY;                         \
  R_TRIG RMICROCONNECTOPEN;                          \
  R_TRIG RTRIGFLYOPEN;                               \
  R_TRIG RTRIGFLYCUTENABLEM64P1;                     \
  F_TRIG FMICROCONNECTCLOSE;                         \
  F_TRIG FTRIGFLYCLOSE;                              \
  F_TRIG FTRIGFLYCUTENABLEM64P1;                     \
  FB_VKT3000 FB_VKT3000PWM;                          \
  FB_FLYPOWERON FBFLYPOWERON;                        \
  PLC_REF(UDINT, G_NIQTRLASERON_CNCPIN)              \
  PLC_REF(UDINT, G_NIQTRLASEROFF_CNCPIN)             \
  PLC_REF(DINT, G_NIQTRLASERONTIME_CNCPIN)           \
  PLC_REF(DINT, G_NIQTRLASEROFFTIME_CNCPIN)          \
  PLC_REF(UDINT, G_NOQTRLASERDATA0)                  \
  PLC_REF(UDINT, G_NOQTRLASERDATA1)                  \
  PLC_REF(UDINT, G_NOQTRLASERDATA2)                  \
  PLC_REF(UDINT, G_NOQTRLASERDATA3)                  \
  PLC_REF(UDINT, G_NOUPWMFREQ)                       \
  PLC_REF(UDINT, G_NOUPWMDUTY)                       \
  PLC_REF(UDINT, G_NOPWMFREQFLY)                     \
  PLC_REF(UDINT, G_NOPWMDUTYFLY)                     \
  PLC_REF(SINT, G_DOFLYCUTENABLE)                    \
  PLC_REF(SINT, G_DOFLYCUTSWITCH)                    \
  PLC_REF(DINT, G_DOFLYCUTXPOS)                      \
  PLC_REF(DINT, G_DOFLYCUTYPOS)                      \
  PLC_REF(LREAL, G_DIFLYCUTXPOS)                     \
  PLC_REF(LREAL, G_DIFLYCUTYPOS)                     \
  PLC_REF(USINT, G_NOMICROCONNECTENABLE)             \
  PLC_REF(UINT, G_NOMICROCONNECTDIS)                 \
  PLC_REF(BOOL, G_BIFLYCUTENABLEM64P1)               \
  PLC_REF(BOOL, G_BIFLYCUTOPENLIGHTM62P0)            \
  PLC_REF(BOOL, G_BIMICROCONNECTOPENLIGHTM62P5)      \
  PLC_REF(BOOL, G_BIFLYCUTSWITCH)                    \
  PLC_REF(BOOL, G_BFLYCUTOPENLIGHTCNC)               \
  PLC_REF(LREAL, G_FIXYCURRENTSPEEDFILTER)           \
  PLC_REF(INT, TESTNFLYCUTTINGSTATE)                 \
  PLC_REF(BOOL, G_BOPENVKT2000FLYCUT)                \
  PLC_REF(INT, G_NFLYCUTTYPE)                        \
  PLC_REF(INT, G_NMICROCONNECTTYPE)                  \
  PLC_REF(UINT, G_FMICROCONNECTDIS)                  \
  PLC_REF(LREAL, G_FFLYCUTCOMMUNICATIONCYCLE)        \
  PLC_REF(LREAL, G_DFLYCUTWEILIANCOMUNICATION)       \
  PLC_REF(LREAL, G_BFLYCUTOPENLIGHTDELAY)            \
  PLC_REF(LREAL, G_BFLYCUTCLOSELIGHTDELAY)           \
  PLC_REF(BOOL, G_BMICROCONNECTENABLE)               \
  PLC_REF(LREAL, G_DCURPLCSTATE)                     \
  PLC_REF(BOOL, G_BDRYRUNENABLE)                     \
  PLC_REF(BOOL, G_BPLCENDM)                          \
  PLC_REF(INT, G_NTOOLNUM)                           \
  PLC_REF(UINT, G_NPWMFREQ)                          \
  PLC_REF(LREAL, G_NPWMDUTY)                         \
  PLC_REF(BOOL, G_BLASERDOTENABLE)                   \
  PLC_REF(BOOL, G_BLASERCUTTINGENABLE)               \
  PLC_REF(BOOL, G_BCONTROLPANELEMERGENCYSTOP)

struct FB_VKT2000FLY_MICRO_USED {
  PLC_VKT2000FLY_MICRO_MEMBERS
};

// The block fills the room the fast program's layout gives it (the gantry block follows at 84,788).
constexpr uint32_t PLC_VKT2000FLY_MICRO_BYTES = 84788;

struct FB_VKT2000FLY_MICRO {
  PLC_VKT2000FLY_MICRO_MEMBERS
  uint8_t RESERVED[PLC_VKT2000FLY_MICRO_BYTES - sizeof(FB_VKT2000FLY_MICRO_USED)];
};

#undef PLC_VKT2000FLY_MICRO_MEMBERS

#pragma pack(pop)

static_assert(sizeof(ST_FASTMFUNCTIONBUFFERLTEM) == 8, "a queue entry");
static_assert(sizeof(FB_VKT2000FLY_MICRO) == PLC_VKT2000FLY_MICRO_BYTES && alignof(FB_VKT2000FLY_MICRO) == 4,
              "the fly-cut laser fills its room in the fast program");
static_assert(offsetof(FB_VKT2000FLY_MICRO, NLAYERSTARTSTATE) == 4, "the program's input right after EN and ENO");

PLC_DECLARE_BLOCK(FB_VKT3000QTROUTRINGBUFFER)
PLC_DECLARE_BLOCK(FB_VKT3000)
PLC_DECLARE_BLOCK(FB_FLYPOWERON)
PLC_DECLARE_BLOCK(FB_VKT2000FLY_MICRO)
