// The loader against a running kernel core: loads into the record the kernel runs on, between its cycles,
// with the kernel's drives, gantry pairs and parameter hold as they run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "nc/NC_ParaHold.h"
#include "nc/NC_Ring.h"
#include "nc/tests/nc_channel_fixture.h"
#include "nc/tests/nc_move_fixture.h"
#include "ncloader/tests/loader_fixture.h"

namespace {

// Runs the loader on the kernel's record; `held` runs while the loader holds the block.
LoaderRun RunLoader(NC_hal_data_t *record, const std::vector<std::string> &args, std::chrono::milliseconds lease,
                    std::function<void()> held = nullptr) {
  std::vector<const char *> argv{"Ncloader"};
  for (const auto &a : args) argv.push_back(a.c_str());
  char *buf = nullptr;
  size_t len = 0;
  std::FILE *out = open_memstream(&buf, &len);
  LoaderRun r;
  {
    MemorySegment segment(record);
    Ncloader loader(static_cast<int>(argv.size()), argv.data(), &segment, out);
    loader.ParaSettle = std::chrono::milliseconds(0);
    loader.ParaDrainLimit = std::chrono::milliseconds(0);
    loader.ParaLease = lease;
    loader.WhileHeld = std::move(held);
    r.status = loader.ReadProcess();
  }
  std::fclose(out);
  r.out.assign(buf, len);
  std::free(buf);
  return r;
}

std::string Axis(int a, const std::string &keys, const std::string &scale = "0.001") {
  return "[AXIS_" + std::to_string(a) + "]\nDD_AXIS_VEL = 100\nDD_AXIS_ACC = 1000\nDD_AXIS_DCC = 1000\n"
         "DD_AXIS_JERK = 100000\nDD_AXIS_OUTPUT_SCALE = " + scale + "\nCAL_NUM = 1\nCAL_HEIGHT_0 = 1\n" + keys;
}

const std::string kMaster = "DD_AXIS_TYPE = 2\n";
const std::string kSlave = "DD_AXIS_TYPE = 3\nDD_GANTRY_MASTER = 0\nBD_GANTRY_DIRECTION = 1\nDD_GANTRY_MAX_DIFF = 5\n";

// Axis 0 a gantry master, axis 1 its slave (powered by the master only), axis 2 on its own; drives that
// follow their commands.
class GantryReload : public MoveFixture {
 public:
  GantryReload() : MoveFixture(3) { hal().Axis[1].Special[SpecialCmd_Power].Power.Enable = 0; }

  LoaderRun Load(const std::string &text) {
    return RunLoader(&hal(), {"-init", "-path", dir.write("NcConfig.ini", text)}, std::chrono::milliseconds(3000));
  }
  // Motor counts the slave moved while the master moved `master` counts, over k cycles at v.
  void Move(double target, int k, int64_t *master, int64_t *slave) {
    const int64_t m0 = static_cast<int64_t>(pins(0).motorPosCmd), s0 = static_cast<int64_t>(pins(1).motorPosCmd);
    post(0, AxisCmd_Absolute, target, MC_Aborting, 10.0);
    step(k);
    *master = static_cast<int64_t>(pins(0).motorPosCmd) - m0;
    *slave = static_cast<int64_t>(pins(1).motorPosCmd) - s0;
  }

