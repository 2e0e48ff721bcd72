/*
 * Attaches a shared-memory segment through RTAPI and publishes its address in an atomic pointer. A
 * mutex serialises callers, and the pointer is set only after all steps have succeeded, so a
 * failed call can be repeated.
 */
#include "engine/capture_memory.hh"

#include <mutex>

#include "rtapi.h"

std::atomic<pinprobe::SEGMOD_MOMERY*> ALLMOMERY{nullptr};

int connectmemory(int key) {
  static std::mutex attaching;
  std::lock_guard<std::mutex> lock(attaching);
  if (ALLMOMERY.load()) return 0;

  int module = rtapi_init(kCaptureModuleName);
  if (module < 0) return -1;
  int segment = rtapi_shmem_new(key, module, kCaptureSegmentBytes);
  if (segment < 0) {
    rtapi_exit(module);
    return -1;
  }
  void* address = nullptr;
  if (rtapi_shmem_getptr(segment, &address) != 0 || !address) {
    // Undone in reverse order, as releasing the segment still needs the module id that rtapi_exit
    // gives up.
    rtapi_shmem_delete(segment, module);
    rtapi_exit(module);
    return -1;
  }
  ALLMOMERY.store(static_cast<pinprobe::SEGMOD_MOMERY*>(address));
  return 0;
}
