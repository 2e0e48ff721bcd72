// The server frame in this process, serving the engine's interface over TCP to generated clients and
// to clients that misbehave: the call slots, the connection limit, the idle limit and the I/O
// time-out, fields the service does not know, the stop and a listening socket that fails.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EngineService.h"
#include "rpc/server_frame.hh"
#include "testing/thrift/hostile_clients.h"
#include "testing/thrift/service_client.h"
#include "testing/thrift/tcp_ports.h"

namespace {

using namespace std::chrono_literals;
using EngineThrift::Interface::EngineServiceClient;
using thrift_testing::RawConnection;
using Client = thrift_testing::ServiceConnection<EngineServiceClient>;

// Th_sendEstop waits until it is let through; Th_sendProgramOpen answers the length of its text and
// notes the text in the order of the calls; everything else answers at once.
class Handler : public EngineThrift::Interface::EngineServiceNull {
 public:
  int32_t Th_sendEstop() override {
    std::unique_lock<std::mutex> lock(mutex_);
    let_.wait(lock, [this] { return passes_ > 0; });
    --passes_;
    return 7;
  }
  int32_t Th_sendProgramOpen(const std::string& program) override {
    std::lock_guard<std::mutex> lock(mutex_);
    opened_.push_back(program);
    return static_cast<int32_t>(program.size());
  }
  std::vector<std::string> opened() {
    std::lock_guard<std::mutex> lock(mutex_);
    return opened_;
  }
  void Th_getEngineVersion(std::string& version) override { version = "frame"; }
  void letThrough(int calls) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      passes_ += calls;
    }
    let_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable let_;
  int passes_ = 0;
  std::vector<std::string> opened_;
};

// A server of the frame on a free port, serving on a thread of its own.
struct Frame {
  explicit Frame(rpc::FrameLimits limits = {}, std::vector<std::string> reserved = {})
      : port(thrift_testing::freePort()) {
    rpc::ServerFrame frame;
    frame.name = "frame_test";
    frame.bind = "127.0.0.1";
    frame.port = port;
    frame.limits = limits;
    frame.reserved = std::move(reserved);
    server = std::make_unique<rpc::Server>(std::make_shared<EngineThrift::Interface::EngineServiceProcessor>(handler),
                                           frame);
    server->listen();
    serving = std::thread([this] { ended = server->serve(); });
  }
  ~Frame() {
    handler->letThrough(1000);
    server->stop();
    if (serving.joinable()) serving.join();
  }
  // What serve() answered once it has returned.
  std::string ending() {
    serving.join();
    return ended;
  }
  // Waits until `n` calls run (10 s at most).
  bool running(int n) { return until([&] { return server->runningCalls() == n; }); }
  // Waits until `n` calls wait for a slot (10 s at most).
  bool waiting(int n) { return until([&] { return server->waitingCalls() == n; }); }
  template <class F>
  static bool until(F done) {
    for (int k = 0; k < 1000 && !done(); ++k) std::this_thread::sleep_for(10ms);
    return done();
  }

  int port;
  std::shared_ptr<Handler> handler = std::make_shared<Handler>();
  std::unique_ptr<rpc::Server> server;
  std::thread serving;
  std::string ended;
};

TEST(Frame, FifteenCallsRunAtOnceAndTheSixteenthWaitsForASlot) {
  Frame frame;
  std::vector<std::unique_ptr<Client>> held;
  for (int k = 0; k < 15; ++k) {
    held.push_back(std::make_unique<Client>(frame.port));
    (*held.back())->send_Th_sendEstop();
  }
  ASSERT_TRUE(frame.running(15));
  Client late(frame.port);
  late->send_Th_getEngineVersion();
  EXPECT_FALSE(late.answerWithin(300ms)) << "answered while fifteen calls ran";
  EXPECT_EQ(16, frame.server->connections()) << "every connection is served by a thread of its own";

  frame.handler->letThrough(1);
  ASSERT_TRUE(late.answerWithin(10s));
  std::string version;
  late->recv_Th_getEngineVersion(version);
  EXPECT_EQ("frame", version);
  frame.handler->letThrough(14);
  for (auto& c : held) EXPECT_EQ(7, (*c)->recv_Th_sendEstop());
  EXPECT_TRUE(frame.running(0));
}

