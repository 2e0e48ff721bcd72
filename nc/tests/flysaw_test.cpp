// Catch-up of the flying saw: the planning routines on plain numbers (velocity changes, the
// velocity and position tables, the refusals), then the playback on axes whose master runs at a
// velocity: in gear at the synchronisation positions, on the master's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "nc/NC_FlySaw.h"
#include "nc/tests/nc_couple_fixture.h"

namespace {

constexpr double T = 0.001;

double SegSum(const NC_GetPara &p, int n) {
  double t = 0.0;
  for (int k = 0; k < n; ++k) t += p.t_para[k];
  return t;
}

// Segments a table is played over: 7 of a direct table (its eighth lies past its end), 13 of a
// stop, move and restart table, all of a velocity table.
int PlayedSegments(const NC_GetPara &p) { return p.move == 8 ? 7 : p.time; }

TEST(FlySawPlanning, VelocityChangeTimesAndJerks) {
  struct Case {
    double v_from, v_to, acc, dcc, jerk;
    double t0, t1, t_all, j0;
  } cases[] = {
      {0.0, 10.0, 100.0, 100.0, 1000.0, 0.1, 0.0, 0.2, 1000.0},      // exactly at the acceleration limit
      {10.0, 0.0, 100.0, 50.0, 1000.0, 0.05, 0.15, 0.25, -1000.0},   // down with the deceleration
      {-5.0, 5.0, 1000.0, 10.0, 1e5, 0.01, 0.0, 0.02, 1e5},           // up through 0: the acceleration
  };
  for (const Case &c : cases) {
    const NC_GoToV g = GetTime_GoToV(c.v_from, c.v_to, c.acc, c.dcc, c.jerk);
    EXPECT_NEAR(g.t[0], c.t0, 1e-12) << c.v_from << " -> " << c.v_to;
    EXPECT_NEAR(g.t[1], c.t1, 1e-12) << c.v_from << " -> " << c.v_to;
    EXPECT_NEAR(g.t[2], c.t0, 1e-12) << c.v_from << " -> " << c.v_to;
    EXPECT_NEAR(g.t_all, c.t_all, 1e-12) << c.v_from << " -> " << c.v_to;
    EXPECT_EQ(g.j[0], c.j0);
    EXPECT_EQ(g.j[1], 0.0);
    EXPECT_EQ(g.j[2], -c.j0);
  }
}

TEST(FlySawPlanning, VelocityTableEndsAtTheGearedVelocityForItsLastPeriod) {
  struct Case {
    double v_slave, vm, ratio;
    int time;
  } cases[] = {
      {10.0, -10.0, 0.5, 7},  // opposite signs: through rest
      {-3.0, 2.0, 2.0, 7},
      {0.0, 20.0, 1.5, 4},
      {5.0, 20.0, 1.0, 4},
      {30.0, 10.0, 1.0, 4},
      {-8.0, -4.0, 2.0, 4},  // already there
  };
  for (const Case &c : cases) {
    const NC_FlySaw f = NC_PlanGearVel(c.v_slave, c.vm, c.ratio, 1000.0, 500.0, 1e5, T);
    ASSERT_TRUE(f.flag) << c.v_slave;
    const NC_GetPara &p = f.Para;
    const double v_target = c.vm * c.ratio;
    EXPECT_EQ(p.move, 0);
    EXPECT_EQ(p.time, c.time) << c.v_slave;
    EXPECT_EQ(f.CountTime, 0.0);
    EXPECT_NEAR(f.TotalTime, SegSum(p, p.time), 1e-12);
    // The last segment is one period at the geared velocity, without acceleration.
    EXPECT_EQ(p.t_para[p.time - 1], T);
    EXPECT_EQ(p.j_para[p.time - 1], 0.0);
    EXPECT_NEAR(p.v_para[p.time - 1], v_target, 1e-9) << c.v_slave;
    EXPECT_NEAR(p.a_para[p.time - 1], 0.0, 1e-9) << c.v_slave;
    EXPECT_NEAR(p.v_para[p.time], v_target, 1e-9) << c.v_slave;
    EXPECT_EQ(p.s_para[0], 0.0);
    EXPECT_NEAR(NC_FlySawPos(p, f.TotalTime) - NC_FlySawPos(p, f.TotalTime - T), v_target * T, 1e-9);
  }
}

NC_GearPosInput Input(double t_raw, double v_slave, double v_target, double distance) {
  NC_GearPosInput in{};
  in.master_pos = 100.0;
  in.master_vel = 20.0;
  in.master_sync = in.master_pos + t_raw * in.master_vel;
  in.slave_pos = -7.0;
  in.slave_vel = v_slave;
  in.ratio = v_target / in.master_vel;
  in.v_max = 60.0;
  in.acc = 1000.0;
  in.dcc = 500.0;
  in.jerk = 1e5;
  in.T = T;
  const double rem = std::fmod(t_raw, T);
  in.slave_sync = in.slave_pos + distance + rem * v_target;
  return in;
}

TEST(FlySawPlanning, PositionPlanCutsTheRemainderOfAPeriod) {
  // t_raw 0.0125 s: 12 whole periods, the half period left is travelled at the geared velocity.
  NC_GearPosInput in = Input(0.0125, 0.0, 40.0, 0.0);
  in.slave_sync = in.slave_pos + 0.3;
  in.acc = in.dcc = 1e5;
  in.jerk = 1e8;
  in.v_max = 1000.0;
  const NC_FlySaw f = NC_PlanGearPos(in);
  ASSERT_TRUE(f.flag) << f.ErrorID;
  EXPECT_NEAR(f.TotalTime, 0.012, 1e-12);
  EXPECT_NEAR(NC_FlySawPos(f.Para, f.TotalTime), 0.3 - 0.0005 * 40.0, 1e-9);
  EXPECT_NEAR(f.Para.s_para[0], in.slave_pos, 1e-12);
}

// Every plan found ends at its distance and the geared velocity, at rest in acceleration, with
// whole periods, durations not below 0 and accelerations within the limits; every refusal is one
// of the distance and time errors. Over a grid of start and target velocities, times and
// distances around the distance at the geared velocity.
TEST(FlySawPlanning, EveryPlanFoundMeetsItsTarget) {
  int found = 0, direct = 0, restart = 0, refused = 0;
  for (double v_slave : {-30.0, 0.0, 15.0, 40.0}) {
    for (double v_target : {-20.0, 0.0, 10.0, 40.0}) {
      for (double t_raw : {0.0504, 0.3003, 1.0007}) {
        for (double offset : {-40.0, -8.0, -2.0, -0.3, 0.0, 0.3, 2.0, 8.0, 40.0}) {
          const double t_all = t_raw - std::fmod(t_raw, T);
          const double distance = v_target * t_all + offset;
          const NC_FlySaw f = NC_PlanGearPos(Input(t_raw, v_slave, v_target, distance));
          ::testing::Message m;
          m << "v_slave " << v_slave << " v_target " << v_target << " t_raw " << t_raw << " offset " << offset;
          if (!f.flag) {
            ++refused;
            EXPECT_TRUE(f.ErrorID == MC_ERROR_GEARINPOS_MASTER_DISTANCE_ERROR ||
                        f.ErrorID == MC_ERROR_GEARINPOS_SLAVE_DISTANCE_LONG ||
                        f.ErrorID == MC_ERROR_GEARINPOS_SLAVE_DISTANCE_SHORT)
                << m << " error " << f.ErrorID;
            continue;
          }
          ++found;
          const NC_GetPara &p = f.Para;
          ASSERT_TRUE(p.move == 8 || p.move == 14) << m;
          (p.move == 8 ? direct : restart)++;
          const int n = PlayedSegments(p);
          EXPECT_NEAR(f.TotalTime, t_all, 1e-12) << m;
          EXPECT_NEAR(SegSum(p, n), t_all, 1e-9) << m;
          EXPECT_NEAR(NC_FlySawPos(p, f.TotalTime), distance, 1e-6) << m;
          EXPECT_NEAR(p.v_para[n], v_target, 1e-6) << m;
          EXPECT_NEAR(p.a_para[n], 0.0, 1e-6) << m;
          for (int k = 0; k <= n; ++k) {
            EXPECT_LE(std::fabs(p.a_para[k]), 1000.0 * (1 + 1e-4)) << m << " segment " << k;
            EXPECT_LE(std::fabs(p.v_para[k]), 60.0 + 1e-6) << m << " segment " << k;
            if (k < n) {
              EXPECT_GE(p.t_para[k], 0.0) << m << " segment " << k;
            }
          }
        }
      }
    }
  }
  // The grid reaches every outcome.
  EXPECT_GT(direct, 10);
  EXPECT_GT(restart, 10);
  EXPECT_GT(refused, 10);
  EXPECT_EQ(found + refused, 4 * 4 * 3 * 9);
}

TEST(FlySawPlanning, ClassificationOfDistanceAndTime) {
  struct Case {
    const char *what;
    double t_raw, v_slave, v_target, distance;
    int error;  // 0: a plan
    int move;
  } cases[] = {
      {"too little time to change velocity", 0.0203, 0.0, 40.0, 0.4, MC_ERROR_GEARINPOS_MASTER_DISTANCE_ERROR, 0},
      {"farther than the fastest profile", 0.2002, 0.0, 40.0, 20.0, MC_ERROR_GEARINPOS_SLAVE_DISTANCE_LONG, 0},
      {"shorter than the slowest profile", 0.2002, 0.0, 40.0, -20.0, MC_ERROR_GEARINPOS_SLAVE_DISTANCE_SHORT, 0},
      // From rest there is time to move and then accelerate: stop, move and restart, although
      // a direct profile exists.
      {"restart fits", 0.5004, 0.0, 40.0, 10.0, 0, 14},
      // At the geared velocity already, a little short: no time to stop and come back.
      {"direct, scaled down", 0.2002, 40.0, 40.0, 7.8, 0, 8},
      {"direct, scaled up", 0.2002, 40.0, 40.0, 8.2, 0, 8},
  };
  for (const Case &c : cases) {
    const NC_FlySaw f = NC_PlanGearPos(Input(c.t_raw, c.v_slave, c.v_target, c.distance));
    EXPECT_EQ(f.ErrorID, c.error) << c.what;
    EXPECT_EQ(f.flag, c.error == 0) << c.what;
    if (c.error == 0) {
      EXPECT_EQ(f.Para.move, c.move) << c.what;
      EXPECT_NEAR(NC_FlySawPos(f.Para, f.TotalTime), c.distance, 1e-6) << c.what;
    }
  }
}

TEST(FlySawPlanning, RestToRestMoveCoversItsDistance) {
  struct Case {
    double D, a_a, a_d, V;
  } cases[] = {
      {50.0, 1000.0, 500.0, 60.0},  // with cruise
      {2.0, 1000.0, 1000.0, 60.0},  // shorter constant acceleration, symmetric
      {2.0, 1000.0, 200.0, 60.0},   // asymmetric: the peak is lowered
      {0.01, 1000.0, 500.0, 60.0},  // no constant acceleration at all
      {0.0, 1000.0, 500.0, 60.0},
  };
  for (const Case &c : cases) {
    for (double sign : {1.0, -1.0}) {
      const NC_GetPtp m = PTPFunc(c.D, sign, c.a_a, c.a_d, 1e5, c.V);
      NC_GetPara p{};
      for (int k = 0; k < 7; ++k) {
        p.t_para[k] = m.GetTime[k];
        p.j_para[k] = m.GetJerk[k];
        EXPECT_GE(m.GetTime[k], 0.0) << c.D;
      }
      p.time = 7;
      GetMotionPara(&p, 7, 0.0, 0.0);
      EXPECT_NEAR(p.s_para[7], sign * c.D, 1e-5) << c.D << " " << sign;
      EXPECT_NEAR(p.v_para[7], 0.0, 1e-9) << c.D;
      EXPECT_NEAR(p.a_para[7], 0.0, 1e-9) << c.D;
      EXPECT_NEAR(SegSum(p, 7), m.t_all, 1e-12);
      for (int k = 0; k <= 7; ++k) EXPECT_LE(std::fabs(p.v_para[k]), c.V + 1e-9) << c.D;
    }
  }
}

TEST(FlySawPlanning, HostileInputsGiveAnErrorOrAFiniteTable) {
  struct Case {
    const char *what;
    void (*edit)(NC_GearPosInput &);
    int error;  // -1: any refusal or a finite plan
  } cases[] = {
      {"no acceleration", [](NC_GearPosInput &in) { in.acc = 0.0; }, MC_ERROR_AXIS_CONFIG_ERROR},
      {"no jerk", [](NC_GearPosInput &in) { in.jerk = 0.0; }, MC_ERROR_AXIS_CONFIG_ERROR},
      {"jerk no number", [](NC_GearPosInput &in) { in.jerk = NAN; }, MC_ERROR_AXIS_CONFIG_ERROR},
      {"no velocity", [](NC_GearPosInput &in) { in.v_max = 0.0; }, MC_ERROR_AXIS_CONFIG_ERROR},
      {"master at rest", [](NC_GearPosInput &in) { in.master_vel = 0.0; }, MC_ERROR_MASTER_NOT_VELOCITY},
      {"master velocity no number", [](NC_GearPosInput &in) { in.master_vel = NAN; }, MC_ERROR_MASTER_NOT_VELOCITY},
      {"master past its position", [](NC_GearPosInput &in) { in.master_sync = in.master_pos - 1.0; },
       MC_ERROR_GEARINPOS_MASTER_DISTANCE_ERROR},
      {"master within a period of it", [](NC_GearPosInput &in) { in.master_sync = in.master_pos + 0.5 * T * 20.0; },
       MC_ERROR_GEARINPOS_MASTER_DISTANCE_ERROR},
      {"master beyond it the other way", [](NC_GearPosInput &in) { in.master_vel = -20.0; },
       MC_ERROR_GEARINPOS_MASTER_DISTANCE_ERROR},
      {"position no number", [](NC_GearPosInput &in) { in.slave_sync = NAN; }, -1},
      {"slave velocity no number", [](NC_GearPosInput &in) { in.slave_vel = NAN; }, -1},
      {"huge limits", [](NC_GearPosInput &in) { in.acc = in.dcc = in.jerk = in.v_max = 1e300; }, -1},
      {"tiny limits", [](NC_GearPosInput &in) { in.acc = in.dcc = in.jerk = 1e-300; }, -1},
      {"huge ratio", [](NC_GearPosInput &in) { in.ratio = 1e300; }, -1},
      {"slave faster than its limit", [](NC_GearPosInput &in) { in.slave_vel = 500.0; }, -1},
      {"tiny period", [](NC_GearPosInput &in) { in.T = 1e-300; }, -1},
  };
  for (const Case &c : cases) {
    NC_GearPosInput in = Input(0.3, 10.0, 20.0, 6.0);
    c.edit(in);
    const NC_FlySaw f = NC_PlanGearPos(in);
    if (c.error >= 0) {
      EXPECT_FALSE(f.flag) << c.what;
      EXPECT_EQ(f.ErrorID, c.error) << c.what;
      continue;
    }
    if (!f.flag) {
      EXPECT_GT(f.ErrorID, 0) << c.what;
      continue;
    }
    const NC_GetPara &p = f.Para;
    EXPECT_TRUE(std::isfinite(f.TotalTime)) << c.what;
    for (int k = 0; k <= p.time; ++k) {
      EXPECT_TRUE(std::isfinite(p.s_para[k]) && std::isfinite(p.v_para[k]) && std::isfinite(p.a_para[k]) &&
                  std::isfinite(p.j_para[k]) && std::isfinite(p.t_para[k]))
          << c.what << " segment " << k;
    }
    for (double t = 0.0; t <= f.TotalTime; t += f.TotalTime / 50.0)
      EXPECT_TRUE(std::isfinite(NC_FlySawPos(p, t))) << c.what;
  }
  // The velocity type: limits and a master at rest.
  EXPECT_EQ(NC_PlanGearVel(0.0, 20.0, 1.0, 0.0, 500.0, 1e5, T).ErrorID, MC_ERROR_AXIS_CONFIG_ERROR);
  EXPECT_EQ(NC_PlanGearVel(0.0, 20.0, 1.0, 1000.0, 500.0, NAN, T).ErrorID, MC_ERROR_AXIS_CONFIG_ERROR);
  EXPECT_EQ(NC_PlanGearVel(0.0, 0.0, 1.0, 1000.0, 500.0, 1e5, T).ErrorID, MC_ERROR_MASTER_NOT_VELOCITY);
}

// ---- on axes ------------------------------------------------------------------------------

// Slave 1 catches up with master 0, which runs at 20; limits of the configured axis.
class SawFixture : public CoupleFixture {
 public:
  SawFixture(AxisLimits limits = AxisLimits::Configured()) : CoupleFixture(2, limits) {
    drive(0, 20.0);
    step(10);
  }

