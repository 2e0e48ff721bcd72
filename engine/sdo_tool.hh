// Runs of the EtherCAT master's command-line tool for the SDO methods: the tool's arguments for a
// call, and one run of it (through sudo unless the settings say "none") as a child of the engine,
// with an argument vector and no shell. The password goes to sudo on a pipe, never on a command line.
// What the run prints on the chosen stream lands in a result file of the data directory.

#ifndef ENGINE_SDO_TOOL_HH
#define ENGINE_SDO_TOOL_HH

#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine_settings.hh"

// How long one run may take before its process group is stopped and the call fails.
constexpr int kSdoToolTimeLimitMs = 10000;
// SDO calls at once: the one whose run goes on and those waiting for their turn; a call beyond them
// fails at once.
constexpr int kSdoQueue = 16;

// Tool type of an integer method's type code (0 bool .. 12 sm64), of a floating-point method's
// (0 float, 1 double); null for any other code (the tool then takes the entry's own type).
const char* sdoIntegerTypeName(int type);
const char* sdoFloatTypeName(int type);

// The value as an integer write passes it: the low 8 or 16 bits in hexadecimal for int8 and int16,
// the 32-bit pattern in hexadecimal for int32, decimal for the others.
std::string sdoIntegerValueText(int32_t value, int type);
// Whether a floating-point write can pass the value: a finite number, also once rounded to single
// precision for float (type 0). A write of any other is refused before the tool runs.
bool sdoDoubleSendable(double value, int type);
// The value as a floating-point write passes it, six decimals; rounded to single precision first
// for float.
std::string sdoDoubleValueText(double value, int type);

// Arguments of `upload` of an entry, and of `download` of an entry (`withSubIndex`) or of an object
// by its index alone. A negative value follows "--", so that the tool does not take it for an option.
std::vector<std::string> sdoUploadArguments(int32_t slave, int32_t index, int32_t subIndex, const char* typeName);
std::vector<std::string> sdoDownloadArguments(int32_t slave, int32_t index, bool withSubIndex, int32_t subIndex,
                                              const char* typeName, const std::string& value);

// The stream of the tool that lands in the result file: standard output for reads, standard error
// for writes.
enum class SdoResultStream { Output, Error };

// The command line of a run, as the trace shows it: what runs and the redirection, no password.
std::string sdoCommandLine(const EngineSettings& settings, const std::vector<std::string>& arguments,
                           const std::string& resultPath, SdoResultStream stream);

// Runs the tool with `arguments`, its `stream` into `resultPath` (a file of the data directory):
// empty when the run ended with status 0, else what went wrong. The old result file is removed
// first, so that a run that writes nothing leaves nothing to judge; the output is collected in a
// temporary file of the directory and renamed to the result file when the run has ended. A run that
// takes longer than the time limit has its process group stopped.
std::string runSdoTool(const EngineSettings& settings, const std::vector<std::string>& arguments,
                       const std::string& resultPath, SdoResultStream stream);

// The prompt that sudo writes for the engine's user: "[sudo] password for USER: ".
std::string sudoPrompt();

#endif
