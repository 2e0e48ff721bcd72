// The engine's NML client against a task controller played in this process: a peer that is the
// master of the three buffers of a key copy of sim/tasksim.nml (message images), with its status
// message written first.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/shcom.hh"
#include "nml.hh"
#include "nml_oi.hh"
#include "nml_test_file.h"
#include "rcs_print.hh"

#ifndef ENGINE_TASKSIM_NML
#error "ENGINE_TASKSIM_NML must name the NML file of the task controller stand-in"
#endif

namespace {

// The task controller's side of the buffers.
struct Peer {
  // Opens the three buffers as the process "tasksim" and, unless told otherwise, leaves a first
  // status behind. The client creates no buffer of its own, so a peer has to exist before the
  // client can open any channel.
  explicit Peer(const char* file, bool publishNow = true)
      : command(new NML(emcFormat, "emcCommand", "tasksim", file, 0, 1)),
        status(new NML(emcFormat, "emcStatus", "tasksim", file, 0, 1)),
        error(new NML(nmlErrorFormat, "emcError", "tasksim", file, 0, 1)),
        stat(std::make_unique<EMC_STAT>()) {
    // Free mode is the starting point of the tests: a jog is then an axis command and a jog stop
    // an axis abort. Tests that want teleoperation change this field in `stat` and publish again.
    stat->motion.traj.mode = EMC_TRAJ_MODE_FREE;
    stat->motion.traj.linearUnits = 1.0;
    // With false the status buffer exists but holds no message. Two tests use that state to see
    // what the client does when its command channel opens and its status channel does not.
    if (publishNow) publish();
  }
  // Looks at all three channels, since the constructor itself reports no failure of opening.
  // `connect` asserts it before it builds the client.
  bool valid() const { return command->valid() && status->valid() && error->valid(); }
  // Writes the whole of `stat`, so a changed field reaches the buffer only with the next call. The
  // client sees it once it refreshes: `updateStatus` and `refreshStatus` do so, and so do its jog
  // starts and stops.
  void publish() { ASSERT_EQ(0, status->write(*stat)); }
  // The next command as it lies in the buffer; empty when none arrived.
  std::vector<unsigned char> next() {
    // A read hands out each message once: a second call without a new command gives an empty
    // vector, which is how the tests prove that exactly one command was sent. An error of the read
    // (a negative type) gives an empty vector too, so it looks the same as no command.
    NMLTYPE t = command->read();
    if (t <= 0) return {};
    const unsigned char* m = reinterpret_cast<const unsigned char*>(command->get_address());
    // A copy, since the message lies in memory of the channel that the next read writes over. Its
    // length is the size the message states about itself, header included, so tests can compare it
    // with the size in a builder's row.
    return std::vector<unsigned char>(m, m + command->get_address()->size);
  }
  template <class M>
  void post(M& m) {
    // The error buffer queues: tests post two messages in a row and the client takes them one at a
    // time in that order. A failed write ends only this function; the calling test goes on with
    // the failure recorded.
    ASSERT_EQ(0, error->write(m));
  }

  std::unique_ptr<NML> command, status, error;
  // The peer's own master copy of the status. It stays between publishes, so a test changes one
  // field and the others keep what they held.
  std::unique_ptr<EMC_STAT> stat;
};

// Gives each test its own NML file and leaves it to the test when peer and client come up. Tests
// about missing buffers or a missing first status build the two by hand; the others call
// `connect`.
class Client : public ::testing::Test {
 protected:
  // Silences the library for the whole suite. `tryNml` and some tests change this process-wide
  // destination, hence `TearDown` sets it again after each test.
  static void SetUpTestSuite() { set_rcs_print_destination(RCS_PRINT_TO_NULL); }
  void SetUp() override { file = std::make_unique<NmlTestFile>(NmlTestFile::copyOf(ENGINE_TASKSIM_NML, "shcom")); }
  // Peer up, client connected.
  void connect() {
    // The order matters: the peer creates the buffers and writes the first status, and only then
    // can the client open all its channels. The other way round `tryNml` would use up its time and
    // answer -1.
    peer = std::make_unique<Peer>(file->path());
    ASSERT_TRUE(peer->valid());
    client = std::make_unique<EmcClient>(file->path());
    ASSERT_EQ(0, client->tryNml(1.0, 0.125));
  }
  void TearDown() override {
    // The client goes first, as it is only joined to buffers whose master is the peer. The NML
    // file outlives both and goes with the fixture.
    client.reset();
    peer.reset();
    set_rcs_print_destination(RCS_PRINT_TO_NULL);
  }

