// The status and message mirrors against the exchange segment's bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cnc_segment_fixture.h"
#include "plc/interface/orvex_mirror.h"

namespace {

using namespace cnc_bytes;

// The text must open with four digits in brackets, at indexes 0 to 5. Index 6 may be any
// character, and a single digit in brackets at 7 to 9 is added to the first number: 12 + 7 gives
// 19. A fault in the first group gives 0 and one in the second only drops the second. Zero thus
// also stands for no number.
TEST(GetCncErrorId, ReadsTheNumberInItsFixedPlace) {
  const struct {
    const char* text;
    int id;
  } cases[] = {
      {"[1234]", 1234},
      {"[1234] the laser source reports a fault", 1234},
      {"[0012]x[7]", 19},
      {"[0012] [7] and more", 19},
      {"E[1234]", 0},
      {"[12a4]", 0},     // a letter is no digit
      {"[ 123]", 0},
      {"[0012]x[a]", 12},  // the second number only when it is a digit
      {"[0012]x[7", 12},
      {"[123]", 0},
      {"[1234", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(getCncErrorId(c.text), c.id) << c.text;
  EXPECT_EQ(getCncErrorId(nullptr), 0);
}

TEST(GetCncErrorId, AShortTextDoesNotReadWhatALongerOneLeftBehind) {
  // The seven bytes copied end with the terminator at index 6, while the old [7] still stands at 7
  // to 9. A parser that went on past the terminator would return 34 + 7 = 41.
  char field[255] = "[0012]x[7] first message";
  std::memcpy(field, "[0034]", 7);  // the next message is copied over it with its terminator
  EXPECT_EQ(getCncErrorId(field), 34);
}

// Message numbers held in the three rings.
int filledCells(const orvex_Channel_Ref& ch) {
  // A cell that holds 0 counts as empty, so the tests that use this count store non-zero numbers.
  int n = 0;
  for (const auto& row : ch.errorMsg) n += (row.error != 0) + (row.text != 0) + (row.display != 0);
  return n;
}

struct Messages : CncSegment {
  orvex_Channel_Ref ch{};
  // Plays the sending side for one message. The text and flag offsets have to belong to the kind
  // that type names, because the mirror looks only there.
  void message(int32_t type, std::size_t text_off, std::size_t flag_off, const char* text) {
    setText(text_off, text);
    set<int32_t>(kErrorType, type);
    set<uint8_t>(flag_off, 1);
  }
};

// Each kind of message goes to its own counter, column and flag; 1 and 4, 2 and 5, 3 and 6 are alike.
TEST_F(Messages, EachKindStepsItsCounterFillsItsColumnAndLowersItsFlag) {
  struct Kind {
    int32_t types[2];
    std::size_t flag, counter, text;
    // A pointer to member lets one loop check the same steps on all three columns.
    int32_t orvex_error_msg::*column;
  };
  const Kind kinds[] = {
      {{1, 4}, kErrorFlag, kErrorId, kErrorStr, &orvex_error_msg::error},
      {{2, 5}, kTextFlag, kTextId, kTextStr, &orvex_error_msg::text},
      {{3, 6}, kDisplayFlag, kDisplayId, kDisplayStr, &orvex_error_msg::display},
  };
  for (const Kind& k : kinds) {
    for (int32_t type : k.types) {
      SCOPED_TRACE(type);
      // The counter and the rings must start from zero for each type, or the second type of a pair
      // would go on from entry 0 of the first.
      std::memset(seg(), 0, kSegmentBytes);
      ch = orvex_Channel_Ref{};

      message(type, k.text, k.flag, "[0042] first");  // the first of its kind lands in entry 1
      // The counter is stepped before the entry is written, so entry 0 is used only after a wrap.
      EXPECT_EQ(orvexUpdateError(&ch), 0);
      EXPECT_EQ(at<int32_t>(k.counter), 1);
      EXPECT_EQ(ch.errorMsg[1].*k.column, 42);
      EXPECT_EQ(at<uint8_t>(k.flag), 0);

      // 99 + 1 is 100, which wraps to 0. The text carries both numbers, and their sum 7 + 2 = 9 is
      // what the column holds.
      set<int32_t>(k.counter, 99);  // the counter wraps to entry 0
      message(type, k.text, k.flag, "[0007]x[2]");
      EXPECT_EQ(orvexUpdateError(&ch), 0);
      EXPECT_EQ(at<int32_t>(k.counter), 0);
      EXPECT_EQ(ch.errorMsg[0].*k.column, 9);
      EXPECT_EQ(at<uint8_t>(k.flag), 0);

      // The two cells are entry 1 and entry 0 of the tested column, so nothing was stored under
      // another kind.
      EXPECT_EQ(filledCells(ch), 2) << "the other columns stay empty";

      // The type still names this kind and the text is still in place. It is the lowered flag
      // alone that keeps the message from being stored a second time.
      const orvex_Channel_Ref before = ch;  // a message is taken once
      EXPECT_EQ(orvexUpdateError(&ch), 0);
      EXPECT_EQ(std::memcmp(&before, &ch, sizeof ch), 0);
      EXPECT_EQ(at<int32_t>(k.counter), 0);
    }
  }
}

TEST_F(Messages, OnlyTheKindThatErrorTypeNamesIsExamined) {
  // Type 1 names errors, whose flag is down, and the others name no kind at all. In all four cases
  // the waiting text is neither stored nor dropped.
  const int32_t types[] = {1, 0, 7, -1};
  for (int32_t type : types) {
    SCOPED_TRACE(type);
    std::memset(seg(), 0, kSegmentBytes);
    setText(kTextStr, "[0005]");
    set<uint8_t>(kTextFlag, 1);  // a text waits, but error_type names another kind (or none)
    set<int32_t>(kErrorType, type);
    // Comparing the whole segment shows that the flag of the waiting text stays up and that no
    // counter has moved.
    const auto segment = snapshot();
    EXPECT_EQ(orvexUpdateError(&ch), 0);
    EXPECT_EQ(snapshot(), segment);
    for (const auto& row : ch.errorMsg) EXPECT_EQ(row.text, 0);
  }
}

TEST_F(Messages, ATextWithoutNumberIsStoredAsZeroAndTaken) {
  // The old number sits in the cell that the message will use, since the counter goes from 0 to 1.
  // Finding 0 there proves that the cell was written and not skipped.
  ch.errorMsg[1].error = 77;
  message(ORVEX_ERROR_MSG, kErrorStr, kErrorFlag, "no number here");
  EXPECT_EQ(orvexUpdateError(&ch), 0);
  EXPECT_EQ(ch.errorMsg[1].error, 0);
  EXPECT_EQ(at<uint8_t>(kErrorFlag), 0);
}

TEST_F(Messages, AStrayCounterIsBroughtIntoTheRing) {
  // The step and the wrap work for any stored value: 250 gives 251 and so 51, and -3 gives -2 and
  // so 98. A bare % would leave -2, an index in front of the array.
  const struct {
    int32_t counter, next;
  } cases[] = {{250, 51}, {-3, 98}, {100, 1}, {-100, 1}};
  for (const auto& c : cases) {
    set<int32_t>(kErrorId, c.counter);
    message(ORVEX_ERROR_MSG, kErrorStr, kErrorFlag, "[0321]");
    EXPECT_EQ(orvexUpdateError(&ch), 0);
    EXPECT_EQ(at<int32_t>(kErrorId), c.next) << c.counter;
    EXPECT_EQ(ch.errorMsg[c.next].error, 321);
  }
}

TEST_F(Messages, AClearRequestEmptiesTheRingsBeforeTheNewMessage) {
  // All 300 cells are filled, so the count of one below proves both that the rings were emptied
  // and that this came first. Clearing after the store would have lost the new message.
  for (auto& row : ch.errorMsg) row = {5, 6, 7};
  clearErrorMsg = true;
  message(ORVEX_DISPLAY_MSG, kDisplayStr, kDisplayFlag, "[0100]");
  EXPECT_EQ(orvexUpdateError(&ch), 0);
  EXPECT_FALSE(clearErrorMsg);
  EXPECT_EQ(ch.errorMsg[1].display, 100);
  EXPECT_EQ(filledCells(ch), 1);
}

struct AxisMirror : CncSegment {};

TEST_F(AxisMirror, CopiesTheAxisRecordOfTheReferencesAxis) {
  // One record feeds two targets. Positions, velocity, homing state, enable and echo status go to
  // the reference, while units, limits, fault and the gantry values go to the status structure.
  const std::size_t a = axis(3);
  set<uint8_t>(a + kAxisType, 2);
  set<double>(a + kAxisUnits, 0.001);
  set<double>(a + kAxisBacklash, 0.02);
  set<double>(a + kAxisFerrorHighMark, 0.5);
  set<double>(a + kAxisOutput, 101.5);
  set<double>(a + kAxisInput, 101.25);
  set<double>(a + kAxisVelocity, -3.5);
  set<uint8_t>(a + kAxisInpos, 1);
  set<uint8_t>(a + kAxisHoming, 1);
  set<uint8_t>(a + kAxisHomed, 1);
  set<uint8_t>(a + kAxisFault, 1);
  set<uint8_t>(a + kAxisEnabled, 1);
  set<uint8_t>(a + kAxisOverrideLimits, 1);
  set<double>(a + kAxisPipeDiff, 0.125);
  set<int32_t>(a + kAxisDriveEnable, 1);
  set<int32_t>(a + kAxisGantryErrorId, 17);
  set<double>(a + kAxisGantryJointError, 0.75);
  set<int32_t>(a + kAxisGantryError, 4);
  set<int32_t>(a + kAxisEchoStatus, 2);
  set<double>(axis(2) + kAxisOutput, 9.0);  // a neighbour, not read

  orvex_Axis_Ref ref{};
  ref.orvexAddr = 3;
  orvex_axis_stat st{};
  ASSERT_EQ(orvexUpdateAxis(&st, &ref), 0);
  // The mirror writes this field itself, so it tells which axis the copied values belong to.
  EXPECT_EQ(ref.axisAddr, 3);
  EXPECT_EQ(ref.axisPosCmd, 101.5);
  EXPECT_EQ(ref.axisPosFb, 101.25);
  EXPECT_EQ(ref.velocity, -3.5);
  EXPECT_EQ(ref.homing, 1);
  EXPECT_EQ(ref.homed, 1);
  EXPECT_EQ(ref.enabled, 1);
  // The reference's status is the echo status of the record.
  EXPECT_EQ(ref.status, 2);
  EXPECT_EQ(st.axisType, 2);
  EXPECT_EQ(st.units, 0.001);
  EXPECT_EQ(st.backlash, 0.02);
  EXPECT_EQ(st.ferrorHighMark, 0.5);
  EXPECT_EQ(st.inpos, 1);
  EXPECT_EQ(st.fault, 1);
  EXPECT_EQ(st.overrideLimits, 1);
  EXPECT_EQ(st.pipe_foconcentricitydiff, 0.125);
  EXPECT_EQ(st.drive_enable_status, 1);
  EXPECT_EQ(st.gantry_error_id, 17);
  EXPECT_EQ(st.gantryAxisJointError, 0.75);
  EXPECT_EQ(st.gantryAxisError, 4);
}

TEST_F(AxisMirror, AnAxisNumberOutsideTheNineRecordsWritesNothing) {
  // The records run from 0 to 8, so 9 is the first number past the end.
  for (int32_t addr : {9, -1, 100}) {
    orvex_Axis_Ref ref{};
    ref.orvexAddr = addr;
    // Marks that must survive. After a -1 the caller still holds its old values and can tell that
    // they are stale only by the return value.
    ref.axisAddr = 5;
    orvex_axis_stat st{};
    st.units = 7.0;
    EXPECT_EQ(orvexUpdateAxis(&st, &ref), -1) << addr;
    EXPECT_EQ(ref.axisAddr, 5);
    EXPECT_EQ(st.units, 7.0);
  }
}

struct ChannelMirror : CncSegment {};

TEST_F(ChannelMirror, AZeroedRecordGivesZerosAndAnEmptyFile) {
  orvex_Channel_Ref ch;
  // Starting from a pattern makes a field that the mirror forgets stand out, which a zeroed
  // structure would hide. The channel address has to be set again afterwards because the mirror
  // reads it.
  std::memset(&ch, 0x5A, sizeof ch);
  ch.orvexAddr = 2;
  for (auto& row : ch.errorMsg) row = {1, 2, 3};
  ASSERT_EQ(orvexUpdateChannel(&ch), 0);
  EXPECT_EQ(ch.channelAddr, 2);
  EXPECT_EQ(ch.trajMode, 0);
  EXPECT_EQ(ch.scale, 0.0);
  EXPECT_EQ(ch.dtg.w, 0.0);
  EXPECT_EQ(ch.analog_output[63], 0.0);
  EXPECT_EQ(ch.mode, 0);
  EXPECT_STREQ(ch.file, "");
  EXPECT_EQ(ch.ORVEX_Version[0], 0);
  EXPECT_EQ(ch.activeSettings[2], 0.0);
  EXPECT_FALSE(ch.allAxisEnable);
  EXPECT_EQ(ch.errorMsg[99].display, 3) << "the message rings are not the channel mirror's";
}

TEST_F(ChannelMirror, CopiesTrajectoryMotionAndTaskStatusByName) {
  set<double>(kTrajLinearUnits, 1.0);
  set<int32_t>(kTrajAxisMask, 0x1F);
  set<int32_t>(kTrajMode, ORVEX_TRAJ_MODE_TELEOP);
  set<uint8_t>(kTrajEnabled, 1);
  set<int32_t>(kTrajQueue, 12);  // not mirrored
  set<int32_t>(kTrajId, 333);
  set<uint8_t>(kTrajPaused, 1);
  set<double>(kTrajScale, 0.8);
  set<double>(kTrajSpindleScale, 0.9);
  // Poses are nine doubles in the order x, y, z, a, b, c, u, v, w, so z lies at 16, a at 24 and w
  // at 64.
  set<double>(kTrajPosition + 16, 12.5);  // z
  set<double>(kTrajPosCmd + 64, -1.5);    // w
  set<double>(kTrajMaxAcc, 4000.0);
  set<uint8_t>(kTrajProbing, 1);
  set<int32_t>(kTrajMotionType, 2);
  set<double>(kTrajDtg + 24, 0.25);  // a
  set<double>(kTrajCurrentVel, 55.0);
  set<int32_t>(kSynchDi + 4 * 5, 1);
  // Index 63 is the last of the 64 outputs, at byte 252. A copy that stopped short would miss it.
  set<int32_t>(kSynchDo + 4 * 63, 1);
  set<double>(kAnalogIn, 3.3);
  set<double>(kAnalogOut + 8 * 63, 9.9);
  set<int32_t>(kDebug, 7);
  set<int32_t>(kMcodePause, 1);
  set<double>(kFilterTime, 0.004);
  set<double>(kAccTime, 0.1);
  set<int32_t>(kAutoBreakPoint, 1);
  task(ORVEX_TASK_MODE_AUTO, ORVEX_TASK_STATE_ON, ORVEX_TASK_INTERP_READING);
  set<int32_t>(kTaskReadLine, 1234);
  setText(kTaskFile, "/home/korvel/part.nc");
  set<int32_t>(kG5xIndex, 2);
  set<double>(kRotationXy, 90.0);
  set<double>(kToolOffset + 16, 0.5);
  set<int32_t>(kActiveMCodes + 4 * 9, 8);
  set<double>(kActiveSettings + 16, 1200.0);
  std::memcpy(seg() + kCncVersion, "V2.10.07", 8);  // all eight bytes, no terminator
  set<uint8_t>(kAllAxisEnable, 1);

  orvex_Channel_Ref ch{};
  ch.orvexAddr = 1;
  ASSERT_EQ(orvexUpdateChannel(&ch), 0);
  EXPECT_EQ(ch.channelAddr, 1);
  EXPECT_EQ(ch.linearUnits, 1.0);
  EXPECT_EQ(ch.axis_mask, 0x1F);
  EXPECT_EQ(ch.trajMode, ORVEX_TRAJ_MODE_TELEOP);
  EXPECT_TRUE(ch.enabled);
  EXPECT_EQ(ch.id, 333);
  EXPECT_TRUE(ch.paused);
  EXPECT_EQ(ch.scale, 0.8);
  EXPECT_EQ(ch.spindle_scale, 0.9);
  EXPECT_EQ(ch.position.tran.z, 12.5);
  EXPECT_EQ(ch.pos_cmd.w, -1.5);
  EXPECT_EQ(ch.maxAcceleration, 4000.0);
  EXPECT_TRUE(ch.probing);
  EXPECT_EQ(ch.motion_type, 2);
  EXPECT_EQ(ch.dtg.a, 0.25);
  EXPECT_EQ(ch.current_vel, 55.0);
  EXPECT_EQ(ch.synch_di[5], 1);
  EXPECT_EQ(ch.synch_do[63], 1);
  EXPECT_EQ(ch.analog_input[0], 3.3);
  EXPECT_EQ(ch.analog_output[63], 9.9);
  EXPECT_EQ(ch.debug, 7);
  EXPECT_EQ(ch.mcode_pause, 1);
  EXPECT_EQ(ch.filterTime, 0.004);
  EXPECT_EQ(ch.acc_time, 0.1);
  EXPECT_EQ(ch.autoBreakPointFlag, 1);
  EXPECT_EQ(ch.mode, ORVEX_TASK_MODE_AUTO);
  EXPECT_EQ(ch.state, ORVEX_TASK_STATE_ON);
  EXPECT_EQ(ch.interpState, ORVEX_TASK_INTERP_READING);
  EXPECT_EQ(ch.readLine, 1234);
  EXPECT_STREQ(ch.file, "/home/korvel/part.nc");
  EXPECT_EQ(ch.g5x_index, 2);
  EXPECT_EQ(ch.rotation_xy, 90.0);
  EXPECT_EQ(ch.toolOffset.tran.z, 0.5);
  EXPECT_EQ(ch.activeMCodes[9], 8);
  EXPECT_EQ(ch.activeSettings[2], 1200.0);
  // Compared with an explicit length: the eight characters fill the field, and reading on to a
  // terminator would run past it.
  EXPECT_EQ(std::string(ch.ORVEX_Version, 8), "V2.10.07");
  EXPECT_TRUE(ch.allAxisEnable);
}

TEST_F(ChannelMirror, AFileNameWithoutTerminatorKeeps254Characters) {
  // All 255 bytes are taken by characters, so the mirror has to put the terminator in the last
  // place itself and drops one character.
  std::memset(seg() + kTaskFile, 'x', 255);
  orvex_Channel_Ref ch{};
  ASSERT_EQ(orvexUpdateChannel(&ch), 0);
  EXPECT_EQ(std::strlen(ch.file), 254u);

  // The same structure is used again, so the long name from before must be replaced and not merely
  // left in place.
  std::memset(seg() + kTaskFile, 0, 255);
  // The eight bytes copied are V1, a zero and the first five letters after it. What follows the
  // zero is left over from an older text and must come out as zeros.
  std::memcpy(seg() + kCncVersion, "V1\0garbage", 8);
  ASSERT_EQ(orvexUpdateChannel(&ch), 0);
  EXPECT_STREQ(ch.file, "");
  // The length is given on both sides because a comparison that ended at the first zero would not
  // see the bytes behind it.
  EXPECT_EQ(std::string(ch.ORVEX_Version, 8), std::string("V1\0\0\0\0\0\0", 8));
}

TEST(MirrorsUnattached, AnswerMinusOneAndWriteNothing) {
  ambrelplcCncData = nullptr;
  // Raised beforehand to show that a request which cannot be carried out is not used up.
  clearErrorMsg = true;
  orvex_Channel_Ref ch{};
  ch.errorMsg[3].error = 4;
  orvex_Axis_Ref ref{};
  ref.axisAddr = 6;
  orvex_axis_stat st{};
  EXPECT_EQ(orvexUpdateError(&ch), -1);
  EXPECT_EQ(ch.errorMsg[3].error, 4);
  EXPECT_TRUE(clearErrorMsg) << "kept for when the segment is there";
  EXPECT_EQ(orvexUpdateAxis(&st, &ref), -1);
  EXPECT_EQ(ref.axisAddr, 6);
  ch.orvexAddr = 3;
  EXPECT_EQ(orvexUpdateChannel(&ch), -1);
  // The address asked for was 3, so 0 shows that the mirror returned before it wrote its first
  // field.
  EXPECT_EQ(ch.channelAddr, 0);
  // The flag is global and would outlive this test. A later orvexUpdateError would then empty
  // rings that its own test had filled.
  clearErrorMsg = false;
}

}  // namespace
