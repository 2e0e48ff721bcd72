// The kernel fed garbage: while its axes move, couple, follow a sheet, calibrate and tune, and a
// channel runs a contour, random bytes and hostile numbers (no number, infinities, denormals, huge
// and negative values, absurd indices) land in the records the PLC, the loader and the auxiliary
// application write in the NC segment and the auxiliary segment: command rings, parameters, cam
// tables, special slots, the calibration and tuning records. The loader's configuration is written
// back now and then and errors are reset, as a machine's operator would, so the axes keep moving.
// After every cycle no output pin holds a value that is no number, and every axis moves within its
// velocity limit or is in an error. Following alone, its configuration and sensor sound, under a PLC
// that writes hostile values: the nozzle never goes below the sheet.
//
// NC_FUZZ_RUNS runs (default 4) of NC_FUZZ_CYCLES cycles each (default 50,000; the full check is
// 200,000), seeded from NC_FUZZ_SEED (default 1) and the run's number.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include <algorithm>

#include "nc/tests/nc_channel_fixture.h"
#include "nc/tests/nc_couple_fixture.h"
#include "nc/tests/nc_sheet_fixture.h"
#include "sim/aux_serve.h"

namespace {

long EnvOr(const char *name, long fallback) {
  const char *v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::strtol(v, nullptr, 10) : fallback;
}

bool Chance(std::mt19937 &rng, int one_in) { return std::uniform_int_distribution<int>(0, one_in - 1)(rng) == 0; }
template <class T>
T Pick(std::mt19937 &rng, std::initializer_list<T> v) {
  return v.begin()[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
}

// What each axis does.
enum Role {
  Master,       // 0: moves back and forth; the couplings' master
  Geared,       // 1: geared to 0
  Cammed,       // 2: cammed to 0
  Follower,     // 3: follows a sheet
  Calibrating,  // 4: calibrates its sensor on a sheet
  Tuning,       // 5: tunes its follow controller on a sheet
  Mover,        // 6: buffered moves with superimposed moves on top, under a changing override
  ChanX,        // 7, 8: the channel's axes
  ChanY,
  Multi,        // 9: geared to 0 and 6
  Gantry,       // 10: gantry master with slave 11
  GantrySlave,
  kAxes
};

constexpr double kVeloMax = 100.0;
constexpr double kSheet = -5.0;  // surface of the sheets under axes 3 to 5
constexpr int kLimitWindow = 600;  // cycles a velocity limit stays in force after it was raised

class FuzzMachine : public CoupleFixture {
 public:
  explicit FuzzMachine(uint32_t seed) : CoupleFixture(kAxes, AxisLimits{kVeloMax, 1000.0, 1000.0, 1e5}, 1), rng_(seed) {
    for (int a = 0; a < kAxes; ++a) Configure(a);
    // Up with the master and back down over its period of 20: no step where the period wraps.
    MC_CamPoints &cam = table(0, {0.0, 10.0, 20.0}, MC_CamLineType_Polynom1, {1.0, 0.0});
    cam.Solve[1][0] = -1.0;
    cam.Solve[1][1] = 20.0;
    MC_Chan_para &cp = hal().Para.ChanPara[0];
    cp.AxisNum = 2;
    cp.AxisID[0] = ChanX;
    cp.AxisID[1] = ChanY;
    aux().AppLoad = 1;
    good_para_ = hal().Para;
    good_cams_ = hal().CamTable;
    Regions();
    for (int a = 0; a < kAxes; ++a) raised_[a] = -kLimitWindow - 1;
  }

  // One cycle: the stand-in application and the sensors, the operator, garbage, the kernel.
  void Cycle(long n) {
    for (int a : {Calibrating, Tuning})
      auxsim::Serve(aux().Axis[a], canned_, served_[a], [](const auxsim::Served &) {});
    for (int a : {Follower, Calibrating, Tuning}) {
      const double gap = priv(a).fCurActPos - kSheet;
      pins(a).heightCap = gap > 0.0 ? ReadingFor(gap) : ReadingFor(0.0) - 100000;
    }
    if (n % 5000 == 0) Restore();
    for (int a = 0; a < kAxes; ++a)
      if (Chance(priv(a).iErrorCode != 0 ? 10 : 60)) Operate(a);
    if (Chance(200)) OperateChannel();
    if (Chance(300)) hal().Axis[Mover].PlcToNc.dPlcSet[PTN_Override] = Pick({0.0, 0.5, 1.0, 1.5, 2.0, 3.0});
    // Garbage in bursts: calm stretches let the axes get going again.
    if ((n / 1000) % 3 == 2 && Chance(2)) Garbage();
    step();
  }

  // Every output pin is a number, and so is the set point behind them; every axis moves within its
  // velocity limit or is in an error. Empty when all holds, else what does not.
  std::string Check(long n) {
    for (int a = 0; a < kAxes; ++a) {
      const AxisPinValues &v = pins(a);
      const double out[] = {v.motorPosCmd, v.motorVelCmd, v.jointPosFb,  v.jointVelFb,      v.jointPosCmd,
                            v.jointVelCmd, v.jointAccCmd, v.jointJerkCmd, v.jointTargetPos, v.jointFollowError,
                            v.jointHeightFb, v.test1,     v.test2,       v.test3,          v.test4};
      for (size_t i = 0; i < sizeof out / sizeof out[0]; ++i)
        if (!std::isfinite(out[i])) return Where(n, a) + " output pin " + std::to_string(i) + " is no number";
      // Behind the pins: the set point the output stage works from stays a number too.
      const NC_private_axis_t &q = priv(a);
      for (double x : {q.fCurSetPos, q.fCurSetVel, q.fCurActPos, q.fPlanVelCmd, q.stCouple.fCalVel})
        if (!std::isfinite(x)) return Where(n, a) + " set point or its sources are no number";
      if (!WithinLimit(a, n))
        return Where(n, a) + " moves at " + std::to_string(priv(a).fCurSetVel) + " without an error";
    }
    const ChanPinValues &c = chan_pins(0);
    for (double x : {c.vel, c.pos, c.t1, c.t2, c.t3, c.t4})
      if (!std::isfinite(x)) return "cycle " + std::to_string(n) + ": a channel pin is no number";
    return {};
  }

  // How much the run saw of what it was meant to exercise.
  struct Seen {
    long moving = 0, geared = 0, cammed = 0, following = 0, calibrating = 0, tuning = 0, channel = 0, errors = 0;
  } seen;

  void Tally() {
    for (int a : {Master, Mover, Gantry})
      if (std::fabs(priv(a).fCurSetVel) > 1.0) ++seen.moving;
    if (priv(Geared).iCurMode == Mode_GearIn && priv(Geared).stCouple.iGearRunSwitchFlag == 2) ++seen.geared;
    if (priv(Cammed).iCurMode == Mode_CamIn && priv(Cammed).stCouple.iCamRunSwitchFlag == 1) ++seen.cammed;
    if (priv(Follower).stFollow.inplace) ++seen.following;
    if (priv(Calibrating).iCurMode == Mode_Calibration) ++seen.calibrating;
    if (priv(Tuning).iCurMode == Mode_SelfTuning) ++seen.tuning;
    if (NCI_Priv(0).iState == ItpState_Running) ++seen.channel;
    for (int a = 0; a < kAxes; ++a)
      if (priv(a).iErrorCode != 0) ++seen.errors;
  }

 private:
  struct Region {
    void *p;
    size_t n;
  };

  bool Chance(int one_in) { return ::Chance(rng_, one_in); }
  template <class T>
  T Pick(std::initializer_list<T> v) {
    return ::Pick(rng_, v);
  }
  std::string Where(long n, int a) { return "cycle " + std::to_string(n) + ", axis " + std::to_string(a); }

  void Configure(int a) {
    MC_Axis_para &p = para(a);
    p.dData[AxisDefaultVel] = 50.0;
    p.dData[ManualSlowVelocity] = 5.0;
    p.dData[ManualFastVelocity] = 40.0;
    p.dData[HomeSlowVelocity] = 5.0;
    p.dData[HomeFastVelocity] = 20.0;
    p.dData[SoftLimitTolerance] = 0.01;
    p.bData[EnableLimitPos] = p.bData[EnableLimitNeg] = 1;
    p.dData[SWLimitPos] = 400.0;
    p.dData[SWLimitNeg] = -400.0;
    priv(a).iHomeFlag = 1;
    if (a == Multi) p.dData[SWLimitPos] = -(p.dData[SWLimitNeg] = -700.0);  // the sum of two masters
    if (a == Follower || a == Calibrating || a == Tuning) {
      FollowParameters(p);
      IdentityFit(aux().Axis[a].stCali);
      p.dData[SWLimitPos] = 40.0;
      p.dData[SWLimitNeg] = kSheet - 5.0;
      p.dData[CalCapStep] = 30000.0;
      p.dData[CalCapSumStep] = 5000.0;
      p.dData[FindBoardVel] = 2.0;
      p.dData[LeaveBoardVel] = 20.0;
      p.dData[CalOverUpCoord] = 10.0;
      p.dData[SelfTuningVel] = 20.0;
      p.stCali.num = 30;
      for (int i = 0; i < 30; ++i) p.stCali.H[i] = 0.2 * (i + 1);
    }
    if (a == Gantry) {
      p.dData[AxisType] = AxisType_GantryMaster;
      p.stGantry.iSlaveNum = 1;
      p.stGantry.iSlaveId[0] = GantrySlave;
    }
    if (a == GantrySlave) {
      p.dData[AxisType] = AxisType_GantrySlave;
      p.stGantry.bDir = 1;
      p.stGantry.dMaxDiff = 1000.0;
    }
  }

  // The records the outside writes, each axis's and the channel's, the cam tables and the
  // auxiliary segment; now and then the kernel's own status records too, which nothing but the
  // kernel should read back.
  void Regions() {
    for (int a = 0; a < kAxes + 1; ++a) {
      MC_Axis_data_t &ax = hal().Axis[a];
      writable_.push_back({&ax.PlcToNc, sizeof ax.PlcToNc});
      writable_.push_back({&ax.BufQueue, sizeof ax.BufQueue});
      writable_.push_back({&ax.CmdQueue, sizeof ax.CmdQueue});
      writable_.push_back({&ax.RdWdPara, sizeof ax.RdWdPara});
      writable_.push_back({&ax.FormQueue, sizeof ax.FormQueue});
      writable_.push_back({&ax.SuperQueue, sizeof ax.SuperQueue});
      writable_.push_back({&ax.Special, sizeof ax.Special});
      writable_.push_back({&hal().Para.AxisPara[a], sizeof(MC_Axis_para)});
      writable_.push_back({&aux().Axis[a], sizeof(Aux_Axis_data_t)});
      status_.push_back({&ax.NcToPlc, sizeof ax.NcToPlc});
    }
    writable_.push_back({&hal().Chan[0], sizeof hal().Chan[0]});
    writable_.push_back({&hal().Para.ChanPara[0], sizeof hal().Para.ChanPara[0]});
    writable_.push_back({&hal().CamTable, sizeof hal().CamTable});
    writable_.push_back({&aux().AppLoad, sizeof aux().AppLoad});
  }

  // The entries a ring's producer writes next and the kernel reads now, and its indices.
  template <class Ring, class Entry, size_t N>
  Region RingHot(Ring &q, Entry (&buf)[N]) {
    // The indices may hold garbage themselves.
    const int64_t at = Pick<int64_t>({q.RdIdx, q.WdIdx, int64_t{q.WdIdx} - 1});
    if (Chance(4) || at < 0 || at >= static_cast<int64_t>(N)) return {&q, 2 * sizeof(int32_t)};
    return {&buf[at], sizeof(Entry)};
  }

  // Somewhere the kernel reads this cycle: the named parameters, the rings' live entries, the
  // PLC's set values and special slots, the cam table in use, the calibration and tuning records.
  Region Hot() {
    const int a = std::uniform_int_distribution<int>(0, kAxes - 1)(rng_);
    MC_Axis_data_t &ax = hal().Axis[a];
    MC_Axis_para &p = hal().Para.AxisPara[a];
    switch (std::uniform_int_distribution<int>(0, 9)(rng_)) {
      case 0: return {p.dData, DoubleParaMax * sizeof(double)};
      case 1: return {p.bData, BoolParaMax};
      case 2: return RingHot(ax.CmdQueue, ax.CmdQueue.CmdBuf);
      case 3: return RingHot(ax.BufQueue, ax.BufQueue.CmdBuf);
      case 4: return Chance(2) ? RingHot(ax.SuperQueue, ax.SuperQueue.CmdBuf) : RingHot(ax.RdWdPara, ax.RdWdPara.RWBuf);
      case 5: return {&ax.PlcToNc, sizeof ax.PlcToNc};
      case 6: return {&ax.Special, sizeof ax.Special};
      case 7: return {&hal().CamTable.CamPoint[0], sizeof(MC_CamPoints)};
      case 8: return {&aux().Axis[Pick({Follower, Calibrating, Tuning})], sizeof(Aux_Axis_data_t)};
      default: {
        MC_Chan_data_t &ch = hal().Chan[0];
        return Chance(2) ? RingHot(ch.CmdQueue, ch.CmdQueue.CmdBuf) : RingHot(ch.BufQueue, ch.BufQueue.CmdBuf);
      }
    }
  }

  void Garbage() {
    Region r;
    if (Chance(20)) {
      r = status_[std::uniform_int_distribution<size_t>(0, status_.size() - 1)(rng_)];
    } else if (Chance(3)) {
      r = writable_[std::uniform_int_distribution<size_t>(0, writable_.size() - 1)(rng_)];
    } else {
      r = Hot();
    }
    auto *base = static_cast<uint8_t *>(r.p);
    const int kind = std::uniform_int_distribution<int>(0, 2)(rng_);
    if (kind == 0 || r.n < 8) {  // random bytes
      const size_t len = std::uniform_int_distribution<size_t>(1, r.n < 8 ? r.n : 8)(rng_);
      const size_t at = std::uniform_int_distribution<size_t>(0, r.n - len)(rng_);
      for (size_t i = 0; i < len; ++i) base[at + i] = static_cast<uint8_t>(rng_());
      return;
    }
    // The records are packed to 4: every field starts on a 4-byte boundary.
    const size_t at = 4 * std::uniform_int_distribution<size_t>(0, (r.n - 4) / 4)(rng_);
    if (kind == 1 && at + 8 <= r.n) {
      const double v = Pick<double>({std::numeric_limits<double>::quiet_NaN(), INFINITY, -INFINITY, 4.9e-324,
                                     1e-300, -1e-300, 1e300, -1e300, 0.0, -1.0, 1e9, 1e-9,
                                     std::uniform_real_distribution<double>(-1e3, 1e3)(rng_)});
      std::memcpy(base + at, &v, sizeof v);
    } else {
      const int32_t v = Pick<int32_t>({0, -1, 1, 2, 3, INT_MIN, INT_MAX, 100, 1000, 100000000, -3, -100000000,
                                       std::uniform_int_distribution<int32_t>(-5, 70)(rng_)});
      std::memcpy(base + at, &v, sizeof v);
    }
  }

  // The loader writes the configuration again (as at a machine's start).
  void Restore() {
    hal().Para = good_para_;
    hal().CamTable = good_cams_;
    for (int a = 0; a < kAxes; ++a) {
      ManagePower_ctrl &pw = hal().Axis[a].Special[SpecialCmd_Power].Power;
      pw.Enable = pw.EnablePositive = pw.EnableNegative = 1;
      hal().Axis[a].Special[SpecialCmd_VelAddi].VelAdditive.Enable = 0;
      hal().Axis[a].PlcToNc.dPlcSet[PTN_Override] = 1.0;
      if (a == Follower || a == Calibrating || a == Tuning) IdentityFit(aux().Axis[a].stCali);
    }
  }

  // The operator: an axis in an error is taken out of its coupling and reset; an idle one is
  // given its work.
  void Operate(int a) {
    const NC_private_axis_t &p = priv(a);
    const bool coupled = p.iCurMode == Mode_GearIn || p.iCurMode == Mode_GearInMulti || p.iCurMode == Mode_CamIn;
    if (p.iErrorCode != 0 || p.iAxisState == MC_Axis_ErrorStop) {
      post_cmd(a, coupled ? (p.iCurMode == Mode_CamIn ? AxisCmd_CamOut : AxisCmd_GearOut) : AxisCmd_Reset);
      return;
    }
    if (std::fabs(p.fCurSetVel) > 1.0 && Chance(40)) {
      post_stop(a, 500.0f);
      return;
    }
    if (p.iAxisState != MC_Axis_StandStill) return;
    switch (a) {
      case Master:
      case Mover:
      case Gantry:
        post(a, AxisCmd_Absolute, std::uniform_real_distribution<double>(-300.0, 300.0)(rng_), MC_Aborting,
             Pick({20.0, 50.0, 100.0}));
        if (a == Mover && Chance(2)) {
          Superimposed_ctrl s{};
          s.Type = AxisCmd_MoveSuperimposed;
          s.Distance = std::uniform_real_distribution<double>(-20.0, 20.0)(rng_);
          s.VelocityDiff = 10.0;
          nc_ring::post(hal().Axis[a].SuperQueue, s);
        }
        break;
      case Geared: post_cmd(a, GearIn(Master, Pick({0.5, 1.0, -1.0}), 1)); break;
      case Cammed: post_cmd(a, CamIn(Master, 0, MC_Camactivation_NextCycle)); break;
      case Multi: post_cmd(a, MultiMaster({{Master, 1}, {Mover, -1}})); break;
      case Follower: post(a, FollowInEntry(1.0f)); break;
      case Calibrating: {
        Axis_Cmd_t e{};
        e.Type = Chance(2) ? AxisCmd_Calibration : AxisCmd_RTCalibration;
        post_cmd(a, e);
        break;
      }
      case Tuning: {
        Axis_Cmd_t e{};
        e.Type = AxisCmd_SelfTuning;
        post_cmd(a, e);
        break;
      }
      default: break;
    }
  }

  void OperateChannel() {
    const NC_private_chan_t &ch = NCI_Priv(0);
    Itp_Cmd_t e{};
    if (ch.iState == ItpState_ErrorStop || Chance(10)) {
      e.Type = ItpCmd_Reset;
    } else if (ch.iMode != ItpMode_Auto) {
      e.Type = ItpCmd_Mode;
      e.Mode = ItpMode_Auto;
    } else {
      Itp_Buf_t f{};
      f.Type = ItpCmd_FeedVel;
      f.CmdPara.FeedVel = 50.0;
      nc_ring::post(hal().Chan[0].BufQueue, f);
      for (int i = 0; i < 4; ++i) {
        Itp_Buf_t l{};
        l.Type = ItpCmd_Line;
        l.CmdPara.Line = ItpLinePara{std::uniform_real_distribution<double>(-100.0, 100.0)(rng_),
                                     std::uniform_real_distribution<double>(-100.0, 100.0)(rng_), 0.0, 0.0};
        nc_ring::post(hal().Chan[0].BufQueue, l);
      }
      e.Type = ItpCmd_Start;
    }
    nc_ring::post(hal().Chan[0].CmdQueue, e);
  }

  // The velocity limit in force: the largest the axis had in the last kLimitWindow cycles (the
  // override brings a running move down to a lowered limit over some cycles); none while the
  // limit was off in that time.
  bool WithinLimit(int a, long now) {
    const double vmax = para(a).dData[AxisVeloMax];
    if (!(vmax > 0.0) || !std::isfinite(vmax) || vmax > kVeloMax) raised_[a] = now;
    if (now - raised_[a] <= kLimitWindow) return true;
    const NC_private_axis_t &p = priv(a);
    if (p.iErrorCode != 0 || p.iErrorBuf != 0) return true;
    // The self-tuning strokes at its own velocity.
    if (p.iCurMode == Mode_SelfTuning) return true;
    return std::fabs(p.fCurSetVel) <= std::fmax(vmax, kVeloMax) * (1.0 + 1e-9);
  }

  std::mt19937 rng_;
  MC_Para_t good_para_;
  MC_CamTables good_cams_;
  std::vector<Region> writable_, status_;
  auxsim::Canned canned_;
  auxsim::AxisState served_[kAxes];
  long raised_[kAxes];
};

TEST(KernelFuzz, GarbageInTheSegmentsNeverReachesAnOutputPinOrUnlimitsAnAxis) {
  const long runs = EnvOr("NC_FUZZ_RUNS", 4);
  const long cycles = EnvOr("NC_FUZZ_CYCLES", 50000);
  const long seed = EnvOr("NC_FUZZ_SEED", 1);
  for (long r = 0; r < runs; ++r) {
    auto *k = new FuzzMachine(static_cast<uint32_t>(seed * 7919 + r));
    std::string fault;
    for (long n = 0; n < cycles && fault.empty(); ++n) {
      k->Cycle(n);
      fault = k->Check(n);
      k->Tally();
    }
    EXPECT_TRUE(fault.empty()) << "run " << r << ": " << fault;
    const FuzzMachine::Seen &s = k->seen;
    // The run did what it was meant to: the axes moved, coupled, followed, calibrated and tuned.
    EXPECT_GT(s.moving, cycles / 50) << "run " << r;
    EXPECT_GT(s.geared, 0) << "run " << r;
    EXPECT_GT(s.cammed, 0) << "run " << r;
    EXPECT_GT(s.following, 0) << "run " << r;
    EXPECT_GT(s.calibrating, 0) << "run " << r;
    EXPECT_GT(s.tuning, 0) << "run " << r;
    EXPECT_GT(s.channel, 0) << "run " << r;
    std::printf("run %ld: moving %ld geared %ld cammed %ld following %ld calibrating %ld tuning %ld channel %ld "
                "axis-error cycles %ld\n",
                r, s.moving, s.geared, s.cammed, s.following, s.calibrating, s.tuning, s.channel, s.errors);
    delete k;
  }
}


// Following under a hostile PLC: one height axis over a sheet, its configuration and its sensor
// sound (the kernel measures the height itself), while the PLC posts follow and leapfrog entries
// with hostile heights, speeds and times, writes hostile values (and values that are no number)
// into the live entry and the suppression slots, ends following with follow-outs and stops, and the
// sheet drops away by any amount or rises under a following head slower than it can follow. The
// nozzle never goes below the sheet: every set height the kernel follows lies above it. A reading
// that lives is never taken for a frozen one.
class FollowFuzz : public SheetFixture {
 public:
  explicit FollowFuzz(uint32_t seed) : SheetFixture(20.0), rng_(seed) {
    MC_Axis_para &p = para(0);
    p.bData[EnableLimitPos] = 1;
    p.dData[SWLimitPos] = 60.0;
    p.dData[FrogDownDis] = 5.0;
    priv(0).iHomeFlag = 1;
    aux().AppLoad = 1;
  }

  void Cycle() {
    const NC_private_axis_t &p = priv(0);
    if (p.iErrorCode != 0 || p.iAxisState == MC_Axis_ErrorStop) {
      if (Chance(20)) Reset();
    } else if (Chance(p.stFollow.active ? 3000 : 200)) {
      Post();
    } else if (Chance(6000)) {
      follow_out();
    } else if (Chance(20000)) {
      post_stop(0, Pick({0.0f, 300.0f, 1e9f}));
    }
    Axis_Buf_t *e = Live();
    if (e != nullptr) {
      Cross(*e);
      if (Chance(30)) Rewrite(*e);
    }
    if (Chance(400)) Special();
    Sheet();
    run();
  }

  // Empty when all holds.
  std::string Check(long n) {
    if (!(gap() > 0.0)) return "cycle " + std::to_string(n) + ": the nozzle is " + std::to_string(-gap()) + " into the sheet";
    const int slot = priv(0).iBufStartSlot;
    if (slot >= 0 && slot < AXIS_BUF_QUEUE_NUM && entry(0, slot).ErrorID == MC_ERROR_CURHEIGHT_NOT_CORRECT)
      return "cycle " + std::to_string(n) + ": a living reading was taken for a frozen one";
    return {};
  }

  long following = 0, leapfrogs = 0;
  void Tally() {
    const MQ_Follow &q = priv(0).stFollow;
    if (q.active && q.plan.follow.iFollowIn == 20) ++following;
  }

 private:
  bool Chance(int one_in) { return ::Chance(rng_, one_in); }
  template <class T>
  T Pick(std::initializer_list<T> v) {
    return ::Pick(rng_, v);
  }
  // A set height: one to follow at, or one that must not be taken.
  float Height() {
    if (Chance(2)) return Pick<float>({0.3f, 0.5f, 1.0f, 1.0f, 2.0f, 5.0f, 15.0f});
    return Pick<float>({0.0f, -0.0f, -1.0f, -1e9f, -1e-30f, 1e9f, 3.4e38f, std::numeric_limits<float>::quiet_NaN(),
                        INFINITY, -INFINITY});
  }
  float Any() {
    return Pick<float>({0.0f, -1.0f, 1.0f, 0.5f, 10.0f, 1e-30f, -1e-30f, 1e9f, -1e9f, 3.4e38f, -3.4e38f,
                        std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY,
                        std::uniform_real_distribution<float>(-100.0f, 100.0f)(rng_)});
  }
  // A distance per cycle the PLC adds: a path coordinate's change, or garbage.
  float Displacement() {
    return Pick<float>({0.0f, 0.0f, 0.001f, -0.001f, 0.05f, -0.05f, -1.0f, -1e9f, 1e9f,
                        std::numeric_limits<float>::quiet_NaN(), -INFINITY});
  }

  // The running follow or leapfrog entry, if any.
  Axis_Buf_t *Live() {
    const int slot = priv(0).iBufStartSlot;
    if (slot < 0 || slot >= AXIS_BUF_QUEUE_NUM) return nullptr;
    Axis_Buf_t &e = entry(0, slot);
    const bool follow = e.Type >= AxisCmd_FollowIn && e.Type <= AxisCmd_FrogSmooth;
    return follow && e.Active && !e.Error ? &e : nullptr;
  }

  void Reset() {
    Axis_Cmd_t r{};
    r.Type = AxisCmd_Reset;
    nc_ring::post(hal().Axis[0].CmdQueue, r);
  }

  void Post() {
    const int type = Pick({AxisCmd_FollowIn, AxisCmd_FollowIn, AxisCmd_Smooth, AxisCmd_LeapFrog, AxisCmd_FrogSmooth});
    const float h1 = Height(), h2 = Chance(3) ? Height() : Pick({0.5f, 1.0f, 2.0f});
    const float tHs = Pick<float>({0.0f, 0.1f, 0.5f, -1.0f, 1e9f, std::numeric_limits<float>::quiet_NaN()});
    const float vel = Pick<float>({0.0f, 20.0f, -30.0f, 1e9f, 1e-30f});
    Axis_Buf_t e{};
    e.Type = type;
    e.BufferMode = MC_Aborting;
    if (type == AxisCmd_LeapFrog || type == AxisCmd_FrogSmooth) {
      MoveLeapFrog_ctrl &m = e.BufData.MoveLeapFrog;
      m.setH1 = h1;
      m.setH2 = h2;
      m.t_Hs = tHs;
      m.Vel = vel;
      m.LeapH = Pick<float>({3.0f, 0.0f, -5.0f, 50.0f, 1e9f});
      m.LiftH = Pick<float>({10.0f, 30.0f, 0.0f, -10.0f, 1e9f});
      cross_ = Pick<float>({0.5f, 1.0f, 3.0f, 0.0f, -1.0f});
      m.RemainT = cross_;
      m.RemainDis = 50.0f;
      ++leapfrogs;
    } else {
      MoveFollowIn_ctrl &m = e.BufData.MoveFollowIn;
      m.setH1 = h1;
      m.setH2 = h2;
      m.t_Hs = tHs;
      m.Vel = vel;
    }
    post(0, e);
  }

  // The PLC's cross move of a leapfrog: it runs once the leap height is passed.
  void Cross(Axis_Buf_t &e) {
    if (e.Type != AxisCmd_LeapFrog && e.Type != AxisCmd_FrogSmooth) return;
    MoveLeapFrog_ctrl &m = e.BufData.MoveLeapFrog;
    if (m.Hs_Done) cross_ = std::max(0.0f, cross_ - 0.001f);
    m.RemainT = cross_;
    m.RemainDis = 20.0f * cross_;
  }

  void Rewrite(Axis_Buf_t &e) {
    const bool frog = e.Type == AxisCmd_LeapFrog || e.Type == AxisCmd_FrogSmooth;
    MoveFollowIn_ctrl &f = e.BufData.MoveFollowIn;
    MoveLeapFrog_ctrl &g = e.BufData.MoveLeapFrog;
    switch (std::uniform_int_distribution<int>(0, 5)(rng_)) {
      case 0: (frog ? g.setH1 : f.setH1) = Height(); break;
      case 1: (frog ? g.setH2 : f.setH2) = Height(); break;
      case 2: (frog ? g.curH : f.curH) = Any(); break;  // not used: the kernel measures
      case 3: (frog ? g.Dis : f.Dis) = Displacement(); break;
      case 4: (frog ? g.DownStop : f.DownStop) = Chance(2); break;
      default:
        if (frog) {
          g.RemainT = Any();
          g.RemainDis = Any();
        }
        break;
    }
  }

  void Special() {
    MC_MotionSpecial *s = hal().Axis[0].Special;
    s[SpecialCmd_Anvs].Anvs.Enable = Chance(2);
    s[SpecialCmd_Anvs].Anvs.Level = Pick<int32_t>({1, 5, 10, 0, -3, 1000, INT32_MIN});
    s[SpecialCmd_Anvs].Anvs.MoveVel = Pick<double>({50.0, 0.0, -1e9, 1e300, std::nan("")});
    s[SpecialCmd_Anrs].Anrs.Enable = Chance(2);
    s[SpecialCmd_Anrs].Anrs.Level = Pick<int32_t>({1, 5, 10, 0, 99});
    s[SpecialCmd_EdgeAnvs].EdgeAnvs.Enable = Chance(3);
  }

  // The sheet drops away by any amount at any time; it rises only under a head that follows it on
  // its own (the PLC gives no displacement, which weakens the loop), and slower than the head
  // follows: with a suppression on (which may hold the head's speed down to 1.0), slower than that.
  void Sheet() {
    if (Chance(3000)) surface -= std::uniform_real_distribution<double>(0.05, 20.0)(rng_);
    if (Chance(2000)) rise_ = Pick({0.0, 0.0, 2.0, 5.0});
    const MQ_Follow &q = priv(0).stFollow;
    const Plan_Follow &F = q.plan.follow;
    const bool following = q.active && F.iFollowIn == 20 && !(std::fabs(F.dis) > 1e-6) &&
                           (q.step_follow == 20 || (q.step_follow == 10 && q.plan.iLeapfrogFlag == 30));
    const double most = F.anvs_enable || F.anrs_enable || F.edge_enable ? 0.8 : 5.0;
    if (following) surface += std::min(rise_, most) * 0.001;
  }

  std::mt19937 rng_;
  float cross_ = 0.0f;
  double rise_ = 0.0;
};

TEST(KernelFuzz, FollowingOnHostileValuesNeverPutsTheNozzleBelowTheSheet) {
  const long runs = EnvOr("NC_FUZZ_RUNS", 4);
  const long cycles = EnvOr("NC_FUZZ_CYCLES", 50000) * 2;
  const long seed = EnvOr("NC_FUZZ_SEED", 1);
  for (long r = 0; r < runs; ++r) {
    auto *k = new FollowFuzz(static_cast<uint32_t>(seed * 104729 + r));
    std::string fault;
    for (long n = 0; n < cycles && fault.empty(); ++n) {
      k->Cycle();
      fault = k->Check(n);
      k->Tally();
    }
    EXPECT_TRUE(fault.empty()) << "run " << r << ": " << fault;
    EXPECT_GT(k->following, cycles / 10) << "run " << r;
    EXPECT_GT(k->leapfrogs, 0) << "run " << r;
    std::printf("run %ld: following %ld leapfrogs %ld\n", r, k->following, k->leapfrogs);
    delete k;
  }
}
}  // namespace
