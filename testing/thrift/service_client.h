// A generated Thrift client of a service on a TCP connection of its own to a port of 127.0.0.1
// (buffered transport, binary protocol), as the tests and benchmarks of our servers use it.
#pragma once

#include <poll.h>

#include <chrono>
#include <memory>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

namespace thrift_testing {

template <class ServiceClient>
struct ServiceConnection {
  // Connects at once; a call waits `recvTimeoutMs` for its answer.
  explicit ServiceConnection(int port, int recvTimeoutMs = 20000) {
    using namespace apache::thrift;
    socket = std::make_shared<transport::TSocket>("127.0.0.1", port);
    socket->setRecvTimeout(recvTimeoutMs);
    transport = std::make_shared<transport::TBufferedTransport>(socket);
    protocol = std::make_shared<protocol::TBinaryProtocol>(transport);
    transport->open();
    rpc = std::make_unique<ServiceClient>(protocol);
  }
  ~ServiceConnection() { transport->close(); }
  ServiceConnection(const ServiceConnection&) = delete;
  ServiceConnection& operator=(const ServiceConnection&) = delete;

  ServiceClient* operator->() { return rpc.get(); }
  // Whether an answer arrives within the time.
  bool answerWithin(std::chrono::milliseconds time) {
    pollfd fd{socket->getSocketFD(), POLLIN, 0};
    return poll(&fd, 1, static_cast<int>(time.count())) == 1;
  }

  std::shared_ptr<apache::thrift::transport::TSocket> socket;
  std::shared_ptr<apache::thrift::transport::TTransport> transport;
  std::shared_ptr<apache::thrift::protocol::TProtocol> protocol;
  std::unique_ptr<ServiceClient> rpc;
};

}  // namespace thrift_testing
