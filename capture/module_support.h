// Pieces both capture modules share in their HAL glue. Included by the module sources only.
#pragma once

#include "capture/hal_memory.h"
#include "rtapi.h"

namespace capture {

// The HAL keeps a thread after the component that created it is unloaded, and this HAL has no call
// to delete one: a load after an unload finds its thread still there and takes it over instead of
// failing on the name.
inline bool ThreadLeftByEarlierLoad(const char* prefix, const char* thread) {
  if (halpr_find_thread_by_name(thread) == nullptr) return false;
  rtapi_print_msg(RTAPI_MSG_INFO, "%s: %s exists already, taken over\n", prefix, thread);
  return true;
}

}  // namespace capture
