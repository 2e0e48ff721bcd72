// engine: the RPC server through which the operator panel commands and observes the task
// controller. Takes no arguments; its settings come from the environment (engine_settings.hh).
//
// Start-up: the NML channels of the task controller and pinprobe's capture segment (Th_init; a
// failure is printed and the engine serves all the same, a client retries with Th_init), then the
// server listens and serves EngineService until the process is killed. A port that cannot be
// listened on ends the engine with status 1, and so does serving that ends by itself (the listening
// socket failed), with a line saying why.

#include <csignal>
#include <cstdio>
#include <memory>

#include <thrift/transport/TTransportException.h>

#include "engine/EngineServiceHandler.hh"
#include "engine/engine_settings.hh"
#include "engine/shcom.hh"
#include "rpc/server_frame.hh"

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // trace lines leave whole, one by one
  std::signal(SIGPIPE, SIG_IGN);             // a peer or child gone is an error of one call

  EngineSettings settings;
  std::string why;
  if (!engineSettingsFromEnvironment(settings, why)) {
    std::fprintf(stderr, "engine: %s\n", why.c_str());
    return 2;
  }
  forgetSudoPasswordVariable();

  EmcClient client(settings.nmlfile.c_str());
  auto handler = std::make_shared<EngineServiceHandler>(client, settings);
  handler->Th_init();

  rpc::ServerFrame frame;
  frame.name = "engine";
  frame.bind = settings.bind;
  frame.port = settings.port;
  frame.limits = settings.limits;
  frame.reserved = kEngineReservedMethods;
  rpc::Server server(std::make_shared<EngineThrift::Interface::EngineServiceProcessor>(handler), frame);
  try {
    server.listen();
  } catch (const apache::thrift::transport::TTransportException& e) {
    std::fprintf(stderr, "engine: cannot serve on %s port %d: %s\n", settings.bind.c_str(), settings.port, e.what());
    return 1;
  }
  const std::string ended = server.serve();
  std::fprintf(stderr, "engine: serving ended: %s\n", ended.empty() ? "stopped" : ended.c_str());
  return 1;
}
