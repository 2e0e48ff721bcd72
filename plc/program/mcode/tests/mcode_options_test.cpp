#include <gtest/gtest.h>

#include "mcode_fixture.h"
#include "plc/runtime/mcode_handshake.h"

namespace {

TEST(McodeOptions, AHeldGasRequestActsOnceAndAgainAfterANewRequest) {
  McodeScan m;
  m.request(124);
  m.scan();
  EXPECT_TRUE(G(G_BGAS_ENABLE));
  EXPECT_FALSE(m.pending(124));
  m.entry(124) = 1;  // held: the handshake never does this, a forced table would
  G(G_BGAS_ENABLE) = 0;
  m.scan(20);
  EXPECT_FALSE(G(G_BGAS_ENABLE));
  m.entry(124) = 0;
  m.scan();
  m.request(124);
  m.scan();
  EXPECT_TRUE(G(G_BGAS_ENABLE));
  EXPECT_EQ(G(NUMM124), 2.0);
}

// The task controller withdraws a pending M134 P1; the next M134, P2, is a new request for the
// service: it switches output 2 and counts.
TEST(McodeOptions, AWithdrawnRequestDoesNotHideTheNextRequestOfTheSameCode) {
  McodeScan m;
  Cnc_Mcontrol record{};
  McodeLatches latches{};
  const auto task1 = [&] {
    plc_mcode_handshake(&record, &G(M), latches);
    m.scan();
  };
  const auto post = [&](int code, double p) {
    record.m_Num = code - 100;
    record.p_number = p;
    record._running = 1;
  };
  post(134, 1);
  task1();
  ASSERT_TRUE(G(G_BOM134OPEN1));
  ASSERT_TRUE(m.pending(134)) << "waits for its close input";
  record._running = 0;  // withdrawn
  task1();
  post(134, 2);
  task1();
  task1();
  EXPECT_TRUE(G(G_BOM134OPEN2));
  EXPECT_EQ(G(NUMM134), 2.0);
  EXPECT_TRUE(m.pending(134));
  G(G_BIM134CLOSE2) = 1;
  task1();
  task1();
  EXPECT_EQ(record._running, 0) << "answered once its input closed";
}

// The three pairs of outputs closed by feedback inputs differ in which output a close edge switches off.
TEST(McodeOptions, CloseInputsSwitchOffTheirPairAsEachCodeSays) {
  {  // M134: output 1 only when its own input closes while it is on, else output 2
    McodeScan m;
    m.request(134, {.P = 2});
    m.scan();
    EXPECT_TRUE(G(G_BOM134OPEN2));
    EXPECT_TRUE(m.pending(134));
    G(G_BIM134CLOSE1) = 1;
    m.scan();
    EXPECT_FALSE(G(G_BOM134OPEN2));
    EXPECT_FALSE(m.pending(134));
  }
  {  // M522: input 1 first; output 2 waits for a later edge of either input
    McodeScan m;
    m.request(522, {.P = 1});
    m.scan();
    m.entry(522) = 0;
    m.scan();
    m.request(522, {.P = 2});
    m.scan();
    ASSERT_TRUE(G(G_BOM522OPEN1) && G(G_BOM522OPEN2));
    G(G_BIM522CLOSE1) = G(G_BIM522CLOSE2) = 1;
    m.scan();
    EXPECT_FALSE(G(G_BOM522OPEN1));
    EXPECT_TRUE(G(G_BOM522OPEN2));
    EXPECT_FALSE(m.pending(522));
    G(G_BIM522CLOSE1) = 0;
    m.scan(3);
    EXPECT_TRUE(G(G_BOM522OPEN2)) << "the combined input stayed TRUE";
    G(G_BIM522CLOSE2) = 0;
    m.scan();
    G(G_BIM522CLOSE2) = 1;
    m.scan();
    EXPECT_FALSE(G(G_BOM522OPEN2));
  }
  {  // M521: either input switches both off; a close edge with nothing pending clears the free entry
    McodeScan m;
    G(G_BOM521OPEN1) = G(G_BOM521OPEN2) = 1;
    G(G_BIM521CLOSE2) = 1;
    m.scan();
    EXPECT_FALSE(G(G_BOM521OPEN1));
    EXPECT_FALSE(G(G_BOM521OPEN2));
  }
}

TEST(McodeOptions, AuxiliaryOutputsOneTo16AndNoOther) {
  McodeScan m;
  m.request(154, {.P = 16});
  m.scan();
  EXPECT_TRUE(G(G_BOUSERDEFINEIOOUT16));
  m.scan();
  m.request(154, {.P = 17});
  m.scan();
  EXPECT_EQ(m.ctl.NM154PVALUE.value, 17);
  EXPECT_FALSE(m.pending(154));
  m.scan();
  m.request(155, {.P = 16});
  m.scan();
  EXPECT_FALSE(G(G_BOUSERDEFINEIOOUT16));
  EXPECT_EQ(m.ctl.NM155PVALUE.value, 16);
  m.scan();
  G(G_BOUSERDEFINEIOOUT1) = 1;
  m.request(155, {.P = 0});
  m.scan();
  EXPECT_TRUE(G(G_BOUSERDEFINEIOOUT1));
}

TEST(McodeOptions, TechniqueOptionsTakeTheSlagEnableOfTheActiveLayer) {
  for (bool slag_enabled : {false, true}) {
    McodeScan m;
    G(CURUSELAYEROBJ).SLAG.BPIERCINGSLAGENABLE = slag_enabled;
    G(G_BSLAGCLOSELASER) = 1;
    m.request(153, {.P = 2.5, .H = 1, .I = 0, .J = 1});
    m.scan();
    EXPECT_TRUE(G(G_BOPENLEADM146));
    EXPECT_FALSE(G(G_NOPENLEADCIRM151));
    EXPECT_EQ(G(G_NOPENSLAGM148), slag_enabled);
    EXPECT_EQ(G(G_FLEADDIS), 2.5);
    EXPECT_FALSE(G(G_BSLAGCLOSELASER));
  }
}

TEST(McodeOptions, ZeroFocusTestFollowsTheNearestIntegerOfP) {
  for (double p : {0.4, 0.6}) {
    McodeScan m;
    m.request(160, {.P = p});
    m.scan();
    EXPECT_EQ(G(G_BISZEROFTESTFLAG), p > 0.5) << p;
    EXPECT_EQ(G(G_BSAVEFLAGFORZEROFTEST), p > 0.5) << p;
  }
}

// The test runs from M160 P1 until M103, M599 or M160 P0; each ends it in the scan of its request
// (M599 while it still waits for the operator).
TEST(McodeOptions, ZeroFocusTestEndsWithM103M599OrM160P0) {
  const struct {
    int code;
    McodeWords words;
  } ends[] = {{103, {}}, {599, {}}, {160, {.P = 0}}};
  for (const auto& end : ends) {
    McodeScan m;
    m.request(160, {.P = 1});
    m.scan();
    ASSERT_TRUE(G(G_BISZEROFTESTFLAG));
    G(G_BSAVEFLAGFORZEROFTEST) = 1;  // a load request still standing
    m.scan();
    m.request(end.code, end.words);
    m.scan();
    EXPECT_FALSE(G(G_BISZEROFTESTFLAG)) << end.code;
    EXPECT_FALSE(G(G_BSAVEFLAGFORZEROFTEST)) << end.code;
  }
}

TEST(McodeOptions, ARotationWaitsForThePanelsConfirmation) {
  McodeScan m;
  m.request(122);
  m.scan(10);
  EXPECT_TRUE(m.pending(122));
  EXPECT_TRUE(G(G_BROTATEOPENM));
  m.seg.put<uint8_t>(1491060, 1);  // the panel: rotation done
  m.scan();
  EXPECT_FALSE(m.pending(122));
  EXPECT_FALSE(G(G_BROTATEOPENM));
  EXPECT_EQ(m.ctl.BROTATEOPENDONE.value, 0);

  m.request(123);
  m.scan();
  m.seg.put<uint8_t>(1491080, 1);
  m.scan();
  EXPECT_FALSE(m.pending(123));
  EXPECT_FALSE(G(G_BROTATECLOSEM));
}

TEST(McodeOptions, TheInputWaitAndTheUserOutputHandTheirWordsOver) {
  McodeScan m;
  G(G_NCURMCODE) = 161;
  m.request(304, {.P = 5, .H = 1, .Q = 1, .I = 2});
  m.request(302, {.P = 3, .H = 1, .Q = 500, .I = 1, .J = 1, .K = 0});
  m.scan();
  EXPECT_TRUE(G(G_BUSERDEFINECONTROLOUTPUTM));
  EXPECT_EQ(G(G_DUSERDEFINECONTROLOUTPUTINDEXM), 5.0);
  EXPECT_EQ(G(G_DUSERDEFINECONTROLOUTPUTENABLEM), 1.0);
  EXPECT_EQ(G(G_DUSERDEFINECONTROLBOARDNUMM), 2.0);
  EXPECT_TRUE(G(G_BWAITINPUTPORTM));
  EXPECT_EQ(G(G_NWAITINPUTPORTNUMBER), 3.0);
  EXPECT_EQ(G(G_NWAITINPUTPORTALARMTIME), 500.0);
  EXPECT_EQ(G(G_NWAITINPUTPORTJUDGETYPE), 1.0);
  EXPECT_EQ(G(G_NWAITINPUTPORTBOARDTYPE), 1.0);
  EXPECT_EQ(G(G_NWAITINPUTPORTEXECUTETYPE), 0.0);
  EXPECT_EQ(G(G_NCURMCODE), 302) << "M304 records nothing";
}

}  // namespace
