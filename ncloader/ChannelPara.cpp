// Channel sections: the axis list and kinematics of each interpolation channel (with -init) and
// its planning values, read into the working copy of the parameter block.
#include <cstdio>
#include <cstring>

#include "nc/NC_Ring.h"
#include "ncloader/AxisKeys.h"
#include "ncloader/Ncloader.h"
#include "ncloader/values.h"

namespace {

constexpr double kNoLimit = 1e20;

}  // namespace

bool Ncloader::ChannelHoldsAxes(int channel) const {
  const int32_t mode = nc_ring::load_relaxed(NcData->Chan[channel].Status.Mode);
  return mode == ItpMode_Auto || mode == ItpMode_Manual;
}

// The kernel's own checks of one channel's axis list, so a list it would refuse is not taken: no axis twice,
// only axes that run moves of their own (continuous axes and gantry masters, by the types of this load).
// That no axis is in two channels is checked once every channel is read (ResolveChannelOverlaps).
bool Ncloader::ChannelListUsable(int channel, const int *ids, int num, const char *keep) {
  bool ok = true;
  for (int n = 0; n < num; ++n) {
    char key[32];
    std::snprintf(key, sizeof key, "AXIS_ID_%d", n);
    const int a = ids[n];
    bool twice = false;
    for (int k = 0; k < n; ++k) twice = twice || ids[k] == a;
    const double type = ParaBuf->AxisPara[a].dData[AxisType];
    if (twice) {
      con_.Print(Colour::Red, "[Error] (Chan_%d)%s:%d names an axis the list has already,%s", channel, key, a, keep);
      ok = false;
    } else if (type != AXIS_TYPE_CONTINUOUS && type != AXIS_TYPE_GANTRY_MASTER) {
      con_.Print(Colour::Red,
                 "[Error] (Chan_%d)%s:%d is an axis of type %g, which a channel cannot move (only types 0 and 2),%s",
                 channel, key, a, type, keep);
      ok = false;
    }
  }
  return ok;
}

// The lists of this file are checked against each other and against the lists that stay (of channels
// whose list is not taken), not against the lists the file replaces: channels may trade axes. A new list
// that shares an axis with a list that stays, or with the new list of an earlier channel, is not taken,
// each shared axis with its red line; a list that then stays is checked against the others again.
void Ncloader::ResolveChannelOverlaps(int channels) {
  const char *const kKeep = "the axis list stays as it was";
  auto list = [&](int c, int *num) -> const int * {
    const ChannelList &l = channel_lists_[c];
    if (l.taken) {
      *num = l.num;
      return l.ids;
    }
    const MC_Chan_para &p = ParaBuf->ChanPara[c];
    *num = p.AxisNum < 0 ? 0 : (p.AxisNum > CHAN_AXIS_MAX ? CHAN_AXIS_MAX : p.AxisNum);
    return p.AxisID;
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (int c = 0; c < channels && !changed; ++c) {
      if (!channel_lists_[c].taken) continue;
      int num;
      const int *ids = list(c, &num);
      bool shared = false;
      for (int o = 0; o < channels; ++o) {
        if (o == c || (channel_lists_[o].taken && o > c)) continue;
        int other_num;
        const int *other = list(o, &other_num);
        for (int n = 0; n < num; ++n) {
          for (int k = 0; k < other_num; ++k) {
            if (ids[n] != other[k]) continue;
            con_.Print(Colour::Red, "[Error] (Chan_%d)AXIS_ID_%d:%d is an axis of Chan_%d too,%s", c, n, ids[n], o,
                       kKeep);
            shared = true;
          }
        }
      }
      if (shared) {
        channel_lists_[c].taken = false;
        changed = true;
      }
    }
  }
  for (int c = 0; c < channels; ++c) {
    const ChannelList &l = channel_lists_[c];
    if (!l.taken) continue;
    MC_Chan_para &p = ParaBuf->ChanPara[c];
    p.AxisNum = l.num;
    std::memcpy(p.AxisID, l.ids, sizeof(int) * l.num);
  }
}

int Ncloader::ReadChannelData(int channels) {
  int result = -1;
  const bool progress = Report.AxisReports();
  channel_lists_.assign(channels, ChannelList{});
  for (int c = 0; c < channels; ++c) {
    if (progress) con_.Print(Colour::Green, "Channel_%d read start....", c);
    result = RdWrChannelData(c, nullptr, config_);
    if (result == -1) con_.Print(Colour::Red, "Read Channel%d Data failed", c);
    if (progress) {
      con_.Print(Colour::Green, "Channel_%d read complete!", c);
      con_.Blank();
    }
  }
  if (FirstRead) ResolveChannelOverlaps(channels);
  return result;
}

