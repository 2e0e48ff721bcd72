// The engine program over TCP with generated clients, tasksim as its task controller and a stand-in
// for the EtherCAT tool: a jog stop and an emergency stop reach the task controller within a second
// while SDO calls hang or flood the server; a stop behind an unread command the task controller has
// not read yet arrives right after it; a new client is served at the connection limit.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/tests/engine_process.hh"
#include "engine/tests/sdo_stand.hh"

namespace {

using namespace std::chrono_literals;
using engine_test::Client;
using engine_test::Machine;
using engine_test::SdoStand;
using Clock = std::chrono::steady_clock;

// Whether tasksim prints a command line that begins with `prefix` within `time` (lines before it are
// passed over).
bool commandWithin(Machine& machine, const std::string& prefix, std::chrono::milliseconds time) {
  const auto end = Clock::now() + time;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return false;
    const std::string line = machine.tasksim().nextLine(left);
    if (line.rfind(prefix, 0) == 0) return true;
    if (line.empty()) return false;
  }
}

// A jog stop and an emergency stop on fresh connections: each answered 0 within a second, and the
// task controller reads each within a second.
void expectStopsGetThrough(Machine& machine) {
  const struct {
    const char* what;
    std::function<int32_t(Client&)> call;
    const char* line;
  } stops[] = {
      {"jog stop", [](Client& c) { return c->Th_sendJogStop(0); }, "120 EMC_AXIS_ABORT"},
      {"emergency stop", [](Client& c) { return c->Th_sendEstop(); }, "505 EMC_TASK_SET_STATE state=1"},
  };
  for (const auto& s : stops) {
    SCOPED_TRACE(s.what);
    Client client(machine.port());
    const auto began = Clock::now();
    EXPECT_EQ(0, s.call(client));
    EXPECT_LT(Clock::now() - began, 1s) << "the stop waited";
    EXPECT_TRUE(commandWithin(machine, s.line, 1s)) << "the task controller did not read it";
  }
}

TEST(EngineStopPath, StopsGetThroughWhileSdoCallsHangInEverySlot) {
  SdoStand stand(SdoStand::Tool::Hangs);
  Machine machine("engine_stop_hang", stand.environment());
  Client panel(machine.port());
  ASSERT_EQ(0, panel->Th_sendJogCont(0, 600));
  ASSERT_TRUE(commandWithin(machine, "124 EMC_AXIS_JOG axis=0", 2s));

  // Twenty SDO reads whose tool hangs: one runs, fifteen wait their turn, four find the queue full.
  std::vector<std::unique_ptr<Client>> sdo;
  for (int k = 0; k < 20; ++k) {
    sdo.push_back(std::make_unique<Client>(machine.port()));
    (*sdo.back())->send_Th_ReadSDOData(1, 0x6041, 0, 6);
  }
  const auto until = Clock::now() + 10s;
  while (stand.runs().empty() && Clock::now() < until) std::this_thread::sleep_for(5ms);
  ASSERT_FALSE(stand.runs().empty()) << "the tool never ran";

  expectStopsGetThrough(machine);
  std::string version;
  const auto began = Clock::now();
  panel->Th_getEngineVersion(version);
  EXPECT_LT(Clock::now() - began, 1s) << "an ordinary call waited behind the SDO calls";

  int refused = 0;
  const auto within = Clock::now() + 1s;
  for (auto& c : sdo) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(within - Clock::now());
    if (c->answerWithin(std::max(left, std::chrono::milliseconds(0)))) {
      EXPECT_EQ(-5555, (*c)->recv_Th_ReadSDOData());
      ++refused;
    }
  }
  EXPECT_EQ(4, refused) << "the calls beyond the SDO queue fail at once";
}

