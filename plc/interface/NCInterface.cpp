#include "plc/interface/NCInterface.h"

#include "plc/interface/shm_keys.h"
#include "rtapi.h"

int NC_comp_id = 0;
int NC_shmem_id = 0;

// The NC kernel writes its version text when it sets the segment up; a segment without it was
// created by this attach itself (attach-or-create) and holds nothing.
static bool ncSegmentSetUp(const void* base) {
  const volatile char* version = static_cast<const NC_hal_data_t*>(base)->Version;
  return version[0] != '\0';
}

// A failed attach leaves the ids as they were before it (0): what it took is released already, and
// the ids may be handed to another module by then.
static int failConnect() {
  NC_comp_id = 0;
  NC_shmem_id = 0;
  return -1;
}

static int connectShardMemory() {
  NC_comp_id = rtapi_init("motcore");
  if (NC_comp_id < 0) return failConnect();
  NC_shmem_id = rtapi_shmem_new(plc_shm_keys.nc, NC_comp_id, NC_SHM_SIZE);
  if (NC_shmem_id < 0) {
    rtapi_exit(NC_comp_id);
    return failConnect();
  }
  void* base = nullptr;
  if (rtapi_shmem_getptr(NC_shmem_id, &base) != 0 || !ncSegmentSetUp(base)) {
    rtapi_shmem_delete(NC_shmem_id, NC_comp_id);
    rtapi_exit(NC_comp_id);
    return failConnect();
  }
  NcShmem = static_cast<NC_hal_data_t*>(base);
  return 0;
}

// Releases the segment and the registration only while they are attached, so a release after a
// failed attach or a second release touches no one else's ids.
static void disconnectShardMemory() {
  rtapi_print_msg(RTAPI_MSG_ERR, "disconnect map user/RT shared memory\n");
  if (NcShmem == nullptr) return;
  rtapi_shmem_delete(NC_shmem_id, NC_comp_id);
  rtapi_exit(NC_comp_id);
  NcShmem = nullptr;
  NC_comp_id = 0;
  NC_shmem_id = 0;
}

int initShardMemory() { return connectShardMemory(); }

int destroyShardMemory() {
  disconnectShardMemory();
  return 0;
}
