// Axis sections: the axis keys with their defaults and clamps, the gantry pairs and the height
// calibration table, read into the working copy of the parameter block.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "ncloader/AxisKeys.h"
#include "ncloader/Ncloader.h"
#include "ncloader/values.h"

namespace {

constexpr double kNoLimit = 1e20;

const AxisKey &Key(int number) { return kAxisKeys[number - 1]; }

bool IsAxisType(double v) { return v == 0 || v == 1 || v == 2 || v == 3; }

}  // namespace

CONFIG_SECTION *Ncloader::AxisSection(int axis) {
  char name[32];
  std::snprintf(name, sizeof name, "AXIS_%d", axis);
  return get_config_section(config_, name);
}

int Ncloader::ReadAxisData(int axes) {
  int result = -1;
  axis_sections_.assign(axes, nullptr);
  // The gantry pairs the kernel runs now, should the pairs of this file fail.
  const std::unique_ptr<MC_Para_t> before = FirstRead ? std::make_unique<MC_Para_t>(*ParaBuf) : nullptr;
  for (int a = 0; a < axes; ++a) {
    con_.Print(Colour::Green, "Axis_%d read start....", a);
    CONFIG_SECTION *section = AxisSection(a);
    if (section == nullptr) {
      con_.Print(Colour::Red, "AxisPara:get_config_section error!");
      continue;
    }
    axis_sections_[a] = section;
    result = RdWrAxisData(a, section);
    RdWrGantryIni(a, section);
    ReadCalibrationPara(a, section);
    con_.Print(Colour::Green, "Axis_%d read complete!", a);
    con_.Blank();
  }
  if (FirstRead) ReadGantryPass(axes, *before);
  return result;
}

void Ncloader::SetAxisBoolPara(CONFIG_SECTION *section, const char *key, int index, int axis, bool def) {
  uint8_t &stored = ParaBuf->AxisPara[axis].bData[index];
  const CONFIG_DATA *d = get_config_key(section, key);
  if (d == nullptr) {
    stored = def;
    if (Report.ShowAxisWarnings()) {
      con_.Print(Colour::Yellow, "[Warn] (Axis_%d)Cannot find %s,will use default value:%d", axis, key, def ? 1 : 0);
      con_.Blank();
    }
    return;
  }
  bool v;
  if (!ParseBool(d->value, &v)) {
    char fallback[64];
    std::snprintf(fallback, sizeof fallback, "will use default value:%d", def ? 1 : 0);
    ReportBadValue("Axis", axis, key, d->value, "a bool", fallback);
    stored = def;
    return;
  }
  const int before = stored != 0;
  stored = v;
  if (Report.ShowAxisValues())
    con_.Print(before == v ? Colour::Green : Colour::Yellow, "(Axis_%d)%s:(bool) %d ==> %d", axis, key, before, v ? 1 : 0);
}

void Ncloader::SetAxisDoublePara(CONFIG_SECTION *section, const char *key, int index, int axis, double def) {
  ReadAxisDouble(section, key, index, axis, def, nullptr, "a number");
}

// A double key; `valid` (may be null) narrows the values taken, `what` names them for the message.
void Ncloader::ReadAxisDouble(CONFIG_SECTION *section, const char *key, int index, int axis, double def,
                              bool (*valid)(double), const char *what) {
  double &stored = ParaBuf->AxisPara[axis].dData[index];
  const CONFIG_DATA *d = get_config_key(section, key);
  if (d == nullptr) {
    stored = def;
    if (Report.ShowAxisWarnings()) {
      con_.Print(Colour::Yellow, "[Warn] (Axis_%d)Cannot find %s,will use default value:%lf", axis, key, def);
      con_.Blank();
    }
    return;
  }
  double v;
  if (!ParseNumber(d->value, &v) || (valid != nullptr && !valid(v))) {
    char fallback[64];
    std::snprintf(fallback, sizeof fallback, "will use default value:%lf", def);
    ReportBadValue("Axis", axis, key, d->value, what, fallback);
    stored = def;
    return;
  }
  const double before = stored;
  stored = v;
  if (Report.ShowAxisValues())
    con_.Print(before == v ? Colour::Green : Colour::Yellow, "(Axis_%d)%s:(Double) %lf ==> %lf", axis, key, before, v);
}

void Ncloader::ReadAxisKeys(CONFIG_SECTION *section, int axis, int first, int last) {
  for (int k = first; k <= last; ++k) {
    const AxisKey &key = Key(k);
    if (key.kind == AxisKeyKind::Bool)
      SetAxisBoolPara(section, key.key, key.index, axis, key.def != 0);
    else
      SetAxisDoublePara(section, key.key, key.index, axis, key.def);
  }
}

