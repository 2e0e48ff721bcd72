// SDO reads and writes of the EtherCAT slaves through the EtherCAT master's command-line tool. Each
// call prints its name, checks the data directory, prints the command line it runs, runs the tool
// (sdo_tool.hh), takes the sudo prompt out of the result file, reads its answer from the file
// (sdo_files.hh) and prints "ret=" with it. A run that fails (the tool or sudo missing, a non-zero
// exit, no end within the time limit) fails the call whatever the file holds; a floating-point write
// of a value that cannot be written (not finite) fails before anything runs.
//
// The six methods run one at a time, so that one call's run and result file are done with before
// the next call starts, in the order they came. They hold no call slot of the server (they are
// reserved methods of the frame, EngineServiceHandler.hh): a queue of their own bounds them instead, and a
// call that finds it full fails at once (-5555, -5555.0 or -1), so that no flood of SDO calls, nor
// a tool that hangs, keeps any other call, a stop least of all, waiting.

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine/EngineServiceHandler.hh"
#include "engine/sdo_files.hh"
#include "engine/sdo_tool.hh"
#include "engine/trace.hh"

namespace {

constexpr int32_t kSdoWriteFailed = -1;
constexpr const char* kReadResultFile = "ReadSDO.txt";
constexpr const char* kWriteResultFile = "WriteSDO.txt";

// One SDO call at a time, the others waiting in the order they came; at most kSdoQueue calls in all.
class SdoQueue {
 public:
  // False, at once, when the queue is full; else true once it is this call's turn.
  bool enter() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (next_ - done_ >= kSdoQueue) return false;
    const uint64_t ticket = next_++;
    turn_.wait(lock, [&] { return ticket == done_; });
    return true;
  }
  void leave() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++done_;
    }
    turn_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable turn_;
  uint64_t next_ = 0;  // the ticket of the next call that comes
  uint64_t done_ = 0;  // the ticket whose turn it is
};

SdoQueue sdoCalls;

// This call's turn in the SDO queue, for its scope; `admitted` false when the queue was full.
struct SdoTurn {
  SdoTurn() : admitted(sdoCalls.enter()) {}
  ~SdoTurn() {
    if (admitted) sdoCalls.leave();
  }
  SdoTurn(const SdoTurn&) = delete;
  SdoTurn& operator=(const SdoTurn&) = delete;
  const bool admitted;
};

// Prints the call's name and that it was refused for a full queue.
void traceQueueFull(const char* name) {
  engineTrace(name);
  engineTracef("SDO access refused: %d SDO calls are under way already\n", kSdoQueue);
}

// Runs the tool for one call: true when the run succeeded and `resultPath` is ready to be judged.
// Prints the command line, or why nothing ran, and why a run failed.
bool runForCall(const EngineSettings& settings, const std::vector<std::string>& arguments, const char* resultName,
                SdoResultStream stream, std::string& resultPath) {
  std::string problem = engineDataDirectoryProblem(settings.dataDir);
  if (!problem.empty()) {
    engineTrace(("SDO access refused: " + problem).c_str());
    return false;
  }
  resultPath = settings.dataDir + "/" + resultName;
  engineTrace(sdoCommandLine(settings, arguments, resultPath, stream).c_str());
  std::string failure = runSdoTool(settings, arguments, resultPath, stream);
  removeSubStr(resultPath, sudoPrompt());
  if (!failure.empty()) {
    engineTrace(("SDO tool run failed: " + failure).c_str());
    return false;
  }
  return true;
}

int32_t readInteger(const EngineSettings& settings, const char* name, const std::vector<std::string>& arguments,
                    int type) {
  const SdoTurn turn;
  if (!turn.admitted) {
    traceQueueFull(name);
    engineTracef("ret=%d\n", kSdoReadFailed);
    return kSdoReadFailed;
  }
  engineTrace(name);
  std::string path;
  int32_t ret = kSdoReadFailed;
  if (runForCall(settings, arguments, kReadResultFile, SdoResultStream::Output, path))
    ret = sdoIntegerResult(path, type);
  engineTracef("ret=%d\n", ret);
  return ret;
}

