/*
 * Assembles the blocking server from its parts: socket, buffered transports, binary protocol and a
 * started worker pool, all held by the returned object through shared pointers.
 */
#include "engine/engine_server.hh"

#include <thrift/concurrency/ThreadFactory.h>
#include <thrift/concurrency/ThreadManager.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TServerSocket.h>

using namespace apache::thrift;

std::unique_ptr<server::TThreadPoolServer> makeEngineServer(std::shared_ptr<TProcessor> processor,
                                                            const std::string& bind, int port) {
  auto socket = std::make_shared<transport::TServerSocket>(bind, port);
  // Lenient reading also accepts a call whose message header carries no protocol version; replies
  // are written with one.
  auto protocols = std::make_shared<protocol::TBinaryProtocolFactory>(kEngineStringLimit, kEngineContainerLimit,
                                                                      /*strict_read=*/false, /*strict_write=*/true);
  auto transports = std::make_shared<transport::TBufferedTransportFactory>();
  auto workers = concurrency::ThreadManager::newSimpleThreadManager(kEngineWorkers, /*pendingTaskCountMax=*/0);
  workers->threadFactory(std::make_shared<concurrency::ThreadFactory>(/*detached=*/true));
  // The factory must be in place before this call, which creates the worker threads from it.
  workers->start();
  return std::make_unique<server::TThreadPoolServer>(std::move(processor), socket, transports, protocols, workers);
}
