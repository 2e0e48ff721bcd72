// Channel sections: axis lists and kinematics with -init, planning values in every load.
#include "ncloader/tests/loader_fixture.h"

namespace {

std::string AxisSections(int n) {
  std::string s;
  for (int a = 0; a < n; ++a) s += "[AXIS_" + std::to_string(a) + "]\nCAL_NUM = 1\nCAL_HEIGHT_0 = 1\n";
  return s;
}

TEST_F(LoaderTest, ChannelAxisListsAndKinematics) {
  KernelStart(36, 3);
  std::string ids;
  for (int n = 0; n < 30; ++n) ids += "AXIS_ID_" + std::to_string(n) + " = " + std::to_string(n + 6) + "\n";
  const std::string file = AxisSections(36) +
                           "[CHANNEL_0]\nAXIS_NUM = 30\n" + ids +
                           "MOTION_MODEL = 1\nINNER_ARMLEN = 300\nOUTER_ARMLEN = -2\nPLAN_TYPE = 1\n"
                           "EMERG_DCC = 1e4\nEMERG_JERK = 2e5\n"
                           "[CHANNEL_1]\nAXIS_NUM = 2\nAXIS_ID_0 = 4\nEMERG_DCC = -5\nEMERG_JERK = 1e30\n"
                           "[CHANNEL_2]\nAXIS_NUM = 1\nAXIS_ID_0 = 3\nPLAN_TYPE = -1\n";
  Chan(1).AxisNum = 1;
  Chan(1).AxisID[0] = 2;
  LoaderRun r = Load(file, {"-init", "-show"});
  EXPECT_EQ(r.status, LOADER_ERRORS) << r.out;  // channel 1 names two axes and gives one
  EXPECT_EQ(Chan(0).AxisNum, 24);
  EXPECT_EQ(Chan(0).AxisID[23], 29);
  EXPECT_EQ(Chan(0).MotionModel, 1);
  EXPECT_EQ(Chan(0).InnerArmLen, 300.0);
  EXPECT_EQ(Chan(0).OuterArmLen, 0.0);
  EXPECT_EQ(Chan(0).dData[ItpPlanType], 1.0);
  EXPECT_EQ(Chan(0).dData[ItpEmergDcc], 1e4);
  EXPECT_EQ(Chan(0).dData[ItpEmergJerk], 2e5);
  // A list with a missing id is not taken (it would run axis 0 in its place).
  EXPECT_EQ(Chan(1).AxisNum, 1);
  EXPECT_EQ(Chan(1).AxisID[0], 2);
  EXPECT_TRUE(r.Has(Colour::Red, "[Error] (Chan_1)AXIS_ID_1 is missing (AXIS_NUM is 2),the axis list stays as it was"))
      << r.out;
  EXPECT_EQ(Chan(1).dData[ItpEmergDcc], 0.0);
  EXPECT_EQ(Chan(1).dData[ItpEmergJerk], 1e20);
  EXPECT_EQ(Chan(2).dData[ItpPlanType], 0.0);
  EXPECT_TRUE(r.Has(Colour::Green, "The AXIS_NUM of Chan_0:30")) << r.out;  // before the clamp
  EXPECT_TRUE(r.Has(Colour::Green, "The INNER_ARMLEN of Chan_0:300.000000")) << r.out;
  EXPECT_TRUE(r.Has(Colour::Yellow, "[warn] Can't find AXIS_ID_1 of Chan_1")) << r.out;
  EXPECT_TRUE(r.Has(Colour::Green, "Channel_2 read complete!")) << r.out;

  // Without -init only the planning values; a missing one becomes 0.
  r = Load(AxisSections(36) + "[CHANNEL_0]\nAXIS_NUM = 1\nAXIS_ID_0 = 5\nMOTION_MODEL = 0\nPLAN_TYPE = 2\n"
                             "[CHANNEL_1]\n[CHANNEL_2]\n",
           {"-follow"});
  EXPECT_EQ(Chan(0).AxisNum, 24);
  EXPECT_EQ(Chan(0).MotionModel, 1);
  EXPECT_EQ(Chan(0).dData[ItpPlanType], 2.0);
  EXPECT_EQ(Chan(0).dData[ItpEmergDcc], 0.0);
  EXPECT_FALSE(r.Has("Channel_")) << r.out;  // -follow: no channel progress lines
  EXPECT_TRUE(r.Has("Axis_0 read start....")) << r.out;
}

TEST_F(LoaderTest, BadChannelValuesKeepTheListAndTheCartesianModel) {
  KernelStart(6, 3);
  Chan(0).AxisNum = 2;
  Chan(0).AxisID[0] = 1;
  Chan(0).AxisID[1] = 2;
  Chan(1).AxisNum = 1;
  Chan(1).AxisID[0] = 3;
  Chan(2).AxisNum = 1;
  const std::string file = AxisSections(6) +
                           "[CHANNEL_0]\nAXIS_NUM = 2\nAXIS_ID_0 = 0\nAXIS_ID_1 = 6\nMOTION_MODEL = 2\nPLAN_TYPE = x\n"
                           "[CHANNEL_1]\nAXIS_NUM = 1\nAXIS_ID_0 = -1\n"
                           "[CHANNEL_2]\nAXIS_NUM = two\nMOTION_MODEL = 1.5\n";
  LoaderRun r = Load(file);
  EXPECT_EQ(r.status, LOADER_ERRORS);
  EXPECT_EQ(Chan(0).AxisNum, 2);
  EXPECT_EQ(Chan(0).AxisID[0], 1);
  EXPECT_EQ(Chan(0).AxisID[1], 2);
  EXPECT_EQ(Chan(0).MotionModel, 0);
  EXPECT_EQ(Chan(1).AxisID[0], 3);
  EXPECT_EQ(Chan(2).AxisNum, 1);
  EXPECT_EQ(Chan(2).MotionModel, 0);
  EXPECT_TRUE(r.Has(Colour::Red,
                    "[Error] (Chan_0)AXIS_ID_1:6 is not a configured axis (0 to 5),the axis list stays as it was"))
      << r.out;
  EXPECT_TRUE(r.Has(Colour::Red, "[Error] (Chan_0)MOTION_MODEL:2 is not a motion model (0 or 1),will use 0")) << r.out;
  EXPECT_TRUE(r.Has(Colour::Red, "[Error] (Chan_0)PLAN_TYPE:\"x\" is not a number,will use 0")) << r.out;
  EXPECT_TRUE(r.Has(Colour::Red, "[Error] (Chan_2)AXIS_NUM:\"two\" is not an integer,the axis list stays as it was"))
      << r.out;
  EXPECT_TRUE(r.Has(Colour::Red, "[Error] (Chan_2)MOTION_MODEL:\"1.5\" is not an integer,will use 0")) << r.out;
}

// Lists the kernel would refuse to run keep the old list, each with its red line: an axis twice, a gantry
// slave or an encoder axis, an axis of another channel.
TEST_F(LoaderTest, ChannelListsTheKernelWouldRefuseKeepTheOldList) {
  struct Case {
    std::string name, list, line;
  };
  const std::vector<Case> cases = {
      {"an axis twice", "AXIS_NUM = 2\nAXIS_ID_0 = 1\nAXIS_ID_1 = 1\n",
       "[Error] (Chan_1)AXIS_ID_1:1 names an axis the list has already,the axis list stays as it was"},
      {"a gantry slave", "AXIS_NUM = 2\nAXIS_ID_0 = 4\nAXIS_ID_1 = 5\n",
       "[Error] (Chan_1)AXIS_ID_1:5 is an axis of type 3, which a channel cannot move (only types 0 and 2),the axis "
       "list stays as it was"},
      {"an encoder axis", "AXIS_NUM = 2\nAXIS_ID_0 = 2\nAXIS_ID_1 = 3\n",
       "[Error] (Chan_1)AXIS_ID_1:3 is an axis of type 1, which a channel cannot move (only types 0 and 2),the axis "
       "list stays as it was"},
      {"an axis of channel 0", "AXIS_NUM = 2\nAXIS_ID_0 = 2\nAXIS_ID_1 = 0\n",
       "[Error] (Chan_1)AXIS_ID_1:0 is an axis of Chan_0 too,the axis list stays as it was"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    KernelStart(6, 2);
    Chan(1).AxisNum = 1;
    Chan(1).AxisID[0] = 2;
    const std::string file = AxisSections(3) + "[AXIS_3]\nDD_AXIS_TYPE = 1\n[AXIS_4]\nDD_AXIS_TYPE = 2\n"
                             "[AXIS_5]\nDD_AXIS_TYPE = 3\nDD_GANTRY_MASTER = 4\nBD_GANTRY_DIRECTION = 1\n"
                             "DD_GANTRY_MAX_DIFF = 1\n"
                             "[CHANNEL_0]\nAXIS_NUM = 2\nAXIS_ID_0 = 0\nAXIS_ID_1 = 1\n[CHANNEL_1]\n" + c.list;
    LoaderRun r = Load(file);
    EXPECT_EQ(r.status, LOADER_ERRORS) << r.out;
    EXPECT_TRUE(r.Has(Colour::Red, c.line)) << r.out;
    EXPECT_EQ(Chan(0).AxisNum, 2);
    EXPECT_EQ(Chan(1).AxisNum, 1);
    EXPECT_EQ(Chan(1).AxisID[0], 2);
  }
}

// Channels may trade axes in one file: a list is checked against the lists the others get, not against
// those the file replaces. A list that shares an axis with one that stays (refused, or of a channel the
// file leaves alone) stays itself.
TEST_F(LoaderTest, ChannelsTradeAxesInOneFile) {
  struct Case {
    std::string name, chan0, chan1;
    std::vector<int> want0, want1;
    std::string line;  // the red line, empty when the file loads clean
  };
  auto list = [](std::initializer_list<int> ids) {
    std::string s = "AXIS_NUM = " + std::to_string(ids.size()) + "\n";
    int n = 0;
    for (int a : ids) s += "AXIS_ID_" + std::to_string(n++) + " = " + std::to_string(a) + "\n";
    return s;
  };
  const std::vector<Case> cases = {
      {"two channels swap their axes", list({2, 3}), list({0, 1}), {2, 3}, {0, 1}, ""},
      {"an axis moves from one channel to the other", list({0, 1, 2}), list({3, 4}), {0, 1, 2}, {3, 4}, ""},
      {"the second channel takes an axis the first keeps", list({0, 5}), list({1, 3}), {0, 1}, {2, 3},
       "[Error] (Chan_1)AXIS_ID_0:1 is an axis of Chan_0 too,the axis list stays as it was"},
      {"both name the same axis anew", list({4, 0}), list({4, 3}), {4, 0}, {2, 3},
       "[Error] (Chan_1)AXIS_ID_0:4 is an axis of Chan_0 too,the axis list stays as it was"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    KernelStart(6, 2);
    Chan(0).AxisNum = 2;
    Chan(0).AxisID[0] = 0;
    Chan(0).AxisID[1] = 1;
    Chan(1).AxisNum = 2;
    Chan(1).AxisID[0] = 2;
    Chan(1).AxisID[1] = 3;
    // Axis 5 is an encoder axis: a list naming it is refused whatever else it names.
    LoaderRun r = Load(AxisSections(5) + "[AXIS_5]\nDD_AXIS_TYPE = 1\n[CHANNEL_0]\n" + c.chan0 + "[CHANNEL_1]\n" +
                       c.chan1);
    EXPECT_EQ(r.status, c.line.empty() ? LOADER_DONE : LOADER_ERRORS) << r.out;
    if (!c.line.empty()) {
      EXPECT_TRUE(r.Has(Colour::Red, c.line)) << r.out;
    }
    EXPECT_EQ(Chan(0).AxisNum, static_cast<int>(c.want0.size()));
    EXPECT_EQ(Chan(1).AxisNum, static_cast<int>(c.want1.size()));
    for (size_t n = 0; n < c.want0.size(); ++n) EXPECT_EQ(Chan(0).AxisID[n], c.want0[n]) << n;
    for (size_t n = 0; n < c.want1.size(); ++n) EXPECT_EQ(Chan(1).AxisID[n], c.want1[n]) << n;
  }
}

// A channel in Auto or Manual runs on the axes the kernel handed it: -init leaves its list and kinematics
// as they are, with a red line; the planning values are read as ever.
TEST_F(LoaderTest, ChannelThatHoldsItsAxesKeepsItsList) {
  for (int mode : {ItpMode_Auto, ItpMode_Manual, ItpMode_AxisCtrl}) {
    SCOPED_TRACE(mode);
    KernelStart(4, 1);
    Chan(0).AxisNum = 2;
    Chan(0).AxisID[0] = 0;
    Chan(0).AxisID[1] = 1;
    nc->Chan[0].Status.Mode = mode;
    LoaderRun r = Load(AxisSections(4) +
                       "[CHANNEL_0]\nAXIS_NUM = 1\nAXIS_ID_0 = 3\nMOTION_MODEL = 1\nINNER_ARMLEN = 5\nPLAN_TYPE = 2\n");
    const bool holds = mode != ItpMode_AxisCtrl;
    EXPECT_EQ(r.status, holds ? LOADER_ERRORS : LOADER_DONE) << r.out;
    EXPECT_EQ(r.Has(Colour::Red, "[Error] (Chan_0)The channel holds its axes (mode Auto or Manual): its axis list "
                                 "and kinematics stay as they are"),
              holds)
        << r.out;
    EXPECT_EQ(Chan(0).AxisNum, holds ? 2 : 1);
    EXPECT_EQ(Chan(0).AxisID[0], holds ? 0 : 3);
    EXPECT_EQ(Chan(0).MotionModel, holds ? 0 : 1);
    EXPECT_EQ(Chan(0).InnerArmLen, holds ? 0.0 : 5.0);
    EXPECT_EQ(Chan(0).dData[ItpPlanType], 2.0);
  }
  // The list and kinematics it holds, as the file gives them again: no change, and no error.
  KernelStart(4, 1);
  Chan(0).AxisNum = 2;
  Chan(0).AxisID[0] = 0;
  Chan(0).AxisID[1] = 3;
  Chan(0).MotionModel = 1;
  Chan(0).InnerArmLen = 5;
  Chan(0).OuterArmLen = 4;
  nc->Chan[0].Status.Mode = ItpMode_Auto;
  LoaderRun r = Load(AxisSections(4) + "[CHANNEL_0]\nAXIS_NUM = 2\nAXIS_ID_0 = 0\nAXIS_ID_1 = 3\nMOTION_MODEL = 1\n"
                                       "INNER_ARMLEN = 5\nOUTER_ARMLEN = 4\nPLAN_TYPE = 2\n");
  EXPECT_EQ(r.status, LOADER_DONE) << r.out;
  EXPECT_EQ(Chan(0).AxisID[1], 3);
  EXPECT_EQ(Chan(0).dData[ItpPlanType], 2.0);
  // Only the arms changed, on a SCARA: a change the channel would fail on.
  r = Load(AxisSections(4) + "[CHANNEL_0]\nAXIS_NUM = 2\nAXIS_ID_0 = 0\nAXIS_ID_1 = 3\nMOTION_MODEL = 1\n"
                             "INNER_ARMLEN = 6\nOUTER_ARMLEN = 4\n");
  EXPECT_EQ(r.status, LOADER_ERRORS) << r.out;
  EXPECT_EQ(Chan(0).InnerArmLen, 5.0);
}

TEST_F(LoaderTest, MissingChannelSectionLeavesTheChannelAsFound) {
  KernelStart(1, 2);
  Chan(1).dData[ItpEmergDcc] = 9.0;
  LoaderRun r = Load(AxisSections(1) + "[CHANNEL_0]\n", {"-cam"});
  EXPECT_EQ(r.status, LOADER_ERRORS);
  EXPECT_TRUE(r.Has(Colour::Red, "ChannelPara:get_config_section error!")) << r.out;
  EXPECT_TRUE(r.Has(Colour::Red, "Read Channel1 Data failed")) << r.out;
  EXPECT_FALSE(r.Has("Channel_0 read start")) << r.out;  // -cam: no channel progress lines
  EXPECT_EQ(Chan(1).dData[ItpEmergDcc], 9.0);
}

}  // namespace