// The keys in groups, each group's clamps right after it, on whatever the working copy holds
// then (the value read or the default).
int Ncloader::RdWrAxisData(int axis, CONFIG_SECTION *section) {
  double *d = ParaBuf->AxisPara[axis].dData;
  const auto clamp = [d](int index, double high) { d[index] = PM_Limit(0, d[index], high); };

  ReadAxisKeys(section, axis, 1, 9);
  clamp(AxisMoveType, 1);
  clamp(AxisVeloMax, kNoLimit);
  clamp(AxisDefaultVel, d[AxisVeloMax]);
  clamp(AxisAcc, kNoLimit);
  clamp(AxisDcc, kNoLimit);
  clamp(AxisJerk, kNoLimit);
  clamp(EmergencyAcc, kNoLimit);

  ReadAxisKeys(section, axis, 10, 13);
  clamp(HomeSlowVelocity, d[AxisVeloMax]);
  clamp(HomeFastVelocity, d[AxisVeloMax]);

  ReadAxisKeys(section, axis, 14, 18);

  ReadAxisKeys(section, axis, 19, 31);
  clamp(FollowVel, d[AxisVeloMax]);
  clamp(FollowDownVel, d[AxisVeloMax]);
  clamp(FollowAcc, d[AxisAcc]);
  clamp(FollowDcc, d[AxisDcc]);
  for (int i : {FollowInWidth, FollowKp, FollowTimeOut, FrogDownDis}) clamp(i, kNoLimit);
  clamp(HCompPeriod, 100);
  clamp(LPFreq, kNoLimit);
  clamp(FollowWeight, 1);
  clamp(TdKiH0, kNoLimit);

  ReadAxisKeys(section, axis, 32, 45);
  clamp(FindBoardVel, d[AxisVeloMax]);
  clamp(LeaveBoardVel, 5 * d[FindBoardVel]);
  clamp(LeaveBoardVel, d[AxisVeloMax]);
  for (int i : {HWarnHeight, HWarnFilterTime, CalCapSumStep, RTCaliBodyCapWarn, Calibrationheight}) clamp(i, kNoLimit);
  clamp(SelfTuningVel, d[AxisVeloMax]);

  ReadAxisKeys(section, axis, 46, 51);
  clamp(DelayPeriod_cf, 100);
  clamp(VelocityFeedForward, kNoLimit);

  ReadAxisKeys(section, axis, 52, 53);
  clamp(MaxPosLagValue, kNoLimit);

  ReadAxisKeys(section, axis, 54, 56);
  clamp(TorqueKp, kNoLimit);

  ReadAxisKeys(section, axis, 57, 58);
  clamp(ManualSlowVelocity, d[AxisVeloMax]);
  clamp(ManualFastVelocity, d[AxisVeloMax]);

  ReadAxisKeys(section, axis, 59, 60);
  clamp(Backlash, kNoLimit);

  if (FirstRead) {
    const double scale = d[AxisOutPutScale];
    const double old_type = d[AxisType];
    const uint8_t dir = ParaBuf->AxisPara[axis].bData[EncoderDir];
    ReadAxisKeys(section, axis, 61, 61);
    if (d[AxisOutPutScale] == 0) d[AxisOutPutScale] = 0.0001;
    // Only the four axis types: a stray value must not make the axis a gantry slave.
    const AxisKey &type = Key(62);
    ReadAxisDouble(section, type.key, type.index, axis, type.def, IsAxisType, "an axis type (0 to 3)");
    // A channel in Auto or Manual runs on the axis as it took it: a type it cannot move (an encoder
    // axis, a gantry slave) would fail its path.
    const int channel = HoldingChannel(axis);
    const bool movable = d[AxisType] == AXIS_TYPE_CONTINUOUS || d[AxisType] == AXIS_TYPE_GANTRY_MASTER;
    if (d[AxisType] != old_type && !movable && channel >= 0) {
      con_.Print(Colour::Red, "[Error] (Axis_%d)Chan_%d holds the axis (mode Auto or Manual): DD_AXIS_TYPE stays as it is",
                 axis, channel);
      d[AxisType] = old_type;
    }
    ReadAxisKeys(section, axis, 63, 63);
    // The drive's position command would jump by the whole position: as the kernel refuses such a
    // write, so does the loader while the drive is powered.
    uint8_t &new_dir = ParaBuf->AxisPara[axis].bData[EncoderDir];
    if ((d[AxisOutPutScale] != scale || (new_dir != 0) != (dir != 0)) && AxisPowered(axis)) {
      con_.Print(Colour::Red,
                 "[Error] (Axis_%d)The drive is powered: DD_AXIS_OUTPUT_SCALE and BD_ENCODER_DIRECTION stay as they "
                 "are",
                 axis);
      d[AxisOutPutScale] = scale;
      new_dir = dir;
    }
  }
  return 0;
}

