// Height-following controller: a velocity controller that brings the measured height of the
// cutting head to its set height and holds it there. Once per cycle the caller writes the
// inputs (setH, curH, dis, pos_cmd, pos_fb, the suppression settings, downstop) and runs
// Plan_Follow_Cycle; fCalVel is the velocity to add to the height axis.
//
// Phases: an optional move up to the node height (5), the follow-down (10) with one of its
// strategies, the settle step that removes the overshoot the sensor delay causes (15), and
// closed-loop following with a feed-forward of the plate surface (20). A stop ends any phase
// with a controlled deceleration. Up (away from the plate) is positive for both the axis and
// the height.
#pragma once

#include "nc/NC_Filter.h"
#include "nc/Plan_AccLine.h"

struct Plan_Follow {
  // parameters (NC_Follow_Init)
  bool down_protect;  // adaptive-gain follow-down
  int followtype;     // 1 following by command, 0 the self-tuning variant
  int h0_tdki;        // filter factor of the surface differentiator; above 500 (or below 1) off
  double vel;         // highest follow velocity
  double downVel;     // highest downward velocity in place while downstop is set
  double acc, dcc;
  double period;      // cycle time in seconds, set at start
  double width;       // half-width of the in-place band
  double kp_down;     // gain of the proportional follow-down of followtype 0
  double kp;          // loop gain of closed-loop following
  double maxH;        // highest height the sensor measures
  double lpfreq;      // smoothing windows in cycles (truncated for the planner)
  double weight;      // factor on the loop velocity while dis is given
  double cf;          // delay of the commanded position in the height prediction, cycles
  double fh;          // delay of the feedback position in the height prediction, cycles
  int node_num;       // 1 single set height; 2 through the node height H_s[0]
  double H_s[2];      // node height, final height of a two-height approach
  double t_s[2];      // time for the descent from the node height to the final height

  // inputs, every cycle
  bool anvs_enable, anrs_enable, edge_enable, downstop;
  int anvs_level, anrs_level;
  double anvs_vel;
  double setH;     // set height
  double curH;     // measured height
  double dis;      // displacement per cycle added in closed-loop following, 0 none
  double pos_cmd;  // commanded position of the height axis
  double pos_fb;   // feedback position of the height axis

  // outputs
  bool bInplace;   // the set height is reached: settle or closed-loop phase, and the measured
                   // height within the band for the measurement delay
  bool bStopDone;  // at rest after a stop, or idle without enable
  bool H_d;        // the head has come down to the node band (for the measurement delay)
  double fCalVel;  // velocity command of this cycle
  double test1, test2, test3, test4;  // diagnostics of the adaptive gain (pins test1 .. test4)

  // state
  int iFollowStep;  // 0 idle, 10 running, 20 stopping
  int iFollowIn;    // 5 up to the node, 10 follow-down, 15 settle, 20 closed loop
  int iFollowDown;  // 0 proportional, 5 ramp to rest, 10 adaptive gain, 20 plain, 30 planned stop
  double pos_cmd_n, pos_fb_n;  // the positions delayed by cf and fh cycles
  double dh, dh_1;             // motion since the measured height was taken (this, last cycle)
  stDelayCtrl stCmd, stFb;
  double v_node;    // velocity through the node height
  bool kp_active;   // the stop is a linear ramp (proportional follow-down, closed loop)
  double h_err_1;   // setH - curH when follow-down began
  double f_max;     // upper bound of the adaptive gain factor
  double k_ph;      // last measured ratio of axis speed to height-change speed
  stLinearPredict stPre;
  bool b_stable, h_state_1;
  bool b_crossed;           // a crossing of the set height has held for the measurement delay
  int iStableFlag;
  double t_stable, s_stable;
  stADRC_TD td1, td2;
  stDelayCtrl hs_anvs;      // window of surface coordinates (vibration suppression)
  double Xi[2], pos_1[2];   // resonance-suppression estimator
  stDelayCtrl hs_edge;      // window of measured heights (edge suppression)
  int state_edge, count_edge;
  double setH_edge;
  double kp_;               // loop gain in effect this cycle
  double alimit_vel_1;      // loop velocity of the previous cycle after the level damping
  Plan_AccLine plan_T;      // approach moves, settle correction, planned stops
  // Cycles in a row a height condition has held; one counts only once it has held for the
  // measurement delay (Plan_Follow_HoldCycles), so one bad sample ends no phase.
  int n_down;   // the follow-down's end: within the band, or across the set height
  int n_cross;  // across the set height (the settle's crossing)
  int n_node;   // within the node band
  int n_band;   // within the in-place band
};

// Back to idle: outputs cleared, velocity 0, planner reset. Parameters, inputs and the rest of
// the state stay. Returns 0.
int Plan_Follow_Init(Plan_Follow *follow);
// One cycle; Enable true follows, false stops. Returns 0.
int Plan_Follow_Cycle(Plan_Follow *follow, bool Enable);
// Samples in a row a height condition must hold before it counts: the measurement delay fh
// (the sensor's lag in cycles), at least 2 so that one sample never counts, at most 99.
int Plan_Follow_HoldCycles(const Plan_Follow *follow);
// Speed v such that moving for time t at v and then braking at d to rest covers dh; at most vm.
double GetNodeVel(double t, double dh, double d, double vm);
// The speed a two-height approach passes the node height H_s[0] with, on its way to H_s[1]
// within t_s[0]. Not above 0 when no such speed exists (a negative or far too long time, a
// node height at or below the final one): the head would stop at the node for good.
double Plan_Follow_NodeVel(const Plan_Follow *follow);
// The same for node height h1, final height h2, time t, in-place band width, deceleration dcc
// and highest velocity vel.
double Plan_NodeVel(double h1, double h2, double t, double width, double dcc, double vel);
// Estimated time from height H down (or up) to the follow height H_s[0], smoothing included.
double Plan_GetNodeT(const Plan_Follow *follow, double H);

// ---- steps of closed-loop following that the suppressions supply ------------------------
// Called in this order each closed-loop cycle: ANRS_cycle, Edge_cycle, the loop law,
// dv_limit, the edge clamp, ANVS_cycle2; at its start ANRS_init, ANVS_init, Edge_init.

void ANRS_init(Plan_Follow *follow);
void ANVS_init(Plan_Follow *follow);
void Edge_init(Plan_Follow *follow);
// Height to follow on: the resonance estimate when enabled, else curH.
double ANRS_cycle(Plan_Follow *follow);
// Set height in effect this cycle; sets kp_.
double Edge_cycle(Plan_Follow *follow);
// Level damping of the loop velocity vz.
double dv_limit(Plan_Follow *follow, double vz);
// Vibration clamp of v, near (sH - hA small) or away from the set height.
double ANVS_cycle2(Plan_Follow *follow, double v, double sH, double hA);
// Moving median of surface coordinates: feeds coord into hs_anvs and returns the median of the
// anvsWin samples before it (at most 99), or coord itself for a window of 1 or less. The
// control cycle does not call it.
double ANVS_filter(Plan_Follow *follow, double coord, int anvsWin);
