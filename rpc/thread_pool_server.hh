// The frame of our RPC servers: a thread pool of workers, each serving one connection at a time, over
// buffered transports and the binary protocol. The main thread accepts; a connection beyond the
// last worker waits, without limit, until a worker is free. Calls on one connection are answered in
// the order they arrive; a call whose handler throws a std::exception is answered with an
// application exception carrying its text, and the connection stays open.
//
// A call whose strings or containers declare more than the limits below closes its own connection
// instead of making a worker allocate what the peer declared.

#ifndef RPC_THREAD_POOL_SERVER_HH
#define RPC_THREAD_POOL_SERVER_HH

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <thrift/TProcessor.h>
#include <thrift/server/TThreadPoolServer.h>

namespace rpc {

constexpr int32_t kStringLimit = 64 * 1024;  // bytes of one string
constexpr int32_t kContainerLimit = 16;      // elements of one container in a request

struct ServerFrame {
  std::string bind;               // numeric address
  int port = 0;
  int workers = 15;
  std::size_t workerStack = 0;    // bytes of each worker's stack; 0: the process default
};

// A server of `processor` as `frame` says, its workers started. With a worker stack, the process's
// default thread stack becomes that size before the workers are made (Thrift's thread factory takes
// the default). Nothing listens until `listen` or `serve`.
std::unique_ptr<apache::thrift::server::TThreadPoolServer> makeThreadPoolServer(
    std::shared_ptr<apache::thrift::TProcessor> processor, const ServerFrame& frame);

// Opens the server's listening socket now, so that a port that cannot be opened is known before
// serving; `serve` then takes the socket as it is. Throws TTransportException.
void listen(apache::thrift::server::TThreadPoolServer& server);

// The process's default thread stack in bytes.
std::size_t defaultThreadStack();

}  // namespace rpc

#endif
