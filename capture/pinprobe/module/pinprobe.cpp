// The pinprobe HAL component: the axis capture memory segment (600), the function pinprobe_func and
// the thread pinprobe-thread. No pins of its own: it samples pins of the motion controller.
#include "rtapi.h"
#include "rtapi_app.h"
#include "rtapi_mutex.h"
#include "hal.h"

#include "capture/module_support.h"
#include "capture/pinprobe/getCNCInfoMod.h"

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Axis feedback sample rings");

// In nanoseconds. At the default of 1 ms a ring that nobody reads is full after 1,999 periods,
// about two seconds.
static long get_period_nsec = 1000000;
RTAPI_MP_LONG(get_period_nsec, "Period of unit");

namespace {

int comp_id = -1;
int shmem_id = -1;
pinprobe::Probe probe;

// The HAL's lists may change under a lookup (halcmd, a loading component): it runs only while the
// HAL mutex is free, taken without waiting; a busy HAL puts it off to the next period.
bool FindProbePins(uint32_t offsets[pinprobe::PINPROBE_RINGS]) {
  capture::HalDataHead* head = capture::hal_data_head();
  // rtapi_mutex_try returns 0 when it got the mutex. Returning false leaves looked_up unset, so
  // the next period asks again.
  if (head == nullptr || rtapi_mutex_try(&head->mutex) != 0) return false;
  for (int r = 0; r < pinprobe::PINPROBE_RINGS; ++r) {
    void* pin = halpr_find_pin_by_name(pinprobe::kProbePinNames[r]);
    // Offset 0 can stand for a missing pin because the HAL data head lies there, never a pin
    // record.
    offsets[r] = pin == nullptr ? 0 : static_cast<uint32_t>(static_cast<char*>(pin) - hal_shmem_base);
  }
  rtapi_mutex_give(&head->mutex);
  return true;
}

void unitHandler(void* arg, long period) {
  (void)arg;
  (void)period;
  pinprobe::unitHandler(probe);
}

// May run twice on one failed load, from init_comm_buffers and again from Fail: the id reset to -1
// makes the second call skip the delete.
void ReleaseMemory() {
  if (shmem_id >= 0) rtapi_shmem_delete(shmem_id, comp_id);
  shmem_id = -1;
  probe.mem = nullptr;
}

// The segment goes first, since deleting it needs comp_id while the component still exists. The -1
// is what rtapi_app_main returns to refuse the load.
int Fail() {
  ReleaseMemory();
  hal_exit(comp_id);
  comp_id = -1;
  return -1;
}

int init_comm_buffers() {
  shmem_id = rtapi_shmem_new(pinprobe::PINPROBE_SHMEM_KEY, comp_id, pinprobe::PINPROBE_SHMEM_BYTES);
  if (shmem_id < 0) return -1;
  void* base = nullptr;
  if (rtapi_shmem_getptr(shmem_id, &base) != 0) {
    ReleaseMemory();
    return -1;
  }
  probe.mem = static_cast<pinprobe::SEGMOD_MOMERY*>(base);
  return 0;
}

}  // namespace

extern "C" int rtapi_app_main(void) {
  rtapi_print_msg(RTAPI_MSG_INFO, "pinprobe: init_module() starting...\n");
  comp_id = hal_init("pinprobe");
  if (comp_id < 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "pinprobe ERROR: hal_init() failed\n");
    return -1;
  }
  rtapi_print_msg(RTAPI_MSG_INFO, "pinprobe: init_comm_buffers() starting...\n");
  if (init_comm_buffers() != 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "pinprobe ERROR: init_comm_buffers(size=%d) failed\n",
                    static_cast<int>(pinprobe::PINPROBE_SHMEM_BYTES));
    return Fail();
  }
  probe.hal = capture::hal_memory();
  probe.lookup = FindProbePins;
  // Needs probe.mem, and runs before the function is exported, so no thread can sample into rings
  // that are not reset yet.
  pinprobe::pinprobeStart(probe);
  // Not fatal: with size 0 no pin record resolves, so the component loads but writeindex stays
  // where it is.
  if (probe.hal.size == 0)
    rtapi_print_msg(RTAPI_MSG_ERR, "pinprobe ERROR: size of HAL memory unknown, no pin is sampled\n");

  // The 1 declares floating-point use, the 0 that the function is not reentrant: each ring allows
  // one producer, and probe is shared.
  if (hal_export_funct("pinprobe_func", unitHandler, nullptr, 1, 0, comp_id) != 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "pinprobe ERROR: failed to export controller function\n");
    return Fail();
  }
  rtapi_print_msg(RTAPI_MSG_INFO, "pinprobe: init_threads() starting...\n");
  // The leftover thread is looked for only when creation fails. After an unload at 1000000 nsec, a
  // load asking for 500000 ends in Fail.
  if (hal_create_thread("pinprobe-thread", get_period_nsec, 1) < 0 &&
      !capture::ThreadLeftByEarlierLoad("pinprobe", "pinprobe-thread", static_cast<unsigned long>(get_period_nsec))) {
    rtapi_print_msg(RTAPI_MSG_ERR, "pinprobe: failed to create %ld nsec plc thread\n", get_period_nsec);
    rtapi_print_msg(RTAPI_MSG_ERR, "pinprobe ERROR: init_threads() failed\n");
    return Fail();
  }
  rtapi_print_msg(RTAPI_MSG_INFO, "pinprobe: init_threads() complete\n");
  rtapi_print_msg(RTAPI_MSG_INFO, "pinprobe: init_module() complete\n");
  // Reported only once the segment, the function and the thread are all in place.
  hal_ready(comp_id);
  return 0;
}

extern "C" void rtapi_app_exit(void) {
  rtapi_print_msg(RTAPI_MSG_INFO, "pinprobe: cleanup_module() started.\n");
  // Stops all HAL threads, not just this one. It comes before the segment is deleted, because a
  // running unitHandler would still write through probe.mem.
  int r = hal_stop_threads();
  if (r < 0) rtapi_print_msg(RTAPI_MSG_ERR, "pinprobe ERROR: hal_stop_threads() failed, returned %d.\n", r);
  r = rtapi_shmem_delete(shmem_id, comp_id);
  if (r < 0) rtapi_print_msg(RTAPI_MSG_ERR, "pinprobe ERROR: rtapi_shmem_delete() failed, returned. %d.\n", r);
  shmem_id = -1;
  probe.mem = nullptr;
  hal_exit(comp_id);
  comp_id = -1;
  rtapi_print_msg(RTAPI_MSG_INFO, "pinprobe: cleanup_module() finished.\n");
}
