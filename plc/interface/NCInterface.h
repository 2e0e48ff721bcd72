// Attachment of the NC memory segment (key 301), owned by the NC kernel motcore.
#pragma once

#include "nc/NC_shm.h"

extern NC_hal_data_t* NcShmem;  // the NC memory segment; null until attached
extern int NC_comp_id;          // RTAPI registration "motcore"; 0 while not attached
extern int NC_shmem_id;         // RTAPI segment id of the NC memory segment; 0 while not attached

// Attaches the NC memory segment: 0, or -1 when it cannot be attached or the NC kernel has not set
// it up (its version text is empty). Prints nothing; the module start reports the failure.
int initShardMemory();

// Releases the NC memory segment when it is attached (nothing otherwise); returns 0.
int destroyShardMemory();
