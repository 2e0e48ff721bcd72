/*
 * Attaches two shared-memory segments, the M-code request record and the user variables, and
 * publishes them through two global pointers. Each attachment registers a component, opens the
 * segment and maps its address; a failing step undoes the earlier steps of that attachment in
 * reverse. The ids are kept so that release can delete the segment before leaving its component. A
 * non-null pointer marks an attachment as held.
 */
#include "plc/interface/CNCInterface.h"

#include "plc/interface/shm_keys.h"
#include "rtapi.h"

Cnc_Mcontrol* muserCommand = nullptr;
double* ve_double_array = nullptr;

namespace {

// Registration and segment ids of the two attachments, kept for their release.
int mcode_comp = 0, mcode_shmem = 0;
int var_comp = 0, var_shmem = 0;

}  // namespace

int ConectCNCShardMemory() {
  const int mcode_module = rtapi_init("MUserCommand");
  if (mcode_module < 0) return -1;
  const int mcode_id = rtapi_shmem_new(plc_shm_keys.mcode, mcode_module, CNC_MCONTROL_SHMEM_BYTES);
  if (mcode_id < 0) {
    rtapi_exit(mcode_module);
    return -1;
  }
  void* mcode = nullptr;
  if (rtapi_shmem_getptr(mcode_id, &mcode) != 0) {
    rtapi_shmem_delete(mcode_id, mcode_module);
    rtapi_exit(mcode_module);
    return -1;
  }
  muserCommand = static_cast<Cnc_Mcontrol*>(mcode);
  mcode_comp = mcode_module;
  mcode_shmem = mcode_id;

  // From here on a failure leaves the M-code request record attached.
  const int var_module = rtapi_init("UserVar");
  if (var_module < 0) return -1;
  const int var_id = rtapi_shmem_new(plc_shm_keys.user_var, var_module, CNC_USER_VAR_SHMEM_BYTES);
  if (var_id < 0) {
    rtapi_exit(var_module);
    return -1;
  }
  void* vars = nullptr;
  if (rtapi_shmem_getptr(var_id, &vars) != 0) {
    rtapi_shmem_delete(var_id, var_module);
    rtapi_exit(var_module);
    return -1;
  }
  ve_double_array = static_cast<double*>(vars);
  var_comp = var_module;
  var_shmem = var_id;
  return 0;
}

int DisconnectCNCShardMemory() {
  // Each record is tested on its own, so this also releases a connect that got only the first one,
  // and a repeated call does nothing.
  if (ve_double_array != nullptr) {
    rtapi_shmem_delete(var_shmem, var_comp);
    rtapi_exit(var_comp);
    ve_double_array = nullptr;
    var_comp = var_shmem = 0;
  }
  if (muserCommand != nullptr) {
    rtapi_shmem_delete(mcode_shmem, mcode_comp);
    rtapi_exit(mcode_comp);
    muserCommand = nullptr;
    mcode_comp = mcode_shmem = 0;
  }
  return 0;
}
