// A PLC stand-in for height following and the height sensor's calibrations on the simulated
// machine: writes axis parameters through the parameter ring (and calibration heights into the
// parameter record), powers the axis and posts a follow command into its buffered ring (as the
// PLC's follow blocks do, replacing whatever runs) or a calibration into its immediate ring, then
// waits for the answer.
//
//   nc_post_height [--set NAME=VALUE]... [--heights H0,H1,...] [--wait SECONDS] AXIS [COMMAND]
//
//   follow HEIGHT [VELOCITY]             follow at HEIGHT on the kernel's own height measurement when
//                                        HeightType is set; waits until in place
//   smooth PIERCE CUT TIME [VELOCITY]    down to the pierce height, then to the cut height within
//                                        TIME seconds; waits until in place
//   out                                  stop following; waits until at rest
//   leapfrog HEIGHT LEAP LIFT TIME LENGTH [PIERCE PIERCETIME]
//                                        leapfrog (through the pierce height when given) over a
//                                        cross move of TIME seconds and LENGTH: the move begins
//                                        once Hs_Done is reported and renews RemainT and
//                                        RemainDis every millisecond; prints "half HEIGHT" at
//                                        its half-time, then waits until in place
//   suppress ANVS LEVEL MOVEVEL ANRS LEVEL EDGE
//                                        writes the vibration, resonance and edge suppression
//                                        slots (ANVS, ANRS, EDGE: 1 on, 0 off)
//   calibrate                            height calibration (the auxiliary application must serve
//                                        it); prints "done accuracy A stability S hitpanelcap C0
//                                        bodycap C1"
//   rtcal [--force]                      real-time calibration of the body reading; prints
//                                        "done succeeded 0|1"
//   rtcali 0|1                           switches the body-reading compensation off or on
//   selftune [HEIGHT]                    self-tuning (HEIGHT: the current height the PLC reports
//                                        when HeightType is clear); prints "done fh FH cf CF"
// Without a command only the parameters are written. NAME is one of the axis parameters listed by
// --help (FollowTimeOut=0.2, HeightType=1, ...); --heights writes the calibration heights (1 to
// 30, rising). --wait bounds each wait (default 30 s).
// Prints "inplace HEIGHT", "done ..." or "error ID"; exit status 0 when the command was answered Done.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plc/interface/NCInterface.h"
#include "sim/cli_numbers.h"
#include "sim/plc_standin.h"

