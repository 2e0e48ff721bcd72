// Cam tables: the points and segment laws of every table in the file, each segment fitted, the
// new cam block built in memory and copied over the record's block whole at the end.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ncloader/CamFit.h"
#include "ncloader/Ncloader.h"
#include "ncloader/values.h"

namespace {

// The file names cam tables at all: a section "CAMTABLE_" followed by anything.
bool HasCamSections(CONFIG_INI *config) {
  for (CONFIG_SECTION *s = config; s != nullptr; s = s->next)
    if (s->key != nullptr && std::strncmp(s->key, "CAMTABLE_", 9) == 0) return true;
  return false;
}

}  // namespace

int Ncloader::ReadCamInt(CONFIG_SECTION *section, const char *key) {
  const CONFIG_DATA *d = get_config_key(section, key);
  if (d == nullptr) return -1;
  int v;
  if (!ParseInteger(d->value, &v)) {
    con_.Print(Colour::Red, "[Error] (%s)%s:\"%s\" is not an integer", section->key, key,
               d->value != nullptr ? d->value : "");
    return -1;
  }
  return v;
}

int Ncloader::SetCamTableNum(CONFIG_SECTION *section, const char *key) { return ReadCamInt(section, key); }

int Ncloader::ReadCamTablePointNum(CONFIG_SECTION *section, int table) {
  char key[40];
  std::snprintf(key, sizeof key, "CAM_TABLE_POINT_NUM%d", table);
  return ReadCamInt(section, key);
}

int Ncloader::SetCamTableType(CONFIG_SECTION *section, int segment) {
  char key[40];
  std::snprintf(key, sizeof key, "CAMTABLE_TYPE_LINE%d", segment);
  return ReadCamInt(section, key);
}

int Ncloader::ReadCamPointKey(CONFIG_SECTION *section, const char *format, int point, double *value) {
  char key[40];
  std::snprintf(key, sizeof key, format, point);
  const CONFIG_DATA *d = get_config_key(section, key);
  double v;
  if (d != nullptr && !ParseNumber(d->value, &v)) {
    con_.Print(Colour::Red, "[Error] (%s)%s:\"%s\" is not a number", section->key, key,
               d->value != nullptr ? d->value : "");
    d = nullptr;
  }
  if (d == nullptr) {
    con_.Print(Colour::Red, "Ncloader:Get \"%s\" error", key);
    return -1;
  }
  *value = v;
  return 0;
}

int Ncloader::ReadCamTableX(CONFIG_SECTION *section, int point, double *value) {
  return ReadCamPointKey(section, "CAMTABLE_POINT_X%d", point, value);
}
int Ncloader::ReadCamTableY(CONFIG_SECTION *section, int point, double *value) {
  return ReadCamPointKey(section, "CAMTABLE_POINT_Y%d", point, value);
}
int Ncloader::ReadCamTableY_1(CONFIG_SECTION *section, int point, double *value) {
  return ReadCamPointKey(section, "CAMTABLE_POINT_Y%d_1", point, value);
}
int Ncloader::ReadCamTableY_2(CONFIG_SECTION *section, int point, double *value) {
  return ReadCamPointKey(section, "CAMTABLE_POINT_Y%d_2", point, value);
}
int Ncloader::ReadCamTableY_3(CONFIG_SECTION *section, int point, double *value) {
  return ReadCamPointKey(section, "CAMTABLE_POINT_Y%d_3", point, value);
}

void Ncloader::ReportCamSegment(const CamSegmentFit &fit) {
  con_.SetColour(Colour::Green);
  con_.Text("%s", CamLawLabel(fit.law));
  for (int j = 0; j < fit.count; ++j) con_.Text("%lf ", fit.coef[j]);
  con_.Text("\n");
  con_.Reset();
}

