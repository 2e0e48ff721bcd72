// What the motion block tests share: the NC memory segment behind NcShmem (a scripted stand-in
// that no kernel consumes, or the kernel core run in-process), and the outputs of one block.
#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>

#include "nc/NC_Ring.h"
#include "nc/tests/nc_move_fixture.h"
#include "plc/interface/FunctionState.h"
#include "plc/interface/NCInterface.h"

// A zeroed NC memory segment that nothing consumes: the test plays the kernel (or a stalled one).
class NcStandIn {
 public:
  NcStandIn() : hal_(static_cast<NC_hal_data_t*>(std::calloc(1, sizeof(NC_hal_data_t)))) { NcShmem = hal_; }
  ~NcStandIn() {
    NcShmem = nullptr;
    std::free(hal_);
  }
  NcStandIn(const NcStandIn&) = delete;
  NcStandIn& operator=(const NcStandIn&) = delete;

  NC_hal_data_t& hal() { return *hal_; }
  MC_Axis_data_t& axis(int a) { return hal_->Axis[a]; }
  void set_state(int a, int32_t state) { axis(a).NcToPlc.iState[NTP_AxisState] = state; }
  Axis_Buf_t& buf(int a, int slot) { return axis(a).BufQueue.CmdBuf[slot]; }
  Axis_Cmd_t& cmd(int a, int slot) { return axis(a).CmdQueue.CmdBuf[slot]; }

 private:
  NC_hal_data_t* hal_;
};

// The kernel core behind NcShmem: one scan of the PLC, then one control cycle.
class KernelScan : public MoveFixture {
 public:
  explicit KernelScan(int n = 1) : MoveFixture(n) { NcShmem = &hal(); }
  ~KernelScan() { NcShmem = nullptr; }
};

// Scans (blocks, then one kernel cycle) until `until` holds after a scan's block calls; the number
// of scans, or -1 when `limit` scans did not get there.
inline int ScanUntil(KernelScan& k, const std::function<void()>& blocks, const std::function<bool()>& until,
                     int limit = 20000) {
  for (int i = 0; i < limit; ++i) {
    blocks();
    if (until()) return i;
    k.step();
  }
  return -1;
}

// The outputs of one block instance.
struct Out {
  IEC_BOOL Done = 0, Busy = 0, Active = 0, CommandAborted = 0, Error = 0;
  uint16_t ErrorID = 0;
};

// One block instance: its axis reference, its FunctionState and its outputs.
struct Block {
  explicit Block(int32_t ncaddr = 0) { axis.NCADDR = ncaddr; }
  AXIS_REF axis{};
  FunctionState fs{};
  Out out;
};

inline bool operator==(const Out& a, const Out& b) {
  return a.Done == b.Done && a.Busy == b.Busy && a.Active == b.Active && a.CommandAborted == b.CommandAborted &&
         a.Error == b.Error && a.ErrorID == b.ErrorID;
}

// Outputs written as {Done, Busy, Active, CommandAborted, Error, ErrorID}.
inline Out out(IEC_BOOL done, IEC_BOOL busy, IEC_BOOL active, IEC_BOOL aborted, IEC_BOOL error, uint16_t id) {
  Out o;
  o.Done = done;
  o.Busy = busy;
  o.Active = active;
  o.CommandAborted = aborted;
  o.Error = error;
  o.ErrorID = id;
  return o;
}

inline std::ostream& operator<<(std::ostream& os, const Out& o) {
  return os << "{Done " << int(o.Done) << ", Busy " << int(o.Busy) << ", Active " << int(o.Active) << ", Aborted "
            << int(o.CommandAborted) << ", Error " << int(o.Error) << ", ErrorID " << o.ErrorID << "}";
}