// Calls that wait for a slot get one in the order they came, and a reserved method (a stop) never
// waits for one: it is answered at once while every slot is held.
TEST(Frame, WaitingCallsAreServedInTheirOrderAndAReservedMethodNeverWaits) {
  Frame frame({}, {"Th_sendJogStop"});
  std::vector<std::unique_ptr<Client>> held;
  for (int k = 0; k < 15; ++k) {
    held.push_back(std::make_unique<Client>(frame.port));
    (*held.back())->send_Th_sendEstop();
  }
  ASSERT_TRUE(frame.running(15));

  std::vector<std::unique_ptr<Client>> queued;
  for (int k = 0; k < 6; ++k) {
    queued.push_back(std::make_unique<Client>(frame.port));
    (*queued.back())->send_Th_sendProgramOpen(std::to_string(k));
    ASSERT_TRUE(frame.waiting(k + 1));
  }
  Client stop(frame.port);
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(0, stop->Th_sendJogStop(1));
  EXPECT_LT(std::chrono::steady_clock::now() - began, 1s) << "the stop waited for a slot";
  EXPECT_EQ(15, frame.server->runningCalls());

  frame.handler->letThrough(1);  // one slot: the waiting calls go one after the other
  for (auto& c : queued) EXPECT_EQ(1, (*c)->recv_Th_sendProgramOpen());
  EXPECT_EQ((std::vector<std::string>{"0", "1", "2", "3", "4", "5"}), frame.handler->opened());
  frame.handler->letThrough(14);
  for (auto& c : held) EXPECT_EQ(7, (*c)->recv_Th_sendEstop());
}

// At the connection limit a new client is taken all the same: the connection that has waited longest
// for its next request is closed for it; when every connection is within a call, the one whose call
// began first.
TEST(Frame, ANewClientAtTheLimitTakesTheRoomOfTheConnectionIdleLongest) {
  rpc::FrameLimits limits;
  limits.maxClients = 2;
  Frame frame(limits);
  std::string version;
  Client first(frame.port);
  first->Th_getEngineVersion(version);
  std::this_thread::sleep_for(20ms);
  Client second(frame.port);
  second->Th_getEngineVersion(version);

  Client third(frame.port);
  third->send_Th_getEngineVersion();
  ASSERT_TRUE(third.answerWithin(5s)) << "a new client was locked out";
  third->recv_Th_getEngineVersion(version);
  EXPECT_EQ("frame", version);
  EXPECT_TRUE(first.answerWithin(5s));  // the end of the connection
  EXPECT_THROW(first->Th_getEngineVersion(version), apache::thrift::transport::TTransportException);
  second->Th_getEngineVersion(version);
  EXPECT_EQ("frame", version) << "the connection idle for less time stays";
  EXPECT_EQ(1, frame.server->connectionsClosedForRoom());

  // Both connections within a call: the earlier call's connection makes room.
  auto busyFirst = std::make_unique<Client>(frame.port);
  (*busyFirst)->send_Th_sendEstop();
  ASSERT_TRUE(frame.running(1));
  auto busySecond = std::make_unique<Client>(frame.port);
  (*busySecond)->send_Th_sendEstop();
  ASSERT_TRUE(frame.running(2));
  Client fourth(frame.port);
  fourth->send_Th_getEngineVersion();
  ASSERT_TRUE(fourth.answerWithin(5s)) << "a new client was locked out by calls that run";
  fourth->recv_Th_getEngineVersion(version);
  EXPECT_EQ("frame", version);
  frame.handler->letThrough(2);
  EXPECT_THROW((*busyFirst)->recv_Th_sendEstop(), apache::thrift::transport::TTransportException);
  EXPECT_EQ(7, (*busySecond)->recv_Th_sendEstop());
}

TEST(Frame, ASilentConnectionIsClosedOnceItsIdleLimitHasPassed) {
  const struct {
    int idleLimitS;
    bool closed;
  } cases[] = {{1, true}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.idleLimitS);
    rpc::FrameLimits limits;
    limits.idleLimitS = c.idleLimitS;
    Frame frame(limits);
    Client client(frame.port);
    std::string version;
    client->Th_getEngineVersion(version);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(c.closed, client.answerWithin(3s));  // the end of the connection
    if (c.closed) {
      EXPECT_GE(std::chrono::steady_clock::now() - began, 900ms);
      EXPECT_THROW(client->Th_getEngineVersion(version), apache::thrift::transport::TTransportException);
    }
  }
}

