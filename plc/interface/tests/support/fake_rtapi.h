// An in-process RTAPI for unit tests: registrations and shared-memory segments backed by heap
// buffers, with attach-or-create semantics and failures that a test can inject.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fake_rtapi {

struct Segment {
  std::vector<uint64_t> storage;  // heap buffer, 8-byte aligned
  unsigned long size = 0;
  int users = 0;
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(storage.data()); }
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
};

State& state();
void reset();

// Creates (or finds) the segment of `key` as another program would, and returns its bytes.
uint8_t* create(int key, unsigned long size);
// The segment of `key`, or null when no one holds it.
Segment* find(int key);

}  // namespace fake_rtapi
