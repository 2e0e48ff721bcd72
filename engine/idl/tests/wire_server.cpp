// EngineService test server for the cross-language tests.
//
//   engine_idl_wire_server          serve on 127.0.0.1 with a port the system picks; print
//                                   "PORT <n>" once listening, then one line per call received;
//                                   stop when standard input closes or after 120 s.
//   engine_idl_wire_server --dump   print the binary encodings of the filled status record and
//                                   the filled message record as hex, one per line.

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/server/TSimpleServer.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TServerSocket.h>

#include "recording_handler.h"

namespace engine_idl_test {

void record_call(const std::string& line) { std::cout << line << std::endl; }

}  // namespace engine_idl_test

namespace {

using namespace apache::thrift;

template <class R>
std::string hex_encoding(const R& record) {
  auto buffer = std::make_shared<transport::TMemoryBuffer>();
  protocol::TBinaryProtocol out(buffer);
  record.write(&out);
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : buffer->getBufferAsString()) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

class AnnouncePort : public server::TServerEventHandler {
 public:
  explicit AnnouncePort(std::shared_ptr<transport::TServerSocket> socket) : socket_(std::move(socket)) {}
  void preServe() override { std::cout << "PORT " << socket_->getPort() << std::endl; }

 private:
  std::shared_ptr<transport::TServerSocket> socket_;
};

// Returns when standard input reaches its end or the time limit passes.
void wait_for_stdin_end(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char scratch[256];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 200) > 0 && read(STDIN_FILENO, scratch, sizeof scratch) <= 0) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--dump") {
    engine_idl_test::Th_EMC_STAT status;
    engine_idl_test::fill_status(status);
    engine_idl_test::Th_errorMessage message;
    engine_idl_test::fill_error(message);
    std::cout << hex_encoding(status) << "\n" << hex_encoding(message) << std::endl;
    return 0;
  }

  auto handler = std::make_shared<engine_idl_test::RecordingHandler>();
  auto processor = std::make_shared<EngineThrift::Interface::EngineServiceProcessor>(handler);
  auto socket = std::make_shared<transport::TServerSocket>("127.0.0.1", 0);
  server::TSimpleServer server(processor, socket, std::make_shared<transport::TBufferedTransportFactory>(),
                               std::make_shared<protocol::TBinaryProtocolFactory>());
  server.setServerEventHandler(std::make_shared<AnnouncePort>(socket));

  std::thread watchdog([&server] {
    wait_for_stdin_end(std::chrono::seconds(120));
    server.stop();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    std::_Exit(3);  // stop() did not end serve()
  });
  watchdog.detach();

  server.serve();
  return 0;
}
