// The NC record in the kernel's shared-memory segment, reached through RTAPI as a user-space
// program (registered under the kernel's module name, as the other users of the segment do).
#ifndef NCLOADER_RTAPISEGMENT_H
#define NCLOADER_RTAPISEGMENT_H

#include "ncloader/NcSegment.h"

class RtapiSegment : public NcSegment {
 public:
  int Connect(NC_hal_data_t **data, std::string *why) override;
  int Disconnect() override;
  int ShmemId() const override { return shmem_id_; }
  int ModuleId() const override { return comp_id_; }

 private:
  int comp_id_ = -1;
  int shmem_id_ = -1;
};

#endif  // NCLOADER_RTAPISEGMENT_H
