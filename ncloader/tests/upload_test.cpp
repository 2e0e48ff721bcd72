// Upload: the live axis parameters written back into the file, and loaded again unchanged.
#include "ncloader/tests/loader_fixture.h"

#include <cmath>

#include "ncloader/AxisKeys.h"

namespace {

// Fills axis a with values the file can say: every key, a calibration table.
void LiveValues(MC_Axis_para &p, int a) {
  for (const AxisKey &k : kAxisKeys) {
    if (k.kind == AxisKeyKind::Bool)
      p.bData[k.index] = (k.index + a) % 2;
    else
      p.dData[k.index] = 1000.0 + k.index + a * 0.125;
  }
  // within the clamps, so a load keeps them
  p.dData[AxisVeloMax] = 5000;
  p.dData[AxisAcc] = 5000;
  p.dData[AxisDcc] = 5000;
  p.dData[AxisMoveType] = 1;
  p.dData[FollowWeight] = 0.5;
  p.dData[AxisType] = 0;
  p.dData[HCompPeriod] = 7;
  p.dData[DelayPeriod_cf] = 9;
  p.dData[AxisOutPutScale] = 1e-9 * (a + 1);  // not what eight decimals can hold
  p.dData[SWLimitNeg] = -1234.5678901234;
  p.stCali.num = 3;
  p.stCali.H[0] = 0.5;
  p.stCali.H[1] = 1.5;
  p.stCali.H[2] = 2.75;
}

TEST_F(LoaderTest, UploadOfAnEmptyFileLoadsBackTheSameParameters) {
  KernelStart(3, 0);
  for (int a = 0; a < 3; ++a) LiveValues(Axis(a), a);
  Axis(1).dData[AxisType] = 2;
  Axis(2).dData[AxisType] = 3;
  Axis(1).stGantry.iSlaveNum = 1;
  Axis(1).stGantry.iSlaveId[0] = 2;
  Axis(2).stGantry.bDir = 1;
  Axis(2).stGantry.dMaxDiff = 2.5;
  Axis(2).dData[AxisOutPutScale] = Axis(1).dData[AxisOutPutScale];
  const auto live = std::make_unique<MC_Para_t>(nc->Para);

  const std::string path = dir.write("NcConfig.ini", "");
  LoaderRun r = Run({"-upload", "-path", path});  // -path after -upload is not read ...
  EXPECT_EQ(r.status, LOADER_NO_FILE);
  r = Run({"-path", path, "-upload"});  // ... before it, it is
  EXPECT_EQ(r.status, LOADER_DONE) << r.out;
  EXPECT_TRUE(r.Has(Colour::Green, "Upload Axis para start....")) << r.out;
  EXPECT_TRUE(r.Has(Colour::Green, "Upload Axis para complete!")) << r.out;
  const std::string text = ReadFileText(path);
  EXPECT_EQ(text.rfind("\n[AXIS_0]\nBD_STOP_IN_ADVANCE = 1\nBD_STOP_TYPE_IN_ERROR = 1\nDD_AXIS_MOVETYPE = 1.00000000\n", 0),
            0u)
      << text.substr(0, 200);
  // Upload order: encoder direction after encoder type, backlash value before its switch, the
  // output scale and the axis type last, then the calibration table.
  EXPECT_NE(text.find("BD_ENCODER_TYPE = 0\nBD_ENCODER_DIRECTION = 1\nDD_HOME_ABSOLUTE_OFFSET = 1014.00000000\n"),
            std::string::npos);
  EXPECT_NE(text.find("DD_BACKLASH_COMP = 1035.00000000\nBD_OPEN_BACKLASH = 0\nDD_AXIS_OUTPUT_SCALE = 1e-09\n"
                      "DD_AXIS_TYPE = 0.00000000\nCAL_NUM = 3.00000000\nCAL_HEIGHT_0 = 0.50000000\n"),
            std::string::npos);
  EXPECT_NE(text.find("DD_NEG_SOFT_LIMIT = -1234.5678901234\n"), std::string::npos);
  // The slave's gantry keys, in the slave's section only (written with its master, which comes
  // first, so they open the new section).
  EXPECT_NE(text.find("\n[AXIS_2]\nDD_GANTRY_MASTER = 1.00000000\nDD_GANTRY_MAX_DIFF = 2.50000000\n"
                      "BD_GANTRY_DIRECTION = 1\n"),
            std::string::npos);
  EXPECT_EQ(text.find("DD_GANTRY_MASTER"), text.rfind("DD_GANTRY_MASTER"));

  KernelStart(3, 0);
  r = Run({"-init", "-path", path});
  EXPECT_EQ(r.status, LOADER_DONE) << r.out;
  EXPECT_EQ(std::memcmp(live.get(), &nc->Para, sizeof(MC_Para_t)), 0);

  // A second upload of the same values leaves the file as it is.
  r = Run({"-p", path, "-upload"});
  EXPECT_EQ(r.status, LOADER_DONE) << r.out;
  EXPECT_EQ(ReadFileText(path), text);
}

TEST_F(LoaderTest, UploadChangesValuesInPlace) {
  KernelStart(1, 0);
  Axis(0).dData[AxisVeloMax] = 750;
  Axis(0).dData[AxisAcc] = 0.1;
  Axis(0).bData[EnableLimitPos] = 1;
  Axis(0).stCali.num = 3;
  Axis(0).stCali.H[0] = 1;
  Axis(0).stCali.H[1] = 2;
  Axis(0).stCali.H[2] = 3;
  const std::string others = "[CHANNEL_0]\nAXIS_NUM = 1 ; x\nPLAN_TYPE=1\n\n[CAMTABLE_NUM]\nCAM_TABLE_NUMBER = 1\n";
  const std::string path = dir.write("NcConfig.ini",
                                     "# machine\n[AXIS_0]\ndd_axis_vel = 500   ; mm/s\nDD_AXIS_ACC=1 # slow\n"
                                     "CAL_NUM = 5\nCAL_HEIGHT_0 = 9\nCAL_HEIGHT_3 = 4\nCAL_HEIGHT_4 = 5\n\n" +
                                         others);
  LoaderRun r = Run({"-path", path, "-upload"});
  EXPECT_EQ(r.status, LOADER_DONE) << r.out;
  const std::string text = ReadFileText(path);
  EXPECT_EQ(text.rfind("# machine\n[AXIS_0]\nDD_AXIS_VEL = 750.00000000   ; mm/s\nDD_AXIS_ACC = 0.10000000 # slow\n"
                       "CAL_NUM = 3.00000000\nCAL_HEIGHT_0 = 1.00000000\nCAL_HEIGHT_3 = 4\nCAL_HEIGHT_4 = 5\n"
                       "BD_STOP_IN_ADVANCE = 0\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("BD_OPEN_POS_LIMIT = 1\n"), std::string::npos);
  EXPECT_NE(text.find("CAL_HEIGHT_2 = 3.00000000\n\n" + others), std::string::npos) << text;
  EXPECT_EQ(text.find("dd_axis_vel"), std::string::npos);
}

TEST_F(LoaderTest, UploadLeavesOutWhatTheFileCannotSay) {
  KernelStart(2, 0);
  Axis(0).dData[AxisVeloMax] = std::nan("");
  Axis(0).stCali.num = 99;
  for (double &h : Axis(0).stCali.H) h = 1;
  Axis(1).stCali.num = 1;
  Axis(1).stGantry.iSlaveNum = 7;  // corrupt: at most 5 looked at
  Axis(1).stGantry.iSlaveId[0] = 0;
  for (int j = 1; j < 5; ++j) Axis(1).stGantry.iSlaveId[j] = 9;
  const std::string path = dir.write("NcConfig.ini", "[AXIS_0]\nDD_AXIS_VEL = 500\n");
  LoaderRun r = Run({"-path", path, "-upload"});
  EXPECT_EQ(r.status, LOADER_ERRORS);
  EXPECT_TRUE(r.Has(Colour::Red, "(AXIS_0)DD_AXIS_VEL:nan is not a number,not written!")) << r.out;
  EXPECT_TRUE(r.Has(Colour::Red, "(AXIS_1)Gantry slave 9 is not a configured axis,its gantry keys are not written!"))
      << r.out;
  const std::string text = ReadFileText(path);
  EXPECT_NE(text.find("DD_AXIS_VEL = 500\n"), std::string::npos);
  EXPECT_NE(text.find("CAL_NUM = 30.00000000\n"), std::string::npos);
  EXPECT_NE(text.find("CAL_HEIGHT_29 = "), std::string::npos);
  EXPECT_EQ(text.find("CAL_HEIGHT_30"), std::string::npos);
  EXPECT_NE(text.find("DD_GANTRY_MASTER = 1.00000000"), std::string::npos);  // in AXIS_0, slave 0
}

// A header the editor takes for the axis's section but the load reads otherwise (or not at all): the upload
// would write where the next load never reads. It is refused and the file left as it is.
TEST_F(LoaderTest, UploadIntoAHeaderTheLoadReadsOtherwiseIsRefused) {
  for (const std::string header : {"[axis_0]", "[ AXIS_0 ]", "[AXIS_0] ; the X axis"}) {
    SCOPED_TRACE(header);
    KernelStart(1, 0);
    Axis(0).stCali.num = 1;
    Axis(0).stCali.H[0] = 1;
    Axis(0).dData[AxisVeloMax] = 750;
    const std::string text = header + "\nDD_AXIS_VEL = 500\n[AXIS_0]\nDD_AXIS_VEL = 600\n";
    const std::string path = dir.write("NcConfig.ini", text);
    LoaderRun r = Run({"-path", path, "-upload"});
    EXPECT_EQ(r.status, LOADER_ERRORS) << r.out;
    EXPECT_TRUE(r.Has("Upload Axis para failed: the load would not read ")) << r.out;
    EXPECT_FALSE(r.Has("Upload Axis para complete!")) << r.out;
    EXPECT_EQ(ReadFileText(path), text);
  }
}

// A record that no load ever filled holds the kernel's start values (zeros): writing them would
// wipe the file. Axes never loaded are left out; with none loaded the file is not touched at all.
TEST_F(LoaderTest, UploadOfAxesNeverLoadedIsRefused) {
  const std::string text = "[AXIS_0]\nDD_AXIS_VEL = 500\n[AXIS_1]\nDD_AXIS_VEL = 600\n";
  KernelStart(2, 0);
  const std::string path = dir.write("NcConfig.ini", text);
  LoaderRun r = Run({"-path", path, "-upload"});
  EXPECT_EQ(r.status, LOADER_ERRORS);
  EXPECT_TRUE(r.Has(Colour::Red, "Upload Axis para failed: no configuration was ever loaded into the NC record,\"" +
                                     path + "\" is left as it is!"))
      << r.out;
  EXPECT_EQ(ReadFileText(path), text);

  ASSERT_EQ(Load("[AXIS_0]\nDD_AXIS_VEL = 700\n", {}).status, LOADER_ERRORS);  // AXIS_1 missing
  EXPECT_EQ(Axis(1).stCali.num, 0);
  dir.write("NcConfig.ini", text);
  r = Run({"-path", path, "-upload"});
  EXPECT_EQ(r.status, LOADER_ERRORS);
  EXPECT_TRUE(r.Has(Colour::Red, "(AXIS_1)was never loaded into the NC record,its section is not written!")) << r.out;
  const std::string after = ReadFileText(path);
  EXPECT_NE(after.find("[AXIS_0]\nDD_AXIS_VEL = 700.00000000\n"), std::string::npos) << after;
  EXPECT_NE(after.find("[AXIS_1]\nDD_AXIS_VEL = 600\n"), std::string::npos) << after;
  EXPECT_EQ(after.find("DD_AXIS_VEL = 0.0"), std::string::npos) << after;
}

}  // namespace
