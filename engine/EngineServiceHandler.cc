/*
 * Expands the method table into handler methods that trace and then return the client's answer,
 * and writes out start-up, status, operator messages and version by hand. Compile-time checks on
 * the table's size and order stop the build when a row is lost or misplaced.
 */
#include "engine/EngineServiceHandler.hh"

#include "engine/capture_memory.hh"
#include "engine/status_snapshot.hh"
#include "engine/trace.hh"

using namespace EngineThrift::Interface;

namespace {

// How long start-up waits for the task controller's channels, per phase, and how often it tries.
constexpr double kNmlRetryTime = 10.0;
constexpr double kNmlRetryInterval = 1.0;

// The rows' numbers run up the interface, and every method of it is either a row or answered here.
constexpr int kForwardingMethods = 0
#define ENGINE_COUNT(number, ...) +1
    ENGINE_FORWARDING_METHODS(ENGINE_COUNT)
#undef ENGINE_COUNT
    ;
// Each row adds one to the 0 above, and 176 rows plus 11 handler methods make the interface's 187.
static_assert(kForwardingMethods == 176, "176 methods forward to the client, 11 answer in the handler");

// Strictly rising numbers rule out duplicates but allow gaps: 143 followed by 145 passes, a second
// 145 would not.
constexpr bool numbersRise() {
  int previous = 0;
  bool rising = true;
#define ENGINE_RISES(number, ...) \
  rising = rising && (number) > previous && (number) <= 187; \
  previous = (number);
  ENGINE_FORWARDING_METHODS(ENGINE_RISES)
#undef ENGINE_RISES
  return rising;
}
static_assert(numbersRise(), "rows in interface order");

}  // namespace

// A channel failure returns before the capture segment is attached.
int32_t EngineServiceHandler::Th_init() {
  engineTrace("init");
  int r = client_.tryNml(kNmlRetryTime, kNmlRetryInterval);
  if (r != 0) {
    engineTracef("init nml ret=%d\n", r);
    return r;
  }
  // Only a negative result is a failure here; any other is answered as 0.
  r = connectmemory(settings_.captureKey);
  if (r < 0) {
    engineTracef("init mem ret=%d\n", r);
    return r;
  }
  return 0;
}

void EngineServiceHandler::Th_updateStatus(Th_EMC_STAT& _return) {
  client_.refreshStatus([&](const EMC_STAT* status) {
    // Without a record, _return stays as the caller passed it.
    if (status) copyStatusSnapshot(*status, _return);
  });
}

void EngineServiceHandler::Th_updateError(Th_errorMessage& _return) {
  EmcOperatorMessages m = client_.takeOperatorMessages();
  _return.error_string = std::move(m.error_string);
  _return.operator_text_string = std::move(m.operator_text_string);
  _return.operator_display_string = std::move(m.operator_display_string);
}

void EngineServiceHandler::Th_getEngineVersion(std::string& _return) {
  engineTrace("Th_getEngineVersion");
  _return = kEngineVersion;
}

// params and args bring their own parentheses, so row 17 ends in client_.sendJogCont(axis, speed).
#define ENGINE_DEFINE_FORWARDING(number, R, method, trace, operation, params, args) \
  R EngineServiceHandler::method params {                                          \
    engineTrace(trace);                                                            \
    return client_.operation args;                                                 \
  }
ENGINE_FORWARDING_METHODS(ENGINE_DEFINE_FORWARDING)
#undef ENGINE_DEFINE_FORWARDING
