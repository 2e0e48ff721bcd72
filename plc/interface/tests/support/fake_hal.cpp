// The HAL calls a module start and stop make, over the fake RTAPI's state (fake_rtapi.h): a
// component is an RTAPI registration, pins get values of their own, functions and threads are
// recorded. Names are unique as in the HAL; threads outlive the component that created them.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "fake_rtapi.h"
#include "hal.h"

namespace fake_rtapi {

Pin* pin(const std::string& name) {
  for (Pin& p : state().pins)
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace fake_rtapi

using namespace fake_rtapi;

namespace {

// The slot of a pin of any type, as the untyped place the fake writes the value's address into.
template <class T>
void** slot_of(T** p) {
  return (void**)p;  // NOLINT: drops the pin type's volatile
}

int new_pin(int type, hal_pin_dir_t dir, void** slot, int comp, const char* fmt, va_list ap) {
  State& s = state();
  char name[HAL_NAME_LEN + 1];
  const int n = std::vsnprintf(name, sizeof name, fmt, ap);
  if (n < 0 || n > HAL_NAME_LEN || !s.comps.count(comp)) return -EINVAL;
  if (name == s.fail_pin || pin(name) != nullptr) return -EINVAL;
  s.pins.push_back({name, type, dir, comp, slot});
  *slot = s.pins.back().value.get();
  return 0;
}

}  // namespace

extern "C" {

int hal_init(const char* name) {
  State& s = state();
  s.calls.push_back(std::string("hal_init ") + name);
  if (s.fail_hal_init) return -EINVAL;
  const int id = rtapi_init(name);
  if (id > 0) s.comps[id] = name;
  return id;
}

int hal_exit(int comp_id) {
  State& s = state();
  s.calls.push_back("hal_exit " + std::to_string(comp_id));
  if (!s.comps.erase(comp_id)) return -EINVAL;
  s.pins.erase(std::remove_if(s.pins.begin(), s.pins.end(), [&](const Pin& p) { return p.comp == comp_id; }),
               s.pins.end());
  s.functs.erase(std::remove_if(s.functs.begin(), s.functs.end(), [&](const Funct& f) { return f.comp == comp_id; }),
                 s.functs.end());
  return rtapi_exit(comp_id);
}

void* hal_malloc(long size) {
  State& s = state();
  s.calls.push_back("hal_malloc " + std::to_string(size));
  if (s.fail_malloc || size <= 0) return nullptr;
  s.hal_memory.push_back(std::make_unique<uint64_t[]>((size + 7) / 8));  // zeroed
  return s.hal_memory.back().get();
}

int hal_ready(int comp_id) {
  State& s = state();
  s.calls.push_back("hal_ready " + std::to_string(comp_id));
  s.ready.push_back(comp_id);
  if (s.on_ready) s.on_ready();
  return s.comps.count(comp_id) ? 0 : -EINVAL;
}

int hal_pin_bit_newf(hal_pin_dir_t dir, hal_bit_t** p, int comp, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int r = new_pin(HAL_BIT, dir, slot_of(p), comp, fmt, ap);
  va_end(ap);
  return r;
}

int hal_pin_float_newf(hal_pin_dir_t dir, hal_float_t** p, int comp, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int r = new_pin(HAL_FLOAT, dir, slot_of(p), comp, fmt, ap);
  va_end(ap);
  return r;
}

int hal_pin_u32_newf(hal_pin_dir_t dir, hal_u32_t** p, int comp, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int r = new_pin(HAL_U32, dir, slot_of(p), comp, fmt, ap);
  va_end(ap);
  return r;
}

int hal_pin_s32_newf(hal_pin_dir_t dir, hal_s32_t** p, int comp, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int r = new_pin(HAL_S32, dir, slot_of(p), comp, fmt, ap);
  va_end(ap);
  return r;
}

// Declared by hal.h for real-time code only.
int hal_export_funct(const char* name, void (*funct)(void*, long), void* arg, int uses_fp, int reentrant,
                     int comp_id) {
  State& s = state();
  s.calls.push_back(std::string("hal_export_funct ") + name);
  if (name == s.fail_export || !s.comps.count(comp_id)) return -EINVAL;
  for (const Funct& f : s.functs)
    if (f.name == name) return -EINVAL;
  s.functs.push_back({name, funct, arg, uses_fp, reentrant, comp_id});
  return 0;
}

int hal_create_thread(const char* name, unsigned long period_nsec, int uses_fp) {
  State& s = state();
  s.calls.push_back(std::string("hal_create_thread ") + name + " " + std::to_string(period_nsec));
  if (s.fail_thread) return -EINVAL;
  for (const Thread& t : s.threads)
    if (t.name == name) return -EINVAL;
  s.threads.push_back({0, uses_fp, static_cast<long>(period_nsec), name});
  return static_cast<int>(s.threads.size());
}

int hal_stop_threads(void) {
  state().calls.push_back("hal_stop_threads");
  return state().stop_threads_result;
}

// The head of HAL memory (its version and the mutex a lookup holds), as the HAL library exports it.
struct {
  int version;
  unsigned long mutex;
} fake_hal_head;
char* hal_shmem_base = reinterpret_cast<char*>(&fake_hal_head);

// The HAL library's own lookup, which module starts use to find a thread left by an earlier load.
void* halpr_find_thread_by_name(const char* name) {
  for (Thread& t : state().threads)
    if (t.name == name) return &t;
  return nullptr;
}

}  // extern "C"
