/*
 * Checks how the laser power, frequency and duty words are formed, how the speed curves scale
 * them, and how the speed signal is delayed. Block tests write PLC globals or block inputs, run
 * the body once per scan and read the result back; the word and curve functions are also called
 * directly. Globals and block instances keep their values from one case to the next within a test,
 * so each table row writes again what it depends on. Out-of-range and NaN inputs run through the
 * tables beside the ordinary ones.
 */
#include <cmath>
#include <limits>

#include "laser_fixture.h"
#include "plc/program/process/laser_words.h"
#include "plc/program/process/speed_scaling.h"

namespace {

// Comparisons with NaN are false, so it slips through a plain range check. The expected fallback
// differs by place: 0 for an output word, factor 1 for a curve, no delay for the speed buffer.
constexpr LREAL NaN = std::numeric_limits<LREAL>::quiet_NaN();

struct PowerChangeTest : LaserFixture {
  std::unique_ptr<FB_POWECHANGE> change = make(FB_POWECHANGE_init__);
};

// G_NPOWER as the analog power word, through the maximum power and voltage and the speed factor.
TEST_F(PowerChangeTest, PowerBecomesTheAnalogWord) {
  // Full scale is 32767 at 10 V. 1500 of 3000 at 10 V gives 0.5 * 32767 = 16383.5, so 16384; with
  // scale 0.5 it is 8191.75, so 8192. The power ratio is capped at 1 before the voltage applies,
  // which is why 4000 of 3000 at 5 V also ends at 16384.
  const struct {
    UINT power, maxpower;
    LREAL maxvoltage, scale;
    DINT word;
  } cases[] = {
      {1500, 3000, 10.0, 1.0, 16384},  // 16383.5 rounds up
      {1500, 3000, 10.0, 0.5, 8192},
      {4000, 3000, 5.0, 1.0, 16384},   // above the maximum: full scale of 5 V
      {3000, 3000, 10.0, 1.5, 32767},  // clamped
      {0, 3000, 10.0, 1.0, 0},
      {0, 0, 10.0, 1.0, 0},            // no maximum set: 0, not 0/0
      {5, 0, 10.0, 1.0, 32767},        // anything above a maximum of 0 is full scale
      {1500, 3000, 10.0, -1.0, 0},
      {1500, 3000, NaN, 1.0, 0},
      {1500, 3000, 10.0, NaN, 0},
  };
  for (const auto& c : cases) {
    GSET(G_NPOWER, c.power);
    GSET(G_NMAXPOWER, c.maxpower);
    GSET(G_NMAXVOLTAGE, c.maxvoltage);
    GSET(DPOWERSCALE, c.scale);
    FB_POWECHANGE_body__(change.get());
    EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), c.word) << c.power << " of " << c.maxpower << " at " << c.maxvoltage
                                                  << " V, scale " << c.scale;
  }
}

