// The pin block of the PLC module: one pointer per located variable to the value of its HAL pin,
// in located-variable order. The module start creates the pins into it; the three task functions
// take it as their argument and copy through it (plc_transfer.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "plc/runtime/iec_types.h"

// Values of HAL pins as the HAL lays them out (the module checks them against hal.h).
using plc_pin_bit = volatile bool;
using plc_pin_s32 = volatile int32_t;
using plc_pin_u32 = volatile uint32_t;
using plc_pin_float = volatile double;

// The pin type of each IEC type of a located variable: signed integers on s32 pins, unsigned ones
// and bit strings on u32 pins, REAL and LREAL on float pins.
#define PLC_PIN_OF_BOOL plc_pin_bit
#define PLC_PIN_OF_SINT plc_pin_s32
#define PLC_PIN_OF_INT plc_pin_s32
#define PLC_PIN_OF_DINT plc_pin_s32
#define PLC_PIN_OF_USINT plc_pin_u32
#define PLC_PIN_OF_BYTE plc_pin_u32
#define PLC_PIN_OF_UINT plc_pin_u32
#define PLC_PIN_OF_WORD plc_pin_u32
#define PLC_PIN_OF_UDINT plc_pin_u32
#define PLC_PIN_OF_DWORD plc_pin_u32
#define PLC_PIN_OF_REAL plc_pin_float
#define PLC_PIN_OF_LREAL plc_pin_float
#define PLC_PIN_OF(T) PLC_PIN_OF_##T

// Direction of a located variable from its address: %I input, %Q output.
#define PLC_LOCATED_IS_INPUT(addr) (#addr[0] == 'I')

// Slot i belongs to the i-th located variable and is named like it (__IX0_0 is slot 0). The HAL
// writes a native pointer into each slot.
struct emcplc_slave_t {
#define PLC_LOCATED_VARIABLE(addr, T) PLC_PIN_OF(T) * __##addr;
#include "plc/runtime/located_variables.inc"
};

constexpr int PLC_LOCATED_COUNT = 1426;
static_assert(sizeof(emcplc_slave_t) == PLC_LOCATED_COUNT * sizeof(void*), "one pointer per located variable");
static_assert(offsetof(emcplc_slave_t, __IX0_0) == 0 && offsetof(emcplc_slave_t, __QX0_0) == 4 * sizeof(void*) &&
                  offsetof(emcplc_slave_t, __IX8_29) == 1403 * sizeof(void*) &&
                  offsetof(emcplc_slave_t, __QX8_22) == 1425 * sizeof(void*),
              "slots in located-variable order");