  std::unique_ptr<NmlTestFile> file;
  std::unique_ptr<Peer> peer;
  std::unique_ptr<EmcClient> client;
};

// ---------------------------------------------------------------------------------------------
// Channels

TEST_F(Client, TryNmlWithoutBuffersGivesUpOnTheFirstPhase) {
  // No peer is made here, so no buffer exists to join. The tests below it rely on the same rule: a
  // client alone gets no channel.
  client = std::make_unique<EmcClient>(file->path());
  // A value that differs from the one expected below, so that the check of the destination after
  // `tryNml` shows a change made by the call and not the setting from before.
  set_rcs_print_destination(RCS_PRINT_TO_STDERR);
  EXPECT_EQ(-1, client->tryNml(0.5, 0.125));
  // The time divided by the pause gives the attempts: 0.5 / 0.125 = 4. The error channel is a
  // second phase that is not begun when the first one fails, hence 0 attempts there.
  EXPECT_EQ(4, client->lastAttempts().task);
  EXPECT_EQ(0, client->lastAttempts().error);
  EXPECT_EQ(RCS_PRINT_TO_STDOUT, get_rcs_print_destination());
  EXPECT_EQ(0, client->checkStatus());
  EmcClient::Channels ch = client->channels();
  EXPECT_EQ(nullptr, ch.command);
  EXPECT_EQ(nullptr, ch.status);
  EXPECT_EQ(nullptr, ch.error);
  EXPECT_EQ(0, file->segmentsLeft()) << "a client creates no buffer";
  // Without channels each call answers -1 and must not touch a null channel: the status and error
  // updates as well as a command, even an emergency stop.
  EXPECT_EQ(-1, client->updateStatus());
  EXPECT_EQ(-1, client->updateError());
  EXPECT_EQ(-1, client->sendEstop()) << "no command channel";
}

TEST_F(Client, StatusChannelWaitsForTheFirstStatusMessage) {
  peer = std::make_unique<Peer>(file->path(), false);
  client = std::make_unique<EmcClient>(file->path());
  // The command channel opened during this failed try is kept, as the next checks show; only the
  // missing first status makes the whole answer -1.
  EXPECT_EQ(-1, client->tryNml(0.25, 0.125));
  EmcClient::Channels before = client->channels();
  EXPECT_NE(nullptr, before.command);
  EXPECT_EQ(nullptr, before.status);
  EXPECT_EQ(0, client->checkStatus());

  peer->publish();
  // One call is enough once a status lies in the buffer. It completes what is missing and leaves
  // the open command channel in place, so the pointer taken before is still the right one.
  EXPECT_EQ(0, client->emcTaskNmlGet());
  EmcClient::Channels after = client->channels();
  EXPECT_EQ(before.command, after.command) << "only the status channel is created";
  EXPECT_NE(nullptr, after.status);
  EXPECT_EQ(1, client->checkStatus());
}

TEST_F(Client, TryNmlOpensEverythingAndThenAnswersAtOnce) {
  connect();
  EXPECT_EQ(1, client->lastAttempts().task);
  EXPECT_EQ(1, client->lastAttempts().error);
  EmcClient::Channels ch = client->channels();
  // With all channels open the generous 10 s are not used: one attempt is counted and the channel
  // pointers stay the same. A second call therefore does not reopen anything under a caller that
  // already works with the client.
  EXPECT_EQ(0, client->tryNml(10.0, 1.0));
  EXPECT_EQ(1, client->lastAttempts().task);
  EXPECT_EQ(ch.command, client->channels().command);
  EXPECT_EQ(ch.error, client->channels().error);
}

TEST_F(Client, DebugBitLeavesTheLibraryPrintingAlone) {
  // The process id in the name keeps test processes that run side by side from writing the same
  // file. The file can go right after `iniLoad`, which has taken its values by then.
  std::string ini = std::string("/tmp/shcom_debug_") + std::to_string(getpid()) + ".ini";
  std::ofstream(ini) << "[EMC]\nDEBUG = 0x40\nNML_FILE = " << file->path() << "\n";
  // A path that does not exist, so that the success at the end can only come from the NML_FILE
  // entry of the INI file, which takes the place of the constructor's path.
  client = std::make_unique<EmcClient>("/nonexistent.nml");
  ASSERT_EQ(0, client->iniLoad(ini.c_str()));
  std::remove(ini.c_str());
  set_rcs_print_destination(RCS_PRINT_TO_STDERR);
  // The peer is not up yet, so the single attempt (0.125 / 0.125 = 1) fails. What counts is the
  // destination after it: with this DEBUG value it stays on stderr, where the test without an INI
  // file finds it moved to stdout.
  EXPECT_EQ(-1, client->tryNml(0.125, 0.125));
  EXPECT_EQ(RCS_PRINT_TO_STDERR, get_rcs_print_destination());

  peer = std::make_unique<Peer>(file->path());  // channels of the INI file's NML file
  EXPECT_EQ(0, client->tryNml(0.125, 0.125));
}

TEST_F(Client, UpdateStatusRefreshesTheRecordInPlace) {
  connect();
  // The callback runs inside `refreshStatus`, so plain local variables can carry out what it saw.
  // Here only the fact that a record was passed is kept; the later callbacks copy the value they
  // need.
  const EMC_STAT* seen = nullptr;
  EXPECT_EQ(0, client->refreshStatus([&](const EMC_STAT* s) { seen = s; }));
  ASSERT_NE(nullptr, seen);
  peer->stat->task.heartbeat = 41;
  peer->publish();
  uint32_t beat = 0;
  EXPECT_EQ(0, client->refreshStatus([&](const EMC_STAT* s) { beat = s->task.heartbeat; }));
  EXPECT_EQ(41u, beat);
  // A status that was already read is no error: the answer is 0 and the record still holds
  // heartbeat 41, as the next refresh confirms.
  EXPECT_EQ(0, client->updateStatus()) << "nothing new: the record keeps the last status";
  EXPECT_EQ(0, client->refreshStatus([&](const EMC_STAT* s) { beat = s->task.heartbeat; }));
  EXPECT_EQ(41u, beat);

  EMC_NULL other;  // another message in the status buffer
  // The write itself succeeds, since the buffer takes messages of other types as well. It is the
  // client that must tell by the type that this is no status and answer -1.
  ASSERT_EQ(0, peer->status->write(other));
  EXPECT_EQ(-1, client->updateStatus());
}

// ---------------------------------------------------------------------------------------------
// Operator messages

TEST_F(Client, UpdateErrorTakesOneMessageIntoTheBufferOfItsKind) {
  connect();
  struct Case {
    NMLTYPE type;
    std::string text;
  };
  // Types 1 to 3 are the library's own messages and 11 to 13 the EMC ones. Both families share
  // three buffers: 1 and 11 go to the error string, 2 and 12 to the text, 3 and 13 to the display.
  const Case cases[] = {{1, "nml error"}, {2, "nml text"},     {3, "nml display"},
                        {11, "operator error"}, {12, "operator text"}, {13, "operator display"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The state before the message, against which the two buffers of the other kinds are compared
    // afterwards. `operatorMessages` only looks; it does not empty the buffers as
    // `takeOperatorMessages` does, so texts pile up from case to case.
    EmcOperatorMessages before = client->operatorMessages();
    switch (c.type) {
      case 1: { NML_ERROR m; std::strcpy(m.error, c.text.c_str()); peer->post(m); break; }
      case 2: { NML_TEXT m; std::strcpy(m.text, c.text.c_str()); peer->post(m); break; }
      case 3: { NML_DISPLAY m; std::strcpy(m.display, c.text.c_str()); peer->post(m); break; }
      case 11: { EMC_OPERATOR_ERROR m; std::strcpy(m.error, c.text.c_str()); peer->post(m); break; }
      case 12: { EMC_OPERATOR_TEXT m; std::strcpy(m.text, c.text.c_str()); peer->post(m); break; }
      case 13: { EMC_OPERATOR_DISPLAY m; std::strcpy(m.display, c.text.c_str()); peer->post(m); break; }
    }
    EXPECT_EQ(0, client->updateError());
    EmcOperatorMessages after = client->operatorMessages();
    bool isError = c.type == 1 || c.type == 11, isText = c.type == 2 || c.type == 12;
    bool isDisplay = !isError && !isText;
    // Exactly one of the three flags is true per case. For type 12, for example, the text must be
    // "operator text" while the error string must still be what type 11 left, "operator error".
    EXPECT_EQ(isError ? c.text : before.error_string, after.error_string);
    EXPECT_EQ(isText ? c.text : before.operator_text_string, after.operator_text_string);
    EXPECT_EQ(isDisplay ? c.text : before.operator_display_string, after.operator_display_string);
  }
  // An empty queue answers 0 and leaves the buffers alone, so a caller cannot tell from the answer
  // whether a message came.
  EXPECT_EQ(0, client->updateError()) << "nothing pending";
  EXPECT_EQ("operator text", client->operatorMessages().operator_text_string);

  EMC_NULL five;
  // A bare message whose type is set by hand to a number that is none of the six kinds. It is
  // reported in two ways: -1 as the answer and a line with the number in the error string.
  five.type = 5;
  peer->post(five);
  EXPECT_EQ(-1, client->updateError());
  EXPECT_EQ("unrecognized error 5", client->operatorMessages().error_string);
}

TEST_F(Client, FullTextsArriveWithoutTheirLastCharacter) {
  connect();
  // Both fields are filled to the last byte, so the client must not look for a terminator beyond
  // them. It gives up the last character for one of its own: 255 become 254 here, 256 become 255
  // for the library's message.
  EMC_OPERATOR_TEXT ours;  // 255 characters, no terminator
  std::memset(ours.text, 'o', sizeof ours.text);
  peer->post(ours);
  NML_DISPLAY libraries;  // 256 characters, no terminator
  std::memset(libraries.display, 'l', sizeof libraries.display);
  peer->post(libraries);
  EXPECT_EQ(0, client->updateError());
  EXPECT_EQ(0, client->updateError());
  EmcOperatorMessages m = client->operatorMessages();
  EXPECT_EQ(std::string(254, 'o'), m.operator_text_string);
  EXPECT_EQ(std::string(255, 'l'), m.operator_display_string);

  // The buffer for texts still holds 254 characters at this point. If the client copied the five
  // new characters without ending the string, the rest of the old text would show behind them.
  EMC_OPERATOR_TEXT shorter;  // a shorter text leaves nothing of the longer one behind
  std::strcpy(shorter.text, "short");
  peer->post(shorter);
  EXPECT_EQ(0, client->updateError());
  EXPECT_EQ("short", client->operatorMessages().operator_text_string);
}

TEST_F(Client, OperatorMessagesAreHandedOutOnce) {
  connect();
  EMC_OPERATOR_ERROR first;
  std::strcpy(first.error, "first");
  EMC_OPERATOR_DISPLAY second;
  std::strcpy(second.display, "second");
  peer->post(first);
  peer->post(second);
  // No `updateError` comes before it: `takeOperatorMessages` fetches one pending message itself,
  // hands out what the buffers hold and empties them. With two messages queued it therefore takes
  // two calls, and the third finds nothing.
  EmcOperatorMessages m = client->takeOperatorMessages();
  EXPECT_EQ("first", m.error_string);
  EXPECT_EQ("", m.operator_display_string) << "one message per call";
  m = client->takeOperatorMessages();
  EXPECT_EQ("", m.error_string);
  EXPECT_EQ("second", m.operator_display_string);
  m = client->takeOperatorMessages();
  EXPECT_EQ("", m.error_string + m.operator_text_string + m.operator_display_string);
}

// ---------------------------------------------------------------------------------------------
// Builders: every one sends its message with the fields of its row and nothing else.

struct Field {
  // Offsets count from the start of the 32-bit image, where the body begins at 12. The message in
  // memory has a header of another size, so each reader below shifts the offset before it looks
  // into the received bytes.
  size_t off;  // in the 32-bit image
  std::vector<unsigned char> bytes;
};
// The type of `v` decides how many bytes are compared, so a plain literal of the wrong type would
// check the wrong width. The helpers below fix the type: 4 bytes for an int, 8 for a double, 1 for
// a flag.
template <class T>
Field value(size_t off, T v) {
  std::vector<unsigned char> b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return {off, b};
}
Field i32(size_t off, int32_t v) { return value(off, v); }
Field f64(size_t off, double v) { return value(off, v); }
Field b8(size_t off, bool v) { return value(off, static_cast<uint8_t>(v)); }
Field txt(size_t off, const std::string& s) { return {off, std::vector<unsigned char>(s.begin(), s.end() + 1)}; }
// One row of the table: a call and everything its message must hold. Bytes that no field names are
// expected to be zero, so a row without fields still checks its whole body.
struct Builder {
  std::string name;
  std::function<int(EmcClient&)> call;
  NMLTYPE type;
  size_t size;  // of the 32-bit image
  // Only what differs from zero has to be listed. An unlisted byte that arrives with a value fails
  // the test as surely as a listed one that is wrong.
  std::vector<Field> fields;
};

// The call is used twice: as text for the name and as code after `c.` in the lambda. The text up
// to the first "(" is later matched with the client's list of builders, so `call` must begin with
// the bare method name.
#define ROW(call, type, size, ...) Builder{#call, [](EmcClient& c) { return c.call; }, type, size, {__VA_ARGS__}}
// An axis command of one value after the axis.
#define AXIS_D(builder, type) ROW(builder(3, 1.25 + type), type, 24, i32(12, 3), f64(16, 1.25 + type))
// The value is derived from the type, so that each row sends its own number: type 526 sends 40 +
// 526 = 566. The size is header 12, axis 4 and value 4, which makes 20; with a double for the
// value it is 24.
#define AXIS_I(builder, type) ROW(builder(3, 40 + type), type, 20, i32(12, 3), i32(16, 40 + type))
// A command of one value.
#define ONE_D(builder, type) ROW(builder(0.5 + type), type, 20, f64(12, 0.5 + type))
#define ONE_I(builder, type) ROW(builder(7 + type), type, 16, i32(12, 7 + type))
// A message without a body is the 12 bytes of the header alone; the check then comes down to type
// and size.
#define NONE(builder, type) ROW(builder(), type, 12)
// Four builders that differ in their last digit and whose types follow one another. For
// `sendTrajRadiusRange` and 164, the second one is expected as type 165 with the value 0.5 + 165 =
// 165.5.
#define FAMILY_D(builder, first)                                                                 \
  ONE_D(builder##1, first), ONE_D(builder##2, first + 1), ONE_D(builder##3, first + 2),          \
      ONE_D(builder##4, first + 3)

// The expected side is written out as numbers, not taken from the message classes. Some rows hold
// a conversion: jog speeds are divided by 60, so `sendJogIncr(1, 120, 0.5)` carries the increment
// 0.5 at 16 and the speed 2.0 at 24. `sendAxisDefaultAcc(3, 2.9)` carries the int 2. The homing
// row adds up as 12 + 4 + 5 * 8 + 9 * 4 = 92 bytes. The rows hold for a fresh client in free mode,
// with no INI file and S 0.
std::vector<Builder> builders() {
  const std::string program = "/home/op/parts/bracket.ngc";
  return {
      // Task state, mode, debug and abort.
      ROW(sendDebug(0x21), 22, 16, i32(12, 0x21)),
      ROW(sendEstop(), 505, 16, i32(12, 1)),
      ROW(sendEstopReset(), 505, 16, i32(12, 2)),
      ROW(sendDriveEnable(), 505, 16, i32(12, 4)),
      ROW(sendDriveDisable(), 505, 16, i32(12, 3)),
      ROW(sendDriveReset(), 505, 16, i32(12, 5)),
      ROW(sendManual(), 504, 16, i32(12, 1)),
      ROW(sendAuto(), 504, 16, i32(12, 2)),
      ROW(sendMdi(), 504, 16, i32(12, 3)),
      NONE(sendAbort, 503),
      ROW(sendemcTaskSetDriveEnable(1), 3019, 16, i32(12, 1)),
      NONE(sendemcTaskSetDriveReset, 3020),
      // Program, MDI and break mode.
      NONE(sendTaskPlanInit, 515),
      ROW(sendProgramOpen("/home/op/parts/bracket.ngc"), 506, 268, txt(12, "/home/op/parts/bracket.ngc")),
      ROW(sendProgramRun(12), 507, 16, i32(12, 12)),
      NONE(sendProgramPause, 510),
      NONE(sendProgramResume, 512),
      NONE(sendProgramStep, 511),
      ROW(sendSetOptionalStop(true), 517, 16, b8(12, true)),
      ROW(sendMdiCmd("G0 X10 Y20"), 509, 268, txt(12, "G0 X10 Y20")),
      NONE(sendOpenBreakMode, 2000),
      NONE(sendCloseBreakMode, 2001),
      ROW(sendResumeBreakMode(33.5), 2002, 20, f64(12, 33.5)),
      // Jogging, homing and other axis operations (outside teleoperation, polarity 1).
      ROW(sendJogStop(4), 120, 16, i32(12, 4)),
      ROW(sendJogCont(2, 600), 124, 24, i32(12, 2), f64(16, 10.0)),
      ROW(sendJogIncr(1, 120, 0.5), 125, 32, i32(12, 1), f64(16, 0.5), f64(24, 2.0)),
      ROW(sendJogAbs(5, -30, 250.0), 126, 32, i32(12, 5), f64(16, 250.0), f64(24, -0.5)),
      ROW(sendHome(6), 123, 16, i32(12, 6)),
      ROW(sendHomeFlag(7), 3009, 16, i32(12, 7)),
      ROW(sendUnHome(8), 135, 16, i32(12, 8)),
      ROW(sendAxisEnable(2, 1), 121, 16, i32(12, 2)),
      ROW(sendOverrideLimits(1), 129, 16, i32(12, 1)),
      ROW(sendAxisDelayCal(3), 3045, 16, i32(12, 3)),
      ROW(sendSetTeleopEnable(1), 230, 16, i32(12, 1)),
      // Overrides.
      ROW(sendFeedOverride(0.8), 209, 20, f64(12, 0.8)),
      ROW(sendRapidOverride(0.25), 238, 20, f64(12, 0.25)),
      ROW(sendSpindleOverride(1.1), 233, 20, f64(12, 1.1)),
      // Coolant, lubrication, spindle and brake (S 0 in the status).
      NONE(sendMistOn, 1404),
      NONE(sendMistOff, 1405),
      NONE(sendFloodOn, 1406),
      NONE(sendFloodOff, 1407),
      NONE(sendLubeOn, 1504),
      NONE(sendLubeOff, 1505),
      ROW(sendSpindleForward(), 1304, 36, f64(12, 500.0)),
      ROW(sendSpindleReverse(), 1304, 36, f64(12, -500.0)),
      NONE(sendSpindleOff, 1305),
      ROW(sendSpindleIncrease(), 1309, 20),
      ROW(sendSpindleDecrease(), 1310, 20),
      ROW(sendSpindleConstant(), 1311, 20),
      NONE(sendBrakeEngage, 1313),
      NONE(sendBrakeRelease, 1312),
      // Tool and probe.
      ROW(sendLoadToolTable("tool.tbl"), 1107, 268, txt(12, "tool.tbl")),
      ROW(sendToolSetOffset(3, 12.5, 4.0), 1108, 120, i32(16, 3), f64(36, 12.5), f64(92, 4.0)),
      NONE(sendClearProbeTrippedFlag, 228),
      ROW(sendProbe(1.5, -2.5, 3.5), 229, 172, f64(12, 1.5), f64(20, -2.5), f64(28, 3.5)),
      // Axis parameters.
      AXIS_D(sendAxisMinPositionLimit, 107),
      AXIS_D(sendAxisMaxPositionLimit, 108),
      AXIS_D(sendAxisSecondMinPositionLimit, 3022),
      AXIS_D(sendAxisSecondMaxPositionLimit, 3023),
      AXIS_D(sendAxisFerror, 111),
      AXIS_D(sendAxisMinFerror, 115),
      AXIS_D(sendAxisMaxVelocity, 116),
      AXIS_D(sendAxisDefaultVelocity, 144),
      AXIS_D(sendAxisMaxAcc, 145),
      ROW(sendAxisDefaultAcc(3, 2.9), 146, 20, i32(12, 3), i32(16, 2)),
      ROW(sendAxisDefaultDec(3, -7.9), 155, 20, i32(12, 3), i32(16, -7)),
      AXIS_D(sendAxisMaxAccTime, 148),
      AXIS_D(sendAxisMaxJerk1, 149),
      AXIS_D(sendAxisMaxJerk2, 157),
      AXIS_D(sendAxisMaxJerk3, 158),
      AXIS_D(sendAxisMaxJerk4, 159),
      AXIS_D(sendAxisPauseAcc, 150),
      AXIS_D(sendAxisPauseJerk, 151),
      AXIS_D(sendAxisG00Velocity, 141),
      AXIS_D(sendAxisG00Acceleration, 142),
      AXIS_D(sendAxisG00JerkUp, 143),
      AXIS_D(sendAxisG00JerkDown, 156),
      AXIS_D(sendAxisJogVelocity, 152),
      AXIS_D(sendAxisJogDef, 153),
      AXIS_D(sendJogAcceleration, 140),
      AXIS_I(sendAxisSoftlimitEnable, 526),
      AXIS_I(sendAxisEnableVelS, 147),
      AXIS_I(sendAxisLimitTrigger, 136),
      ROW(sendAxisHomingParams(2, 1.5, 2.5, 3.5, 4.5, 5.5, 6, 7, 8, 9, 10, 11, 12, 13, 14), 112, 92, i32(12, 2),
          f64(16, 1.5), f64(24, 2.5), f64(32, 3.5), f64(40, 4.5), f64(48, 5.5), i32(56, 6), i32(60, 7), i32(64, 8),
          i32(68, 9), i32(72, 10), i32(76, 11), i32(80, 12), i32(84, 13), i32(88, 14)),
      AXIS_D(sendAxisSetBacklash, 134),
      AXIS_I(sendAxisSetBacklashCycles, 154),
      ROW(sendAxisLoadComp(4, "comp.txt", 2), 131, 276, i32(12, 4), txt(16, "comp.txt"), i32(272, 2)),
      ROW(sendAxisGantryParams(1, 1, -1, 0.05), 3021, 32, i32(12, 1), i32(16, 1), i32(20, -1), f64(24, 0.05)),
      AXIS_D(sendAxisFeedfrontParam, 3026),
      AXIS_D(sendHomePos, 3046),
      AXIS_D(sendHomeBackoffDistance, 3047),
      // Trajectory parameters.
      ONE_D(sendTrajAngleTolerance, 160),
      ONE_D(sendTrajEnableVelS, 161),
      ROW(sendTrajSmallCircleLimitEnable(1), 162, 20, f64(12, 1.0)),
      ROW(sendTrajSmallArcLimitEnable(3), 163, 20, f64(12, 3.0)),
      ONE_D(sendTrajBlendVelocityLimit, 192),
      ONE_D(sendSetTrajRotation, 226),
      ONE_I(sendTrajJogLimitEnable, 300),
      ONE_D(sendTrajFiltertime, 525),
      ONE_I(sendTrajFiltertype, 3027),
      ONE_I(sendTrajOverrideFilter, 3044),
      ONE_D(sendTrajAccuracy, 3043),
      ONE_D(sendTrajCornerVelCoefficient, 3014),
      ONE_D(sendTrajCircleVelCoefficient, 3015),
      ONE_D(sendTrajContourErrorValue, 3017),
      ROW(sendTrajRtcpMode(2), 3016, 16, i32(12, 2)),
      ONE_I(sendTrajNurbsCurveEnable, 3018),
      ONE_I(sendTrajSimulationEnable, 3024),
      ONE_I(sendTrajCornerCurveEnable, 3025),
      ONE_I(sendTrajReadaheadNumber, 3039),
      ONE_I(sendTrajPipeModule, 3000),
      ONE_D(sendTrajPipeCircleRadius, 3001),
      ONE_D(sendTrajPipeSquareLength, 3002),
      ONE_D(sendTrajPipeSquareWidth, 3003),
      ONE_D(sendTrajPipeSquareRadius, 3004),
      ROW(sendTrajPipeBlendVel(true), 3005, 16, b8(12, true)),
      ONE_D(sendTrajPipeRunwayLength, 3006),
      ONE_D(sendTrajPipeRunwayWidth, 3007),
      ONE_D(sendTrajPipeRunwayRadius, 3008),
      ONE_D(sendTrajPipeEllipseMajoraxis, 3010),
      ONE_D(sendTrajPipeEllipseMinoraxis, 3011),
      FAMILY_D(sendTrajRadiusRange, 164),
      FAMILY_D(sendTrajArcRange, 193),
      FAMILY_D(sendTrajSmallCircleVelocityLimit, 168),
      FAMILY_D(sendTrajSmallCircleAccLimit, 172),
      FAMILY_D(sendTrajSmallCircleJerkLimit, 176),
      FAMILY_D(sendTrajSmallArcVelocityLimit, 180),
      FAMILY_D(sendTrajSmallArcAccLimit, 184),
      FAMILY_D(sendTrajSmallArcJerkLimit, 188),
      FAMILY_D(sendTrajCircleVelLimit, 3032),
      // Look-ahead, look-back, regression and process feed; 5-axis offsets.
      ROW(sendLookBack(2, 45.5), 520, 24, i32(12, 2), f64(16, 45.5)),
      ONE_D(sendLookbackDistance, 524),
      ONE_I(sendFixedDistanceLookback, 523),
      ONE_D(sendLookForward, 3028),
      ONE_D(sendLookForwardDistance, 3029),
      ONE_I(sendLookForwardDistanceEnable, 3030),
      ONE_I(sendRegression, 521),
      ONE_D(sendRegressionDistance, 522),
      ONE_D(sendProcessFeed, 3031),
      ONE_D(send5AxisBA_dx, 3036),
      ONE_D(send5AxisBA_dy, 3037),
      ONE_D(send5AxisBA_dz, 3038),
      ONE_D(send5AxisBTOA_dx, 3040),
      ONE_D(send5AxisBTOA_dy, 3041),
      ONE_D(send5AxisBTOA_dz, 3042),
  };
}

// The int at image offset `off` of a message; INT32_MIN when the message is shorter.
int32_t intAt(const std::vector<unsigned char>& got, size_t off) {
  // Moves the offset from the image's header to the one in memory. An offset of 12 is the first
  // byte behind either header.
  size_t at = off - emcImageHeaderSize + emcHeaderSize;
  int32_t v = INT32_MIN;
  // The length is checked first, since an abort, for example, has no body at all. Its INT32_MIN is
  // what the tables of stops below expect for "no field".
  if (got.size() >= at + 4) std::memcpy(&v, &got[at], 4);
  return v;
}

// Checks one message at the peer against a row: type, size, the row's fields, every other body
// byte zero.
void expectMessage(const Builder& b, const std::vector<unsigned char>& got) {
  ASSERT_FALSE(got.empty()) << "nothing arrived";
  const NMLmsg* msg = reinterpret_cast<const NMLmsg*>(got.data());
  EXPECT_EQ(b.type, msg->type);
  // An assertion that ends the function, since the loop below indexes `got` by the row's size and
  // would run past a shorter message. Only the bodies are compared in length, as the two headers
  // differ.
  ASSERT_EQ(b.size - emcImageHeaderSize, got.size() - emcHeaderSize) << "body size";
  // Ints rather than bytes, so that a failed comparison prints numbers and not characters. All
  // start at zero and the row's fields are then laid over them.
  std::vector<int> expected(b.size, 0);
  for (const Field& f : b.fields) {
    for (size_t i = 0; i < f.bytes.size(); ++i) expected[f.off + i] = f.bytes[i];
  }
  // Starts behind the header, whose type and size were checked above. Each byte is compared by
  // itself, so a failure names the image offset of the wrong field.
  for (size_t off = emcImageHeaderSize; off < b.size; ++off) {
    EXPECT_EQ(expected[off], got[off - emcImageHeaderSize + emcHeaderSize]) << "image byte " << off;
  }
}

TEST_F(Client, EveryBuilderSendsItsMessage) {
  connect();
  std::set<std::string> names;
  for (const Builder& b : builders()) {
    SCOPED_TRACE(b.name);
    // Cuts "sendJogCont(2, 600)" down to "sendJogCont". As a set it also copes with a builder that
    // has several rows.
    names.insert(b.name.substr(0, b.name.find('(')));
    ASSERT_EQ(0, b.call(*client));
    // Reading here also clears the way: a command that is not a stop waits for the previous one to
    // be read, so the next row could not be sent with this one still in the buffer.
    expectMessage(b, peer->next());
    EXPECT_TRUE(peer->next().empty()) << "one message only";
  }
  // Every builder of the client has its row.
  std::set<std::string> all;
// `SHCOM_BUILDERS` calls one of the macros it is given for each entry. Two of them put the
// builder's name into the set, and the remaining places are filled with a macro that yields
// nothing.
#define NAME_B(builder, ...) all.insert(#builder);
#define NAME_H(builder, params) all.insert(#builder);
#define NOTHING(...)
  SHCOM_BUILDERS(NAME_B, NAME_H, NOTHING, NOTHING, NOTHING, NOTHING, NOTHING, NOTHING)
  EXPECT_EQ(all, names);
  // The comparison above would also hold if a builder vanished from the client and from the table
  // together. The count catches that and has to be changed whenever a builder is added or removed.
  EXPECT_EQ(172u, all.size());
}

TEST_F(Client, AxisCheckRefusesAxesOutsideZeroToEight) {
  connect();
  // A sample of the checked builders with different shapes: jogs, values sent as double or int,
  // and the long homing call. The axis is left open so the loop can try each with good and bad
  // numbers.
  const std::vector<std::function<int(EmcClient&, int)>> checked = {
      [](EmcClient& c, int a) { return c.sendJogStop(a); },
      [](EmcClient& c, int a) { return c.sendJogCont(a, 60); },
      [](EmcClient& c, int a) { return c.sendJogIncr(a, 60, 1); },
      [](EmcClient& c, int a) { return c.sendJogAbs(a, 60, 1); },
      [](EmcClient& c, int a) { return c.sendAxisDelayCal(a); },
      [](EmcClient& c, int a) { return c.sendAxisMaxVelocity(a, 100); },
      [](EmcClient& c, int a) { return c.sendAxisDefaultAcc(a, 100); },
      [](EmcClient& c, int a) { return c.sendAxisLimitTrigger(a, 1); },
      [](EmcClient& c, int a) { return c.sendAxisHomingParams(a, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); },
      [](EmcClient& c, int a) { return c.sendJogAcceleration(a, 5); },
  };
  for (size_t i = 0; i < checked.size(); ++i) {
    SCOPED_TRACE(i);
    // The nearest values outside the range on both sides, and one far beyond it. A refusal must
    // leave the buffer empty as well as answer -1.
    for (int axis : {-1, 9, 1000}) {
      EXPECT_EQ(-1, checked[i](*client, axis)) << axis;
      EXPECT_TRUE(peer->next().empty()) << axis;
    }
    // The upper limit itself is accepted, and the axis is read back at offset 12 to show that it
    // went out unchanged.
    EXPECT_EQ(0, checked[i](*client, 8));
    std::vector<unsigned char> got = peer->next();
    EXPECT_EQ(8, intAt(got, 12)) << "axis 8 is sent";
  }
  // Without the check any axis goes out.
  EXPECT_EQ(0, client->sendHome(12));
  EXPECT_EQ(12, intAt(peer->next(), 12));
  EXPECT_EQ(0, client->sendAxisSetBacklash(9, 0.01));
  EXPECT_EQ(9, intAt(peer->next(), 12));
}

// One message expected at the peer: what a call sends depending on the status and the settings.
struct Sent {
  NMLTYPE type;
  std::vector<double> doubles;  // the body's doubles from `at`
  size_t at;
};

// Reads the type and `count` doubles in a row from image offset `at`. A message too short for them
// gives type 0 and no doubles, so the comparison of the type fails. With a count of 0 only the
// type is of interest.
Sent sent(const std::vector<unsigned char>& got, size_t at, size_t count) {
  if (got.size() < at - emcImageHeaderSize + emcHeaderSize + 8 * count) return Sent{0, {}, at};
  Sent s{reinterpret_cast<const NMLmsg*>(got.data())->type, {}, at};
  for (size_t i = 0; i < count; ++i) {
    double d;
    std::memcpy(&d, &got[at - emcImageHeaderSize + emcHeaderSize + 8 * i], 8);
    s.doubles.push_back(d);
  }
  return s;
}

TEST_F(Client, JogsFollowPolarityAndTeleoperation) {
  connect();
  auto vel = [&](int axis, double speed) {
    EXPECT_EQ(0, client->sendJogCont(axis, speed));
    Sent s = sent(peer->next(), 16, 1);
    EXPECT_EQ(124, s.type);
    // A number that equals nothing, itself included, so the comparison in the caller fails when no
    // double arrived.
    return s.doubles.empty() ? NAN : s.doubles[0];
  };
  EXPECT_EQ(10.0, vel(2, 600)) << "before any INI file";

  std::string ini = std::string("/tmp/shcom_jog_") + std::to_string(getpid()) + ".ini";
  // Only axes 0 and 2 are turned round. Axis 3 is not named, so the check on it shows that an axis
  // without an entry keeps the positive direction.
  std::ofstream(ini) << "[AXIS_2]\nJOGGING_POLARITY = 0\n[AXIS_0]\nJOGGING_POLARITY = 0\n";
  ASSERT_EQ(0, client->iniLoad(ini.c_str()));
  std::remove(ini.c_str());
  EXPECT_EQ(-10.0, vel(2, 600));
  EXPECT_EQ(10.0, vel(3, 600));
  // The speed is 120 / 60 = 2 and becomes -2 by the polarity of axis 0. The increment stays 0.5;
  // were both reversed, the two signs would cancel out.
  ASSERT_EQ(0, client->sendJogIncr(0, 120, 0.5));
  Sent incr = sent(peer->next(), 16, 2);
  EXPECT_EQ(125, incr.type);
  EXPECT_EQ((std::vector<double>{0.5, -2.0}), incr.doubles) << "incr unchanged, vel reversed";

  // Teleoperation: a vector, without the polarity.
  peer->stat->motion.traj.mode = EMC_TRAJ_MODE_TELEOP;
  peer->publish();
  ASSERT_EQ(0, client->updateStatus());
  // A teleoperation vector has nine doubles from offset 12, and the jogged axis picks the index:
  // axis 1 at 600 fills [1] with 600 / 60 = 10, axis 5 at -60 fills [5] with -1.
  const std::vector<double> zero(9, 0.0);
  std::vector<double> y = zero;
  y[1] = 10.0;
  ASSERT_EQ(0, client->sendJogCont(1, 600));
  Sent t = sent(peer->next(), 12, 9);
  EXPECT_EQ(231, t.type);
  EXPECT_EQ(y, t.doubles);
  std::vector<double> c = zero;
  c[5] = -1.0;
  ASSERT_EQ(0, client->sendJogCont(5, -60));
  EXPECT_EQ(c, sent(peer->next(), 12, 9).doubles);
  ASSERT_EQ(0, client->sendJogCont(7, 600));
  EXPECT_EQ(zero, sent(peer->next(), 12, 9).doubles) << "axes 6 to 8 have no component";
  // In teleoperation a stop is the same type of message as a start, with all nine components zero.
  // The axis number does not appear in it.
  ASSERT_EQ(0, client->sendJogStop(3));
  t = sent(peer->next(), 12, 9);
  EXPECT_EQ(231, t.type);
  EXPECT_EQ(zero, t.doubles);
  // An incremental jog stays an axis command in this mode too, unlike the continuous one. The
  // count of 0 below asks for nothing but its type.
  ASSERT_EQ(0, client->sendJogIncr(0, 120, 0.5));
  EXPECT_EQ(125, sent(peer->next(), 16, 0).type) << "no teleoperation branch";
}

TEST_F(Client, ValuesAreLimitedOrConvertedAsTheirRowsSay) {
  connect();
  struct Case {
    const char* name;
    std::function<int(EmcClient&)> call;
    NMLTYPE type;
    double want;  // the first double of the body
  };
  // The limits differ: rapid is held between 0 and 1, so 1.5 becomes 1, while feed has a floor of
  // 0 only and lets 1.5 through. A negative spindle override becomes 0 as well.
  const Case cases[] = {
      {"rapid 1.5", [](EmcClient& c) { return c.sendRapidOverride(1.5); }, 238, 1.0},
      {"rapid -0.2", [](EmcClient& c) { return c.sendRapidOverride(-0.2); }, 238, 0.0},
      {"feed 1.5", [](EmcClient& c) { return c.sendFeedOverride(1.5); }, 209, 1.5},
      {"feed -0.2", [](EmcClient& c) { return c.sendFeedOverride(-0.2); }, 209, 0.0},
      {"spindle -3", [](EmcClient& c) { return c.sendSpindleOverride(-3); }, 233, 0.0},
  };
  for (const Case& k : cases) {
    ASSERT_EQ(0, k.call(*client)) << k.name;
    Sent s = sent(peer->next(), 12, 1);
    EXPECT_EQ(k.type, s.type) << k.name;
    EXPECT_EQ(k.want, s.doubles[0]) << k.name;
  }

  // Spindle speed from the program's S, whatever its sign.
  peer->stat->task.activeSettings[2] = -1200;
  peer->publish();
  ASSERT_EQ(0, client->updateStatus());
  ASSERT_EQ(0, client->sendSpindleForward());
  EXPECT_EQ(1200.0, sent(peer->next(), 12, 1).doubles[0]);
  ASSERT_EQ(0, client->sendSpindleReverse());
  EXPECT_EQ(-1200.0, sent(peer->next(), 12, 1).doubles[0]);

  // Axis enable by value.
  ASSERT_EQ(0, client->sendAxisEnable(4, 0));
  EXPECT_EQ(122, sent(peer->next(), 12, 0).type);
  ASSERT_EQ(0, client->sendAxisEnable(4, 5));
  EXPECT_EQ(121, sent(peer->next(), 12, 0).type);

  // The fraction is cut off towards zero and not rounded down: -2.9 becomes -2, and 0.5 becomes 0.
  ASSERT_EQ(0, client->sendAxisDefaultAcc(0, -2.9));
  EXPECT_EQ(-2, intAt(peer->next(), 16));
  ASSERT_EQ(0, client->sendAxisDefaultDec(0, 0.5));
  EXPECT_EQ(0, intAt(peer->next(), 16));
}

// ---------------------------------------------------------------------------------------------
// Refusals: -1 and nothing sent.

TEST_F(Client, ValuesThatCannotBeSentAreRefused) {
  connect();
  // The two lengths on either side of the limit. A text of 255 characters is refused whole and not
  // cut, since a shortened path or program line would mean something else.
  const std::string longest(254, 'p');
  const std::string tooLong(255, 'p');
  // Three groups share the list: numbers that are not finite, doubles whose whole part does not
  // fit an int, and texts that are too long or null. NaN needs a check of its own, as every
  // ordered comparison with it is false and a plain limit could let it pass.
  const std::vector<std::pair<const char*, std::function<int(EmcClient&)>>> calls = {
      {"nan feed", [](EmcClient& c) { return c.sendFeedOverride(NAN); }},
      {"nan rapid", [](EmcClient& c) { return c.sendRapidOverride(NAN); }},
      {"inf spindle override", [](EmcClient& c) { return c.sendSpindleOverride(INFINITY); }},
      {"nan jog", [](EmcClient& c) { return c.sendJogCont(0, NAN); }},
      {"inf jog incr", [](EmcClient& c) { return c.sendJogIncr(0, 60, -INFINITY); }},
      {"nan limit", [](EmcClient& c) { return c.sendAxisMaxPositionLimit(0, NAN); }},
      {"nan homing", [](EmcClient& c) { return c.sendAxisHomingParams(0, 0, 0, 0, NAN, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }},
      {"nan probe", [](EmcClient& c) { return c.sendProbe(0, NAN, 0); }},
      {"nan tool", [](EmcClient& c) { return c.sendToolSetOffset(1, 0, NAN); }},
      {"inf trajectory", [](EmcClient& c) { return c.sendTrajAccuracy(INFINITY); }},
      {"nan look back", [](EmcClient& c) { return c.sendLookBack(1, NAN); }},
      {"acc beyond int", [](EmcClient& c) { return c.sendAxisDefaultAcc(0, 3e9); }},
      {"dec beyond int", [](EmcClient& c) { return c.sendAxisDefaultDec(0, -2147483649.0); }},
      {"nan acc", [](EmcClient& c) { return c.sendAxisDefaultAcc(0, NAN); }},
      {"program", [tooLong](EmcClient& c) { return c.sendProgramOpen(tooLong.c_str()); }},
      {"mdi", [tooLong](EmcClient& c) { return c.sendMdiCmd(tooLong.c_str()); }},
      {"tool table", [tooLong](EmcClient& c) { return c.sendLoadToolTable(tooLong.c_str()); }},
      {"comp file", [tooLong](EmcClient& c) { return c.sendAxisLoadComp(0, tooLong.c_str(), 1); }},
      {"no text", [](EmcClient& c) { return c.sendProgramOpen(nullptr); }},
  };
  for (const auto& [name, call] : calls) {
    EXPECT_EQ(-1, call(*client)) << name;
    EXPECT_TRUE(peer->next().empty()) << name;
  }
  EXPECT_EQ(0, client->sendProgramOpen(longest.c_str()));
  std::vector<unsigned char> got = peer->next();
  ASSERT_EQ(emcHeaderSize + 256, got.size());
  // Built from a pointer, the string ends at the first zero byte. That it equals `longest`
  // therefore also shows that the terminator was sent.
  EXPECT_EQ(longest, std::string(reinterpret_cast<const char*>(&got[emcHeaderSize])));
  // The limit applies after the fraction is cut: -2147483648.5 becomes -2147483648, the smallest
  // int, and is sent. The whole number just below it, -2147483649, is in the refused list.
  EXPECT_EQ(0, client->sendAxisDefaultAcc(0, -2147483648.5));
  EXPECT_FALSE(peer->next().empty());
}

TEST_F(Client, WithoutAStatusRecordNothingThatReadsItIsSent) {
  // The peer publishes nothing, so the client gets a command channel but no status. Each refusal
  // below thus comes from the missing record and not from a missing channel.
  peer = std::make_unique<Peer>(file->path(), false);
  client = std::make_unique<EmcClient>(file->path());
  EXPECT_EQ(-1, client->tryNml(0.125, 0.125));
  ASSERT_NE(nullptr, client->channels().command);
  EXPECT_EQ(-1, client->sendJogStop(0));
  EXPECT_EQ(-1, client->sendJogCont(0, 60));
  EXPECT_EQ(-1, client->sendSpindleForward());
  EXPECT_EQ(-1, client->sendSpindleReverse());
  EXPECT_TRUE(peer->next().empty());
  // Without a record to take units from, the value comes back unchanged.
  EXPECT_EQ(7.5, client->convertLinearUnits(7.5));
  // A pointer that is neither null nor usable, as a mark. Only if the callback really runs, and
  // with null, does `seen` become null; callbacks must therefore be ready for a null status.
  const EMC_STAT* seen = reinterpret_cast<const EMC_STAT*>(1);
  EXPECT_EQ(-1, client->refreshStatus([&](const EMC_STAT* s) { seen = s; }));
  EXPECT_EQ(nullptr, seen);
  EXPECT_EQ(0, client->sendEstop()) << "the command channel is there";
  EXPECT_FALSE(peer->next().empty());
}

TEST_F(Client, SpindleSpeedThatIsNoNumberIsNotSent) {
  connect();
  // The speed is taken from the status, so a bad number can arrive by that way and not only as an
  // argument. It is refused just like a NaN that a caller passes in.
  peer->stat->task.activeSettings[2] = NAN;
  peer->publish();
  ASSERT_EQ(0, client->updateStatus());
  EXPECT_EQ(-1, client->sendSpindleForward());
  EXPECT_TRUE(peer->next().empty());
}

// The type of a message as the peer read it.
NMLTYPE typeOf(const std::vector<unsigned char>& got) {
  // 0 stands for "nothing arrived", which matches none of the types the tests expect. The type is
  // the first thing in a message, so it can be copied from the start of the bytes.
  NMLTYPE type = 0;
  if (got.size() >= sizeof type) std::memcpy(&type, got.data(), sizeof type);
  return type;
}

// Waits until `done` holds (10 s at most).
bool eventually(const std::function<bool()>& done) {
  // A steady clock, so that a change of the system time neither shortens nor stretches the wait.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Asked once more after the loop, so a condition that came true just as the time ran out still
  // counts.
  return done();
}

// An ordinary command waits for the previous one to be read instead of replacing it; a stop
// replaces at once an unread motion start it ends, and an unread stop it covers (leaving an unread
// stop that does all it would); two different jog stops become an abort.
TEST_F(Client, AStopReplacesAnUnreadCommandOnlyWhenItMakesItMoot) {
  connect();
  // Long enough to stand out: a stop that waited by mistake would take 10 s and fail the 100 ms
  // check below. The wait of ordinary commands is left as the client has it.
  client->setStopReadWait(10.0);  // a stop that should not wait would be seen waiting
  using Send = std::function<int(EmcClient&)>;
  const Send manual = [](EmcClient& c) { return c.sendManual(); };
  const Send jog0 = [](EmcClient& c) { return c.sendJogCont(0, 600); };
  const Send incr1 = [](EmcClient& c) { return c.sendJogIncr(1, 600, 2); };
  const Send run = [](EmcClient& c) { return c.sendProgramRun(0); };
  const Send mdi = [](EmcClient& c) { return c.sendMdiCmd("G0 X1"); };
  const Send stop0 = [](EmcClient& c) { return c.sendJogStop(0); };
  const Send stop1 = [](EmcClient& c) { return c.sendJogStop(1); };
  const Send abort = [](EmcClient& c) { return c.sendAbort(); };
  const Send estop = [](EmcClient& c) { return c.sendEstop(); };
  const Send estopReset = [](EmcClient& c) { return c.sendEstopReset(); };
  // Each case leaves `first` unread, sends `second` and then looks at the one command in the
  // buffer. "reset after estop" expects state 1, the emergency stop, since the reset would be 2
  // and must not replace it. For "jog stop after another" neither axis alone would do, so an abort
  // is expected, whose missing body gives INT32_MIN.
  const struct {
    const char* what;
    Send first, second;
    int answer;           // of the second
    NMLTYPE type;         // of what the task controller then reads
    int32_t field;        // its int at image offset 12 (mode, state, axis)
    bool waits;           // the second waited the read wait out
  } cases[] = {
      {"mode after mode", manual, [](EmcClient& c) { return c.sendAuto(); }, -1, 504, 1, true},
      {"reset after estop", estop, estopReset, -1, 505, 1, true},
      {"jog stop after jog", jog0, stop0, 0, 120, 0, false},
      {"jog stop after an incremental jog", incr1, stop1, 0, 120, 1, false},
      {"abort after program run", run, abort, 0, 503, INT32_MIN, false},
      {"estop after MDI", mdi, estop, 0, 505, 1, false},
      {"abort after jog stop", stop0, abort, 0, 503, INT32_MIN, false},
      {"estop after abort", abort, estop, 0, 505, 1, false},
      {"jog stop after abort", abort, stop0, 0, 503, INT32_MIN, false},
      {"jog stop after estop", estop, stop1, 0, 505, 1, false},
      {"estop after estop", estop, estop, 0, 505, 1, false},
      {"jog stop after the same", stop1, stop1, 0, 120, 1, false},
      {"jog stop after another", stop0, stop1, 0, 503, INT32_MIN, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, c.first(*client));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.answer, c.second(*client));
    // Equality checks both directions: an ordinary command must have waited at least 100 ms before
    // it gave up, and a stop must have been through in less.
    EXPECT_EQ(c.waits, std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(100));
    std::vector<unsigned char> got = peer->next();
    ASSERT_GE(got.size(), emcHeaderSize);
    EXPECT_EQ(c.type, typeOf(got));
    EXPECT_EQ(c.field, intAt(got, 12));
    // Also leaves the buffer read for the next case, whose first command would otherwise have to
    // wait.
    EXPECT_TRUE(peer->next().empty()) << "one command lay there";
  }

  // A reader that takes the command within the wait lets the next one through (a wait that no
  // load on the test machine outlasts).
  client->setCommandReadWait(10.0);
  ASSERT_EQ(0, client->sendMdi());
  // The read has to happen in a second thread, since `sendManual` blocks in this one until the MDI
  // mode has been taken.
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    peer->next();  // the MDI mode, while the next command waits
  });
  EXPECT_EQ(0, client->sendManual());
  // Joined before the peer is read again, so that two threads never use its command channel at
  // once. The 1 that follows is manual mode, which was let through by the read.
  reader.join();
  EXPECT_EQ(1, intAt(peer->next(), 12));
}

// A stop behind an unread command that it does not make moot (an "off", a brake, a mode, another
// axis's jog) waits for the read and goes right after it: the task controller reads both, and no
// ordinary command that comes meanwhile passes the stop.
TEST_F(Client, AStopGoesRightBehindAnUnreadCommandItDoesNotMakeMoot) {
  connect();
  // Both waits are long so that none runs out while the threads take turns. The order seen by the
  // peer then depends on the client's rules and not on timing.
  client->setStopReadWait(10.0);
  client->setCommandReadWait(10.0);
  using Send = std::function<int(EmcClient&)>;
  const Send stop1 = [](EmcClient& c) { return c.sendJogStop(1); };
  const Send abort = [](EmcClient& c) { return c.sendAbort(); };
  const Send estop = [](EmcClient& c) { return c.sendEstop(); };
  const struct {
    const char* what;
    Send first, stop;
    NMLTYPE firstType, stopType;
  } cases[] = {
      {"spindle off, jog stop", [](EmcClient& c) { return c.sendSpindleOff(); }, stop1, EMC_SPINDLE_OFF_TYPE, EMC_AXIS_ABORT_TYPE},
      {"brake engage, jog stop", [](EmcClient& c) { return c.sendBrakeEngage(); }, stop1, EMC_SPINDLE_BRAKE_ENGAGE_TYPE, EMC_AXIS_ABORT_TYPE},
      {"mist off, jog stop", [](EmcClient& c) { return c.sendMistOff(); }, stop1, EMC_COOLANT_MIST_OFF_TYPE, EMC_AXIS_ABORT_TYPE},
      {"flood off, jog stop", [](EmcClient& c) { return c.sendFloodOff(); }, stop1, EMC_COOLANT_FLOOD_OFF_TYPE, EMC_AXIS_ABORT_TYPE},
      {"spindle off, abort", [](EmcClient& c) { return c.sendSpindleOff(); }, abort, EMC_SPINDLE_OFF_TYPE, EMC_TASK_ABORT_TYPE},
      {"brake engage, abort", [](EmcClient& c) { return c.sendBrakeEngage(); }, abort, EMC_SPINDLE_BRAKE_ENGAGE_TYPE, EMC_TASK_ABORT_TYPE},
      {"flood off, emergency stop", [](EmcClient& c) { return c.sendFloodOff(); }, estop, EMC_COOLANT_FLOOD_OFF_TYPE, EMC_TASK_SET_STATE_TYPE},
      {"mode, emergency stop", [](EmcClient& c) { return c.sendManual(); }, estop, EMC_TASK_SET_MODE_TYPE, EMC_TASK_SET_STATE_TYPE},
      {"jog of axis 0, jog stop of axis 1", [](EmcClient& c) { return c.sendJogCont(0, 600); }, stop1, EMC_AXIS_JOG_TYPE, EMC_AXIS_ABORT_TYPE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(0, c.first(*client));
    // Neither 0 nor -1, the two answers of the client in these tests, so a call that never
    // returned cannot pass for a result. The main thread reads it only after the join.
    int stopAnswer = -2;
    std::thread stopping([&] { stopAnswer = c.stop(*client); });
    // The stop must be in its wait before the ordinary command starts; otherwise the test would
    // show nothing about which of the two goes first.
    ASSERT_TRUE(eventually([&] { return client->stopsWaiting() == 1; })) << "the stop did not wait";
    int laterAnswer = -2;
    std::thread later([&] { laterAnswer = client->sendLubeOn(); });  // an ordinary command meanwhile
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // lets it reach its wait
    // This read frees the buffer for two waiting senders. The stop has to be the one that gets it,
    // although both have been waiting.
    EXPECT_EQ(c.firstType, typeOf(peer->next()));
    // The stop returns once its message is written, so after the join the next read is sure to
    // find it. The same holds for the ordinary command further down.
    stopping.join();
    EXPECT_EQ(0, stopAnswer);
    EXPECT_EQ(c.stopType, typeOf(peer->next())) << "the stop comes right behind";
    later.join();
    EXPECT_EQ(0, laterAnswer);
    EXPECT_EQ(EMC_LUBE_ON_TYPE, typeOf(peer->next()));
    EXPECT_TRUE(peer->next().empty());
  }

  // A task controller that reads nothing for the stop read wait: the stop takes the place of the
  // unread command, since it must get out.
  client->setStopReadWait(0.2);
  ASSERT_EQ(0, client->sendSpindleOff());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, client->sendJogStop(1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(EMC_AXIS_ABORT_TYPE, typeOf(peer->next()));
  EXPECT_TRUE(peer->next().empty());
}

// In teleoperation a jog start of an axis without a vector component (6 to 8) is an all-zero vector,
// and still a start: it waits for an unread command like any other, never replaces it.
TEST_F(Client, ATeleoperationJogOfAnAxisWithoutComponentIsAStartNotAStop) {
  connect();
  peer->stat->motion.traj.mode = EMC_TRAJ_MODE_TELEOP;
  // No refresh by the client is needed after it, since a jog reads the status anew before it
  // chooses its form.
  peer->publish();
  ASSERT_EQ(0, client->sendBrakeEngage());
  const auto start = std::chrono::steady_clock::now();
  // The vector for axis 7 has no component other than zero, so its bytes are those of a stop.
  // Whether a message may replace another therefore has to follow from the call and not from its
  // content; otherwise the brake command would be lost here.
  EXPECT_EQ(-1, client->sendJogCont(7, 600)) << "waited the read wait out, as a start does";
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(EMC_SPINDLE_BRAKE_ENGAGE_TYPE, typeOf(peer->next()));
  EXPECT_TRUE(peer->next().empty());

  ASSERT_EQ(0, client->sendJogCont(7, 600));
  EXPECT_EQ(EMC_TRAJ_SET_TELEOP_VECTOR_TYPE, typeOf(peer->next()));
  // The all-zero start unread, a jog stop ends it.
  ASSERT_EQ(0, client->sendJogCont(8, 600));
  ASSERT_EQ(0, client->sendJogStop(8));
  std::vector<unsigned char> got = peer->next();
  EXPECT_EQ(EMC_TRAJ_SET_TELEOP_VECTOR_TYPE, typeOf(got));
  EXPECT_TRUE(peer->next().empty());
}

// A jog stop or start decides its form from the status as the task controller publishes it now, not
// from the last refresh: once the controller has left teleoperation, the stop is the axis abort.
// While the status is in doubt (its newest message is no whole status), a jog stop sends both forms
// (which become an abort) and a jog start is not sent.
TEST_F(Client, JogsDecideFromTheStatusRefreshedThen) {
  connect();
  peer->stat->motion.traj.mode = EMC_TRAJ_MODE_TELEOP;
  peer->publish();
  // Puts teleoperation into the client's record. The change back to free mode below is only
  // published, so a jog stop that trusted the record would send a vector and not the axis abort.
  ASSERT_EQ(0, client->updateStatus());
  peer->stat->motion.traj.mode = EMC_TRAJ_MODE_FREE;
  peer->publish();  // no refresh by the client after it
  ASSERT_EQ(0, client->sendJogStop(0));
  std::vector<unsigned char> got = peer->next();
  EXPECT_EQ(EMC_AXIS_ABORT_TYPE, typeOf(got));
  EXPECT_EQ(0, intAt(got, 12));
  ASSERT_EQ(0, client->sendJogCont(2, 600));
  EXPECT_EQ(EMC_AXIS_JOG_TYPE, typeOf(peer->next()));

  // The same in the other direction: the record says free mode by now, and the jog must still come
  // out as a vector.
  peer->stat->motion.traj.mode = EMC_TRAJ_MODE_TELEOP;
  peer->publish();
  ASSERT_EQ(0, client->sendJogCont(1, 600));
  EXPECT_EQ(EMC_TRAJ_SET_TELEOP_VECTOR_TYPE, typeOf(peer->next()));

  EMC_NULL other;  // the status in doubt
  ASSERT_EQ(0, peer->status->write(other));
  // A start in doubt is refused, as the wrong form could move something else than intended. A stop
  // must not be refused for the same reason, so it goes out as an abort, which covers either form.
  EXPECT_EQ(-1, client->sendJogCont(1, 600));
  EXPECT_TRUE(peer->next().empty());
  ASSERT_EQ(0, client->sendJogStop(1));
  EXPECT_EQ(EMC_TASK_ABORT_TYPE, typeOf(peer->next()));
  EXPECT_TRUE(peer->next().empty());
}

// iniLoad reads nothing but a regular file: a FIFO without a writer, a device that never ends and a
// directory are refused at once, every setting unchanged, and a stop sent meanwhile reaches the
// task controller.
TEST_F(Client, IniLoadRefusesWhatIsNoRegularFileAndNeverHoldsUpAStop) {
  connect();
  const std::string dir = std::string("/tmp/shcom_ini_") + std::to_string(getpid());
  ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
  const std::string ini = dir + "/machine.ini", fifo = dir + "/fifo";
  // Each value differs from a fresh client's polarity of 1 or gives the later comparison something
  // to lose. The assertion on `jogPol[0]` makes sure the file was taken in before the refusals are
  // tried.
  std::ofstream(ini) << "[EMC]\nDEBUG = 3\n[AXIS_0]\nJOGGING_POLARITY = 0\n[DISPLAY]\nLINEAR_UNITS = INCH\n";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  ASSERT_EQ(0, client->iniLoad(ini.c_str()));
  const EmcSettings before = client->settings();
  ASSERT_EQ(0, before.jogPol[0]);

  // Each path would hurt a plain read in its own way: opening a FIFO waits for a writer, /dev/zero
  // has no end, and /dev/null reads as an empty file, which could wipe the settings without an
  // error.
  for (const std::string& path : {fifo, std::string("/dev/zero"), dir, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    std::atomic<bool> loading{true};
    int answer = 0;
    // Loaded in a thread of its own, so that a load that blocks shows up as a flag that is still
    // set after 10 s. The flag is cleared after the answer is stored, and the answer is read after
    // the join.
    std::thread load([&] {
      answer = client->iniLoad(path.c_str());
      loading = false;
    });
    ASSERT_TRUE(eventually([&] { return !loading; })) << "the load blocked";
    load.join();
    EXPECT_EQ(-1, answer);
    ASSERT_EQ(0, client->sendEstop());
    EXPECT_EQ(EMC_TASK_SET_STATE_TYPE, typeOf(peer->next()));
    const EmcSettings after = client->settings();
    EXPECT_EQ(before.emc_debug, after.emc_debug);
    // Compares the polarity of all axes at once, as raw bytes of the array.
    EXPECT_EQ(0, std::memcmp(before.jogPol, after.jogPol, sizeof before.jogPol));
    EXPECT_EQ(before.linearUnitConversion, after.linearUnitConversion);
  }
  // The directory has to be empty before `rmdir` can take it away, so its two entries go first.
  std::remove(fifo.c_str());
  std::remove(ini.c_str());
  rmdir(dir.c_str());
}

// Requests of several threads reach the task controller whole, one after the other: every command
// arrives once, in its thread's order.
TEST_F(Client, ThreadsShareTheClient) {
  connect();
  // Four senders share one buffer, and each waits until the reader has taken the command before
  // its own. With a short wait a slow machine could turn some of the sends into refusals.
  client->setCommandReadWait(10.0);
  constexpr int kThreads = 4, kEach = 25;
  std::atomic<bool> done{false};
  std::vector<int> lines;
  std::thread reader([&] {
    for (;;) {
      // If the flag was set before the empty read, no sender was left that could still write, so
      // empty means the end. Asked the other way round, a command written between the two steps
      // would be missed.
      bool finished = done;  // read before looking: a write that came before it is seen below
      std::vector<unsigned char> got = peer->next();
      if (!got.empty()) {
        lines.push_back(intAt(got, 12));
      } else if (finished) {
        break;
      } else {
        std::this_thread::yield();
      }
    }
  });
  // One list per sender, sized before the threads start, so each thread touches only its own
  // element and no lock is needed.
  std::vector<std::vector<int>> accepted(kThreads);
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value: the loop goes on changing it while the thread already runs. The
    // rest is shared by reference and outlives the threads, which are joined below.
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // The number carries its sender: 2007 is command 7 of thread 2, and dividing by 1000 gives
        // the 2 back. There must be fewer than 1000 commands per thread for that.
        int line = t * 1000 + i;
        if (client->sendProgramRun(line) == 0) accepted[t].push_back(line);
        // Error and status calls are mixed in between the commands, so that the threads meet in
        // all three channels of the client and not only in the command one.
        client->takeOperatorMessages();
        client->refreshStatus([](const EMC_STAT*) {});
      }
    });
  }
  for (std::thread& s : senders) s.join();
  // Set only after all senders have ended, which is what lets the reader treat an empty buffer as
  // final.
  done = true;
  reader.join();
  std::vector<std::vector<int>> arrived(kThreads);
  for (int line : lines) {
    // `intAt` gives INT32_MIN for a message that is too short, and a mangled number could name a
    // thread that does not exist. Both are caught before the value is used as an index.
    ASSERT_GE(line, 0);
    ASSERT_LT(line / 1000, kThreads);
    arrived[line / 1000].push_back(line);
  }
  // Equal lists mean that nothing was lost, doubled or swapped within a thread. The order between
  // threads is left open. The count below, 4 * 25 = 100, adds that no send was refused, which
  // equal but shorter lists would hide.
  EXPECT_EQ(accepted, arrived);
  EXPECT_EQ(static_cast<size_t>(kThreads * kEach), lines.size());
}

}  // namespace
