// The motcore HAL component: module parameters, segments 301 and 302, pins, the function
// nc-controller and the thread nc-thread around the kernel core.
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "rtapi.h"
#include "rtapi_app.h"
#include "hal.h"

#include "capture/module_support.h"
#include "nc/NC_Kernel.h"
#include "nc/NC_Print.h"

// The kernel core declares its own pin types, and the pin helpers below hand pointers to them
// straight to HAL. Bit, u32 and s32 must therefore be the very same types; for floats only the
// size is compared, because FloatPin casts the pointer.
static_assert(std::is_same<hal_bit_t, nc_pin_bit>::value, "bit pins");
static_assert(std::is_same<hal_u32_t, nc_pin_u32>::value, "u32 pins");
static_assert(std::is_same<hal_s32_t, nc_pin_s32>::value, "s32 pins");
static_assert(sizeof(hal_float_t) == sizeof(nc_pin_float), "float pins");

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION(NC_VERSION_TEXT);

static int NC_joints_num = 1;
RTAPI_MP_INT(NC_joints_num, "number of axis");
static int NC_channel_num = 0;
RTAPI_MP_INT(NC_channel_num, "number of channel");
// In nanoseconds: the default of 1000000 is a 1 ms cycle. The same value goes to the kernel core
// and to the thread, so both work with one period.
static long NC_period_nsec = 1000000;
RTAPI_MP_LONG(NC_period_nsec, "Period of NC");

// Lookup of the HAL library (its private header is not used here); the result is only
// tested for null.

