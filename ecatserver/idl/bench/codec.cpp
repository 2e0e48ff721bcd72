// The two largest answers of the ethercat service through the binary protocol over a memory
// buffer: a default configinfo_all (7,207,751 bytes) and pdoinfo_all (3,646,201 bytes), encoded and
// decoded. Goal: each at most 100 ms for configinfo_all, so a configinfo_each round trip stays
// within 300 ms.

#include <benchmark/benchmark.h>

#include <memory>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "ethercat_types.h"

namespace {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TMemoryBuffer;

template <class R>
void Encode(benchmark::State& state) {
  const auto record = std::make_unique<R>();
  auto buffer = std::make_shared<TMemoryBuffer>();
  TBinaryProtocol protocol(buffer);
  for (auto _ : state) {
    buffer->resetBuffer();
    benchmark::DoNotOptimize(record->write(&protocol));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * buffer->available_read());
}

template <class R>
void Decode(benchmark::State& state) {
  auto encoded = std::make_shared<TMemoryBuffer>();
  TBinaryProtocol writer(encoded);
  std::make_unique<R>()->write(&writer);
  const std::string bytes = encoded->getBufferAsString();
  auto record = std::make_unique<R>();
  for (auto _ : state) {
    auto buffer = std::make_shared<TMemoryBuffer>(reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())),
                                                  static_cast<uint32_t>(bytes.size()));
    TBinaryProtocol protocol(buffer);
    benchmark::DoNotOptimize(record->read(&protocol));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

BENCHMARK_TEMPLATE(Encode, configinfo_all)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Decode, configinfo_all)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Encode, pdoinfo_all)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Decode, pdoinfo_all)->Unit(benchmark::kMillisecond);

}  // namespace
