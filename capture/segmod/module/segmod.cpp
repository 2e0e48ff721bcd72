// The segmod HAL component: the unit capture memory segment (490), the PLC memory segment through
// the attach layer, the pin unit-pinfolder, the function unit_func and the thread unit-thread.
#include <cerrno>

#include "rtapi.h"
#include "rtapi_app.h"
#include "hal.h"

#include "capture/module_support.h"
#include "capture/segmod/creatSegmod.h"
#include "capture/segmod/segmod0.h"

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Capture channels of HAL values and PLC variables");

// At the default of 1 ms a buffer half of 1,000 samples fills in one second; a shorter period
// shortens that time in proportion.
static long unit_period_nsec = 1000000;
RTAPI_MP_LONG(unit_period_nsec, "Period of unit");

namespace {

// Allocated with hal_malloc, because HAL requires the pointer of a pin to lie in HAL shared
// memory.
struct UNITS {
  int unitfolder;
  hal_bit_t* name;  // the pin unit-pinfolder
};

int comp_id = -1;
int shmem_id = -1;
segmod::SEGMOD_MOMERY* shmem_base = nullptr;
capture::HalMemory hal_mem;

// Runs in the realtime thread once per period. It takes its state from the variables above, so
// they must be filled before the function can be added to a thread.
void unitHandler(void* arg, long period) {
  (void)arg;
  (void)period;
  segmod::unitSample(shmem_base, hal_mem, getHeaderPointer);
}

// Can be called twice: after a failed getptr, init_comm_buffers calls it and then Fail does again,
// which finds the id at -1 and deletes nothing.
void ReleaseUnitMemory() {
  if (shmem_id >= 0) rtapi_shmem_delete(shmem_id, comp_id);
  shmem_id = -1;
  shmem_base = nullptr;
}

// A failed start leaves nothing behind: the segments it holds, then the component.
int Fail(int result) {
  // Both segments are held under comp_id, so they go before hal_exit gives the component up.
  // Either release does nothing when its segment was not attached yet.
  ReleaseUnitMemory();
  freeQ7MVersion2_0();
  hal_exit(comp_id);
  comp_id = -1;
  return result;
}

int init_comm_buffers() {
  shmem_id = rtapi_shmem_new(segmod::SEGMOD_SHMEM_KEY, comp_id, segmod::SEGMOD_SHMEM_BYTES);
  if (shmem_id < 0) return -1;
  void* base = nullptr;
  if (rtapi_shmem_getptr(shmem_id, &base) != 0) {
    ReleaseUnitMemory();
    return -1;
  }
  shmem_base = static_cast<segmod::SEGMOD_MOMERY*>(base);
  return 0;
}

}  // namespace

extern "C" int rtapi_app_main(void) {
  rtapi_print_msg(RTAPI_MSG_INFO, "unit: init_module() starting...\n");
  comp_id = hal_init("segmod");
  if (comp_id < 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "unit ERROR: hal_init() failed\n");
    return -1;
  }

  auto* units = static_cast<UNITS*>(hal_malloc(sizeof(UNITS)));
  int r = units == nullptr ? -ENOMEM : hal_pin_bit_new("unit-pinfolder", HAL_IN, &units->name, comp_id);
  if (r != 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "unit ERROR:  init hal pin failed pinfolder\n");
    return Fail(r);
  }
  units->unitfolder = 0;

  rtapi_print_msg(RTAPI_MSG_INFO, "plc: init_comm_buffers() starting...\n");
  if (init_comm_buffers() != 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "unit ERROR: init_comm_buffers(size=%d) failed\n",
                    static_cast<int>(segmod::SEGMOD_SHMEM_BYTES));
    return Fail(-1);
  }
  // Must come before the export: an existing segment may hold old content, and a channel whose
  // readflag is not -1 would be sampled from it.
  segmod::unitSetIdle(shmem_base);

  if (connectQ7MVersion2_0(comp_id) != 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "unit ERROR: connect main plc memory failed\n");
    return Fail(-1);
  }

  // An unknown size is only logged, not a failed start, because PLC channels do not depend on it.
  hal_mem = capture::hal_memory();
  if (hal_mem.size == 0)
    rtapi_print_msg(RTAPI_MSG_ERR, "unit ERROR: size of HAL memory unknown, HAL sources stay unsampled\n");

  // The 1 declares that the function uses floating point, the 0 that it is not reentrant.
  if (hal_export_funct("unit_func", unitHandler, units, 1, 0, comp_id) != 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "unit ERROR: failed to export controller function\n");
    return Fail(-1);
  }
  rtapi_print_msg(RTAPI_MSG_INFO, "unit: init_threads() starting...\n");
  // A thread outlives the component that created it, so after an unload and reload the creation
  // fails although a usable thread exists; that case is accepted.
  if (hal_create_thread("unit-thread", unit_period_nsec, 1) < 0 &&
      !capture::ThreadLeftByEarlierLoad("unit", "unit-thread", static_cast<unsigned long>(unit_period_nsec))) {
    rtapi_print_msg(RTAPI_MSG_ERR, "unit: failed to create %ld nsec plc thread\n", unit_period_nsec);
    rtapi_print_msg(RTAPI_MSG_ERR, "unit ERROR: init_threads() failed\n");
    return Fail(-1);
  }
  rtapi_print_msg(RTAPI_MSG_INFO, "unit: init_threads() complete\n");
  rtapi_print_msg(RTAPI_MSG_INFO, "unit: init_module() complete\n");
  hal_ready(comp_id);
  return 0;
}

extern "C" void rtapi_app_exit(void) {
  rtapi_print_msg(RTAPI_MSG_INFO, "unit: cleanup_module() started.\n");
  // The handler dereferences shmem_base, so the threads stop before the segments are released.
  // This stops all HAL threads, not just unit-thread. Later errors are logged and the cleanup goes
  // on.
  int r = hal_stop_threads();
  if (r < 0) rtapi_print_msg(RTAPI_MSG_ERR, "unit ERROR: hal_stop_threads() failed, returned %d.\n", r);
  r = rtapi_shmem_delete(shmem_id, comp_id);
  if (r < 0) rtapi_print_msg(RTAPI_MSG_ERR, "unit ERROR: rtapi_shmem_delete() failed, returned. %d.\n", r);
  shmem_id = -1;
  shmem_base = nullptr;
  r = freeQ7MVersion2_0();
  if (r < 0) rtapi_print_msg(RTAPI_MSG_ERR, "unit ERROR: rtapi_shmem_delete() main plc failed, returned. %d.\n", r);
  hal_exit(comp_id);
  comp_id = -1;
  rtapi_print_msg(RTAPI_MSG_INFO, "unit: cleanup_module() finished.\n");
}