TEST(Frame, AStalledRequestOrAnAnswerNotTakenDropsItsConnectionAndHoldsNoSlot) {
  rpc::FrameLimits limits;
  limits.ioTimeoutS = 1;
  Frame frame(limits);
  thrift_testing::expectHalfRequestsDropped(frame.port, "Th_sendProgramOpen", 1s, [&](std::chrono::milliseconds t) {
    Client c(frame.port);
    c->send_Th_getEngineVersion();
    return c.answerWithin(t);
  });

  // 4,000 status calls sent (25 MB of answers), no answer read: once the answers fill the way back,
  // the server's writes stall, and the connection goes after the time-out; no call slot is held
  // meanwhile.
  RawConnection greedy(frame.port);
  std::string calls;
  auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  apache::thrift::protocol::TBinaryProtocol out(buffer);
  for (int k = 0; k < 4000; ++k) {
    out.writeMessageBegin("Th_updateStatus", apache::thrift::protocol::T_CALL, k);
    out.writeFieldStop();
    out.writeMessageEnd();
  }
  ASSERT_TRUE(greedy.send(buffer->getBufferAsString()));
  std::this_thread::sleep_for(3s);
  EXPECT_EQ(0, frame.server->runningCalls());
  EXPECT_TRUE(greedy.closedWithin(30s)) << "all the answers came";
}

TEST(Frame, FieldsTheServiceDoesNotKnowAreSkippedAndItsOwnLimitsHold) {
  Frame frame;
  using apache::thrift::protocol::TProtocol;
  const std::string program(300, 'p');
  auto programField = [&](const std::string& text) {
    return [text](TProtocol& out) {
      out.writeFieldBegin("program", apache::thrift::protocol::T_STRING, 1);
      out.writeString(text);
      out.writeFieldEnd();
    };
  };
  const struct {
    const char* what;
    std::string request;
    bool answered;
  } cases[] = {
      {"an unknown list of 1,000 elements", thrift_testing::callWithUnknownList("Th_sendProgramOpen", 1, programField(program), 9, 1000), true},
      {"an unknown list of 100,000 elements", thrift_testing::callWithUnknownList("Th_sendProgramOpen", 1, programField(program), 9, 100000), true},
      {"a text of 64 KiB", thrift_testing::callWithUnknownList("Th_sendProgramOpen", 1, programField(std::string(rpc::kStringLimit, 'x')), 9, 0), true},
      {"a text beyond 64 KiB", thrift_testing::callWithUnknownList("Th_sendProgramOpen", 1, programField(std::string(rpc::kStringLimit + 1, 'x')), 9, 0), false},
      {"an unknown text beyond 64 KiB", thrift_testing::callWithUnknownList("Th_sendProgramOpen", 1, [](TProtocol& out) {
         out.writeFieldBegin("newer", apache::thrift::protocol::T_STRING, 8);
         out.writeString(std::string(rpc::kStringLimit + 1, 'y'));
         out.writeFieldEnd();
       }, 9, 0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Client client(frame.port);
    client.transport->write(reinterpret_cast<const uint8_t*>(c.request.data()), static_cast<uint32_t>(c.request.size()));
    client.transport->flush();
    if (c.answered) {
      const int32_t length = client->recv_Th_sendProgramOpen();
      EXPECT_TRUE(length == 300 || length == rpc::kStringLimit) << length;
      std::string version;
      client->Th_getEngineVersion(version);  // the connection goes on
      EXPECT_EQ("frame", version);
    } else {
      EXPECT_THROW(client->recv_Th_sendProgramOpen(), apache::thrift::transport::TTransportException);
    }
  }
}

// Serving ends by a stop, or when the listening socket fails: then it says why. Either way every
// connection ends with it, one waiting for its next request and one in the middle of a request.
TEST(Frame, ServingEndsWithEveryConnection) {
  for (bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stop" : "listening socket failed");
    Frame frame;
    Client silent(frame.port);
    std::string version;
    silent->Th_getEngineVersion(version);
    RawConnection halfway(frame.port);
    ASSERT_TRUE(halfway.send(thrift_testing::partOfACall("Th_sendProgramOpen")));
    std::this_thread::sleep_for(100ms);
    if (stop) {
      frame.server->stop();
      EXPECT_EQ("", frame.ending());
    } else {
      ASSERT_TRUE(thrift_testing::failListeningSocket(getpid(), frame.port));
      EXPECT_EQ("the listening socket failed: accept(): Invalid argument", frame.ending());
    }
    EXPECT_TRUE(silent.answerWithin(1s));
    EXPECT_THROW(silent->Th_getEngineVersion(version), apache::thrift::transport::TTransportException);
    EXPECT_TRUE(halfway.closedWithin(1s));
  }
}

}  // namespace
