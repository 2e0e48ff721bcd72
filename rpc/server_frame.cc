#include "rpc/server_frame.hh"

#include "rpc/heap_call.hh"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TVirtualProtocol.h>
#include <thrift/server/TConnectedClient.h>
#include <thrift/server/TServerFramework.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TServerSocket.h>
#include <thrift/transport/TSocket.h>

using namespace apache::thrift;

namespace rpc {

namespace {

constexpr int kMaxBackoffMs = 1000;

// At most `calls` handler calls at once; the others wait for a slot, and get one in the order they
// came (a ticket each): a call that comes later never takes a freed slot before an earlier one.
class CallGate {
 public:
  explicit CallGate(int calls) : free_(calls), calls_(calls) {}
  void acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t ticket = next_++;
    turn_.wait(lock, [&] { return ticket == served_ && free_ > 0; });
    ++served_;
    --free_;
    if (free_ > 0 && served_ != next_) turn_.notify_all();  // the next in line may go as well
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++free_;
    }
    turn_.notify_all();
  }
  int running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_ - free_;
  }
  int waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(next_ - served_);
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable turn_;
  int free_;
  const int calls_;
  uint64_t next_ = 0;    // the ticket the next waiter takes
  uint64_t served_ = 0;  // the ticket whose turn it is
};

// An event that every waiter sees once it is set: the end of serving.
class StopEvent {
 public:
  StopEvent() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) throw std::runtime_error(std::string("no eventfd: ") + std::strerror(errno));
  }
  ~StopEvent() { close(fd_); }
  StopEvent(const StopEvent&) = delete;
  StopEvent& operator=(const StopEvent&) = delete;
  void set() {
    const uint64_t one = 1;
    ssize_t n = write(fd_, &one, sizeof one);
    (void)n;  // a counter already set stays set
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Waits up to `ms` (forever when negative) for `fd` to become readable or for the stop: true when
// `fd` is readable (or has an error or its end to read), false on the stop (`stopped`) or the time-out.
bool waitReadable(int fd, const StopEvent& stop, int ms, bool& stopped) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
  int n;
  while ((n = poll(fds, 2, ms)) < 0 && errno == EINTR) {
  }
  stopped = n > 0 && (fds[1].revents & POLLIN);
  return n > 0 && !stopped && fds[0].revents != 0;
}

// Sleeps `ms`, or less when serving stops.
void pause(const StopEvent& stop, int ms) {
  pollfd fd{stop.fd(), POLLIN, 0};
  while (poll(&fd, 1, ms) < 0 && errno == EINTR) {
  }
}

// Accept errors that pass: the process or the system is short of descriptors or buffers, or the
// connection went before it was taken (Linux hands its pending network errors to accept).
bool passingAcceptError(int error) {
  switch (error) {
    case EMFILE: case ENFILE: case ENOBUFS: case ENOMEM: case ECONNABORTED: case EPERM: case EPROTO:
    case ENOPROTOOPT: case ENETDOWN: case ENETUNREACH: case EHOSTDOWN: case EHOSTUNREACH: case ENONET:
    case EOPNOTSUPP: case ETIMEDOUT:
      return true;
    default:
      return false;
  }
}

using Clock = std::chrono::steady_clock;

// An accepted connection. Besides the socket's own time-outs (no read or write may wait longer than
// the I/O time-out), a request must have come whole within the I/O time-out of its first byte, and
// each write of an answer (64 KiB at most, the transport's buffer) must have left within it: a client
// that trickles its request or takes its answer a few bytes at a time is dropped as well.
class ConnectionSocket : public transport::TSocket {
 public:
  ConnectionSocket(int fd, std::shared_ptr<int> interrupt, int ioMs, uint64_t number)
      : TSocket(fd, std::move(interrupt)), number(number), limit_(std::chrono::milliseconds(ioMs)) {}

  const uint64_t number;  // in the order of acceptance, from 1

  void requestBegins() { deadline_ = Clock::now() + limit_; }

  uint32_t read(uint8_t* buf, uint32_t len) override {
    if (Clock::now() > deadline_)
      throw transport::TTransportException(transport::TTransportException::TIMED_OUT, "the request came too slowly");
    return TSocket::read(buf, len);
  }
  void write(const uint8_t* buf, uint32_t len) override {
    const Clock::time_point end = Clock::now() + limit_;
    for (uint32_t sent = 0; sent < len;) {
      const uint32_t n = write_partial(buf + sent, len - sent);
      sent += n;
      if (n == 0 || (sent < len && Clock::now() > end))
        throw transport::TTransportException(transport::TTransportException::TIMED_OUT, "the answer was taken too slowly");
    }
  }

