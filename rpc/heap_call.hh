// One call of a generated service whose answer may run to megabytes. The generated dispatcher keeps
// the argument and result records on the serving thread's stack, which is no place for them; a
// service's processor serves such methods through this instead, step for step as the generated code
// does (the processor's event handler sees the same calls, so the frame's call slots hold).
//
// The memory such answers cost is bounded whatever the clients do: at most kLargeAnswerBuilds
// results are built at once (the records and their encoding live only while a call's slot is held),
// and what a slow reader holds while its answer leaves is the encoded result alone, shared by every
// answer of the same bytes (forty clients reading the same configuration hold one copy). Once the
// last answer holding an encoding has left, the memory goes back to the system.

#ifndef RPC_HEAP_CALL_HH
#define RPC_HEAP_CALL_HH

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include <thrift/TApplicationException.h>
#include <thrift/TProcessor.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocol.h>
#include <thrift/transport/TBufferTransports.h>

namespace rpc {

// Results of large answers built at once.
constexpr int kLargeAnswerBuilds = 2;

namespace large_answer {

// A turn to build one large result, for its scope (the others wait; a build takes no longer than
// its handler call).
class BuildTurn {
 public:
  BuildTurn();
  ~BuildTurn();
  BuildTurn(const BuildTurn&) = delete;
  BuildTurn& operator=(const BuildTurn&) = delete;
};

// The encoding `bytes`, shared with every answer under way that holds the same bytes; the memory
// goes back to the system once the last holder lets go.
std::shared_ptr<const std::string> share(std::string&& bytes);

// Makes the process's heap give large blocks back to the system as they are freed (the frame calls
// it once it serves).
void keepHeapReturnable();

// Encodings held now, and their bytes (for tests and logs).
struct Held {
  int answers = 0;
  std::size_t bytes = 0;
};
Held held();

// Writes `bytes` to `transport` in pieces of the frame's buffer size, so that each write of the
// answer has the I/O time-out of its own.
void writeInPieces(apache::thrift::transport::TTransport& transport, const std::string& bytes);

}  // namespace large_answer

// Reads the arguments of `method` of `service` from `in`, runs call(args, result) and writes the
// result (or the application exception of a std::exception it threw) to `out`. `call` sets the
// result's `success`.
template <class Args, class Result, class Call>
void callOnHeap(apache::thrift::TProcessorEventHandler* events, const char* service, const char* method,
                int32_t seqid, apache::thrift::protocol::TProtocol* in, apache::thrift::protocol::TProtocol* out,
                void* callContext, Call call) {
  using apache::thrift::protocol::T_EXCEPTION;
  using apache::thrift::protocol::T_REPLY;
  const std::string name = std::string(service) + "." + method;
  void* context = events ? events->getContext(name.c_str(), callContext) : nullptr;
  apache::thrift::TProcessorContextFreer freer(events, context, name.c_str());
  if (events) events->preRead(context, name.c_str());

  auto args = std::make_unique<Args>();
  args->read(in);
  in->readMessageEnd();
  uint32_t bytes = in->getTransport()->readEnd();
  if (events) events->postRead(context, name.c_str(), bytes);

  std::shared_ptr<const std::string> encoded;
  try {
    const large_answer::BuildTurn turn;
    auto result = std::make_unique<Result>();
    call(*args, *result);
    result->__isset.success = true;
    auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    apache::thrift::protocol::TBinaryProtocolT<apache::thrift::transport::TMemoryBuffer> encoder(buffer);
    result->write(&encoder);
    result.reset();
    encoded = large_answer::share(buffer->getBufferAsString());
  } catch (const std::exception& e) {
    if (events) events->handlerError(context, name.c_str());
    apache::thrift::TApplicationException x(e.what());
    out->writeMessageBegin(method, T_EXCEPTION, seqid);
    x.write(out);
    out->writeMessageEnd();
    out->getTransport()->writeEnd();
    out->getTransport()->flush();
    return;
  }
  if (events) events->preWrite(context, name.c_str());
  out->writeMessageBegin(method, T_REPLY, seqid);
  large_answer::writeInPieces(*out->getTransport(), *encoded);
  out->writeMessageEnd();
  bytes = out->getTransport()->writeEnd();
  out->getTransport()->flush();
  if (events) events->postWrite(context, name.c_str(), bytes);
}

}  // namespace rpc

#endif
