/* A trivial HAL component for testing the HAL harness itself: out = 2 * in, count of calls. */
#include "rtapi.h"
#include "rtapi_app.h"
#include "hal.h"

/* HAL pin creation stores shared-memory addresses in these members, so the struct itself must come
   from hal_malloc. */
typedef struct {
  hal_float_t *in;
  hal_float_t *out;
  hal_u32_t *calls;
} probe_pins_t;

static int comp_id = -1;
static probe_pins_t *pins;

static void probe_update(void *arg, long period) {
  probe_pins_t *p = arg;
  (void)period;
  *p->out = 2.0 * *p->in;
  *p->calls += 1;
}

int rtapi_app_main(void) {
  comp_id = hal_init("harness_probe");
  if (comp_id < 0) return -1;
  pins = hal_malloc(sizeof *pins);
  /* Stops at the first failing call; hal_exit then removes any pins already made. The flags 1, 0
     export probe_update as using floating point and not reentrant. */
  if (!pins ||
      hal_pin_float_new("harness-probe.in", HAL_IN, &pins->in, comp_id) ||
      hal_pin_float_new("harness-probe.out", HAL_OUT, &pins->out, comp_id) ||
      hal_pin_u32_new("harness-probe.calls", HAL_OUT, &pins->calls, comp_id) ||
      hal_export_funct("harness-probe.update", probe_update, pins, 1, 0, comp_id)) {
    hal_exit(comp_id);
    return -1;
  }
  /* Comes last because HAL refuses new pins and functions from a component already marked ready. */
  hal_ready(comp_id);
  return 0;
}

void rtapi_app_exit(void) { hal_exit(comp_id); }