 private:
  const Clock::duration limit_;
  Clock::time_point deadline_ = Clock::time_point::max();
};

// The listening socket: listens once (an early listen() keeps the socket for serve), accepts with
// close-on-exec (a child the server starts inherits no connection), gives each accepted socket
// keepalive, no delay and the send and receive time-outs, and backs off and retries while accept()
// fails for a reason that passes. Ends with INTERRUPTED once serving stops; with the error when the
// listening socket itself fails.
class ListeningSocket : public transport::TServerSocket {
 public:
  ListeningSocket(const ServerFrame& frame, const StopEvent& stop)
      : TServerSocket(frame.bind, frame.port), name_(frame.name), ioMs_(frame.limits.ioTimeoutS * 1000), stop_(stop) {}

  void listen() override {
    if (listening_) return;
    TServerSocket::listen();
    const int fd = getSocketFD();
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);  // a connection gone between poll and accept
    listening_ = true;
  }
  void close() override {
    TServerSocket::close();
    listening_ = false;
  }

  // Why the accept loop ended, when it was no stop (read on the serving thread, which set it).
  const std::string& failure() const { return failure_; }
  // The number of the connection accepted last (read on the serving thread, which sets it).
  uint64_t lastAccepted() const { return accepted_; }

 protected:
  std::shared_ptr<transport::TTransport> acceptImpl() override {
    int backoffMs = 10;
    for (;;) {
      bool stopped = false;
      if (!waitReadable(getSocketFD(), stop_, -1, stopped)) {
        if (stopped) throw transport::TTransportException(transport::TTransportException::INTERRUPTED);
        fail("poll()", errno);
      }
      sockaddr_storage address{};
      socklen_t length = sizeof address;
      const int fd = accept4(getSocketFD(), reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
      if (fd >= 0) {
        if (troubled_) {
          std::fprintf(stderr, "%s: accepting connections again\n", name_.c_str());
          troubled_ = false;
        }
        return configured(fd, address, length);
      }
      const int error = errno;
      if (error == EINTR || error == EAGAIN || error == EWOULDBLOCK) continue;
      if (!passingAcceptError(error)) fail("accept()", error);
      if (!troubled_) {
        std::fprintf(stderr, "%s: accepting a connection failed: %s; retrying\n", name_.c_str(), std::strerror(error));
        troubled_ = true;
      }
      pause(stop_, backoffMs);
      backoffMs = std::min(2 * backoffMs, kMaxBackoffMs);
    }
  }

 private:
  std::shared_ptr<transport::TTransport> configured(int fd, const sockaddr_storage& address, socklen_t length) {
    const int on = 1, idle = kKeepAliveIdleS, interval = kKeepAliveIntervalS, probes = kKeepAliveProbes;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto socket = std::make_shared<ConnectionSocket>(fd, pChildInterruptSockReader_, ioMs_, ++accepted_);
    socket->setRecvTimeout(ioMs_);
    socket->setSendTimeout(ioMs_);
    socket->setCachedAddress(reinterpret_cast<const sockaddr*>(&address), length);
    return socket;
  }

  [[noreturn]] void fail(const char* what, int error) {
    transport::TTransportException e(transport::TTransportException::UNKNOWN, what, error);
    failure_ = std::string("the listening socket failed: ") + e.what();
    throw e;
  }

  const std::string name_;
  const int ioMs_;
  const StopEvent& stop_;
  bool listening_ = false;
  bool troubled_ = false;
  uint64_t accepted_ = 0;
  std::string failure_;
};

