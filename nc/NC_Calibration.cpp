// Height calibration and real-time calibration of the body reading.
#include "nc/NC_Calibration.h"

void NC_Calibreation_Module(int) {}

void NC_RTCalibreation_Module(int) {}
