// The dispatcher of the ethercat service: the generated one, but for the methods whose result
// records are too large for a connection thread's stack (configinfo_each 7 MB, pdoinfo_each 3.6 MB,
// sdoinfo_each, configinfo_a, pdoinfo_a), whose records it keeps on the heap for the call.
#pragma once

#include "ethercat.h"

#include <memory>
#include <string>

class ethercatServiceProcessor : public ethercatProcessor {
public:
    explicit ethercatServiceProcessor(std::shared_ptr<ethercatIf> iface) : ethercatProcessor(std::move(iface)) {}

protected:
    bool dispatchCall(apache::thrift::protocol::TProtocol *in, apache::thrift::protocol::TProtocol *out,
                      const std::string &name, int32_t seqid, void *callContext) override;
};