double readDouble(const EngineSettings& settings, const char* name, const std::vector<std::string>& arguments) {
  const SdoTurn turn;
  if (!turn.admitted) {
    traceQueueFull(name);
    engineTracef("ret=%.17g\n", kSdoReadDoubleFailed);
    return kSdoReadDoubleFailed;
  }
  engineTrace(name);
  std::string path;
  double ret = kSdoReadDoubleFailed;
  if (runForCall(settings, arguments, kReadResultFile, SdoResultStream::Output, path)) ret = sdoDoubleResult(path);
  engineTracef("ret=%.17g\n", ret);
  return ret;
}

int32_t write(const EngineSettings& settings, const char* name, const std::vector<std::string>& arguments) {
  const SdoTurn turn;
  if (!turn.admitted) {
    traceQueueFull(name);
    engineTracef("ret=%d\n", kSdoWriteFailed);
    return kSdoWriteFailed;
  }
  engineTrace(name);
  std::string path;
  int32_t ret = kSdoWriteFailed;
  if (runForCall(settings, arguments, kWriteResultFile, SdoResultStream::Error, path)) ret = sdoWriteResult(path);
  engineTracef("ret=%d\n", ret);
  return ret;
}

// A floating-point write: refused, without running the tool, when the value cannot be passed.
int32_t writeDouble(const EngineSettings& settings, const char* name, double value, int type, int32_t slave,
                    int32_t index, bool withSubIndex, int32_t subIndex) {
  if (!sdoDoubleSendable(value, type)) {
    static std::mutex trace;  // the three lines together
    std::lock_guard<std::mutex> lock(trace);
    engineTrace(name);
    engineTracef("SDO write refused: %g cannot be written as %s\n", value, type == 0 ? "float" : "a number");
    engineTracef("ret=%d\n", kSdoWriteFailed);
    return kSdoWriteFailed;
  }
  return write(settings, name,
               sdoDownloadArguments(slave, index, withSubIndex, subIndex, sdoFloatTypeName(type),
                                    sdoDoubleValueText(value, type)));
}

}  // namespace

int32_t EngineServiceHandler::Th_WriteSDOData(int32_t slaveNum, int32_t index, int32_t subIndex, int32_t value,
                                              int32_t type) {
  return write(settings_, "Th_WriteSDOData",
               sdoDownloadArguments(slaveNum, index, true, subIndex, sdoIntegerTypeName(type),
                                    sdoIntegerValueText(value, type)));
}

int32_t EngineServiceHandler::Th_WriteSDODataWithoutSubindex(int32_t slaveNum, int32_t index, int32_t value,
                                                             int32_t type) {
  return write(settings_, "Th_WriteSDODataWithoutSubindex",
               sdoDownloadArguments(slaveNum, index, false, 0, sdoIntegerTypeName(type),
                                    sdoIntegerValueText(value, type)));
}

int32_t EngineServiceHandler::Th_ReadSDOData(int32_t slaveNum, int32_t index, int32_t subIndex, int32_t type) {
  return readInteger(settings_, "Th_ReadSDOData",
                     sdoUploadArguments(slaveNum, index, subIndex, sdoIntegerTypeName(type)), type);
}

int32_t EngineServiceHandler::Th_WriteSDODataDouble(int32_t slaveNum, int32_t index, int32_t subIndex, double value,
                                                    int32_t type) {
  return writeDouble(settings_, "Th_WriteSDODataDouble", value, type, slaveNum, index, true, subIndex);
}

int32_t EngineServiceHandler::Th_WriteSDODataDoubleWithoutSubindex(int32_t slaveNum, int32_t index, double value,
                                                                   int32_t type) {
  return writeDouble(settings_, "Th_WriteSDODataDoubleWithoutSubindex", value, type, slaveNum, index, false, 0);
}

double EngineServiceHandler::Th_ReadSDODataDouble(int32_t slaveNum, int32_t index, int32_t subIndex, int32_t type) {
  return readDouble(settings_, "Th_ReadSDODataDouble",
                    sdoUploadArguments(slaveNum, index, subIndex, sdoFloatTypeName(type)));
}
