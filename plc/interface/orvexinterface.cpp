#include "plc/interface/orvexinterface.h"

#include <cstring>

#include "plc/interface/shm_keys.h"
#include "rtapi.h"

ambrelplc_cnc_data_t* ambrelplcCncData = nullptr;
int module_id = 0;
int shmem_id = 0;

// A failed attach leaves the ids as they were before it (0): what it took is released already, and
// the ids may be handed to another module by then.
static int failConnect() {
  module_id = 0;
  shmem_id = 0;
  return -1;
}

int orvexConnectShardMemory() {
  module_id = rtapi_init("ambrelplcCncData");
  if (module_id < 0) return failConnect();
  shmem_id = rtapi_shmem_new(plc_shm_keys.cnc_exchange, module_id, CNC_EXCHANGE_SHMEM_BYTES);
  if (shmem_id < 0) {
    rtapi_exit(module_id);
    return failConnect();
  }
  void* base = nullptr;
  if (rtapi_shmem_getptr(shmem_id, &base) != 0) {
    rtapi_shmem_delete(shmem_id, module_id);
    rtapi_exit(module_id);
    return failConnect();
  }
  std::memset(base, 0, CNC_EXCHANGE_SHMEM_BYTES);
  ambrelplcCncData = static_cast<ambrelplc_cnc_data_t*>(base);
  return 0;
}

// Releases only an attached segment, so the module stop after a failed attach touches no one else's ids.
int orvexDisconnectShardMemory() {
  if (ambrelplcCncData == nullptr) return 0;
  rtapi_shmem_delete(shmem_id, module_id);
  rtapi_exit(module_id);
  ambrelplcCncData = nullptr;
  module_id = 0;
  shmem_id = 0;
  return 0;
}
