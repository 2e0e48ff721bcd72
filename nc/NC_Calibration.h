// Height calibration of an axis: the sequence that touches the workpiece, samples the
// capacitance at the calibration heights and hands the batches to the auxiliary program,
// which fits the axis's mapping; then the rating of the new fit. Also the real-time
// calibration of the body reading, which lifts to the calibration's top.
#pragma once

#include <cstdint>

#include "nc/NC_Filter.h"
#include "nc/NC_Para.h"

struct NC_Calibration_t {
  int iMoveSwitchFlag;  // step of the sequence (also the real-time calibration's)
  int iIndex;           // calibration height being measured
  int iIndexNum;        // calibration heights measured in this run
  int iPointNum;        // readings taken at the current position
  int delay;            // settling counter in cycles
  double steppos;       // actual position at the touch; the real-time calibration's start
  double h_filter;      // seconds the height warning's condition has lasted
  int t_sum;            // cycles since the moving sum of reading changes last fell to a new low
  int cap_1;            // reading of the previous cycle
  double dc_max;        // lowest moving sum seen during the downward search
  stDelayCtrl buf;      // moving sum of the per-cycle reading changes
  int stability_index;  // calibration height of the stability rating
  int cap_max, cap_min; // highest and lowest reading taken at that height
  int accuracy_num;     // accuracy check heights
  int accuracy_count;   // check heights passed so far
  int accuracy_cap[CALIBRATION_H_MAX];     // reading at each check height
  double accuracy_h[CALIBRATION_H_MAX];    // the check heights above the touching point
  double stability;
  double accuracy;
  int search_cap;       // the downward search: the reading when it last changed
  double search_pos;    // and the set position then
};

// Hands the axis's planner one relative move of s at velocity v and jerk j, with the axis's
// acceleration and deceleration. False, and nothing planned, when those limits cannot carry
// the move (not above 0 or no number): the planner would never finish it.
bool Cali_Plan(int axis, double s, double v, double j);

void NC_Calibreation_Module(int axis);
void NC_RTCalibreation_Module(int axis);