  NC_Couple_t &couple() { return priv(1).stCouple; }
  bool start_sync(int slot) { return cmd(1, slot).CmdData.MoveGearGeneric.StartSync; }
  bool profile_runs() { return couple().iGearRunSwitchFlag == 1 && couple().iGearingSwitchFlag == 10; }

  // Steps until the command is answered, checking every cycle that StartSync is set exactly while
  // the profile runs; the cycles taken.
  int run_catch_up(int slot, int limit = 5000) {
    int i = 0;
    for (; i < limit && !cmd(1, slot).Done && !cmd(1, slot).Error; ++i) {
      step();
      EXPECT_EQ(start_sync(slot), profile_runs()) << "cycle " << i;
    }
    return i;
  }

  // Offset of the slave from where the gear puts it: 0 when it is in synchronism.
  double sync_error(double ratio, double master_sync, double slave_sync) {
    return (set_pos(1) - slave_sync) - ratio * (set_pos(0) - master_sync);
  }
};

TEST(FlySawPlayback, SlaveMeetsItsPositionWhereTheMasterMeetsItsOwn) {
  struct Case {
    const char *what;
    double ratio, lead, slave_sync;
    double slave_vel;      // the slave's own velocity move when the command comes
    double master_after;   // master velocity once the profile runs (20: unchanged)
  } cases[] = {
      {"from rest", 1.0, 10.0, 4.0, 0.0, 20.0},
      {"from rest, master at half speed", 1.0, 10.0, 4.0, 0.0, 10.0},
      {"ratio 1.5, master faster", 1.5, 12.0, 9.0, 0.0, 26.0},
      {"moving slave, direct table, master slower", 1.0, 4.0, 3.9, 20.0, 17.0},
      {"moving the other way", 0.5, 10.0, 1.0, -15.0, 20.0},
  };
  for (const Case &c : cases) {
    SawFixture k;
    if (c.slave_vel != 0.0) {
      k.post(1, c.slave_vel > 0 ? AxisCmd_Endless_Plus : AxisCmd_Endless_Minus, 0.0, MC_Aborting,
             std::fabs(c.slave_vel));
      k.step(300);
      ASSERT_NEAR(k.set_vel(1), c.slave_vel, 1e-9) << c.what;
    }
    const double master_sync = k.set_pos(0) + c.lead;
    const double slave_sync = k.set_pos(1) + c.slave_sync;
    // Vel 21 keeps a moving slave from stopping and restarting in time: the direct table runs.
    const int slot = k.post_cmd(1, CoupleFixture::FlyingSaw(0, c.ratio, master_sync, slave_sync,
                                                            MC_GearType_FlySaw_Pos, c.slave_vel > 0 ? 21.0 : 50.0));
    double v_last = k.set_vel(1), max_step = 0.0;
    bool changed = false;
    for (int i = 0; i < 5000 && !k.cmd(1, slot).Done && !k.cmd(1, slot).Error; ++i) {
      k.step();
      EXPECT_EQ(k.start_sync(slot), k.profile_runs()) << c.what << " cycle " << i;
      // Until the master changes its velocity the slave's changes by at most one acceleration
      // step a cycle: it is taken over without a jump.
      if (!changed || c.master_after == 20.0) max_step = std::fmax(max_step, std::fabs(k.set_vel(1) - v_last));
      v_last = k.set_vel(1);
      if (k.profile_runs() && !changed) {
        k.drive(0, c.master_after);
        changed = true;
      }
    }
    ASSERT_TRUE(k.cmd(1, slot).Done) << c.what << " error " << k.cmd(1, slot).ErrorID;
    // A slave moving along (Vel 21) runs the direct table; one that must reverse stops first.
    if (c.slave_vel != 0.0) {
      EXPECT_EQ(k.couple().FlySaw.Para.move, c.slave_vel > 0 ? 8 : 14) << c.what;
    }
    EXPECT_FALSE(k.start_sync(slot));
    EXPECT_LE(max_step, 1000.0 * T + 1e-9) << c.what;
    EXPECT_NEAR(k.sync_error(c.ratio, master_sync, slave_sync), 0.0, 1e-9) << c.what;
    for (int i = 0; i < 50; ++i) {
      k.step();
      EXPECT_NEAR(k.sync_error(c.ratio, master_sync, slave_sync), 0.0, 1e-9) << c.what;
    }
    EXPECT_NEAR(k.set_vel(1), c.ratio * c.master_after, 1e-9) << c.what;
    EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_SynchronizedMotion);
    EXPECT_EQ(k.priv(1).stMove.iCmdIdx, slot);  // the coupling keeps its slot
  }
}

