// Creating or attaching the PLC memory segment at module start.
#pragma once

extern int plc_comp_id;    // HAL component id of the PLC module; set by the module start
extern int plc_shmem_id;   // RTAPI segment id of the PLC memory segment

// Attaches or creates the PLC memory segment (key plc_shm_keys.plc, 3,877,456 bytes) for
// plc_comp_id and binds every module pointer into it (plc_bind_segment). The segment is not
// cleared. 0, or -1 when it cannot be attached (an attachment without address is deleted).
int init_comm_buffers();
