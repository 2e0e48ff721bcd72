// The start state of every global, read back from a segment after the initialisation and compared
// with the initial-value column of the declaration lists (parsed here from its text).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "global_table.h"
#include "segment_buffer.h"

// Offsets inside the three preset technology records where a DINT 1 starts: the piercing time of
// every piercing stage (six per layer record of 2,460 bytes, at 208 + 120 * s; nine layers in
// G_TECHDATAH) and the piercing time of every layer of G_TECHDATA (1,336 bytes each, at 164).
inline std::set<uint32_t> preset_ones(const std::string& name) {
  std::set<uint32_t> at;
  if (name == "G_TECHDATA")
    for (uint32_t n = 0; n < 9; ++n) at.insert(1336 * n + 164);
  if (name == "G_TECHDATAH")
    for (uint32_t l = 0; l < 9; ++l)
      for (uint32_t s = 0; s < 6; ++s) at.insert(2460 * l + 208 + 120 * s);
  if (name == "CURUSELAYEROBJ")
    for (uint32_t s = 0; s < 6; ++s) at.insert(208 + 120 * s);
  return at;
}

// The value bytes the initial-value text stands for.
inline std::vector<uint8_t> expected_value(const GlobalRow& r) {
  std::vector<uint8_t> v(r.value_bytes, 0);
  const std::string text = r.initial, type = r.type;
  auto put = [&](auto x) {
    EXPECT_EQ(sizeof x, v.size()) << r.name;
    std::memcpy(v.data(), &x, sizeof x);
  };
  if (text == "{}") return v;
  if (text == "PLC_MEMBERS_START_NONZERO") {
    const std::set<uint32_t> ones = preset_ones(r.name);
    EXPECT_FALSE(ones.empty()) << r.name;
    for (uint32_t at : ones) v[at] = 1;  // DINT 1, little-endian
    return v;
  }
  if (type == "BOOL") {
    EXPECT_EQ(text, "true") << r.name;
    put(BOOL{1});
  } else if (type == "LREAL") {
    put(LREAL{std::strtod(text.c_str(), nullptr)});
  } else if (type == "INT") {
    put(static_cast<INT>(std::strtol(text.c_str(), nullptr, 10)));
  } else if (type == "UINT") {
    put(static_cast<UINT>(std::strtol(text.c_str(), nullptr, 10)));
  } else if (type == "DINT") {
    put(static_cast<DINT>(std::strtol(text.c_str(), nullptr, 10)));
  } else if (type == "UDINT") {
    put(static_cast<UDINT>(std::strtoul(text.c_str(), nullptr, 10)));
  } else {
    ADD_FAILURE() << r.name << ": no reading of an initial value of type " << type;
  }
  return v;
}

// Every global holds its initial value; every cell's flags byte still holds `flags`.
inline void expect_start_state(SegmentBuffer& seg, uint8_t flags) {
  for (const auto& r : all_rows()) {
    if (r.kind == GlobalRow::block) continue;
    const std::vector<uint8_t> want = expected_value(r);
    const int elements = r.kind == GlobalRow::located_array ? 11 : 1;
    for (int i = 0; i < elements; ++i) {
      const uint8_t* value = static_cast<const uint8_t*>(r.kind == GlobalRow::located_array ? r.element(i) : r.get());
      ASSERT_EQ(std::memcmp(value, want.data(), want.size()), 0) << r.scope << "__" << r.name << " element " << i;
    }
    if (r.kind == GlobalRow::cell) EXPECT_EQ(seg.bytes()[r.offset + r.value_bytes], flags) << r.name << " flags";
    else EXPECT_EQ(r.flags(), 0) << r.name << " flags";
  }
}
