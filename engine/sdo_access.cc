// SDO reads and writes of the EtherCAT slaves, through the EtherCAT master's command-line tool. The
// tool is not part of this engine yet: every method prints its name and answers as for a tool run
// that produced nothing (reads -5555 or -5555.0, writes -1); no command is run.

#include "engine/EngineServiceHandler.hh"
#include "engine/trace.hh"

namespace {

constexpr int32_t kSdoReadFailed = -5555;
constexpr double kSdoReadDoubleFailed = -5555.0;
constexpr int32_t kSdoWriteFailed = -1;

}  // namespace

int32_t EngineServiceHandler::Th_WriteSDOData(int32_t, int32_t, int32_t, int32_t, int32_t) {
  engineTrace("Th_WriteSDOData");
  return kSdoWriteFailed;
}

int32_t EngineServiceHandler::Th_WriteSDODataWithoutSubindex(int32_t, int32_t, int32_t, int32_t) {
  engineTrace("Th_WriteSDODataWithoutSubindex");
  return kSdoWriteFailed;
}

int32_t EngineServiceHandler::Th_ReadSDOData(int32_t, int32_t, int32_t, int32_t) {
  engineTrace("Th_ReadSDOData");
  return kSdoReadFailed;
}

int32_t EngineServiceHandler::Th_WriteSDODataDouble(int32_t, int32_t, int32_t, double, int32_t) {
  engineTrace("Th_WriteSDODataDouble");
  return kSdoWriteFailed;
}

int32_t EngineServiceHandler::Th_WriteSDODataDoubleWithoutSubindex(int32_t, int32_t, double, int32_t) {
  engineTrace("Th_WriteSDODataDoubleWithoutSubindex");
  return kSdoWriteFailed;
}

double EngineServiceHandler::Th_ReadSDODataDouble(int32_t, int32_t, int32_t, int32_t) {
  engineTrace("Th_ReadSDODataDouble");
  return kSdoReadDoubleFailed;
}