TEST(FlySawPlayback, MasterAtHalfSpeedHalvesTheProfile) {
  // The same catch-up twice: the second time the master runs at half its planned velocity from
  // the first profile cycle on, and the profile takes twice the cycles.
  int cycles[2];
  for (int half = 0; half < 2; ++half) {
    SawFixture k;
    k.para(0).dData[AxisAcc] = k.para(0).dData[AxisDcc] = 1e6;  // the master changes in one cycle
    const double master_sync = k.set_pos(0) + 10.0;
    const int slot = k.post_cmd(1, CoupleFixture::FlyingSaw(0, 1.0, master_sync, k.set_pos(1) + 4.0));
    k.step(2);
    ASSERT_TRUE(k.profile_runs());
    if (half) k.drive(0, 10.0);
    cycles[half] = k.run_catch_up(slot);
    ASSERT_TRUE(k.cmd(1, slot).Done);
  }
  EXPECT_NEAR(cycles[1], 2 * cycles[0], 2);
}

TEST(FlySawPlayback, ReversingMasterEndsTheCatchUp) {
  SawFixture k;
  const int slot = k.post_cmd(1, CoupleFixture::FlyingSaw(0, 1.0, k.set_pos(0) + 10.0, k.set_pos(1) + 4.0));
  k.step(50);
  ASSERT_TRUE(k.start_sync(slot));
  k.drive(0, -20.0);
  k.run_catch_up(slot, 100);
  EXPECT_TRUE(k.cmd(1, slot).Error);
  EXPECT_EQ(k.cmd(1, slot).ErrorID, MC_ERROR_GEARINPOS_MASTER_REBACK);
  EXPECT_FALSE(k.start_sync(slot));
  EXPECT_EQ(k.priv(1).iCurMode, Mode_IDLE);
  EXPECT_EQ(k.couple().fCalVel, 0.0);
  k.step(50);
  EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_StandStill);
  EXPECT_EQ(k.set_vel(1), 0.0);
}

