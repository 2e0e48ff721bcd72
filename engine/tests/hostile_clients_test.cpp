// The engine program over TCP against clients that misbehave: silent connections, a flood of
// connections, requests that stop half-way, a process short of descriptors, a newer client's fields;
// and serving that ends by itself.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "engine/tests/engine_process.hh"
#include "testing/thrift/hostile_clients.h"

namespace {

using namespace std::chrono_literals;

TEST(EngineServer, WithstandsClientsThatMisbehaveAndSaysWhyServingEnded) {
  engine_test::Machine machine("engine_hostile", {{"ENGINE_IO_TIMEOUT_S", "1"}});
  const int port = machine.port();
  const thrift_testing::Answered answered = [port](std::chrono::milliseconds time) {
    engine_test::Client c(port);
    c->send_Th_getEngineVersion();
    std::string version;
    if (!c.answerWithin(time)) return false;
    c->recv_Th_getEngineVersion(version);
    return version == "23734";
  };
  thrift_testing::expectServedBesideSilentConnections(port, answered);
  thrift_testing::expectServedAfterAFlood(port, answered);
  thrift_testing::expectHalfRequestsDropped(port, "Th_sendProgramOpen", 1s, answered);
  thrift_testing::expectServedAfterRunningOutOfDescriptors(machine.enginePid(), port, answered);

  // A newer panel's field the interface does not know, a list of 1,000 elements, is skipped.
  engine_test::Client client(port);
  const std::string call = thrift_testing::callWithUnknownList(
      "Th_convertAngularUnits", 3,
      [](apache::thrift::protocol::TProtocol& out) {
        out.writeFieldBegin("u", apache::thrift::protocol::T_DOUBLE, 1);
        out.writeDouble(1.5);
        out.writeFieldEnd();
      },
      9, 1000);
  client.transport->write(reinterpret_cast<const uint8_t*>(call.data()), static_cast<uint32_t>(call.size()));
  client.transport->flush();
  EXPECT_EQ(1.5, client->recv_Th_convertAngularUnits());

  ASSERT_TRUE(thrift_testing::failListeningSocket(machine.enginePid(), port));
  const int status = machine.engineEnd(10s);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(1, WEXITSTATUS(status));
  const std::string errors = machine.engineErrors();
  EXPECT_NE(std::string::npos, errors.find("engine: accepting a connection failed: Too many open files; retrying\n"))
      << errors;
  EXPECT_NE(std::string::npos,
            errors.find("engine: serving ended: the listening socket failed: accept(): Invalid argument\n"))
      << errors;
}

}  // namespace