// The binary protocol of a request: strings up to kStringLimit bytes, containers of the service's
// own fields up to kContainerLimit elements; a skipped field (one the service does not know) may
// hold containers of any size and is read past without storing anything.
class RequestProtocol
    : public protocol::TVirtualProtocol<RequestProtocol, protocol::TBinaryProtocolT<transport::TTransport>> {
  using Binary = protocol::TBinaryProtocolT<transport::TTransport>;

 public:
  explicit RequestProtocol(std::shared_ptr<transport::TTransport> transport) : TVirtualProtocol(std::move(transport)) {
    setStringSizeLimit(kStringLimit);
    setContainerSizeLimit(0);  // counted below, where it applies
    setStrict(/*strict_read=*/false, /*strict_write=*/true);
  }

  uint32_t skip(protocol::TType type) {
    ++skipping_;
    struct Done {
      int& depth;
      ~Done() { --depth; }
    } done{skipping_};
    return protocol::skip(*this, type);
  }

  uint32_t readListBegin(protocol::TType& elemType, uint32_t& size) {
    uint32_t n = Binary::readListBegin(elemType, size);
    limit(size);
    return n;
  }
  uint32_t readSetBegin(protocol::TType& elemType, uint32_t& size) {
    uint32_t n = Binary::readSetBegin(elemType, size);
    limit(size);
    return n;
  }
  uint32_t readMapBegin(protocol::TType& keyType, protocol::TType& valType, uint32_t& size) {
    uint32_t n = Binary::readMapBegin(keyType, valType, size);
    limit(size);
    return n;
  }
  uint32_t readString(std::string& str) { return skipping_ ? pass() : Binary::readString(str); }
  uint32_t readBinary(std::string& str) { return skipping_ ? pass() : Binary::readBinary(str); }

 private:
  void limit(uint32_t size) const {
    if (skipping_ == 0 && size > static_cast<uint32_t>(kContainerLimit))
      throw protocol::TProtocolException(protocol::TProtocolException::SIZE_LIMIT);
  }
  // Reads past one string of a skipped field.
  uint32_t pass() {
    int32_t size = 0;
    uint32_t n = readI32(size);
    if (size < 0) throw protocol::TProtocolException(protocol::TProtocolException::NEGATIVE_SIZE);
    if (size > kStringLimit) throw protocol::TProtocolException(protocol::TProtocolException::SIZE_LIMIT);
    uint8_t chunk[4096];
    for (int32_t left = size; left > 0;) {
      const uint32_t part = static_cast<uint32_t>(std::min<int32_t>(left, sizeof chunk));
      trans_->readAll(chunk, part);
      left -= static_cast<int32_t>(part);
    }
    return n + static_cast<uint32_t>(size);
  }

  int skipping_ = 0;
};

class RequestProtocolFactory : public protocol::TProtocolFactory {
 public:
  std::shared_ptr<protocol::TProtocol> getProtocol(std::shared_ptr<transport::TTransport> trans) override {
    return std::make_shared<RequestProtocol>(std::move(trans));
  }
};

// Buffered transports of 64 KiB each way: an answer of several megabytes leaves in a hundred writes
// instead of fourteen thousand (the library's default is 512 bytes). The bytes on the wire are the same.
class WideBufferedTransportFactory : public transport::TTransportFactory {
 public:
  std::shared_ptr<transport::TTransport> getTransport(std::shared_ptr<transport::TTransport> trans) override {
    return std::make_shared<transport::TBufferedTransport>(trans, 1u << 16, 1u << 16);
  }
};

// One connection as the frame sees it between its requests, and whether its call holds a slot.
struct Connection {
  transport::TBufferedTransport* buffered = nullptr;
  ConnectionSocket* socket = nullptr;
  bool holding = false;
  // Kept by the table of connections, under its lock:
  bool waiting = false;        // for its next request (else within a request, a call or an answer)
  Clock::time_point since{};   // of that wait, or of the request
  bool closing = false;        // shut down to make room
};

// The connections whose threads run, for making room at the connection limit: the one that has
// waited longest for its next request is closed (its socket shut down, so that its thread ends as
// on any end of the connection); without such a one, the one whose request began first. Only
// connections accepted before the new one are taken. A connection leaves the table before its
// socket is closed, so no descriptor is shut down after it was given back.
class ConnectionTable {
 public:
  void add(Connection* c) {
    std::lock_guard<std::mutex> lock(mutex_);
    c->since = Clock::now();
    all_.push_back(c);
  }
  void remove(Connection* c) {
    std::lock_guard<std::mutex> lock(mutex_);
    all_.erase(std::remove(all_.begin(), all_.end(), c), all_.end());
  }
  void mark(Connection* c, bool waiting) {
    std::lock_guard<std::mutex> lock(mutex_);
    c->waiting = waiting;
    c->since = Clock::now();
  }
  // Closes one connection accepted before `newcomer` (a number of acceptance) to make room; false
  // when there is none left to close.
  bool makeRoom(uint64_t newcomer) {
    std::lock_guard<std::mutex> lock(mutex_);
    Connection* chosen = nullptr;
    auto earlier = [](const Connection* a, const Connection* b) {
      if (a->waiting != b->waiting) return a->waiting;
      return a->since < b->since;
    };
    for (Connection* c : all_) {
      if (!c->socket || c->closing || c->socket->number >= newcomer) continue;
      if (!chosen || earlier(c, chosen)) chosen = c;
    }
    if (!chosen) return false;
    chosen->closing = true;
    shutdown(chosen->socket->getSocketFD(), SHUT_RDWR);
    ++closedForRoom_;
    return true;
  }
  int64_t closedForRoom() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closedForRoom_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Connection*> all_;
  int64_t closedForRoom_ = 0;
};

