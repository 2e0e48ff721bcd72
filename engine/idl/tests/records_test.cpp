// Encoding and decoding of the EngineService records (binary protocol).

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <type_traits>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>

#include "Engine_types.h"
#include "record_codec.h"

namespace {

using namespace EngineThrift::Interface;
using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TType;
using apache::thrift::transport::TMemoryBuffer;
using namespace thrift_testing;

// Enumeration-typed fields hold the enumeration's type; axis flags are signed 8-bit values.
static_assert(std::is_same_v<decltype(Th_EMC_TASK_STAT::mode), Th_EMC_TASK_MODE_ENUM::type>);
static_assert(std::is_same_v<decltype(Th_EMC_TASK_STAT::state), Th_EMC_TASK_STATE_ENUM::type>);
static_assert(std::is_same_v<decltype(Th_EMC_TASK_STAT::execState), Th_EMC_TASK_EXEC_ENUM::type>);
static_assert(std::is_same_v<decltype(Th_EMC_TASK_STAT::interpState), Th_EMC_TASK_INTERP_ENUM::type>);
static_assert(std::is_same_v<decltype(Th_EMC_TRAJ_STAT::mode), Th_EMC_TRAJ_MODE_ENUM::type>);
static_assert(std::is_same_v<decltype(Th_EMC_AXIS_STAT::axisType), int8_t>);
static_assert(std::is_same_v<decltype(Th_EMC_AXIS_STAT::overrideLimits), int8_t>);

// ---------------------------------------------------------------------------------------------
// Sizes: every field is always written, so only strings change a record's encoded size.

template <class R>
size_t default_size() { return encode(R()).size(); }

// A field header takes 3 bytes (type and id) and a record ends with 1 stop byte. Th_PmCartesian is
// thus 3 * (3 + 8) + 1 = 34, and Th_EmcPose is (3 + 34) + 6 * (3 + 8) + 1 = 104. A nested record
// counts with its own stop byte, so a field added to an inner record also changes the size of each
// record around it: Th_EMC_STAT is (3 + 787) + (3 + 5524) + 1 = 6318.
TEST(EngineRecords, DefaultRecordsEncodeToTheirFixedSizes) {
  struct Case { const char* record; size_t actual; size_t expected; };
  const Case cases[] = {
      {"Th_EMC_STAT", default_size<Th_EMC_STAT>(), 6318},
      {"Th_EMC_TASK_STAT", default_size<Th_EMC_TASK_STAT>(), 787},
      {"Th_EMC_MOTION_STAT", default_size<Th_EMC_MOTION_STAT>(), 5524},
      {"Th_EMC_TRAJ_STAT", default_size<Th_EMC_TRAJ_STAT>(), 789},
      {"Th_EMC_AXIS_STAT_ALL", default_size<Th_EMC_AXIS_STAT_ALL>(), 2323},
      {"Th_EMC_AXIS_STAT", default_size<Th_EMC_AXIS_STAT>(), 255},
      {"Th_EMC_SPINDLE_STAT", default_size<Th_EMC_SPINDLE_STAT>(), 54},
      {"Th_PmCartesian", default_size<Th_PmCartesian>(), 34},
      {"Th_EmcPose", default_size<Th_EmcPose>(), 104},
      {"Th_errorMessage", default_size<Th_errorMessage>(), 22},
      {"ST_activeGCodes", default_size<ST_activeGCodes>(), 113},
      {"ST_activeMCodes", default_size<ST_activeMCodes>(), 71},
      {"ST_activeSettings", default_size<ST_activeSettings>(), 34},
      {"ST_synch_dis", default_size<ST_synch_dis>(), 449},
      {"ST_synch_dos", default_size<ST_synch_dos>(), 449},
      {"ST_analog_inputs", default_size<ST_analog_inputs>(), 705},
      {"ST_analog_outputs", default_size<ST_analog_outputs>(), 705},
  };
  // The record's name is printed with a mismatch, since the loop reports the same source line for
  // each case.
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.record;
}

// An empty string is already sent with its 4-byte length, which the default size includes, so
// filling it adds just its bytes.
TEST(EngineRecords, StringsAddTheirLengthAndNothingElse) {
  Th_EMC_STAT status;
  status.task.file = std::string(255, 'f');  // the longest program path the controller holds travels whole
  status.task.command = "G0 X1";
  status.task.CNC_Version = "2.9.1";
  status.motion.traj.position.tran.x = 1e300;  // values never change the size of a number
  status.motion.axis.axis9.axisType = -1;
  EXPECT_EQ(encode(status).size(), 6318u + 255 + 5 + 5);

  Th_errorMessage message;
  message.__set_error_string("joint 0 following error");
  // The length counts bytes, not characters: this is one character in UTF-8 but adds 2, for 22 +
  // 23 + 2 = 47 in all.
  message.__set_operator_display_string("\xc3\xa4");
  EXPECT_EQ(encode(message).size(), 22u + 23 + 2);

  Th_EMC_STAT back;
  decode_into(back, encode(status));
  EXPECT_EQ(back.task.file, status.task.file);
  // Decoding raised the flags in the copy while the original, filled by plain assignment, has
  // none, so this equality also requires that comparison ignore the flags.
  EXPECT_EQ(back, status);
}

// Flags tell what a read received, not what a write will send. Code that fills a record through
// its setters therefore cannot use the flags to learn which fields it has set.
TEST(EngineRecords, WriteSendsEveryFieldWhateverItsFlagAndSetterLeavesTheFlag) {
  Th_PmCartesian point;
  point.__set_x(2.5);
  EXPECT_FALSE(point.__isset.x);
  EXPECT_EQ(point.x, 2.5);
  // x, y and z go out as doubles 1, 2, 3 with their field headers, then the stop byte.
  EXPECT_EQ(encode(point), Wire().dbl(1, 2.5).dbl(2, 0).dbl(3, 0).stop().bytes());

  // The same holds for a field that is itself a record.
  Th_EMC_STAT status;
  status.__set_task(Th_EMC_TASK_STAT());
  EXPECT_FALSE(status.__isset.task);
}

// ---------------------------------------------------------------------------------------------
// Decoding

template <class R>
void expect_all_flags(const R& record, int fields, const char* name) {
  EXPECT_EQ(raised_flags(record, fields), fields) << name;
}

// The pose's own flag for tran says only that the nested record arrived, so the three coordinates
// inside it are counted separately.
void expect_pose_flags(const Th_EmcPose& pose, const char* name) {
  expect_all_flags(pose, 7, name);
  expect_all_flags(pose.tran, 3, name);
}

// Checks the tree level by level, because a count covers just the direct fields of one record. The
// counts passed here must follow the interface: a new field in a record changes both its count and
// its encoded size in the test above.
TEST(EngineRecords, DecodingDefaultBytesSetsEveryFlagOfTheTree) {
  const std::string bytes = encode(Th_EMC_STAT());
  Th_EMC_STAT untouched;
  // Starting from lowered flags shows that the raised ones below come from decoding, not from
  // construction.
  EXPECT_EQ(raised_flags(untouched, 2), 0);
  EXPECT_EQ(raised_flags(untouched.motion.axis.axis5, 33), 0);

  auto status = std::make_unique<Th_EMC_STAT>();
  decode_into(*status, bytes);
  // Default bytes decode to default values, so here the flags are the only trace that anything was
  // received.
  EXPECT_EQ(*status, Th_EMC_STAT());

  expect_all_flags(*status, 2, "Th_EMC_STAT");
  const Th_EMC_TASK_STAT& task = status->task;
  expect_all_flags(task, 44, "Th_EMC_TASK_STAT");
  expect_pose_flags(task.g5x_offset, "g5x_offset");
  expect_pose_flags(task.g92_offset, "g92_offset");
  expect_pose_flags(task.toolOffset, "toolOffset");
  expect_all_flags(task.activeGCodes, 16, "ST_activeGCodes");
  expect_all_flags(task.activeMCodes, 10, "ST_activeMCodes");
  expect_all_flags(task.activeSettings, 3, "ST_activeSettings");
  const Th_EMC_MOTION_STAT& motion = status->motion;
  expect_all_flags(motion, 11, "Th_EMC_MOTION_STAT");
  expect_all_flags(motion.traj, 38, "Th_EMC_TRAJ_STAT");
  for (const Th_EmcPose* pose : {&motion.traj.position, &motion.traj.actualPosition, &motion.traj.probedPosition,
                                 &motion.traj.dtg, &motion.traj.pos_cmd})
    expect_pose_flags(*pose, "traj pose");
  expect_all_flags(motion.axis, 9, "Th_EMC_AXIS_STAT_ALL");
  for (const Th_EMC_AXIS_STAT* axis : {&motion.axis.axis1, &motion.axis.axis2, &motion.axis.axis3,
                                       &motion.axis.axis4, &motion.axis.axis5, &motion.axis.axis6,
                                       &motion.axis.axis7, &motion.axis.axis8, &motion.axis.axis9})
    expect_all_flags(*axis, 33, "Th_EMC_AXIS_STAT");
  expect_all_flags(motion.spindle, 7, "Th_EMC_SPINDLE_STAT");
  expect_all_flags(motion.synch_dis, 64, "ST_synch_dis");
  expect_all_flags(motion.synch_dos, 64, "ST_synch_dos");
  expect_all_flags(motion.analog_inputs, 64, "ST_analog_inputs");
  expect_all_flags(motion.analog_outputs, 64, "ST_analog_outputs");

  // A lone stop byte is a complete, empty record: reading it succeeds, raises no flag and leaves
  // the defaults. A sender that omits fields is therefore not reported as an error, and a reader
  // that cares has to look at the flags.
  Th_EMC_STAT nothing;
  decode_into(nothing, Wire().stop().bytes());
  EXPECT_EQ(raised_flags(nothing, 2), 0);
  EXPECT_EQ(nothing, Th_EMC_STAT());
}

TEST(EngineRecords, UnknownIdsAndOtherWireTypesAreSkipped) {
  // Th_EMC_STAT: an unknown id 3 holding a whole record, then task sent as an i32, then motion.
  {
    auto status = std::make_unique<Th_EMC_STAT>();
    // The unknown record reuses ids 1 and 2 inside and has its own stop byte. Skipping must
    // consume all of it; otherwise the inner stop would end the outer read before motion is
    // reached.
    decode_into(*status, Wire().record(3).i32(1, 5).str(2, "x").stop()
                             .i32(1, 77)
                             .record(2).i32(8, 42).stop()
                             .stop().bytes());
    // A known id with the wrong wire type is treated like an unknown id: its 4 bytes are passed
    // over and task stays as it was.
    EXPECT_FALSE(status->__isset.task);
    EXPECT_TRUE(status->__isset.motion);
    EXPECT_EQ(status->motion.debug, 42);
    // Only debug (id 8) was sent inside motion, so just one of its 11 flags is up.
    EXPECT_EQ(raised_flags(status->motion, 11), 1);
    EXPECT_EQ(raised_flags(status->task, 44), 0);
  }
  // Th_EmcPose: field 8 and b (id 3) as an i32 are skipped; b keeps its value and flag.
  {
    auto pose = std::make_unique<Th_EmcPose>();
    // A value set beforehand makes the skip visible: had the i32 been taken, or the field reset, b
    // would no longer be 1.5. It also shows that reading into a used record keeps old values for
    // fields that do not arrive.
    pose->b = 1.5;
    decode_into(*pose, Wire().dbl(8, 9.0).i32(3, 4).dbl(2, -0.5).stop().bytes());
    EXPECT_EQ(pose->b, 1.5);
    EXPECT_FALSE(pose->__isset.b);
    EXPECT_EQ(pose->a, -0.5);
    EXPECT_EQ(raised_flags(*pose, 7), 1);
  }
  // ST_synch_dis: id 65, and id 64 as a double; field 64 keeps what it had.
  {
    auto inputs = std::make_unique<ST_synch_dis>();
    inputs->synch_di64 = 3;
    // The valid field comes last, so it is only reached if both skips consumed exactly the right
    // number of bytes, 4 for the i32 and 8 for the double.
    decode_into(*inputs, Wire().i32(65, 1).dbl(64, 2.0).i32(1, 11).stop().bytes());
    EXPECT_EQ(inputs->synch_di64, 3);
    EXPECT_FALSE(inputs->__isset.synch_di64);
    EXPECT_EQ(inputs->synch_di1, 11);
    EXPECT_EQ(raised_flags(*inputs, 64), 1);
  }
  // ST_analog_inputs: only field 33 arrives; copy and swap carry that one flag.
  {
    auto analog = std::make_unique<ST_analog_inputs>();
    decode_into(*analog, Wire().dbl(33, 0.25).stop().bytes());
    EXPECT_TRUE(analog->__isset.analog_input33);
    EXPECT_EQ(raised_flags(*analog, 64), 1);
    ST_analog_inputs copy(*analog);
    EXPECT_TRUE(copy.__isset.analog_input33);
    EXPECT_EQ(copy.analog_input33, 0.25);
    ST_analog_inputs other;
    // Flags are exchanged in both directions, so copy ends up with the lowered flag of the fresh
    // record.
    swap(other, copy);
    EXPECT_TRUE(other.__isset.analog_input33);
    EXPECT_FALSE(copy.__isset.analog_input33);
  }
  // Fields in any order; a field sent twice keeps the later value.
  {
    Th_PmCartesian point;
    // z arrives before x and again after it; each arrival simply assigns, so 4.0 replaces 3.0. y
    // is never sent.
    decode_into(point, Wire().dbl(3, 3.0).dbl(1, 1.0).dbl(3, 4.0).stop().bytes());
    EXPECT_EQ(point.x, 1.0);
    EXPECT_EQ(point.z, 4.0);
  }
}

// The reader casts the received integer to the enumeration without a range check. Values with no
// name, such as 6 for execState or 99, are kept, so code that switches on these fields must cope
// with them.
TEST(EngineRecords, EnumerationAndByteFieldsKeepTheValuesAsSent) {
  for (int32_t sent : {0, 6, 7, 99, -1}) {
    Th_EMC_TASK_STAT task;
    decode_into(task, Wire().i32(3, sent).i32(1, sent).stop().bytes());
    EXPECT_EQ(static_cast<int32_t>(task.execState), sent);
    EXPECT_EQ(static_cast<int32_t>(task.mode), sent);
  }
  Th_EMC_TRAJ_STAT traj;
  decode_into(traj, Wire().i32(6, 4).stop().bytes());
  EXPECT_EQ(static_cast<int32_t>(traj.mode), 4);

  // An unsigned controller flag of 200 arrives as a signed byte.
  Th_EMC_AXIS_STAT axis;
  // 200 does not fit a signed byte and becomes 200 - 256 = -56. A reader should test such a flag
  // against zero, not for being positive.
  decode_into(axis, Wire().byte(13, static_cast<int8_t>(200)).byte(1, 1).stop().bytes());
  EXPECT_EQ(axis.inpos, -56);
  EXPECT_EQ(axis.axisType, 1);
}

// A read that throws does not roll back. Whoever catches the exception holds a record that mixes
// new and old values, and the flags tell which fields were completed.
TEST(EngineRecords, FailedReadKeepsTheFieldsTakenSoFar) {
  std::string bytes = Wire().dbl(1, 7.0).dbl(2, 8.0).stop().bytes();
  // The full encoding is 11 + 11 + 1 = 23 bytes. The 18 left hold all of x, the 3-byte header of y
  // and 4 of the 8 bytes of its value.
  bytes.resize(bytes.size() - 5);  // cut inside the value of y
  Th_PmCartesian point;
  auto buffer = std::make_shared<TMemoryBuffer>(reinterpret_cast<uint8_t*>(&bytes[0]),
                                                static_cast<uint32_t>(bytes.size()), TMemoryBuffer::COPY);
  TBinaryProtocol protocol(buffer);
  // Running out of bytes is reported by the transport, so the exception is a TTransportException
  // and not a protocol one.
  EXPECT_THROW(point.read(&protocol), apache::thrift::transport::TTransportException);
  EXPECT_EQ(point.x, 7.0);
  EXPECT_TRUE(point.__isset.x);
  EXPECT_FALSE(point.__isset.y);
}

// ---------------------------------------------------------------------------------------------
// Printing

TEST(EngineRecords, EnumerationsPrintTheirNameOrTheNumber) {
  struct Case { int value; const char* text; };
  // 6 and 0 have no name in this enumeration, so they print as plain numbers; 6 is a gap between
  // named values.
  const Case exec_cases[] = {{7, "Th_EMC_TASK_EXEC_WAITING_FOR_MOTION_AND_IO"}, {6, "6"}, {0, "0"},
                             {10, "Th_EMC_TASK_EXEC_WAITING_FOR_SPINDLE_ORIENTED"}};
  for (const Case& c : exec_cases)
    EXPECT_EQ(printed(static_cast<Th_EMC_TASK_EXEC_ENUM::type>(c.value)), c.text);
  EXPECT_EQ(printed(Th_EMC_TASK_MODE_ENUM::Th_EMC_TASK_MODE_MDI), "Th_EMC_TASK_MODE_MDI");
  EXPECT_EQ(printed(Th_EMC_TASK_STATE_ENUM::Th_EMC_TASK_STATE_ESTOP_RESET), "Th_EMC_TASK_STATE_ESTOP_RESET");
  EXPECT_EQ(printed(Th_EMC_TASK_INTERP_ENUM::Th_EMC_TASK_INTERP_WAITING), "Th_EMC_TASK_INTERP_WAITING");
  EXPECT_EQ(printed(Th_EMC_TRAJ_MODE_ENUM::Th_EMC_TRAJ_MODE_TELEOP), "Th_EMC_TRAJ_MODE_TELEOP");
  EXPECT_EQ(printed(static_cast<Th_EMC_TRAJ_MODE_ENUM::type>(4)), "4");

  // The name tables must grow with their enumerations; a value added to the interface changes the
  // matching count here.
  EXPECT_EQ(_Th_EMC_TASK_MODE_ENUM_VALUES_TO_NAMES.size(), 3u);
  EXPECT_EQ(_Th_EMC_TASK_STATE_ENUM_VALUES_TO_NAMES.size(), 5u);
  EXPECT_EQ(_Th_EMC_TASK_EXEC_ENUM_VALUES_TO_NAMES.size(), 9u);
  EXPECT_EQ(_Th_EMC_TASK_INTERP_ENUM_VALUES_TO_NAMES.size(), 4u);
  EXPECT_EQ(_Th_EMC_TRAJ_MODE_ENUM_VALUES_TO_NAMES.size(), 3u);
}

// Doubles print with up to 17 significant digits, enough to get the same double back from the
// text. This is why 0.1 appears as 0.10000000000000001 while 1.0, which is exact, appears as 1.
TEST(EngineRecords, RecordsPrintNameAndFieldsInIdOrder) {
  Th_EmcPose pose;
  pose.tran.x = 0.1;
  pose.tran.y = 1.0;
  pose.tran.z = -2.5;
  pose.w = 1e-7;
  EXPECT_EQ(printed(pose),
            "Th_EmcPose(tran=Th_PmCartesian(x=0.10000000000000001, y=1, z=-2.5), a=0, b=0, c=0, u=0, v=0, "
            "w=9.9999999999999995e-08)");

  // Strings print without quotes or escapes, and an empty one leaves nothing after its equals
  // sign.
  Th_errorMessage message;
  message.error_string = "limit reached";
  EXPECT_EQ(printed(message),
            "Th_errorMessage(error_string=limit reached, operator_text_string=, operator_display_string=)");

  ST_activeMCodes mcodes;
  mcodes.activeMCode10 = -3;
  const std::string text = printed(mcodes);
  // rfind with start position 0 can match only at the very beginning, which makes it a prefix
  // test.
  EXPECT_EQ(text.rfind("ST_activeMCodes(activeMCode1=0, activeMCode2=0, ", 0), 0u) << text;
  // The expected ending is 19 characters long; the number must change with the text.
  EXPECT_EQ(text.substr(text.size() - 19), ", activeMCode10=-3)");

  Th_EMC_TASK_STAT task;
  task.execState = static_cast<Th_EMC_TASK_EXEC_ENUM::type>(6);
  task.mode = Th_EMC_TASK_MODE_ENUM::Th_EMC_TASK_MODE_AUTO;
  // state is left at its default of 0, which has no name and so prints as a number beside the
  // named mode.
  EXPECT_EQ(printed(task).rfind("Th_EMC_TASK_STAT(mode=Th_EMC_TASK_MODE_AUTO, state=0, execState=6, ", 0), 0u);

  const std::string status = printed(Th_EMC_STAT());
  EXPECT_EQ(status.rfind("Th_EMC_STAT(task=Th_EMC_TASK_STAT(", 0), 0u);
  EXPECT_NE(status.find(", motion=Th_EMC_MOTION_STAT(traj=Th_EMC_TRAJ_STAT("), std::string::npos);
  // The first parenthesis closes the analog outputs; the final two close the motion record and
  // then the whole status.
  EXPECT_NE(status.find("analog_output64=0), debug=0, lookbackend=0, regression_resume=0, autoBreakPointFlag=0))"),
            std::string::npos);
}

}  // namespace
