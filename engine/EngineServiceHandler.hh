// The engine's implementation of EngineService: one object serves every connection and worker.
// Most methods print their trace line and pass their arguments to the NML client (the rows of
// EngineService_methods.hh); the others are start-up (Th_init), the status snapshot, the operator
// messages, the version, the circle check and SDO access.
//
// The handler keeps no state of its own beyond its settings: the client guards its channels, status
// record and message buffers with its own lock, the capture segment is one atomic pointer
// (capture_memory.hh), the SDO calls share one queue and the circle check keeps its one thread.

#ifndef ENGINE_ENGINESERVICEHANDLER_HH
#define ENGINE_ENGINESERVICEHANDLER_HH

#include <string>
#include <vector>

#include "EngineService.h"
#include "engine/EngineService_methods.hh"
#include "engine/engine_settings.hh"
#include "engine/shcom.hh"

// The version the engine reports, in every state.
constexpr const char* kEngineVersion = "23734";

// The methods that never wait for one of the server's call slots: the stops and the commands that
// switch something off (they must reach the task controller whatever else runs; each is one command
// write), and the SDO methods, which wait in a bounded queue of their own (sdo_access.cc).
// A method's name, checked against the interface when it compiles.
#define ENGINE_METHOD(m) (static_cast<void>(&EngineThrift::Interface::EngineServiceIf::m), #m)
inline const std::vector<std::string> kEngineReservedMethods = {
    // stops and "off" commands
    ENGINE_METHOD(Th_sendEstop), ENGINE_METHOD(Th_sendAbort), ENGINE_METHOD(Th_sendJogStop),
    ENGINE_METHOD(Th_sendProgramPause), ENGINE_METHOD(Th_sendDriveDisable), ENGINE_METHOD(Th_sendSpindleOff),
    ENGINE_METHOD(Th_sendBrakeEngage), ENGINE_METHOD(Th_sendMistOff), ENGINE_METHOD(Th_sendFloodOff),
    ENGINE_METHOD(Th_sendLubeOff),
    // SDO access
    ENGINE_METHOD(Th_WriteSDOData), ENGINE_METHOD(Th_WriteSDODataWithoutSubindex), ENGINE_METHOD(Th_ReadSDOData),
    ENGINE_METHOD(Th_WriteSDODataDouble), ENGINE_METHOD(Th_WriteSDODataDoubleWithoutSubindex),
    ENGINE_METHOD(Th_ReadSDODataDouble)};
#undef ENGINE_METHOD

class EngineServiceHandler : public virtual EngineThrift::Interface::EngineServiceIf {
 public:
  // `client` outlives the handler; `settings` name pinprobe's capture segment, the data directory
  // and the EtherCAT tool.
  EngineServiceHandler(EmcClient& client, EngineSettings settings)
      : client_(client), settings_(std::move(settings)) {}

  // Opens the task controller's channels (10 s of retries for the command and status channels, 10 s
  // more for the error channel), then attaches the capture segment: 0 when both are there. Prints
  // "init", and the failing step's result.
  int32_t Th_init() override;
  // The status record as the status channel holds it now; a record of zeros without a status channel.
  void Th_updateStatus(EngineThrift::Interface::Th_EMC_STAT& _return) override;
  // At most one operator message, taken from the error channel in this call.
  void Th_updateError(EngineThrift::Interface::Th_errorMessage& _return) override;
  void Th_getEngineVersion(std::string& _return) override;

  // Circle check (circle_check.cc): 1 sets the sampling flag of the capture segment and starts the
  // thread that writes the path into CircleRoundCheck.txt of the data directory (unless one runs);
  // any other value clears the flag. -1, touching nothing, without a segment; -1 for 1 when the
  // data directory is unusable or the thread cannot start.
  int32_t Th_sendCircleCheck(int32_t enable) override;

  // SDO access through the EtherCAT tool (sdo_access.cc): reads answer the value or -5555 (-5555.0),
  // writes 0 or -1.
  int32_t Th_WriteSDOData(int32_t slaveNum, int32_t index, int32_t subIndex, int32_t value, int32_t type) override;
  int32_t Th_WriteSDODataWithoutSubindex(int32_t slaveNum, int32_t index, int32_t value, int32_t type) override;
  int32_t Th_ReadSDOData(int32_t slaveNum, int32_t index, int32_t subIndex, int32_t type) override;
  int32_t Th_WriteSDODataDouble(int32_t slaveNum, int32_t index, int32_t subIndex, double value,
                                int32_t type) override;
  int32_t Th_WriteSDODataDoubleWithoutSubindex(int32_t slaveNum, int32_t index, double value, int32_t type) override;
  double Th_ReadSDODataDouble(int32_t slaveNum, int32_t index, int32_t subIndex, int32_t type) override;

#define ENGINE_DECLARE_FORWARDING(number, R, method, trace, operation, params, args) R method params override;
  ENGINE_FORWARDING_METHODS(ENGINE_DECLARE_FORWARDING)
#undef ENGINE_DECLARE_FORWARDING

 private:
  EmcClient& client_;
  const EngineSettings settings_;
};

#endif