// The wait for a connection's next request: up to the idle limit, or until serving stops; then the
// connection is shut down, and the read that follows ends it quietly. A request that begins has the
// I/O time-out to come whole.
class ConnectionEvents : public server::TServerEventHandler {
 public:
  ConnectionEvents(int idleMs, const StopEvent& stop, ConnectionTable& table)
      : idleMs_(idleMs > 0 ? idleMs : -1), stop_(stop), table_(table) {}

  void* createContext(std::shared_ptr<protocol::TProtocol> input, std::shared_ptr<protocol::TProtocol>) override {
    auto* c = new Connection;
    c->buffered = dynamic_cast<transport::TBufferedTransport*>(input->getTransport().get());
    if (c->buffered) c->socket = dynamic_cast<ConnectionSocket*>(c->buffered->getUnderlyingTransport().get());
    table_.add(c);
    return c;
  }
  void deleteContext(void* context, std::shared_ptr<protocol::TProtocol>, std::shared_ptr<protocol::TProtocol>) override {
    auto* c = static_cast<Connection*>(context);
    table_.remove(c);
    delete c;
  }
  void processContext(void* context, std::shared_ptr<transport::TTransport>) override {
    auto* c = static_cast<Connection*>(context);
    if (!c->socket) return;
    uint32_t one = 1;
    bool stopped = false;
    if (c->buffered->borrow(nullptr, &one)) {
      table_.mark(c, false);
      c->socket->requestBegins();  // the next request is here
      return;
    }
    table_.mark(c, true);
    const bool coming = waitReadable(c->socket->getSocketFD(), stop_, idleMs_, stopped);
    table_.mark(c, false);
    if (coming)
      c->socket->requestBegins();  // the next request is on its way
    else
      shutdown(c->socket->getSocketFD(), SHUT_RDWR);
  }

 private:
  const int idleMs_;
  const StopEvent& stop_;
  ConnectionTable& table_;
};

// A call takes a slot once its request has been read whole and gives it back before its answer (or
// its failure) is written; a call of a reserved method takes none.
class CallEvents : public TProcessorEventHandler {
 public:
  CallEvents(CallGate& gate, std::vector<std::string> reserved) : gate_(gate), reserved_(std::move(reserved)) {}
  void* getContext(const char*, void* connection) override { return connection; }
  void freeContext(void* context, const char*) override { release(context); }
  void postRead(void* context, const char* name, uint32_t) override {
    if (!context || isReserved(name)) return;
    gate_.acquire();
    static_cast<Connection*>(context)->holding = true;
  }
  void preWrite(void* context, const char*) override { release(context); }
  void handlerError(void* context, const char*) override { release(context); }

 private:
  // `name` is "Service.method".
  bool isReserved(const char* name) const {
    const char* dot = std::strrchr(name, '.');
    const char* method = dot ? dot + 1 : name;
    return std::find(reserved_.begin(), reserved_.end(), method) != reserved_.end();
  }
  void release(void* context) {
    auto* c = static_cast<Connection*>(context);
    if (!c || !c->holding) return;
    c->holding = false;
    gate_.release();
  }
  CallGate& gate_;
  const std::vector<std::string> reserved_;
};

