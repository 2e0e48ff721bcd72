// Clients that misbehave towards our RPC servers, for tests against the running programs: silent
// connections, floods of connections, requests that stop half-way, calls that carry fields the
// service does not know, a process short of descriptors and a listening socket that fails. (The
// listening socket defers a connection until its first bytes come, so the connections here send
// something to be taken by the server at all.) Each check
// takes `answered`, which makes one real call on a fresh connection with a generated client and
// tells whether its answer came within the time.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

namespace thrift_testing {

using Answered = std::function<bool(std::chrono::milliseconds)>;

// A TCP connection to a port of 127.0.0.1 that speaks no Thrift of its own.
class RawConnection {
 public:
  // Connects and waits for the connection, unless `wait` is false (the connection is then under way
  // when the constructor returns). A `receiveBuffer` (bytes) keeps what the server sends from piling
  // up on this side.
  explicit RawConnection(int port, bool wait = true, int receiveBuffer = 0)
      : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (!wait) fcntl(fd_, F_SETFL, O_NONBLOCK);
    if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 || (!wait && errno == EINPROGRESS);
  }
  ~RawConnection() { close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // Whether something came within `time`: then up to `bytes` of it are read and dropped.
  bool receivedWithin(std::chrono::milliseconds time, std::size_t bytes = 4096) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(time.count())) != 1) return false;
    std::vector<char> buffer(bytes);
    return recv(fd_, buffer.data(), buffer.size(), 0) > 0;
  }
  // Whether the server closed the connection within `time`; what it sends is read and dropped.
  bool closedWithin(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[4096];
      if (recv(fd_, buffer, sizeof buffer, 0) <= 0) return true;
    }
  }

 private:
  int fd_;
  bool connected_ = false;
};

// The bytes of a call of `method` (binary protocol, strict) with sequence number `sequence`, whose
// argument record holds what `fields` writes, then an unknown field `unknownId` holding a list of
// `elements` i32 values, then the stop.
inline std::string callWithUnknownList(
    const std::string& method, int32_t sequence,
    const std::function<void(apache::thrift::protocol::TProtocol&)>& fields, int16_t unknownId, int32_t elements) {
  using namespace apache::thrift::protocol;
  auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  TBinaryProtocol out(buffer);
  out.writeMessageBegin(method, T_CALL, sequence);
  out.writeStructBegin("args");
  out.writeFieldBegin("newer", T_LIST, unknownId);
  out.writeListBegin(T_I32, static_cast<uint32_t>(elements));
  for (int32_t k = 0; k < elements; ++k) out.writeI32(k);
  out.writeListEnd();
  out.writeFieldEnd();
  if (fields) fields(out);
  out.writeFieldStop();
  out.writeStructEnd();
  out.writeMessageEnd();
  return buffer->getBufferAsString();
}

// The first bytes of a call of `method`: its message header and the head of a field of its argument
// record, as a client sends them that stops in the middle of a request.
inline std::string partOfACall(const std::string& method) {
  using namespace apache::thrift::protocol;
  auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  TBinaryProtocol out(buffer);
  out.writeMessageBegin(method, T_CALL, 1);
  out.writeFieldBegin("", T_STRING, 1);
  out.writeI32(100);  // a string of 100 bytes, none of which comes
  return buffer->getBufferAsString();
}

// The bytes of a call of a method no service has, with no arguments: the server answers it with an
// application exception, and the connection goes on.
inline std::string callOfNoMethod() { return callWithUnknownList("no_such_method", 1, {}, 1, 0); }

