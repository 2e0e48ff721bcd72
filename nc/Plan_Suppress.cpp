// Steps of closed-loop height following that the vibration, resonance and edge suppressions
// take over. The suppressions are not available yet: each step leaves the loop's height, set
// height, gain and velocity as they are, which is what following does with all three switched
// off (the PLC's enables and levels reach the controller all the same).
#include "nc/Plan_Follow.h"

void ANRS_init(Plan_Follow *follow) {
  follow->Xi[0] = follow->curH;
  follow->Xi[1] = 0.0;
  follow->pos_1[0] = follow->pos_1[1] = follow->pos_cmd_n;
}

void ANVS_init(Plan_Follow *) {}

void Edge_init(Plan_Follow *follow) { follow->state_edge = 0; }

double ANRS_cycle(Plan_Follow *follow) { return follow->curH; }

double Edge_cycle(Plan_Follow *follow) {
  follow->kp_ = follow->kp;
  return follow->setH;
}

double dv_limit(Plan_Follow *follow, double vz) {
  follow->alimit_vel_1 = vz;
  return vz;
}

double ANVS_cycle2(Plan_Follow *, double v, double, double) { return v; }