TEST(LaserWords, FrequencyAndDutyWords) {
  // One input serves as Hz and as percent. 20000 Hz and 100 % are both full scale, 65535: 5000 Hz
  // gives 16383.75, so 16384, while 5000 % is cut to 65535; 60 % gives exactly 39321.
  const struct {
    LREAL in;
    UDINT frequency, duty;
  } cases[] = {{20000, 65535, 65535}, {20001, 65535, 65535}, {0, 0, 0},         {-1, 0, 0},
               {5000, 16384, 65535},  {100, 328, 65535},     {60, 197, 39321},  {NaN, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(laser_frequency_word(c.in), c.frequency) << c.in << " Hz";
    EXPECT_EQ(laser_duty_word(c.in), c.duty) << c.in << " %";
  }
  EXPECT_EQ(laser_duty_word(100.0), 65535u);
  EXPECT_EQ(laser_duty_word(-1.0), 0u);
  EXPECT_EQ(laser_scaled_pwm_word(65535, 1.5), 65535u) << "at most 65535";
  EXPECT_EQ(laser_scaled_pwm_word(39321, NaN), 0u);
}

// The power of a newly selected standard layer, by its piercing method; the flag is cleared always.
TEST_F(PowerChangeTest, StandardLayerPowerByPiercingMethod) {
  ST_TECHDATA& r = layer(3);
  r.DIRECUT_CUTTING.NCUTTING_POWER = 1000;
  r.NORMAL_CUTTING.NNORMAL_PIERCING_POWER = 1100;
  r.PROGRESS_CUTTING.NMOVE_PIERCING_POWER = 1200;
  r.PROGRESS_CUTTING.NBURSTINGHOLE_POWER = 1300;
  r.MULTIL_PIERCING_MIDDLE.NMULITIL_PIERCING_POWER = 1400;
  r.MULTIL_PIERCING_LOW.NMULITIL_PIERCING_POWER = 1500;
  // The low stage stays enabled in every row, so {3, 0, 1} shows that the middle stage wins when
  // both are on, and {3, 0, 0} that the low stage is the fallback.
  r.MULTIL_PIERCING_LOW.BPIERENABLE = 1;
  const struct {
    DINT method;
    BOOL bursting, middle_on;
    UINT power;
  } cases[] = {{0, 0, 0, 1000}, {1, 0, 0, 1100}, {2, 0, 0, 1200}, {2, 1, 0, 1300},
               {3, 0, 1, 1400}, {3, 0, 0, 1500}, {4, 0, 0, 777}};
  GSET(G_NTOOLNUM, 3);
  for (const auto& c : cases) {
    r.NPIERCING_TYPE = c.method;
    r.PROGRESS_CUTTING.BBURSTINGHOLE_ENABLE = c.bursting;
    r.MULTIL_PIERCING_MIDDLE.BPIERENABLE = c.middle_on;
    // 777 matches none of the layer's powers, so finding it afterwards means that the block wrote
    // nothing, as for method 4.
    GSET(G_NPOWER, 777);
    // The block clears this flag on every run, so it has to be set again for each row.
    GSET(G_BM101CHANGEPOWER, 1);
    FB_POWECHANGE_body__(change.get());
    EXPECT_EQ(GGET(G_NPOWER), c.power) << "method " << c.method << " bursting " << int(c.bursting);
    EXPECT_EQ(GGET(G_BM101CHANGEPOWER), 0);
  }
  GSET(G_NPOWER, 777);
  FB_POWECHANGE_body__(change.get());
  EXPECT_EQ(GGET(G_NPOWER), 777) << "no pending change: the caller's power stays";
}

// Layer numbers outside 1..9 (0 on a fresh machine, 10 after M102) select nothing.
TEST_F(PowerChangeTest, LayerNumbersOutsideTheTableLeaveThePower) {
  // Each valid layer gets its own power, none of them 55: a number wrongly clamped to 1 or 9 would
  // show up as 100 or 900.
  for (int n = 1; n <= 9; ++n) layer(n).DIRECUT_CUTTING.NCUTTING_POWER = static_cast<UINT>(100 * n);
  for (INT tool : {INT{0}, INT{10}, INT{-1}, INT{32767}}) {
    GSET(G_NTOOLNUM, tool);
    GSET(G_NPOWER, 55);
    GSET(G_BM101CHANGEPOWER, 1);
    FB_POWECHANGE_body__(change.get());
    EXPECT_EQ(GGET(G_NPOWER), 55) << tool;
    EXPECT_EQ(GGET(G_BM101CHANGEPOWER), 0) << tool;
  }
}

// High-power layers: stage 1 off gives the puncture or cutting power, stage 1 on the power of the
// highest enabled stage. Only the tool-change flag triggers it; the M101 flag is cleared all the same.
TEST_F(PowerChangeTest, HighPowerLayerPowerFromThePiercingStages) {
  ST_TECHDATAH& c = active_high_power_layer();
  c.DIRECUT_CUTTING.NCUTTING_POWER = 2000;
  c.DIRECUT_CUTTING.FPUNCTUREPOWER = 2100;
  // The power names its stage: index 0 holds 3001 for stage 1, index 2 holds 3003 for stage 3.
  for (int s = 0; s < 6; ++s) c.MULTIL_PIERCING_CUTTING[s].PIERCING_POWER = static_cast<UINT>(3000 + s + 1);
  GSET(G_BHIGHPOWERLAYERDATA, 1);
  // Stage 3 counts only while stage 1 is on: {0, 1, 0} still gives the cutting power 2000, {1, 1,
  // 0} gives 3003.
  const struct {
    BOOL stage1, stage3, inductive_off;
    UINT power;
  } cases[] = {{0, 0, 1, 2100}, {0, 0, 0, 2000}, {0, 1, 0, 2000}, {1, 0, 0, 3001}, {1, 1, 0, 3003}};
  for (const auto& k : cases) {
    c.MULTIL_PIERCING_CUTTING[0].BPIERENABLE = k.stage1;
    c.MULTIL_PIERCING_CUTTING[2].BPIERENABLE = k.stage3;
    c.DIRECUT_CUTTING.BNOINDUCTIVEPIERENABLE = k.inductive_off;
    GSET(G_NPOWER, 1);
    GSET(G_BTOOLCHANGECHANGEPOWER, 1);
    GSET(G_BM101CHANGEPOWER, 1);
    FB_POWECHANGE_body__(change.get());
    EXPECT_EQ(GGET(G_NPOWER), k.power) << int(k.stage1) << int(k.stage3) << int(k.inductive_off);
    EXPECT_EQ(GGET(G_BM101CHANGEPOWER), 0);
    EXPECT_EQ(GGET(G_BTOOLCHANGECHANGEPOWER), 1) << "the layer loader clears its own flag";
  }
  // The layer is still set up as in the last row, which gave 3003; with the flag off the 1 must
  // survive.
  GSET(G_BTOOLCHANGECHANGEPOWER, 0);
  GSET(G_NPOWER, 1);
  FB_POWECHANGE_body__(change.get());
  EXPECT_EQ(GGET(G_NPOWER), 1);
}

// A forced power output keeps its value; the selection goes on.
TEST_F(PowerChangeTest, ForcedOutputIsLeftAlone) {
  layer(1).DIRECUT_CUTTING.NCUTTING_POWER = 5;
  GSET(G_NTOOLNUM, 1);
  GSET(G_BM101CHANGEPOWER, 1);
  GSET(G_NOULASERPOWERVALUE, 1234);
  __IEC_DINT_p& out = CONFIGURATION0__G_NOULASERPOWERVALUE;
  // The flag sits on the located variable itself and is set only around the block call, after 1234
  // has been stored.
  out.flags = PLC_FLAG_FORCED;
  FB_POWECHANGE_body__(change.get());
  out.flags = 0;
  EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), 1234);
  EXPECT_EQ(GGET(G_NPOWER), 5);
}