namespace {

const char *const kName = "nc_post_height";

struct Para {
  const char *name;
  bool boolean;
  int32_t id;
};

const Para kParas[] = {
    {"HeightType", true, HeightType},
    {"FollowDownProtect", true, FollowDownProtect},
    {"FollowVel", false, FollowVel},
    {"FollowAcc", false, FollowAcc},
    {"FollowDcc", false, FollowDcc},
    {"FollowInWidth", false, FollowInWidth},
    {"FollowDownVel", false, FollowDownVel},
    {"FollowKp", false, FollowKp},
    {"FollowTimeOut", false, FollowTimeOut},
    {"FollowWeight", false, FollowWeight},
    {"DelayPeriod_cf", false, DelayPeriod_cf},
    {"HCompPeriod", false, HCompPeriod},
    {"LPFreq", false, LPFreq},
    {"TdKiH0", false, TdKiH0},
    {"Calibrationheight", false, Calibrationheight},
    {"HWarnHeight", false, HWarnHeight},
    {"HWarnFilterTime", false, HWarnFilterTime},
    {"FrogDownDis", false, FrogDownDis},
    {"AxisDefaultVel", false, AxisDefaultVel},
    {"CalCapStep", false, CalCapStep},
    {"CalCapSumStep", false, CalCapSumStep},
    {"FindBoardVel", false, FindBoardVel},
    {"LeaveBoardVel", false, LeaveBoardVel},
    {"CalOverUpCoord", false, CalOverUpCoord},
    {"RTCaliBodyCapWarn", false, RTCaliBodyCapWarn},
    {"RTCaliEffectDis", false, RTCaliEffectDis},
    {"RTCaliEffectH", false, RTCaliEffectH},
    {"SelfTuningVel", false, SelfTuningVel},
};

struct Setting {
  const Para *para;
  double value;
};

void Usage(FILE *out) {
  std::fprintf(out,
               "usage: %s [--set NAME=VALUE]... [--heights H0,H1,...] [--wait SECONDS] AXIS [follow HEIGHT "
               "[VELOCITY] | smooth PIERCE CUT TIME [VELOCITY] | out | leapfrog HEIGHT LEAP LIFT TIME LENGTH [PIERCE "
               "PIERCETIME] | suppress ANVS LEVEL MOVEVEL ANRS LEVEL EDGE | calibrate | rtcal [--force] | rtcali 0|1 "
               "| selftune [HEIGHT]]\nparameters:",
               kName);
  for (const Para &p : kParas) std::fprintf(out, " %s", p.name);
  std::fprintf(out, "\n");
}

bool Number(const char *text, double *v) { return simcli::Finite(text, *v); }

bool ParseSetting(const char *text, Setting *s) {
  const char *eq = std::strchr(text, '=');
  if (eq == nullptr) return false;
  const std::string name(text, eq);
  for (const Para &p : kParas) {
    if (name == p.name) {
      s->para = &p;
      return Number(eq + 1, &s->value);
    }
  }
  return false;
}

// A comma-separated list of 1 to 30 rising heights above 0.
bool ParseHeights(const char *text, std::vector<double> *h) {
  std::string rest = text;
  for (size_t at = 0; at <= rest.size();) {
    const size_t comma = std::min(rest.find(',', at), rest.size());
    double v;
    if (!Number(rest.substr(at, comma - at).c_str(), &v) || !(v > 0.0)) return false;
    if (!h->empty() && !(v > h->back())) return false;
    h->push_back(v);
    at = comma + 1;
  }
  return !h->empty() && h->size() <= static_cast<size_t>(CALIBRATION_H_MAX);
}

// Waits for the answer of an entry with Done, Error and ErrorID; 0 on Done.
template <class Entry>
int Answer(const Entry &e, double wait) {
  if (!plcsim::WaitFor([&] { return nc_ring::load_flag(e.Done) || nc_ring::load_flag(e.Error); }, wait)) {
    std::fprintf(stderr, "%s: no answer\n", kName);
    return -1;
  }
  return nc_ring::load_flag(e.Error) ? e.ErrorID : 0;
}

int WriteParameter(MC_Axis_data_t &ax, const Setting &s, double wait) {
  Axis_RdWd_t e{};
  e.type = s.para->boolean ? RDWD_TYPE_BOOL : RDWD_TYPE_DOUBLE;
  e.ParaID = s.para->id;
  e.Value = s.value;
  const int slot = nc_ring::post(ax.RdWdPara, e);
  if (slot < 0) {
    std::fprintf(stderr, "%s: parameter ring full\n", kName);
    return 1;
  }
  const int r = Answer(ax.RdWdPara.RWBuf[slot], wait);
  if (r != 0) std::printf("error %d writing %s\n", r, s.para->name);
  return r == 0 ? 0 : 1;
}

// The PLC's cross move beside a leapfrog entry: it starts once the head has passed the leap
// height and renews the entry's remaining time and distance every millisecond until the entry
// is answered.
struct CrossMove {
  double time, length;
};

void PlayCrossMove(MC_Axis_data_t &ax, Axis_Buf_t &entry, const CrossMove &move, double wait) {
  using Clock = std::chrono::steady_clock;
  MoveLeapFrog_ctrl &m = entry.BufData.MoveLeapFrog;
  const auto end = Clock::now() + std::chrono::duration<double>(wait);
  Clock::time_point start{};
  bool started = false, half = false;
  while (Clock::now() < end && !nc_ring::load_flag(entry.Done) && !nc_ring::load_flag(entry.Error)) {
    if (!started && nc_ring::load_flag(m.Hs_Done)) {
      started = true;
      start = Clock::now();
    }
    double left = move.time;
    if (started) left = std::max(0.0, move.time - std::chrono::duration<double>(Clock::now() - start).count());
    m.RemainT = static_cast<float>(left);
    m.RemainDis = static_cast<float>(move.time > 0 ? move.length * left / move.time : 0.0);
    if (!half && left <= 0.5 * move.time) {
      half = true;
      std::printf("half %.6f\n", ax.NcToPlc.dState[NTP_ActHeight]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int PostFollow(MC_Axis_data_t &ax, int axis, const Axis_Buf_t &e, double wait, const CrossMove *move) {
  if (!plcsim::PowerAxis(kName, axis)) return 1;
  const int slot = nc_ring::post(ax.BufQueue, e);
  if (slot < 0) {
    std::fprintf(stderr, "%s: buffered ring of axis %d is full\n", kName, axis);
    return 1;
  }
  if (move != nullptr) PlayCrossMove(ax, ax.BufQueue.CmdBuf[slot], *move, wait);
  const int r = Answer(ax.BufQueue.CmdBuf[slot], wait);
  if (r < 0) return 1;
  if (r > 0) {
    std::printf("error %d\n", r);
    return 1;
  }
  if (e.Type == AxisCmd_FollowOut)
    std::printf("done\n");
  else
    std::printf("inplace %.6f\n", ax.NcToPlc.dState[NTP_ActHeight]);
  return 0;
}

// Posts an immediate command (calibration, self-tuning) and waits for its answer; prints what
// the command reports.
int PostImmediate(MC_Axis_data_t &ax, int axis, const Axis_Cmd_t &e, double wait) {
  if (!plcsim::PowerAxis(kName, axis)) return 1;
  const int slot = nc_ring::post(ax.CmdQueue, e);
  if (slot < 0) {
    std::fprintf(stderr, "%s: immediate ring of axis %d is full\n", kName, axis);
    return 1;
  }
  const Axis_Cmd_t &entry = ax.CmdQueue.CmdBuf[slot];
  const int r = Answer(entry, wait);
  if (r < 0) return 1;
  if (r > 0) {
    std::printf("error %d\n", r);
    return 1;
  }
  const auto &d = entry.CmdData;
  if (e.Type == AxisCmd_Calibration) {
    const MoveHeightCalibrate_ctrl &c = d.HeightCalibrate;
    std::printf("done accuracy %.6f stability %.6f hitpanelcap %.0f bodycap %.0f\n", c.Accuracy, c.Stability,
                c.HitPanelCap, c.BodyCap);
  } else if (e.Type == AxisCmd_RTCalibration) {
    std::printf("done succeeded %d\n", d.RTCalibrate.Succeeded ? 1 : 0);
  } else {
    std::printf("done fh %.6f cf %.6f\n", d.MoveSelfTuning.FH, d.MoveSelfTuning.CF);
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<Setting> settings;
  std::vector<double> heights;
  double wait = 30.0;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    const std::string opt = argv[i];
    if (opt == "--help") {
      Usage(stdout);
      return 0;
    }
    Setting s{};
    if (opt == "--set" && i + 1 < argc && ParseSetting(argv[i + 1], &s)) {
      settings.push_back(s);
      ++i;
    } else if (opt == "--wait" && i + 1 < argc && Number(argv[i + 1], &wait) && wait > 0) {
      ++i;
    } else if (opt == "--heights" && i + 1 < argc && heights.empty() && ParseHeights(argv[i + 1], &heights)) {
      ++i;
    } else {
      Usage(stderr);
      return 2;
    }
  }
  const std::vector<std::string> args(argv + i, argv + argc);
  int axis = -1;
  if (args.empty() || !simcli::Integer(args[0].c_str(), 0, NC_AXIS_SLOT_NUM - 1, axis)) {
    Usage(stderr);
    return 2;
  }
  std::vector<double> values;
  const bool force = args.size() == 3 && args[1] == "rtcal" && args[2] == "--force";
  for (size_t k = force ? 3 : 2; k < args.size(); ++k) {
    double v;
    if (!Number(args[k].c_str(), &v)) {
      Usage(stderr);
      return 2;
    }
    values.push_back(v);
  }
  Axis_Buf_t e{};
  e.BufferMode = MC_Aborting;
  CrossMove cross{-1.0, 0.0};
  bool suppress = false, rtcali = false;
  Axis_Cmd_t cmd{};
  cmd.Type = -1;
  const std::string command = args.size() > 1 ? args[1] : "";
  if (command == "follow" && (values.size() == 1 || values.size() == 2)) {
    e.Type = AxisCmd_FollowIn;
    e.BufData.MoveFollowIn.setH1 = static_cast<float>(values[0]);
    if (values.size() == 2) e.BufData.MoveFollowIn.Vel = static_cast<float>(values[1]);
  } else if (command == "smooth" && (values.size() == 3 || values.size() == 4)) {
    e.Type = AxisCmd_Smooth;
    e.BufData.MoveFollowIn.setH1 = static_cast<float>(values[0]);
    e.BufData.MoveFollowIn.setH2 = static_cast<float>(values[1]);
    e.BufData.MoveFollowIn.t_Hs = static_cast<float>(values[2]);
    if (values.size() == 4) e.BufData.MoveFollowIn.Vel = static_cast<float>(values[3]);
  } else if (command == "out" && values.empty()) {
    e.Type = AxisCmd_FollowOut;
  } else if (command == "leapfrog" && (values.size() == 5 || values.size() == 7) && values[3] >= 0) {
    MoveLeapFrog_ctrl &m = e.BufData.MoveLeapFrog;
    if (values.size() == 7) {
      e.Type = AxisCmd_FrogSmooth;
      m.setH1 = static_cast<float>(values[5]);
      m.setH2 = static_cast<float>(values[0]);
      m.t_Hs = static_cast<float>(values[6]);
    } else {
      e.Type = AxisCmd_LeapFrog;
      m.setH1 = static_cast<float>(values[0]);
    }
    m.LeapH = static_cast<float>(values[1]);
    m.LiftH = static_cast<float>(values[2]);
    m.RemainT = static_cast<float>(values[3]);
    m.RemainDis = static_cast<float>(values[4]);
    cross = {values[3], values[4]};
  } else if (command == "suppress" && values.size() == 6 && std::fabs(values[1]) < 1e9 && std::fabs(values[4]) < 1e9) {
    suppress = true;
  } else if ((command == "calibrate" || command == "rtcal") && values.empty()) {
    cmd.Type = command == "calibrate" ? AxisCmd_Calibration : AxisCmd_RTCalibration;
    cmd.CmdData.RTCalibrate.Force = force;
  } else if (command == "selftune" && values.size() <= 1) {
    cmd.Type = AxisCmd_SelfTuning;
    cmd.CmdData.MoveSelfTuning.CurHeight = values.empty() ? 0.0 : values[0];
  } else if (command == "rtcali" && values.size() == 1 && (values[0] == 0 || values[0] == 1)) {
    rtcali = true;
  } else if (!command.empty()) {
    Usage(stderr);
    return 2;
  }

  plcsim::NcSegment nc(kName);
  MC_Axis_data_t *ax = nc.axis(axis);
  if (ax == nullptr) return 1;
  NcShmem = nc.get();
  for (const Setting &s : settings)
    if (WriteParameter(*ax, s, wait) != 0) return 1;
  if (!heights.empty()) {
    // The calibration heights have no parameter id: they go into the axis's record as the
    // loader writes them, the count last.
    CalibrationPara &cal = nc.get()->Para.AxisPara[axis].stCali;
    for (size_t k = 0; k < heights.size(); ++k) cal.H[k] = heights[k];
    __atomic_store_n(&cal.num, static_cast<int32_t>(heights.size()), __ATOMIC_RELEASE);
  }
  if (command.empty()) return 0;
  if (rtcali) {
    nc_ring::store_flag(ax->Special[SpecialCmd_RTCali].RTCali, values[0] != 0);
    std::printf("done\n");
    return 0;
  }
  if (cmd.Type >= 0) return PostImmediate(*ax, axis, cmd, wait);
  if (suppress) {
    MC_MotionSpecial *sp = ax->Special;
    sp[SpecialCmd_Anvs].Anvs.Level = static_cast<int32_t>(values[1]);
    sp[SpecialCmd_Anvs].Anvs.MoveVel = values[2];
    sp[SpecialCmd_Anrs].Anrs.Level = static_cast<int32_t>(values[4]);
    nc_ring::store_flag(sp[SpecialCmd_Anvs].Anvs.Enable, values[0] != 0);
    nc_ring::store_flag(sp[SpecialCmd_Anrs].Anrs.Enable, values[3] != 0);
    nc_ring::store_flag(sp[SpecialCmd_EdgeAnvs].EdgeAnvs.Enable, values[5] != 0);
    std::printf("done\n");
    return 0;
  }
  return PostFollow(*ax, axis, e, wait, cross.time >= 0 ? &cross : nullptr);
}
