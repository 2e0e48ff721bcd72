// Coupled axes on drives that follow their commands: masters driven at a velocity, slaves
// geared or cammed to them through the immediate ring, cam tables written as the loader does.
#pragma once

#include <initializer_list>
#include <utility>

#include "nc/tests/nc_move_fixture.h"

class CoupleFixture : public MoveFixture {
 public:
  using MoveFixture::MoveFixture;

  // Axis a runs at velocity v on top of whatever else drives it (its additive velocity).
  void drive(int a, double v) {
    ManageVelAdditive_ctrl &add = hal().Axis[a].Special[SpecialCmd_VelAddi].VelAdditive;
    add.Enable = 1;
    add.AdditiveMode = MC_Additive_Vel;
    add.Velocity = v;
  }

  int post_cmd(int a, const Axis_Cmd_t &e) { return nc_ring::post(hal().Axis[a].CmdQueue, e); }
  int post_cmd(int a, int type) {
    Axis_Cmd_t e{};
    e.Type = type;
    return post_cmd(a, e);
  }

  static Axis_Cmd_t GearIn(int master, double numerator, int denominator, int type = MC_GearType_Linear) {
    Axis_Cmd_t e{};
    e.Type = AxisCmd_GearIn;
    MoveGearGeneric_ctrl &g = e.CmdData.MoveGearGeneric;
    g.Master = master;
    g.RatioNumerator = numerator;
    g.RatioDenominator = denominator;
    g.SlaveType = type;
    return e;
  }

  // A flying saw (catch-up type MC_GearType_FlySaw_Pos or _Vel) to the synchronisation positions;
  // an acceleration of 0 leaves the axis's own.
  static Axis_Cmd_t FlyingSaw(int master, double ratio, double master_sync, double slave_sync,
                              int type = MC_GearType_FlySaw_Pos, double vel = 50.0, double acc = 0.0) {
    Axis_Cmd_t e{};
    e.Type = AxisCmd_FlyingSaw;
    MoveGearGeneric_ctrl &g = e.CmdData.MoveGearGeneric;
    g.Master = master;
    g.RatioNumerator = ratio;
    g.RatioDenominator = 1;
    g.MasterSyncPosition = master_sync;
    g.SlaveSyncPosition = slave_sync;
    g.Vel = vel;
    g.Acc = g.Dcc = acc;
    g.SlaveType = type;
    return e;
  }

  // Up to four {master, ratio} pairs; the other places hold no master.
  static Axis_Cmd_t MultiMaster(std::initializer_list<std::pair<int, int>> masters) {
    Axis_Cmd_t e{};
    e.Type = AxisCmd_MultiMaster;
    MoveMultiMaster_ctrl &m = e.CmdData.MoveMultiMaster;
    for (int i = 0; i < MULTI_MASTER_NUM; ++i) m.Master[i] = NC_NO_AXIS;
    int i = 0;
    for (const auto &mr : masters) {
      m.Master[i] = mr.first;
      m.Ratio[i] = mr.second;
      ++i;
    }
    return e;
  }

  static Axis_Cmd_t CamIn(int master, int table, int activation = MC_Camactivation_Instantaneous,
                          int start = MC_StartMode_Absolute) {
    Axis_Cmd_t e{};
    e.Type = AxisCmd_CamIn;
    MoveCamIn_ctrl &c = e.CmdData.MoveCamIn;
    c.Master = master;
    c.MasterScaling = 1.0;
    c.SlaveScaling = 1.0;
    c.CamTableID = table;
    c.ActivationMode = activation;
    c.StartMode = start;
    return e;
  }

  // Cam table t with the given abscissae, every segment of one law with one coefficient row;
  // the start value is the first point's.
  MC_CamPoints &table(int t, std::initializer_list<double> xs, int law, std::initializer_list<double> coef,
                      double start = 0.0) {
    MC_CamPoints &c = hal().CamTable.CamPoint[t];
    c = MC_CamPoints{};
    for (double x : xs) c.PointX[c.PointNum++] = x;
    for (int i = 0; i + 1 < c.PointNum; ++i) {
      c.type[i] = law;
      int j = 0;
      for (double v : coef) c.Solve[i][j++] = v;
    }
    c.PointY = start;
    return c;
  }

  double set_vel(int a) { return priv(a).fCurSetVel; }
};
