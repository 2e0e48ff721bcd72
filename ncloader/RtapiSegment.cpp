/*
 * Attaches to an existing NC segment in steps: module registration, segment lookup, handle,
 * pointer. A failed step releases what the earlier ones acquired, so the caller has nothing to
 * undo.
 */
#include "ncloader/RtapiSegment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include "rtapi.h"

int RtapiSegment::Connect(NC_hal_data_t **data, std::string *why) {
  comp_id_ = rtapi_init("motcore");
  if (comp_id_ < 0) {
    *why = "rtapi_init() failed (" + std::to_string(comp_id_) + "): is the HAL running?";
    return -1;
  }
  // Only the kernel makes the segment: without it there is nothing to configure, and opening the
  // key would leave an empty segment behind.
  if (shmget(NC_SHM_KEY, 0, 0) < 0) {
    *why = "There is no NC memory segment (key " + std::to_string(NC_SHM_KEY) + "): motcore is not loaded.";
    rtapi_exit(comp_id_);
    comp_id_ = -1;
    return -1;
  }
  shmem_id_ = rtapi_shmem_new(NC_SHM_KEY, comp_id_, NC_SHM_SIZE);
  if (shmem_id_ < 0) {
    *why = "rtapi_shmem_new() failed (" + std::to_string(shmem_id_) + ")";
    rtapi_exit(comp_id_);
    comp_id_ = -1;
    return -1;
  }
  void *mem = nullptr;
  const int r = rtapi_shmem_getptr(shmem_id_, &mem);
  if (r < 0 || mem == nullptr) {
    *why = "rtapi_shmem_getptr() failed (" + std::to_string(r) + ")";
    // Both ids are valid by now, so the full release applies, unlike the exits above, which only
    // had the registration to drop.
    Disconnect();
    return -1;
  }
  *data = static_cast<NC_hal_data_t *>(mem);
  return 0;
}

int RtapiSegment::Disconnect() {
  // Goes before rtapi_exit because the delete still needs the module id.
  if (shmem_id_ >= 0) rtapi_shmem_delete(shmem_id_, comp_id_);
  shmem_id_ = -1;
  // Stays 0 when nothing is registered, so a repeated call does nothing.
  int r = 0;
  if (comp_id_ >= 0) r = rtapi_exit(comp_id_);
  comp_id_ = -1;
  return r;
}
