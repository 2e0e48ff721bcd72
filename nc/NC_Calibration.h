// Height calibration of an axis: the sequence that touches the workpiece, samples the
// capacitance at the calibration heights and hands the batches to the auxiliary program.
#pragma once

struct NC_Calibration_t {
  int iSwitchFlag;      // step of the calibration sequence
  int iMoveSwitchFlag;  // step of the calibration's moves
  double h_filter;      // seconds the height warning's condition has lasted
  double steppos;       // actual position at the touch; the real-time calibration's start
};

// Hands the axis's planner one relative move of s at velocity v and jerk j, with the axis's
// acceleration and deceleration. False, and nothing planned, when those limits cannot carry
// the move (not above 0 or no number): the planner would never finish it.
bool Cali_Plan(int axis, double s, double v, double j);

void NC_Calibreation_Module(int axis);
void NC_RTCalibreation_Module(int axis);
