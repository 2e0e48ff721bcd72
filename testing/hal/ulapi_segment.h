// A shared-memory segment attached from the test process the way user programs and the loader do
// (ULAPI, attach or create), released when it goes out of scope.
#pragma once

#include <cstring>

#include "rtapi.h"

class UlapiSegment {
 public:
  UlapiSegment(int key, unsigned long size, const char* name = "hal_test") {
    module_ = rtapi_init(name);
    if (module_ < 0) return;
    id_ = rtapi_shmem_new(key, module_, size);
    if (id_ >= 0 && rtapi_shmem_getptr(id_, &ptr_) < 0) ptr_ = nullptr;
  }
  ~UlapiSegment() {
    if (id_ >= 0) rtapi_shmem_delete(id_, module_);
    if (module_ >= 0) rtapi_exit(module_);
  }
  UlapiSegment(const UlapiSegment&) = delete;
  UlapiSegment& operator=(const UlapiSegment&) = delete;

  void* get() const { return ptr_; }

  // Values at byte offsets, read and written whole (a value may lie off its natural alignment).
  template <class T>
  T read(unsigned long offset) const {
    T v;
    std::memcpy(&v, static_cast<const char*>(ptr_) + offset, sizeof v);
    return v;
  }
  template <class T>
  void write(unsigned long offset, const T& v) const {
    std::memcpy(static_cast<char*>(ptr_) + offset, &v, sizeof v);
  }

 private:
  int module_ = -1;
  int id_ = -1;
  void* ptr_ = nullptr;
};