TEST(FlySawPlayback, VelocityTypeReachesTheGearedVelocity) {
  for (double slave_vel : {0.0, -10.0, 35.0}) {
    SawFixture k;
    if (slave_vel != 0.0) {
      k.post(1, slave_vel > 0 ? AxisCmd_Endless_Plus : AxisCmd_Endless_Minus, 0.0, MC_Aborting,
             std::fabs(slave_vel));
      k.step(300);
    }
    const int slot = k.post_cmd(1, CoupleFixture::FlyingSaw(0, 1.5, 0.0, 0.0, MC_GearType_FlySaw_Vel));
    double v_last = k.set_vel(1), max_step = 0.0;
    for (int i = 0; i < 2000 && !k.cmd(1, slot).Done && !k.cmd(1, slot).Error; ++i) {
      k.step();
      EXPECT_EQ(k.start_sync(slot), k.profile_runs()) << slave_vel;
      max_step = std::fmax(max_step, std::fabs(k.set_vel(1) - v_last));
      v_last = k.set_vel(1);
    }
    ASSERT_TRUE(k.cmd(1, slot).Done) << slave_vel << " error " << k.cmd(1, slot).ErrorID;
    EXPECT_EQ(k.couple().FlySaw.Para.time, slave_vel < 0 ? 7 : 4) << slave_vel;
    EXPECT_NEAR(k.set_vel(1), 30.0, 1e-9) << slave_vel;
    EXPECT_LE(max_step, 1000.0 * T + 1e-9) << slave_vel;
    k.step(20);
    EXPECT_NEAR(k.set_vel(1), 30.0, 1e-9) << slave_vel;
  }
}