namespace {

// A negative id means "not held". Fail and rtapi_app_exit test the segment ids for this before
// they delete, so a start may break off at any step.
int comp_id = -1;
int shm_id = -1;
int aux_id = -1;

// The text is passed as an argument of "%s" and not as the format, so a percent sign in a message
// is printed as it stands. Levels other than NC_MSG_ERR go out as info.
void ForwardPrint(int level, const char *text) {
  rtapi_print_msg(level == NC_MSG_ERR ? RTAPI_MSG_ERR : RTAPI_MSG_INFO, "%s", text);
}

// HAL stores the address of the pin's value in *p, so p itself must lie in memory from hal_malloc,
// as g_NC.pin does. comp_id must already be valid, hence no pin before hal_init.
int FloatPin(nc_pin_float **p, hal_pin_dir_t dir, const char *name) {
  return hal_pin_float_new(name, dir, reinterpret_cast<hal_float_t **>(p), comp_id);
}
int BitPin(nc_pin_bit **p, hal_pin_dir_t dir, const char *name) { return hal_pin_bit_new(name, dir, p, comp_id); }
int U32Pin(nc_pin_u32 **p, hal_pin_dir_t dir, const char *name) { return hal_pin_u32_new(name, dir, p, comp_id); }
int S32Pin(nc_pin_s32 **p, hal_pin_dir_t dir, const char *name) { return hal_pin_s32_new(name, dir, p, comp_id); }

// Pin name from a format with the axis or channel number.
const char *Name(char *buf, const char *fmt, int i) {
  // buf must hold HAL_NAME_LEN + 1 characters; a longer name is cut off. Returning buf lets the
  // call stand as an argument, and one buffer serves all pins in turn because HAL keeps its own
  // copy of the name.
  rtapi_snprintf(buf, HAL_NAME_LEN + 1, fmt, i);
  return buf;
}

// The first failure stays in r and skips the pins after it, so the caller gets the code of the pin
// that failed. Directions are seen from this component: HAL_IN pins are read by it, HAL_OUT pins
// are written by it.
int CreateAxisPins(NC_Pin_axis_t &p, int a) {
  char b[HAL_NAME_LEN + 1];
  int r = 0;
  if (!r) r = BitPin(&p.boDriveDone, HAL_OUT, Name(b, "nc.driveControl.%d.drive-done", a));
  if (!r) r = BitPin(&p.boFollowInplace, HAL_OUT, Name(b, "nc.axis.%d.follow-done", a));
  if (!r) r = U32Pin(&p.uDriveControl, HAL_OUT, Name(b, "nc.driveControl.%d.drive-control", a));
  if (!r) r = U32Pin(&p.uDriveStatus, HAL_IN, Name(b, "nc.driveControl.%d.drive-status", a));
  if (!r) r = U32Pin(&p.uDriveErrorCode, HAL_IN, Name(b, "nc.driveControl.%d.drive-errorcode", a));
  if (!r) r = U32Pin(&p.uAxisErrorID, HAL_OUT, Name(b, "nc.axis.%d.axis-error", a));
  if (!r) r = U32Pin(&p.uAxisState, HAL_OUT, Name(b, "nc.axis.%d.axis-state", a));
  if (!r) r = U32Pin(&p.uAxisMode, HAL_OUT, Name(b, "nc.axis.%d.axis-mode", a));
  if (!r) r = U32Pin(&p.uHeightCapFb, HAL_IN, Name(b, "nc.axis.%d.height-cap-fb", a));
  if (!r) r = S32Pin(&p.sMotorTorqueCmd, HAL_OUT, Name(b, "nc.axis.%d.motor-torque-cmd", a));
  if (!r) r = S32Pin(&p.sMotorTorqueFb, HAL_IN, Name(b, "nc.axis.%d.motor-torque-fb", a));
  if (!r) r = FloatPin(&p.fMotorPosCmd, HAL_OUT, Name(b, "nc.axis.%d.motor-pos-cmd", a));
  if (!r) r = FloatPin(&p.fMotorPosFb, HAL_IN, Name(b, "nc.axis.%d.motor-pos-fb", a));
  if (!r) r = FloatPin(&p.fMotorVelCmd, HAL_OUT, Name(b, "nc.axis.%d.motor-vel-cmd", a));
  if (!r) r = FloatPin(&p.fMotorVelFb, HAL_IN, Name(b, "nc.axis.%d.motor-vel-fb", a));
  if (!r) r = FloatPin(&p.fJointPosCmd, HAL_OUT, Name(b, "nc.axis.%d.joint-pos-cmd", a));
  if (!r) r = FloatPin(&p.fJointPosFb, HAL_OUT, Name(b, "nc.axis.%d.joint-pos-fb", a));
  if (!r) r = FloatPin(&p.fJointVelCmd, HAL_OUT, Name(b, "nc.axis.%d.joint-vel-cmd", a));
  if (!r) r = FloatPin(&p.fJointAccCmd, HAL_OUT, Name(b, "nc.axis.%d.joint-acc-cmd", a));
  if (!r) r = FloatPin(&p.fJointJerkCmd, HAL_OUT, Name(b, "nc.axis.%d.joint-jerk-cmd", a));
  if (!r) r = FloatPin(&p.fJointVelFb, HAL_OUT, Name(b, "nc.axis.%d.joint-vel-fb", a));
  if (!r) r = FloatPin(&p.fJointTargetPos, HAL_OUT, Name(b, "nc.axis.%d.joint-target-pos", a));
  if (!r) r = FloatPin(&p.fJointFollowError, HAL_OUT, Name(b, "nc.axis.%d.joint-follow-error", a));
  if (!r) r = FloatPin(&p.fJointHeightFb, HAL_OUT, Name(b, "nc.axis.%d.joint-height-fb", a));
  if (!r) r = FloatPin(&p.ftest1, HAL_OUT, Name(b, "nc.axis.%d.test1", a));
  if (!r) r = FloatPin(&p.ftest2, HAL_OUT, Name(b, "nc.axis.%d.test2", a));
  if (!r) r = FloatPin(&p.ftest3, HAL_OUT, Name(b, "nc.axis.%d.test3", a));
  if (!r) r = FloatPin(&p.ftest4, HAL_OUT, Name(b, "nc.axis.%d.test4", a));
  return r;
}

int CreateChanPins(NC_Pin_chan_t &p, int c) {
  char b[HAL_NAME_LEN + 1];
  int r = 0;
  if (!r) r = U32Pin(&p.uChanMode, HAL_OUT, Name(b, "nc.channel.%d.ChannelMode", c));
  if (!r) r = U32Pin(&p.uChanState, HAL_OUT, Name(b, "nc.channel.%d.ChannelState", c));
  if (!r) r = U32Pin(&p.uChanError, HAL_OUT, Name(b, "nc.channel.%d.ChannelError", c));
  if (!r) r = FloatPin(&p.fChanVelCmd, HAL_OUT, Name(b, "nc.channel.%d.vel-cmd", c));
  if (!r) r = FloatPin(&p.fChanPosCmd, HAL_OUT, Name(b, "nc.channel.%d.pos-cmd", c));
  if (!r) r = FloatPin(&p.ftest1, HAL_OUT, Name(b, "nc.channel.%d.test1", c));
  if (!r) r = FloatPin(&p.ftest2, HAL_OUT, Name(b, "nc.channel.%d.test2", c));
  if (!r) r = FloatPin(&p.ftest3, HAL_OUT, Name(b, "nc.channel.%d.test3", c));
  if (!r) r = FloatPin(&p.ftest4, HAL_OUT, Name(b, "nc.channel.%d.test4", c));
  return r;
}

// n and m index the Pin and Chan arrays without a check here, so they must have been clamped by
// the caller. The version is part of a pin name, joined at compile time, which needs
// NC_VERSION_TEXT to be a string literal.
int CreateHalPin(NC_Pin_control_t *pin, int n, int m) {
  int r = BitPin(&pin->bNCVersion, HAL_OUT, "nc.version-" NC_VERSION_TEXT);
  if (!r) r = FloatPin(&pin->fShmemSize, HAL_OUT, "nc.shmem-size");
  if (!r) r = FloatPin(&pin->fAuxSize, HAL_OUT, "nc.aux-size");
  if (r) {
    rtapi_print_msg(RTAPI_MSG_ERR, "NC retval: NC init nc.shmem-size hal pin failed.\n");
    return r;
  }
  for (int a = 0; a < n; ++a) {
    r = CreateAxisPins(pin->Pin[a], a);
    if (r) {
      rtapi_print_msg(RTAPI_MSG_ERR, "NC retval: NC init axis.%d hal pin failed.\n", a);
      return r;
    }
  }
  for (int c = 0; c < m; ++c) {
    r = CreateChanPins(pin->Chan[c], c);
    if (r) return r;
  }
  return 0;
}

// A failed start releases what it holds: segments, then the component.
int Fail() {
  // Deleting a segment needs comp_id, so hal_exit comes last; it also removes the pins and the
  // exported function. Private memory is not released here: a caller that already holds it must do
  // that first. The result is -1 so that a failing step can return Fail() directly.
  if (shm_id >= 0) rtapi_shmem_delete(shm_id, comp_id);
  if (aux_id >= 0) rtapi_shmem_delete(aux_id, comp_id);
  shm_id = aux_id = -1;
  g_NC.hal = nullptr;
  g_NC.aux = nullptr;
  NC_SetPrintFunc(nullptr);
  hal_exit(comp_id);
  return -1;
}

}  // namespace

