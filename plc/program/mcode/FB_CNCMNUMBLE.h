// The execution counters of the M codes: how often the task controller switched its outputs P0, P1
// and P5 with M62 to M65 (seen on three PLC inputs), and the zeroing of the counters at each program
// start (M102) and of the program start and end counts at a PLC reset. Run in every main scan right
// before FB_CNCMCONTROL, so a program start zeroes the counters before M102 itself is counted.
#pragma once

#include <cstddef>

#include "plc/interface/iec_std_blocks.h"
#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_types.h"

// clang-format off
// The counters, X(global), in member order.
#define FB_CNCMNUMBLE_SWITCH_COUNTERS(X) \
  X(M62P0NUM) X(M63P0NUM) X(M64P1NUM) X(M65P1NUM) X(M62P5NUM) X(M63P5NUM)
#define FB_CNCMNUMBLE_PROGRAM_COUNTERS(X) \
  X(NUMM101) X(NUMM104) X(NUMM105) X(NUMM106) X(NUMM107) X(NUMM108) X(NUMM109) X(NUMM110) X(NUMM111) \
  X(NUMM112) X(NUMM113) X(NUMM114) X(NUMM115) X(NUMM116) X(NUMM117) X(NUMM118) X(NUMM119) X(NUMM120) \
  X(NUMM121) X(NUMM122) X(NUMM123) X(NUMM124) X(NUMM125) X(NUMM126) X(NUMM127) X(NUMM128) X(NUMM129) \
  X(NUMM130) X(NUMM131) X(NUMM132) X(NUMM133) X(NUMM134) X(NUMM135) X(NUMM136) X(NUMM137) X(NUMM138) \
  X(NUMM139) X(NUMM140) X(NUMM141) X(NUMM142) X(NUMM143) X(NUMM144) X(NUMM145) X(NUMM146) X(NUMM147) \
  X(NUMM148) X(NUMM149) X(NUMM150) X(NUMM151) X(NUMM152) X(NUMM153) X(NUMM154) X(NUMM155) X(NUMM156) \
  X(NUMM157) X(NUMM158) X(NUMM159) X(NUMM160) X(NUMM161) X(NUMM162) X(NUMM163) X(NUMM164) X(NUMM165) \
  X(NUMM166) X(NUMM167) X(NUMM168) X(NUMM169) X(NUMM170) X(NUMM200) X(NUMM201) X(NUMM202) X(NUMM203) \
  X(NUMM204) X(NUMM205) X(NUMM206) X(G_UPLIFTNUM)
// clang-format on

#define FB_CNCMNUMBLE_DECLARE_COUNTER(name) IecRef<LREAL> name;

#pragma pack(push, 4)

struct FB_CNCMNUMBLE {
  __IEC_BOOL_t EN;
  __IEC_BOOL_t ENO;
  R_TRIG R102;  // the program-start request
  // Edges of the outputs P0 to P10; only P0, P1 and P5 are counted.
  R_TRIG R_M62P0, R_M64P1, R_M62P2, R_M62P3, R_M62P4, R_M62P5, R_M62P6, R_M62P7, R_M62P8, R_M62P9, R_M62P10;
  F_TRIG F_M63P0, F_M65P1, F_M63P2, F_M63P3, F_M63P4, F_M63P5, F_M63P6, F_M63P7, F_M63P8, F_M63P9, F_M63P10;
  IecRef<CNC_MCONTROL> M;
  IecRef<BOOL> G_BPLCRESETBUFFER;
  IecRef<BOOL> G_BIFLYCUTOPENLIGHTM62P0, G_BIFLYCUTENABLEM64P1, G_BIMICROCONNECTOPENLIGHTM62P5;
  FB_CNCMNUMBLE_SWITCH_COUNTERS(FB_CNCMNUMBLE_DECLARE_COUNTER)
  IecRef<LREAL> NUMM102, NUMM103;
  FB_CNCMNUMBLE_PROGRAM_COUNTERS(FB_CNCMNUMBLE_DECLARE_COUNTER)
};

#pragma pack(pop)

static_assert(sizeof(FB_CNCMNUMBLE) == 41620, "FB_CNCMNUMBLE size");
static_assert(offsetof(FB_CNCMNUMBLE, M) == 236, "references after the 23 detectors");

void FB_CNCMNUMBLE_init__(FB_CNCMNUMBLE* data__, BOOL retain);
void FB_CNCMNUMBLE_body__(FB_CNCMNUMBLE* data__);
