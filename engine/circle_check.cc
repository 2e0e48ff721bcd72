// The circle check: sampling the first two axes' feedback positions through pinprobe's capture
// segment into a file. The sampling thread is not part of this engine yet: the method prints its
// trace line and answers -1, touching neither the segment nor a file.

#include "engine/EngineServiceHandler.hh"
#include "engine/trace.hh"

int32_t EngineServiceHandler::Th_sendCircleCheck(int32_t enable) {
  engineTracef("Th_sendCircleCheck:enable=%d\n", enable);
  return -1;
}
