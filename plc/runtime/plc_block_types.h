// Block types of the configuration's global instances.
//
// Each type is defined by the library that implements it; the global table needs only the room that
// the PLC memory layout gives each instance: its size rounded up to 4 bytes, fixed by the instance
// offsets that the HMI and the capture module read by. The library that defines a type checks it with
// PLC_CHECK_BLOCK_ROOM(B) and initialises its instances with B_init__ (plc_block_inits.h).
#pragma once

#include <cstdint>

// X(block type, bytes of one instance)
// clang-format off
#define PLC_BLOCK_TYPES(X) \
  X(FB_MACHINESTATERINGBUFFER, 536) \
  X(MC_EDGEVIBRATIONSUPPRESSION, 440) \
  X(MC_EXTERNALADDITIVE, 368) \
  X(MC_GEARIN, 824) \
  X(MC_GEARINPOS, 876) \
  X(MC_GEAROUT, 440) \
  X(MC_HEIGHTCALIBRATE, 492) \
  X(MC_HOME, 468) \
  X(MC_HOME2, 476) \
  X(MC_JOG, 508) \
  X(MC_MOVEABSOLUTE, 512) \
  X(MC_MOVEFOLLOWIN2, 532) \
  X(MC_MOVEFOLLOWIN_SMOOTH, 556) \
  X(MC_MOVEFOLLOWOUT, 472) \
  X(MC_MOVELEAPFROG_SMOOTH, 608) \
  X(MC_MOVERELATIVE, 520) \
  X(MC_MOVESELFTUNING, 492) \
  X(MC_MOVEVELOCITY, 512) \
  X(MC_POWER, 340) \
  X(MC_READPARAMETER, 460) \
  X(MC_REALTIMECALIBRATE, 448) \
  X(MC_RESET2, 464) \
  X(MC_RESONANCESUPPRESSION, 448) \
  X(MC_SETOVERRIDE, 372) \
  X(MC_SETPOSITION, 456) \
  X(MC_STOP, 468) \
  X(MC_VIBRATIONSUPPRESSION, 460) \
  X(MC_WRITEPARAMETER, 456) \
  X(R_TRIG, 12) \
  X(TON, 64)
// clang-format on

#define PLC_DECLARE_BLOCK_TYPE(B, bytes) struct B;
PLC_BLOCK_TYPES(PLC_DECLARE_BLOCK_TYPE)
#undef PLC_DECLARE_BLOCK_TYPE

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
PLC_BLOCK_TYPES(PLC_BLOCK_ROOM)
#undef PLC_BLOCK_ROOM

// For the library that defines B: its record fills exactly the room of one instance.
#define PLC_CHECK_BLOCK_ROOM(B)                                                                      \
  static_assert((sizeof(B) + 3) / 4 * 4 == plc_block_bytes<B> && alignof(B) <= plc_block_align<B>, \
                #B " fills the room of a global instance")
