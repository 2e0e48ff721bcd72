// Upload: the live axis parameters of the NC record written back into the configuration file
// through the editor (one batch, so the file is rewritten once).
#include <cmath>
#include <cstdio>

#include "ncloader/AxisKeys.h"
#include "ncloader/Ncloader.h"
#include "ncloader/iniedit.h"
#include "ncloader/values.h"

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
  const int v = NcData->Para.AxisPara[axis].bData[index] != 0 ? 1 : 0;
  if (iniSetInt(section, key, v, 10) == 0)
    con_.Print(Colour::Red, "(%s)%s:could not be written!", section, key);
  else
    uploaded_.push_back({section, key, static_cast<double>(v)});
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
  const int dir = g.bDir != 0 ? 1 : 0;
  if (iniSetInt(section, GANTRY_DIRECTION_KEY, dir, 10) == 0)
    con_.Print(Colour::Red, "(%s)%s:could not be written!", section, GANTRY_DIRECTION_KEY);
  else
    uploaded_.push_back({section, GANTRY_DIRECTION_KEY, static_cast<double>(dir)});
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
  uploaded_.push_back({section, key, value});
  return 0;
}

// The reader and the editor have grammars of their own: a header the editor takes for a section
// (other letter case, blanks inside the brackets, a ";" comment behind it) may be one the load does
// not read as that section, so a value written there would never be loaded. Every value written
// must read back, as the load reads the file, to what was written.
bool Ncloader::UploadReadsBack() {
  const std::string text = iniText();
  CONFIG_INI *ini = parse_iniconfig(text.data(), text.size());
  bool ok = ini != nullptr;
  for (const UploadedKey &u : uploaded_) {
    if (!ok) break;
    const CONFIG_DATA *d = get_config_key(get_config_section(ini, u.section.c_str()), u.key.c_str());
    double v;
    if (d == nullptr || !ParseNumber(d->value, &v) || v != u.value) {
      con_.Print(Colour::Red,
                 "Upload Axis para failed: the load would not read %s of [%s] back from \"%s\" (the file holds a "
                 "section header or key the load reads otherwise: other letter case, blanks inside the brackets or "
                 "a comment behind it), the file is left as it is!",
                 u.key.c_str(), u.section.c_str(), IniPath.c_str());
      ok = false;
    }
  }
  free_config(ini);
  return ok;
}
