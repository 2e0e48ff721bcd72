#include "rpc/thread_pool_server.hh"

#include <pthread.h>

#include <cstring>
#include <stdexcept>

#include <thrift/concurrency/ThreadFactory.h>
#include <thrift/concurrency/ThreadManager.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TServerSocket.h>

using namespace apache::thrift;

namespace rpc {

namespace {

// A server socket that listens once: a second listen (serve's own, after `listen`) keeps the socket.
class ListenOnceSocket : public transport::TServerSocket {
 public:
  using TServerSocket::TServerSocket;
  void listen() override {
    if (listening_) return;
    TServerSocket::listen();
    listening_ = true;
  }
  void close() override {
    TServerSocket::close();
    listening_ = false;
  }

 private:
  bool listening_ = false;
};

// Buffered transports of 64 KiB each way: an answer of several megabytes leaves in a hundred writes
// instead of fourteen thousand (the library's default is 512 bytes). The bytes on the wire are the same.
class WideBufferedTransportFactory : public transport::TTransportFactory {
 public:
  std::shared_ptr<transport::TTransport> getTransport(std::shared_ptr<transport::TTransport> trans) override {
    return std::make_shared<transport::TBufferedTransport>(trans, 1u << 16, 1u << 16);
  }
};

void setDefaultThreadStack(std::size_t bytes) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int error = pthread_attr_setstacksize(&attr, bytes);
  if (error == 0) error = pthread_setattr_default_np(&attr);
  pthread_attr_destroy(&attr);
  if (error != 0) throw std::runtime_error(std::string("cannot set the worker stack: ") + std::strerror(error));
}

}  // namespace

std::size_t defaultThreadStack() {
  pthread_attr_t attr;
  std::size_t bytes = 0;
  if (pthread_getattr_default_np(&attr) == 0) {
    pthread_attr_getstacksize(&attr, &bytes);
    pthread_attr_destroy(&attr);
  }
  return bytes;
}

std::unique_ptr<server::TThreadPoolServer> makeThreadPoolServer(std::shared_ptr<TProcessor> processor,
                                                                const ServerFrame& frame) {
  if (frame.workerStack != 0) setDefaultThreadStack(frame.workerStack);
  auto socket = std::make_shared<ListenOnceSocket>(frame.bind, frame.port);
  auto protocols = std::make_shared<protocol::TBinaryProtocolFactory>(kStringLimit, kContainerLimit,
                                                                      /*strict_read=*/false, /*strict_write=*/true);
  auto transports = std::make_shared<WideBufferedTransportFactory>();
  auto workers = concurrency::ThreadManager::newSimpleThreadManager(frame.workers, /*pendingTaskCountMax=*/0);
  workers->threadFactory(std::make_shared<concurrency::ThreadFactory>(/*detached=*/true));
  workers->start();
  return std::make_unique<server::TThreadPoolServer>(std::move(processor), socket, transports, protocols, workers);
}

void listen(server::TThreadPoolServer& server) { server.getServerTransport()->listen(); }

}  // namespace rpc
