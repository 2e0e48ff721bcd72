/* Stand-in for a sheet under the capacitive height sensor of a cutting head: from the head's
 * position and the sheet's surface it gives the raw sensor reading, some cycles late, on the
 * reading scale of the NC kernel's reference curve (a fit of offset 0 and gain 1 takes it as it
 * stands). The reading is the smallest one at which the curve reaches the gap; a head on (or
 * in) the sheet reads the bottom of the curve, one beyond the sensor's reach its top.
 *
 * Pins of sheet N:
 *   sheetsim.N.pos-fb (float in)      the head's position (the height axis's joint-pos-fb)
 *   sheetsim.N.surface (float in)     the sheet's surface, in the same coordinates
 *   sheetsim.N.cap-offset (s32 in)    added to the reading (a fit with offset -cap-offset undoes it)
 *   sheetsim.N.delay (u32 in)         cycles the reading is late, at most 99
 *   sheetsim.N.touch-drop (u32 in)    the reading falls by this much more once the nozzle touches
 *                                     the sheet (gap 0 or less), as the sensor shorts against it
 *   sheetsim.N.body-drift (float in)  drift of the sensor body: the reciprocal reading K / c
 *                                     (K = 8e11) is shifted by this much, as a body whose own
 *                                     reading has changed since the calibration shifts it
 *   sheetsim.N.height (float out)     the gap between head and sheet now
 *   sheetsim.N.height-cap (u32 out)   the reading
 * Function sheetsim.update: add it to the thread ahead of nc-controller. */
#include "rtapi.h"
#include "rtapi_app.h"
#include "hal.h"
#include "sheet_core.h"

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Sheet and height sensor stand-in");

static int count = 1;
RTAPI_MP_INT(count, "number of sheets");

#define MAX_SHEETS 16
#define LAG_LEN 100

typedef struct {
  hal_float_t *pos_fb;
  hal_float_t *surface;
  hal_s32_t *cap_offset;
  hal_u32_t *delay;
  hal_u32_t *touch_drop;
  hal_float_t *body_drift;
  hal_float_t *height;
  hal_u32_t *height_cap;
  hal_u32_t past[LAG_LEN]; /* the readings of the last cycles */
  int head;
} sheet_t;

static int comp_id = -1;
static sheet_t *sheets;

static void update(void *arg, long period) {
  (void)arg;
  (void)period;
  for (int i = 0; i < count; ++i) {
    sheet_t *s = &sheets[i];
    const double gap = *s->pos_fb - *s->surface;
    const hal_u32_t r = sheet_reading(gap, *s->touch_drop, *s->body_drift, *s->cap_offset);
    s->head = (s->head + 1) % LAG_LEN;
    s->past[s->head] = r;
    const unsigned lag = *s->delay < LAG_LEN ? *s->delay : LAG_LEN - 1;
    *s->height = gap;
    *s->height_cap = s->past[(s->head + LAG_LEN - lag) % LAG_LEN];
  }
}

int rtapi_app_main(void) {
  if (count < 1 || count > MAX_SHEETS) {
    rtapi_print_msg(RTAPI_MSG_ERR, "sheetsim: count must be 1 to %d\n", MAX_SHEETS);
    return -1;
  }
  comp_id = hal_init("sheetsim");
  if (comp_id < 0) return -1;
  sheets = hal_malloc(count * sizeof(sheet_t));
  if (!sheets) {
    hal_exit(comp_id);
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    sheet_t *s = &sheets[i];
    if (hal_pin_float_newf(HAL_IN, &s->pos_fb, comp_id, "sheetsim.%d.pos-fb", i) ||
        hal_pin_float_newf(HAL_IN, &s->surface, comp_id, "sheetsim.%d.surface", i) ||
        hal_pin_s32_newf(HAL_IN, &s->cap_offset, comp_id, "sheetsim.%d.cap-offset", i) ||
        hal_pin_u32_newf(HAL_IN, &s->delay, comp_id, "sheetsim.%d.delay", i) ||
        hal_pin_u32_newf(HAL_IN, &s->touch_drop, comp_id, "sheetsim.%d.touch-drop", i) ||
        hal_pin_float_newf(HAL_IN, &s->body_drift, comp_id, "sheetsim.%d.body-drift", i) ||
        hal_pin_float_newf(HAL_OUT, &s->height, comp_id, "sheetsim.%d.height", i) ||
        hal_pin_u32_newf(HAL_OUT, &s->height_cap, comp_id, "sheetsim.%d.height-cap", i)) {
      hal_exit(comp_id);
      return -1;
    }
    /* Until the first cycle: a head far above the sheet. */
    const hal_u32_t top = (hal_u32_t)sheet_knot[SHEET_KNOTS - 1];
    for (int j = 0; j < LAG_LEN; ++j) s->past[j] = top;
    s->head = 0;
    *s->height_cap = top;
  }
  if (hal_export_funct("sheetsim.update", update, 0, 1, 0, comp_id)) {
    hal_exit(comp_id);
    return -1;
  }
  hal_ready(comp_id);
  return 0;
}

void rtapi_app_exit(void) { hal_exit(comp_id); }
