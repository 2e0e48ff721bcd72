/*
 * Keeps a single attachment to the PLC memory segment in file-level state that the functions
 * share. The id and the base are stored only once both RTAPI calls have succeeded, so after a
 * failed first attach the base is still null and a detach returns 0 without deleting anything. The
 * project-specific functions only forward to this pair.
 */
#include "capture/segmod/creatSegmod.h"

#include "plc/runtime/plc_segment.h"
#include "rtapi.h"

namespace {

int plc_module_id = -1;  // RTAPI module the segment is held under (segmod's component)
int plc_shmem_id = -1;
void* plc_base = nullptr;

}  // namespace

int connectplcmemory(int comp_id) {
  plc_module_id = comp_id;
  if (comp_id < 0) return -1;
  const int id = rtapi_shmem_new(PLC_SHMEM_KEY, comp_id, PLC_SEGMENT_BYTES);
  if (id < 0) return -1;
  void* base = nullptr;
  if (rtapi_shmem_getptr(id, &base) != 0) {
    // The RTAPI module stays: it is the caller's component, which the caller releases.
    rtapi_shmem_delete(id, comp_id);
    return -1;
  }
  plc_shmem_id = id;
  plc_base = base;
  return 0;
}

int freeplcmemory() {
  if (plc_shmem_id < 0) return 0;
  const int r = rtapi_shmem_delete(plc_shmem_id, plc_module_id);
  // Cleared even when the deletion failed, so the old base is not handed out again.
  plc_shmem_id = -1;
  plc_base = nullptr;
  return r;
}

int connectQ7MVersion2_0(int comp_id) { return connectplcmemory(comp_id) == 0 ? 0 : -1; }

int freeQ7MVersion2_0() { return freeplcmemory(); }

void* getheaderQ7MVersion2_0() { return plc_base; }

void* getHeaderPointer(int plcid) { return plcid == 0 ? getheaderQ7MVersion2_0() : nullptr; }

int connectAllPlcMemeory(int comp_id) { return connectQ7MVersion2_0(comp_id); }

int freeAllPlcMemeory() { return freeQ7MVersion2_0(); }
