// The CNC exchange segment as the task controller sees it: byte offsets and raw accessors. Tests and
// the task-controller stand-in reach the segment only through these, never through the PLC's record,
// so a layout mistake in the record shows up as a wrong byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace cnc_bytes {

constexpr std::size_t kSegmentBytes = 97004;

// Axis status record k.
constexpr std::size_t axis(int k) { return 240 * static_cast<std::size_t>(k); }
constexpr std::size_t kAxisType = 4, kAxisUnits = 8, kAxisBacklash = 16, kAxisFerrorHighMark = 64;
constexpr std::size_t kAxisOutput = 72, kAxisInput = 80, kAxisVelocity = 88;
constexpr std::size_t kAxisInpos = 96, kAxisHoming = 97, kAxisHomed = 98, kAxisFault = 99, kAxisEnabled = 100;
constexpr std::size_t kAxisOverrideLimits = 105, kAxisPipeDiff = 108, kAxisDriveEnable = 116;
constexpr std::size_t kAxisGantryErrorId = 136, kAxisGantryJointError = 140, kAxisGantryError = 148;
constexpr std::size_t kAxisEchoStatus = 152 + 8;

// Trajectory status.
constexpr std::size_t kTraj = 2160;
constexpr std::size_t kTrajLinearUnits = kTraj + 0, kTrajAxisMask = kTraj + 28, kTrajMode = kTraj + 32;
constexpr std::size_t kTrajEnabled = kTraj + 36, kTrajQueue = kTraj + 40, kTrajId = kTraj + 52;
constexpr std::size_t kTrajPaused = kTraj + 60, kTrajScale = kTraj + 64, kTrajSpindleScale = kTraj + 80;
constexpr std::size_t kTrajPosition = kTraj + 88, kTrajPosCmd = kTraj + 232, kTrajMaxAcc = kTraj + 328;
constexpr std::size_t kTrajProbing = kTraj + 409, kTrajMotionType = kTraj + 420, kTrajDtg = kTraj + 432;
constexpr std::size_t kTrajCurrentVel = kTraj + 504, kTrajFeedHold = kTraj + 515;

// Motion block.
constexpr std::size_t kHeartbeat = 2884, kSynchDi = 2888, kSynchDo = 3144, kAnalogIn = 3400, kAnalogOut = 3912;
constexpr std::size_t kDebug = 4424, kMcodePause = 4440, kFilterTime = 4444, kAccTime = 4460;
constexpr std::size_t kAutoBreakPoint = 4468;

// Task status.
constexpr std::size_t kTask = 4472;
constexpr std::size_t kTaskMode = 4476, kTaskState = 4480, kTaskExecState = 4484, kInterpState = 4488;
constexpr std::size_t kTaskReadLine = 4500, kTaskFile = 4507, kTaskCommand = 4762, kG5xIndex = 5092;
constexpr std::size_t kRotationXy = 5168, kToolOffset = 5176, kActiveMCodes = 5312, kActiveSettings = 5352;
constexpr std::size_t kCncVersion = 5400, kAllAxisEnable = 5408;

// Command ring.
constexpr std::size_t kWriteNumber = 5412, kReadNumber = 5416;
constexpr std::size_t entry(int i) { return 5420 + 908 * static_cast<std::size_t>(i); }
constexpr std::size_t kParams = 4;          // the union, within an entry
constexpr std::size_t kParamBytes = 904;

// Operator messages.
constexpr std::size_t kErrorType = 96220, kErrorId = 96224, kTextId = 96228, kDisplayId = 96232;
constexpr std::size_t kErrorFlag = 96236, kTextFlag = 96237, kDisplayFlag = 96238;
constexpr std::size_t kErrorStr = 96239, kTextStr = 96494, kDisplayStr = 96749;

template <class T>
T get(const void* base, std::size_t off) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + off, sizeof v);
  return v;
}
template <class T>
void put(void* base, std::size_t off, T v) {
  std::memcpy(static_cast<uint8_t*>(base) + off, &v, sizeof v);
}
inline void putText(void* base, std::size_t off, const char* text) {
  std::memcpy(static_cast<uint8_t*>(base) + off, text, std::strlen(text) + 1);
}

// The fields that hand data over between the two processes, with their ordering.
inline int32_t loadAcquire(const void* base, std::size_t off) {
  return __atomic_load_n(reinterpret_cast<const int32_t*>(static_cast<const uint8_t*>(base) + off),
                         __ATOMIC_ACQUIRE);
}
inline void storeRelease(void* base, std::size_t off, int32_t v) {
  __atomic_store_n(reinterpret_cast<int32_t*>(static_cast<uint8_t*>(base) + off), v, __ATOMIC_RELEASE);
}
inline uint8_t loadFlag(const void* base, std::size_t off) {
  return __atomic_load_n(static_cast<const uint8_t*>(base) + off, __ATOMIC_ACQUIRE);
}
inline void raiseFlag(void* base, std::size_t off) {
  __atomic_store_n(static_cast<uint8_t*>(base) + off, uint8_t{1}, __ATOMIC_RELEASE);
}

}  // namespace cnc_bytes