// Every curve kind with break points 0, 50, 100, 150, 200, 250, 300 % and y = 100 i + dx in segment
// i, within 100 i .. 100 (i + 1) (segment 5 unbounded above): the segment chosen shows in the value.
struct CurveTest : LaserFixture {
  // Seven break points bound six segments. The last y limit is 1e9 so that segment 5 is not cut
  // off unless a test lowers it.
  static void segments(LREAL (&xpt)[7], LREAL (&ypt)[7], LREAL (&a)[6], LREAL (&b)[6]) {
    for (int i = 0; i < 7; ++i) {
      xpt[i] = 50.0 * i;
      ypt[i] = i == 6 ? 1e9 : 100.0 * i;
    }
    for (int i = 0; i < 6; ++i) {
      a[i] = 100.0 * i;
      b[i] = 1.0;
    }
  }
  ST_POWER_CONTROL curves() {
    ST_POWER_CONTROL p{};
    segments(p.DPOWERXPT, p.DPOWERYPT, p.DPOWERA, p.DPOWERB);
    segments(p.DDUTYXPT, p.DDUTYYPT, p.DDUTYA, p.DDUTYB);
    segments(p.DFREXPT, p.DFREYPT, p.DFREA, p.DFREB);
    p.BOPENPOWERCTL = p.BOPENDUTYCTL = p.BOPENFRECTL = 1;
    return p;
  }
};

