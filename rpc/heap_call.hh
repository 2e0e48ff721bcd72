// One call of a generated service with its argument and result records on the heap. The generated
// dispatcher keeps them on the serving thread's stack, which is no place for answers of megabytes; a
// service's processor serves such methods through this instead, step for step as the generated
// code does (the processor's event handler sees the same calls, so the frame's call slots hold).

#ifndef RPC_HEAP_CALL_HH
#define RPC_HEAP_CALL_HH

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include <thrift/TApplicationException.h>
#include <thrift/TProcessor.h>
#include <thrift/protocol/TProtocol.h>

namespace rpc {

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

  auto result = std::make_unique<Result>();
  try {
    call(*args, *result);
    result->__isset.success = true;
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
  result->write(out);
  out->writeMessageEnd();
  bytes = out->getTransport()->writeEnd();
  out->getTransport()->flush();
  if (events) events->postWrite(context, name.c_str(), bytes);
}

}  // namespace rpc

#endif
