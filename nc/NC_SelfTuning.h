// Self-tuning of a height axis: test strokes whose data the auxiliary program evaluates.
#pragma once

struct NC_SelfTuning_t {
  int iSwitchFlag;  // step of the self-tuning sequence
  int iTuneStop;    // a stop of the test strokes was requested
};

void NC_SelfTuning_Module(int axis);
// Stops the test strokes; non-zero once at rest.
int NC_SelfTuning_Stop(int axis);