TEST_F(CurveTest, SegmentOnASharedBreakPointAndBeyondTheLast) {
  const ST_POWER_CONTROL p = curves();
  for (LaserCurve k : {LaserCurve::power, LaserCurve::duty, LaserCurve::frequency}) {
    // The factor is (a + b * (x - break point)) / 100. At 100 %, segment 2 starts with 200 and
    // gives 2.0, while segment 1 ends with 100 + 50 = 150 and gives 1.5. At 400 %, segment 5 gives
    // 500 + 150 = 650, so 6.5.
    EXPECT_DOUBLE_EQ(laser_curve_factor(p, k, 100.0, CurveSegment::last_match), 2.0) << "blocks: segment 2";
    EXPECT_DOUBLE_EQ(laser_curve_factor(p, k, 100.0, CurveSegment::first_match), 1.5) << "functions: segment 1";
    EXPECT_DOUBLE_EQ(laser_curve_factor(p, k, 400.0, CurveSegment::last_match), 6.5) << "beyond: segment 5";
  }
  ST_POWER_CONTROL bounded = p;
  // Segment 5 now has the limits 20 and 40. 650 and 505 are cut to 40; with a = 0, 255 % gives 5,
  // which is raised to 20.
  bounded.DDUTYYPT[5] = 20.0;
  bounded.DDUTYYPT[6] = 40.0;
  EXPECT_DOUBLE_EQ(laser_curve_factor(bounded, LaserCurve::duty, 400.0, CurveSegment::last_match), 0.40);
  EXPECT_DOUBLE_EQ(laser_curve_factor(bounded, LaserCurve::duty, 255.0, CurveSegment::last_match), 0.40);
  bounded.DDUTYA[5] = 0.0;
  EXPECT_DOUBLE_EQ(laser_curve_factor(bounded, LaserCurve::duty, 255.0, CurveSegment::last_match), 0.20);
  // 50 + 5 = 55 lies above both limits. It is cut to 10 and not raised again to the lower limit of
  // 20.
  bounded.DDUTYA[5] = 50.0;
  bounded.DDUTYYPT[6] = 10.0;  // falling limits: the upper one is tested first
  EXPECT_DOUBLE_EQ(laser_curve_factor(bounded, LaserCurve::duty, 255.0, CurveSegment::last_match), 0.10);

  BOOL eno = 0;
  EXPECT_DOUBLE_EQ(FUN_DUTYSPEEDCTL(1, &eno, 3.0, 3.0, p), 1.5) << "100 % of the commanded speed";
  EXPECT_EQ(eno, 1);
  EXPECT_DOUBLE_EQ(FUN_FRESPEEDCTL(1, &eno, 1.5, 3.0, p), 0.50) << "50 %: the end of segment 0";
  // With EN off the result is 0, not the neutral factor 1, so a caller has to look at ENO before
  // scaling with it.
  EXPECT_EQ(FUN_DUTYSPEEDCTL(0, &eno, 3.0, 3.0, p), 0.0);
  EXPECT_EQ(eno, 0);
}

TEST_F(CurveTest, CurvesOffOrUndefinedGiveExactlyOne) {
  ST_POWER_CONTROL p = curves();
  EXPECT_EQ(FUN_DUTYSPEEDCTL(1, nullptr, 3.0, 0.0, p), 1.0) << "commanded speed 0";
  EXPECT_EQ(FUN_FRESPEEDCTL(1, nullptr, 0.0, 0.0, p), 1.0);
  EXPECT_EQ(FUN_FRESPEEDCTL(1, nullptr, NaN, 3.0, p), 1.0);
  // Only segment 1 is spoiled, the one the functions choose at 100 %.
  p.DDUTYA[1] = NaN;
  EXPECT_EQ(FUN_DUTYSPEEDCTL(1, nullptr, 3.0, 3.0, p), 1.0) << "a curve value that is not a number";
  p.BOPENDUTYCTL = p.BOPENFRECTL = 0;
  EXPECT_EQ(FUN_DUTYSPEEDCTL(1, nullptr, 3.0, 3.0, p), 1.0);
  EXPECT_EQ(FUN_FRESPEEDCTL(1, nullptr, 1.5, 3.0, p), 1.0);
}

