// What the PLC stand-ins of the simulated machine share: the NC memory segment attached as the
// PLC attaches it, waiting for the kernel's answers, and powering an axis through MC_Power.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "rtapi.h"

#include "nc/NC_Ring.h"
#include "nc/NC_shm.h"
#include "plc/interface/MC_Power.h"

namespace plcsim {

inline bool WaitFor(const std::function<bool()> &cond, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return cond();
}

// The NC memory segment, attached under the program's name for the program's lifetime; get()
// is null when it could not be attached (a message is printed).
class NcSegment {
 public:
  explicit NcSegment(const char *name) : name_(name) {
    module_ = rtapi_init(name);
    if (module_ < 0) {
      std::fprintf(stderr, "%s: rtapi_init failed (%d)\n", name, module_);
      return;
    }
    shm_ = rtapi_shmem_new(NC_SHM_KEY, module_, NC_SHM_SIZE);
    void *mem = nullptr;
    if (shm_ < 0 || rtapi_shmem_getptr(shm_, &mem) < 0) {
      std::fprintf(stderr, "%s: cannot attach the NC memory segment\n", name);
      return;
    }
    nc_ = static_cast<NC_hal_data_t *>(mem);
  }
  ~NcSegment() {
    if (shm_ >= 0) rtapi_shmem_delete(shm_, module_);
    if (module_ >= 0) rtapi_exit(module_);
  }
  NcSegment(const NcSegment &) = delete;
  NcSegment &operator=(const NcSegment &) = delete;

  NC_hal_data_t *get() const { return nc_; }
  // Axis a when it is configured, else null (a message is printed).
  MC_Axis_data_t *axis(int a) const {
    if (nc_ == nullptr) return nullptr;
    if (a < 0 || a >= nc_->UsedAxisNum) {
      std::fprintf(stderr, "%s: axis %d is not configured (%d axes)\n", name_, a, nc_->UsedAxisNum);
      return nullptr;
    }
    return &nc_->Axis[a];
  }

 private:
  const char *name_;
  int module_ = -1;
  int shm_ = -1;
  NC_hal_data_t *nc_ = nullptr;
};

// Enables the axis's drive in both directions through MC_Power, one call per millisecond as PLC
// scans would, until the kernel reports it powered and the axis out of its disabled state. NcShmem
// must point at the attached segment. The request stays written after the stand-in stops calling.
inline bool PowerAxis(const char *name, int a) {
  AXIS_REF ref{};
  ref.NCADDR = a;
  IEC_BOOL status = 0, valid = 0, error = 0;
  uint16_t error_id = 0;
  const auto powered = [&] {
    MC_Power(&ref, true, true, true, &status, &valid, &error, &error_id);
    return status && ref.NCTOPLC.AXISSTATE != MC_Axis_Disabled;
  };
  if (WaitFor(powered, 5.0)) return true;
  std::fprintf(stderr, "%s: the drive of axis %d did not power up (error %d)\n", name, a, error ? error_id : 0);
  return false;
}

}  // namespace plcsim
