/*
 * Defines the one shared key set, starting with the default keys.
 */
#include "plc/interface/shm_keys.h"

PlcShmKeys plc_shm_keys;
