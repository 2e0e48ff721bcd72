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

MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("Sheet and height sensor stand-in");

static int count = 1;
RTAPI_MP_INT(count, "number of sheets");

#define MAX_SHEETS 16
#define LAG_LEN 100
#define DEGREE 5
#define KNOTS 26
#define CTRLS 20
#define READING_LOW 2153804  /* first reading the curve evaluates */
#define READING_HIGH 2258492 /* last reading the curve evaluates */
#define BODY_SCALE 800000000000.0 /* K of the reciprocal reading K / c */

/* The reference curve from reading to height: a clamped quintic B-spline. */
static const double knot[KNOTS] = {
    2153794.0,          2153794.0,          2153794.0,          2153794.0,         2153794.0,
    2153794.0,          2174803.1535370126, 2188512.6022285162, 2198936.333644859, 2207444.887801385,
    2214684.354804706,  2221014.591653009,  2226658.0779355895, 2231762.6392047834, 2236431.8400985943,
    2240741.2471615206, 2244747.8039363637, 2248495.5594800035, 2252019.336590751, 2255347.1731005427,
    2258502.0,          2258502.0,          2258502.0,          2258502.0,         2258502.0,
    2258502.0,
};

static const double ctrl[CTRLS] = {
    0.051304687499993,  0.0568312904261098, 0.0737706285549817, 0.0846799100196058, 0.1273152884759448,
    0.2352158146892512, 0.4091302417412274, 0.6799282597304689, 1.0535455776348774, 1.5689576996684012,
    2.2117808707498074, 3.0842421537179696, 4.145252429792664,  5.70313126167161,   7.712156551918703,
    10.907871113627797, 15.138241336569218, 21.48532676339596,  30.29313232870809,  39.99122265625,
};

/* Height of the curve at reading c, for READING_LOW <= c <= READING_HIGH. */
static double curve(int c) {
  const double x = (double)c;
  double n[DEGREE + 1], left[DEGREE + 1], right[DEGREE + 1], h = 0.0;
  int k = DEGREE;
  while (k < CTRLS - 1 && knot[k + 1] <= x) ++k;
  n[0] = 1.0;
  for (int j = 1; j <= DEGREE; ++j) {
    double saved = 0.0;
    left[j] = x - knot[k + 1 - j];
    right[j] = knot[k + j] - x;
    for (int r = 0; r < j; ++r) {
      const double t = n[r] / (right[r + 1] + left[j - r]);
      n[r] = saved + right[r + 1] * t;
      saved = left[j - r] * t;
    }
    n[j] = saved;
  }
  for (int r = 0; r <= DEGREE; ++r) h += n[r] * ctrl[k - DEGREE + r];
  return h;
}

/* The smallest reading at which the curve reaches height h (it rises over its whole range). */
static int reading_for(double h) {
  int lo = READING_LOW, hi = READING_HIGH;
  if (!(h > 0.0)) return (int)knot[0];
  if (h > curve(READING_HIGH)) return (int)knot[KNOTS - 1];
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (curve(mid) < h)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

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
    double c = (double)reading_for(gap);
    if (gap <= 0.0) c -= (double)*s->touch_drop;
    if (*s->body_drift != 0.0 && c > 0.0) {
      const double den = BODY_SCALE / c + *s->body_drift;
      c = den > 0.0 ? BODY_SCALE / den : 0.0;
    }
    if (!(c < 4294967295.0)) c = 4294967295.0;
    long long r = (long long)c + *s->cap_offset;
    if (r < 0) r = 0;
    if (r > 0xFFFFFFFFLL) r = 0xFFFFFFFFLL;
    s->head = (s->head + 1) % LAG_LEN;
    s->past[s->head] = (hal_u32_t)r;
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
    const hal_u32_t top = (hal_u32_t)knot[KNOTS - 1];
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
