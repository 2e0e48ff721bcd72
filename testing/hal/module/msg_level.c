/* Sets the message level of the realtime process, so a test can read the progress messages
 * (level 3 and above) that modules print: loadrt msg_level [level=N] (default 3). */
#include "rtapi.h"
#include "rtapi_app.h"
#include "hal.h"

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Message level of the realtime process");

static int level = RTAPI_MSG_INFO;
RTAPI_MP_INT(level, "message level, 0 none to 5 all");

static int comp_id = -1;

int rtapi_app_main(void) {
  comp_id = hal_init("msg_level");
  if (comp_id < 0) return -1;
  rtapi_set_msg_level(level);
  hal_ready(comp_id);
  return 0;
}

void rtapi_app_exit(void) { hal_exit(comp_id); }
