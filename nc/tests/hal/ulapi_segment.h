// A segment attached from user space as the PLC, the loader and the outside programs attach it.
#pragma once

#include "rtapi.h"

// A segment attached from user space for the lifetime of the object; get() is null on failure.
class UlapiSegment {
 public:
  UlapiSegment(int key, unsigned long size, const char *name = "nc_hal_test") {
    module_ = rtapi_init(name);
    if (module_ < 0) return;
    id_ = rtapi_shmem_new(key, module_, size);
    if (id_ >= 0 && rtapi_shmem_getptr(id_, &ptr_) < 0) ptr_ = nullptr;
  }
  ~UlapiSegment() {
    if (id_ >= 0) rtapi_shmem_delete(id_, module_);
    if (module_ >= 0) rtapi_exit(module_);
  }
  UlapiSegment(const UlapiSegment &) = delete;
  UlapiSegment &operator=(const UlapiSegment &) = delete;
  void *get() const { return ptr_; }

 private:
  int module_ = -1;
  int id_ = -1;
  void *ptr_ = nullptr;
};