int Ncloader::RdWrChannelData(int channel, CONFIG_SECTION *, CONFIG_INI *config) {
  CONFIG_INI *parsed = nullptr;
  if (config == nullptr) {
    config = parsed = read_iniconfig(IniPath.c_str());
    if (config == nullptr) {
      con_.Print(Colour::Red, "ChannelPara:read_iniconfig error!");
      return -1;
    }
  }
  char name[32];
  std::snprintf(name, sizeof name, "CHANNEL_%d", channel);
  CONFIG_SECTION *section = get_config_section(config, name);
  if (section == nullptr) {
    con_.Print(Colour::Red, "ChannelPara:get_config_section error!");
    free_config(parsed);
    return -1;
  }
  MC_Chan_para &p = ParaBuf->ChanPara[channel];
  bool ok;
  if (FirstRead) {
    // The axis list is taken whole or not at all: a missing id, an axis the kernel does not run,
    // or a bad value, leaves the list as it was.
    const char *const kKeep = "the axis list stays as it was";
    bool list_ok = true;
    const int num = static_cast<int>(PM_Limit(0, ReadChanIntPara(section, "AXIS_NUM", channel, &ok, kKeep), CHAN_AXIS_MAX));
    list_ok = ok;
    int ids[CHAN_AXIS_MAX] = {};
    const int axes = ReadAxisNum();
    for (int n = 0; n < num; ++n) {
      char key[32];
      std::snprintf(key, sizeof key, "AXIS_ID_%d", n);
      const bool present = get_config_key(section, key) != nullptr;
      ids[n] = ReadChanIntPara(section, key, channel, &ok, kKeep);
      if (!present) {
        con_.Print(Colour::Red, "[Error] (Chan_%d)%s is missing (AXIS_NUM is %d),%s", channel, key, num, kKeep);
        list_ok = false;
      } else if (!ok) {
        list_ok = false;
      } else if (ids[n] < 0 || ids[n] >= axes) {
        con_.Print(Colour::Red, "[Error] (Chan_%d)%s:%d is not a configured axis (0 to %d),%s", channel, key, ids[n],
                   axes - 1, kKeep);
        list_ok = false;
      }
    }

    int model = ReadChanIntPara(section, "MOTION_MODEL", channel, &ok);
    if (model != 0 && model != 1) {
      con_.Print(Colour::Red, "[Error] (Chan_%d)MOTION_MODEL:%d is not a motion model (0 or 1),will use 0", channel,
                 model);
      model = 0;
    }
    const double inner = PM_Limit(0, ReadChanDoublePara(section, "INNER_ARMLEN", channel, &ok), kNoLimit);
    const double outer = PM_Limit(0, ReadChanDoublePara(section, "OUTER_ARMLEN", channel, &ok), kNoLimit);

    if (ChannelHoldsAxes(channel)) {
      // The kernel runs the channel on the axes and kinematics it took: a change written under it would
      // fail the channel. The same list and kinematics are no change.
      bool same = list_ok && num == p.AxisNum && model == p.MotionModel &&
                  (model != 1 || (inner == p.InnerArmLen && outer == p.OuterArmLen));
      for (int n = 0; n < num && same; ++n) same = ids[n] == p.AxisID[n];
      if (!same) {
        con_.Print(Colour::Red,
                   "[Error] (Chan_%d)The channel holds its axes (mode Auto or Manual): its axis list and kinematics "
                   "stay as they are",
                   channel);
      } else if (model != 1) {
        p.InnerArmLen = inner;
        p.OuterArmLen = outer;
      }
    } else {
      if (list_ok && ChannelListUsable(channel, ids, num, kKeep)) {
        ChannelList &l = channel_lists_[channel];
        l.taken = true;
        l.num = num;
        std::memcpy(l.ids, ids, sizeof(int) * num);
      }
      p.MotionModel = model;
      p.InnerArmLen = inner;
      p.OuterArmLen = outer;
    }
  }
  p.dData[ItpPlanType] = PM_Limit(0, ReadChanDoublePara(section, "PLAN_TYPE", channel, &ok), kNoLimit);
  p.dData[ItpEmergDcc] = PM_Limit(0, ReadChanDoublePara(section, "EMERG_DCC", channel, &ok), kNoLimit);
  p.dData[ItpEmergJerk] = PM_Limit(0, ReadChanDoublePara(section, "EMERG_JERK", channel, &ok), kNoLimit);
  free_config(parsed);
  return 0;
}

// The entry of a channel key; a missing one is warned about (when asked for) and gives null.
const CONFIG_DATA *Ncloader::ChanEntry(CONFIG_SECTION *section, const char *key, int channel) {
  const CONFIG_DATA *d = get_config_key(section, key);
  if (d == nullptr && Report.ShowAxisWarnings()) {
    con_.Print(Colour::Yellow, "[warn] Can't find %s of Chan_%d", key, channel);
    con_.Blank();
  }
  return d;
}

int Ncloader::ReadChanIntPara(CONFIG_SECTION *section, const char *key, int channel, bool *ok, const char *fallback) {
  *ok = true;
  const CONFIG_DATA *d = ChanEntry(section, key, channel);
  int v = 0;
  if (d == nullptr) return 0;
  if (!ParseInteger(d->value, &v)) {
    ReportBadValue("Chan", channel, key, d->value, "an integer", fallback);
    *ok = false;
    return 0;
  }
  if (Report.ShowAxisValues()) {
    con_.Print(Colour::Green, "The %s of Chan_%d:%d", key, channel, v);
    con_.Blank();
  }
  return v;
}

double Ncloader::ReadChanDoublePara(CONFIG_SECTION *section, const char *key, int channel, bool *ok,
                                    const char *fallback) {
  *ok = true;
  const CONFIG_DATA *d = ChanEntry(section, key, channel);
  double v = 0.0;
  if (d == nullptr) return 0.0;
  if (!ParseNumber(d->value, &v)) {
    ReportBadValue("Chan", channel, key, d->value, "a number", fallback);
    *ok = false;
    return 0.0;
  }
  if (Report.ShowAxisValues()) {
    con_.Print(Colour::Green, "The %s of Chan_%d:%f", key, channel, v);
    con_.Blank();
  }
  return v;
}