// One thread per connection, started detached with the frame's stack size. A thread that cannot be
// started costs that connection (it is closed) and a pause of the accept loop, never the service.
class ConnectionServer : public server::TServerFramework {
 public:
  ConnectionServer(std::shared_ptr<TProcessor> processor, std::shared_ptr<ListeningSocket> socket,
                   std::size_t stack, std::string name, const StopEvent& stop, ConnectionTable& table,
                   int maxClients)
      : TServerFramework(std::move(processor), socket, std::make_shared<WideBufferedTransportFactory>(),
                         std::make_shared<RequestProtocolFactory>()),
        listening_(socket.get()), stack_(stack), name_(std::move(name)), stop_(stop), table_(table),
        maxClients_(maxClients) {
    // One more than the limit: the accept loop takes the new connection, and one is closed for it
    // (the loop waits until it has ended before it accepts again).
    setConcurrentClientLimit(static_cast<int64_t>(maxClients) + 1);
  }

  // Returns once every connection's thread has ended.
  void waitForConnections() {
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [this] { return threads_ == 0; });
  }

 protected:
  void onClientConnected(const std::shared_ptr<server::TConnectedClient>& client) override {
    if (getConcurrentClientCount() > maxClients_) table_.makeRoom(listening_->lastAccepted());
    auto* running = new Running{this, client};
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++threads_;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stack_);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int error = pthread_create(&thread, &attr, &ConnectionServer::run, running);
    pthread_attr_destroy(&attr);
    if (error == 0) return;
    delete running;
    threadEnded();
    std::fprintf(stderr, "%s: no thread for a connection (%s): it is closed\n", name_.c_str(), std::strerror(error));
    pause(stop_, 100);
  }
  void onClientDisconnected(server::TConnectedClient*) override {}

 private:
  struct Running {
    ConnectionServer* server;
    std::shared_ptr<server::TConnectedClient> client;
  };

  static void* run(void* argument) {
    auto* running = static_cast<Running*>(argument);
    ConnectionServer* self = running->server;
    try {
      running->client->run();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: a connection ended: %s\n", self->name_.c_str(), e.what());
    } catch (...) {
      std::fprintf(stderr, "%s: a connection ended\n", self->name_.c_str());
    }
    delete running;  // the last hold of the connection: its socket closes, the frame counts it gone
    self->threadEnded();
    return nullptr;
  }

  void threadEnded() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (--threads_ == 0) ended_.notify_all();
  }

  const ListeningSocket* listening_;
  const std::size_t stack_;
  const std::string name_;
  const StopEvent& stop_;
  ConnectionTable& table_;
  const int maxClients_;
  std::mutex mutex_;
  std::condition_variable ended_;
  int threads_ = 0;
};

}  // namespace

struct Server::Parts {
  Parts(std::shared_ptr<TProcessor> processor, const ServerFrame& frame)
      : gate(frame.calls),
        socket(std::make_shared<ListeningSocket>(frame, stop)),
        server(std::make_shared<ConnectionServer>(processor, socket, frame.connectionStack, frame.name, stop, table,
                                                  frame.limits.maxClients)) {
    processor->setEventHandler(std::make_shared<CallEvents>(gate, frame.reserved));
    server->setServerEventHandler(std::make_shared<ConnectionEvents>(frame.limits.idleLimitS * 1000, stop, table));
  }
  StopEvent stop;
  CallGate gate;
  ConnectionTable table;
  std::shared_ptr<ListeningSocket> socket;
  std::shared_ptr<ConnectionServer> server;
};

Server::Server(std::shared_ptr<TProcessor> processor, const ServerFrame& frame)
    : parts_(std::make_unique<Parts>(std::move(processor), frame)) {
  large_answer::keepHeapReturnable();
}

Server::~Server() {
  stop();
  parts_->server->waitForConnections();
}

void Server::listen() { parts_->socket->listen(); }

std::string Server::serve() {
  std::string why;
  try {
    parts_->server->serve();
  } catch (const std::exception& e) {
    why = std::string("serving failed: ") + e.what();
  }
  if (!stopping_) {
    if (why.empty()) why = parts_->socket->failure();
    if (why.empty()) why = "the accept loop ended";
    parts_->stop.set();  // the connections end as well
    parts_->socket->interruptChildren();
  }
  parts_->server->waitForConnections();
  return stopping_ ? std::string() : why;
}

void Server::stop() {
  stopping_ = true;
  parts_->stop.set();
  parts_->server->stop();
}

int64_t Server::connections() const { return parts_->server->getConcurrentClientCount(); }

int Server::runningCalls() const { return parts_->gate.running(); }

int Server::waitingCalls() const { return parts_->gate.waiting(); }

int64_t Server::connectionsClosedForRoom() const { return parts_->table.closedForRoom(); }

}  // namespace rpc
