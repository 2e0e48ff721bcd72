// Attachment of the CNC exchange segment (key 116), shared with the task controller.
#pragma once

struct ambrelplc_cnc_data_t;

constexpr unsigned long CNC_EXCHANGE_SHMEM_BYTES = 97004;  // sizeof(ambrelplc_cnc_data_t)

extern ambrelplc_cnc_data_t* ambrelplcCncData;  // the exchange record; null until attached
extern int module_id;                           // RTAPI registration "ambrelplcCncData"; 0 while not attached
extern int shmem_id;                            // RTAPI segment id of the exchange segment; 0 while not attached

// Attaches the exchange segment and clears all of it: 0, or -1.
int orvexConnectShardMemory();

// Releases the exchange segment when it is attached (nothing otherwise); returns 0.
int orvexDisconnectShardMemory();
