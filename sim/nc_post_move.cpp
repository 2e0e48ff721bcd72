// A small PLC stand-in for the simulated machine: attaches the NC memory segment as the PLC
// does, powers an axis, posts one absolute move into its buffered ring and waits for the
// answer.
//
//   nc_post_move [--home POSITION] AXIS TARGET [VELOCITY]
//
// The axis moves within the limits its configuration gave it (sim/machine.sh loads
// sim/NcConfig.ini). With --home the axis is first homed in place (direct homing) and its
// present point named POSITION.
// Prints the answer and the set position; exit status 0 when the move was answered Done.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/plc_standin.h"

namespace {

using plcsim::WaitFor;

// Direct homing: the present point is named `position`.
bool Home(MC_Axis_data_t &ax, double position) {
  Axis_Cmd_t e{};
  e.Type = AxisCmd_Home;
  e.CmdData.MoveHome.HomingMode = MC_Direct;
  e.CmdData.MoveHome.Position = position;
  const int slot = nc_ring::post(ax.CmdQueue, e);
  if (slot < 0) return false;
  Axis_Cmd_t &s = ax.CmdQueue.CmdBuf[slot];
  if (!WaitFor([&] { return nc_ring::load_flag(s.Done) || nc_ring::load_flag(s.Error); }, 10.0)) return false;
  if (nc_ring::load_flag(s.Error)) {
    std::printf("home error %d\n", s.ErrorID);
    return false;
  }
  std::printf("homed %.6f\n", ax.NcToPlc.dState[NTP_SetPos]);
  return true;
}

int PostMove(MC_Axis_data_t &ax, int axis, double target, double vel) {
  Axis_Buf_t e{};
  e.Type = AxisCmd_Absolute;
  e.BufferMode = MC_Buffered;
  e.BufData.MovePTP.pos = target;
  e.BufData.MovePTP.vel = vel;
  const int slot = nc_ring::post(ax.BufQueue, e);
  if (slot < 0) {
    std::fprintf(stderr, "nc_post_move: buffered ring of axis %d is full\n", axis);
    return 1;
  }
  Axis_Buf_t &s = ax.BufQueue.CmdBuf[slot];
  if (!WaitFor([&] { return nc_ring::load_flag(s.Done) || nc_ring::load_flag(s.Error); }, 60.0)) {
    std::fprintf(stderr, "nc_post_move: no answer\n");
    return 1;
  }
  if (nc_ring::load_flag(s.Error)) {
    std::printf("error %d\n", s.ErrorID);
    return 1;
  }
  std::printf("done %.6f\n", ax.NcToPlc.dState[NTP_SetPos]);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  bool home = false;
  double home_pos = 0.0;
  if (argc > 2 && std::string(argv[1]) == "--home") {
    home = true;
    home_pos = std::atof(argv[2]);
    argv += 2;
    argc -= 2;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: nc_post_move [--home POSITION] AXIS TARGET [VELOCITY]\n");
    return 2;
  }
  const int axis = std::atoi(argv[1]);
  const double target = std::atof(argv[2]);
  const double vel = argc > 3 ? std::atof(argv[3]) : 50.0;

  plcsim::NcSegment nc("nc_post_move");
  MC_Axis_data_t *ax = nc.axis(axis);
  if (ax == nullptr || !plcsim::PowerAxis("nc_post_move", *ax, axis)) return 1;
  if (home && !Home(*ax, home_pos)) {
    std::fprintf(stderr, "nc_post_move: homing axis %d failed\n", axis);
    return 1;
  }
  return PostMove(*ax, axis, target, vel);
}
