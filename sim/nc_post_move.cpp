// A small PLC stand-in for the simulated machine: attaches the NC memory segment as the PLC
// does and runs the PLC's own motion blocks (MC_Power, MC_Home, MC_MoveAbsolute) once per
// millisecond, as PLC scans would, until the move is answered.
//
//   nc_post_move [--no-wait] [--home POSITION] AXIS TARGET [VELOCITY]
//
// The axis moves within the limits its configuration gave it (sim/machine.sh loads
// sim/NcConfig.ini). With --home the axis is first homed in place (direct homing) and its
// present point named POSITION.
// Prints the answer and the set position; exit status 0 when the move was answered Done. With
// --no-wait it returns as soon as the move is under way ("active"), and the axis moves on alone.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "plc/interface/MC_Home.h"
#include "plc/interface/MC_Move.h"
#include "plc/interface/MC_Power.h"
#include "plc/interface/NCInterface.h"
#include "sim/cli_numbers.h"
#include "sim/plc_standin.h"

namespace {

using plcsim::WaitFor;

// Outputs of one motion block.
struct Outputs {
  IEC_BOOL done = 0, busy = 0, active = 0, aborted = 0, error = 0;
  uint16_t error_id = 0;
  // The kernel's code of an unsuccessful end (an abort shows as its own flag).
  int code() const { return aborted ? static_cast<int>(MC_ERROR_COMMANDABORT) : error_id; }
};

// Calls `block` once per millisecond (one PLC scan) until it reports an outcome (or, with
// `until_active`, until the motion is under way); false when none came within `seconds`.
bool Scan(const std::function<void()> &block, const Outputs &o, double seconds, bool until_active = false) {
  return WaitFor(
      [&] {
        block();
        return o.done || o.error || o.aborted || (until_active && o.active);
      },
      seconds);
}

// Direct homing: the present point is named `position`.
bool Home(AXIS_REF &axis, double position) {
  FunctionState fs{};
  Outputs o;
  const bool answered = Scan(
      [&] {
        MC_Home(&axis, true, &fs, position, MC_Direct, MC_Aborting, false, &o.done, &o.busy, &o.active, &o.aborted,
                &o.error, &o.error_id);
      },
      o, 10.0);
  if (!answered) return false;
  if (!o.done) {
    std::printf("home error %d\n", o.code());
    return false;
  }
  std::printf("homed %.6f\n", NcShmem->Axis[axis.NCADDR].NcToPlc.dState[NTP_SetPos]);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  bool no_wait = false;
  bool home = false;
  double home_pos = 0.0;
  int axis = -1;
  double target = 0.0;
  double vel = 50.0;
  int positional = 0;
  bool good = true;
  for (int i = 1; i < argc && good; ++i) {
    const std::string a = argv[i];
    if (a == "--no-wait") {
      no_wait = true;
    } else if (a == "--home") {
      good = i + 1 < argc && simcli::Finite(argv[++i], home_pos);
      home = true;
    } else if (positional == 0) {
      good = simcli::Integer(argv[i], 0, NC_AXIS_SLOT_NUM - 1, axis);
      ++positional;
    } else if (positional == 1) {
      good = simcli::Finite(argv[i], target);
      ++positional;
    } else if (positional == 2) {
      good = simcli::Finite(argv[i], vel) && vel > 0.0;
      ++positional;
    } else {
      good = false;
    }
  }
  if (!good || positional < 2) {
    std::fprintf(stderr, "usage: nc_post_move [--no-wait] [--home POSITION] AXIS TARGET [VELOCITY]\n"
                         "AXIS: an axis number; POSITION, TARGET: numbers; VELOCITY: a number above 0 (default 50)\n");
    return 2;
  }

  plcsim::NcSegment nc("nc_post_move");
  MC_Axis_data_t *ax = nc.axis(axis);
  if (ax == nullptr) return 1;
  NcShmem = nc.get();
  if (!plcsim::PowerAxis("nc_post_move", axis)) return 1;
  AXIS_REF ref{};
  ref.NCADDR = axis;
  if (home && !Home(ref, home_pos)) {
    std::fprintf(stderr, "nc_post_move: homing axis %d failed\n", axis);
    return 1;
  }
  FunctionState fs{};
  Outputs o;
  const bool answered = Scan(
      [&] {
        MC_MoveAbsolute(&ref, true, &fs, target, vel, 0.0, 0.0, 0.0, MC_Positive_Direction, MC_Buffered, &o.done,
                        &o.busy, &o.active, &o.aborted, &o.error, &o.error_id);
      },
      o, 60.0, no_wait);
  if (no_wait && o.active && !o.error && !o.aborted) {
    std::printf("active\n");
    return 0;
  }
  if (!answered) {
    std::fprintf(stderr, "nc_post_move: no answer\n");
    return 1;
  }
  if (!o.done) {
    std::printf("error %d\n", o.code());
    return 1;
  }
  std::printf("done %.6f\n", ax->NcToPlc.dState[NTP_SetPos]);
  return 0;
}
