/*
 * Drives the user output block through whole task-1 scans and checks which outputs and machine
 * globals change, and when. Each test builds a fresh scan fixture, sets function table entries or
 * globals, posts M304 with its words, then counts scans until the request is acknowledged. The
 * M-code service runs ahead of the output block within a scan, so what it hands over is seen by
 * the block in that same scan. Further tests cover the all-off request, a PLC reset, a forced
 * output and a disabled container.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "userio_fixture.h"

namespace {

// Goes through the block's bound reference to the global itself, so tests can both preset an
// output and read what the block wrote. Numbers are 1-based and not range checked: n must lie in 1
// to 96.
BOOL& user_output(UserIoScan& u, int n) { return *u.outputs.G_USERDEFINEOUTPUTDO[n - 1].value; }

TEST(UserOutputs, TheFunctionTableAndTheReferencesLieWhereThePanelAndTheOutputsAre) {
  UserIoScan u;
  EXPECT_EQ(u.seg_offset(&u.outputs.ARRAYCONFIGOUTPUTINDEX.value), kFunctionTableAt);
  // The flags byte follows the 96 LREALs directly: 2,978,828 + 96 * 8 = 2,979,596.
  EXPECT_EQ(u.seg_offset(&u.outputs.ARRAYCONFIGOUTPUTINDEX.flags), 2979596u);
  // Written as raw bytes at 2,978,828 + 8 * 95 and read back through the block, so both sides must
  // agree that entry k sits at k - 1.
  u.set_function(96, 24.0);
  EXPECT_EQ(userio_function_entry(&u.outputs, 96), 24.0);
  EXPECT_EQ(&user_output(u, 1), __GET_GLOBAL_G_USERDEFINEOUTPUTDO_1());
  EXPECT_EQ(&user_output(u, 19), __GET_GLOBAL_G_USERDEFINEOUTPUTDO_19());
  EXPECT_EQ(&user_output(u, 96), __GET_GLOBAL_G_USERDEFINEOUTPUTDO_96());
  EXPECT_EQ(u.outputs.M.value.get(), &G(M));
  EXPECT_EQ(u.listen.EN.value, 1);
}

// M304 through the M-code service: with H1 the request waits for the output block, which switches in
// the scan after the request (or, for P 100, in the scan of the request) and acknowledges then.
TEST(UserOutputs, ASingleRequestSwitchesItsOutputOrItsFunctionInTheScanAfterTheRequest) {
  struct Case {
    const char* what;
    UserIoWords words;
    std::function<void(UserIoScan&)> setup;
    std::function<bool(UserIoScan&)> switched;  // the effect, TRUE once done
    std::function<bool(UserIoScan&)> untouched;  // what must stay as it was
  };
  // Stands in where a case has no effect to wait for, or nothing further that must stay unchanged.
  const auto nothing = [](UserIoScan&) { return true; };
  const Case cases[] = {
      {"P5 Q1 I0: output 5 on", {.P = 5, .H = 1, .Q = 1}, [](UserIoScan&) {},
       [](UserIoScan& u) { return user_output(u, 5) == 1; }, nothing},
      {"P3 Q0 I1: entry 18, output 19 off", {.P = 3, .H = 1, .Q = 0, .I = 1},
       [](UserIoScan& u) { user_output(u, 19) = 1; }, [](UserIoScan& u) { return user_output(u, 19) == 0; },
       [](UserIoScan& u) { return u.outputs.NDEFINEOUTPUTINDEX.value == 18; }},
      {"P3 Q1 I1 with entry 18 = 23: the green lamp request, not output 19", {.P = 3, .H = 1, .Q = 1, .I = 1},
       [](UserIoScan& u) { u.set_function(18, 23.0); }, [](UserIoScan&) { return G(G_BOGREENLIGHT) == 1; },
       [](UserIoScan& u) { return user_output(u, 19) == 0; }},
      {"P3 Q1 I0 with entry 3 = 2: oxygen valve and gas flag on, output 3 left", {.P = 3, .H = 1, .Q = 1},
       [](UserIoScan& u) { u.set_function(3, 2.0); },
       [](UserIoScan&) { return G(G_BOOXYGENVALVE) == 1 && G(G_BCONTROLGASM) == 1; },
       [](UserIoScan& u) { return user_output(u, 3) == 0; }},
      {"P3 Q0.5 I0 with entry 3 = 2: any Q but 1 switches off", {.P = 3, .H = 1, .Q = 0.5},
       [](UserIoScan& u) {
         u.set_function(3, 2.0);
         // Both start on, so that finding 0 afterwards shows a real switch-off.
         G(G_BOOXYGENVALVE) = 1;
         G(G_BCONTROLGASM) = 1;
       },
       [](UserIoScan&) { return G(G_BOOXYGENVALVE) == 0 && G(G_BCONTROLGASM) == 0; }, nothing},
      {"P16 Q1 I2 with entry 47 = 87: auxiliary output 16", {.P = 16, .H = 1, .Q = 1, .I = 2},
       [](UserIoScan& u) { u.set_function(47, 87.0); }, [](UserIoScan&) { return G(G_BOUSERDEFINEIOOUT16) == 1; },
       [](UserIoScan& u) { return user_output(u, 48) == 0; }},
      {"P40 I2 with entry 71 = 0: output 72 is not switched singly", {.P = 40, .H = 1, .Q = 1, .I = 2},
       [](UserIoScan&) {}, nothing, [](UserIoScan& u) { return user_output(u, 72) == 0; }},
      {"P5 with entry 5 = 21: a code without meaning switches nothing", {.P = 5, .H = 1, .Q = 1},
       [](UserIoScan& u) { u.set_function(5, 21.0); }, nothing, [](UserIoScan& u) { return user_output(u, 5) == 0; }},
      // Entries outside the table: nothing read, nothing switched, still acknowledged.
      {"P0 I0: entry 0", {.P = 0, .H = 1, .Q = 1}, [](UserIoScan&) {}, nothing,
       [](UserIoScan& u) { return user_output(u, 1) == 0 && u.outputs.NDEFINEOUTPUTINDEX.value == 0; }},
      {"P-15 I1: entry 0, output 1", {.P = -15, .H = 1, .Q = 1, .I = 1},
       [](UserIoScan& u) { u.set_function(1, 0.0); }, nothing, [](UserIoScan& u) { return user_output(u, 1) == 0; }},
      {"P80 I2: entry 111", {.P = 80, .H = 1, .Q = 1, .I = 2}, [](UserIoScan&) {}, nothing,
       [](UserIoScan& u) { return u.outputs.NDEFINEOUTPUTINDEX.value == 111; }},
  };
  for (const Case& c : cases) {
    UserIoScan u;
    c.setup(u);
    u.request(304, c.words);
    // First scan: the service raises the request flag, and the block, running after it, takes the
    // flag and stops in the switching state. The request must still be pending here, because the
    // output is written only in the second scan.
    u.scan();
    EXPECT_TRUE(u.pending(304)) << c.what;
    EXPECT_EQ(u.outputs.NOUTPUTSTATE.value, USERIO_SWITCH_ONE) << c.what;
    EXPECT_FALSE(G(G_BUSERDEFINECONTROLOUTPUTM)) << c.what << ": the flag is taken";
    u.scan();
    EXPECT_TRUE(c.switched(u)) << c.what;
    EXPECT_TRUE(c.untouched(u)) << c.what;
    EXPECT_FALSE(u.pending(304)) << c.what;
    EXPECT_EQ(u.outputs.NOUTPUTSTATE.value, USERIO_IDLE) << c.what;
    EXPECT_EQ(G(G_NCURMCODE), 0) << c.what << ": M304 is not recorded";
  }
}

// An output word that is no whole number of 16 bits would wrap into another output (65537 into
// output 1): the M-code service refuses it, nothing is switched and the request waits for the reset;
// the block itself switches nothing for such a word either.
TEST(UserOutputs, AnOutputWordThatIsNoSixteenBitNumberSwitchesNothing) {
  // 40000 exceeds the 16-bit maximum of 32767; 65537 - 65536 would wrap to output 1 and -65531 +
  // 65536 to output 5, which is why outputs 1 to 5 are checked.
  for (double p : {std::nan(""), 40000.0, 65537.0, -65531.0}) {
    UserIoScan u;
    u.request(304, {.P = p, .H = 1, .Q = 1});
    // One scan more than a valid request needs, so a pending request means refused, not merely
    // unfinished.
    u.scan(3);
    EXPECT_TRUE(u.pending(304)) << p;
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(user_output(u, k), 0) << p << " output " << k;
    std::memcpy(__GET_GLOBAL_G_DUSERDEFINECONTROLOUTPUTINDEXM(), &p, sizeof p);  // the same word from elsewhere
    // Raising the flag directly bypasses the service, so this half tests the block's own check of
    // the word.
    G(G_BUSERDEFINECONTROLOUTPUTM) = 1;
    u.scan(3);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(user_output(u, k), 0) << p << " output " << k;
  }
}

// With H0 a cleared request does not mean the output has switched: that follows one scan later.
TEST(UserOutputs, WithH0TheServiceAcknowledgesAtOnceAndTheOutputStillSwitches) {
  UserIoScan u;
  u.request(304, {.P = 7, .H = 0, .Q = 1});
  u.scan();
  EXPECT_FALSE(u.pending(304));
  EXPECT_EQ(user_output(u, 7), 0);
  u.scan();
  EXPECT_EQ(user_output(u, 7), 1);
}

TEST(UserOutputs, AllOffSwitchesEveryOutputAndConfiguredFunctionButTheFocusHeadsInTheRequestsScan) {
  UserIoScan u;
  for (int n = 1; n <= USERIO_OUTPUTS; ++n) user_output(u, n) = 1;
  u.set_function(1, 2.0);    // oxygen valve
  u.set_function(50, 72.0);  // auxiliary output 1
  u.set_function(96, 22.0);  // yellow lamp request
  // Focus head functions are entered in the table like the others, so their staying on shows an
  // exception and not a missing entry.
  u.set_function(10, 33.0);  // focus head request
  u.set_function(11, 35.0);  // focus head home
  G(G_BOOXYGENVALVE) = G(G_BOUSERDEFINEIOOUT1) = G(G_BOYELLOWLIGHT) = 1;
  G(G_BOPRESTERREQUEST) = G(G_BOPRESTERHOME) = G(G_BOPRESTERCAL) = 1;
  G(G_BOAIRVALVE) = G(G_BCONTROLGASM) = 1;
  // P 100 overrides the other words: Q1 would switch a single output on, and I2 would otherwise
  // shift the number to 132.
  u.request(304, {.P = 100, .H = 1, .Q = 1, .I = 2});
  u.scan();
  EXPECT_FALSE(u.pending(304));
  // ASSERT ends the test at the first output still on, instead of reporting up to 96 failures.
  for (int n = 1; n <= USERIO_OUTPUTS; ++n) ASSERT_EQ(user_output(u, n), 0) << n;
  EXPECT_EQ(G(G_BOOXYGENVALVE), 0);
  EXPECT_EQ(G(G_BOUSERDEFINEIOOUT1), 0);
  EXPECT_EQ(G(G_BOYELLOWLIGHT), 0);
  EXPECT_EQ(G(G_BOPRESTERREQUEST), 1);
  EXPECT_EQ(G(G_BOPRESTERHOME), 1);
  EXPECT_EQ(G(G_BOPRESTERCAL), 1);
  EXPECT_EQ(G(G_BOAIRVALVE), 1) << "not configured";
  EXPECT_EQ(G(G_BCONTROLGASM), 1) << "the all-off request leaves the gas flag";
}

TEST(UserOutputs, APlcResetClearsTheGasFlagAndNothingElse) {
  UserIoScan u;
  G(G_BCONTROLGASM) = 1;
  G(G_BOOXYGENVALVE) = 1;
  // No request is posted, and the valve and output are already on, so a reset that cleared more
  // than the gas flag would show.
  user_output(u, 2) = 1;
  G(G_BPLCRESET) = 1;
  u.scan();
  EXPECT_EQ(G(G_BCONTROLGASM), 0);
  EXPECT_EQ(G(G_BOOXYGENVALVE), 1);
  EXPECT_EQ(user_output(u, 2), 1);
}

TEST(UserOutputs, AForcedOutputKeepsItsValueAndTheRequestIsStillAcknowledged) {
  UserIoScan u;
  *__GET_GLOBAL_G_USERDEFINEOUTPUTDO_5() = 0;
  // Index 4 is output 5. The flag sits on the block's reference and makes it drop the write; the
  // acknowledgement must not depend on that write having landed.
  u.outputs.G_USERDEFINEOUTPUTDO[4].flags = PLC_FLAG_KEEP;
  u.request(304, {.P = 5, .H = 1, .Q = 1});
  u.scan(2);
  EXPECT_EQ(user_output(u, 5), 0);
  EXPECT_FALSE(u.pending(304));
}

TEST(UserOutputs, WithENFalseTheContainerOnlyClearsENO) {
  UserIoScan u;
  u.listen.EN.value = 0;
  // Raises one request for each nested block. An output block that ran would take its flag in this
  // scan, so flags still at 1 show that the container skipped both.
  G(G_BUSERDEFINECONTROLOUTPUTM) = 1;
  G(G_BWAITINPUTPORTM) = 1;
  u.scan();
  EXPECT_EQ(u.listen.ENO.value, 0);
  EXPECT_EQ(G(G_BUSERDEFINECONTROLOUTPUTM), 1);
  EXPECT_EQ(G(G_BWAITINPUTPORTM), 1);
}

}  // namespace
