#include "plc/program/machine/motion_time.h"

#include <cmath>

namespace {

LREAL answer(BOOL* ENO, BOOL ok, LREAL result) {
  if (ENO) *ENO = ok ? 1 : 0;
  return ok ? result : 0.0;
}

bool positive(LREAL x) { return x > 0.0; }  // FALSE for NaN too

}  // namespace

LREAL FUN_CALACCTIME(BOOL EN, BOOL* ENO, LREAL DTARGETVEL, LREAL DACC, LREAL DJERK) {
  if (!EN || !positive(DTARGETVEL) || !positive(DACC) || !positive(DJERK)) return answer(ENO, 0, 0.0);
  // Below DACC^2 / DJERK the acceleration never reaches its limit.
  if (DTARGETVEL < DACC * DACC / DJERK) return answer(ENO, 1, 2.0 * std::sqrt(DTARGETVEL / DJERK));
  return answer(ENO, 1, DTARGETVEL / DACC + DACC / DJERK);
}

LREAL FUN_TIMEESTG00CUT(BOOL EN, BOOL* ENO, LREAL DG00DISTANCE, LREAL DLOWNDISTANCE, LREAL DG00VEL, LREAL DG00ACC,
                        LREAL DG00ACCTIME) {
  if (!EN || !positive(DG00VEL) || !positive(DG00ACC) || !positive(DG00ACCTIME)) return answer(ENO, 0, 0.0);
  const LREAL d = DG00DISTANCE, v = DG00VEL;
  if (!(d > 0.0)) return answer(ENO, 1, 0.0);
  const LREAL jerk = DG00ACC / (DG00ACCTIME * 0.001);
  // Accelerating to v and braking to rest in jerk-only phases, and the distance that takes.
  const LREAL t01 = 4.0 * std::sqrt(v / jerk);
  const LREAL s01 = jerk * t01 * t01 * t01 / 32.0;
  const LREAL total =
      d > s01 ? t01 + (d - s01) / v : std::pow(32.0 * d / jerk, static_cast<LREAL>(static_cast<REAL>(1.0 / 3.0)));
  return answer(ENO, 1, total * (d - DLOWNDISTANCE) / d);
}
