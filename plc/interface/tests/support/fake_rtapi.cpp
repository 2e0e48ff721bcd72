/*
 * Backs the RTAPI module, shared-memory and message calls with one process-wide State, so code
 * under test runs without a realtime system. rtapi_init hands out the module id that
 * rtapi_shmem_new demands; the attachment id from there serves getptr and delete. A segment lives
 * as long as its user count is above zero. Tests fill the fail lists beforehand and read the
 * release, call and message logs afterwards.
 */
#include "fake_rtapi.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "rtapi.h"

namespace fake_rtapi {

State& state() {
  static State s;
  return s;
}

// Frees every segment buffer and restarts ids at 1, so pointers obtained earlier from create, find
// or rtapi_shmem_getptr dangle.
void reset() { state() = State{}; }

static bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// An existing segment keeps its size and contents whatever size is passed. The user added here has
// no attachment id, so the segment outlives the module's own rtapi_shmem_delete calls.
uint8_t* create(int key, unsigned long size) {
  Segment& seg = state().segments[key];
  if (seg.size == 0) {
    seg.size = size;
    // Rounds up to whole 8-byte words: size 12 gives (12 + 7) / 8 = 2 words, 16 bytes.
    seg.storage.assign((size + 7) / 8, 0);
  }
  ++seg.users;  // held by the other program
  return seg.bytes();
}

Segment* find(int key) {
  auto it = state().segments.find(key);
  return it == state().segments.end() ? nullptr : &it->second;
}

}  // namespace fake_rtapi

using namespace fake_rtapi;

extern "C" {

int rtapi_init(const char* modname) {
  State& s = state();
  if (std::find(s.fail_init.begin(), s.fail_init.end(), modname) != s.fail_init.end()) return -ENOMEM;
  const int id = s.next_id++;
  s.registrations[id] = modname;
  return id;
}

int rtapi_exit(int module_id) {
  // Logged before the id is checked, so failing calls show up too.
  state().releases.push_back("exit " + std::to_string(module_id));
  auto it = state().registrations.find(module_id);
  // The name must be read before the erase below invalidates the iterator.
  state().calls.push_back("rtapi_exit " + (it == state().registrations.end() ? std::string("?") : it->second));
  return state().registrations.erase(module_id) == 1 ? 0 : -EINVAL;
}

int rtapi_shmem_new(int key, int module_id, unsigned long size) {
  State& s = state();
  if (!s.registrations.count(module_id) || contains(s.fail_new, key)) return -EINVAL;
  Segment* existing = find(key);
  // A smaller request attaches to the existing segment; a larger one fails, so a buffer never
  // moves under pointers already handed out.
  if (existing != nullptr && existing->size < size) return -EINVAL;
  if (existing == nullptr) {
    Segment& seg = s.segments[key];
    seg.size = size;
    seg.storage.assign((size + 7) / 8, 0);
  }
  ++s.segments[key].users;
  const int id = s.next_id++;
  s.attachments[id] = {key, module_id};
  return id;
}

int rtapi_shmem_getptr(int shmem_id, void** ptr) {
  State& s = state();
  auto it = s.attachments.find(shmem_id);
  if (it == s.attachments.end() || contains(s.fail_getptr, it->second.first)) return -EINVAL;
  *ptr = s.segments[it->second.first].bytes();
  return 0;
}

int rtapi_shmem_delete(int shmem_id, int module_id) {
  State& s = state();
  s.releases.push_back("delete " + std::to_string(shmem_id));
  auto it = s.attachments.find(shmem_id);
  s.calls.push_back("rtapi_shmem_delete " +
                    (it == s.attachments.end() ? std::string("?") : std::to_string(it->second.first)));
  if (it == s.attachments.end() || it->second.second != module_id) return -EINVAL;
  const int key = it->second.first;
  s.attachments.erase(it);
  // The last user frees the buffer; a later rtapi_shmem_new for the key starts again from zeros.
  if (--s.segments[key].users == 0) s.segments.erase(key);
  return 0;
}

void rtapi_print_msg(msg_level_t level, const char* fmt, ...) {
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  state().messages.push_back(std::to_string(static_cast<int>(level)) + ":" + text);
}

}  // extern "C"
