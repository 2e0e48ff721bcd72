/* Stand-in for the EtherCAT CiA 402 drives of the simulated machine: each drive answers
 * the control word with the status word of the state it reaches and, while its operation
 * is enabled, takes the position command as its position.
 *
 * Pins of drive N: cia402sim.N.control (u32 in), cia402sim.N.status (u32 out),
 * cia402sim.N.pos-cmd (float in), cia402sim.N.pos-fb (float out),
 * cia402sim.N.fault (bit in: raise a drive fault), cia402sim.N.error-code (u32 out). */
#include "rtapi.h"
#include "rtapi_app.h"
#include "hal.h"
#include "cia402_core.h"

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("CiA 402 drive stand-in");

static int count = 4;
RTAPI_MP_INT(count, "number of drives");

#define MAX_DRIVES 100

typedef struct {
  hal_u32_t *control;
  hal_u32_t *status;
  hal_float_t *pos_cmd;
  hal_float_t *pos_fb;
  hal_bit_t *fault;
  hal_u32_t *error_code;
  cia402_drive_t core;
} drive_t;

static int comp_id = -1;
static drive_t *drives;

static void update(void *arg, long period) {
  (void)arg;
  (void)period;
  for (int i = 0; i < count; ++i) {
    drive_t *d = &drives[i];
    double pos = *d->pos_fb;
    unsigned error = 0;
    *d->status = cia402_cycle(&d->core, *d->control, *d->fault, *d->pos_cmd, &pos, &error);
    *d->error_code = error;
    *d->pos_fb = pos;
  }
}

int rtapi_app_main(void) {
  if (count < 1 || count > MAX_DRIVES) {
    rtapi_print_msg(RTAPI_MSG_ERR, "cia402sim: count must be 1 to %d\n", MAX_DRIVES);
    return -1;
  }
  comp_id = hal_init("cia402sim");
  if (comp_id < 0) return -1;
  drives = hal_malloc(count * sizeof(drive_t));
  if (!drives) {
    hal_exit(comp_id);
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    drive_t *d = &drives[i];
    d->core.faulted = 0;
    d->core.last_reset = 0;
    if (hal_pin_u32_newf(HAL_IN, &d->control, comp_id, "cia402sim.%d.control", i) ||
        hal_pin_u32_newf(HAL_OUT, &d->status, comp_id, "cia402sim.%d.status", i) ||
        hal_pin_float_newf(HAL_IN, &d->pos_cmd, comp_id, "cia402sim.%d.pos-cmd", i) ||
        hal_pin_float_newf(HAL_OUT, &d->pos_fb, comp_id, "cia402sim.%d.pos-fb", i) ||
        hal_pin_bit_newf(HAL_IN, &d->fault, comp_id, "cia402sim.%d.fault", i) ||
        hal_pin_u32_newf(HAL_OUT, &d->error_code, comp_id, "cia402sim.%d.error-code", i)) {
      hal_exit(comp_id);
      return -1;
    }
  }
  if (hal_export_funct("cia402sim.update", update, 0, 1, 0, comp_id)) {
    hal_exit(comp_id);
    return -1;
  }
  hal_ready(comp_id);
  return 0;
}

void rtapi_app_exit(void) { hal_exit(comp_id); }
