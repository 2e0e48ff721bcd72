// The frame of our RPC servers: one thread per connection, at most `maxClients` connections at once,
// and at most `calls` handler calls running at once over all connections, over buffered transports
// and the binary protocol.
//
// A connection costs its thread and its descriptor and nothing of the service: a call slot is taken
// once a request has been read whole and given back before its answer is written, so a client that
// sends nothing, stops in the middle of a request or stops reading its answer holds no slot. Calls
// that wait for a slot get one in the order their requests came. The `reserved` methods never wait
// for a slot: the stops, which must reach the machine whatever else runs, and calls that bound their
// own waiting (the service queues them, or refuses them at once, without holding a slot).
//
// A new connection beyond `maxClients` is taken all the same: to make room, the frame closes the
// connection that has waited longest for its next request (or, when every connection is within a
// request or an answer, the one whose request began first), so that no set of silent or slow
// clients can lock a new client out. Between
// requests a connection may stay silent for the idle limit; within a request, and while an answer
// is sent, each read or write must make progress within the I/O time-out; otherwise the connection
// is closed. Accepted sockets have TCP keepalive, so the peer of a half-open connection is noticed.
// Accept errors (no descriptor, no buffer, a connection aborted before it was taken) and a thread
// that cannot be started back off and retry: the listener never ends while the process runs, but by
// stop() or a failure of the listening socket itself, which serve() reports.
//
// Calls on one connection are answered in the order they arrive; a call whose handler throws a
// std::exception is answered with an application exception carrying its text, and the connection
// stays open. A request whose strings declare more than kStringLimit bytes, or whose known container
// fields declare more than kContainerLimit elements, closes its own connection; fields the service
// does not know (a newer client's) are skipped, whatever their size, without storing them.

#ifndef RPC_SERVER_FRAME_HH
#define RPC_SERVER_FRAME_HH

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <thrift/TProcessor.h>

namespace rpc {

constexpr int32_t kStringLimit = 64 * 1024;  // bytes of one string
constexpr int32_t kContainerLimit = 16;      // elements of one container field the service reads

// What a client can rely on, and what the servers take from the environment.
struct FrameLimits {
  int maxClients = 256;   // connections served at once
  int idleLimitS = 600;   // seconds a connection may stay silent between requests; 0: no limit
  int ioTimeoutS = 30;    // seconds a read within a request, or a write of an answer, may stall
};

// TCP keepalive of accepted sockets: first probe after this long without traffic, then one every
// interval; after this many unanswered probes the connection is dropped.
constexpr int kKeepAliveIdleS = 60;
constexpr int kKeepAliveIntervalS = 10;
constexpr int kKeepAliveProbes = 6;

struct ServerFrame {
  std::string name = "rpc";               // the program, in the lines the frame prints
  std::string bind;                       // numeric address
  int port = 0;
  int calls = 15;                         // handler calls running at once
  std::vector<std::string> reserved;      // methods that never wait for a call slot
  FrameLimits limits;
  std::size_t connectionStack = 2u << 20; // bytes of each connection thread's stack
};

class Server {
 public:
  // A server of `processor` as `frame` says. Nothing listens until listen() or serve().
  Server(std::shared_ptr<apache::thrift::TProcessor> processor, const ServerFrame& frame);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Opens the listening socket now, so that a port that cannot be opened is known before serving.
  // Throws TTransportException.
  void listen();
  // Accepts and serves until stop() (answers "") or until the listening socket fails (answers why).
  // Returns once every connection has ended.
  std::string serve();
  // Ends serving: the accept loop and every connection's wait for a request end; calls that run
  // finish first. Any thread may call it, also before serve().
  void stop();

  // Connections open now, calls holding a slot now, calls waiting for one now, and connections closed
  // to make room for new ones so far (for tests and logs).
  int64_t connections() const;
  int runningCalls() const;
  int waitingCalls() const;
  int64_t connectionsClosedForRoom() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  std::atomic<bool> stopping_{false};
};

}  // namespace rpc

#endif
