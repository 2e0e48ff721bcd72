// What the start leaves in segment 490 that was filled with the byte 0x5A before: every channel
// idle, and what the reader owns (`plcid`, `haloffset`, the samples, `nowchangeindex_1`, the
// selectors) as it was.
#pragma once

#include <gtest/gtest.h>

#include "capture/segmod/segmod_shm.h"

inline void ExpectIdleOverPattern(const segmod::SEGMOD_MOMERY& mem) {
  for (int g = 0; g < segmod::SEGMOD_GROUPS; ++g) {
    for (int c = 0; c < segmod::SEGMOD_GROUP_CHANNELS; ++c) {
      const segmod::SCOPEMEMORY& ch = mem.scopecom[g][c];
      SCOPED_TRACE("group " + std::to_string(g) + " channel " + std::to_string(c));
      EXPECT_EQ(ch.offset, 0u);
      EXPECT_EQ(ch.isplcoffset, 0);
      EXPECT_EQ(ch.hal_datatype, -1);
      EXPECT_EQ(ch.readflag, -1);
      EXPECT_EQ(ch.readalreadyflag, -1);
      EXPECT_EQ(ch.typeflag, 0);
      EXPECT_EQ(ch.nowchangeindex, 0);
      EXPECT_EQ(ch.plcid, 0x5A5A);
      EXPECT_EQ(ch.haloffset, 0x5A5A5A5Au);
      EXPECT_EQ(ch.nowchangeindex_1, 0x5A5A5A5A);
      EXPECT_EQ(ch.data.tmpi_data[0], 0x5A5A5A5A5A5A5A5All);
      EXPECT_EQ(ch.data.tmpi_data[1999], 0x5A5A5A5A5A5A5A5All);
    }
  }
  EXPECT_EQ(mem.scopereadFlag[0], 0x5A5A5A5A);
  EXPECT_EQ(mem.scopereadFlag[1], 0x5A5A5A5A);
}