TEST(EngineStopPath, StopsGetThroughAFloodOfSdoReads) {
  SdoStand stand(SdoStand::Tool::Answers);
  Machine machine("engine_stop_flood", stand.environment());
  // Two hundred panels reading SDO entries in a loop, each call 50 ms of the tool; a panel whose call
  // found the SDO queue full tries again after as long.
  std::atomic<bool> flooding{true};
  std::atomic<int> answered{0};
  std::vector<std::thread> flood;
  for (int k = 0; k < 200; ++k) {
    flood.emplace_back([&] {
      Client client(machine.port());
      while (flooding) {
        if (client->Th_ReadSDOData(1, 0x6041, 0, 6) != 1) std::this_thread::sleep_for(50ms);
        ++answered;
      }
    });
  }
  const auto until = Clock::now() + 10s;
  while (answered < 400 && Clock::now() < until) std::this_thread::sleep_for(5ms);
  EXPECT_GE(answered, 400) << "the flood did not get going";
  expectStopsGetThrough(machine);
  flooding = false;
  for (std::thread& t : flood) t.join();
}

// With tasksim holding its reads, an ordinary command answered 0 and a stop behind it: the task
// controller reads both, the command first.
TEST(EngineStopPath, AStopBehindAnUnreadCommandReachesTheTaskControllerWithIt) {
  Machine machine("engine_stop_unread");
  using Call = std::function<int32_t(Client&)>;
  const Call jogStop = [](Client& c) { return c->Th_sendJogStop(1); };
  const Call abort = [](Client& c) { return c->Th_sendAbort(); };
  const Call estop = [](Client& c) { return c->Th_sendEstop(); };
  const struct {
    const char* what;
    Call command, stop;
    const char *commandLine, *stopLine;
  } cases[] = {
      {"spindle off, jog stop", [](Client& c) { return c->Th_sendSpindleOff(); }, jogStop, "1305 ", "120 EMC_AXIS_ABORT axis=1"},
      {"brake engage, jog stop", [](Client& c) { return c->Th_sendBrakeEngage(); }, jogStop, "1313 ", "120 EMC_AXIS_ABORT axis=1"},
      {"mist off, jog stop", [](Client& c) { return c->Th_sendMistOff(); }, jogStop, "1405 ", "120 EMC_AXIS_ABORT axis=1"},
      {"flood off, abort", [](Client& c) { return c->Th_sendFloodOff(); }, abort, "1407 ", "503 EMC_TASK_ABORT"},
      {"spindle off, emergency stop", [](Client& c) { return c->Th_sendSpindleOff(); }, estop, "1305 ", "505 EMC_TASK_SET_STATE state=1"},
      {"abort after a brake", [](Client& c) { return c->Th_sendBrakeEngage(); }, abort, "1313 ", "503 EMC_TASK_ABORT"},
  };
  Client panel(machine.port());
  Client stopper(machine.port());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ("ok commands hold", machine.tasksim().control("commands hold"));
    ASSERT_EQ(0, c.command(panel));
    int32_t stopAnswer = -2;
    std::thread stopping([&] { stopAnswer = c.stop(stopper); });
    ASSERT_EQ("ok commands read", machine.tasksim().control("commands read"));
    stopping.join();
    EXPECT_EQ(0, stopAnswer);
    EXPECT_TRUE(commandWithin(machine, c.commandLine, 2s)) << "the command was lost";
    EXPECT_TRUE(commandWithin(machine, c.stopLine, 2s)) << "the stop was lost";
  }
}

// The connection limit filled by silent connections: a new client is answered within 5 s, and so
// is an emergency stop.
TEST(EngineStopPath, ANewClientIsServedAtTheConnectionLimit) {
  Machine machine("engine_stop_limit", {{"ENGINE_MAX_CLIENTS", "4"}});
  std::vector<std::unique_ptr<Client>> idle;
  std::string version;
  for (int k = 0; k < 4; ++k) {
    idle.push_back(std::make_unique<Client>(machine.port()));
    (*idle.back())->Th_getEngineVersion(version);
  }
  Client late(machine.port());
  late->send_Th_getEngineVersion();
  ASSERT_TRUE(late.answerWithin(5s)) << "a new client was locked out";
  late->recv_Th_getEngineVersion(version);
  EXPECT_EQ("23734", version);
  Client stop(machine.port());
  stop->send_Th_sendEstop();
  ASSERT_TRUE(stop.answerWithin(5s));
  EXPECT_EQ(0, stop->recv_Th_sendEstop());
}

}  // namespace
