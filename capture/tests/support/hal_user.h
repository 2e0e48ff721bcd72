// This test process beside the real HAL (ULAPI): segments attached by key, and HAL records found by
// name with their offsets in HAL memory, as a capture reader finds them.
#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>

#include "capture/hal_memory.h"
#include "hal.h"
#include "rtapi.h"
#include "rtapi_mutex.h"

extern "C" {
void* halpr_find_sig_by_name(const char* name);
void* halpr_find_param_by_name(const char* name);
}

namespace capture_test {

inline bool segment_exists(int key) { return shmget(key, 0, 0) >= 0; }

// Polls `done` every 5 ms for up to `ms` milliseconds.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  for (int i = 0; i < ms / 5; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

inline bool Contains(const std::string& log, const char* text) { return log.find(text) != std::string::npos; }

// A segment attached (or created) as a user program does; released at the end of the scope.
class UlapiSegment {
 public:
  UlapiSegment(int key, unsigned long size, const char* name = "capture_test_seg") {
    module_ = rtapi_init(name);
    if (module_ < 0) return;
    id_ = rtapi_shmem_new(key, module_, size);
    if (id_ >= 0 && rtapi_shmem_getptr(id_, &ptr_) < 0) ptr_ = nullptr;
  }
  ~UlapiSegment() { release(); }
  UlapiSegment(const UlapiSegment&) = delete;
  UlapiSegment& operator=(const UlapiSegment&) = delete;
  void release() {
    if (id_ >= 0) rtapi_shmem_delete(id_, module_);
    if (module_ >= 0) rtapi_exit(module_);
    id_ = module_ = -1;
    ptr_ = nullptr;
  }
  template <typename T>
  T* as() const { return static_cast<T*>(ptr_); }
  void* get() const { return ptr_; }

 private:
  int module_ = -1;
  int id_ = -1;
  void* ptr_ = nullptr;
};

// This process as a HAL user component. Declare it after the HalSession, so it leaves the HAL
// before the session unloads everything.
class HalUser {
 public:
  HalUser() {
    id_ = hal_init("capture_test");
    if (id_ < 0) throw std::runtime_error("hal_init failed");
  }
  ~HalUser() { hal_exit(id_); }
  HalUser(const HalUser&) = delete;
  HalUser& operator=(const HalUser&) = delete;

  uint32_t pin(const std::string& name) { return find(halpr_find_pin_by_name, name); }
  uint32_t signal(const std::string& name) { return find(halpr_find_sig_by_name, name); }
  uint32_t param(const std::string& name) { return find(halpr_find_param_by_name, name); }

  capture::HalDataHead* head() { return capture::hal_data_head(); }

 private:
  uint32_t find(void* (*lookup)(const char*), const std::string& name) {
    rtapi_mutex_get(&head()->mutex);
    void* p = lookup(name.c_str());
    rtapi_mutex_give(&head()->mutex);
    if (p == nullptr) throw std::runtime_error("no HAL record " + name);
    return static_cast<uint32_t>(static_cast<char*>(p) - hal_shmem_base);
  }
  int id_ = -1;
};

}  // namespace capture_test