// Table k of the block, the file's table k + 1.
void Ncloader::ReadCamTable(CONFIG_SECTION *count_section, int k, MC_CamPoints *table) {
  const int t = k + 1;
  con_.Blank();
  con_.Print(Colour::Green, "Table_%d read start....", k);
  int points = ReadCamTablePointNum(count_section, t);
  if (points == -1) {
    con_.Print(Colour::Red, "CamTable:Get point num of\"CAMTABLE_%d\" error!", t);
    con_.Print(Colour::Green, "Table_%d read complete!", k);
    return;
  }
  if (points < 0) {
    con_.Print(Colour::Red, "CamTable:point num of \"CAMTABLE_%d\" is %d: the table stays empty", t, points);
    con_.Print(Colour::Green, "Table_%d read complete!", k);
    return;
  }
  if (points > CAM_POINT_MAX) {
    con_.Print(Colour::Red, "CamTable:\"CAMTABLE_%d\" has %d points, more than %d: the first %d are read", t, points,
               CAM_POINT_MAX, CAM_POINT_MAX);
    points = CAM_POINT_MAX;
  }
  char name[32];
  std::snprintf(name, sizeof name, "CAMTABLE_%d", t);
  CONFIG_SECTION *section = get_config_section(config_, name);
  if (section == nullptr) {
    con_.Print(Colour::Red, "CamTable:Get \"CAMTABLE_%d\" error!", t);
    con_.Print(Colour::Green, "Table_%d read complete!", k);
    return;
  }

  // Every point is read (and each incomplete one reported); a point without all its values would
  // stand in the table at values it was never given, so such a table stays empty.
  CamPointValues pts[CAM_POINT_MAX] = {};
  int incomplete = 0;
  for (int j = 0; j < points; ++j) {
    const int p = j + 1;
    CamPointValues &v = pts[j];
    if (ReadCamTableX(section, p, &v.x) != 0 || ReadCamTableY(section, p, &v.y) != 0 ||
        ReadCamTableY_1(section, p, &v.y1) != 0 || ReadCamTableY_2(section, p, &v.y2) != 0 ||
        ReadCamTableY_3(section, p, &v.y3) != 0) {
      con_.Print(Colour::Red, "CamTable:Get \"CAMTABLE_%d_POINT_%d\" error!", t, p);
      con_.Print(Colour::Green, "Table_%d read complete!", k);
      if (incomplete == 0) incomplete = p;
    }
  }
  if (incomplete != 0) {
    con_.Print(Colour::Red, "CamTable:point %d of \"CAMTABLE_%d\" is incomplete: the table stays empty", incomplete,
               t);
    con_.Print(Colour::Green, "Table_%d read complete", k);
    return;
  }
  // The kernel finds its segment by a search over ascending master positions.
  for (int j = 1; j < points; ++j) {
    if (!(pts[j].x > pts[j - 1].x)) {
      con_.Print(Colour::Red,
                 "CamTable:master positions of \"CAMTABLE_%d\" are not strictly ascending (points %d and %d): "
                 "the table stays empty",
                 t, j, j + 1);
      con_.Print(Colour::Green, "Table_%d read complete", k);
      return;
    }
  }
  MC_CamPoints fitted{};
  fitted.PointNum = points;
  for (int j = 0; j < points; ++j) fitted.PointX[j] = pts[j].x;
  fitted.PointY = pts[0].y;

  const bool report = ShowCamInfo();
  for (int s = 0; s + 1 < points; ++s) {
    const int law = SetCamTableType(section, s + 1);
    CamSegmentFit fit;
    if (law == -1) {
      con_.Print(Colour::Red, "CamTable:Get \"CAMTABLE_TYPE_LINE%d\" error!", s + 1);
      con_.Print(Colour::Green, "Table_%d complete!", k);
      fit = CamSegmentThroughEnds(pts[s], pts[s + 1], "its law is missing");
    } else {
      fit = FitCamSegment(law, pts[s], pts[s + 1]);
    }
    // A segment the kernel cannot evaluate (its points too close for any curve between them)
    // makes the whole table unusable: it is not stored.
    for (double c : fit.coef) {
      if (!std::isfinite(c)) {
        con_.Print(Colour::Red,
                   "CamTable:CAMTABLE_%d segment %d has no finite coefficients (points %d and %d too close): "
                   "the table stays empty",
                   t, s + 1, s + 1, s + 2);
        con_.Print(Colour::Green, "Table_%d read complete", k);
        return;
      }
    }
    // The line in place of a law is held to the same end test as the fits: one whose master span
    // overflows (a slope of 0 between far ends) meets neither point.
    if (fit.failure[0] != '\0' && !CamSegmentMeetsEnds(fit.law, fit.coef, pts[s], pts[s + 1])) {
      con_.Print(Colour::Red,
                 "CamTable:CAMTABLE_%d segment %d cannot be stored, not even as a straight line through its end "
                 "points (%s): the table stays empty",
                 t, s + 1, fit.failure);
      con_.Print(Colour::Green, "Table_%d read complete", k);
      return;
    }
    if (fit.failure[0] != '\0') {
      con_.Print(Colour::Red, "CamTable:CAMTABLE_%d segment %d is stored as Polynom1 through its end points: %s", t,
                 s + 1, fit.failure);
    } else if (fit.error.Worst() > kCamFitTolerance && std::isfinite(fit.error.Worst())) {
      con_.Print(Colour::Yellow,
                 "[Warn] CamTable:CAMTABLE_%d segment %d: %s stored with a position error of %.2g of its rise "
                 "and a slope error of %.2g at its ends (the closest its coefficients in powers of the master "
                 "position allow)",
                 t, s + 1, CamLawName(fit.law), fit.error.position, fit.error.slope);
    }
    fitted.type[s] = fit.law;
    std::memcpy(fitted.Solve[s], fit.coef, sizeof fit.coef);
    if (report) ReportCamSegment(fit);
  }
  *table = fitted;
  con_.Print(Colour::Green, "Table_%d read complete", k);
}

