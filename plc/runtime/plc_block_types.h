// Block types of the configuration's global instances.
//
// Each type is defined by the library that implements it; the global table needs only the room that
// the PLC memory layout gives each instance: its size rounded up to 4 bytes, fixed by the instance
// offsets that the HMI and the capture module read by. The library that defines a type checks it with
// PLC_CHECK_BLOCK_ROOM(B) and initialises its instances with B_init__ (plc_block_inits.h).
#pragma once

#include <cstdint>

struct FB_MACHINESTATERINGBUFFER;
struct MC_EDGEVIBRATIONSUPPRESSION;
struct MC_EXTERNALADDITIVE;
struct MC_GEARIN;
struct MC_GEARINPOS;
struct MC_GEAROUT;
struct MC_HEIGHTCALIBRATE;
struct MC_HOME;
struct MC_HOME2;
struct MC_JOG;
struct MC_MOVEABSOLUTE;
struct MC_MOVEFOLLOWIN2;
struct MC_MOVEFOLLOWIN_SMOOTH;
struct MC_MOVEFOLLOWOUT;
struct MC_MOVELEAPFROG_SMOOTH;
struct MC_MOVERELATIVE;
struct MC_MOVESELFTUNING;
struct MC_MOVEVELOCITY;
struct MC_POWER;
struct MC_READPARAMETER;
struct MC_REALTIMECALIBRATE;
struct MC_RESET2;
struct MC_RESONANCESUPPRESSION;
struct MC_SETOVERRIDE;
struct MC_SETPOSITION;
struct MC_STOP;
struct MC_VIBRATIONSUPPRESSION;
struct MC_WRITEPARAMETER;
struct R_TRIG;
struct TON;

// Bytes of the block region taken by one instance of B, and the alignment of an instance.
template <class B>
constexpr uint32_t plc_block_bytes = 0;
template <class B>
constexpr uint32_t plc_block_align = 4;
template <>
constexpr uint32_t plc_block_align<R_TRIG> = 1;  // ten single-byte members

#define PLC_BLOCK_ROOM(B, bytes) \
  template <>                    \
  constexpr uint32_t plc_block_bytes<B> = bytes;

// clang-format off
PLC_BLOCK_ROOM(FB_MACHINESTATERINGBUFFER, 536)
PLC_BLOCK_ROOM(MC_EDGEVIBRATIONSUPPRESSION, 440)
PLC_BLOCK_ROOM(MC_EXTERNALADDITIVE, 368)
PLC_BLOCK_ROOM(MC_GEARIN, 824)
PLC_BLOCK_ROOM(MC_GEARINPOS, 876)
PLC_BLOCK_ROOM(MC_GEAROUT, 440)
PLC_BLOCK_ROOM(MC_HEIGHTCALIBRATE, 492)
PLC_BLOCK_ROOM(MC_HOME, 468)
PLC_BLOCK_ROOM(MC_HOME2, 476)
PLC_BLOCK_ROOM(MC_JOG, 508)
PLC_BLOCK_ROOM(MC_MOVEABSOLUTE, 512)
PLC_BLOCK_ROOM(MC_MOVEFOLLOWIN2, 532)
PLC_BLOCK_ROOM(MC_MOVEFOLLOWIN_SMOOTH, 556)
PLC_BLOCK_ROOM(MC_MOVEFOLLOWOUT, 472)
PLC_BLOCK_ROOM(MC_MOVELEAPFROG_SMOOTH, 608)
PLC_BLOCK_ROOM(MC_MOVERELATIVE, 520)
PLC_BLOCK_ROOM(MC_MOVESELFTUNING, 492)
PLC_BLOCK_ROOM(MC_MOVEVELOCITY, 512)
PLC_BLOCK_ROOM(MC_POWER, 340)
PLC_BLOCK_ROOM(MC_READPARAMETER, 460)
PLC_BLOCK_ROOM(MC_REALTIMECALIBRATE, 448)
PLC_BLOCK_ROOM(MC_RESET2, 464)
PLC_BLOCK_ROOM(MC_RESONANCESUPPRESSION, 448)
PLC_BLOCK_ROOM(MC_SETOVERRIDE, 372)
PLC_BLOCK_ROOM(MC_SETPOSITION, 456)
PLC_BLOCK_ROOM(MC_STOP, 468)
PLC_BLOCK_ROOM(MC_VIBRATIONSUPPRESSION, 460)
PLC_BLOCK_ROOM(MC_WRITEPARAMETER, 456)
PLC_BLOCK_ROOM(R_TRIG, 12)
PLC_BLOCK_ROOM(TON, 64)
// clang-format on

#undef PLC_BLOCK_ROOM

// For the library that defines B: its record fills exactly the room of one instance.
#define PLC_CHECK_BLOCK_ROOM(B)                                                      \
  static_assert((sizeof(B) + 3) / 4 * 4 == plc_block_bytes<B> && alignof(B) <= plc_block_align<B>, \
                #B " fills the room of a global instance")
