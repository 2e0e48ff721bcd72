// Self-tuning of a height axis.
#include "nc/NC_SelfTuning.h"

void NC_SelfTuning_Module(int) {}

int NC_SelfTuning_Stop(int) { return 1; }
