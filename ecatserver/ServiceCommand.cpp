/*
 * Prepares the tool's commands for the service's methods. commonSetup first passes the request's
 * texts through refuseNulInRequest, then fills a fresh command from the fixed option values or the
 * request's replacements. resultLock hands out the mutex a caller holds from the run until the
 * result has been read. get_pdo_num goes through that same sequence without a request.
 */
#include "ecatserver/ServiceCommand.h"

#include "ecatserver/CommandConfig.h"
#include "ecatserver/PdoShare.h"

#include <thrift/TBase.h>
#include <thrift/protocol/TVirtualProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <iostream>
#include <memory>
#include <stdexcept>

namespace ecat_service {

namespace {

using apache::thrift::protocol::TType;

// Walks a record as if writing it, to see each text with the name of its field.
class NulFinder : public apache::thrift::protocol::TVirtualProtocol<NulFinder> {
public:
    // The frame counts the depth of records against its transport's limit; nothing is written to it.
    NulFinder() : TVirtualProtocol(std::make_shared<apache::thrift::transport::TMemoryBuffer>()) {}

    uint32_t writeStructBegin(const char *) { return 0; }
    uint32_t writeStructEnd() { return 0; }
    // The name is kept until the next field begins, so the text elements of a list are reported
    // under the field that holds them.
    uint32_t writeFieldBegin(const char *name, TType, int16_t)
    {
        field_ = name;
        return 0;
    }
    uint32_t writeFieldEnd() { return 0; }
    uint32_t writeFieldStop() { return 0; }
    uint32_t writeMapBegin(TType, TType, uint32_t) { return 0; }
    uint32_t writeMapEnd() { return 0; }
    uint32_t writeListBegin(TType, uint32_t) { return 0; }
    uint32_t writeListEnd() { return 0; }
    uint32_t writeSetBegin(TType, uint32_t) { return 0; }
    uint32_t writeSetEnd() { return 0; }
    uint32_t writeBool(bool) { return 0; }
    uint32_t writeByte(int8_t) { return 0; }
    uint32_t writeI16(int16_t) { return 0; }
    uint32_t writeI32(int32_t) { return 0; }
    uint32_t writeI64(int64_t) { return 0; }
    uint32_t writeDouble(double) { return 0; }
    uint32_t writeString(const std::string &text)
    {
        refuseNul(field_, text);
        return 0;
    }
    uint32_t writeBinary(const std::string &text) { return writeString(text); }

    // Static so that refuseNulInRequest can check a lone text without walking a record.
    static void refuseNul(const std::string &field, const std::string &text)
    {
        if (text.find('\0') != std::string::npos)
            throw std::runtime_error("Request field '" + field + "' refused: it holds a NUL byte");
    }

private:
    std::string field_;
};

}  // namespace

// A record takes precedence: masters is checked on its own when no record came with it. With
// neither set there is nothing to check.
void refuseNulInRequest(const SetupFromRequest &request)
{
    if (request.record != nullptr) {
        NulFinder finder;
        request.record->write(&finder);
    } else if (request.masters != nullptr) {
        NulFinder::refuseNul("masterindex", *request.masters);
    }
}

const std::string masters = "-";
const std::string positions = "-";
const std::string aliases = "-";
const std::string domains = "-";
const std::string dataTypeStr;
const std::string outputFile;
const std::string skin;
const Command::Verbosity verbosity = Command::Normal;
const bool force = false;
const Command::StringVector commandArgs;

void commonSetup(Command &command, const SetupFromRequest &request)
{
    refuseNulInRequest(request);
    command.setMasters(request.masters ? *request.masters : masters);
    command.setVerbosity(verbosity);
    command.setAliases(aliases);
    command.setPositions(request.positions ? *request.positions : positions);
    command.setDomains(domains);
    command.setDataType(request.dataType ? *request.dataType : dataTypeStr);
    command.setOutputFile(outputFile);
    command.setSkin(skin);
    command.setForce(force);
}

// The array is sized by the last enumerator: FoeWrite is 7, so there are 8 locks. A table added
// after FoeWrite would index past the end unless the size follows it.
std::mutex &resultLock(ResultTable table)
{
    static std::mutex locks[static_cast<int>(ResultTable::FoeWrite) + 1];
    return locks[static_cast<int>(table)];
}

}  // namespace ecat_service

int get_pdo_num()
{
    using namespace ecat_service;
    CommandConfig command;
    commonSetup(command);
    // Held until the return expression has been evaluated, because configs points at results that
    // another run of the same command kind could replace.
    std::lock_guard<std::mutex> guard(resultLock(ResultTable::Config));
    command.execute(commandArgs);
    const myconfig_info *configs = command.return_config_info();
    if (configs == nullptr) {
        std::cout << "no config" << std::endl;
        return 0;
    }
    return pdo_share::mapped_entries(configs, command.get_num_config());
}
