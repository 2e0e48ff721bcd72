// The task-controller exchange across two processes, on the platform's RTAPI user side (SysV shared
// memory; no real-time process needed): the PLC side attaches the segments as the module does, a
// forked stand-in of the task controller publishes status and messages and takes the commands by raw
// byte offsets. Runs on its own keys and removes every segment it made.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cnc_bytes.h"
#include "cnc_peer.h"
#include "plc/interface/CNCInterface.h"
#include "plc/interface/cnc_user_var.h"
#include "plc/interface/orvex_cmd_ring.h"
#include "plc/interface/orvex_mirror.h"
#include "plc/interface/orvexinterface.h"
#include "plc/interface/shm_keys.h"

namespace {

// More than twice the 100 at which the ring's numbers start again, so the run wraps twice and must
// end with both numbers at 250 % 100 = 50.
constexpr int kCommands = 250;
constexpr int kMessages = 5;
constexpr int kFirstMessage = 101;

// Calls `done` at least once and then roughly every 100 microseconds, so a condition with side
// effects repeats them. Only whole seconds are compared, so with 30 it gives up between 30 and 31
// seconds. The monotonic clock is not moved by changes to the system time.
bool waitFor(const std::function<bool()>& done, int seconds = 30) {
  timespec start{}, now{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (!done()) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec > seconds) return false;
    usleep(100);
  }
  return true;
}

struct CncExchangeAcrossProcesses : ::testing::Test {
  int keys[3];
  pid_t peer = -1;

