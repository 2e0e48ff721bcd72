#include "recording_blocks.h"

#include "plc/program/programs.h"

namespace recorded {
std::vector<BlockCall> calls;
std::vector<std::pair<std::string, std::function<void(void*)>>> actions;

void on(const std::string& type, std::function<void(void*)> action) { actions.emplace_back(type, std::move(action)); }

void reset() {
  calls.clear();
  actions.clear();
}

void body(const char* type, void* instance) {
  // An action must not call on() or reset(), since changing the vector would invalidate this loop.
  for (auto& [who, action] : actions)
    if (who == type || who == "*") action(instance);
  calls.push_back({type, instance, false, 0});
}
}  // namespace recorded

#define PLC_RECORDING_BLOCK(B)                                                              \
  void B##_init__(B* data__, BOOL retain) { recorded::calls.push_back({#B, data__, true, retain}); } \
  void B##_body__(B* data__) { recorded::body(#B, data__); }
PLC_RECORDED_BLOCKS(PLC_RECORDING_BLOCK)