TEST(FlySawIntake, RefusalsAtIntake) {
  struct Case {
    const char *what;
    AxisLimits limits;
    double master_vel;
    int type;
    double acc;
    int error;
  } cases[] = {
      {"position type, master at rest", AxisLimits::Configured(), 0.0, MC_GearType_FlySaw_Pos, 0.0,
       MC_ERROR_MASTER_NOT_VELOCITY},
      {"velocity type, master at rest", AxisLimits::Configured(), 0.0, MC_GearType_FlySaw_Vel, 0.0,
       MC_ERROR_MASTER_NOT_VELOCITY},
      {"position type, no limits", AxisLimits::Unconfigured(), 20.0, MC_GearType_FlySaw_Pos, 0.0,
       MC_ERROR_AXIS_CONFIG_ERROR},
      {"velocity type, no limits", AxisLimits::Unconfigured(), 20.0, MC_GearType_FlySaw_Vel, 0.0,
       MC_ERROR_AXIS_CONFIG_ERROR},
      // The command's acceleration stands in for the axis's, but nothing for its jerk.
      {"velocity type, no jerk", AxisLimits::Unconfigured(), 20.0, MC_GearType_FlySaw_Vel, 1000.0,
       MC_ERROR_AXIS_CONFIG_ERROR},
  };
  for (const Case &c : cases) {
    CoupleFixture k(2, c.limits);
    k.drive(0, c.master_vel);
    k.step(10);
    const int slot =
        k.post_cmd(1, CoupleFixture::FlyingSaw(0, 1.0, k.set_pos(0) + 10.0, 4.0, c.type, 50.0, c.acc));
    k.step();
    EXPECT_TRUE(k.cmd(1, slot).Error) << c.what;
    EXPECT_EQ(k.cmd(1, slot).ErrorID, c.error) << c.what;
    EXPECT_EQ(k.priv(1).iCurMode, Mode_IDLE) << c.what;
    EXPECT_FALSE(k.cmd(1, slot).CmdData.MoveGearGeneric.StartSync) << c.what;
  }
}

