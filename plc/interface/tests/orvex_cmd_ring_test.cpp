// Posting into the command ring, the state checks and the parameter dispatchers, against the bytes of
// the exchange segment.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cnc_segment_fixture.h"
#include "plc/interface/orvex_cmd_ring.h"

namespace {

using namespace cnc_bytes;

// Plain integers, because they are written straight into the segment and the tables below also
// need values that are no mode or state, such as 0 and 7.
constexpr int32_t MANUAL = 1, AUTO = 2, MDI = 3;
constexpr int32_t ESTOP = 1, OFF = 3, ON = 4;
constexpr int32_t IDLE = 1, READING = 2, PAUSED = 3, WAITING = 4;

struct Ring : CncSegment {
  orvex_Channel_Ref ch{};
  // Only the address is set. It is what selects the axis record and what the axis writers carry as
  // their first parameter.
  orvex_Axis_Ref axisRef(int addr) {
    orvex_Axis_Ref r{};
    r.orvexAddr = addr;
    return r;
  }
  // Sets the field that the axis check consults in manual mode.
  void driveEnabled(int a, int32_t v) { set<int32_t>(axis(a) + kAxisDriveEnable, v); }
  // The ring bytes: both numbers and every entry.
  std::vector<uint8_t> ringBytes() { return {seg() + kWriteNumber, seg() + kErrorType}; }
};

// The second argument is the index about to be written, so equal numbers mean full and not empty.
// 150 and 50 name the same entry modulo 100. For -1 against 99 a bare % would not do, since -1 %
// 100 is -1 in C++, yet full is expected.
TEST(QueueFullTest, ComparesTheNextWriteIndexWithTheReadIndexModulo100) {
  const struct {
    int read, write, result;
  } cases[] = {{0, 100, -9}, {5, 5, -9}, {5, 6, 0}, {0, 1, 0}, {50, 150, -9}, {99, -1, -9}, {3, 2, 0}};
  for (const auto& c : cases) EXPECT_EQ(orvexCheckQueneIsFull(c.read, c.write), c.result) << c.read << " " << c.write;
}

// With both numbers 0, a post goes to the entry after the write number and then moves that number
// onto it. After 99 posts the write number is 99, its successor is 0, and 0 is the read number, so
// the ring is full. One of the 100 entries is thus kept unused to tell full from empty.
TEST_F(Ring, FromTheZeroedRecord99PostsFillEntries1To99AndThe100thFindsItFull) {
  for (int i = 1; i <= 99; ++i) {
    ASSERT_EQ(orvexTrajSetScale(&ch, i * 0.5), 0) << i;
    ASSERT_EQ(writeNumber(), i);
  }
  // The entries are read back only after the last post, so a post that spilled into an earlier
  // entry would show. Multiples of 0.5 are exact in binary and can be compared with EXPECT_EQ.
  for (int i = 1; i <= 99; ++i) {
    EXPECT_EQ(code(i), 209);
    EXPECT_EQ(param<double>(i, 0), i * 0.5);
  }
  EXPECT_EQ(code(0), 0) << "entry 0 is not written before the ring wraps";
  // A refused post must leave both the write number and the entries untouched, otherwise the
  // reader could take a half-written command.
  const auto full = ringBytes();
  EXPECT_EQ(orvexTrajSetScale(&ch, 1.0), ORVEX_ERROR_QUENE_IS_FULL);
  EXPECT_EQ(ringBytes(), full);
}

// The entry filled is W + 1 modulo 100: W 98 with R 0 fills 99, and W 99 with R 50 fills 0. The
// range test has to look at W itself and not at its successor, because -1 would step to 0 and 100
// would wrap to 1, both of them valid entries.
TEST_F(Ring, WriteNumberNamesTheEntryWrittenLast) {
  const struct {
    int32_t write_number, read_number;
    int filled;  // -1: full
  } cases[] = {
      {4, 5, -1}, {5, 5, 6}, {99, 0, -1}, {99, 50, 0}, {0, 0, 1}, {0, 1, -1}, {98, 99, -1}, {98, 0, 99},
      // an index outside the ring reads as full
      {100, 0, -1}, {-1, 5, -1}, {5, 100, -1}, {5, -2, -1}, {INT32_MIN, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "W " << c.write_number << " R " << c.read_number);
    // Starts each row from zeros, since the post of the row before would otherwise still be in the
    // entries.
    std::memset(seg(), 0, kSegmentBytes);
    ring(c.write_number, c.read_number);
    const auto before = ringBytes();
    const int r = orvexAxisSetBacklash(2, 0.125);
    if (c.filled < 0) {
      EXPECT_EQ(r, ORVEX_ERROR_QUENE_IS_FULL);
      EXPECT_EQ(ringBytes(), before);
    } else {
      EXPECT_EQ(r, 0);
      EXPECT_EQ(writeNumber(), c.filled);
      EXPECT_EQ(code(c.filled), 134);
      // The parameters are packed: the int32 axis takes bytes 0 to 3 and the double follows at
      // byte 4, without the padding a natural alignment would add.
      EXPECT_EQ(param<int32_t>(c.filled, 0), 2);
      EXPECT_EQ(param<double>(c.filled, 4), 0.125);
      // Posting moves the write number only. The read number belongs to the side that takes the
      // commands out.
      EXPECT_EQ(at<int32_t>(kReadNumber), c.read_number);
    }
  }
}

TEST_F(Ring, ACodeWithoutParametersLeavesTheEntrysOtherBytesAsTheyWere) {
  // The pattern stands for what an earlier command left in the entry. For a code without
  // parameters these bytes are stale and carry no meaning.
  std::memset(seg() + entry(1) + kParams, 0xA5, kParamBytes);
  ASSERT_EQ(orvexCloseBreak(&ch), 0);
  EXPECT_EQ(code(1), 2001);
  for (std::size_t i = 0; i < kParamBytes; ++i) ASSERT_EQ(param<uint8_t>(1, i), 0xA5) << i;
}

// The run-state check, row by row: mode, task state, interpreter, then open-break, run, pause, look-back.
TEST_F(Ring, RunStateCheck) {
  // In manual mode a task that is not ON refuses all four, and one that is ON refuses only run and
  // pause, with -4. In AUTO and MDI a task that is not ON stops run and pause with -1, while an ON
  // task stops open-break and look-back according to the interpreter: -6 and -8 when idle, -5 and
  // -7 when reading. Any other interpreter state passes, as do the modes 0 and 7.
  const struct {
    int32_t mode, state, interp;
    int open_break, run, pause, look_back;
  } rows[] = {
      {MANUAL, OFF, IDLE, -1, -1, -1, -1},        {MANUAL, ESTOP, READING, -1, -1, -1, -1},
      {MANUAL, ON, IDLE, 0, -4, -4, 0},           {MANUAL, ON, READING, 0, -4, -4, 0},
      {AUTO, OFF, READING, 0, -1, -1, 0},         {MDI, ESTOP, IDLE, 0, -1, -1, 0},
      {AUTO, ON, IDLE, -6, 0, 0, -8},             {MDI, ON, IDLE, -6, 0, 0, -8},
      {AUTO, ON, READING, -5, 0, 0, -7},          {MDI, ON, READING, -5, 0, 0, -7},
      {AUTO, ON, PAUSED, 0, 0, 0, 0},             {MDI, ON, WAITING, 0, 0, 0, 0},
      {AUTO, ON, 0, 0, 0, 0, 0},                  {0, OFF, IDLE, 0, 0, 0, 0},
      {7, ON, READING, 0, 0, 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << " state " << r.state << " interp " << r.interp);
    // The mode goes into the segment and is also passed as an argument. Both agree in each row, so
    // the result does not hang on which one the check uses.
    task(r.mode, r.state, r.interp);
    const auto mode = static_cast<ORVEX_TASK_MODE_ENUM>(r.mode);
    EXPECT_EQ(checkCncRunState(mode, 2000), r.open_break);
    EXPECT_EQ(checkCncRunState(mode, 507), r.run);
    EXPECT_EQ(checkCncRunState(mode, 510), r.pause);
    EXPECT_EQ(checkCncRunState(mode, 520), r.look_back);
    // Code 504 passes even in the rows where manual mode with the task off refuses the four
    // others.
    EXPECT_EQ(checkCncRunState(mode, 504), 0) << "other codes are not checked";
  }
}

TEST_F(Ring, AxisModeCheck) {
  driveEnabled(4, 0);
  driveEnabled(5, 1);
  // The drive-enable field counts in manual mode only, so axis 4 with its drive off passes in AUTO
  // and MDI. An axis number outside the records is refused in manual and automatic modes alike,
  // because there is no field to look at.
  const struct {
    int32_t mode;
    int axis, result;
  } cases[] = {
      {MANUAL, 4, -1}, {MANUAL, 5, 0}, {AUTO, 4, 0}, {MDI, 4, 0}, {0, 4, 0},
      {MANUAL, 9, -1}, {AUTO, 9, -1},  {AUTO, -1, -1}, {MDI, 100, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(checkCncAxisModeState(static_cast<ORVEX_TASK_MODE_ENUM>(c.mode), 124, c.axis), c.result)
        << "mode " << c.mode << " axis " << c.axis;
}

TEST_F(Ring, AJogInManualModeNeedsTheDriveEnabled) {
  auto ref = axisRef(4);
  driveEnabled(4, 0);
  task(MANUAL, ON, IDLE);
  int error = 0;
  // The refusal code comes back twice, as the return value and through the error pointer.
  EXPECT_EQ(orvexAxisJog(&ref, 10.0, &error), -1);
  EXPECT_EQ(error, -1);
  EXPECT_EQ(writeNumber(), 0);
  // Stopping a jog passes the same check as starting one, so with the drive off it is refused too
  // and posts nothing.
  EXPECT_EQ(orvexAxisJogStop(&ref), -1);
  EXPECT_EQ(writeNumber(), 0);

  // The drive of axis 4 is still off. In AUTO the same jog is taken, because the check looks at
  // the drive in manual mode only.
  task(AUTO, ON, IDLE);
  error = 0;
  EXPECT_EQ(orvexAxisJog(&ref, 10.0, &error), 0);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(code(1), 124);
  EXPECT_EQ(param<int32_t>(1, 0), 4);
  EXPECT_EQ(param<double>(1, 4), 10.0);

  // The task is in AUTO here, so the refusal can only come from the axis number. The write number
  // stays at 1 from the jog before.
  auto nowhere = axisRef(9);
  EXPECT_EQ(orvexAxisHome(&nowhere, &error), -1) << "no such axis";
  EXPECT_EQ(writeNumber(), 1);
}

TEST_F(Ring, RunPauseOpenBreakAndLookBackFollowTheRunStateCheck) {
  int error = 0;
  task(MANUAL, ON, IDLE);
  EXPECT_EQ(orvexTaskPlanRun(&ch, 10, &error), -4);
  EXPECT_EQ(error, -4);
  task(MANUAL, OFF, IDLE);
  EXPECT_EQ(orvexTaskPlanRun(&ch, 10, &error), -1);
  EXPECT_EQ(error, -1);
  task(AUTO, ON, IDLE);
  EXPECT_EQ(orvexOpenBreak(&ch, &error), -6);
  EXPECT_EQ(orvexTaskLookback(&ch, 1, 5.0, &error), -8);
  EXPECT_EQ(error, -8);
  task(AUTO, ON, READING);
  EXPECT_EQ(orvexOpenBreak(&ch, &error), -5);
  EXPECT_EQ(error, -5);
  // None of the five refusals above has moved the write number.
  EXPECT_EQ(writeNumber(), 0);

  // The interpreter is still reading, which blocks open-break but not a run.
  error = 0;
  ASSERT_EQ(orvexTaskPlanRun(&ch, 10, &error), 0);
  EXPECT_EQ(code(1), 507);
  EXPECT_EQ(param<int32_t>(1, 0), 10);
  // Open-break needs an interpreter that is neither idle nor reading, so the state is changed to
  // PAUSED before it is posted.
  task(AUTO, ON, PAUSED);
  ASSERT_EQ(orvexOpenBreak(&ch, &error), 0);
  EXPECT_EQ(code(2), 2000);
  ASSERT_EQ(orvexTaskPause(&ch, &error), 0);
  EXPECT_EQ(code(3), 510);
  EXPECT_EQ(error, 0);
}

// The error pointer carries results of the state checks only. A caller that looks at it alone
// would miss a full ring, so the return value has to be tested too. 123 is a mark that would be
// overwritten by any check that ran.
TEST_F(Ring, AFullRingIsReportedBeforeAnyCheckAndLeavesErrorAlone) {
  ring(4, 5);
  task(MANUAL, OFF, IDLE);  // every check would refuse
  auto ref = axisRef(0);
  int error = 123;
  EXPECT_EQ(orvexAxisJog(&ref, 1.0, &error), -9);
  EXPECT_EQ(orvexAxisHome(&ref, &error), -9);
  EXPECT_EQ(orvexTaskPlanRun(&ch, 1, &error), -9);
  EXPECT_EQ(orvexOpenBreak(&ch, &error), -9);
  EXPECT_EQ(orvexTaskLookback(&ch, 0, 1.0, &error), -9);
  EXPECT_EQ(error, 123);
}

// The flag makes the next orvexUpdateError empty the message rings. Raised for an abort that was
// not posted, it would wipe messages although nothing was aborted.
TEST_F(Ring, AbortRaisesTheClearRequestOnlyOnceItIsPosted) {
  ring(4, 5);
  EXPECT_EQ(orvexTaskAbort(&ch), -9);
  EXPECT_FALSE(clearErrorMsg);
  // Equal numbers mean an empty ring, so the abort lands in entry 6.
  ring(5, 5);
  EXPECT_EQ(orvexTaskAbort(&ch), 0);
  EXPECT_EQ(code(6), 503);
  EXPECT_TRUE(clearErrorMsg);
}

TEST_F(Ring, DriveEnableAndTrajectoryModeAreCarriedAsTheTaskControllerReadsThem) {
  // Any non-zero value is carried as 1: the 7 given here is not passed on.
  ASSERT_EQ(orvexTaskSetDriveEnable(&ch, 7), 0);
  EXPECT_EQ(code(1), 3019);
  EXPECT_EQ(param<int32_t>(1, 0), 1);
  ASSERT_EQ(orvexTaskSetDriveEnable(&ch, 0), 0);
  EXPECT_EQ(param<int32_t>(2, 0), 0);
  // The mode travels as its enum number, 3 for TELEOP.
  ASSERT_EQ(orvexTrajSetMode(&ch, ORVEX_TRAJ_MODE_TELEOP), 0);
  EXPECT_EQ(code(3), 230);
  EXPECT_EQ(param<int32_t>(3, 0), 3);
}

// ---- parameter dispatchers ------------------------------------------------------------------------

struct Dispatch : Ring {
  // Axis 6 differs from the values 5 and 2.5 written below, so an axis stored in place of a value,
  // or the reverse, would show.
  orvex_Axis_Ref ref = axisRef(6);
};

// For the numbers 3 to 11 the value sits at 44 + 4 * (num - 3), so number 11 is found at 76. The
// real flag marks the writers that turn the integer into a double, and reading those bytes as an
// int32 would give nonsense.
TEST_F(Dispatch, IntegerParametersGoToTheirWriters) {
  const struct {
    int num;
    int32_t code;
    bool axis;           // the member starts with the reference's axis
    std::size_t offset;  // of the value in the member
    bool real;           // the value is carried as a double
  } cases[] = {
      {1, 154, true, 4, true},     {2, 147, false, 0, false},   {3, 455, true, 44, false},
      {4, 456, true, 48, false},   {5, 457, true, 52, false},   {6, 458, true, 56, false},
      {7, 459, true, 60, false},   {8, 460, true, 64, false},   {9, 461, true, 68, false},
      {10, 462, true, 72, false},  {11, 463, true, 76, false},  {12, 526, true, 4, false},
      {13, 153, true, 4, true},    {15, 136, true, 4, true},    {16, 464, true, 4, false},
      {17, 465, true, 8, false},   {318, 161, false, 0, true},  {319, 162, false, 0, true},
      {320, 163, false, 0, true},  {321, 3000, false, 0, true}, {322, 300, false, 0, false},
      {324, 3018, false, 0, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.num);
    ASSERT_EQ(orvexWriteIntParameter(c.num, &ref, 5), 0);
    // The write number must move by exactly one per row, which also rules out a number that posts
    // twice. The 22 rows stay well below the 99 posts the ring can hold, so no read is needed in
    // between.
    ASSERT_EQ(writeNumber(), ++n);
    EXPECT_EQ(code(n), c.code);
    // Members without an axis may hold the value itself at offset 0, as number 2 does, so the axis
    // is looked for only where the table says so.
    if (c.axis) {
      EXPECT_EQ(param<int32_t>(n, 0), 6);
    }
    if (c.real)
      EXPECT_EQ(param<double>(n, c.offset), 5.0);
    else
      EXPECT_EQ(param<int32_t>(n, c.offset), 5);
  }
  // A return of 0 is therefore no proof that a command went out: an unknown number gives the same
  // answer as a posted one.
  for (int none : {14, 323, 0, 18, 317, 325, -1}) EXPECT_EQ(orvexWriteIntParameter(none, &ref, 5), 0) << none;
  EXPECT_EQ(writeNumber(), n) << "numbers without a writer post nothing";
}

// The axis writers keep the axis at 0 and mostly the value at 4. The numbers 8 to 12 step on by
// one double each, 4 + 8 * (num - 8), so number 12 is found at 36.
TEST_F(Dispatch, RealParametersGoToTheirWriters) {
  const struct {
    int num;
    int32_t code;
    std::size_t offset;  // of the value; axis writers carry the axis at 0
  } axisCases[] = {
      {1, 134, 4},  {2, 107, 4},  {3, 108, 4},  {4, 148, 4},  {6, 111, 4},  {7, 115, 4},
      {8, 450, 4},  {9, 451, 12}, {10, 452, 20}, {11, 453, 28}, {12, 454, 36}, {13, 141, 4},
      {14, 116, 4}, {15, 142, 4}, {16, 145, 4}, {17, 155, 4}, {18, 140, 4}, {19, 152, 4},
      {20, 143, 4}, {21, 156, 4}, {22, 149, 4}, {23, 157, 4}, {24, 158, 4}, {25, 159, 4},
      {26, 150, 4}, {27, 151, 4}, {29, 3022, 4}, {30, 3023, 4}, {31, 466, 12},
  };
  // The 29 axis rows and the 35 trajectory rows make 64 posts, so the ring does not fill although
  // nothing is read out.
  int n = 0;
  for (const auto& c : axisCases) {
    SCOPED_TRACE(c.num);
    ASSERT_EQ(orvexWriteDoubleParameter(c.num, &ref, 2.5), 0);
    n = writeNumber();
    EXPECT_EQ(code(n), c.code);
    EXPECT_EQ(param<int32_t>(n, 0), 6);
    EXPECT_EQ(param<double>(n, c.offset), 2.5);
  }
  const struct {
    int num;
    int32_t code;
    std::size_t offset;
  } trajCases[] = {
      {32, 241, 0},   {433, 242, 8},  {434, 206, 0},  {435, 206, 0},  {436, 207, 0},  {439, 160, 0},
      {442, 525, 0},  {443, 164, 0},  {444, 165, 0},  {445, 165, 0},  {446, 166, 0},  {447, 193, 0},
      {450, 196, 0},  {451, 168, 0},  {454, 171, 0},  {455, 172, 0},  {459, 176, 0},  {462, 179, 0},
      {463, 180, 0},  {467, 184, 0},  {471, 188, 0},  {474, 191, 0},  {475, 192, 0},  {476, 3001, 0},
      {477, 3002, 0}, {478, 3003, 0}, {479, 3004, 0}, {480, 3010, 0}, {481, 3011, 0}, {482, 3014, 0},
      {483, 3015, 0}, {484, 3017, 0}, {485, 3006, 0}, {486, 3007, 0}, {487, 3008, 0},
  };
  for (const auto& c : trajCases) {
    SCOPED_TRACE(c.num);
    ASSERT_EQ(orvexWriteDoubleParameter(c.num, nullptr, 7.25), 0) << "the reference is not read";
    n = writeNumber();
    EXPECT_EQ(code(n), c.code);
    EXPECT_EQ(param<double>(n, c.offset), 7.25);
  }
  // Includes gaps inside the used ranges, such as 5 and 28, and the numbers just outside them,
  // such as 33, 432 and 488.
  for (int none : {5, 28, 33, 432, 437, 438, 440, 441, 488, 500, 0, -5})
    EXPECT_EQ(orvexWriteDoubleParameter(none, &ref, 1.0), 0) << none;
  EXPECT_EQ(writeNumber(), n) << "numbers without a writer post nothing";
}

// The interpreter is checked before the number is looked up, so even 14 and 1000, which have no
// writer, are refused here instead of giving 0. An idle or waiting interpreter lets the dispatch
// go on.
TEST_F(Dispatch, AReadingOrPausedInterpreterRefusesEveryNumber) {
  const struct {
    int32_t interp;
    int result;
  } cases[] = {{READING, -2}, {PAUSED, -3}};
  for (const auto& c : cases) {
    task(AUTO, ON, c.interp);
    for (int num : {1, 14, 318, 1000}) EXPECT_EQ(orvexWriteIntParameter(num, &ref, 1), c.result) << num;
    for (int num : {1, 5, 445, 1000}) EXPECT_EQ(orvexWriteDoubleParameter(num, &ref, 1.0), c.result) << num;
  }
  EXPECT_EQ(writeNumber(), 0);
  task(AUTO, ON, IDLE);
  EXPECT_EQ(checkOrvexWriteParameter(), 0);
  task(AUTO, ON, WAITING);
  EXPECT_EQ(checkOrvexWriteParameter(), 0);
}

// Fullness is noticed only by a writer that tries to post. A number without a writer reaches none
// and still returns 0 on the same full ring.
TEST_F(Dispatch, ACommandLostToAFullRingIsReported) {
  ring(10, 11);
  EXPECT_EQ(orvexWriteIntParameter(1, &ref, 1), -9);
  EXPECT_EQ(orvexWriteIntParameter(14, &ref, 1), 0) << "nothing to post";
  EXPECT_EQ(orvexWriteDoubleParameter(445, &ref, 1.0), -9);
  EXPECT_EQ(orvexWriteDoubleParameter(5, &ref, 1.0), 0);
}

// ---- plan open ------------------------------------------------------------------------------------

TEST_F(Ring, PlanOpenPostsTheProgramPathOfTheChannel) {
  // The path is the fixed directory, the channel number and the file, which may name a
  // subdirectory. In the last case the dots are parts of longer names: only a component that is
  // exactly two dots would climb, so the test has to go component by component and not search for
  // the pair.
  const struct {
    int channel;
    const char* file;
    const char* path;
  } cases[] = {
      {3, "a.nc", "/home/korvel/Plexaro/ORVEX/orvexChannel3/a.nc"},
      {42, "jobs/b.nc", "/home/korvel/Plexaro/ORVEX/orvexChannel42/jobs/b.nc"},
      {0, "..a/b..c/...", "/home/korvel/Plexaro/ORVEX/orvexChannel0/..a/b..c/..."},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Fills the parameters with a pattern so that the check after the post can tell where the
    // writing ended.
    std::memset(seg() + entry(n + 1) + kParams, 0xA5, kParamBytes);
    ch.orvexAddr = c.channel;
    ASSERT_EQ(orvexTaskPlanOpen(&ch, c.file), 0) << c.file;
    ++n;
    EXPECT_EQ(code(n), 506);
    const char* posted = reinterpret_cast<const char*>(seg() + entry(n) + kParams);
    EXPECT_STREQ(posted, c.path);
    EXPECT_EQ(param<uint8_t>(n, std::strlen(c.path) + 1), 0xA5) << "only the path and its terminator";
  }

  const std::string stem = "/home/korvel/Plexaro/ORVEX/orvexChannel7/";
  ch.orvexAddr = 7;
  // The stem is 41 characters long, which leaves 58 for the file: 99 characters and the terminator
  // make 100 bytes, the longest path accepted.
  const std::string longest(99 - stem.size(), 'p');
  ASSERT_EQ(orvexTaskPlanOpen(&ch, longest.c_str()), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(seg() + entry(n + 1) + kParams)), stem + longest);
}

TEST_F(Ring, PlanOpenRefusesWhatWouldLeaveTheChannelsDirectory) {
  // One character more than the longest accepted name, 59 after a stem of 41, so that the path
  // would need 101 bytes with its terminator.
  const std::string tooLong(100 - std::strlen("/home/korvel/Plexaro/ORVEX/orvexChannel7/"), 'p');
  // The climbing component is tried alone, at the start, in the middle, at the end and behind a
  // leading slash, since a test that looked at one place only would let the others through. The
  // remaining rows are channel numbers out of range and an empty, a null and an overlong name.
  const struct {
    int channel;
    const char* file;
  } cases[] = {
      {-1, "a.nc"}, {100, "a.nc"},   {7, ""},      {7, nullptr},  {7, ".."},
      {7, "../a"},  {7, "a/../b"},   {7, "a/.."},  {7, "/../etc"}, {7, tooLong.c_str()},
  };
  for (const auto& c : cases) {
    ch.orvexAddr = c.channel;
    EXPECT_EQ(orvexTaskPlanOpen(&ch, c.file), -1) << c.channel << " " << (c.file ? c.file : "null");
  }
  EXPECT_EQ(orvexTaskPlanOpen(nullptr, "a.nc"), -1);
  EXPECT_EQ(writeNumber(), 0);
  // The channel is invalid as well, so -9 instead of -1 shows the order of the two tests.
  ring(4, 5);
  ch.orvexAddr = -1;
  EXPECT_EQ(orvexTaskPlanOpen(&ch, "a.nc"), -9) << "the full test comes first";
}

TEST(RingUnattached, WritersAndChecksAnswerQueueFull) {
  // Without a segment there are no ring numbers to read, and the answer is the -9 of a full ring.
  // A caller cannot tell the two cases apart by the code.
  ambrelplcCncData = nullptr;
  // Set here because it is a global that an earlier test may have raised. Only then does the check
  // after the abort mean anything.
  clearErrorMsg = false;
  orvex_Channel_Ref ch{};
  orvex_Axis_Ref ref{};
  int error = 55;
  EXPECT_EQ(orvexAxisSetBacklash(0, 1.0), -9);
  EXPECT_EQ(orvexTrajSetScale(&ch, 1.0), -9);
  EXPECT_EQ(orvexAxisJog(&ref, 1.0, &error), -9);
  EXPECT_EQ(orvexTaskPlanOpen(&ch, "a.nc"), -9);
  EXPECT_EQ(orvexTaskAbort(&ch), -9);
  EXPECT_FALSE(clearErrorMsg);
  EXPECT_EQ(error, 55);
  // The checks too must test for the segment before they read a mode or state from it. Their -9
  // lies outside the refusals -1 to -8 that they give for a state.
  EXPECT_EQ(checkOrvexWriteParameter(), -9);
  EXPECT_EQ(checkCncAxisModeState(ORVEX_TASK_MODE_AUTO, 124, 0), -9);
  EXPECT_EQ(checkCncRunState(ORVEX_TASK_MODE_AUTO, 507), -9);
  EXPECT_EQ(orvexWriteIntParameter(1, &ref, 1), -9);
  EXPECT_EQ(orvexWriteDoubleParameter(445, &ref, 1.0), -9);
}

}  // namespace
