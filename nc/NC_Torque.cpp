// Torque control of an axis: the set-point follows the commanded torque at its ramp, or
// through a velocity-limiting law when a torque gain is set; a stop ramps it to zero.
#include "nc/NC_Torque.h"

#include <cmath>

#include "nc/NC_Kernel.h"

namespace {
double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

void NC_Torque_Init(NC_Torque_t *torque) {
  torque->active = true;
  torque->isStop = false;
  torque->isDone = false;
  torque->iSwitchFlag = torque->torqueKp >= 1e-6 ? 20 : 10;
}

void NC_Torque_Cycle(int, NC_Torque_t *tq, double actVel) {
  // Idle at zero: nothing moves (the set-point stays 0 whatever the record holds).
  if (tq->iSwitchFlag == 0 && tq->setTorque == 0.0 && tq->setTorque_1 == 0.0) {
    tq->active = false;
    return;
  }
  const double dt = tq->ramp * g_NC.ServoPeriod;
  const double max = tq->maxTorque;
  const double target = tq->dir * Clamp(tq->target, -max, max);
  const double s = tq->setTorque;
  double next = s;
  switch (tq->iSwitchFlag) {
    case 10:
      tq->active = true;
      if (std::fabs(s - target) < dt)
        next = target;
      else if (s < target)
        next = s + dt;
      else if (s > target)
        next = s - dt;
      break;
    case 20: {
      tq->active = true;
      const double lim = std::fabs(target);
      next = Clamp(s + tq->torqueKp * tq->motor_dir * (tq->v_target - actVel), -lim, lim);
      break;
    }
    case 30:
      // At zero the stop is over whatever the ramp: a ramp of 0 must not hold it open.
      if (std::fabs(s) < dt || s == 0.0) {
        tq->isStop = true;
        tq->iSwitchFlag = 0;
        next = 0.0;
      } else if (s > 0) {
        next = s - dt;
      } else if (s < 0) {
        next = s + dt;
      }
      break;
    case 0:
      tq->active = false;
      break;
    default:
      break;
  }
  next = Clamp(next, -max, max);
  next = Clamp(next, tq->setTorque_1 - dt, tq->setTorque_1 + dt);
  if (!std::isfinite(next)) next = 0.0;
  // Done only at the commanded torque: one beyond the maximum is never reached.
  if (std::fabs(next - tq->dir * tq->target) < 1e-6) tq->isDone = true;
  tq->setTorque = next;
  tq->setTorque_1 = next;
}

void NC_Torque_Stop(int, NC_Torque_t *tq) {
  tq->isStop = false;
  tq->iSwitchFlag = 30;
}

void NC_Torque_Reset(int, NC_Torque_t *tq) {
  tq->active = false;
  tq->iSwitchFlag = 0;
  tq->setTorque = 0.0;
  // The rate limit works from the last set-point: clear it too, or the reset torque would
  // come back at once and stay.
  tq->setTorque_1 = 0.0;
}
