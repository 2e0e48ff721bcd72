// What the start leaves in segment 600 that was filled with the byte 0x5A before: both rings off
// and empty, sampling off, `hal_datatype` and the samples as they were.
#pragma once

#include <gtest/gtest.h>

#include "capture/pinprobe/pinprobe_shm.h"

inline void ExpectStartOverPattern(const pinprobe::SEGMOD_MOMERY& mem) {
  for (const pinprobe::SCOPEMEMORY& r : mem.scopecom) {
    EXPECT_EQ(r.haloffset, 0u);
    EXPECT_EQ(r.typeflag, 0);
    EXPECT_EQ(r.readflag, 0);
    EXPECT_EQ(r.readindex, 0);
    EXPECT_EQ(r.writeindex, 0);
    EXPECT_EQ(r.hal_datatype, 0x5A5A);
    EXPECT_EQ(r.data.tmpi_data[0], 0x5A5A5A5A5A5A5A5All);
    EXPECT_EQ(r.data.tmpi_data[1999], 0x5A5A5A5A5A5A5A5All);
  }
  EXPECT_EQ(mem.scopereadFlag, 0);
}