int Ncloader::HoldingChannel(int axis) const {
  for (int c = 0; c < ReadChannelNum(); ++c) {
    const MC_Chan_para &p = ParaBuf->ChanPara[c];
    const int num = p.AxisNum < 0 ? 0 : (p.AxisNum > CHAN_AXIS_MAX ? CHAN_AXIS_MAX : p.AxisNum);
    for (int i = 0; i < num; ++i)
      if (p.AxisID[i] == axis && ChannelHoldsAxes(c)) return c;
  }
  return -1;
}

bool Ncloader::AxisPowered(int axis) const {
  return __atomic_load_n(&NcData->Axis[axis].Special[SpecialCmd_Power].Power.Status, __ATOMIC_RELAXED) != 0;
}

// Without -init only the slave's maximum difference is read here; with -init the gantry pairs are
// made in one pass after all axis sections (ReadGantryPass).
int Ncloader::RdWrGantryIni(int axis, CONFIG_SECTION *section) {
  if (FirstRead) return 0;
  const CONFIG_DATA *d = get_config_key(section, GANTRY_MAX_DIFF_KEY);
  if (d == nullptr) return 0;
  double v;
  if (!ParseNumber(d->value, &v)) {
    ReportBadValue("Axis", axis, GANTRY_MAX_DIFF_KEY, d->value, "a number", "the value stays as it was");
    return -1;
  }
  ParaBuf->AxisPara[axis].stGantry.dMaxDiff = v;
  return 0;
}

// Every slave list of the configured axes is made anew, so a second -init run registers each
// slave once, and each slave is checked against its master's type as read in this run. The pairs
// are taken whole or not at all: a slave that cannot be registered, or one that no master lists
// (its section missing), would be left powered by nobody the PLC can switch off, and its master
// would run alone. Then every axis keeps the gantry set-up the kernel runs now (`before`): the
// types of the gantry axes, the slave lists, the slaves' direction and difference, and the output
// scales of the axes paired now.
void Ncloader::ReadGantryPass(int axes, const MC_Para_t &before) {
  for (int a = 0; a < axes; ++a) {
    GantryPara &g = ParaBuf->AxisPara[a].stGantry;
    g.iSlaveNum = 0;
    std::memset(g.iSlaveId, 0, sizeof g.iSlaveId);
  }
  bool ok = true;
  for (int s = 0; s < axes; ++s)
    if (axis_sections_[s] != nullptr && ParaBuf->AxisPara[s].dData[AxisType] == AXIS_TYPE_GANTRY_SLAVE)
      ok = RegisterGantrySlave(s, axis_sections_[s]) && ok;
  for (int s = 0; s < axes; ++s) {
    if (ParaBuf->AxisPara[s].dData[AxisType] != AXIS_TYPE_GANTRY_SLAVE) continue;
    bool listed = false;
    for (int m = 0; m < axes && !listed; ++m) {
      const GantryPara &g = ParaBuf->AxisPara[m].stGantry;
      for (int i = 0; i < g.iSlaveNum && !listed; ++i) listed = g.iSlaveId[i] == s;
    }
    if (!listed && axis_sections_[s] == nullptr) {
      con_.Print(Colour::Red, "Gantry Error(Axis_%d):The gantry slave has no section and no gantry master lists it!", s);
      ok = false;
    }
  }
  if (ok) return;
  con_.Print(Colour::Red,
             "Gantry Error:The gantry pairs of this file are not taken: every axis keeps the gantry set-up it runs with "
             "(axis types 2 and 3, slave lists, direction and difference, output scales of the paired axes)!");
  for (int a = 0; a < axes; ++a) {
    MC_Axis_para &now = ParaBuf->AxisPara[a];
    const MC_Axis_para &old = before.AxisPara[a];
    const auto gantry = [](double type) { return type == AXIS_TYPE_GANTRY_MASTER || type == AXIS_TYPE_GANTRY_SLAVE; };
    if (gantry(now.dData[AxisType]) || gantry(old.dData[AxisType])) now.dData[AxisType] = old.dData[AxisType];
    if (gantry(old.dData[AxisType])) now.dData[AxisOutPutScale] = old.dData[AxisOutPutScale];
    now.stGantry = old.stGantry;
  }
}

