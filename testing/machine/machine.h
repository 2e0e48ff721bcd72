// The whole machine in one process, cycle by cycle and without the HAL: the three PLC programs on a
// heap PLC segment in their scan order (task 1 every millisecond, task 2 every 20th and task 3 every
// 2nd, as the resource schedules them), the M-code handshake of task 1, the kernel core behind
// NcShmem with Z and the focus configured by the loader's core (machine.ini), and the outside parts
// of machine_parts.h and task_controller.h answering on the located variables and the kernel's pins.
//
// One cycle() is one millisecond: the outside parts take what the PLC and the kernel put out and set
// what their inputs read, then the PLC scans, then the kernel runs its control cycle. Only one
// machine lives in a process at a time (the PLC segment, the clock and the kernel are process-wide).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "machine_parts.h"
#include "nc/tests/nc_kernel_fixture.h"
#include "plc/program/programs.h"
#include "plc/runtime/mcode_handshake.h"
#include "plc/runtime/tests/segment_buffer.h"
#include "task_controller.h"

// Kernel axes of the machine.
constexpr int kAxisZ = 0;
constexpr int kAxisFocus = 1;
constexpr int kKernelAxes = 2;

// The operator's hands on the machine: what is held or set from the panel and the buttons, applied
// at the start of every cycle.
struct Operator {
  bool estop_pressed = false;
  bool z_jog_up = false, z_jog_down = false, focus_jog_up = false, focus_jog_down = false;
  bool table_forward = false, table_backward = false;  // panel buttons, held
};

// What differs between the machines a run may be on.
struct MachineConfig {
  int table_type = 0;  // the exchange table: 0 HE, 1 ME, 2 DE
  std::string text() const { return "exchange table of type " + std::to_string(table_type); }
};

// Faults the outside parts can show (besides the drive, sheet and gas faults in their models).
struct Faults {
  bool slave_down[3] = {false, false, false};  // an EtherCAT slave out of OP
  bool z_limit_pos = false, z_limit_neg = false;
  bool z_refuses = false;  // the kernel refuses every Z command (a full command ring of refused stops)
};

class Machine {
 public:
  explicit Machine(const MachineConfig& config = MachineConfig{});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Powers the drives and homes Z and the focus where they stand, as an operator does before a
  // job; false when the machine did not get there.
  bool make_ready();
  // One millisecond of the whole machine.
  void cycle();
  void cycles(int n) {
    for (int i = 0; i < n; ++i) cycle();
  }
  long now() const { return now_; }

  // The parts.
  KernelFixture& kernel() { return *kernel_; }
  TaskController tc;
  Operator op;
  Faults faults;
  Drive z_drive, focus_drive, x_drive, y_drive, y1_drive;
  Sheet sheet;
  GasSupply supply[3];  // air, oxygen, nitrogen
  GasHead head;
  LaserSource source;
  ExchangeTable table;

  // The programs.
  PRG_Q7MVERSION2* main_program() { return prg_; }
  PRG_Q7MVERSION2EXT* warning_program() { return ext_; }
  PRG_CNCPIN* pin_program() { return cncpin_; }
  const McodeLatches& latches() const { return latches_; }

  // Slot `slot` of layer `layer`'s table (1 to 9) as the panel writes it, and the panel's reload flag
  // so that the active layer takes it.
  void write_layer_slot(int layer, int slot, double value);
  void reload_layers();

  // Z: the gap between the nozzle and the sheet, its position and commanded velocity.
  double z_gap() const;
  double z_position() const;

 private:
  void outside_parts();
  void plc_scan();
  void kernel_cycle();
  void configure_kernel();
  void configure_plc(const MachineConfig& config);
  void default_layers();

  std::unique_ptr<KernelFixture> kernel_;
  SegmentBuffer seg_{0};
  PRG_Q7MVERSION2* prg_ = nullptr;
  PRG_Q7MVERSION2EXT* ext_ = nullptr;
  PRG_CNCPIN* cncpin_ = nullptr;
  McodeLatches latches_{};
  long now_ = 0;
};
