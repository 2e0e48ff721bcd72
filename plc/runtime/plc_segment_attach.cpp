/*
 * Obtains the segment from RTAPI and binds the module pointers only once both its id and its
 * address are known.
 */
#include "plc/runtime/plc_segment_attach.h"

#include "plc/interface/shm_keys.h"
#include "plc/runtime/plc_segment.h"
#include "rtapi.h"

int plc_comp_id = 0;
int plc_shmem_id = 0;

int init_comm_buffers() {
  rtapi_print_msg(RTAPI_MSG_INFO, "plc: init_comm_buffers() starting...\n");
  plc_shmem_id = rtapi_shmem_new(plc_shm_keys.plc, plc_comp_id, PLC_SEGMENT_BYTES);
  if (plc_shmem_id < 0) return -1;
  void* base = nullptr;
  if (rtapi_shmem_getptr(plc_shmem_id, &base) != 0) {
    // The id is already held here, so it is given back before failing.
    rtapi_shmem_delete(plc_shmem_id, plc_comp_id);
    return -1;
  }
  plc_bind_segment(base);
  return 0;
}
