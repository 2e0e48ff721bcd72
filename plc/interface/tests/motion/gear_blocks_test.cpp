// Gearing and camming blocks: their refusals in order, the entries they post, their posting machines
// against a stand-in whose answers the test writes, and coupled axes on the kernel core.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "nc/tests/nc_couple_fixture.h"
#include "plc/interface/MC_Gear.h"
#include "plc/interface/MC_Posting.h"
#include "plc/interface/tests/motion/motion_support.h"

namespace {

// A comparison with NaN is false whichever way it is written, so a limit check has to be phrased
// to refuse it. The cases feed it as a velocity, a ratio and a scaling for that reason.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One coupling block instance: its master and slave references, its FunctionState and outputs
// (Done is InGear or InSync; StartSync of the synchronised gear-in apart).
struct Gear {
  Gear(int32_t master_addr, int32_t slave_addr) {
    master.NCADDR = master_addr;
    slave.NCADDR = slave_addr;
  }
  AXIS_REF master{}, slave{};
  // Carries the block's state from call to call, including bufId, the slot of the posted entry,
  // through which the tests reach that entry to play the kernel. One record therefore has to stay
  // with one instance.
  FunctionState fs{};
  Out out;
  IEC_BOOL start_sync = 0;
};

// The order must match the block's output parameters. The argument is expanded six times, so pass
// a plain name without side effects.
#define GEAR_OUTPUTS(g) &(g).out.Done, &(g).out.Busy, &(g).out.Active, &(g).out.CommandAborted, &(g).out.Error, &(g).out.ErrorID
// StartSync comes first and there is no Active, so out.Active keeps its initial value in the
// synchronised blocks.
#define SYNC_OUTPUTS(g) &(g).start_sync, &(g).out.Done, &(g).out.Busy, &(g).out.CommandAborted, &(g).out.Error, &(g).out.ErrorID
// The release blocks have neither Active nor CommandAborted, which is why an abort has to come out
// through Error and ErrorID.
#define RELEASE_OUTPUTS(g) &(g).out.Done, &(g).out.Busy, &(g).out.Error, &(g).out.ErrorID

// Acc, Dcc and Jerk get the distinct values 10, 20 and 30, so a swap between them shows in the
// entry compare. The other helpers pass the same three where their block takes them.
void GearIn(Gear& g, bool x, double num = 1.0, uint32_t den = 1) {
  MC_GearIn(&g.master, &g.slave, x, &g.fs, true, num, den, 7, 10.0, 20.0, 30.0, MC_Buffered, GEAR_OUTPUTS(g));
}
// Takes one ratio instead of a fraction; the entry carries it as numerator over denominator 1, for
// example -1.25 over 1.
void GearInDyn(Gear& g, bool x, double ratio) {
  MC_GearInDyn(&g.master, &g.slave, x, &g.fs, ratio, 10.0, 20.0, 30.0, MC_Buffered, GEAR_OUTPUTS(g));
}
// 7.0 and 8.0 end up as the master and slave sync positions and 40.0 as Vel. The block has no
// buffer mode argument; its entry is expected to say MC_Aborting.
void GearInPos(Gear& g, bool x, double num = 2.5, uint32_t den = 2) {
  MC_GearInPos(&g.master, &g.slave, x, &g.fs, num, den, 7.0, 8.0, MC_SYNCMODE{}, 40.0, 10.0, 20.0, 30.0,
               SYNC_OUTPUTS(g));
}
// Like GearInPos but without sync positions, which stay 0 in the entry.
void GearInVelo(Gear& g, bool x, double num = 3.0, uint32_t den = 4) {
  MC_GearInVelo(&g.master, &g.slave, x, &g.fs, num, den, MC_SYNCMODE{}, 40.0, 10.0, 20.0, 30.0, SYNC_OUTPUTS(g));
}
// The table number counts from 1 here, while the entry holds it from 0: table 10 is posted as 9.
// The default mode is MC_Aborting because cam-in refuses MC_Buffered.
void CamIn(Gear& g, bool x, int32_t table = 1, int32_t buffer_mode = MC_Aborting, double master_scaling = 3.0,
           double slave_scaling = 4.0) {
  MC_CamIn(&g.master, &g.slave, x, &g.fs, 1.0, 2.0, master_scaling, slave_scaling, MC_StartMode_MasterAbs_SlavesRel,
           table, buffer_mode, MC_Camactivation_Assoonaspossible, GEAR_OUTPUTS(g));
}
// A release names the slave alone; the master reference in Gear is not used.
void GearOut(Gear& g, bool x) { MC_GearOut(&g.slave, x, &g.fs, RELEASE_OUTPUTS(g)); }
void CamOut(Gear& g, bool x) { MC_CamOut(&g.slave, x, &g.fs, RELEASE_OUTPUTS(g)); }

// Four masters (0, 2, 3, 4 unless the case moves them) geared to slave 1.
struct Multi {
  AXIS_REF m[4]{}, slave{};
  FunctionState fs{};
  Out out;
  Multi() {
    const int32_t addr[4] = {0, 2, 3, 4};
    for (int i = 0; i < 4; ++i) m[i].NCADDR = addr[i];
    slave.NCADDR = 1;
  }
  // The ratios are passed as doubles, but the entry stores them as whole numbers.
  void call(bool x, double r1, double r2, double r3, double r4) {
    MC_GearInMultiMaster(&m[0], &m[1], &m[2], &m[3], &slave, x, &fs, r1, r2, r3, r4, 10.0, 20.0, 30.0, MC_Buffered,
                         GEAR_OUTPUTS(*this));
  }
};

// A stand-in with axes 0..4 at standstill; the master is 0, the slave 1.
struct Couple : NcStandIn {
  // An undefined master is refused, so the axes a case may touch start at standstill. Five of them
  // cover slave 1 and the four default masters 0, 2, 3 and 4 of Multi.
  Couple() {
    for (int a = 0; a < 5; ++a) set_state(a, MC_Axis_StandStill);
  }
  // Writes the set velocity in the kernel-to-PLC data, the value on which the blocks decide
  // whether an axis is running.
  void set_velocity(int a, double v) { axis(a).NcToPlc.dState[NTP_SetVelo] = v; }
};

// A refusal shows Error and its code with the other outputs off. A failure reported later by the
// kernel looks the same.
Out refused(uint16_t code) { return out(false, false, false, false, true, code); }
// Not just the state at rest: the call that posts an entry also leaves the outputs like this, and
// Busy appears from the following call.
const Out kIdle = out(false, false, false, false, false, 0);

// To pin the order, several cases break two conditions at once; the code that comes back tells
// which check ran first. Reordering the checks in the block changes these results.
TEST(GearIn, RefusesInItsOrderAndPostsNothing) {
  struct Case {
    const char* name;
    std::function<void(Couple&, Gear&)> setup;
    uint32_t denominator;
    uint16_t code;  // 0: posted
  } cases[] = {
      {"slave in error stop, master undefined",
       [](Couple& nc, Gear&) {
         // Both axes are at fault and the slave's code is expected, so the slave's state is
         // checked ahead of the master's.
         nc.set_state(1, MC_Axis_ErrorStop);
         nc.set_state(0, MC_Axis_Undefined);
       },
       1, MC_ERROR_AXIS_IS_ERRORSTOP},
      {"slave coupled already", [](Couple& nc, Gear&) { nc.set_state(1, MC_Axis_SynchronizedMotion); }, 1,
       MC_ERROR_AXIS_IS_COUPLING},
      {"master undefined, denominator 0", [](Couple& nc, Gear&) { nc.set_state(0, MC_Axis_Undefined); }, 0,
       MC_ERROR_MASTER_CONFIG_ERROR},
      {"master unassigned", [](Couple&, Gear& g) { g.master.NCADDR = NC_NO_AXIS; }, 1, MC_ERROR_MASTER_CONFIG_ERROR},
      {"master below the table", [](Couple&, Gear& g) { g.master.NCADDR = -1; }, 1, MC_ERROR_MASTER_CONFIG_ERROR},
      {"master above the table", [](Couple&, Gear& g) { g.master.NCADDR = 101; }, 1, MC_ERROR_MASTER_CONFIG_ERROR},
      {"slave above the table", [](Couple&, Gear& g) { g.slave.NCADDR = 101; }, 1, MC_ERROR_AXIS_CONFIG_ERROR},
      {"denominator 0 before the velocities",
       [](Couple& nc, Gear&) {
         // Both axes run and the denominator is 0 as well; reporting the denominator proves it is
         // checked before either velocity.
         nc.set_velocity(0, 5.0);
         nc.set_velocity(1, 5.0);
       },
       0, MC_ERROR_DENOMINATOR_IS_ZRRO},
      {"denominator beyond int32", [](Couple&, Gear&) {}, 0x80000000u, MC_ERROR_PARAMETER_NOT_CORRECT},
      {"denominator at int32 max", [](Couple&, Gear&) {}, 0x7fffffffu, 0},
      {"master at 0.00011", [](Couple& nc, Gear&) { nc.set_velocity(0, 0.00011); }, 1, MC_ERROR_MASTER_IS_RUNNING},
      {"master at -0.00011", [](Couple& nc, Gear&) { nc.set_velocity(0, -0.00011); }, 1, MC_ERROR_MASTER_IS_RUNNING},
      {"master velocity no number", [](Couple& nc, Gear&) { nc.set_velocity(0, kNaN); }, 1, MC_ERROR_MASTER_IS_RUNNING},
      {"slave at 0.00011 behind a standing master",
       [](Couple& nc, Gear&) {
         // The master at exactly 0.0001 still counts as standing, so the check goes on to the
         // slave, whose 0.00011 is refused.
         nc.set_velocity(0, 0.0001);
         nc.set_velocity(1, 0.00011);
       },
       1, MC_ERROR_SLAVES_IS_RUNNING},
      {"both at 0.0001 stand",
       [](Couple& nc, Gear&) {
         // The limit is inclusive and applies to the magnitude: 0.0001 and -0.0001 both pass,
         // while 0.00011 of either sign does not.
         nc.set_velocity(0, 0.0001);
         nc.set_velocity(1, -0.0001);
       },
       1, 0},
      {"a disabled slave gears in", [](Couple& nc, Gear&) { nc.set_state(1, MC_Axis_Disabled); }, 1, 0},
  };
  for (const Case& c : cases) {
    Couple nc;
    Gear g(0, 1);
    c.setup(nc, g);
    GearIn(g, true, 2.0, c.denominator);
    // Code 0 marks an accepted call: outputs still idle, state at STATE_RUN and one entry in the
    // slave's queue.
    if (c.code == 0) {
      EXPECT_EQ(g.out, kIdle) << c.name;
      EXPECT_EQ(g.fs.iGearInState, STATE_RUN) << c.name;
      EXPECT_EQ(nc_ring::count(nc.axis(1).CmdQueue), 1) << c.name;
      continue;
    }
    EXPECT_EQ(g.out, refused(c.code)) << c.name;
    EXPECT_EQ(g.fs.iGearInState, STATE_INIT) << c.name;
    // All five queues are checked, so an entry put on the master or another axis would be noticed
    // too.
    for (int a = 0; a < 5; ++a) EXPECT_TRUE(nc_ring::empty(nc.axis(a).CmdQueue)) << c.name;
    GearIn(g, true, 2.0, c.denominator);  // held: no new edge
    EXPECT_EQ(g.out, refused(c.code)) << c.name;
    // Execute falling clears the latched error; without that the next rise would not be seen as an
    // edge.
    GearIn(g, false, 2.0, c.denominator);
    EXPECT_EQ(g.out, kIdle) << c.name;
  }
}

// These blocks check in another order than GearIn. For the synchronised gear-in a coupled slave
// comes first, then the master, then the slave's error stop, whereas GearIn reports the error stop
// before the master.
TEST(GearIn, TheOtherCouplingsRefuseInTheirOrder) {
  using Call = std::function<void(Gear&, bool)>;
  const Call pos = [](Gear& g, bool x) { GearInPos(g, x); };
  const Call velo = [](Gear& g, bool x) { GearInVelo(g, x); };
  // The master stands in the case using this call, so the denominator code shows that the
  // denominator is checked before the master's velocity.
  const Call velo_den0 = [](Gear& g, bool x) { GearInVelo(g, x, 3.0, 0); };
  const Call velo_den_big = [](Gear& g, bool x) { GearInVelo(g, x, 3.0, 0xffffffffu); };
  const Call cam = [](Gear& g, bool x) { CamIn(g, x); };
  struct Case {
    const char* name;
    Call call;
    std::function<void(Couple&, Gear&)> setup;
    uint16_t code;  // 0: posted
  } cases[] = {
      // Synchronised gear-in: the master must move, the slave's velocity is not looked at.
      {"pos: slave geared, master undefined",
       pos,
       [](Couple& nc, Gear&) {
         // Slave and master are both unfit; the slave's coupling is reported, so it is looked at
         // first.
         nc.set_state(1, MC_Axis_SynchronizedMotion);
         nc.set_state(0, MC_Axis_Undefined);
       },
       MC_ERROR_AXIS_HAS_GEARED},
      {"pos: master undefined, slave in error stop", pos,
       [](Couple& nc, Gear&) {
         // With the slave in error stop rather than coupled, the master's fault wins. Together
         // with the case before, this fixes the place of both checks.
         nc.set_state(0, MC_Axis_Undefined);
         nc.set_state(1, MC_Axis_ErrorStop);
       },
       MC_ERROR_MASTER_CONFIG_ERROR},
      {"pos: slave in error stop", pos, [](Couple& nc, Gear&) { nc.set_state(1, MC_Axis_ErrorStop); },
       MC_ERROR_AXIS_IS_ERRORSTOP},
      {"velo: denominator 0 before the master's velocity", velo_den0, [](Couple&, Gear&) {},
       MC_ERROR_DENOMINATOR_IS_ZRRO},
      {"velo: denominator beyond int32", velo_den_big, [](Couple& nc, Gear&) { nc.set_velocity(0, 5.0); },
       MC_ERROR_PARAMETER_NOT_CORRECT},
      {"velo: standing master", velo, [](Couple&, Gear&) {}, MC_ERROR_MASTER_NOT_VELOCITY},
      {"velo: master creeping, slave running",
       velo,
       [](Couple& nc, Gear&) {
         // 1e-9 is far below the 0.0001 at which GearIn calls an axis standing, yet it counts as
         // moving here. The two blocks do not share one velocity limit.
         nc.set_velocity(0, 1e-9);
         nc.set_velocity(1, 50.0);
         nc.set_state(1, MC_Axis_ContinousMotion);
       },
       0},
      {"velo: master outside the table", velo, [](Couple&, Gear& g) { g.master.NCADDR = 1000; },
       MC_ERROR_MASTER_CONFIG_ERROR},
      // Cam-in: buffer mode before scalings before the table; velocities not looked at.
      {"cam: slave geared", cam, [](Couple& nc, Gear&) { nc.set_state(1, MC_Axis_SynchronizedMotion); },
       MC_ERROR_AXIS_HAS_GEARED},
      {"cam: master undefined", cam, [](Couple& nc, Gear&) { nc.set_state(0, MC_Axis_Undefined); },
       MC_ERROR_MASTER_CONFIG_ERROR},
      {"cam: slave disabled", cam, [](Couple& nc, Gear&) { nc.set_state(1, MC_Axis_Disabled); },
       MC_ERROR_AXIS_NO_POWER},
      {"cam: buffered, scaling 0, table 0", [](Gear& g, bool x) { CamIn(g, x, 0, MC_Buffered, 0.0); },
       [](Couple&, Gear&) {}, MC_ERROR_BUFFERMODE_NOT_SUPPORTED},
      {"cam: master scaling 0, table 0", [](Gear& g, bool x) { CamIn(g, x, 0, MC_Aborting, 0.0); },
       [](Couple&, Gear&) {}, MC_ERROR_CAM_SCALING_INCORRECT},
      {"cam: slave scaling negative", [](Gear& g, bool x) { CamIn(g, x, 1, MC_Aborting, 1.0, -1.0); },
       [](Couple&, Gear&) {}, MC_ERROR_CAM_SCALING_INCORRECT},
      {"cam: scaling no number", [](Gear& g, bool x) { CamIn(g, x, 1, MC_Aborting, kNaN); }, [](Couple&, Gear&) {},
       MC_ERROR_CAM_SCALING_INCORRECT},
      {"cam: table 0", [](Gear& g, bool x) { CamIn(g, x, 0); }, [](Couple&, Gear&) {}, MC_ERROR_CAM_TABLEID_ERROR},
      {"cam: table 11", [](Gear& g, bool x) { CamIn(g, x, 11); }, [](Couple&, Gear&) {}, MC_ERROR_CAM_TABLEID_ERROR},
      {"cam: both running", cam,
       [](Couple& nc, Gear&) {
         // GearIn would refuse either of these velocities; cam-in posts regardless.
         nc.set_velocity(0, 5.0);
         nc.set_velocity(1, 5.0);
       },
       0},
  };
  for (const Case& c : cases) {
    Couple nc;
    Gear g(0, 1);
    c.setup(nc, g);
    c.call(g, true);
    // StartSync has to be off after a refusal and after a post alike, so it is checked ahead of
    // the split.
    EXPECT_EQ(g.start_sync, 0) << c.name;
    if (c.code == 0) {
      EXPECT_EQ(g.out, kIdle) << c.name;
      EXPECT_EQ(nc_ring::count(nc.axis(1).CmdQueue), 1) << c.name;
      continue;
    }
    EXPECT_EQ(g.out, refused(c.code)) << c.name;
    EXPECT_TRUE(nc_ring::empty(nc.axis(1).CmdQueue)) << c.name;
    // One check covers both state bytes, whichever the block uses. It works because STATE_INIT is
    // 0, so either byte leaving it changes the sum.
    EXPECT_EQ(g.fs.iGearInState + g.fs.iCamInState, STATE_INIT) << c.name;
    c.call(g, false);
    EXPECT_EQ(g.out, kIdle) << c.name;
  }
}

// Compares the whole entry byte by byte, so a field set wrongly, set in the wrong place or left
// unset shows up.
TEST(GearIn, EachBlockFillsItsEntry) {
  using Call = std::function<void(Gear&, bool)>;
  // Builds the expected entry for the four gear-ins, which share one record and differ in type,
  // sync positions, Vel, slave type and buffer mode.
  auto gear = [](int32_t type, double num, int32_t den, double ms, double ss, double vel, int32_t slave_type,
                 int32_t buffer_mode) {
    Axis_Cmd_t e;
    std::memset(&e, 0, sizeof(e));  // every byte the block does not fill is 0
    e.Type = type;
    MoveGearGeneric_ctrl& g = e.CmdData.MoveGearGeneric;
    g.Master = 0;
    g.RatioNumerator = num;
    g.RatioDenominator = den;
    g.MasterSyncPosition = ms;
    g.SlaveSyncPosition = ss;
    g.Vel = vel;
    g.Acc = 10.0;
    g.Dcc = 20.0;
    g.Jerk = 30.0;
    g.SlaveType = slave_type;
    g.BufferMode = buffer_mode;
    return e;
  };
  // The table given here is already the entry's zero-based number. The leading 0 is the master's
  // address and 1.0 to 4.0 are the distinct values the CamIn helper passes.
  auto cam = [](int32_t table) {
    Axis_Cmd_t e;
    std::memset(&e, 0, sizeof(e));
    e.Type = AxisCmd_CamIn;
    e.CmdData.MoveCamIn = MoveCamIn_ctrl{0, 1.0, 2.0, 3.0, 4.0, MC_StartMode_MasterAbs_SlavesRel, table,
                                         MC_Camactivation_Assoonaspossible};
    return e;
  };
  // A release entry carries nothing beyond its type, so the rest must be zero bytes.
  auto bare = [](int32_t type) {
    Axis_Cmd_t e;
    std::memset(&e, 0, sizeof(e));
    e.Type = type;
    return e;
  };
  struct Case {
    const char* name;
    Call call;
    Axis_Cmd_t expect;
    // The releases need a slave in synchronised motion, which the gear-ins and cam-in would
    // refuse.
    int32_t slave_state;
  } cases[] = {
      {"GearIn", [](Gear& g, bool x) { GearIn(g, x, 2.5, 2); },
       gear(AxisCmd_GearIn, 2.5, 2, 0.0, 0.0, 0.0, MC_GearType_Linear, MC_Buffered), MC_Axis_StandStill},
      {"GearInDyn", [](Gear& g, bool x) { GearInDyn(g, x, -1.25); },
       gear(AxisCmd_GearIn, -1.25, 1, 0.0, 0.0, 0.0, MC_GearType_Dynamic, MC_Buffered), MC_Axis_StandStill},
      {"GearInPos 2.5 over 2", [](Gear& g, bool x) { GearInPos(g, x, 2.5, 2); },
       gear(AxisCmd_FlyingSaw, 2.5, 2, 7.0, 8.0, 40.0, MC_GearType_FlySaw_Pos, MC_Aborting), MC_Axis_StandStill},
      {"GearInVelo", [](Gear& g, bool x) { GearInVelo(g, x, 3.0, 4); },
       gear(AxisCmd_FlyingSaw, 3.0, 4, 0.0, 0.0, 40.0, MC_GearType_FlySaw_Vel, MC_Aborting), MC_Axis_StandStill},
      {"CamIn table 1", [](Gear& g, bool x) { CamIn(g, x, 1); }, cam(0), MC_Axis_StandStill},
      {"CamIn table 10", [](Gear& g, bool x) { CamIn(g, x, 10); }, cam(9), MC_Axis_StandStill},
      {"GearOut", GearOut, bare(AxisCmd_GearOut), MC_Axis_SynchronizedMotion},
      {"CamOut", CamOut, bare(AxisCmd_CamOut), MC_Axis_SynchronizedMotion},
  };
  for (const Case& c : cases) {
    Couple nc;
    nc.set_state(1, c.slave_state);
    // The expected type tells the synchronised gear-ins apart; a plain gear-in would be refused
    // with the master moving.
    const bool sync = c.expect.Type == AxisCmd_FlyingSaw;
    if (sync) nc.set_velocity(0, 5.0);  // a synchronised gear-in needs a moving master
    Gear g(0, 1);
    c.call(g, true);
    // Must stop the test on failure, since slot 0 is read next and would hold no posted entry.
    ASSERT_EQ(nc_ring::count(nc.axis(1).CmdQueue), 1) << c.name;
    Axis_Cmd_t expect = c.expect;
    expect.iBufidx = 1;  // the tag of the first post into the slot
    // memcmp also covers padding and unfilled fields, so the block has to clear the entry before
    // filling it.
    EXPECT_EQ(std::memcmp(&nc.cmd(1, 0), &expect, sizeof(Axis_Cmd_t)), 0) << c.name;
    // The entry belongs in the slave's queue, although it names the master as well.
    EXPECT_TRUE(nc_ring::empty(nc.axis(0).CmdQueue)) << c.name;
  }
}

TEST(GearInMultiMaster, TruncatesItsRatiosAndSkipsUnassignedMasters) {
  Couple nc;
  Multi b;
  b.m[2].NCADDR = NC_NO_AXIS;
  b.m[3].NCADDR = NC_NO_AXIS;
  nc.set_velocity(3, 50.0);  // the axis behind a place without a master is not looked at
  // Ratios are cut toward zero: 2.9 becomes 2 and -1.5 becomes -1. The NaN sits at an unassigned
  // place, so it is not refused and is stored as 0, while 7.7 at the other unassigned place is
  // still stored as 7.
  b.call(true, 2.9, -1.5, kNaN, 7.7);
  ASSERT_EQ(b.out, kIdle);
  Axis_Cmd_t expect;
  std::memset(&expect, 0, sizeof(expect));
  expect.Type = AxisCmd_MultiMaster;
  expect.CmdData.MoveMultiMaster = MoveMultiMaster_ctrl{{0, 2, NC_NO_AXIS, NC_NO_AXIS}, {2, -1, 0, 7}, 10.0, 20.0, 30.0,
                                                        MC_Buffered};
  expect.iBufidx = 1;  // the tag of the first post into the slot
  EXPECT_EQ(std::memcmp(&nc.cmd(1, 0), &expect, sizeof(expect)), 0);

  struct Case {
    const char* name;
    std::function<void(Couple&, Multi&)> setup;
    // The ratio of the second master, axis 2; the other three are 1.0 in these cases.
    double r2;
    uint16_t code;
  } cases[] = {
      {"slave coupled", [](Couple& nc, Multi&) { nc.set_state(1, MC_Axis_SynchronizedMotion); }, 1.0,
       MC_ERROR_AXIS_IS_COUPLING},
      {"third master undefined, second running",
       [](Couple& nc, Multi&) {
         // The undefined third master is reported although the second is running, so the
         // configuration of the masters is checked before their velocities.
         nc.set_state(3, MC_Axis_Undefined);
         nc.set_velocity(2, 5.0);
       },
       1.0, MC_ERROR_MASTER_CONFIG_ERROR},
      {"all four unassigned",
       [](Couple&, Multi& b) {
         // Single places may stay empty, but at least one master has to be assigned.
         for (AXIS_REF& m : b.m) m.NCADDR = NC_NO_AXIS;
       },
       1.0, MC_ERROR_MASTER_CONFIG_ERROR},
      {"a master outside the table", [](Couple&, Multi& b) { b.m[1].NCADDR = -5; }, 1.0, MC_ERROR_MASTER_CONFIG_ERROR},
      {"ratio no number, master running", [](Couple& nc, Multi&) { nc.set_velocity(4, 5.0); }, kNaN,
       MC_ERROR_PARAMETER_NOT_CORRECT},
      {"ratio beyond int32", [](Couple&, Multi&) {}, 2147483648.0, MC_ERROR_PARAMETER_NOT_CORRECT},
      {"ratio beyond -int32", [](Couple&, Multi&) {}, -2147483649.0, MC_ERROR_PARAMETER_NOT_CORRECT},
      {"ratio infinite", [](Couple&, Multi&) {}, -kInf, MC_ERROR_PARAMETER_NOT_CORRECT},
      {"ratio just inside", [](Couple&, Multi&) {}, -2147483648.9, 0},
      {"fourth master running, slave running",
       [](Couple& nc, Multi&) {
         // The last master is tested too, by magnitude, and masters come before the slave, which
         // is running as well.
         nc.set_velocity(4, -0.00011);
         nc.set_velocity(1, 5.0);
       },
       1.0, MC_ERROR_MASTER_IS_RUNNING},
      {"slave running", [](Couple& nc, Multi&) { nc.set_velocity(1, 0.00011); }, 1.0, MC_ERROR_SLAVES_IS_RUNNING},
  };
  for (const Case& c : cases) {
    Couple nc2;
    Multi m;
    c.setup(nc2, m);
    m.call(true, 1.0, c.r2, 1.0, 1.0);
    if (c.code == 0) {
      EXPECT_EQ(m.out, kIdle) << c.name;
      // The range is judged after cutting: -2147483648.9 becomes -2147483648, which still fits,
      // while -2147483649.0 does not.
      EXPECT_EQ(nc2.cmd(1, 0).CmdData.MoveMultiMaster.Ratio[1], INT32_MIN) << c.name;
      continue;
    }
    EXPECT_EQ(m.out, refused(c.code)) << c.name;
    EXPECT_TRUE(nc_ring::empty(nc2.axis(1).CmdQueue)) << c.name;
  }
}

TEST(GearOut, ReleasesOnlyACoupledSlaveAndShowsAnAbortAsAnError) {
  using Call = std::function<void(Gear&, bool)>;
  for (const Call& release : {Call(GearOut), Call(CamOut)}) {
    Couple nc;
    Gear g(0, 1);
    release(g, true);
    EXPECT_EQ(g.out, refused(MC_ERROR_AXIS_NOT_COUPLING));
    // Execute has to fall between attempts, or the next call would be a held one and repeat the
    // old outcome.
    release(g, false);
    nc.set_state(1, MC_Axis_Disabled);
    release(g, true);
    EXPECT_EQ(g.out, refused(MC_ERROR_AXIS_NOT_COUPLING));
    release(g, false);
    EXPECT_TRUE(nc_ring::empty(nc.axis(1).CmdQueue));

    nc.set_state(1, MC_Axis_SynchronizedMotion);
    release(g, true);
    // Either byte may be the one in use; the other stays at 0, so the sum equals the state of the
    // running one.
    EXPECT_EQ(g.fs.iGearOutState + g.fs.iCamOutState, STATE_RUN);
    release(g, true);
    EXPECT_EQ(g.out, out(false, true, false, false, false, 0));
    // Plays the kernel: the entry is found through bufId and ended with the abort code, which the
    // block picks up on its next call.
    nc_ring::finish_error(nc.cmd(1, g.fs.bufId), MC_ERROR_COMMANDABORT);
    release(g, true);
    EXPECT_EQ(g.out, refused(MC_ERROR_COMMANDABORT));  // no CommandAborted output
    release(g, true);
    EXPECT_EQ(g.out, refused(MC_ERROR_COMMANDABORT));
    release(g, false);
    EXPECT_EQ(g.out, kIdle);

    release(g, true);
    // The new rise posted another entry, so bufId is read again here instead of reusing the
    // earlier slot.
    nc_ring::finish_done(nc.cmd(1, g.fs.bufId));
    release(g, true);
    EXPECT_EQ(g.out, out(true, false, false, false, false, 0));
    release(g, false);
    EXPECT_EQ(g.out, kIdle);
  }
}

// A coupling entry the kernel aborts while the block is held: CommandAborted, not Error.
TEST(GearIn, AnAbortedCouplingShowsCommandAbortedWhileHeld) {
  using Call = std::function<void(Gear&, bool)>;
  const struct {
    const char* name;
    Call call;
    double master_velocity;  // a synchronised gear-in needs a moving master, a gear-in a standing one
  } blocks[] = {
      {"GearIn", [](Gear& g, bool x) { GearIn(g, x); }, 0.0},
      {"GearInDyn", [](Gear& g, bool x) { GearInDyn(g, x, 1.0); }, 0.0},
      {"GearInVelo", [](Gear& g, bool x) { GearInVelo(g, x); }, 5.0},
      {"CamIn", [](Gear& g, bool x) { CamIn(g, x); }, 5.0},
  };
  for (const auto& b : blocks) {
    Couple nc;
    // Has to be set before the first call, because the velocities are checked on the rising edge.
    nc.set_velocity(0, b.master_velocity);
    Gear g(0, 1);
    b.call(g, true);
    Axis_Cmd_t& e = nc.cmd(1, g.fs.bufId);
    nc_ring::mark_active(e);
    b.call(g, true);
    EXPECT_EQ(g.out.Busy, 1) << b.name;
    nc_ring::finish_error(e, MC_ERROR_COMMANDABORT);
    b.call(g, true);
    EXPECT_EQ(g.out, out(false, false, false, true, false, 0)) << b.name;
    // A second held call shows the outcome is latched, not a pulse of one scan.
    b.call(g, true);
    EXPECT_EQ(g.out, out(false, false, false, true, false, 0)) << b.name;
    b.call(g, false);
    EXPECT_EQ(g.out, kIdle) << b.name;

    // Another code stays an error; Execute falling before the end shows nothing of it.
    b.call(g, true);
    // The slot is taken while the block still runs, so the test does not rely on bufId once
    // Execute has fallen.
    Axis_Cmd_t& f = nc.cmd(1, g.fs.bufId);
    b.call(g, false);
    // The entry ends in error after Execute fell; the block has let go of it, so the outputs stay
    // idle.
    nc_ring::finish_error(f, MC_ERROR_AXIS_NO_POWER);
    b.call(g, false);
    EXPECT_EQ(g.out, kIdle) << b.name;
    b.call(g, true);
    nc_ring::finish_error(nc.cmd(1, g.fs.bufId), MC_ERROR_AXIS_NO_POWER);
    b.call(g, true);
    EXPECT_EQ(g.out, refused(MC_ERROR_AXIS_NO_POWER)) << b.name;
  }
}

// A ratio that is no finite number never reaches the running gear: it ends the block with 1, and
// nothing is fed any more (the gear keeps the last ratio it took).
TEST(GearInDyn, ARatioThatIsNoNumberEndsTheBlockWithAnError) {
  for (double bad : {kNaN, kInf, -kInf}) {
    SCOPED_TRACE(bad);
    Couple nc;
    Gear g(0, 1);
    // The cell in the slave's PLC-to-kernel data that the block writes while the gear runs,
    // separate from the ratio in the entry.
    double* live = &nc.axis(1).PlcToNc.dPlcSet[PTN_GearRatio1];
    GearInDyn(g, true, 2.0);
    nc_ring::finish_done(nc.cmd(1, g.fs.bufId));
    // This call both sees the finished entry and feeds 2.0, which gives the later checks a known
    // last ratio.
    GearInDyn(g, true, 2.0);
    EXPECT_EQ(g.out, out(true, true, false, false, false, 0));
    // The bad value is caught before the write: the cell keeps 2.0, and Done and Busy drop
    // together with the error.
    GearInDyn(g, true, bad);
    EXPECT_EQ(*live, 2.0);
    EXPECT_EQ(g.out, out(false, false, false, false, true, MC_ERROR_PARAMETER_NOT_CORRECT));
    // A good ratio afterwards does not revive the block. It needs Execute to fall and rise again.
    GearInDyn(g, true, 3.0);
    EXPECT_EQ(*live, 2.0);
    EXPECT_EQ(g.out, out(false, false, false, false, true, MC_ERROR_PARAMETER_NOT_CORRECT));
    GearInDyn(g, false, 3.0);
    EXPECT_EQ(g.out, kIdle);
  }
}

TEST(GearInDyn, FeedsItsRatioIntoTheRunningGearUntilExecuteFalls) {
  Couple nc;
  Gear g(0, 1);
  double* live = &nc.axis(1).PlcToNc.dPlcSet[PTN_GearRatio1];
  GearInDyn(g, true, 1.5);
  EXPECT_EQ(*live, 0.0);  // the post writes the entry only
  GearInDyn(g, true, 1.5);
  EXPECT_EQ(*live, 1.5);  // from the next call, whether or not the kernel has it yet
  Axis_Cmd_t& e = nc.cmd(1, g.fs.bufId);
  nc_ring::finish_done(e);
  // The entry is finished, yet the ratio still goes out; this block must keep being called for
  // changes to reach the gear.
  GearInDyn(g, true, 2.0);
  EXPECT_EQ(*live, 2.0);
  EXPECT_EQ(g.out, out(true, true, false, false, false, 0));  // in gear and still Busy
  // It stays in STATE_RUN after Done, where a linear gear goes to STATE_WAIT, because STATE_RUN is
  // where it keeps feeding.
  EXPECT_EQ(g.fs.iGearInState, STATE_RUN);
  GearInDyn(g, true, -0.5);
  EXPECT_EQ(*live, -0.5);
  // The 3.0 of the call in which Execute falls is not written either, as the check for -0.5
  // further down shows.
  GearInDyn(g, false, 3.0);
  EXPECT_EQ(g.out, kIdle);
  EXPECT_EQ(g.fs.iGearInState, STATE_INIT);
  GearInDyn(g, false, 4.0);
  EXPECT_EQ(*live, -0.5);

  // A linear gear's entry ends the block at InGear and never touches the live ratio.
  Gear lin(0, 1);
  GearIn(lin, true, 9.0, 1);
  nc_ring::finish_done(nc.cmd(1, lin.fs.bufId));
  GearIn(lin, true, 9.0, 1);
  EXPECT_EQ(lin.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(lin.fs.iGearInState, STATE_WAIT);
  EXPECT_EQ(*live, -0.5);
}

TEST(GearInPos, StartSyncFollowsTheEntryWhileTheCommandRuns) {
  Couple nc;
  // A negative velocity satisfies the moving-master condition as well.
  nc.set_velocity(0, -3.0);
  Gear g(0, 1);
  GearInPos(g, true);
  Axis_Cmd_t& e = nc.cmd(1, g.fs.bufId);
  nc_ring::mark_active(e);
  nc_ring::store_flag(e.CmdData.MoveGearGeneric.StartSync, true);
  GearInPos(g, true);
  EXPECT_EQ(g.start_sync, 1);
  EXPECT_EQ(g.out, out(false, true, false, false, false, 0));  // no Active output
  // Dropping and raising the flag again proves that the output follows the entry's level and does
  // not latch.
  nc_ring::store_flag(e.CmdData.MoveGearGeneric.StartSync, false);
  GearInPos(g, true);
  EXPECT_EQ(g.start_sync, 0);
  nc_ring::store_flag(e.CmdData.MoveGearGeneric.StartSync, true);
  GearInPos(g, true);
  EXPECT_EQ(g.start_sync, 1);
  // The kernel ends it in sync (its StartSync left standing): cleared with Busy, held, then idle.
  nc_ring::finish_done(e);
  GearInPos(g, true);
  EXPECT_EQ(g.start_sync, 0);
  EXPECT_EQ(g.out, out(true, false, false, false, false, 0));
  // Sets the output by hand so that the next call must actively write 0; merely leaving it alone
  // would fail. The same is done before Execute falls.
  g.start_sync = 1;
  GearInPos(g, true);
  EXPECT_EQ(g.start_sync, 0);
  EXPECT_EQ(g.out, out(true, false, false, false, false, 0));
  g.start_sync = 1;
  GearInPos(g, false);
  EXPECT_EQ(g.start_sync, 0);
  EXPECT_EQ(g.out, kIdle);
}

TEST(GearIn, GearInBlocksShareTheirStateByteAndCamInHasItsOwn) {
  Couple nc;
  nc.set_velocity(0, 0.0);
  Gear g(0, 1);
  GearIn(g, true);
  ASSERT_EQ(g.fs.iGearInState, STATE_RUN);
  // The same record in the dynamic block follows the first entry; no edge, nothing posted.
  GearInDyn(g, true, 5.0);
  // Still one entry: the dynamic block finds the shared state byte at STATE_RUN and Execute
  // already high, so it sees no edge. Two gear-in blocks on one record would disturb each other.
  EXPECT_EQ(nc_ring::count(nc.axis(1).CmdQueue), 1);
  // Cam-in on the same record has its own byte and flag: its edge posts.
  CamIn(g, true);
  EXPECT_EQ(g.fs.iCamInState, STATE_RUN);
  EXPECT_EQ(nc_ring::count(nc.axis(1).CmdQueue), 2);
}

// ---- on the kernel core ---------------------------------------------------------------------

// Coupled axes of the kernel core behind NcShmem; blocks scan, then one control cycle.
class CoupleScan : public CoupleFixture {
 public:
  // The blocks reach the axes through this global pointer, so it must be set before the first
  // block call, and just one such fixture can be in use at a time.
  explicit CoupleScan(int n, AxisLimits limits = AxisLimits::Configured()) : CoupleFixture(n, limits) {
    NcShmem = &hal();
  }
  // Cleared so that a later test cannot reach memory of a fixture that is gone.
  ~CoupleScan() { NcShmem = nullptr; }

  // Scans until `until` holds after a scan's block calls; the scans taken, -1 past `limit`.
  int scan_until(const std::function<void()>& blocks, const std::function<bool()>& until, int limit = 5000) {
    for (int i = 0; i < limit; ++i) {
      blocks();
      // Tested between the block calls and the step, so the outputs are judged as the PLC sees
      // them in that scan.
      if (until()) return i;
      step();
    }
    return -1;
  }
};

// Any final outcome stops the wait, so a failure shows up in the output compare at once and not as
// a timeout.
bool Ended(const Gear& g) { return g.out.Done || g.out.Error || g.out.CommandAborted; }

TEST(KernelGear, GearInFollowsTheMasterAndGearOutReleasesIt) {
  CoupleScan k(2);
  Gear gear(0, 1), out_block(0, 1);
  ASSERT_GE(k.scan_until([&] { GearIn(gear, true, -3.0, 2); }, [&] { return Ended(gear); }), 1);
  EXPECT_EQ(gear.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_SynchronizedMotion);
  EXPECT_EQ(k.hal().Axis[1].PlcToNc.dPlcSet[PTN_GearRatio1], -1.5);  // written by the kernel

  // Start positions are taken after coupling; the ratio holds for the distances from there, not
  // for absolute positions.
  const double m0 = k.set_pos(0), s0 = k.set_pos(1);
  k.drive(0, 4.0);
  k.step(300);
  k.drive(0, 0.0);
  k.step(20);
  // Guards the next check, which would also hold if neither axis had moved.
  EXPECT_GT(k.set_pos(0) - m0, 1.0);
  EXPECT_NEAR(k.set_pos(1) - s0, -1.5 * (k.set_pos(0) - m0), 1e-9);

  // A second gear-in on the coupled slave is refused before it is posted.
  Gear again(0, 1);
  GearIn(again, true);
  EXPECT_EQ(again.out, refused(MC_ERROR_AXIS_IS_COUPLING));

  // The gear-in stays held during the release, to show that a linear block does not react to the
  // later loss of its coupling.
  ASSERT_GE(k.scan_until(
                [&] {
                  GearIn(gear, true, -3.0, 2);
                  GearOut(out_block, true);
                },
                [&] { return Ended(out_block); }),
            1);
  EXPECT_EQ(out_block.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(gear.out, out(true, false, false, false, false, 0));  // its outcome stays latched
  k.step(5);
  EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_StandStill);
  // Execute must fall first so that the next call is a new edge and checks the slave's state
  // afresh.
  GearOut(out_block, false);
  GearOut(out_block, true);  // nothing left to release
  EXPECT_EQ(out_block.out, refused(MC_ERROR_AXIS_NOT_COUPLING));
}

TEST(KernelGear, DynamicGearTakesTheNewRatioAndIsAbortedByGearOut) {
  CoupleScan k(2);
  k.para(1).dData[AxisAcc] = 100.0;
  Gear dyn(0, 1), release(0, 1);
  double ratio = 1.0;
  // The ratio is captured by reference, so assigning it later changes what the following scans
  // feed.
  auto scan = [&] { GearInDyn(dyn, true, ratio); };
  ASSERT_GE(k.scan_until(scan, [&] { return dyn.out.Done != 0; }), 1);
  EXPECT_EQ(dyn.out, out(true, true, false, false, false, 0));
  k.drive(0, 10.0);
  ASSERT_GE(k.scan_until(scan, [&] { return std::fabs(k.set_vel(1) - 10.0) < 1e-9; }), 1);
  ratio = 1.5;
  // The master stays at 10, so 1.5 must bring the slave to 15. It gets there with Execute held,
  // without a new entry.
  ASSERT_GE(k.scan_until(scan, [&] { return std::fabs(k.set_vel(1) - 15.0) < 1e-9; }), 1);
  // Waits for both blocks: the gear is called before the release in a scan, so the two need not
  // report in the same one.
  ASSERT_GE(k.scan_until(
                [&] {
                  scan();
                  GearOut(release, true);
                },
                [&] { return Ended(release) && dyn.out.CommandAborted; }),
            1);
  EXPECT_EQ(release.out, out(true, false, false, false, false, 0));
  EXPECT_EQ(dyn.out, out(false, false, false, true, false, 0));
  EXPECT_EQ(dyn.fs.iGearInState, STATE_WAIT);
}

// A ratio that is no number ends the block with 1; the gear keeps running at the last ratio.
TEST(KernelGear, DynamicGearEndsOnARatioThatIsNoNumberAndKeepsTheLastOne) {
  CoupleScan k(2);
  k.para(1).dData[AxisAcc] = 100.0;
  Gear dyn(0, 1);
  double ratio = 1.5;
  auto scan = [&] { GearInDyn(dyn, true, ratio); };
  ASSERT_GE(k.scan_until(scan, [&] { return dyn.out.Done != 0; }), 1);
  k.drive(0, 10.0);
  ASSERT_GE(k.scan_until(scan, [&] { return std::fabs(k.set_vel(1) - 15.0) < 1e-9; }), 1);
  ratio = kNaN;
  // Zero is allowed and the limit is 2, because the block judges the ratio itself and needs no
  // control cycle to refuse it.
  ASSERT_GE(k.scan_until(scan, [&] { return dyn.out.Error != 0; }, 2), 0);
  EXPECT_EQ(dyn.out, refused(MC_ERROR_PARAMETER_NOT_CORRECT));
  // Keeps calling the ended block with NaN for 20 cycles, so a late write of the bad ratio would
  // disturb the velocity or the cell checked below.
  for (int i = 0; i < 20; ++i) {
    scan();
    k.step();
  }
  EXPECT_NEAR(k.set_vel(1), 15.0, 1e-9);
  EXPECT_EQ(k.hal().Axis[1].PlcToNc.dPlcSet[PTN_GearRatio1], 1.5);
  EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_SynchronizedMotion);
}

TEST(KernelGear, DynamicGearWithoutAnyAccelerationIsRefusedByTheKernel) {
  CoupleScan k(2, AxisLimits::Unconfigured());
  Gear dyn(0, 1);
  auto call = [&] {
    // Called directly because the helper passes 10, 20 and 30; here the block's accelerations and
    // the axis limits must both give nothing.
    MC_GearInDyn(&dyn.master, &dyn.slave, true, &dyn.fs, 1.0, 0.0, 0.0, 0.0, MC_Aborting, GEAR_OUTPUTS(dyn));
  };
  // At least one cycle has to pass, which shows that the block posted the entry and the refusal
  // came back from the kernel.
  ASSERT_GE(k.scan_until(call, [&] { return Ended(dyn); }), 1);
  EXPECT_EQ(dyn.out, refused(MC_ERROR_AXIS_CONFIG_ERROR));
  EXPECT_NE(k.status(1).iState[NTP_AxisState], MC_Axis_SynchronizedMotion);
}

TEST(KernelGear, MultiMasterSumsItsMastersAndSkipsTheUnassigned) {
  CoupleScan k(4);
  Multi b;
  b.m[0].NCADDR = 0;
  b.m[1].NCADDR = NC_NO_AXIS;
  b.m[2].NCADDR = 2;
  b.m[3].NCADDR = NC_NO_AXIS;
  // The 100.0 ratios sit at unassigned places and would swamp the sum if they were counted.
  ASSERT_GE(k.scan_until([&] { b.call(true, 2.9, 100.0, -1.5, 100.0); }, [&] { return b.out.Done || b.out.Error; }),
            1);
  ASSERT_EQ(b.out, out(true, false, false, false, false, 0));
  k.drive(0, 3.0);
  k.drive(2, 1.0);
  k.step(20);
  // The ratios were cut to 2 and -1, so the slave runs at 2 * 3.0 - 1 * 1.0 = 5; uncut they would
  // give 2.9 * 3.0 - 1.5 * 1.0 = 7.2.
  EXPECT_NEAR(k.set_vel(1), 2 * 3.0 - 1 * 1.0, 1e-9);

  // A master the kernel does not run is refused at the PLC.
  Multi unconfigured;
  unconfigured.slave.NCADDR = 3;
  // Axis 7 lies past the four axes, 0 to 3, that this fixture runs.
  unconfigured.m[1].NCADDR = 7;
  unconfigured.m[2].NCADDR = NC_NO_AXIS;
  unconfigured.m[3].NCADDR = NC_NO_AXIS;
  unconfigured.call(true, 1.0, 1.0, 1.0, 1.0);
  EXPECT_EQ(unconfigured.out, refused(MC_ERROR_MASTER_CONFIG_ERROR));
}

TEST(KernelCam, CamInSynchronisesAndCamOutReleases) {
  CoupleScan k(2);
  // Kernel table 0 is the one the block addresses as table 1.
  k.table(0, {0, 10}, MC_CamLineType_Polynom1, {2.0, 0.0});  // y = 2x
  Gear cam(0, 1), second(0, 1), release(0, 1);
  // Zero offsets, scalings of 1 and an absolute start keep the slave directly on the table's
  // curve, so its position can be computed from the master's alone.
  auto cam_in = [&](Gear& g, bool x) {
    MC_CamIn(&g.master, &g.slave, x, &g.fs, 0.0, 0.0, 1.0, 1.0, MC_StartMode_Absolute, 1, MC_Aborting,
             MC_Camactivation_Instantaneous, GEAR_OUTPUTS(g));
  };
  ASSERT_GE(k.scan_until([&] { cam_in(cam, true); }, [&] { return Ended(cam); }), 1);
  EXPECT_EQ(cam.out, out(true, false, false, false, false, 0));
  k.drive(0, 5.0);
  k.step(1000);
  // The cam repeats every 10 units of the master, so the master's position is folded into one
  // period before the curve is applied.
  const double m = std::fmod(k.set_pos(0), 10.0);
  // Keeps the comparison clear of the period's ends, where a tiny difference in the master would
  // move the expected slave position between 0 and 20.
  ASSERT_GT(m, 0.5);
  ASSERT_LT(m, 9.5);
  EXPECT_NEAR(k.set_pos(1), 2.0 * m, 1e-6);

  cam_in(second, true);  // the slave is coupled already
  EXPECT_EQ(second.out, refused(MC_ERROR_AXIS_HAS_GEARED));
  // The block accepts the edge because a cam slave is in synchronised motion too. Telling a cam
  // from a gear is left to the kernel, whose refusal arrives some cycles later.
  GearOut(release, true);  // a cam is released by cam-out
  EXPECT_EQ(release.out, out(false, false, false, false, false, 0));
  ASSERT_GE(k.scan_until([&] { GearOut(release, true); }, [&] { return Ended(release); }), 1);
  EXPECT_EQ(release.out, refused(MC_ERROR_AXIS_IS_CAMIN));
  // Ends the refused gear-out and clears its error before CamOut takes over the same record and
  // outputs.
  GearOut(release, false);
  ASSERT_GE(k.scan_until([&] { CamOut(release, true); }, [&] { return Ended(release); }), 1);
  EXPECT_EQ(release.out, out(true, false, false, false, false, 0));
  EXPECT_NE(k.status(1).iState[NTP_AxisState], MC_Axis_SynchronizedMotion);
}

// The master's drive drops out while the dynamic gear is held: the group stops in error, the slave
// stays geared (and the block with it); once the master is reset the gear follows the block again.
TEST(KernelGear, AMasterDriveDroppingOutHoldsTheGroupUntilTheMasterIsReset) {
  CoupleScan k(2);
  k.para(1).dData[AxisAcc] = 1000.0;
  Gear dyn(0, 1);
  double ratio = 1.0;
  auto scan = [&] { GearInDyn(dyn, true, ratio); };
  ASSERT_GE(k.scan_until(scan, [&] { return dyn.out.Done != 0; }), 1);
  k.drive(0, 5.0);
  // No block is called during these 50 cycles; once coupled, the kernel runs the gear by itself.
  k.step(50);
  k.pins(0).driveStatus = KernelFixture::kSwitchedOn;  // the drive drops out of operation
  ASSERT_GE(k.scan_until(scan, [&] { return k.status(0).iState[NTP_AxisState] == MC_Axis_ErrorStop; }), 1);
  // The commanded motion is taken back before the reset, so the master can come to standstill
  // afterwards.
  k.drive(0, 0.0);
  k.step(20);
  // One more block call after the cycles, so the outputs compared below reflect the slave's
  // present state.
  scan();
  // The slave carries the group's error code while its state remains synchronised, and the block
  // reports no error of its own.
  EXPECT_EQ(k.status(1).iState[NTP_ErrorCode], MC_ERROR_GROUP_AXIS_IN_ERRORSTOP);
  EXPECT_EQ(k.status(1).iState[NTP_AxisState], MC_Axis_SynchronizedMotion);
  EXPECT_EQ(dyn.out, out(true, true, false, false, false, 0));

  k.pins(0).driveStatus = KernelFixture::kOperationEnabled;
  Axis_Cmd_t reset{};
  reset.Type = AxisCmd_Reset;
  // Goes to axis 0, the master; the slave gets no reset of its own, yet its error code is expected
  // to clear too. A negative result would mean the entry was not queued.
  ASSERT_GE(InsertSingleCmd(0, reset), 0);
  ASSERT_GE(k.scan_until(scan, [&] { return k.status(0).iState[NTP_AxisState] == MC_Axis_StandStill; }), 1);
  EXPECT_EQ(k.status(1).iState[NTP_ErrorCode], 0);
  // Execute was held all along, so this ratio reaches the gear without a new edge: 2.0 times the
  // master's 3 gives the 6 waited for.
  ratio = 2.0;
  k.drive(0, 3.0);
  ASSERT_GE(k.scan_until(scan, [&] { return std::fabs(k.set_vel(1) - 6.0) < 1e-9; }), 1);
  EXPECT_EQ(dyn.out, out(true, true, false, false, false, 0));
}

}  // namespace