extern "C" int rtapi_app_main(void) {
  rtapi_print_msg(RTAPI_MSG_ERR, "NC Startup...\nVersion:%s\n", NC_VERSION_TEXT);
  // Every computation of the cycle divides by the period: a load without one is refused.
  if (NC_period_nsec <= 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "NC: NC_period_nsec must be above 0, got %ld\n", NC_period_nsec);
    return -1;
  }
  // Up to here nothing is held, so these early exits return -1 themselves; once hal_init has
  // succeeded, every failure must go through Fail.
  comp_id = hal_init("motcore");
  if (comp_id < 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "NC: hal_init() failed\n");
    return -1;
  }
  NC_SetPrintFunc(ForwardPrint);

  // The clamped counts are written back to the module parameters and then used for pins, private
  // memory and kernel start alike, so these agree on the number of axes and channels.
  NC_joints_num = NC_ClampAxisNum(NC_joints_num);
  NC_channel_num = NC_ClampChannelNum(NC_channel_num);
  const int n = NC_joints_num;
  const int m = NC_channel_num;

  void *mem = nullptr;
  shm_id = rtapi_shmem_new(NC_SHM_KEY, comp_id, NC_SHM_SIZE);
  if (shm_id < 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "NC: rtapi_shmem_new failed, returned %d\n", shm_id);
    return Fail();
  }
  int r = rtapi_shmem_getptr(shm_id, &mem);
  if (r < 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "NC: rtapi_shmem_getptr failed%d\n.", r);
    return Fail();
  }
  // The segment can be shared under its key and may hold earlier content, so it is cleared in full
  // before g_NC.hal points to it.
  std::memset(mem, 0, NC_SHM_SIZE);
  g_NC.hal = static_cast<NC_hal_data_t *>(mem);

  aux_id = rtapi_shmem_new(NC_AUX_KEY, comp_id, NC_AUX_SIZE);
  if (aux_id < 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "NC: Tessaly rtapi_shmem_new failed, returned %d\n", aux_id);
    return Fail();
  }
  r = rtapi_shmem_getptr(aux_id, &mem);
  if (r < 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "NC: Tessaly rtapi_shmem_getptr failed%d\n.", r);
    return Fail();
  }
  std::memset(mem, 0, NC_AUX_SIZE);
  g_NC.aux = static_cast<NC_aux_data_t *>(mem);

  g_NC.pin = static_cast<NC_Pin_control_t *>(hal_malloc(sizeof(NC_Pin_control_t)));
  if (g_NC.pin == nullptr) {
    rtapi_print_msg(RTAPI_MSG_ERR, "NC: NC_pin_control malloc failed.\n");
    return Fail();
  }
  // CreateHalPin fills only the first n axes and m channels; clearing the block leaves the pin
  // pointers of the others null.
  std::memset(g_NC.pin, 0, sizeof(NC_Pin_control_t));
  if (CreateHalPin(g_NC.pin, n, m) != 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "NC: CreateHalPin() failed\n");
    return Fail();
  }

  g_NC.pri = NC_Private_Create(n, m);
  if (g_NC.pri == nullptr) {
    rtapi_print_msg(RTAPI_MSG_ERR, "NC: private memory allocation failed\n");
    return Fail();
  }

  // Runs once segments, pins and private memory are in place and before the handler is exported,
  // so no cycle can come ahead of it.
  NC_Kernel_Start(n, m, NC_period_nsec);

  // From here on a failure has to call this before Fail, which leaves g_NC.pri alone.
  auto release_private = [] {
    NC_Private_Destroy(g_NC.pri);
    g_NC.pri = nullptr;
  };
  // The 1 says that the function uses floating point, the 0 that it is not reentrant. Exporting
  // does not run it: it is called only after it has been added to a thread, which is not done
  // here.
  if (hal_export_funct("nc-controller", NC_ControllerHandler, nullptr, 1, 0, comp_id) != 0) {
    rtapi_print_msg(RTAPI_MSG_ERR, "NC: failed to export NCControllerHandler function\n");
    release_private();
    return Fail();
  }
  rtapi_print_msg(RTAPI_MSG_INFO, "NC: init_threads() starting...\n");
  // nc-thread left by an earlier load is taken over only at the period asked for now.
  if (hal_create_thread("nc-thread", NC_period_nsec, 1) < 0 &&
      !capture::ThreadLeftByEarlierLoad("NC", "nc-thread", static_cast<unsigned long>(NC_period_nsec))) {
    rtapi_print_msg(RTAPI_MSG_ERR, "NC: failed to create %ld nsec plc thread\n", NC_period_nsec);
    rtapi_print_msg(RTAPI_MSG_ERR, "NC: init_threads() failed\n");
    release_private();
    return Fail();
  }
  rtapi_print_msg(RTAPI_MSG_INFO, "NC: init_threads() complete\n");
  rtapi_print_msg(RTAPI_MSG_INFO, "NC: init_module() complete\n");
  // Tells HAL that the component is complete, so it has to follow the last step that can fail.
  hal_ready(comp_id);
  return 0;
}

