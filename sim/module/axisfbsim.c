/* Stand-in for the feedback pins of the outside motion controller that the capture module pinprobe
 * samples: float pins axis.N.coarse-pos-fb for N = 0 .. count-1. They are inputs here, so the
 * simulated machine can put them on the drive stand-in's feedback signals (the motion controller
 * would write them), and a test can set them while they are unlinked. */
#include "rtapi.h"
#include "rtapi_app.h"
#include "hal.h"

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Coarse axis feedback pins of the motion controller (stand-in)");

static int count = 2;
RTAPI_MP_INT(count, "number of axes");

#define MAX_AXES 9

static int comp_id = -1;

int rtapi_app_main(void) {
  if (count < 0 || count > MAX_AXES) {
    rtapi_print_msg(RTAPI_MSG_ERR, "axisfbsim: count must be 0 to %d\n", MAX_AXES);
    return -1;
  }
  comp_id = hal_init("axisfbsim");
  if (comp_id < 0) return -1;
  hal_float_t **pos = hal_malloc(count > 0 ? count * sizeof *pos : 1);
  if (!pos) {
    hal_exit(comp_id);
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    if (hal_pin_float_newf(HAL_IN, &pos[i], comp_id, "axis.%d.coarse-pos-fb", i)) {
      hal_exit(comp_id);
      return -1;
    }
  }
  hal_ready(comp_id);
  return 0;
}

void rtapi_app_exit(void) { hal_exit(comp_id); }