// 40 connections held open and silent after a call each (a panel that crashed, connections left
// half-open), 20 more that never sent anything: a new client is answered all the same.
inline void expectServedBesideSilentConnections(int port, const Answered& answered) {
  std::vector<std::unique_ptr<RawConnection>> silent;
  for (int k = 0; k < 60; ++k) {
    silent.push_back(std::make_unique<RawConnection>(port));
    ASSERT_TRUE(silent.back()->connected());
    if (k < 40) {
      ASSERT_TRUE(silent.back()->send(callOfNoMethod()));
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(answered(std::chrono::seconds(5))) << "client " << k;
}

// A flood of 1,500 connections, each with the head of a request, closed again in waves of 500: the
// server goes on answering.
inline void expectServedAfterAFlood(int port, const Answered& answered) {
  for (int wave = 0; wave < 3; ++wave) {
    std::vector<std::unique_ptr<RawConnection>> flood;
    for (int k = 0; k < 500; ++k) {
      flood.push_back(std::make_unique<RawConnection>(port));
      flood.back()->send(partOfACall("no_such_method"));
    }
  }
  EXPECT_TRUE(answered(std::chrono::seconds(20)));
}

// Requests that stop half-way hold no call slot: with more of them than there are slots, a client is
// answered at once; each is dropped once the I/O time-out `ioTimeout` has passed without more of it.
inline void expectHalfRequestsDropped(int port, const std::string& method, std::chrono::seconds ioTimeout,
                                      const Answered& answered) {
  std::vector<std::unique_ptr<RawConnection>> stalled;
  for (int k = 0; k < 20; ++k) {
    stalled.push_back(std::make_unique<RawConnection>(port));
    ASSERT_TRUE(stalled.back()->send(partOfACall(method)));
  }
  EXPECT_TRUE(answered(std::chrono::seconds(5)));
  const auto began = std::chrono::steady_clock::now();
  for (auto& s : stalled) EXPECT_TRUE(s->closedWithin(ioTimeout + std::chrono::seconds(20)));
  EXPECT_GE(std::chrono::steady_clock::now() - began, ioTimeout - std::chrono::milliseconds(500));
}

// The descriptors process `pid` has open.
inline int openDescriptors(pid_t pid) {
  int n = 0;
  if (DIR* d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// The process `pid` limited to 64 descriptors while 120 connections come and stay: it cannot take
// them all, retries, and once they have gone it answers again.
inline void expectServedAfterRunningOutOfDescriptors(pid_t pid, int port, const Answered& answered) {
  rlimit before{};
  ASSERT_EQ(0, prlimit(pid, RLIMIT_NOFILE, nullptr, &before));
  rlimit few{64, before.rlim_max};
  ASSERT_EQ(0, prlimit(pid, RLIMIT_NOFILE, &few, nullptr));
  {
    std::vector<std::unique_ptr<RawConnection>> many;
    for (int k = 0; k < 120; ++k) {
      many.push_back(std::make_unique<RawConnection>(port));
      many.back()->send(partOfACall("no_such_method"));
    }
    // Until the process has used up its descriptors (on a loaded machine that may take a while).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (openDescriptors(pid) < 64 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(openDescriptors(pid), 64);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ASSERT_EQ(0, prlimit(pid, RLIMIT_NOFILE, &before, nullptr));
  EXPECT_TRUE(answered(std::chrono::seconds(20)));
}

// Shuts down the socket of process `pid` that listens on `port` (through a copy of its descriptor),
// so that its next accept fails for good. False when no such socket was found.
inline bool failListeningSocket(pid_t pid, int port) {
  const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (process < 0) return false;
  bool done = false;
  for (int fd = 0; fd < 1024 && !done; ++fd) {
    const int copy = static_cast<int>(syscall(SYS_pidfd_getfd, process, fd, 0));
    if (copy < 0) continue;
    int listening = 0;
    socklen_t n = sizeof listening;
    sockaddr_in a{};
    socklen_t an = sizeof a;
    if (getsockopt(copy, SOL_SOCKET, SO_ACCEPTCONN, &listening, &n) == 0 && listening &&
        getsockname(copy, reinterpret_cast<sockaddr*>(&a), &an) == 0 && a.sin_family == AF_INET &&
        ntohs(a.sin_port) == port) {
      done = shutdown(copy, SHUT_RDWR) == 0;
    }
    close(copy);
  }
  close(process);
  return done;
}

}  // namespace thrift_testing
