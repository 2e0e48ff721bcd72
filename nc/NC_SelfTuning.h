// Self-tuning of a height axis: the head follows down to a small height, then two test
// strokes up and down record how the axis and its height signal respond; the auxiliary
// program computes the follow controller's delay lengths from them.
#pragma once

struct NC_SelfTuning_t {
  int iSwitchFlag;    // step of the sequence
  int iTuneStop;      // step of the stop sequence
  double pos;         // set position at the start, where the head returns to
  int iCollectState;  // step of the data collection: 0 start, 10 up, 20 down
  int iCollectType;   // signal the collection follows: 0 the first, 1 the second
  int t_count;        // cycles since the data set started
  int count;          // samples recorded in the data set; the auxiliary segment gets a copy
  int mid;            // samples of its upward stroke; likewise published
  double delay;       // settling timer in seconds
  double pos_min, pos_max;  // recording window of the followed signal, from its start value
  double data1_s, data2_s;  // start values of the two signals
  double data_1;      // the followed signal at the last recorded sample
  double pos_lag;     // following lag (set minus actual position) before the second data set
};

void NC_SelfTuning_Module(int axis);
// Brings the self-tuning's motion to rest; 1 once at rest, else 0. Called every cycle by the
// stop of an axis that was self-tuning.
int NC_SelfTuning_Stop(int axis);
