// Upload: the live axis parameters of the NC record written back into the configuration file
// through the editor (one batch, so the file is rewritten once).
#include <cmath>
#include <cstdio>

#include "ncloader/AxisKeys.h"
#include "ncloader/Ncloader.h"
#include "ncloader/iniedit.h"

// Every load stores a calibration table of 1 to 30 points for each axis it reads; the kernel
// starts with none. An axis without one holds the kernel's start values, not a configuration.
bool Ncloader::AxisLoaded(int axis) const { return NcData->Para.AxisPara[axis].stCali.num != 0; }

int Ncloader::UploadIniData(int axes) {
  for (int i = 0; i < axes; ++i) {
    char section[32];
    std::snprintf(section, sizeof section, "AXIS_%d", i);
    if (!AxisLoaded(i)) {
      con_.Print(Colour::Red, "(%s)was never loaded into the NC record,its section is not written!", section);
      continue;
    }
    for (int k : kAxisUploadOrder) {
      const AxisKey &key = kAxisKeys[k];
      if (key.kind == AxisKeyKind::Bool)
        LoadAxisBoolPara(section, key.key, key.index, i);
      else
        LoadAxisDoublePara(section, key.key, key.index, i);
    }
    LoadCalibrationPara(section, i);

    const GantryPara &g = NcData->Para.AxisPara[i].stGantry;
    const int slaves = static_cast<int>(PM_Limit(0, g.iSlaveNum, GANTRY_SLAVE_MAX));
    for (int j = 0; j < slaves; ++j) {
      const int s = g.iSlaveId[j];
      if (s < 0 || s >= axes) {
        con_.Print(Colour::Red, "(%s)Gantry slave %d is not a configured axis,its gantry keys are not written!",
                   section, s);
        continue;
      }
      char slave_section[32];
      std::snprintf(slave_section, sizeof slave_section, "AXIS_%d", s);
      LoadGantryPara(slave_section, s, i);
    }
  }
  return 0;
}

void Ncloader::LoadAxisBoolPara(const char *section, const char *key, int index, int axis) {
  if (iniSetInt(section, key, NcData->Para.AxisPara[axis].bData[index] != 0 ? 1 : 0, 10) == 0)
    con_.Print(Colour::Red, "(%s)%s:could not be written!", section, key);
}

void Ncloader::LoadAxisDoublePara(const char *section, const char *key, int index, int axis) {
  LoadDoublePara(section, key, NcData->Para.AxisPara[axis].dData[index]);
}

// The count as a double in "%.8lf" form, which the load reads back as an integer.
void Ncloader::LoadCalibrationPara(const char *section, int axis) {
  const CalibrationPara &cal = NcData->Para.AxisPara[axis].stCali;
  const int num = static_cast<int>(PM_Limit(0, cal.num, CALIBRATION_H_MAX));
  LoadDoublePara(section, CAL_NUM_KEY, num);
  for (int n = 0; n < num; ++n) {
    char key[32];
    std::snprintf(key, sizeof key, "%s_%d", CAL_HEIGHT_KEY, n);
    LoadDoublePara(section, key, cal.H[n]);
  }
}

void Ncloader::LoadGantryPara(const char *section, int slave, int master) {
  const GantryPara &g = NcData->Para.AxisPara[slave].stGantry;
  LoadDoublePara(section, GANTRY_MASTER_KEY, master);
  LoadDoublePara(section, GANTRY_MAX_DIFF_KEY, g.dMaxDiff);
  if (iniSetInt(section, GANTRY_DIRECTION_KEY, g.bDir != 0 ? 1 : 0, 10) == 0)
    con_.Print(Colour::Red, "(%s)%s:could not be written!", section, GANTRY_DIRECTION_KEY);
}

// A value that is not a number is left out: the file keeps what it had.
int Ncloader::LoadDoublePara(const char *section, const char *key, double value) {
  if (!std::isfinite(value)) {
    con_.Print(Colour::Red, "(%s)%s:%f is not a number,not written!", section, key, value);
    return -1;
  }
  if (iniSetDouble(section, key, value) == 0) {
    con_.Print(Colour::Red, "(%s)%s:could not be written!", section, key);
    return -1;
  }
  return 0;
}
