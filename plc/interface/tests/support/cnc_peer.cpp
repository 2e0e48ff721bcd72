/*
 * Plays the task controller's side of the CNC exchange segment. It publishes a status, waits for
 * the PLC to fill the command ring, then takes entries and hands over messages in one polling
 * loop, and finally writes the taken entries to a descriptor. Data changes hands through the write
 * and read numbers and the message flag, stored with release and loaded with acquire order after
 * the data they cover.
 */
#include "cnc_peer.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "cnc_bytes.h"
#include "rtapi.h"

namespace {

using namespace cnc_bytes;

// Uses the monotonic clock, so setting the wall clock cannot stretch or cut the wait.
struct Deadline {
  timespec end{};
  explicit Deadline(int seconds) {
    clock_gettime(CLOCK_MONOTONIC, &end);
    end.tv_sec += seconds;
  }
  bool passed() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec > end.tv_sec || (now.tv_sec == end.tv_sec && now.tv_nsec > end.tv_nsec);
  }
};

void publishStatus(uint8_t* seg) {
  for (int k = 0; k < 9; ++k) {
    put<double>(seg, axis(k) + kAxisOutput, CncPeerStatus::axisOutput(k));
    put<double>(seg, axis(k) + kAxisInput, CncPeerStatus::axisOutput(k) + 0.5);
    put<uint8_t>(seg, axis(k) + kAxisHomed, 1);
    put<int32_t>(seg, axis(k) + kAxisDriveEnable, 1);
  }
  put<int32_t>(seg, kTaskMode, CncPeerStatus::kMode);
  put<int32_t>(seg, kTaskState, CncPeerStatus::kState);
  put<int32_t>(seg, kInterpState, CncPeerStatus::kInterp);
  putText(seg, kTaskFile, CncPeerStatus::kFile);
  std::memcpy(seg + kCncVersion, CncPeerStatus::kVersion, 8);
  // Stored last with release order: a reader that loads this value with acquire order also sees
  // the status written above.
  storeRelease(seg, kTaskReadLine, CncPeerStatus::kReadLine);
}

// Hands over the next message when the PLC has taken the previous one; true once all are taken.
bool handMessages(uint8_t* seg, const CncPeerPlan& plan, int& sent) {
  if (loadFlag(seg, kErrorFlag) != 0) return false;
  // Tested after the flag, so true means the last message was taken and not merely sent.
  if (sent == plan.messages) return true;
  char text[64];
  std::snprintf(text, sizeof text, "[%04d] peer message %d", plan.first_message + sent, sent);
  putText(seg, kErrorStr, text);
  put<int32_t>(seg, kErrorType, 4);
  // Raised after text and type, which the flag announces.
  raiseFlag(seg, kErrorFlag);
  ++sent;
  return false;
}

}  // namespace

int runCncPeer(const CncPeerPlan& plan, int out_fd) {
  const int module = rtapi_init("cnc_peer");
  if (module < 0) return 1;
  const int exch_id = rtapi_shmem_new(plan.exchange_key, module, kSegmentBytes);
  const int var_id = rtapi_shmem_new(plan.user_var_key, module, 400 * 8);
  void* exch = nullptr;
  void* vars = nullptr;
  if (exch_id < 0 || var_id < 0 || rtapi_shmem_getptr(exch_id, &exch) != 0 ||
      rtapi_shmem_getptr(var_id, &vars) != 0)
    return 2;
  auto* seg = static_cast<uint8_t*>(exch);
  put<double>(vars, 8 * CncPeerStatus::kUserVariable, CncPeerStatus::kUserValue);
  publishStatus(seg);

  // One limit of 30 s covers both waiting loops.
  const Deadline deadline(30);
  int sent = 0;
  // The PLC posts until it meets the full ring: 99 entries waiting, entry 0 still free.
  while (loadAcquire(seg, kWriteNumber) != 99) {
    handMessages(seg, plan, sent);
    if (deadline.passed()) return 3;
  }

  std::vector<CncPeerEntry> taken;
  int32_t read = get<int32_t>(seg, kReadNumber);
  bool messagesDone = false;
  // Entries are still taken while messages are outstanding, so more than plan.commands can be
  // collected.
  while (static_cast<int>(taken.size()) < plan.commands || !messagesDone) {
    if (deadline.passed()) return 4;
    messagesDone = handMessages(seg, plan, sent);
    // Equal numbers mean an empty ring.
    if (loadAcquire(seg, kWriteNumber) == read) continue;
    // The read number names the last entry taken, so the next is one further: from 0 comes entry
    // 1, from 99 entry 0.
    read = (read + 1) % 100;
    CncPeerEntry e;
    e.code = get<int32_t>(seg, entry(read));
    std::memcpy(e.params, seg + entry(read) + kParams, sizeof e.params);
    taken.push_back(e);
    storeRelease(seg, kReadNumber, read);  // the entry is free again
  }

  const auto* bytes = reinterpret_cast<const uint8_t*>(taken.data());
  std::size_t left = taken.size() * sizeof(CncPeerEntry);
  while (left > 0) {
    // write may accept only part of the bytes, so the rest is sent in further rounds.
    const ssize_t n = write(out_fd, bytes, left);
    if (n <= 0) return 5;
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
  rtapi_shmem_delete(var_id, module);
  rtapi_shmem_delete(exch_id, module);
  rtapi_exit(module);
  return 0;
}