  void SetUp() override {
    const int base = 0x5C000000 | ((getpid() & 0xFFFF) << 4);
    for (int i = 0; i < 3; ++i) keys[i] = base + 1 + i;
    plc_shm_keys.mcode = keys[0];
    plc_shm_keys.user_var = keys[1];
    plc_shm_keys.cnc_exchange = keys[2];
    for (int key : keys) ASSERT_LT(shmget(key, 0, 0), 0) << "test key already in use: " << key;
    clearErrorMsg = false;
  }
  void TearDown() override {
    // The peer is stopped before its segments are removed. The guard matters: kill with -1 would
    // signal every process this one is allowed to signal.
    if (peer > 0) {
      kill(peer, SIGKILL);
      waitpid(peer, nullptr, 0);
    }
    if (ambrelplcCncData != nullptr) orvexDisconnectShardMemory();
    ve_double_array = nullptr;
    muserCommand = nullptr;
    for (int key : keys) {
      const int id = shmget(key, 0, 0);
      if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
  }
};

struct Expected {
  int32_t code;
  int32_t i32_at0;  // when the code carries an int at 0
  double f64;
  std::size_t f64_at;
  bool has_i32;
};

// Command i of the run: five writers in turn, each with its own values.
int postCommand(int i, orvex_Channel_Ref* ch, Expected* e) {
  int error = 0;
  orvex_Axis_Ref ref{};
  // Keeps the axis within 0 to 8. Command 13, for example, takes case 3: code 124, axis 4 and the
  // value 19.5. The factors are exact binary fractions, so the doubles can be compared for
  // equality.
  ref.orvexAddr = i % 9;
  switch (i % 5) {
    case 0:
      *e = {134, i % 9, 0.25 * i, 4, true};
      return orvexAxisSetBacklash(i % 9, 0.25 * i);
    case 1:
      *e = {209, 0, 0.5 * i, 0, false};
      return orvexTrajSetScale(ch, 0.5 * i);
    case 2:
      *e = {507, i, 0, 0, true};
      return orvexTaskPlanRun(ch, i, &error);
    case 3:
      *e = {124, i % 9, 1.5 * i, 4, true};
      return orvexAxisJog(&ref, 1.5 * i, &error);
    default:
      *e = {165, 0, 0.125 * i, 0, false};
      // Parameter 445 must arrive as code 165 with the value at byte 0; the axis reference is
      // passed, but no axis number is looked for in the entry.
      return orvexWriteDoubleParameter(445, &ref, 0.125 * i);
  }
}

TEST_F(CncExchangeAcrossProcesses, EveryCommandArrivesOnceInOrderAndStatusAndMessagesComeBack) {
  ASSERT_EQ(ConectCNCShardMemory(), 0);
  ASSERT_EQ(orvexConnectShardMemory(), 0);

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  peer = fork();
  ASSERT_GE(peer, 0);
  // The child leaves through _exit, so it does not run the test's teardown or flush output buffers
  // copied from the parent.
  if (peer == 0) {
    close(fds[0]);
    const CncPeerPlan plan{keys[2], keys[1], kCommands, kMessages, kFirstMessage};
    _exit(runCncPeer(plan, fds[1]));
  }
  // The parent must drop its copy of the write end, or the reading loop below would never see the
  // end of the pipe.
  close(fds[1]);

  orvex_Channel_Ref ch{};
  ch.orvexAddr = 1;
  ASSERT_TRUE(waitFor([&] {
    orvexUpdateChannel(&ch);
    return ch.readLine == CncPeerStatus::kReadLine;
  })) << "the peer's status never arrived";
  EXPECT_EQ(ch.mode, CncPeerStatus::kMode);
  EXPECT_EQ(ch.state, CncPeerStatus::kState);
  EXPECT_STREQ(ch.file, CncPeerStatus::kFile);
  EXPECT_EQ(std::string(ch.ORVEX_Version, 8), CncPeerStatus::kVersion);
  orvex_Axis_Ref axisRef{};
  axisRef.orvexAddr = 8;
  orvex_axis_stat axisStat{};
  ASSERT_EQ(orvexUpdateAxis(&axisStat, &axisRef), 0);
  EXPECT_EQ(axisRef.axisPosCmd, CncPeerStatus::axisOutput(8));
  EXPECT_EQ(axisStat.drive_enable_status, 1);
  double user = 0;
  ASSERT_EQ(GetREAL64Value(&ch, CncPeerStatus::kUserVariable, false, &user), 0);
  EXPECT_EQ(user, CncPeerStatus::kUserValue);

  // The PLC's scans: one command each, repeated while the ring is full, messages taken on the way.
  std::vector<Expected> expected(kCommands);
  int fullRing = 0;
  for (int i = 0; i < kCommands; ++i) {
    int r;
    // Only a full ring is retried; another refusal ends the wait and is caught by the assertion on
    // r. Each retry posts the same command with the same values, so the order is kept.
    ASSERT_TRUE(waitFor([&] {
      orvexUpdateError(&ch);
      r = postCommand(i, &ch, &expected[i]);
      if (r == ORVEX_ERROR_QUENE_IS_FULL) ++fullRing;
      return r != ORVEX_ERROR_QUENE_IS_FULL;
    })) << "the ring stayed full at command " << i;
    ASSERT_EQ(r, 0) << "command " << i;
  }
  EXPECT_GT(fullRing, 0) << "the ring was found full and the commands were posted again";
  // Messages are expected in errorMsg from index 1, so the last one, 101 + 5 - 1 = 105, is awaited
  // at index 5.
  ASSERT_TRUE(waitFor([&] {
    orvexUpdateError(&ch);
    return ch.errorMsg[kMessages].error == kFirstMessage + kMessages - 1;
  })) << "the messages never all arrived";

  std::vector<CncPeerEntry> taken;
  CncPeerEntry e;
  while (read(fds[0], &e, sizeof e) == static_cast<ssize_t>(sizeof e)) taken.push_back(e);
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(peer, &status, 0), peer);
  // Already reaped, so the teardown must not signal a process id that the system may have given to
  // another process.
  peer = -1;
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the peer failed at its step " << WEXITSTATUS(status);

  ASSERT_EQ(taken.size(), expected.size());
  for (int i = 0; i < kCommands; ++i) {
    SCOPED_TRACE(i);
    const Expected& x = expected[i];
    EXPECT_EQ(taken[i].code, x.code);
    if (x.has_i32) {
      EXPECT_EQ(cnc_bytes::get<int32_t>(taken[i].params, 0), x.i32_at0);
    }
    // Code 507 has no double: its row in `expected` has 0 at offset 0, where the int lies, so
    // comparing would read the wrong bytes.
    if (x.code != 507) {
      EXPECT_EQ(cnc_bytes::get<double>(taken[i].params, x.f64_at), x.f64);
    }
  }

  for (int m = 0; m < kMessages; ++m) EXPECT_EQ(ch.errorMsg[1 + m].error, kFirstMessage + m);
  const uint8_t* seg = reinterpret_cast<const uint8_t*>(ambrelplcCncData);
  EXPECT_EQ(cnc_bytes::get<int32_t>(seg, cnc_bytes::kErrorId), kMessages);
  EXPECT_EQ(cnc_bytes::get<int32_t>(seg, cnc_bytes::kWriteNumber), kCommands % 100);
  EXPECT_EQ(cnc_bytes::get<int32_t>(seg, cnc_bytes::kReadNumber), kCommands % 100);
}

}  // namespace
