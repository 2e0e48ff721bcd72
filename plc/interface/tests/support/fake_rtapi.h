// An in-process RTAPI and HAL for unit tests: registrations and shared-memory segments backed by
// heap buffers, with attach-or-create semantics; HAL components, memory, pins, functions and
// threads (fake_hal.cpp); failures that a test can inject.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fake_rtapi {

struct Segment {
  std::vector<uint64_t> storage;  // heap buffer, 8-byte aligned
  unsigned long size = 0;
  int users = 0;
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(storage.data()); }
};

// A HAL pin: its value lives in the fake, the component's slot points at it.
struct Pin {
  std::string name;
  int type;  // hal_type_t
  int dir;   // hal_pin_dir_t
  int comp;
  void** slot;
  std::unique_ptr<uint64_t> value = std::make_unique<uint64_t>(0);
};

struct Funct {
  std::string name;
  void (*funct)(void*, long);
  void* arg;
  int uses_fp, reentrant, comp;
};

// A thread starts with the HAL record's leading members (capture/hal_records.h), as the HAL's lookup
// returns them to a module start.
struct Thread {
  intptr_t next_ptr;
  int uses_fp;
  long period;
  std::string name;
};

struct State {
  std::map<int, std::string> registrations;  // live module ids -> name
  std::map<int, Segment> segments;           // live segments by key
  std::map<int, std::pair<int, int>> attachments;  // shmem id -> (key, module id)
  std::vector<std::string> messages;         // "<level>:<text>"
  std::vector<std::string> releases;         // every release call in order: "exit <id>", "delete <id>"
  std::vector<std::string> fail_init;        // names whose rtapi_init fails
  std::vector<int> fail_new;                 // keys whose rtapi_shmem_new fails
  std::vector<int> fail_getptr;              // keys whose rtapi_shmem_getptr fails
  int next_id = 1;

  // HAL
  std::map<int, std::string> comps;           // live components
  std::vector<int> ready;                     // components declared ready, in order
  std::vector<Pin> pins;
  std::vector<Funct> functs;
  std::vector<Thread> threads;                // kept after their creator ends, as the HAL does
  std::vector<std::unique_ptr<uint64_t[]>> hal_memory;
  std::vector<std::string> calls;             // every HAL call and RTAPI release in order
  bool fail_hal_init = false;
  bool fail_malloc = false;
  std::string fail_pin;                       // name of the pin whose creation fails
  std::string fail_export;                    // name of the function whose export fails
  bool fail_thread = false;
  int stop_threads_result = 0;
  std::function<void()> on_ready;             // runs inside hal_ready
};

State& state();
void reset();

// Creates (or finds) the segment of `key` as another program would, and returns its bytes.
uint8_t* create(int key, unsigned long size);
// The segment of `key`, or null when no one holds it.
Segment* find(int key);
// The pin of that name, or null.
Pin* pin(const std::string& name);

}  // namespace fake_rtapi
