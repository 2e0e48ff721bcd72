// Test helpers for generated Thrift records: encoding and decoding through the binary protocol over
// a memory buffer, the raised "set" flags, printing, and hand-made binary-protocol input.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

namespace thrift_testing {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TMemoryBuffer;

inline std::shared_ptr<TMemoryBuffer> buffer_of(const std::string& bytes) {
  return std::make_shared<TMemoryBuffer>(reinterpret_cast<uint8_t*>(const_cast<char*>(bytes.data())),
                                         static_cast<uint32_t>(bytes.size()), TMemoryBuffer::COPY);
}

template <class R>
std::string encode(const R& record) {
  auto buffer = std::make_shared<TMemoryBuffer>();
  TBinaryProtocol protocol(buffer);
  const uint32_t written = record.write(&protocol);
  std::string bytes = buffer->getBufferAsString();
  EXPECT_EQ(written, bytes.size());
  return bytes;
}

template <class R>
void decode_into(R& record, const std::string& bytes) {
  TBinaryProtocol protocol(buffer_of(bytes));
  const uint32_t read = record.read(&protocol);
  EXPECT_EQ(read, bytes.size());
}

// Number of raised "set" flags of a record with `fields` flags. The flags are one-bit members in
// field order, so they occupy the first `fields` bits of __isset; the bits after them are unused.
template <class R>
int raised_flags(const R& record, int fields) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record.__isset);
  int count = 0;
  for (int bit = 0; bit < fields; ++bit) count += (bytes[bit / 8] >> (bit % 8)) & 1;
  return count;
}

template <class R>
std::string printed(const R& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// Hand-made binary-protocol input: fields, nested records (record(id) ... stop()) and the stop byte.
class Wire {
 public:
  Wire() : buffer_(std::make_shared<TMemoryBuffer>()), out_(buffer_) {}
  Wire& byte(int16_t id, int8_t v) { head(apache::thrift::protocol::T_BYTE, id); out_.writeByte(v); return *this; }
  Wire& i16(int16_t id, int16_t v) { head(apache::thrift::protocol::T_I16, id); out_.writeI16(v); return *this; }
  Wire& i32(int16_t id, int32_t v) { head(apache::thrift::protocol::T_I32, id); out_.writeI32(v); return *this; }
  Wire& i64(int16_t id, int64_t v) { head(apache::thrift::protocol::T_I64, id); out_.writeI64(v); return *this; }
  Wire& dbl(int16_t id, double v) { head(apache::thrift::protocol::T_DOUBLE, id); out_.writeDouble(v); return *this; }
  Wire& str(int16_t id, const std::string& v) { head(apache::thrift::protocol::T_STRING, id); out_.writeString(v); return *this; }
  Wire& record(int16_t id) { head(apache::thrift::protocol::T_STRUCT, id); return *this; }
  Wire& stop() { out_.writeFieldStop(); return *this; }
  std::string bytes() const { return buffer_->getBufferAsString(); }

 private:
  void head(apache::thrift::protocol::TType type, int16_t id) { out_.writeFieldBegin("", type, id); }
  std::shared_ptr<TMemoryBuffer> buffer_;
  TBinaryProtocol out_;
};

}  // namespace thrift_testing
