// A full configuration file of any size, as a machine with many axes would have: every axis key,
// 30 calibration heights and the gantry keys per axis, channel sections with their axis lists, and
// cam tables of points and segment laws. Comments and blank lines as people write them.
#pragma once

#include <cstdio>
#include <string>

#include "ncloader/AxisKeys.h"

namespace generated {

constexpr int kCalibrationPoints = 30;

inline void Appendf(std::string *s, const char *fmt, int a, int b = 0) {
  char line[128];
  std::snprintf(line, sizeof line, fmt, a, b);
  *s += line;
}

inline std::string AxisSection(int a) {
  std::string s;
  Appendf(&s, "# axis %d\n[AXIS_%d]\n", a, a);
  for (int k = 0; k < AXIS_KEY_NUM; ++k) {
    const AxisKey &key = kAxisKeys[k];
    const bool is_type = key.index == AxisType && key.kind == AxisKeyKind::Double;
    s += std::string(key.key) + (key.kind == AxisKeyKind::Bool || is_type ? " = 0" : " = 1.5") +
         (k % 10 == 0 ? "   ; set at commissioning\n" : "\n");
  }
  Appendf(&s, "CAL_NUM = %d\n", kCalibrationPoints);
  for (int p = 0; p < kCalibrationPoints; ++p) Appendf(&s, "CAL_HEIGHT_%d = %d.25\n", p, p + 1);
  s += "DD_GANTRY_MASTER = 0\nBD_GANTRY_DIRECTION = 0\nDD_GANTRY_MAX_DIFF = 2\n\n";
  return s;
}

inline std::string ChannelSection(int c, int axes) {
  std::string s;
  Appendf(&s, "[CHANNEL_%d]\nAXIS_NUM = 24\n", c);
  for (int n = 0; n < 24; ++n) Appendf(&s, "AXIS_ID_%d = %d\n", n, axes > 0 ? n % axes : 0);
  s += "MOTION_MODEL = 0\nINNER_ARMLEN = 0\nOUTER_ARMLEN = 0\nPLAN_TYPE = 1\nEMERG_DCC = 10000\nEMERG_JERK = 100000\n\n";
  return s;
}

inline std::string CamSections(int tables, int points) {
  std::string s = "[CAMTABLE_NUM]\n";
  Appendf(&s, "CAM_TABLE_NUMBER = %d\n", tables);
  for (int t = 1; t <= tables; ++t) Appendf(&s, "CAM_TABLE_POINT_NUM%d = %d\n", t, points);
  for (int t = 1; t <= tables; ++t) {
    Appendf(&s, "\n[CAMTABLE_%d]\n", t);
    for (int p = 1; p <= points; ++p) {
      Appendf(&s, "CAMTABLE_POINT_X%d = %d\n", p, 10 * p);
      Appendf(&s, "CAMTABLE_POINT_Y%d = %d\n", p, 5 * p);
      Appendf(&s, "CAMTABLE_POINT_Y%d_1 = 0.5\nCAMTABLE_POINT_Y%d_2 = 0\n", p, p);
      Appendf(&s, "CAMTABLE_POINT_Y%d_3 = 0\n", p);
      if (p < points) Appendf(&s, "CAMTABLE_TYPE_LINE%d = %d\n", p, p % 8);
    }
  }
  return s;
}

inline std::string Config(int axes, int channels, int tables, int points) {
  std::string s = "# NC configuration\n\n";
  for (int a = 0; a < axes; ++a) s += AxisSection(a);
  for (int c = 0; c < channels; ++c) s += ChannelSection(c, axes);
  if (tables > 0) s += CamSections(tables, points);
  return s;
}

}  // namespace generated