  TempDir dir;
};

// A second -init load whose gantry pairing fails (a wrong master id, an output scale that breaks the pair,
// the slave's section missing): the working pair is kept as it runs, so the slave goes on following its
// master, and when the master's power goes, the slave's goes with it.
TEST(KernelReload, FailedGantryReloadKeepsTheWorkingPair) {
  const std::string good = Axis(0, kMaster) + Axis(1, kSlave) + Axis(2, "");
  struct Case {
    const char *name;
    std::string file;
    const char *line;
    bool unpowered = false;  // the gantry's power off while the file is loaded
  } cases[] = {
      {"a wrong master id", Axis(0, kMaster) + Axis(1, "DD_AXIS_TYPE = 3\nDD_GANTRY_MASTER = 2\n") + Axis(2, ""),
       "Gantry Error(Axis_1):The axis type of master must be gantry master!"},
      // (Not taken under a powered drive in the first place.)
      {"an output scale that breaks the pair", Axis(0, kMaster) + Axis(1, kSlave, "0.002") + Axis(2, ""),
       "[Error] (Axis_1)The drive is powered: DD_AXIS_OUTPUT_SCALE and BD_ENCODER_DIRECTION stay as they are"},
      {"an output scale that breaks the pair, loaded unpowered", Axis(0, kMaster) + Axis(1, kSlave, "0.002") +
                                                                     Axis(2, ""),
       "Gantry Error(Axis_1):The master and slave's gear ratio must be same!", true},
      {"the slave's section missing", Axis(0, kMaster) + Axis(2, ""),
       "Gantry Error(Axis_1):The gantry slave has no section and no gantry master lists it!"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GantryReload k;
    LoaderRun r = k.Load(good);
    ASSERT_EQ(r.status, LOADER_DONE) << r.out;
    k.step(5);
    ASSERT_TRUE(k.priv(0).bPower);
    ASSERT_TRUE(k.priv(1).bPower);
    int64_t master, slave;
    k.Move(2.0, 300, &master, &slave);
    ASSERT_GT(master, 0);
    EXPECT_EQ(slave, master);

    if (c.unpowered) {
      k.hal().Axis[0].Special[SpecialCmd_Power].Power.Enable = 0;
      k.step(3);
      ASSERT_FALSE(k.priv(1).bPower);
    }
    r = k.Load(c.file);
    if (c.unpowered) {
      k.hal().Axis[0].Special[SpecialCmd_Power].Power.Enable = 1;
      k.step(5);
      ASSERT_TRUE(k.priv(1).bPower);
    }
    EXPECT_EQ(r.status, LOADER_ERRORS) << r.out;
    EXPECT_TRUE(r.Has(Colour::Red, c.line)) << r.out;
    EXPECT_EQ(k.para(1).dData[AxisType], 3.0);
    EXPECT_EQ(k.para(1).dData[AxisOutPutScale], 0.001);
    EXPECT_EQ(k.para(0).stGantry.iSlaveNum, 1);
    EXPECT_EQ(k.para(0).stGantry.iSlaveId[0], 1);
    k.Move(4.0, 300, &master, &slave);
    ASSERT_GT(master, 0);
    EXPECT_EQ(slave, master);
    EXPECT_EQ(k.priv(0).iErrorCode, 0);

    k.hal().Axis[0].Special[SpecialCmd_Power].Power.Enable = 0;
    k.step(3);
    EXPECT_FALSE(k.priv(0).bPower);
    EXPECT_FALSE(k.priv(1).bPower);
  }
}

// The kernel counts the hold's lease down; a loader that stood still past it (stopped, starved) finds the
// hold gone when it would put the block back. A parameter write the PLC was answered Done for meanwhile
// is never undone: the block is taken again and the file applied to the fresh copy; should the hold run out
// again, nothing is written.
TEST(KernelReload, LapsedHoldNeverUndoesAnsweredWrites) {
  for (int lapses : {1, 2}) {
    SCOPED_TRACE(lapses);
    KernelFixture k(2);
    TempDir dir;
    const std::string path = dir.write("NcConfig.ini", "[AXIS_0]\nDD_AXIS_VEL = 123\n[AXIS_1]\n");
    double scale = 0.0001;
    int held = 0;
    auto lapse = [&] {
      if (++held > lapses) return;
      MC_Para_t &para = k.hal().Para;
      for (int i = 0; i < 1000 && nc_para_hold::Flag(nc_para_hold::Load(para)); ++i) k.cycle();
      ASSERT_FALSE(nc_para_hold::Flag(nc_para_hold::Load(para)));
      // The PLC writes the output scale of the unpowered axis 0 and is answered Done.
      scale *= 2;
      Axis_RdWd_t w{};
      w.type = RDWD_TYPE_DOUBLE;
      w.ParaID = AxisOutPutScale;
      w.Value = scale;
      const int slot = nc_ring::post(k.hal().Axis[0].RdWdPara, w);
      k.cycle(2);
      ASSERT_TRUE(k.hal().Axis[0].RdWdPara.RWBuf[slot].Done);
    };
    LoaderRun r = RunLoader(&k.hal(), {"-path", path}, std::chrono::milliseconds(50), lapse);
    EXPECT_EQ(k.para(0).dData[AxisOutPutScale], scale) << r.out;
    EXPECT_FALSE(k.hal().Para.UpdatePara);
    if (lapses == 1) {
      EXPECT_EQ(r.status, LOADER_DONE) << r.out;
      EXPECT_TRUE(r.Has(Colour::Yellow, "[Warn] The hold on the parameter block ran out while the file was read: "
                                        "nothing of the above is written, the block is taken again and the file "
                                        "applied to it once more"))
          << r.out;
      EXPECT_EQ(k.para(0).dData[AxisVeloMax], 123.0);
    } else {
      EXPECT_EQ(r.status, LOADER_ERRORS) << r.out;
      EXPECT_TRUE(r.Has(Colour::Red, "The hold on the parameter block ran out again while the file was read: nothing "
                                     "of the axis and channel sections is written, parameter writes answered "
                                     "meanwhile stand"))
          << r.out;
      EXPECT_EQ(k.para(0).dData[AxisVeloMax], 0.0);
    }
  }
}

// A channel in Auto runs its path on axes 0 and 1: -init keeps the type of a held axis where the file makes
// it one the channel cannot move (the path would fail), with its red line; a gantry master it can move is
// taken.
TEST(KernelReload, AxisOfARunningChannelKeepsAType) {
  struct Case {
    const char *name, *type;
    double want;
    bool refused;
  } cases[] = {
      {"an encoder axis", "DD_AXIS_TYPE = 1\n", 0.0, true},
      {"a gantry slave", "DD_AXIS_TYPE = 3\nDD_GANTRY_MASTER = 2\nBD_GANTRY_DIRECTION = 1\nDD_GANTRY_MAX_DIFF = 5\n",
       0.0, true},
      {"a gantry master", "DD_AXIS_TYPE = 2\n", 2.0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChannelCycle k(3, 1);
    k.mode(ItpMode_Auto);
    ASSERT_EQ(k.st().Mode, ItpMode_Auto);
    k.line(20, 0, 20);
    k.start();
    k.step(300);
    TempDir dir;
    const std::string file = Axis(0, "") + Axis(1, c.type) + Axis(2, kMaster) +
                             "[CHANNEL_0]\nAXIS_NUM = 2\nAXIS_ID_0 = 0\nAXIS_ID_1 = 1\n";
    LoaderRun r =
        RunLoader(&k.hal(), {"-init", "-path", dir.write("NcConfig.ini", file)}, std::chrono::milliseconds(3000));
    EXPECT_EQ(r.status, c.refused ? LOADER_ERRORS : LOADER_DONE) << r.out;
    EXPECT_EQ(r.Has(Colour::Red, "[Error] (Axis_1)Chan_0 holds the axis (mode Auto or Manual): DD_AXIS_TYPE stays as "
                                 "it is"),
              c.refused)
        << r.out;
    EXPECT_EQ(k.para(1).dData[AxisType], c.want);
    k.step_until([&] { return k.state() != ItpState_Running; });
    EXPECT_EQ(k.error(), 0);
    EXPECT_NEAR(k.pos(0), 20.0, 1e-9);
  }
}

// The attempt whose hold ran out reported on the kernel as it stood then: a drive powered then and
// unpowered when the file is applied again gets the file's output scale, and the load is clean; the other
// way round the scale stays, with the red line of the attempt that is written.
TEST(KernelReload, RetakeReportsTheAttemptItWrites) {
  for (bool powered_first : {true, false}) {
    SCOPED_TRACE(powered_first);
    MoveFixture k(2);
    auto power = [&](bool on) {
      k.hal().Axis[0].Special[SpecialCmd_Power].Power.Enable = on ? 1 : 0;
      k.step(3);
      ASSERT_EQ(k.priv(0).bPower, on);
    };
    power(powered_first);
    TempDir dir;
    const std::string path = dir.write("NcConfig.ini", Axis(0, "", "0.002") + Axis(1, ""));
    int held = 0;
    auto lapse_then_switch = [&] {
      if (++held == 1) {
        MC_Para_t &para = k.hal().Para;
        for (int i = 0; i < 1000 && nc_para_hold::Flag(nc_para_hold::Load(para)); ++i) k.cycle();
        ASSERT_FALSE(nc_para_hold::Flag(nc_para_hold::Load(para)));
      } else {
        power(!powered_first);
      }
    };
    LoaderRun r = RunLoader(&k.hal(), {"-init", "-path", path}, std::chrono::milliseconds(50), lapse_then_switch);
    ASSERT_EQ(held, 2) << r.out;
    const std::string line =
        "[Error] (Axis_0)The drive is powered: DD_AXIS_OUTPUT_SCALE and BD_ENCODER_DIRECTION stay as they are";
    if (powered_first) {
      EXPECT_EQ(r.status, LOADER_DONE) << r.out;
      EXPECT_EQ(k.para(0).dData[AxisOutPutScale], 0.002);
    } else {
      EXPECT_EQ(r.status, LOADER_ERRORS) << r.out;
      EXPECT_TRUE(r.Has(Colour::Red, line)) << r.out;
      EXPECT_EQ(k.para(0).dData[AxisOutPutScale], 0.001);
    }
  }
}

}  // namespace
