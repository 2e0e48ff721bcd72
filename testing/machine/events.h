// The events a run of the machine goes through, and their seeded, replayable generator: operator and
// panel actions, jobs (part programs) and single M codes with random number words, layer records
// with random values, and faults of the outside parts. An event list is the whole input of a run:
// the same list gives the same run, scan for scan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "task_controller.h"

class Machine;
class Observer;

enum class EventKind : uint8_t {
  // Operator and panel.
  kCycleStart,      // a new job from idle (the event's program), the resume of a paused one
  kPause,
  kProgramStop,
  kReset,
  kEmergencyStop,   // the chain opens for `duration`, then the operator acknowledges on the panel
  kMode,            // G_DCURMODE := a
  kClearAlarms,
  kHardwareReset,
  kAxisReset,
  kZJog,            // a: 1 up, -1 down; held for `duration`
  kFocusJog,
  kTableButton,     // a: 1 forward, -1 backward; held for `duration`
  kTableExchange,   // the panel's one-key exchange
  kDrivePower,      // the all-axes power switch off for `duration`
  kMdi,             // M codes from the panel's MDI, run as a program while idle
  kLayerSlot,       // slot b of layer a := x, and the panel's reload
  kPauseThenStop,   // a pause, and `duration` later a program stop (a = 0) or a reset (a = 1)
  // Faults of the outside parts, each for `duration`.
  kDriveFault,      // drive a (0 Z, 1 focus, 2 X, 3 Y, 4 Y1); b: 0 fault bit, 1 out of operation without it
  kSlaveDown,       // bus slave a
  kSensorFrozen,
  kSensorLost,
  kGasMissing,      // gas a (0 air, 1 oxygen, 2 nitrogen)
  kLimitSwitch,     // Z limit a (1 positive, -1 negative)
  kSourceSilent,    // the laser source does not answer its power-on
  kSheetDrift,      // the sheet's surface moves at x mm/s
};

struct Event {
  long at = 0;  // ms after the machine was made ready
  EventKind kind = EventKind::kPause;
  int a = 0, b = 0;
  double x = 0.0;
  long duration = 0;
  Program program;  // kCycleStart, kMdi

  std::string text() const;
};
using Events = std::vector<Event>;

// The machine and the events of a run of `duration_ms` from `seed`.
struct MachineConfig;
MachineConfig GenerateConfig(uint32_t seed);
Events GenerateEvents(uint32_t seed, long duration_ms);

// The event's action on the machine (and on the observer's stop watch); its end (a button released,
// a fault gone, the stop after a pause) comes from EndEvent at `at + duration`.
void ApplyEvent(const Event& e, Machine& m, Observer& o);
void EndEvent(const Event& e, Machine& m, Observer& o);
// Whether the event is a program stop, reset or emergency stop, and whether it may start motion.
bool IsStop(const Event& e);
bool IsFault(const Event& e);