bool Ncloader::RegisterGantrySlave(int s, CONFIG_SECTION *section) {
  const int axes = static_cast<int>(axis_sections_.size());
  const CONFIG_DATA *md = get_config_key(section, GANTRY_MASTER_KEY);
  if (md == nullptr) {
    con_.Print(Colour::Red, "Gantry Error(Axis_%d):The type of axis is gantry slave,but the setting of master ID is no!", s);
    return false;
  }
  int m;
  if (!ParseInteger(md->value, &m) || m < 0 || m >= axes) {
    con_.Print(Colour::Red, "Gantry Error(Axis_%d):The setting of master ID  is wrong!", s);
    return false;
  }
  MC_Axis_para &master = ParaBuf->AxisPara[m];
  MC_Axis_para &slave = ParaBuf->AxisPara[s];
  if (master.dData[AxisType] != AXIS_TYPE_GANTRY_MASTER) {
    con_.Print(Colour::Red, "Gantry Error(Axis_%d):The axis type of master must be gantry master!", s);
    return false;
  }
  if (std::fabs(slave.dData[AxisOutPutScale]) != std::fabs(master.dData[AxisOutPutScale])) {
    con_.Print(Colour::Red, "Gantry Error(Axis_%d):The master and slave's gear ratio must be same!", s);
    return false;
  }
  if (master.stGantry.iSlaveNum >= GANTRY_SLAVE_MAX) {
    con_.Print(Colour::Red, "Gantry Error(Axis_%d):The slaves of gantry master are full!", s);
    return false;
  }
  master.stGantry.iSlaveId[master.stGantry.iSlaveNum++] = s;

  const CONFIG_DATA *dir = get_config_key(section, GANTRY_DIRECTION_KEY);
  bool b;
  if (dir == nullptr)
    con_.Print(Colour::Red, "Can't find \"%s\"", GANTRY_DIRECTION_KEY);
  else if (!ParseBool(dir->value, &b))
    ReportBadValue("Axis", s, GANTRY_DIRECTION_KEY, dir->value, "a bool", "the value stays as it was");
  else
    slave.stGantry.bDir = b;

  const CONFIG_DATA *diff = get_config_key(section, GANTRY_MAX_DIFF_KEY);
  double v;
  if (diff == nullptr)
    con_.Print(Colour::Red, "Can't find \"%s\"", GANTRY_MAX_DIFF_KEY);
  else if (!ParseNumber(diff->value, &v))
    ReportBadValue("Axis", s, GANTRY_MAX_DIFF_KEY, diff->value, "a number", "the value stays as it was");
  else
    slave.stGantry.dMaxDiff = v;
  return true;
}

// The table is taken only when every height is there and rises; otherwise the default table.
int Ncloader::ReadCalibrationPara(int axis, CONFIG_SECTION *section) {
  CalibrationPara &cal = ParaBuf->AxisPara[axis].stCali;
  const auto use_default = [&cal] {
    cal.num = DEFAULT_CALIBRATION_NUM;
    std::memcpy(cal.H, kDefaultCalibration, sizeof kDefaultCalibration);
  };
  const CONFIG_DATA *nd = get_config_key(section, CAL_NUM_KEY);
  if (nd == nullptr) {
    con_.Print(Colour::Yellow, "[Warn]:Cannot find calibration points number,NC will use default parameter!");
    use_default();
    return 0;
  }
  int n;
  if (!ParseInteger(nd->value, &n)) {
    ReportBadValue("Axis", axis, CAL_NUM_KEY, nd->value, "an integer", "NC will use default calibration parameter!");
    use_default();
    return 0;
  }
  if (n < 1 || n > CALIBRATION_H_MAX) {
    con_.Print(Colour::Yellow,
               "[Warn]:The setting of calibration points number is wrong,NC will use default calibration parameter!");
    use_default();
    return 0;
  }
  double h[CALIBRATION_H_MAX];
  for (int i = 0; i < n; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "%s_%d", CAL_HEIGHT_KEY, i);
    const CONFIG_DATA *d = get_config_key(section, key);
    if (d == nullptr) {
      con_.Print(Colour::Yellow, "[Warn]:NC will use default follow static calibration parameter!");
      use_default();
      return 0;
    }
    if (!ParseNumber(d->value, &h[i])) {
      ReportBadValue("Axis", axis, key, d->value, "a number", "NC will use default calibration parameter!");
      use_default();
      return 0;
    }
    if (h[i] <= (i == 0 ? 0.0 : h[i - 1])) {
      con_.Print(Colour::Yellow,
                 "[Warn]:Calibration height must be increasing,NC will use default follow static calibration parameter!");
      use_default();
      return 0;
    }
  }
  cal.num = n;
  std::memcpy(cal.H, h, sizeof(double) * n);
  return 0;
}
