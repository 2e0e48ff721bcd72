// The AE table (type 3) on the simulated machine: the pallet carrier is the switch axis on NC axis 2
// (the drive stand-in of the sim's Y2) and Z is NC axis 3, both moved by motcore; the HMI (this
// process, in the PLC memory segment) sets the table up and asks for the exchanges; the end sensors,
// cylinders and bolts are a model answering the outputs on the input pins; the task controller's
// M523/M524 come through the M-code segment.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "hal_harness.h"
#include "plc_access.h"
#include "ulapi_segment.h"
#include "../table_model.h"
#include "sim_z.h"

#include "nc/NC_AxisRef.h"
#include "nc/NC_shm.h"
#include "plc/runtime/plc_program_types.h"

using halharness::HalSession;
using plcaccess::PlcSegment;

namespace {

constexpr int kAxis = 2;
constexpr double kFwd = 600.0, kBack = 100.0;
struct AeRig {
  HalSession& hal;
  PlcSegment& plc;
  UlapiSegment nc{NC_SHM_KEY, NC_SHM_SIZE};
  Clamp upper, lower, up_bolt, down_bolt;
  std::string last[10];

  AeRig(HalSession& h, PlcSegment& p) : hal(h), plc(p) {}

  bool out(const char* global) { return plc.get<uint8_t>(global) != 0; }
  double act() { return plc.get<double>("G_FSWITCHAXISACTPOS"); }
  INT state() { return plc.get<int16_t>("G_TABLE_STATE"); }
  void pin(int i, const char* name, bool v) {
    const std::string value = v ? "1" : "0";
    if (last[i] == value) return;
    last[i] = value;
    hal.must(std::string("setp pin_0.") + name + " " + value);
  }
  void sensors() {
    pin(0, "__IX0_168", std::fabs(act() - kFwd) <= 0.5);
    pin(1, "__IX0_169", std::fabs(act() - kBack) <= 0.5);
    pin(2, "__IX4_05", upper.loose);
    pin(3, "__IX4_06", upper.clamped);
    pin(4, "__IX4_07", lower.loose);
    pin(5, "__IX4_08", lower.clamped);
    pin(6, "__IX4_01", up_bolt.clamped);
    pin(7, "__IX4_02", up_bolt.loose);
    pin(8, "__IX4_03", down_bolt.clamped);
    pin(9, "__IX4_04", down_bolt.loose);
  }
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      sensors();
      plc.step();
      upper.step(out("G_BOUPCYLINDER_B"), out("G_BOUPCYLINDER_A"));
      lower.step(out("G_BODOWNCYLINDER_B"), out("G_BODOWNCYLINDER_A"));
      up_bolt.step(out("G_BOUPBOLT_B"), out("G_BOUPBOLT_A"));
      down_bolt.step(out("G_BODOWNBOLT_B"), out("G_BODOWNBOLT_A"));
    }
  }
  template <class Done>
  bool step_until(Done done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      step();
    }
    return done();
  }
  void pulse(const char* command) {
    plc.set<uint8_t>(command, 1);
    step();
    plc.set<uint8_t>(command, 0);
  }
  bool locked() {
    return upper.clamped && lower.clamped && up_bolt.clamped && down_bolt.clamped;
  }
  INT alarm_slot(int slot) {
    return plc.read<INT>(plcaccess::offset_of("G_ALARM") + offsetof(DT_ALARM, ALARMARRAY) + 2 * slot);
  }
  int32_t axis_state() {
    return plc.read<int32_t>(plcaccess::offset_of("G_SWITCHAXIS") + offsetof(AXIS_REF, NCTOPLC) +
                             offsetof(NCTOPLC_AXIS_REF, AXISSTATE));
  }
  // motcore's command ring of the switch axis: its write index and the entry written last.
  const MC_Axis_BufQueue& ring() { return static_cast<const NC_hal_data_t*>(nc.get())->Axis[kAxis].BufQueue; }
  uint32_t ring_writes() { return __atomic_load_n(&ring().WdIdx, __ATOMIC_ACQUIRE); }
  const Axis_Buf_t& last_entry() {
    return ring().CmdBuf[(ring_writes() + AXIS_BUF_QUEUE_NUM - 1) % AXIS_BUF_QUEUE_NUM];
  }
  double z() { return simz::z(hal); }
  double set_velocity() { return hal.get_float("nc.axis." + std::to_string(kAxis) + ".joint-vel-cmd"); }
};