// The blocks read the active layer's curves at the buffered path speed (mm/s) in percent of the
// commanded speed (m/min); layer numbers below 1 read layer 1, above 9 nothing.
TEST_F(CurveTest, BlocksReadTheActiveLayerAtTheBufferedSpeed) {
  layer(1).POWER_DATA = curves();
  layer(2).POWER_DATA = curves();
  layer(2).POWER_DATA.BOPENDUTYCTL = 0;
  auto power = make(FB_POWERSPEEDCTL_init__);
  auto duty = make(FB_DUTYSPEEDCTL_init__);
  GSET(G_DCURCUTCMDSPEED, 6.0);
  // 100 mm/s * 60 / 1000 = 6 m/min. The blocks take the last matching segment, hence 2.0 where the
  // functions would give 1.5.
  GSET(G_FIXYCURRENTSPEEDBUFF, 100.0);  // 6 m/min: 100 %
  const struct {
    INT tool;
    LREAL power, duty;
  } cases[] = {{1, 2.0, 2.0}, {0, 2.0, 2.0}, {2, 2.0, 1.0}, {10, 1.0, 1.0}};
  for (const auto& c : cases) {
    GSET(G_NTOOLNUM, c.tool);
    FB_POWERSPEEDCTL_body__(power.get());
    FB_DUTYSPEEDCTL_body__(duty.get());
    EXPECT_DOUBLE_EQ(power->DSCALE.value, c.power) << "layer " << c.tool;
    EXPECT_DOUBLE_EQ(duty->DSCALE.value, c.duty) << "layer " << c.tool;
  }
  GSET(G_NTOOLNUM, 1);
  GSET(G_DCURCUTCMDSPEED, 0.0);
  FB_POWERSPEEDCTL_body__(power.get());
  EXPECT_EQ(power->DSCALE.value, 1.0) << "commanded speed 0";
}

struct SpeedBufferTest : LaserFixture {
  std::unique_ptr<FB_SPEEDBUFFER> buffer = make(FB_SPEEDBUFFER_init__);
  // Runs one scan per input and collects the output of each; the buffer's contents carry over to a
  // later call.
  std::vector<LREAL> run(const std::vector<LREAL>& inputs) {
    std::vector<LREAL> out;
    for (LREAL v : inputs) {
      buffer->INVALUE.value = v;
      FB_SPEEDBUFFER_body__(buffer.get());
      out.push_back(buffer->OUTCYCLEVALUE.value);
    }
    return out;
  }
};

TEST_F(SpeedBufferTest, DelaysByAFractionalNumberOfScans) {
  buffer->INCYCLE.value = 2.5;
  // In the third scan the output lies halfway between the input two scans back (100) and the still
  // empty value three scans back (0), so 50.
  EXPECT_EQ(run({100, 100, 100, 100, 100}), (std::vector<LREAL>{0, 0, 50, 100, 100}));
  EXPECT_EQ(buffer->HEADVALUE.value, 100.0);
}

// Delays the buffer cannot hold, and a damaged length: every index stays inside the 30 values.
TEST_F(SpeedBufferTest, DelaysAndLengthsOutsideTheBufferAreBounded) {
  // With 30 values the delay ends at 28 scans, and a negative or NaN delay counts as 0. Lengths 0
  // and 31 still give the full delay of 2, while length 1 leaves no room for any delay.
  const struct {
    LREAL delay;
    INT length;
    size_t first_full;  // the first scan whose output is the new value
  } cases[] = {{40.0, 30, 28}, {1e300, 30, 28}, {-3.0, 30, 0}, {NaN, 30, 0}, {2.0, 0, 2}, {2.0, 31, 2}, {5.0, 1, 0}};
  for (const auto& c : cases) {
    // A new block for each row: the last one is full of 7.0, which would hide the zeros expected
    // before the delay has passed.
    buffer = make(FB_SPEEDBUFFER_init__);
    buffer->INCYCLE.value = c.delay;
    buffer->MAXLENGTH.value = c.length;
    // 40 scans are more than the 30 values, so the index also has to wrap round.
    const std::vector<LREAL> out = run(std::vector<LREAL>(40, 7.0));
    for (size_t i = 0; i < out.size(); ++i)
      EXPECT_EQ(out[i], i < c.first_full ? 0.0 : 7.0) << "delay " << c.delay << " length " << c.length << " scan " << i;
  }
}

}  // namespace
