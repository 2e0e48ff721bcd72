// Where the loader finds the NC record: the kernel's shared-memory segment (RtapiSegment, in the
// program) or a record in memory (tests, benchmarks).
#ifndef NCLOADER_NCSEGMENT_H
#define NCLOADER_NCSEGMENT_H

#include <string>

#include "nc/NC_shm.h"

class NcSegment {
 public:
  virtual ~NcSegment() = default;
  // Registers and maps the record: 0 and the record, or -1 and what failed. Whatever was acquired
  // before a failure is released.
  virtual int Connect(NC_hal_data_t **data, std::string *why) = 0;
  // Releases the mapping and the registration: 0, or the failed release's result.
  virtual int Disconnect() = 0;
  // Shared-memory and module ids of the registration (for the messages).
  virtual int ShmemId() const = 0;
  virtual int ModuleId() const = 0;
};

// A record the caller owns.
class MemorySegment : public NcSegment {
 public:
  explicit MemorySegment(NC_hal_data_t *record) : record_(record) {}
  int Connect(NC_hal_data_t **data, std::string *why) override {
    *data = record_;
    return 0;
  }
  int Disconnect() override { return 0; }
  int ShmemId() const override { return 0; }
  int ModuleId() const override { return 0; }

 private:
  NC_hal_data_t *record_;
};

#endif  // NCLOADER_NCSEGMENT_H
