// An axis over a sheet with the auxiliary application's stand-in answering in the same
// process: each cycle the stand-in serves what the kernel asked for in the cycles before, the
// sensor gives its reading, the kernel runs and the drive takes its command.
#pragma once

#include <functional>
#include <vector>

#include "nc/tests/nc_sheet_fixture.h"
#include "sim/aux_serve.h"

class AuxRig : public MoveFixture {
 public:
  // The head starts `height` above the sheet, at position 0; the axis is homed with soft
  // limits 5 below the sheet and at 40; the sensor's mapping is the identity.
  explicit AuxRig(double height) : MoveFixture(1) {
    MC_Axis_para &p = para(0);
    FollowParameters(p);
    p.bData[EnableLimitPos] = p.bData[EnableLimitNeg] = 1;
    p.dData[SWLimitPos] = 40.0;
    p.dData[SWLimitNeg] = -height - 5.0;
    p.dData[AxisDefaultVel] = 50.0;
    priv(0).iHomeFlag = 1;
    IdentityFit(aux().Axis[0].stCali);
    surface = -height;
  }

  // One cycle (k cycles).
  void run(int k = 1) {
    for (int i = 0; i < k; ++i) {
      if (serving) auxsim::Serve(aux().Axis[0], canned, served_state, [&](const auxsim::Served &s) { OnServed(s); });
      pins(0).heightCap = sensor ? sensor() : SheetReading(gap());
      step();
    }
  }
  // Runs until the command in `slot` is answered or `limit` cycles have passed; the cycles.
  int run_until_answered(int slot, int limit = 50000) {
    int i = 0;
    for (; i < limit && !cmd(0, slot).Done && !cmd(0, slot).Error; ++i) run();
    return i;
  }
  int post_cmd(const Axis_Cmd_t &e) { return nc_ring::post(hal().Axis[0].CmdQueue, e); }
  int post_reset() {
    Axis_Cmd_t r{};
    r.Type = AxisCmd_Reset;
    return post_cmd(r);
  }

  double gap() { return priv(0).fCurActPos - surface; }
  // The sheet's reading: the reference curve above it, a drop of touch_drop on it.
  uint32_t SheetReading(double g) const { return g > 0.0 ? ReadingFor(g) : ReadingFor(0.0) - touch_drop; }

  double surface;
  uint32_t touch_drop = 100000;
  std::function<uint32_t()> sensor;  // replaces the sheet when set
  bool serving = true;               // the stand-in answers
  auxsim::Canned canned;
  auxsim::AxisState served_state;
  std::vector<auxsim::Served> log;   // what the stand-in served, in order
  std::vector<AuxSelfTuning_t> data_sets;  // the self-tuning data sets as the stand-in took them
  std::vector<NC_SelfTuning_t> data_set_starts;  // the kernel's record then (start values, window)

 private:
  void OnServed(const auxsim::Served &s) {
    log.push_back(s);
    if (s.event == auxsim::Event::TuneFH || s.event == auxsim::Event::TuneCF) {
      data_sets.push_back(aux().Axis[0].stTuning);
      data_set_starts.push_back(priv(0).stSelfTuning);
    }
  }
};
