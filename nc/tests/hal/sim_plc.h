// The PLC's side of the simulated machine for HAL tests (ULAPI): the NC memory segment as the PLC
// attaches it, commands into the axis rings and the answers polled back.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "rtapi.h"

#include "nc/NC_Ring.h"
#include "nc/NC_shm.h"

inline bool WaitFor(const std::function<bool()> &cond, double seconds = 60.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return cond();
}

// The NC memory segment as the PLC attaches it.
class Plc {
 public:
  explicit Plc(const char *name = "nc_plc_test") {
    module_ = rtapi_init(name);
    if (module_ < 0) return;
    id_ = rtapi_shmem_new(NC_SHM_KEY, module_, NC_SHM_SIZE);
    void *p = nullptr;
    if (id_ >= 0 && rtapi_shmem_getptr(id_, &p) >= 0) nc = static_cast<NC_hal_data_t *>(p);
  }
  ~Plc() {
    if (id_ >= 0) rtapi_shmem_delete(id_, module_);
    if (module_ >= 0) rtapi_exit(module_);
  }

  // True once the drive is in operation.
  bool power(int a) {
    ManagePower_ctrl &pw = nc->Axis[a].Special[SpecialCmd_Power].Power;
    pw.EnablePositive = pw.EnableNegative = 1;
    nc_ring::store_flag(pw.Enable, true);
    return WaitFor([&] { return nc_ring::load_flag(pw.Status); });
  }

  // Posts an immediate command; its slot, or -1.
  int command(int a, const Axis_Cmd_t &e) { return nc_ring::post(nc->Axis[a].CmdQueue, e); }
  Axis_Cmd_t &slot(int a, int s) { return nc->Axis[a].CmdQueue.CmdBuf[s]; }
  bool answered(int a, int s) {
    return WaitFor([&] { return nc_ring::load_flag(slot(a, s).Done) || nc_ring::load_flag(slot(a, s).Error); });
  }

  // A relative move; true when it is answered Done.
  bool move(int a, double distance) {
    Axis_Buf_t e{};
    e.Type = AxisCmd_Relative;
    e.BufferMode = MC_Buffered;
    e.BufData.MovePTP.pos = distance;
    e.BufData.MovePTP.vel = 50.0;
    const int s = nc_ring::post(nc->Axis[a].BufQueue, e);
    if (s < 0) return false;
    Axis_Buf_t &b = nc->Axis[a].BufQueue.CmdBuf[s];
    WaitFor([&] { return nc_ring::load_flag(b.Done) || nc_ring::load_flag(b.Error); });
    return nc_ring::load_flag(b.Done);
  }

  double set_pos(int a) const { return nc->Axis[a].NcToPlc.dState[NTP_SetPos]; }
  int state(int a) const { return nc->Axis[a].NcToPlc.iState[NTP_AxisState]; }

  NC_hal_data_t *nc = nullptr;

 private:
  int module_ = -1;
  int id_ = -1;
};