// An axis in synchronized motion may be running a cam, which would read a half-copied table.
bool Ncloader::CamRunning() {
  bool running = false;
  const int axes = ReadAxisNum();
  for (int a = 0; a < axes; ++a) {
    if (NcData->Axis[a].NcToPlc.iState[NTP_AxisState] == MC_Axis_SynchronizedMotion) {
      con_.Print(Colour::Red, "CamTable:Axis_%d is in synchronized motion: the cam tables are not replaced", a);
      running = true;
    }
  }
  return running;
}

int Ncloader::ReadCamTableIni() {
  CONFIG_INI *parsed = nullptr;
  CONFIG_INI *config = config_;
  if (config == nullptr) {
    config = parsed = read_iniconfig(IniPath.c_str());
    if (config == nullptr) {
      con_.Print(Colour::Red, "CamTable:read_iniconfig error!");
      return -1;
    }
  }
  struct Free {
    CONFIG_INI *c;
    ~Free() { free_config(c); }
  } free_parsed{parsed};

  CONFIG_SECTION *count_section = get_config_section(config, "CAMTABLE_NUM");
  if (count_section == nullptr) {
    // A machine without cams has no cam sections at all: nothing to do.
    if (!HasCamSections(config)) return 0;
    con_.Print(Colour::Red, "CamTable:get_config_section error!");
    return -1;
  }
  int n = SetCamTableNum(count_section, "CAM_TABLE_NUMBER");
  if (n == -1) {
    con_.Print(Colour::Red, "CamTable:Get \"CAM_TABLE_NUMBER\" error!");
    return -1;
  }
  if (n <= 0) return 0;
  if (n > CAM_TABLE_NUM) n = CAM_TABLE_NUM;

  auto block = std::make_unique<MC_CamTables>();
  block->CamTableNum = n;
  CONFIG_INI *saved = config_;
  config_ = config;
  for (int k = 0; k < n; ++k) ReadCamTable(count_section, k, &block->CamPoint[k]);
  config_ = saved;

  if (CamRunning()) return 0;
  std::memcpy(&NcData->CamTable, block.get(), sizeof(MC_CamTables));
  return 0;
}
