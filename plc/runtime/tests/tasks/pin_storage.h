// A pin block over plain memory: every slot points at a value of its own, as the HAL's pins do, and
// a table of the located variables with their pins for tests that address them by name.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "plc/runtime/plc_pin_block.h"
#include "plc/runtime/plc_segment.h"

struct PinStorage {
  union Value {
    bool b;
    int32_t s;
    uint32_t u;
    double f;
  };
  std::vector<Value> values = std::vector<Value>(PLC_LOCATED_COUNT);
  emcplc_slave_t block{};

  PinStorage() {
    int i = 0;
#define PLC_LOCATED_VARIABLE(addr, T) block.__##addr = reinterpret_cast<PLC_PIN_OF(T)*>(&values[i++]);
#include "plc/runtime/located_variables.inc"
  }
};

// One located variable: its name (address without '%'), IEC type, slot, storage and pin.
struct LocatedPin {
  std::string name;
  std::string type;
  int slot;
  void* var;  // the located variable in PINMOMERY (the bound located-variable pointer)
  void* pin;  // the value of its pin

  bool input() const { return name[0] == 'I'; }
  char pin_type() const {  // 'b' bit, 's' s32, 'u' u32, 'f' float
    if (type == "BOOL") return 'b';
    if (type == "SINT" || type == "INT" || type == "DINT") return 's';
    if (type == "REAL" || type == "LREAL") return 'f';
    return 'u';
  }

  // Pin values as numbers: a bit is 0 or 1.
  void set_pin(double v) const {
    switch (pin_type()) {
      case 'b': *static_cast<volatile bool*>(pin) = v != 0; break;
      case 's': *static_cast<volatile int32_t*>(pin) = static_cast<int32_t>(static_cast<int64_t>(v)); break;
      case 'u': *static_cast<volatile uint32_t*>(pin) = static_cast<uint32_t>(static_cast<int64_t>(v)); break;
      default: *static_cast<volatile double*>(pin) = v;
    }
  }
  double get_pin() const {
    switch (pin_type()) {
      case 'b': return *static_cast<volatile bool*>(pin) ? 1 : 0;
      case 's': return *static_cast<volatile int32_t*>(pin);
      case 'u': return *static_cast<volatile uint32_t*>(pin);
      default: return *static_cast<volatile double*>(pin);
    }
  }

  // Variable values as numbers, by IEC type.
  template <class T>
  T& as() const {
    return *static_cast<T*>(var);
  }
  void set_var(double v) const {
    const auto i = static_cast<int64_t>(v);
    if (type == "BOOL" || type == "USINT" || type == "BYTE") as<uint8_t>() = static_cast<uint8_t>(i);
    else if (type == "SINT") as<int8_t>() = static_cast<int8_t>(i);
    else if (type == "INT") as<int16_t>() = static_cast<int16_t>(i);
    else if (type == "UINT" || type == "WORD") as<uint16_t>() = static_cast<uint16_t>(i);
    else if (type == "DINT") as<int32_t>() = static_cast<int32_t>(i);
    else if (type == "UDINT" || type == "DWORD") as<uint32_t>() = static_cast<uint32_t>(i);
    else if (type == "REAL") as<float>() = static_cast<float>(v);
    else as<double>() = v;
  }
  double get_var() const {
    if (type == "BOOL" || type == "USINT" || type == "BYTE") return as<uint8_t>();
    if (type == "SINT") return as<int8_t>();
    if (type == "INT") return as<int16_t>();
    if (type == "UINT" || type == "WORD") return as<uint16_t>();
    if (type == "DINT") return as<int32_t>();
    if (type == "UDINT" || type == "DWORD") return as<uint32_t>();
    if (type == "REAL") return as<float>();
    return as<double>();
  }
};

// Every located variable with its pin, in slot order; needs the segment bound.
inline std::vector<LocatedPin> located_pins(PinStorage& pins) {
  std::vector<LocatedPin> all;
  int slot = 0;
#define PLC_LOCATED_VARIABLE(addr, T) \
  all.push_back({#addr, #T, slot++, static_cast<void*>(__##addr), const_cast<void*>(static_cast<volatile void*>(pins.block.__##addr))});
#include "plc/runtime/located_variables.inc"
  return all;
}
