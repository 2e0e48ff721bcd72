// The task controller stand-in as a process: its buffers, what a client of them sees, and how it
// starts and ends.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "cmd_msg.hh"
#include "nml.hh"
#include "nml_oi.hh"
#include "nml_test_file.h"
#include "rcs_print.hh"
#include "sim/tasksim/tasksim.hh"
#include "sim/tests/tasksim_process.hh"

namespace {

using Clock = TaskSimProcess::Clock;
constexpr auto kPatience = TaskSimProcess::kPatience;

// The engine's side of the buffers: process xemc.
struct Client {
  explicit Client(const char* file)
      : command(std::make_unique<RCS_CMD_CHANNEL>(emcFormat, "emcCommand", "xemc", file)),
        status(std::make_unique<RCS_STAT_CHANNEL>(emcFormat, "emcStatus", "xemc", file)),
        error(std::make_unique<NML>(nmlErrorFormat, "emcError", "xemc", file)) {}
  bool valid() const { return command->valid() && status->valid() && error->valid(); }
  // The reference points into the channel's own buffer, which the next successful peek()
  // overwrites. Copy the status, or the member, when an old value is to be compared with a newer
  // one.
  const EMC_STAT& stat() { return *reinterpret_cast<EMC_STAT*>(status->get_address()); }
  // Refreshes the status until `done` holds; false when it does not in time.
  template <class F>
  bool waitFor(F done) {
    // peek() answers 0 when nothing new was written, so `done` sees fresh messages alone. A status
    // that an earlier peek() already took is not tested again; the wait then depends on the next
    // publication.
    for (auto end = Clock::now() + kPatience; Clock::now() < end; usleep(2000)) {
      if (status->peek() == EMC_STAT_TYPE && done(stat())) return true;
    }
    return false;
  }
  std::unique_ptr<RCS_CMD_CHANNEL> command;
  std::unique_ptr<RCS_STAT_CHANNEL> status;
  std::unique_ptr<NML> error;
};

// Skips the message header, so that a status that came through the buffer can be compared with one
// built in this process. Goes with kBodySize, which leaves out the same bytes.
const unsigned char* body(const EMC_STAT& s) {
  return reinterpret_cast<const unsigned char*>(&s) + emcStatHeaderSize;
}
constexpr size_t kBodySize = emcStatNativeSize - emcStatHeaderSize;

// Each test gets its own copy of the NML file and its own process. The members are destroyed in
// reverse order: the client goes before the process, and the file, whose path both were given,
// goes last.
class TaskSimRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { set_rcs_print_destination(RCS_PRINT_TO_NULL); }
  void SetUp() override {
    file = std::make_unique<NmlTestFile>(NmlTestFile::copyOf(TASKSIM_NML, "tasksim"));
    start();
  }
  // Kept apart from SetUp so that a test can start a second process on the same file. The ready
  // line must come before the client connects, because the buffers are the process's to create.
  void start() {
    sim = std::make_unique<TaskSimProcess>(file->path());
    ASSERT_EQ("tasksim: ready", sim->nextLine());
    client = std::make_unique<Client>(file->path());
    ASSERT_TRUE(client->valid());
  }

  std::unique_ptr<NmlTestFile> file;
  std::unique_ptr<TaskSimProcess> sim;
  std::unique_ptr<Client> client;
};

TEST_F(TaskSimRun, ComesUpWithAStatusMessageInItsBuffer) {
  ASSERT_EQ(EMC_STAT_TYPE, client->status->peek());
  const EMC_STAT& s = client->stat();
  EXPECT_EQ(static_cast<long>(emcStatNativeSize), s.size);
  EXPECT_EQ(EMC_TASK_STATE_ESTOP, s.task.state);
  EXPECT_EQ(std::string("tasksim"), s.task.CNC_Version);
  // The clock advances the task heartbeat.
  uint32_t first = s.task.heartbeat;
  // Asking for more than first + 1 takes at least two beats, so a single step of the counter is
  // not enough.
  EXPECT_TRUE(client->waitFor([first](const EMC_STAT& s) { return s.task.heartbeat > first + 1; }));
}

TEST_F(TaskSimRun, FilledStatusArrivesByteForByte) {
  ASSERT_EQ("ok fill", sim->control("fill"));
  // The same control line on a local TaskSim gives the reference: fill is deterministic, so both
  // sides must agree in every byte of the body.
  TaskSim expected;
  expected.control("fill");
  // fill gives an integer member its own image offset, and debug sits at 12308, so this value
  // tells the filled status from the ones published before it.
  ASSERT_TRUE(client->waitFor([](const EMC_STAT& s) { return s.debug == 12308; }));
  EMC_STAT got = client->stat();
  expected.status().task.heartbeat = got.task.heartbeat;  // the clock moves it on
  EXPECT_EQ(0, std::memcmp(body(expected.status()), body(got), kBodySize));
}