TEST(FlySawIntake, TargetsAgainstSoftLimitsAndEnables) {
  // Both axes homed with soft limits at +-50 and standing at 0; the slave's target is checked
  // before the master's, and both before anything else (the master is at rest throughout).
  struct Case {
    double slave_target, master_target;
    int axis;  // whose direction enable is cleared, -1 none
    bool positive;
    int error;
  } cases[] = {
      {60.0, 60.0, -1, true, MC_ERROR_WILLEXCEED_SOFTLIMIT_MAXIMUM},
      {50.0 + 1e-6, 0.0, -1, true, MC_ERROR_WILLEXCEED_SOFTLIMIT_MAXIMUM},
      {10.0, 60.0, 1, true, MC_ERROR_POSITIVE_NO_ENABLE},
      {-60.0, 60.0, -1, true, MC_ERROR_WILLEXCEED_SOFTLIMIT_MINIMUM},
      {-10.0, 60.0, 1, false, MC_ERROR_NEGATIVE_NO_ENABLE},
      {0.0, 60.0, 1, false, MC_ERROR_NEGATIVE_NO_ENABLE},  // not beyond: the negative side
      {10.0, 60.0, -1, true, MC_ERROR_GEARINPOS_MASTERPOS_EXCEED_MAXIMUM},
      {10.0, 10.0, 0, true, MC_ERROR_GEARINPOS_MASTERPOSITIVE_NO_ENABLE},
      {10.0, -60.0, -1, true, MC_ERROR_GEARINPOS_MASTERPOS_EXCEED_MINIMUM},
      {10.0, -10.0, 0, false, MC_ERROR_GEARINPOS_MASTERNEGATIVE_NO_ENABLE},
      {50.0 + 0.5e-6, 10.0, -1, true, MC_ERROR_MASTER_NOT_VELOCITY},  // within the tolerance
  };
  for (const Case &c : cases) {
    CoupleFixture k(2);
    for (int a : {0, 1}) {
      k.priv(a).iHomeFlag = 1;
      k.para(a).bData[EnableLimitPos] = k.para(a).bData[EnableLimitNeg] = 1;
      k.para(a).dData[SWLimitPos] = 50.0;
      k.para(a).dData[SWLimitNeg] = -50.0;
    }
    if (c.axis >= 0) {
      ManagePower_ctrl &pw = k.hal().Axis[c.axis].Special[SpecialCmd_Power].Power;
      (c.positive ? pw.EnablePositive : pw.EnableNegative) = 0;
    }
    const int slot = k.post_cmd(1, CoupleFixture::FlyingSaw(0, 1.0, c.master_target, c.slave_target));
    k.step();
    EXPECT_EQ(k.cmd(1, slot).ErrorID, c.error) << c.slave_target << " " << c.master_target;
  }
}

}  // namespace
