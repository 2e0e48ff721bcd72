// Cam tables in a load: counts, points, laws and fitted coefficients written over the record's
// cam block in one piece; the reports; missing, hostile and inconsistent tables; a block that
// stays while a cam runs.
#include <cmath>
#include <cstring>

#include "nc/NC_Couple.h"

#include "ncloader/tests/loader_fixture.h"

namespace {

// One axis and no channel, so only the cam tables can report errors.
const char *const kAxis = "[AXIS_0]\nCAL_NUM = 1\nCAL_HEIGHT_0 = 1\n";

struct Pt {
  double x, y, y1;
};

// A section "CAMTABLE_t" of these points (second and third derivatives 0) and laws; a law of
// -1 leaves its key out.
std::string Table(int t, const std::vector<Pt> &pts, const std::vector<int> &laws) {
  std::string s = "[CAMTABLE_" + std::to_string(t) + "]\n";
  char line[256];
  for (size_t j = 0; j < pts.size(); ++j) {
    const int p = static_cast<int>(j) + 1;
    std::snprintf(line, sizeof line,
                  "CAMTABLE_POINT_X%d = %.10g\nCAMTABLE_POINT_Y%d = %.10g\nCAMTABLE_POINT_Y%d_1 = %.10g\n"
                  "CAMTABLE_POINT_Y%d_2 = 0\nCAMTABLE_POINT_Y%d_3 = 0\n",
                  p, pts[j].x, p, pts[j].y, p, pts[j].y1, p, p);
    s += line;
  }
  for (size_t k = 0; k < laws.size(); ++k)
    if (laws[k] >= 0) s += "CAMTABLE_TYPE_LINE" + std::to_string(k + 1) + " = " + std::to_string(laws[k]) + "\n";
  return s;
}

std::string Count(int n, const std::vector<int> &points) {
  std::string s = "[CAMTABLE_NUM]\nCAM_TABLE_NUMBER = " + std::to_string(n) + "\n";
  for (size_t t = 0; t < points.size(); ++t)
    s += "CAM_TABLE_POINT_NUM" + std::to_string(t + 1) + " = " + std::to_string(points[t]) + "\n";
  return s;
}

class CamTableTest : public LoaderTest {
 public:
  CamTableTest() { KernelStart(1, 0); }
  const MC_CamTables &Cam() const { return nc->CamTable; }
};

TEST_F(CamTableTest, TablesAreFittedAndWrittenWhole) {
  // Leftovers of an earlier load in a table the file no longer has.
  nc->CamTable.CamPoint[4].PointNum = 7;
  nc->CamTable.CamPoint[4].Solve[0][0] = 3.0;
  const std::string file = std::string(kAxis) + Count(3, {3, 1, 0}) +
                           Table(1, {{0, 0, 0}, {2, 4, 0}, {10, 9, 0}}, {0, 6}) + Table(2, {{5, 7, 0}}, {}) +
                           "[CAMTABLE_3]\n";
  LoaderRun r = Load(file, {"-info", "-cam"});
  EXPECT_EQ(r.status, LOADER_DONE) << r.out;
  EXPECT_EQ(Cam().CamTableNum, 3);
  const MC_CamPoints &t = Cam().CamPoint[0];
  EXPECT_EQ(t.PointNum, 3);
  EXPECT_EQ(t.PointX[2], 10.0);
  EXPECT_EQ(t.PointY, 0.0);
  EXPECT_EQ(t.type[0], MC_CamLineType_Polynom1);
  EXPECT_NEAR(t.Solve[0][0], 2.0, 1e-12);
  EXPECT_NEAR(t.Solve[0][1], 0.0, 1e-12);
  EXPECT_EQ(t.type[1], MC_CamLineType_Modsin);
  EXPECT_NEAR(t.Solve[1][0], 2 * 3.14159265358979323846 / 4.0 / 3.0, 1e-12);
  EXPECT_EQ(t.Solve[1][2], 4.0);
  EXPECT_EQ(t.Solve[1][3], 9.0);
  // The kernel runs the table and meets every point.
  EXPECT_TRUE(NC_CamTableValid(t));
  EXPECT_NEAR(NC_CamValue(t, 2.0), 4.0, 1e-9);
  EXPECT_NEAR(NC_CamValue(t, 10.0), 9.0, 1e-9);
  // One point, no segment; no point at all.
  EXPECT_EQ(Cam().CamPoint[1].PointNum, 1);
  EXPECT_EQ(Cam().CamPoint[1].PointX[0], 5.0);
  EXPECT_EQ(Cam().CamPoint[1].PointY, 7.0);
  EXPECT_EQ(Cam().CamPoint[2].PointNum, 0);
  EXPECT_EQ(Cam().CamPoint[4].PointNum, 0);
  EXPECT_EQ(Cam().CamPoint[4].Solve[0][0], 0.0);

  EXPECT_TRUE(r.Has("\n" + std::string(ColourSequence(Colour::Green)) + "Table_0 read start....\n")) << r.out;
  EXPECT_TRUE(r.Has(Colour::Green, "Table_2 read complete")) << r.out;
  EXPECT_TRUE(r.Has(std::string(ColourSequence(Colour::Green)) + "Polynom1:2.000000 0.000000 \n" + kResetSequence))
      << r.out;
  EXPECT_TRUE(r.Has("Modsin:0.523599 ")) << r.out;
  EXPECT_TRUE(r.Has("Read Axis para complete!")) << r.out;

  // Value reports of the axes only, or none: no coefficient lines; a second load is identical.
  const MC_CamTables first = Cam();
  for (const char *type : {"-follow", "-axis"}) {
    r = Load(file, {"-info", type});
    EXPECT_FALSE(r.Has("Polynom1:")) << type;
    EXPECT_TRUE(r.Has("Table_0 read start....")) << type;
    EXPECT_EQ(std::memcmp(&first, &Cam(), sizeof first), 0) << type;
  }
}

TEST_F(CamTableTest, TableCount) {
  struct Case {
    const char *what;
    std::string file;
    int status;
    int tables;  // CamTableNum after the load; -1: the block as it was
    const char *line;
  } cases[] = {
      {"more than ten", Count(12, {}), LOADER_ERRORS, 10, "CamTable:Get point num of\"CAMTABLE_10\" error!"},
      {"zero", Count(0, {2}) + Table(1, {{0, 0, 0}, {1, 1, 0}}, {0}), LOADER_DONE, -1, nullptr},
      {"missing", "[CAMTABLE_NUM]\nCAM_TABLE_POINT_NUM1 = 2\n", LOADER_ERRORS, -1,
       "CamTable:Get \"CAM_TABLE_NUMBER\" error!"},
      {"not a number", "[CAMTABLE_NUM]\nCAM_TABLE_NUMBER = two\n", LOADER_ERRORS, -1,
       "CamTable:Get \"CAM_TABLE_NUMBER\" error!"},
      {"count section missing", Table(1, {{0, 0, 0}, {1, 1, 0}}, {0}), LOADER_ERRORS, -1,
       "CamTable:get_config_section error!"},
      {"no cam sections at all", "", LOADER_DONE, -1, nullptr},
  };
  for (const Case &c : cases) {
    std::memset(&nc->CamTable, 0, sizeof nc->CamTable);
    nc->CamTable.CamTableNum = 77;
    const LoaderRun r = Load(kAxis + c.file);
    EXPECT_EQ(r.status, c.status) << c.what << r.out;
    EXPECT_EQ(Cam().CamTableNum, c.tables < 0 ? 77 : c.tables) << c.what;
    if (c.line != nullptr) {
      EXPECT_TRUE(r.Has(Colour::Red, c.line)) << c.what << r.out;
    }
    if (c.tables < 0 && c.status == LOADER_DONE) {
      EXPECT_FALSE(r.Has("Table_0")) << c.what;
    }
  }
}

TEST_F(CamTableTest, HostileTables) {
  std::vector<Pt> sixty;
  for (int p = 0; p < 60; ++p) sixty.push_back({10.0 * p, 1.0 * p, 0.1});
  std::string missing_y = Table(3, {{0, 1, 0}, {4, 5, 0}, {8, 2, 0}}, {0, 0});
  missing_y.replace(missing_y.find("CAMTABLE_POINT_Y2 = 5\n"), 22, "");
  std::string bad_value = Table(6, {{0, 1, 0}, {4, 5, 0}}, {0});
  bad_value.replace(bad_value.find("CAMTABLE_POINT_Y2_1 = 0"), 23, "CAMTABLE_POINT_Y2_1 = nan");
  const std::string file = std::string(kAxis) + Count(8, {60, 3, 3, -4, 2, 2, 3, 2}) +
                           Table(1, sixty, std::vector<int>(59, 0)) +
                           Table(2, {{0, 0, 0}, {5, 1, 0}, {5, 2, 0}}, {0, 0}) + missing_y +
                           Table(4, {{0, 0, 0}, {1, 1, 0}}, {0}) +
                           Table(5, {{0, 1, 0}, {4, 3, 0}}, {9}) + bad_value +
                           Table(7, {{0, 0, 0}, {1000, 0, 0}, {1010, 1, 0}}, {-1, 3}) +
                           Table(8, {{-1e308, 0, 0}, {1e308, 1, 0}}, {9});
  const LoaderRun r = Load(file);
  EXPECT_EQ(r.status, LOADER_ERRORS);
  // More than 50 points: the first 50.
  EXPECT_EQ(Cam().CamPoint[0].PointNum, 50);
  EXPECT_EQ(Cam().CamPoint[0].PointX[49], 490.0);
  EXPECT_TRUE(r.Has(Colour::Red, "CamTable:\"CAMTABLE_1\" has 60 points, more than 50: the first 50 are read")) << r.out;
  // Equal master positions: empty.
  EXPECT_EQ(Cam().CamPoint[1].PointNum, 0);
  EXPECT_EQ(Cam().CamPoint[1].PointX[0], 0.0);
  EXPECT_TRUE(r.Has("CamTable:master positions of \"CAMTABLE_2\" are not strictly ascending")) << r.out;
  // A missing Y: its messages, and the table stays empty (the slave would run through a value never given).
  EXPECT_TRUE(r.Has(Colour::Red, "Ncloader:Get \"CAMTABLE_POINT_Y2\" error")) << r.out;
  EXPECT_TRUE(r.Has(Colour::Red, "CamTable:Get \"CAMTABLE_3_POINT_2\" error!")) << r.out;
  EXPECT_TRUE(r.Has(Colour::Red, "CamTable:point 2 of \"CAMTABLE_3\" is incomplete: the table stays empty")) << r.out;
  EXPECT_EQ(Cam().CamPoint[2].PointNum, 0);
  // A negative count: empty.
  EXPECT_EQ(Cam().CamPoint[3].PointNum, 0);
  EXPECT_TRUE(r.Has(Colour::Red, "CamTable:point num of \"CAMTABLE_4\" is -4: the table stays empty")) << r.out;
  // Law 9: a line through the end points, red.
  EXPECT_EQ(Cam().CamPoint[4].type[0], MC_CamLineType_Polynom1);
  EXPECT_NEAR(NC_CamValue(Cam().CamPoint[4], 2.0), 2.0, 1e-12);
  EXPECT_TRUE(r.Has(Colour::Red,
                    "CamTable:CAMTABLE_5 segment 1 is stored as Polynom1 through its end points: law 9 is not a cam "
                    "law (0 to 7)"))
      << r.out;
  // NaN is no number: reported, read as missing, the table empty.
  EXPECT_TRUE(r.Has(Colour::Red, "[Error] (CAMTABLE_6)CAMTABLE_POINT_Y2_1:\"nan\" is not a number")) << r.out;
  EXPECT_EQ(Cam().CamPoint[5].PointNum, 0);
  // A missing law, and a Polynom7 far from 0: lines.
  EXPECT_TRUE(r.Has(Colour::Red, "CamTable:Get \"CAMTABLE_TYPE_LINE1\" error!")) << r.out;
  EXPECT_TRUE(r.Has(Colour::Green, "Table_6 complete!")) << r.out;
  EXPECT_TRUE(r.Has(Colour::Red,
                    "CamTable:CAMTABLE_7 segment 1 is stored as Polynom1 through its end points: its law is missing"))
      << r.out;
  const MC_CamPoints &far = Cam().CamPoint[6];
  EXPECT_EQ(far.type[1], MC_CamLineType_Polynom1);
  EXPECT_NEAR(far.Solve[1][0], 0.1, 1e-12);
  EXPECT_NEAR(far.Solve[1][1], -100.0, 1e-9);
  EXPECT_TRUE(r.Has("CamTable:CAMTABLE_7 segment 2 is stored as Polynom1")) << r.out;
  // A master span that overflows: the line in place of the law would meet neither point.
  EXPECT_EQ(Cam().CamPoint[7].PointNum, 0);
  EXPECT_TRUE(r.Has(Colour::Red, "CamTable:CAMTABLE_8 segment 1 cannot be stored, not even as a straight line through "
                                 "its end points (law 9 is not a cam law (0 to 7)): the table stays empty"))
      << r.out;
  // Every table the kernel is handed can run.
  for (int k = 0; k < 8; ++k)
    if (Cam().CamPoint[k].PointNum >= 2) {
      EXPECT_TRUE(NC_CamTableValid(Cam().CamPoint[k])) << k;
    }
}

// Points so close that no curve between them has finite coefficients: not even the straight
// line can be stored, and the table stays empty rather than hand the kernel infinities.
TEST_F(CamTableTest, ATableWithoutFiniteCoefficientsStaysEmpty) {
  nc->CamTable.CamPoint[0].PointNum = 3;  // an earlier load
  const std::string file = std::string(kAxis) + Count(1, {2}) +
                           "[CAMTABLE_1]\nCAMTABLE_POINT_X1 = 0\nCAMTABLE_POINT_Y1 = 0\nCAMTABLE_POINT_Y1_1 = 0\n"
                           "CAMTABLE_POINT_Y1_2 = 0\nCAMTABLE_POINT_Y1_3 = 0\nCAMTABLE_POINT_X2 = 1e-320\n"
                           "CAMTABLE_POINT_Y2 = 1\nCAMTABLE_POINT_Y2_1 = 0\nCAMTABLE_POINT_Y2_2 = 0\n"
                           "CAMTABLE_POINT_Y2_3 = 0\nCAMTABLE_TYPE_LINE1 = 3\n";
  const LoaderRun r = Load(file);
  EXPECT_EQ(r.status, LOADER_ERRORS) << r.out;
  const MC_CamPoints &t = Cam().CamPoint[0];
  EXPECT_EQ(t.PointNum, 0);
  for (double c : t.Solve[0]) EXPECT_EQ(c, 0.0);
  EXPECT_TRUE(r.Has("CamTable:CAMTABLE_1 segment 1 has no finite coefficients")) << r.out;
  EXPECT_FALSE(r.Has("stored as Polynom1")) << r.out;
}

// A polynomial law far from the master origin keeps its law, with the error its stored form
// achieves reported, instead of a straight line that misses the law by a fifth of the rise.
TEST_F(CamTableTest, PolynomialsFarFromTheOriginKeepTheirLaw) {
  const std::string file = std::string(kAxis) + Count(1, {3}) + Table(1, {{0, 0, 0}, {100, 0, 0}, {110, 1, 0}}, {0, 3});
  const LoaderRun r = Load(file);
  EXPECT_EQ(r.status, LOADER_DONE) << r.out;
  const MC_CamPoints &t = Cam().CamPoint[0];
  EXPECT_EQ(t.type[1], MC_CamLineType_Polynom7);
  for (double x = 100.0; x <= 110.0; x += 0.5) {
    const double u = (x - 100.0) / 10.0;
    const double law = u * u * u * u * (35 - 84 * u + 70 * u * u - 20 * u * u * u);
    EXPECT_NEAR(NC_CamValue(t, x), law, 1e-4) << x;
  }
  EXPECT_TRUE(r.Has("[Warn] CamTable:CAMTABLE_1 segment 2: Polynom7 stored with a position error of")) << r.out;
}

TEST_F(CamTableTest, BlockStaysWhileAnAxisIsSynchronized) {
  KernelStart(2, 0);
  nc->CamTable.CamTableNum = 1;
  nc->CamTable.CamPoint[0].PointNum = 2;
  nc->CamTable.CamPoint[0].PointX[1] = 100.0;
  const MC_CamTables before = nc->CamTable;
  nc->Axis[1].NcToPlc.iState[NTP_AxisState] = MC_Axis_SynchronizedMotion;
  const std::string file =
      std::string(kAxis) + "[AXIS_1]\n" + Count(1, {2}) + Table(1, {{0, 0, 0}, {10, 1, 0}}, {1});
  LoaderRun r = Load(file);
  EXPECT_EQ(r.status, LOADER_ERRORS);
  EXPECT_TRUE(r.Has(Colour::Red, "CamTable:Axis_1 is in synchronized motion: the cam tables are not replaced"))
      << r.out;
  EXPECT_EQ(std::memcmp(&before, &nc->CamTable, sizeof before), 0);

  nc->Axis[1].NcToPlc.iState[NTP_AxisState] = MC_Axis_StandStill;
  r = Load(file);
  EXPECT_EQ(nc->CamTable.CamPoint[0].PointX[1], 10.0);
  EXPECT_EQ(nc->CamTable.CamPoint[0].type[0], MC_CamLineType_Polynom3);
}

}  // namespace
