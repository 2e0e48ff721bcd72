// The engine's RPC server: a thread pool of 15 workers, each serving one connection at a time, over
// buffered transports and the binary protocol. The main thread accepts; a connection beyond the
// fifteenth waits, without limit, until a worker is free. Calls on one connection are answered in
// the order they arrive.
//
// A call whose strings or containers declare more than the limits below closes its own connection
// instead of making a worker allocate what the peer declared; no text of the interface comes near
// the string limit.

#ifndef ENGINE_ENGINE_SERVER_HH
#define ENGINE_ENGINE_SERVER_HH

#include <memory>
#include <string>

#include <thrift/TProcessor.h>
#include <thrift/server/TThreadPoolServer.h>

constexpr int kEngineWorkers = 15;
constexpr int32_t kEngineStringLimit = 64 * 1024;  // bytes of one string
constexpr int32_t kEngineContainerLimit = 16;      // elements of one container (the interface has none)

// A server of `processor` on `bind`:`port`, its workers started. Nothing listens until `serve`.
std::unique_ptr<apache::thrift::server::TThreadPoolServer> makeEngineServer(
    std::shared_ptr<apache::thrift::TProcessor> processor, const std::string& bind, int port);

#endif
