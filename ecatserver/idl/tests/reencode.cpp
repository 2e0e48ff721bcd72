// Reads one binary-encoded record of the type named by the argument from standard input, writes it
// back to standard output through the generated C++ code, and its text form to standard error.
// The cross-language test compares the bytes with what the Python bindings wrote.

#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "ethercat_types.h"

namespace {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::transport::TMemoryBuffer;

template <class R>
int reencode(const std::string& in) {
  auto record = std::make_unique<R>();  // the large containers do not fit a default stack
  auto input = std::make_shared<TMemoryBuffer>(reinterpret_cast<uint8_t*>(const_cast<char*>(in.data())),
                                               static_cast<uint32_t>(in.size()), TMemoryBuffer::COPY);
  TBinaryProtocol reader(input);
  if (record->read(&reader) != in.size()) return 3;
  auto output = std::make_shared<TMemoryBuffer>();
  TBinaryProtocol writer(output);
  record->write(&writer);
  std::cout << output->getBufferAsString();
  std::cerr << *record;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  static const std::map<std::string, int (*)(const std::string&)> records = {
      {"slaveinfo", reencode<slaveinfo>},       {"configinfo", reencode<configinfo>},
      {"domaininfo", reencode<domaininfo>},     {"master_info", reencode<master_info>},
      {"pdo_info", reencode<pdo_info>},         {"sdo_info", reencode<sdo_info>},
      {"crc_port_all", reencode<crc_port_all>}, {"DownLoadinfo", reencode<DownLoadinfo>},
      {"slavestate", reencode<slavestate>},     {"pdo_entry_lcec_read_t", reencode<pdo_entry_lcec_read_t>},
      {"pdo_entry_lcec_write_t", reencode<pdo_entry_lcec_write_t>},
  };
  const auto found = argc == 2 ? records.find(argv[1]) : records.end();
  if (found == records.end()) {
    std::cerr << "usage: ecat_idl_reencode RECORD < encoded\n";
    return 2;
  }
  const std::string in{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  return found->second(in);
}
