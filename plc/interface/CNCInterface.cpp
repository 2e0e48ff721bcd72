#include "plc/interface/CNCInterface.h"

#include "plc/interface/shm_keys.h"
#include "rtapi.h"

Cnc_Mcontrol* muserCommand = nullptr;
double* ve_double_array = nullptr;

int ConectCNCShardMemory() {
  const int mcode_comp = rtapi_init("MUserCommand");
  if (mcode_comp < 0) return -1;
  const int mcode_shmem = rtapi_shmem_new(plc_shm_keys.mcode, mcode_comp, CNC_MCONTROL_SHMEM_BYTES);
  if (mcode_shmem < 0) {
    rtapi_exit(mcode_comp);
    return -1;
  }
  void* mcode = nullptr;
  if (rtapi_shmem_getptr(mcode_shmem, &mcode) != 0) {
    rtapi_shmem_delete(mcode_shmem, mcode_comp);
    rtapi_exit(mcode_comp);
    return -1;
  }
  muserCommand = static_cast<Cnc_Mcontrol*>(mcode);

  // From here on a failure leaves the M-code request record attached.
  const int var_comp = rtapi_init("UserVar");
  if (var_comp < 0) return -1;
  const int var_shmem = rtapi_shmem_new(plc_shm_keys.user_var, var_comp, CNC_USER_VAR_SHMEM_BYTES);
  if (var_shmem < 0) {
    rtapi_exit(var_comp);
    return -1;
  }
  void* vars = nullptr;
  if (rtapi_shmem_getptr(var_shmem, &vars) != 0) {
    rtapi_shmem_delete(var_shmem, var_comp);
    rtapi_exit(var_comp);
    return -1;
  }
  ve_double_array = static_cast<double*>(vars);
  return 0;
}
