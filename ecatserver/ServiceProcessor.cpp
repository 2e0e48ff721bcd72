/*
 * Routes a call by its method name. The five methods with large results go through rpc::callOnHeap
 * with a lambda that has the service implementation fill result.success; other names fall through
 * to the generated dispatcher. The static_asserts hold two of the remaining results under 64 KiB
 * at build time.
 */
#include "ecatserver/ServiceProcessor.h"

#include "rpc/heap_call.hh"

// Every other result record fits a connection thread's stack with room to spare.
static_assert(sizeof(ethercat_domainsinfo_each_result) < (64u << 10), "domainsinfo_each's result on the stack");
static_assert(sizeof(ethercat_slaveinfo_each_result) < (64u << 10), "slaveinfo_each's result on the stack");

// An unknown name is left to the base class, whose return value is passed on; the heap branches
// return true once callOnHeap comes back.
bool ethercatServiceProcessor::dispatchCall(apache::thrift::protocol::TProtocol *in,
                                            apache::thrift::protocol::TProtocol *out, const std::string &name,
                                            int32_t seqid, void *callContext)
{
    // The raw pointer is borrowed for the call; eventHandler_ keeps the ownership.
    auto *events = eventHandler_.get();
    if (name == "configinfo_each") {
        rpc::callOnHeap<ethercat_configinfo_each_args, ethercat_configinfo_each_result>(
            events, "ethercat", "configinfo_each", seqid, in, out, callContext,
            [this](auto &, auto &result) { iface_->configinfo_each(result.success); });
    } else if (name == "pdoinfo_each") {
        rpc::callOnHeap<ethercat_pdoinfo_each_args, ethercat_pdoinfo_each_result>(
            events, "ethercat", "pdoinfo_each", seqid, in, out, callContext,
            [this](auto &, auto &result) { iface_->pdoinfo_each(result.success); });
    } else if (name == "sdoinfo_each") {
        rpc::callOnHeap<ethercat_sdoinfo_each_args, ethercat_sdoinfo_each_result>(
            events, "ethercat", "sdoinfo_each", seqid, in, out, callContext,
            [this](auto &, auto &result) { iface_->sdoinfo_each(result.success); });
    } else if (name == "configinfo_a") {
        // This method and pdoinfo_a pass a master and a slave index on from args; the three _each
        // methods leave args unused.
        rpc::callOnHeap<ethercat_configinfo_a_args, ethercat_configinfo_a_result>(
            events, "ethercat", "configinfo_a", seqid, in, out, callContext, [this](auto &args, auto &result) {
                iface_->configinfo_a(result.success, args.masterindex, args.slaveindex);
            });
    } else if (name == "pdoinfo_a") {
        rpc::callOnHeap<ethercat_pdoinfo_a_args, ethercat_pdoinfo_a_result>(
            events, "ethercat", "pdoinfo_a", seqid, in, out, callContext, [this](auto &args, auto &result) {
                iface_->pdoinfo_a(result.success, args.masterindex, args.slaveindex);
            });
    } else {
        return ethercatProcessor::dispatchCall(in, out, name, seqid, callContext);
    }
    return true;
}
