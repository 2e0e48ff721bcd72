#include "capture/hal_memory.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace capture {

HalMemory hal_memory() {
  HalMemory m;
  if (hal_shmem_base == nullptr) return m;
  // The HAL keeps its memory in a System V segment under its key; its size is the segment's.
  const int id = shmget(kHalMemoryKey, 0, 0);
  shmid_ds ds{};
  if (id < 0 || shmctl(id, IPC_STAT, &ds) != 0 || ds.shm_segsz > UINT32_MAX) return m;
  m.base = reinterpret_cast<const uint8_t*>(hal_shmem_base);
  m.size = static_cast<uint32_t>(ds.shm_segsz);
  return m;
}

}  // namespace capture
