// Pieces the real-time modules share in their HAL glue (the capture modules, the PLC module and
// motcore). Included by the module sources only.
#pragma once

#include "capture/hal_memory.h"
#include "rtapi.h"
#include "rtapi_mutex.h"

namespace capture {

// The HAL keeps a thread after the component that created it is unloaded, and this HAL has no call
// to delete one: a load after an unload finds its thread still there. The load takes it over only
// when it runs at the period this load asks for (looked up under the HAL mutex); a thread at another
// period refuses the load, with both periods in the message.
inline bool ThreadLeftByEarlierLoad(const char* prefix, const char* thread, unsigned long period_nsec) {
  HalDataHead* head = hal_data_head();
  if (head == nullptr) return false;
  rtapi_mutex_get(&head->mutex);
  const auto* found = static_cast<const HalThreadHead*>(halpr_find_thread_by_name(thread));
  const long period = found != nullptr ? found->period : -1;
  rtapi_mutex_give(&head->mutex);
  if (period < 0) return false;
  if (static_cast<unsigned long>(period) != period_nsec) {
    rtapi_print_msg(RTAPI_MSG_ERR, "%s: %s left by an earlier load runs at %ld nsec, not the %lu nsec asked for\n",
                    prefix, thread, period, period_nsec);
    return false;
  }
  rtapi_print_msg(RTAPI_MSG_INFO, "%s: %s exists already, taken over\n", prefix, thread);
  return true;
}

}  // namespace capture
