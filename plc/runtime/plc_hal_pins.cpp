/*
 * Builds one table of pins and one of task functions, and registers both with the HAL. The
 * located-variable list expands into kPins here and into the members of emcplc_slave_t in the
 * header, so each entry reaches its own slot through offsetof. init_hal creates the pins before it
 * exports the functions, and needs plc_comp_id already set by hal_init.
 */
#include <cstddef>
#include <type_traits>

#include "hal.h"
#include "plc/runtime/plc_module.h"
#include "plc/runtime/plc_segment_attach.h"
#include "plc/runtime/plc_tasks.h"
#include "rtapi.h"

namespace {

// Has to agree with PLC_PIN_OF_* in plc_pin_block.h: create_pin casts the untyped slot by this
// type, so the compiler would not notice a mismatch.
#define PLC_HAL_TYPE_OF_BOOL HAL_BIT
#define PLC_HAL_TYPE_OF_SINT HAL_S32
#define PLC_HAL_TYPE_OF_INT HAL_S32
#define PLC_HAL_TYPE_OF_DINT HAL_S32
#define PLC_HAL_TYPE_OF_USINT HAL_U32
#define PLC_HAL_TYPE_OF_BYTE HAL_U32
#define PLC_HAL_TYPE_OF_UINT HAL_U32
#define PLC_HAL_TYPE_OF_WORD HAL_U32
#define PLC_HAL_TYPE_OF_UDINT HAL_U32
#define PLC_HAL_TYPE_OF_DWORD HAL_U32
#define PLC_HAL_TYPE_OF_REAL HAL_FLOAT
#define PLC_HAL_TYPE_OF_LREAL HAL_FLOAT

// One pin of a located variable: name format (argument "pin_0"), failure message, type, direction
// and its slot in the pin block.
struct PinSpec {
  const char* format;
  const char* failure;
  hal_type_t type;
  hal_pin_dir_t dir;
  size_t slot;
};

// For IX0_0 the entry yields the pin name pin_0.__IX0_0, direction HAL_IN and slot 0.
const PinSpec kPins[] = {
#define PLC_LOCATED_VARIABLE(addr, T)                                                          \
  {"%s.__" #addr, "plc ERROR:  init hal pin failed %s-__" #addr "\n", PLC_HAL_TYPE_OF_##T, \
   PLC_LOCATED_IS_INPUT(addr) ? HAL_IN : HAL_OUT, offsetof(emcplc_slave_t, __##addr)},
#include "plc/runtime/located_variables.inc"
};
static_assert(sizeof kPins / sizeof kPins[0] == PLC_LOCATED_COUNT, "one pin per located variable");

// The pin block's slots are what the HAL's pin creation fills in.
static_assert(std::is_same<hal_bit_t, plc_pin_bit>::value, "bit pins");
static_assert(std::is_same<hal_s32_t, plc_pin_s32>::value, "s32 pins");
static_assert(std::is_same<hal_u32_t, plc_pin_u32>::value, "u32 pins");
static_assert(sizeof(hal_float_t) == sizeof(plc_pin_float), "float pins");

int create_pin(const PinSpec& p, emcplc_slave_t* pins) {
  // The slot is a byte offset, hence the char arithmetic.
  void* slot = reinterpret_cast<char*>(pins) + p.slot;
  switch (p.type) {
    case HAL_BIT: return hal_pin_bit_newf(p.dir, static_cast<hal_bit_t**>(slot), plc_comp_id, p.format, "pin_0");
    case HAL_S32: return hal_pin_s32_newf(p.dir, static_cast<hal_s32_t**>(slot), plc_comp_id, p.format, "pin_0");
    case HAL_U32: return hal_pin_u32_newf(p.dir, static_cast<hal_u32_t**>(slot), plc_comp_id, p.format, "pin_0");
    default: return hal_pin_float_newf(p.dir, static_cast<hal_float_t**>(slot), plc_comp_id, p.format, "pin_0");
  }
}

struct FunctSpec {
  const char* name;
  void (*funct)(void*, long);
};
// In the order of export.
const FunctSpec kFuncts[] = {
    {"pf_Q7MVersion2_0_Task1", pf_Q7MVersion2_0_Task1},
    {"pf_Q7MVersion2_0_Task3", pf_Q7MVersion2_0_Task3},
    {"pf_Q7MVersion2_0_Task2", pf_Q7MVersion2_0_Task2},
};

}  // namespace

// Stops at the first failure and removes nothing itself; init_module then ends the component with
// hal_exit, which drops the pins already created.
int init_hal(emcplc_slave_t* pins) {
  for (const PinSpec& p : kPins) {
    const int r = create_pin(p, pins);
    if (r < 0) {
      rtapi_print_msg(RTAPI_MSG_ERR, p.failure, "pin_0");
      return r;
    }
  }
  for (const FunctSpec& f : kFuncts) {
    // The 1 declares floating-point use, the 0 that the function is not reentrant.
    if (hal_export_funct(f.name, f.funct, pins, 1, 0, plc_comp_id) < 0) {
      rtapi_print_msg(RTAPI_MSG_ERR, "plc: failed to export [%s] function\n", f.name);
      return -1;
    }
  }
  return 0;
}