// Threads are stopped first, so that no cycle runs while its memory is taken away; this stops all
// HAL threads, not just nc-thread. A step that fails is reported and the teardown goes on, so that
// the later resources are still released.
extern "C" void rtapi_app_exit(void) {
  rtapi_print_msg(RTAPI_MSG_INFO, "NC: cleanup_module() started.\n");
  int r = hal_stop_threads();
  if (r < 0) rtapi_print_msg(RTAPI_MSG_ERR, "NC: hal_stop_threads() failed, returned %d.\n", r);
  if (shm_id >= 0) {
    r = rtapi_shmem_delete(shm_id, comp_id);
    if (r < 0) rtapi_print_msg(RTAPI_MSG_ERR, "NC: rtapi_shmem_delete() failed, returned. %d.\n", r);
  }
  if (aux_id >= 0) {
    r = rtapi_shmem_delete(aux_id, comp_id);
    if (r < 0) rtapi_print_msg(RTAPI_MSG_ERR, "NC: Tessaly rtapi_shmem_delete() failed, returned. %d.\n", r);
  }
  shm_id = aux_id = -1;
  g_NC.hal = nullptr;
  g_NC.aux = nullptr;
  NC_Private_Destroy(g_NC.pri);
  g_NC.pri = nullptr;
  NC_SetPrintFunc(nullptr);
  // Comes after the segments are deleted, since those calls still need a valid comp_id.
  r = hal_exit(comp_id);
  if (r < 0) rtapi_print_msg(RTAPI_MSG_ERR, "NC: hal_exit() failed, returned %d.\n", r);
  rtapi_print_msg(RTAPI_MSG_INFO, "NC: cleanup_module() finished.\n");
}
