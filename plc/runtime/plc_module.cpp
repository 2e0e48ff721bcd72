#include "plc/runtime/plc_module.h"

#include "capture/module_support.h"
#include "hal.h"
#include "plc/interface/CNCInterface.h"
#include "plc/interface/NCInterface.h"
#include "plc/interface/orvexinterface.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_module_params.h"
#include "plc/runtime/plc_segment.h"
#include "plc/runtime/plc_segment_attach.h"
#include "rtapi.h"

namespace {

constexpr const char* kThread = "pt_Q7MVersion2_0_Task1";

// Whatever the start attached is released and the component ended: a failed start leaves no
// registration or attachment behind in the real-time process.
int fail_start(bool plc_segment_attached) {
  if (plc_segment_attached) rtapi_shmem_delete(plc_shmem_id, plc_comp_id);
  orvexDisconnectShardMemory();
  DisconnectCNCShardMemory();
  destroyShardMemory();
  hal_exit(plc_comp_id);
  return -1;
}

}  // namespace

int init_local_comm_buffers() {
  rtapi_print_msg(RTAPI_MSG_INFO, "plc: init_local_comm_buffers() starting...\n");
  return 0;
}

int init_threads() {
  rtapi_print_msg(RTAPI_MSG_INFO, "plc: init_threads() starting...\n");
  // A thread left by an earlier load is taken over only at the period asked for now.
  if (hal_create_thread(kThread, plc_period_nsec, 1) < 0 &&
      !capture::ThreadLeftByEarlierLoad("plc", kThread, static_cast<unsigned long>(plc_period_nsec))) {
    rtapi_print_msg(RTAPI_MSG_ERR, "plc: failed to create %ld nsec plc thread\n", plc_period_nsec);
    return -1;
  }
  rtapi_print_msg(RTAPI_MSG_INFO, "plc: init_threads() complete\n");
  return 0;
}

int init_module() {
  rtapi_print_msg(RTAPI_MSG_INFO, "plc: init_module() starting...\n");
  plc_comp_id = hal_init("plc_Q7MVersion2_0");
  if (plc_comp_id < 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "plc: hal_init() failed\n");
    return -1;
  }
  // The PLC never runs without the NC kernel's segment.
  if (initShardMemory() < 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "nc_plc: link nc shared memory failed\n");
    return fail_start(false);
  }
  // Without the task controller the M-code handshake stays idle and the exchange unused.
  if (ConectCNCShardMemory() < 0) rtapi_print_msg(RTAPI_MSG_ERR, "cnc_plc: link cnc shared memory failed\n");
  if (orvexConnectShardMemory() < 0) rtapi_print_msg(RTAPI_MSG_ERR, "Error: link owner cnc shared memory failed\n");

  auto* pins = static_cast<emcplc_slave_t*>(hal_malloc(sizeof(emcplc_slave_t)));
  if (pins == nullptr) {
    rtapi_print_msg(RTAPI_MSG_ERR, "plc: plc_hal_data malloc failed.\n");
    return fail_start(false);
  }
  if (init_hal(pins) != 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "plc: init_hal() failed\n");
    return fail_start(false);
  }
  init_local_comm_buffers();
  if (init_comm_buffers() != 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "plc: init_comm_buffers(size=%d) failed\n", static_cast<int>(PLC_MOMERY_BYTES));
    return fail_start(false);
  }
  if (init_threads() != 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "plc: init_threads() failed\n");
    return fail_start(true);
  }
  rtapi_print_msg(RTAPI_MSG_INFO, "plc: init_module() complete\n");
  hal_ready(plc_comp_id);
  config_init__();
  return 0;
}

void cleanup_module() {
  rtapi_print_msg(RTAPI_MSG_INFO, "plc: cleanup_module() started.\n");
  // No task function runs while the segments go.
  int r = hal_stop_threads();
  if (r < 0) rtapi_print_msg(RTAPI_MSG_ERR, "plc: hal_stop_threads() failed, returned %d.\n", r);
  r = rtapi_shmem_delete(plc_shmem_id, plc_comp_id);
  if (r < 0) rtapi_print_msg(RTAPI_MSG_ERR, "plc: rtapi_shmem_delete() failed, returned. %d.\n", r);
  orvexDisconnectShardMemory();
  DisconnectCNCShardMemory();
  destroyShardMemory();
  r = hal_exit(plc_comp_id);
  if (r < 0) rtapi_print_msg(RTAPI_MSG_ERR, "plc: hal_exit() failed, returned %d.\n", r);
  rtapi_print_msg(RTAPI_MSG_INFO, "plc: cleanup_module() finished.\n");
}
