// The keys of an axis section ("AXIS_%d") and the axis parameters they set. This table fixes the
// numbering of the axis parameter records that the kernel and the PLC read.
#ifndef NCLOADER_AXISKEYS_H
#define NCLOADER_AXISKEYS_H

#include "nc/NC_Para.h"

enum class AxisKeyKind { Bool, Double };

struct AxisKey {
  const char *key;
  AxisKeyKind kind;
  int index;      // BoolPara for bool keys, DoublePara for double keys
  double def;     // stored when the key is missing or its value is bad
  bool init_only; // read only with -init
};

constexpr int AXIS_KEY_NUM = 63;

// In reading order. Key numbers in the comments count from 1.
extern const AxisKey kAxisKeys[AXIS_KEY_NUM];

// The order in which the upload writes them (indices into kAxisKeys).
extern const int kAxisUploadOrder[AXIS_KEY_NUM];

// Gantry and calibration keys, read after the axis keys of a section.
constexpr const char *GANTRY_MASTER_KEY = "DD_GANTRY_MASTER";
constexpr const char *GANTRY_DIRECTION_KEY = "BD_GANTRY_DIRECTION";
constexpr const char *GANTRY_MAX_DIFF_KEY = "DD_GANTRY_MAX_DIFF";
constexpr const char *CAL_NUM_KEY = "CAL_NUM";
constexpr const char *CAL_HEIGHT_KEY = "CAL_HEIGHT";  // "%s_%d" with the point number

// The table used when a section has no valid calibration.
constexpr int DEFAULT_CALIBRATION_NUM = 16;
extern const double kDefaultCalibration[DEFAULT_CALIBRATION_NUM];

// AxisType values: an axis of moves of its own, and those of a gantry pair.
constexpr double AXIS_TYPE_CONTINUOUS = 0;
constexpr double AXIS_TYPE_GANTRY_MASTER = 2;
constexpr double AXIS_TYPE_GANTRY_SLAVE = 3;

#endif  // NCLOADER_AXISKEYS_H
