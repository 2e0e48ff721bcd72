// Every writer of the command ring, one row each: the code it posts and each parameter at its byte
// offset in the entry's union, as the task controller reads them. Every other byte of the union keeps
// what the entry held before, so a writer of one field of a larger member leaves the rest alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cnc_segment_fixture.h"
#include "plc/interface/orvex_cmd_ring.h"

namespace {

using namespace cnc_bytes;

// The kind sets how many bytes a field is read as and then counted as written: 4 for I32, 8 for
// F64, 1 for U8, and the string's length plus its closing zero for Text.
enum class Kind { I32, F64, U8, Text };

// One expected parameter. Numbers of each kind travel in `value` as a double and are cast back to
// the field's type before comparing, which loses nothing for the small values used here. A Text
// field is compared through `text`, and its `value` is ignored.
struct Field {
  std::size_t offset;  // in the union
  Kind kind;
  double value;
  const char* text = nullptr;
};

// The field list must be complete, not just a sample: a byte that no field covers is expected to
// keep its old content, so a parameter left out of the list makes the row fail.
struct Row {
  std::string name;
  std::function<int()> call;
  int32_t code;
  std::vector<Field> fields;
  // A row that leaves this null is skipped by the axis range test, so a new writer that takes an
  // axis needs it set to be covered there.
  std::function<int(int axis)> onAxis = nullptr;  // writers that name an axis: the call for another axis
};

// The references live at namespace scope because the row lambdas use them without capturing them
// and run after writers() has returned. The fixture sets both afresh before each test.
orvex_Channel_Ref channel{};
orvex_Axis_Ref axisRef{};  // axis 7 (set in the fixture)

// Seven is inside the accepted range of 0 to 8 and differs from the 3, 2.5 and 1.5 that the axis
// rows pass as values, so an axis number and a value stored in each other's place would fail the
// comparison.
constexpr int kAxis = 7;

// The writer takes the value as an int, but `kind` says how it lies in the entry.
// orvexAxisSetBacklashCycles, for example, is called with 3 and must leave the int 7 in bytes 0 to
// 3 and the double 3.0 in bytes 4 to 11.
Row axisInt(const char* name, int (*w)(int, int), int32_t code, std::size_t offset, Kind kind) {
  return {name, [w] { return w(kAxis, 3); }, code, {{0, Kind::I32, kAxis}, {offset, kind, 3}},
          [w](int a) { return w(a, 3); }};
}
// The value 2.5 has an exact binary form, so the test can compare doubles for equality, and its
// fraction would be lost if a writer passed it through an integer.
Row axisReal(const char* name, int (*w)(int, double), int32_t code, std::size_t offset) {
  return {name, [w] { return w(kAxis, 2.5); }, code, {{0, Kind::I32, kAxis}, {offset, Kind::F64, 2.5}},
          [w](int a) { return w(a, 2.5); }};
}
// The writer with an axis reference of its own, of axis number `a`.
template <class F>
std::function<int(int)> onRef(F f) {
  // Each call builds a zeroed reference that lives only until the writer returns, so trying other
  // axis numbers leaves the shared axisRef at 7 for the rows' normal calls.
  return [f](int a) {
    orvex_Axis_Ref r{};
    r.orvexAddr = a;
    return f(&r);
  };
}
Row intValue(const char* name, int (*w)(int), int32_t code, Kind kind) {
  return {name, [w] { return w(3); }, code, {{0, kind, 3}}};
}
// The offset matters for writers of one field of a larger member: orvexTrajSetVelocityMaxvel
// stores at byte 8, and bytes 0 to 7, where orvexTrajSetVelocityVel stores, must stay as they
// were.
Row realValue(const char* name, int (*w)(double), int32_t code, std::size_t offset = 0) {
  return {name, [w] { return w(2.5); }, code, {{offset, Kind::F64, 2.5}}};
}
Row axisCommand(const char* name, int (*w)(orvex_Axis_Ref*), int32_t code) {
  return {name, [w] { return w(&axisRef); }, code, {{0, Kind::I32, kAxis}}, onRef(w)};
}
// T is deduced both from the writer's signature and from the value, and the two must agree. That
// is why rows for unsigned char writers cast their 1; a plain 1 would deduce int and not compile.
template <class T>
Row channelValue(const char* name, int (*w)(orvex_Channel_Ref*, T), T value, int32_t code, Kind kind) {
  return {name, [w, value] { return w(&channel, value); }, code, {{0, kind, static_cast<double>(value)}}};
}
// The writer takes no value of its own; `value` is the constant it is expected to store. Several
// writers share a code and differ only there: orvexTaskManualMode and orvexTaskAutoMode both post
// 504, with 1 and 2.
Row taskSetting(const char* name, int (*w)(orvex_Channel_Ref*), int32_t code, int32_t value) {
  return {name, [w] { return w(&channel); }, code, {{0, Kind::I32, static_cast<double>(value)}}};
}
Row taskCommand(const char* name, int (*w)(orvex_Channel_Ref*), int32_t code) {
  return {name, [w] { return w(&channel); }, code, {}};
}

// The macros turn the writer's name into the row's name, so the trace of a failure names the exact
// function and the two cannot drift apart.
#define AXIS_INT(w, code, off, kind) axisInt(#w, w, code, off, Kind::kind)
#define AXIS_REAL(w, code, off) axisReal(#w, w, code, off)
#define INT_VALUE(w, code, kind) intValue(#w, w, code, Kind::kind)
// The offset may be left out. The ## before __VA_ARGS__ then drops the preceding comma, a GNU
// extension, and realValue's default of 0 applies.
#define REAL_VALUE(w, code, ...) realValue(#w, w, code, ##__VA_ARGS__)
#define AXIS_COMMAND(w, code) axisCommand(#w, w, code)
#define CHANNEL_VALUE(w, value, code, kind) channelValue(#w, w, value, code, Kind::kind)
#define TASK_SETTING(w, code, value) taskSetting(#w, w, code, value)
#define TASK_COMMAND(w, code) taskCommand(#w, w, code)

int checkRefusal = 0;  // the `error` argument of the checked writers
int* const err = &checkRefusal;

// Builds the table without calling a writer; the lambdas run when a test invokes them. Arguments
// need not lie in the entry in the order or form they are passed: orvexMotionSetDout is called
// with 4, 5, 6, 7 and must store 4, 7, 5, 6 in bytes 0 to 3, and orvexTaskSetDriveEnable is called
// with 3 and must store 1.
std::vector<Row> writers() {
  // Nine different numbers, so that two components stored in each other's place are noticed; they
  // are expected at bytes 0, 8 and so on up to 64. The row's lambda keeps its own copy because
  // this local is gone by the time it runs.
  const orvex_pose vector{{1, 2, 3}, 4, 5, 6, 7, 8, 9};
  std::vector<Row> rows = {
      // axis parameters with an integer value
      AXIS_INT(orvexAxisSetBacklashCycles, 154, 4, F64),
      AXIS_INT(orvexAxisSetHomingParamsUseIndex, 455, 44, I32),
      AXIS_INT(orvexAxisSetHomingParamsIgnoreLimit, 456, 48, I32),
      AXIS_INT(orvexAxisSetHomingParamsHomeSignal, 457, 52, I32),
      AXIS_INT(orvexAxisSetHomingParamsIsShared, 458, 56, I32),
      AXIS_INT(orvexAxisSetHomingParamsAbsEncoder, 459, 60, I32),
      AXIS_INT(orvexAxisSetHomingParamsHomeSequence, 460, 64, I32),
      AXIS_INT(orvexAxisSetHomingParamsVolatileHome, 461, 68, I32),
      AXIS_INT(orvexAxisSetHomingParamsLockIndexer, 462, 72, I32),
      AXIS_INT(orvexAxisSetHomingParamsHighTrigger, 463, 76, I32),
      AXIS_INT(orvexAxisSetSoftlimitEnable, 526, 4, I32),
      AXIS_INT(orvexAxisJogDef, 153, 4, F64),
      AXIS_INT(orvexAxisSetLimitTrigger, 136, 4, F64),
      AXIS_INT(orvexAxisSetGantryParamsEnable, 464, 4, I32),
      AXIS_INT(orvexAxisSetGantryParamsDirection, 465, 8, I32),
      // one integer or truth value
      INT_VALUE(orvexAxisSetenable_vel_s, 147, I32),
      INT_VALUE(orvexTrajSetenable_traj_vel_s, 161, F64),
      INT_VALUE(orvexTrajSetSmallCircleLimitEnable, 162, F64),
      INT_VALUE(orvexTrajSetSmallArcLimitEnable, 163, F64),
      INT_VALUE(orvexTrajSetPipeModule, 3000, F64),
      INT_VALUE(orvexTrajSetJogLimitEnable, 300, I32),
      INT_VALUE(orvexTrajSetNurbsCurveEnable, 3018, I32),
      INT_VALUE(orvexTrajSetRtcpEnable, 3016, I32),
      {"orvexTrajSetPipeBlendVel", [] { return orvexTrajSetPipeBlendVel(true); }, 3005, {{0, Kind::U8, 1}}},
      // axis parameters with a real value
      AXIS_REAL(orvexAxisSetBacklash, 134, 4),
      AXIS_REAL(orvexAxisSetMinPositionLimit, 107, 4),
      AXIS_REAL(orvexAxisSetMaxPositionLimit, 108, 4),
      AXIS_REAL(orvexAxisSetMaxAccTime, 148, 4),
      AXIS_REAL(orvexAxisSetFerror, 111, 4),
      AXIS_REAL(orvexAxisSetMinFerror, 115, 4),
      AXIS_REAL(orvexAxisSetHomingParamsHomeCoord, 450, 4),
      AXIS_REAL(orvexAxisSetHomingParamsOffset, 451, 12),
      AXIS_REAL(orvexAxisSetHomingParamsFinalVel, 452, 20),
      AXIS_REAL(orvexAxisSetHomingParamsSearchVel, 453, 28),
      AXIS_REAL(orvexAxisSetHomingParamsLatchVel, 454, 36),
      AXIS_REAL(orvexAxisSetG00Velocity, 141, 4),
      AXIS_REAL(orvexAxisSetMaxVelocity, 116, 4),
      AXIS_REAL(orvexAxisSetG00Acceleration, 142, 4),
      AXIS_REAL(orvexAxisSetMaxAcceleration, 145, 4),
      AXIS_REAL(orvexAxisSetDeceleration, 155, 4),
      AXIS_REAL(orvexAxisSetJogAcceleration, 140, 4),
      AXIS_REAL(orvexAxisSetJogVelocity, 152, 4),
      AXIS_REAL(orvexAxisSetG00JerkUp, 143, 4),
      AXIS_REAL(orvexAxisSetG00JerkDown, 156, 4),
      AXIS_REAL(orvexAxisSetMaxJerk1, 149, 4),
      AXIS_REAL(orvexAxisSetMaxJerk2, 157, 4),
      AXIS_REAL(orvexAxisSetMaxJerk3, 158, 4),
      AXIS_REAL(orvexAxisSetMaxJerk4, 159, 4),
      AXIS_REAL(orvexAxisSetPauseAcceleration, 150, 4),
      AXIS_REAL(orvexAxisSetPauseJerk, 151, 4),
      AXIS_REAL(orvexAxisSetSecondMinPositionLimit, 3022, 4),
      AXIS_REAL(orvexAxisSetSecondMaxPositionLimit, 3023, 4),
      AXIS_REAL(orvexAxisSetGantryParamsFerror, 466, 12),
      AXIS_REAL(orvexAxisSetVelocity, 144, 4),
      AXIS_REAL(orvexAxisSetAcceleration, 146, 4),
      // trajectory parameters with a real value
      REAL_VALUE(orvexTrajSetVelocityVel, 241, 0),
      REAL_VALUE(orvexTrajSetVelocityMaxvel, 242, 8),
      REAL_VALUE(orvexTrajSetAcceleration, 206),
      REAL_VALUE(orvexTrajSetMaxVelocity, 207),
      REAL_VALUE(orvexTrajSetAngleTolerance, 160),
      REAL_VALUE(orvexTrajSetFiltertime, 525),
      REAL_VALUE(orvexTrajSetRadiusRange1, 164),
      REAL_VALUE(orvexTrajSetRadiusRange2, 165),
      REAL_VALUE(orvexTrajSetRadiusRange3, 166),
      REAL_VALUE(orvexTrajSetRadiusRange4, 167),
      REAL_VALUE(orvexTrajSetArcRange1, 193),
      REAL_VALUE(orvexTrajSetArcRange2, 194),
      REAL_VALUE(orvexTrajSetArcRange3, 195),
      REAL_VALUE(orvexTrajSetArcRange4, 196),
      REAL_VALUE(orvexTrajSetSmallCircleVelLimit1, 168),
      REAL_VALUE(orvexTrajSetSmallCircleVelLimit2, 169),
      REAL_VALUE(orvexTrajSetSmallCircleVelLimit3, 170),
      REAL_VALUE(orvexTrajSetSmallCircleVelLimit4, 171),
      REAL_VALUE(orvexTrajSetSmallCircleAccLimit1, 172),
      REAL_VALUE(orvexTrajSetSmallCircleAccLimit2, 173),
      REAL_VALUE(orvexTrajSetSmallCircleAccLimit3, 174),
      REAL_VALUE(orvexTrajSetSmallCircleAccLimit4, 175),
      REAL_VALUE(orvexTrajSetSmallCircleJerkLimit1, 176),
      REAL_VALUE(orvexTrajSetSmallCircleJerkLimit2, 177),
      REAL_VALUE(orvexTrajSetSmallCircleJerkLimit3, 178),
      REAL_VALUE(orvexTrajSetSmallCircleJerkLimit4, 179),
      REAL_VALUE(orvexTrajSetSmallArcVelLimit1, 180),
      REAL_VALUE(orvexTrajSetSmallArcVelLimit2, 181),
      REAL_VALUE(orvexTrajSetSmallArcVelLimit3, 182),
      REAL_VALUE(orvexTrajSetSmallArcVelLimit4, 183),
      REAL_VALUE(orvexTrajSetSmallArcAccLimit1, 184),
      REAL_VALUE(orvexTrajSetSmallArcAccLimit2, 185),
      REAL_VALUE(orvexTrajSetSmallArcAccLimit3, 186),
      REAL_VALUE(orvexTrajSetSmallArcAccLimit4, 187),
      REAL_VALUE(orvexTrajSetSmallArcJerkLimit1, 188),
      REAL_VALUE(orvexTrajSetSmallArcJerkLimit2, 189),
      REAL_VALUE(orvexTrajSetSmallArcJerkLimit3, 190),
      REAL_VALUE(orvexTrajSetSmallArcJerkLimit4, 191),
      REAL_VALUE(orvexTrajSetBlendVelocityLimit, 192),
      REAL_VALUE(orvexTrajSetPipeCircleRadius, 3001),
      REAL_VALUE(orvexTrajSetPipeSquareLength, 3002),
      REAL_VALUE(orvexTrajSetPipeSquareWidth, 3003),
      REAL_VALUE(orvexTrajSetPipeSquareRadius, 3004),
      REAL_VALUE(orvexTrajSetPipeRunwayLength, 3006),
      REAL_VALUE(orvexTrajSetPipeRunwayWidth, 3007),
      REAL_VALUE(orvexTrajSetPipeRunwayRadius, 3008),
      REAL_VALUE(orvexTrajSetPipeEllipseMajoraxis, 3010),
      REAL_VALUE(orvexTrajSetPipeEllipseMinoraxis, 3011),
      REAL_VALUE(orvexTrajSetCoenerVelCoefficient, 3014),
      REAL_VALUE(orvexTrajSetCircleVelCoef, 3015),
      REAL_VALUE(orvexTrajSetContourErrorValue, 3017),
      REAL_VALUE(orvexSpindleWaitOrientComplete, 1318),
      // axis commands
      AXIS_COMMAND(orvexAxisDisable, 122),
      AXIS_COMMAND(orvexAxisEnable, 121),
      AXIS_COMMAND(orvexAxisUnhome, 135),
      AXIS_COMMAND(orvexAxisHomeFlag, 3009),
      AXIS_COMMAND(orvexAxisOverrideLimits, 129),
      AXIS_COMMAND(orvexAxisJogStop, 120),
      {"orvexAxisHome", [] { return orvexAxisHome(&axisRef, err); }, 123, {{0, Kind::I32, kAxis}},
       onRef([](orvex_Axis_Ref* r) { return orvexAxisHome(r, err); })},
      {"orvexAxisJog", [] { return orvexAxisJog(&axisRef, 2.5, err); }, 124,
       {{0, Kind::I32, kAxis}, {4, Kind::F64, 2.5}},
       onRef([](orvex_Axis_Ref* r) { return orvexAxisJog(r, 2.5, err); })},
      {"orvexAxisIncrJog", [] { return orvexAxisIncrJog(&axisRef, 1.5, 2.5, err); }, 125,
       {{0, Kind::I32, kAxis}, {4, Kind::F64, 1.5}, {12, Kind::F64, 2.5}},
       onRef([](orvex_Axis_Ref* r) { return orvexAxisIncrJog(r, 1.5, 2.5, err); })},
      {"orvexAxisAbsJog", [] { return orvexAxisAbsJog(&axisRef, 1.5, 2.5, err); }, 126,
       {{0, Kind::I32, kAxis}, {4, Kind::F64, 1.5}, {12, Kind::F64, 2.5}},
       onRef([](orvex_Axis_Ref* r) { return orvexAxisAbsJog(r, 1.5, 2.5, err); })},
      // trajectory and motion commands
      CHANNEL_VALUE(orvexTrajSetScale, 2.5, 209, F64),
      CHANNEL_VALUE(orvexTrajSetRapidScale, 2.5, 238, F64),
      CHANNEL_VALUE(orvexTrajSetSpindleScale, 2.5, 233, F64),
      CHANNEL_VALUE(orvexTrajSetFOEnable, static_cast<unsigned char>(1), 234, U8),
      CHANNEL_VALUE(orvexTrajSetFHEnable, static_cast<unsigned char>(1), 236, U8),
      CHANNEL_VALUE(orvexTrajSetSOEnable, static_cast<unsigned char>(1), 235, U8),
      CHANNEL_VALUE(orvexTrajSetAFEnable, static_cast<unsigned char>(1), 306, U8),
      CHANNEL_VALUE(orvexTrajSetRotation, 2.5, 226, F64),
      CHANNEL_VALUE(orvexTrajSetMode, 3, 230, I32),
      CHANNEL_VALUE(orvexMotionSetDebug, 3, 22, I32),
      {"orvexTrajSetVelocity", [] { return orvexTrajSetVelocity(1.5, 2.5); }, 205,
       {{0, Kind::F64, 1.5}, {8, Kind::F64, 2.5}}},
      {"orvexTrajSetTermCond", [] { return orvexTrajSetTermCond(&channel, 3, 2.5); }, 222,
       {{0, Kind::I32, 3}, {4, Kind::F64, 2.5}}},
      {"orvexTrajSetTeleopVector", [vector] { return orvexTrajSetTeleopVector(&channel, vector); }, 231,
       {{0, Kind::F64, 1}, {8, Kind::F64, 2}, {16, Kind::F64, 3}, {24, Kind::F64, 4}, {32, Kind::F64, 5},
        {40, Kind::F64, 6}, {48, Kind::F64, 7}, {56, Kind::F64, 8}, {64, Kind::F64, 9}}},
      {"orvexMotionSetAout", [] { return orvexMotionSetAout(&channel, 4, 1.5, 2.5, 1); }, 304,
       {{0, Kind::U8, 4}, {1, Kind::U8, 1}, {4, Kind::F64, 1.5}, {12, Kind::F64, 2.5}}},
      {"orvexMotionSetDout", [] { return orvexMotionSetDout(&channel, 4, 5, 6, 7); }, 305,
       {{0, Kind::U8, 4}, {1, Kind::U8, 7}, {2, Kind::U8, 5}, {3, Kind::U8, 6}}},
      // task commands
      {"orvexOpenBreak", [] { return orvexOpenBreak(&channel, err); }, 2000, {}},
      TASK_COMMAND(orvexCloseBreak, 2001),
      TASK_COMMAND(orvexResumeBreak, 2002),
      TASK_COMMAND(orvexTaskAbort, 503),
      TASK_SETTING(orvexTaskManualMode, 504, 1),
      TASK_SETTING(orvexTaskAutoMode, 504, 2),
      TASK_SETTING(orvexTaskMdiMode, 504, 3),
      TASK_SETTING(orvexTaskStateMachineOn, 505, 4),
      TASK_SETTING(orvexTaskStateMachineOff, 505, 3),
      TASK_SETTING(orvexTaskStateEstop, 505, 1),
      TASK_SETTING(orvexTaskStateEstopReset, 505, 2),
      TASK_SETTING(orvexTaskStateReset, 505, 5),
      {"orvexTaskPlanOpen", [] { return orvexTaskPlanOpen(&channel, "a.nc"); }, 506,
       {{0, Kind::Text, 0, "/home/korvel/Plexaro/ORVEX/orvexChannel5/a.nc"}}},
      {"orvexTaskPlanRun", [] { return orvexTaskPlanRun(&channel, 3, err); }, 507, {{0, Kind::I32, 3}}},
      {"orvexTaskPause", [] { return orvexTaskPause(&channel, err); }, 510, {}},
      TASK_COMMAND(orvexTaskPlanStep, 511),
      TASK_COMMAND(orvexTaskPlanResume, 512),
      TASK_COMMAND(orvexTaskPlanOptinalStop, 519),
      {"orvexTaskLookback", [] { return orvexTaskLookback(&channel, 3, 2.5, err); }, 520,
       {{0, Kind::I32, 3}, {4, Kind::F64, 2.5}}},
      CHANNEL_VALUE(orvexTrajSendRegression, 3, 521, I32),
      CHANNEL_VALUE(orvexTrajSendRegressionDistance, 2.5, 522, F64),
      CHANNEL_VALUE(orvexTrajSendFixedDistanceLookback, 3, 523, I32),
      CHANNEL_VALUE(orvexTrajSendLookbackDistance, 2.5, 524, F64),
      {"orvexTaskSetDriveEnable", [] { return orvexTaskSetDriveEnable(&channel, 3); }, 3019, {{0, Kind::I32, 1}}},
      TASK_COMMAND(orvexTaskSetDriveReset, 3020),
  };
  return rows;
}

struct Writers : CncSegment {
  void SetUp() override {
    CncSegment::SetUp();
    axisRef = orvex_Axis_Ref{};
    axisRef.orvexAddr = kAxis;
    channel = orvex_Channel_Ref{};
    // Channel 5 shows up in the table: the path expected from orvexTaskPlanOpen contains
    // orvexChannel5, so changing this number means changing that row.
    channel.orvexAddr = 5;
  }
};

TEST_F(Writers, EachPostsItsCodeAndParametersAtTheirBytes) {
  for (const Row& row : writers()) {
    SCOPED_TRACE(row.name);
    // Zeroing the segment takes the write number back to 0, so each row's command lands in entry
    // 1; without it the second row would post as number 2. It has to come before the status and
    // the fill, which it would wipe out.
    std::memset(seg(), 0, kSegmentBytes);
    task(ORVEX_TASK_MODE_AUTO, ORVEX_TASK_STATE_ON, ORVEX_TASK_INTERP_PAUSED);  // every check passes
    // A nonzero pattern is needed here: over zeros, a writer that clears the union before storing
    // its parameters would look the same as one that leaves the other bytes alone.
    std::memset(seg() + entry(1) + kParams, 0xA5, kParamBytes);                 // what an earlier command left

    ASSERT_EQ(row.call(), 0);
    EXPECT_EQ(writeNumber(), 1);
    EXPECT_EQ(code(1), row.code);

    std::vector<bool> written(kParamBytes, false);
    for (const Field& f : row.fields) {
      std::size_t size = 0;
      switch (f.kind) {
        case Kind::I32:
          EXPECT_EQ(param<int32_t>(1, f.offset), static_cast<int32_t>(f.value)) << "at " << f.offset;
          size = 4;
          break;
        // A double may start at byte 4, directly after the 4-byte axis number, with no padding in
        // between; an ordinary struct would usually place it at 8.
        case Kind::F64:
          EXPECT_EQ(param<double>(1, f.offset), f.value) << "at " << f.offset;
          size = 8;
          break;
        case Kind::U8:
          EXPECT_EQ(param<uint8_t>(1, f.offset), static_cast<uint8_t>(f.value)) << "at " << f.offset;
          size = 1;
          break;
        case Kind::Text:
          EXPECT_STREQ(reinterpret_cast<const char*>(seg() + entry(1) + kParams + f.offset), f.text);
          // The closing zero belongs to the field, while the bytes after it must still hold the
          // fill, so a writer that pads the rest of its text buffer with zeros fails.
          size = std::strlen(f.text) + 1;
          break;
      }
      // For an axis number at 0 and a double at 4 this marks bytes 0 to 11, so the check below
      // starts at byte 12.
      for (std::size_t i = 0; i < size; ++i) written[f.offset + i] = true;
    }
    for (std::size_t i = 0; i < kParamBytes; ++i)
      if (!written[i]) {
        ASSERT_EQ(param<uint8_t>(1, i), 0xA5) << "byte " << i << " of the union";
      }
  }
}

// Every writer that names an axis posts for the nine axes the task controller keeps, 0 to 8, and
// refuses any other number with -1, posting nothing, whether it has a state check or not.
TEST_F(Writers, EveryAxisWriterRefusesAnAxisNumberOutside0To8) {
  for (const Row& row : writers()) {
    if (!row.onAxis) continue;
    SCOPED_TRACE(row.name);
    // After this the write number is 0 and is not reset until the next row, so the counts below
    // add up over all of this row's calls.
    std::memset(seg(), 0, kSegmentBytes);
    task(ORVEX_TASK_MODE_AUTO, ORVEX_TASK_STATE_ON, ORVEX_TASK_INTERP_PAUSED);
    // -1 and 9 are the nearest numbers on either side of the accepted range; the two 32-bit
    // extremes would expose a check whose arithmetic overflows.
    for (int axis : {-5, -1, 9, 1000, INT32_MIN, INT32_MAX}) {
      EXPECT_EQ(row.onAxis(axis), -1) << "axis " << axis;
      EXPECT_EQ(writeNumber(), 0) << "axis " << axis;
    }
    // The two ends of the range must be accepted. They fill entries 1 and 2 in turn, so the axis
    // number read from entry 2 is the 8 of the later call.
    ASSERT_EQ(row.onAxis(0), 0);
    ASSERT_EQ(row.onAxis(8), 0);
    EXPECT_EQ(writeNumber(), 2);
    EXPECT_EQ(param<int32_t>(2, 0), 8);
  }
}

}  // namespace
