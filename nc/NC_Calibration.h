// Height calibration of an axis: the sequence that touches the workpiece, samples the
// capacitance at the calibration heights and hands the batches to the auxiliary program.
#pragma once

struct NC_Calibration_t {
  int iSwitchFlag;      // step of the calibration sequence
  int iMoveSwitchFlag;  // step of the calibration's moves
  double h_filter;      // seconds the height warning's condition has lasted
};

void NC_Calibreation_Module(int axis);
void NC_RTCalibreation_Module(int axis);