TEST_F(TaskSimRun, CommandsAreAnsweredInTheStatus) {
  EMC_TASK_SET_STATE state;
  state.state = EMC_TASK_STATE_ESTOP_RESET;
  ASSERT_EQ(0, client->command->write(&state));
  EXPECT_EQ("505 EMC_TASK_SET_STATE state=2", sim->nextLine());
  // The number is taken after write(), and waiting for its echo ties the status to this very
  // command; a heartbeat published earlier cannot end the wait.
  int serial = state.serial_number;
  EXPECT_TRUE(client->waitFor([serial](const EMC_STAT& s) { return s.echo_serial_number == serial; }));
  const EMC_STAT& s = client->stat();
  EXPECT_EQ(EMC_TASK_STATE_ESTOP_RESET, s.task.state);
  EXPECT_EQ(EMC_TASK_SET_STATE_TYPE, s.command_type);
  EXPECT_EQ(RCS_DONE, s.status);

  // An image-only member of a command arrives too.
  EMC_AXIS_SET_HOMING_PARAMS homing;
  homing.axis = 2;
  homing.home_sequence = 7;
  ASSERT_EQ(0, client->command->write(&homing));
  // The blanks on both sides pin the whole value: home_sequence=70 would not match.
  EXPECT_NE(std::string::npos, sim->nextLine().find(" home_sequence=7 "));
}

TEST_F(TaskSimRun, OperatorMessagesArriveOnTheErrorChannel) {
  EXPECT_EQ("ok text 12", sim->control("text hello"));
  EXPECT_EQ("ok nml-error 1", sim->control("nml-error boom"));
  EXPECT_EQ("ok raw 5", sim->control("raw 5"));
  // All three messages were posted before the first read, so the channel has to queue them and
  // hand them out in order. The last read answers 0 because the queue is empty.
  ASSERT_EQ(EMC_OPERATOR_TEXT_TYPE, client->error->read());
  EXPECT_STREQ("hello", reinterpret_cast<EMC_OPERATOR_TEXT*>(client->error->get_address())->text);
  ASSERT_EQ(NML_ERROR_TYPE, client->error->read());
  EXPECT_STREQ("boom", reinterpret_cast<NML_ERROR*>(client->error->get_address())->error);
  EXPECT_EQ(5, client->error->read());
  EXPECT_EQ(0, client->error->read());
}

TEST_F(TaskSimRun, ARawStatusStandsUntilPublishAndHeldCommandsStayUnread) {
  EXPECT_EQ("ok raw-status 9999", sim->control("raw-status 9999 12320 0x47"));
  ASSERT_EQ(9999, client->status->peek());
  const NMLmsg* m = client->status->get_address();
  EXPECT_EQ(12320, m->size);
  // The first byte behind the plain NML header carries the fill value.
  EXPECT_EQ(0x47, reinterpret_cast<const unsigned char*>(m)[sizeof(NMLmsg)]);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));  // beyond two heartbeats
  EXPECT_EQ(0, client->status->peek()) << "nothing published over it";
  // Publishing again replaces the raw message at once, so this peek needs no wait.
  EXPECT_EQ("ok publish", sim->control("publish"));
  EXPECT_EQ(EMC_STAT_TYPE, client->status->peek());

  EXPECT_EQ("ok raw 2", sim->control("raw 2 16"));
  ASSERT_EQ(2, client->error->read());
  EXPECT_EQ(16, client->error->get_address()->size);

  EXPECT_EQ("ok commands hold", sim->control("commands hold"));
  // Writing succeeds while commands are held; the message just stays unread in the buffer. Once
  // reading resumes, the reply to the control line comes first and the line for the waiting
  // command after it.
  EMC_TASK_ABORT abort;
  ASSERT_EQ(0, client->command->write(&abort));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(0, client->command->check_if_read());
  EXPECT_EQ("ok commands read", sim->control("commands read"));
  EXPECT_EQ("503 EMC_TASK_ABORT", sim->nextLine());
}

TEST_F(TaskSimRun, RefusedControlLinesAnswerAnError) {
  // rfind with position 0 finds its text only at the start, so a result of 0 means that the reply
  // begins with it.
  EXPECT_EQ(0u, sim->control("set 20000 int 1").rfind("error: set: offset 20000 is outside", 0));
  EXPECT_EQ(0u, sim->control("sing").rfind("error: unknown control line 'sing'", 0));
  EXPECT_EQ("ok set 196 mode", sim->control("set 196 int 3"));  // and it goes on serving
}

TEST_F(TaskSimRun, SigtermRemovesTheBuffers) {
  client.reset();
  int status = sim->end(SIGTERM);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ(0, file->segmentsLeft());
}

TEST_F(TaskSimRun, StartsAgainAfterBeingKilled) {
  // Leaves a mode in the status that differs from the starting one, so that the check after the
  // restart can tell a fresh status from the one left in the old buffers.
  ASSERT_EQ("ok set 196 mode", sim->control("set 196 int 3"));
  client.reset();
  // SIGKILL cannot be caught, so the process has no chance to remove its buffers.
  ASSERT_TRUE(WIFSIGNALED(sim->end(SIGKILL)));
  EXPECT_GT(file->segmentsLeft(), 0) << "a killed master leaves its buffers";

  // The same file names the same buffers, so the new process has to come up over those the killed
  // one left. Both the status and the error channel are tried afterwards, and a normal end then
  // removes them all.
  start();
  ASSERT_EQ(EMC_STAT_TYPE, client->status->peek());
  EXPECT_EQ(EMC_TASK_MODE_MANUAL, client->stat().task.mode);
  EXPECT_EQ("ok text 12", sim->control("text again"));
  EXPECT_EQ(EMC_OPERATOR_TEXT_TYPE, client->error->read());

  client.reset();
  EXPECT_TRUE(WIFEXITED(sim->end(SIGTERM)));
  EXPECT_EQ(0, file->segmentsLeft());
}

}  // namespace
