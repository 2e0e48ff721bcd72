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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "rtapi.h"

#include "nc/NC_Ring.h"
#include "nc/NC_shm.h"

namespace {

bool WaitFor(const std::function<bool()> &cond, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return cond();
}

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

  const int module = rtapi_init("nc_post_move");
  if (module < 0) {
    std::fprintf(stderr, "nc_post_move: rtapi_init failed (%d)\n", module);
    return 1;
  }
  int status = 1;
  const int shm = rtapi_shmem_new(NC_SHM_KEY, module, NC_SHM_SIZE);
  void *mem = nullptr;
  if (shm < 0 || rtapi_shmem_getptr(shm, &mem) < 0) {
    std::fprintf(stderr, "nc_post_move: cannot attach the NC memory segment\n");
  } else {
    auto *nc = static_cast<NC_hal_data_t *>(mem);
    if (axis < 0 || axis >= nc->UsedAxisNum) {
      std::fprintf(stderr, "nc_post_move: axis %d is not configured (%d axes)\n", axis, nc->UsedAxisNum);
    } else {
      MC_Axis_data_t &ax = nc->Axis[axis];
      ManagePower_ctrl &pw = ax.Special[SpecialCmd_Power].Power;
      pw.EnablePositive = pw.EnableNegative = 1;
      nc_ring::store_flag(pw.Enable, true);
      if (!WaitFor([&] { return nc_ring::load_flag(pw.Status); }, 5.0)) {
        std::fprintf(stderr, "nc_post_move: the drive of axis %d did not power up\n", axis);
      } else if (home && !Home(ax, home_pos)) {
        std::fprintf(stderr, "nc_post_move: homing axis %d failed\n", axis);
      } else {
        Axis_Buf_t e{};
        e.Type = AxisCmd_Absolute;
        e.BufferMode = MC_Buffered;
        e.BufData.MovePTP.pos = target;
        e.BufData.MovePTP.vel = vel;
        const int slot = nc_ring::post(ax.BufQueue, e);
        if (slot < 0) {
          std::fprintf(stderr, "nc_post_move: buffered ring of axis %d is full\n", axis);
        } else {
          Axis_Buf_t &s = ax.BufQueue.CmdBuf[slot];
          const bool answered =
              WaitFor([&] { return nc_ring::load_flag(s.Done) || nc_ring::load_flag(s.Error); }, 60.0);
          if (!answered) {
            std::fprintf(stderr, "nc_post_move: no answer\n");
          } else if (nc_ring::load_flag(s.Error)) {
            std::printf("error %d\n", s.ErrorID);
          } else {
            std::printf("done %.6f\n", ax.NcToPlc.dState[NTP_SetPos]);
            status = 0;
          }
        }
      }
    }
  }
  if (shm >= 0) rtapi_shmem_delete(shm, module);
  rtapi_exit(module);
  return status;
}
