// The outside parts of the in-process machine, each a small model that answers what the PLC and the
// kernel put out with what their inputs would read: CiA 402 drives, the sheet under the height
// sensor, the gas supply and the head pressure, the laser source's power-on handshake and the HE
// exchange table. The drive and the sheet run the cores of the simulated machine's HAL stand-ins.
#pragma once

#include <cmath>
#include <cstdint>

#include "plc/program/table/tests/table_model.h"
#include "sim/module/cia402_core.h"
#include "sim/module/sheet_core.h"

// A CiA 402 drive. Besides the stand-in's fault (status 0x08 until a reset), it can drop out of
// operation enabled on its own: `quick_stop` reports switched on (0x23) without the fault bit and
// holds its position, as a short safe-torque-off or an internal quick stop does, and comes back on
// its own. The machine's safety circuit (`sto`, the emergency-stop chain open) takes its torque: it
// reports switch-on disabled (0x40) and stays there until the control word shuts it down (6).
struct Drive {
  cia402_drive_t core{};
  uint32_t status = 0x40;  // switch-on disabled before the first cycle
  uint32_t error = 0;
  double position = 0.0;
  bool fault = false, quick_stop = false, sto = false;
  bool disabled = false;  // after a safe torque off, until a shutdown

  void cycle(uint32_t control, double command) {
    unsigned e = 0;
    double p = position;
    status = cia402_cycle(&core, control, fault, command, &p, &e);
    error = e;
    if (sto) disabled = true;
    if (disabled && !sto && (control & 0x0Fu) == 0x06u) disabled = false;
    if (disabled && !(status & CIA402_SW_FAULT)) {
      status = 0x40;
      return;
    }
    if (quick_stop && (status & CIA402_SW_OPERATION)) {
      status = CIA402_SW_READY | CIA402_SW_SWITCHED_ON | CIA402_SW_QUICK_STOP;
      return;
    }
    position = p;
  }
  bool operation_enabled() const { return (status & 0x6F) == 0x27; }
};

// The sheet under Z's height sensor: the reading of sheetsim for the gap between the head (Z's joint
// position) and the surface, `lag` cycles late. A frozen sensor keeps its last reading; a lost one
// reads 0.
struct Sheet {
  static constexpr int kLagMax = 64;
  double surface = -20.0;
  double drift_per_ms = 0.0;  // the surface moves by this much each cycle (a warped sheet) ...
  double lowest = -25.0, highest = -15.0;  // ... within these
  int lag = 2;
  uint32_t touch_drop = 100000;
  bool frozen = false, lost = false;
  uint32_t reading = 0;
  uint32_t past[kLagMax] = {};
  int head = 0;

  Sheet() {
    for (uint32_t& r : past) r = static_cast<uint32_t>(sheet_knot[SHEET_KNOTS - 1]);
    reading = past[0];
  }
  double gap(double z) const { return z - surface; }
  void cycle(double z) {
    surface = std::fmin(highest, std::fmax(lowest, surface + drift_per_ms));
    head = (head + 1) % kLagMax;
    past[head] = sheet_reading(gap(z), touch_drop, 0.0, 0);
    if (lost) {
      reading = 0;
    } else if (!frozen) {
      reading = past[(head - lag + kLagMax) % kLagMax];
    }
  }
};

// One gas's supply and the head pressure behind its valve: the supply sensor reads `supply` bar on
// a sensor of `range` bar (10 V); the head pressure follows the set pressure word of the open valve
// with a lag of about 50 ms. A supply that does not come reads 0 and gives no head pressure.
struct GasSupply {
  double supply = 20.0, range = 25.0;
  bool missing = false;
  int32_t sensor_word() const {
    const double bar = missing ? 0.0 : supply;
    return static_cast<int32_t>(bar / range * 32767.0);
  }
};

struct GasHead {
  double word = 0.0;  // the head pressure as the analogue word of the master output
  void cycle(bool open, int32_t set_word, bool supplied) {
    const double target = open && supplied ? static_cast<double>(set_word) : 0.0;
    word += (target - word) / 50.0;
  }
};

// The laser source of the TK type: each handshake output is answered `delay_ms` later while it stands
// (the answer falls with it); a source that does not answer leaves the answers FALSE.
struct LaserSource {
  int delay_ms = 30;
  bool silent = false;
  int since[3] = {0, 0, 0};
  bool reply[3] = {false, false, false};
  void cycle(const bool signal[3]) {
    for (int i = 0; i < 3; ++i) {
      since[i] = signal[i] ? since[i] + 1 : 0;
      reply[i] = !silent && signal[i] && since[i] >= delay_ms;
    }
  }
};

// The exchange table of the type the machine is configured with (0 HE, 1 ME, 2 DE): a carriage between
// rear and front that travels while its drive is on and a direction and speed output is on, the lift
// of the two-level tables, and the cylinders and bolts whose sensors follow their valves (the models
// of the table tests). It starts as the table tests start it: at the rear, the lift up, the lower
// level loaded, the main and lower cylinders and both bolts clamped.
struct ExchangeTable {
  int type = 0;
  TableCarriage carriage;
  TableLift lift;
  Clamp main, upper, lower, up_bolt, down_bolt;
  ExchangeTable() {
    carriage.fast = 0.5;
    carriage.slow = 0.1;
    carriage.at_rear();
    lift.position = lift.height;
    for (Clamp* c : {&main, &upper, &lower, &up_bolt, &down_bolt}) {
      c->delay_ms = 30;
      c->command_clamp = c->clamped = c != &upper;
      c->loose = !c->clamped;
    }
  }
};