class AeTableHal : public ::testing::Test {
 protected:
  void SetUp() override {
    simz::bring_up(hal_, "NA_g_SwitchAxis=2");
    if (HasFatalFailure()) return;
    plc_ = std::make_unique<PlcSegment>();
    ASSERT_NE(plc_->get(), nullptr);
    plc_->step_mode();
    rig_ = std::make_unique<AeRig>(hal_, *plc_);
    ASSERT_NE(rig_->nc.get(), nullptr);
  }

  HalSession hal_;
  std::unique_ptr<PlcSegment> plc_;
  std::unique_ptr<AeRig> rig_;
};

TEST_F(AeTableHal, ExchangeThePallets) {
  PlcSegment& plc = *plc_;
  AeRig& rig = *rig_;
  // Held: cylinders locked, bolts clamped.
  for (Clamp* c : {&rig.upper, &rig.lower, &rig.up_bolt, &rig.down_bolt})
    c->command_clamp = c->clamped = true, c->loose = false;

  // The HMI's setup: AE table, ends, zones and speeds, bolts and every sensor option.
  plc.set<int16_t>("G_TABLE_MODLE", 3);
  plc.set<double>("G_DCURMODE", 0.0);
  plc.set<uint8_t>("G_BSWITCHTABLEOPEN", 1);
  plc.set<double>("G_DSWITCHBOARDFOWARDDIS", kFwd);
  plc.set<double>("G_DSWITCHBOARDBACKDIS", kBack);
  plc.set<double>("G_DSWITCHBOARDSLOWDIS_F", 40.0);
  plc.set<double>("G_DSWITCHBOARDSLOWDIS_R", 40.0);
  plc.set<double>("G_DSWITCHAXISFASTVEL", 150.0);
  plc.set<double>("G_DSWITCHAXISSLOWVEL", 30.0);
  plc.set<double>("G_FSWITCHAXISMAXPOSERROR", 5.0);
  plc.set<double>("G_DFEEDRATE", 100.0);
  for (const char* option : {"G_BBOLT", "G_BUSEBOLTSIGNAL", "G_BUSEBOLTSIGNAL2", "G_BUSECYLINDERSIGNAL",
                             "G_BUSECYLINDERSIGNAL2", "G_BTABLEEXCHANGE_LOGIC"})
    plc.set<uint8_t>(option, 1);
  simz::z_parameters(plc);
  plc.set<uint8_t>("G_BHMISTART_UP", 1);
  plc.set<uint8_t>("G_BHEARTCHECKWITHHMI", 1);  // the communication check's verdict
  rig.step(5);
  plc.set<uint8_t>("G_BHMISHOWN", 1);
  rig.step(3100);  // the first boot

  // Drives on; Z homed and moved down to -5.0 by its located absolute move.
  plc.set<uint8_t>("G_BALLAXISPOWER", 1);
  ASSERT_TRUE(rig.step_until([&] { return rig.axis_state() == 2; }, 3000)) << rig.axis_state();
  simz::z_homed_below_the_lift(hal_, plc, [&](int n) { rig.step(n); });
  if (HasFatalFailure()) return;

  // The switch axis: homing mode 2 (direct) naming the present point 100 and the offset move to 100.
  plc.set<int16_t>("G_NSWITCHAXISHOMINGMODE", 2);
  plc.set<double>("G_DSWITCHAXISHOMEPOSITION", kBack);
  plc.set<double>("G_DSWITCHAXISHOMEOFFSET", kBack);
  plc.set<double>("G_DSWITCHAXISHOMEVEL", 50.0);
  plc.set<uint8_t>("G_BSWITCHAXISHOMEOPEN", 1);
  rig.step(5);
  EXPECT_FALSE(plc.get<uint8_t>("G_BSWITCHAXISHOMEDONE"));
  ASSERT_TRUE(rig.step_until([&] { return plc.get<uint8_t>("G_BSWITCHAXISHOMEDONE") != 0; }, 5000));
  EXPECT_NEAR(rig.act(), kBack, 1e-3);

  // Forward: Z is lifted first, bolts and cylinders open, the carrier travels in motcore and stops at
  // the sensor, settles 1 s and is locked.
  const uint32_t writes_before = rig.ring_writes();
  plc.set<uint8_t>("G_BSWITCHFORWARDCMD", 1);
  rig.step();
  plc.set<uint8_t>("G_BSWITCHFORWARDCMD", 0);
  bool lift_requested = plc.get<uint8_t>("G_BZLIFTINGEXECUTE") != 0;  // the Z lift takes it in the next scan
  rig.step();
  lift_requested |= plc.get<uint8_t>("G_BZLIFTINGEXECUTE") != 0;
  EXPECT_TRUE(lift_requested) << "Z below the lift level is lifted first";
  bool waited_for_z = true;
  ASSERT_TRUE(rig.step_until(
      [&] {
        if (rig.state() != 0 && rig.z() < simz::kLiftCoord - 1.0) waited_for_z = false;
        return rig.state() != 0;
      },
      5000))
      << rig.z();
  EXPECT_TRUE(waited_for_z) << "nothing moves while Z is low";
  EXPECT_GT(rig.z(), simz::kLiftCoord - 1.0) << "Z lifted to the lift level in motcore";
  bool unlocked = false, travelled_fast = false, stopped_by_sensor = false;
  ASSERT_TRUE(rig.step_until(
      [&] {
        unlocked |= rig.state() == 130 && rig.upper.loose && rig.lower.loose && rig.up_bolt.loose && rig.down_bolt.loose;
        if (!travelled_fast && rig.state() == 212) travelled_fast = std::fabs(rig.set_velocity()) > 100.0;
        stopped_by_sensor |= plc.get<uint8_t>("G_BSWITCHAXISABS_LOCALDONE") != 0;
        return rig.state() == 220;
      },
      20000))
      << rig.state() << " at " << rig.act();
  EXPECT_TRUE(unlocked);
  EXPECT_TRUE(travelled_fast);
  EXPECT_TRUE(stopped_by_sensor);
  EXPECT_GE(rig.ring_writes() - writes_before, 1u) << "the travel is an entry in motcore's ring";
  int settle_scans = 0;
  ASSERT_TRUE(rig.step_until([&] { return rig.state() != 220 || (++settle_scans, false); }, 5000));
  EXPECT_GE(settle_scans, 999) << "1 s settle before locking";
  EXPECT_FALSE(rig.locked()) << "not locked while settling";
  ASSERT_TRUE(rig.step_until([&] { return rig.state() == 0; }, 5000)) << rig.state();
  rig.step(3);
  EXPECT_TRUE(plc.get<uint8_t>("G_BFORWARDDONEFLAG"));
  EXPECT_NEAR(plc.get<double>("G_DFORWARDFINALPOS"), kFwd, 1.0);
  EXPECT_NEAR(rig.z(), simz::kLiftCoord, 0.05) << "Z at the lift coordinate";
  EXPECT_NEAR(rig.act(), kFwd, 1.0);
  EXPECT_TRUE(rig.locked());

  // The one-key exchange: the carrier returns to the back end.
  rig.pulse("G_BSWITCHONEKEYCHANGECMD");
  ASSERT_TRUE(rig.step_until([&] { return rig.state() != 0; }, 200));
  ASSERT_TRUE(rig.step_until([&] { return rig.state() == 0; }, 20000)) << rig.state() << " at " << rig.act();
  rig.step(3);
  EXPECT_EQ(hal_.get_int("pin_0.__QW4_00"), 0);
  EXPECT_TRUE(plc.get<uint8_t>("G_BBACKDONEFLAG"));
  EXPECT_FALSE(plc.get<uint8_t>("G_BFORWARDDONEFLAG"));
  EXPECT_NEAR(rig.act(), kBack, 1.0);
  EXPECT_TRUE(rig.locked());
  EXPECT_EQ(rig.alarm_slot(182), 0) << "no following error";
  EXPECT_NE(rig.alarm_slot(164), 885);

  // A third exchange (forward again), the table stop pressed mid-travel: the carrier is stopped.
  rig.pulse("G_BSWITCHONEKEYCHANGECMD");
  ASSERT_TRUE(rig.step_until([&] { return rig.act() > 250.0; }, 20000)) << rig.state() << " at " << rig.act();
  hal_.must("setp pin_0.__IX0_171 1");
  rig.step(5);
  EXPECT_EQ(rig.state(), 0);
  ASSERT_TRUE(rig.step_until([&] { return rig.set_velocity() == 0.0; }, 2000)) << rig.act();
  rig.step(50);  // the drive's feedback catches up
  const double stopped_at = rig.act();
  EXPECT_LT(stopped_at, kFwd - 100.0) << "stopped well before the end";
  rig.step(300);
  EXPECT_NEAR(rig.act(), stopped_at, 1e-3) << "and stays there";
  hal_.must("setp pin_0.__IX0_171 0");
  rig.step(5);

  // M523 Q350.0, then M524: the carrier moves to 350.0 at the kernel's default velocity and M524 is
  // acknowledged only when it is there.
  plcaccess::TaskController tc;
  ASSERT_TRUE(tc.attached());
  const uint32_t before_m523 = rig.ring_writes();
  tc.request(523, 0, 0, 0, 0, 0, 350.0);
  ASSERT_TRUE(rig.step_until([&] { return tc.done(); }, 500));
  tc.request(524);
  ASSERT_TRUE(rig.step_until([&] { return rig.ring_writes() != before_m523; }, 500));
  EXPECT_EQ(rig.last_entry().BufData.MovePTP.pos, 350.0);
  EXPECT_EQ(rig.last_entry().BufData.MovePTP.vel, 0.0);
  rig.step(5);
  EXPECT_FALSE(tc.done()) << "M524 answered while the carrier still moves";
  ASSERT_TRUE(rig.step_until([&] { return tc.done(); }, 20000)) << rig.act();
  EXPECT_NEAR(rig.act(), 350.0, 1e-3);
  EXPECT_EQ(hal_.log().find("plc ERROR"), std::string::npos) << hal_.log();

  // The drive drops out while the carrier travels forward: the carrier stops short, nothing is
  // reported done, settled or locked, and the sequence waits until the table stop ends it.
  rig.pulse("G_BSWITCHFORWARDCMD");
  ASSERT_TRUE(rig.step_until([&] { return rig.act() > 420.0; }, 20000)) << rig.state() << " at " << rig.act();
  hal_.must("setp cia402sim.2.fault 1");
  bool arrived = false;
  for (int i = 0; i < 3000; ++i) {
    rig.step();
    const INT s = rig.state();
    arrived |= s == 214 || s == 216 || s == 218 || s == 220 || s == 400 || s == 410 || s == 420;
  }
  EXPECT_FALSE(arrived) << "state " << rig.state();
  EXPECT_LT(rig.act(), kFwd - 100.0);
  EXPECT_FALSE(plc.get<uint8_t>("G_BFORWARDDONEFLAG"));
  EXPECT_FALSE(plc.get<uint8_t>("G_BSWITCHAXISABSDONE"));
  EXPECT_TRUE(rig.upper.loose && rig.lower.loose) << "left open where it stopped";
  hal_.must("setp pin_0.__IX0_171 1");
  rig.step(5);
  EXPECT_EQ(rig.state(), 0);
}

}  // namespace
