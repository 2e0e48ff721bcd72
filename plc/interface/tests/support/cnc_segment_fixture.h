// A zeroed CNC exchange segment in the test's memory, attached as the module's record (as the attach
// at module start leaves it), reached by the test through raw byte offsets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cnc_bytes.h"
#include "plc/interface/CNCInterface.h"
#include "plc/interface/orvex_mirror.h"
#include "plc/interface/orvexinterface.h"

struct CncSegment : ::testing::Test {
  std::vector<uint64_t> storage = std::vector<uint64_t>((cnc_bytes::kSegmentBytes + 7) / 8, 0);

  void SetUp() override {
    ambrelplcCncData = reinterpret_cast<ambrelplc_cnc_data_t*>(storage.data());
    clearErrorMsg = false;
  }
  void TearDown() override {
    ambrelplcCncData = nullptr;
    clearErrorMsg = false;
  }

  uint8_t* seg() { return reinterpret_cast<uint8_t*>(storage.data()); }
  std::vector<uint8_t> snapshot() { return {seg(), seg() + cnc_bytes::kSegmentBytes}; }

  template <class T>
  T at(std::size_t off) {
    return cnc_bytes::get<T>(seg(), off);
  }
  template <class T>
  void set(std::size_t off, T v) {
    cnc_bytes::put<T>(seg(), off, v);
  }
  void setText(std::size_t off, const char* text) { cnc_bytes::putText(seg(), off, text); }

  // The task controller's mode, state and interpreter state.
  void task(int32_t mode, int32_t state, int32_t interp) {
    set<int32_t>(cnc_bytes::kTaskMode, mode);
    set<int32_t>(cnc_bytes::kTaskState, state);
    set<int32_t>(cnc_bytes::kInterpState, interp);
  }
  void ring(int32_t write_number, int32_t read_number) {
    set<int32_t>(cnc_bytes::kWriteNumber, write_number);
    set<int32_t>(cnc_bytes::kReadNumber, read_number);
  }
  int32_t writeNumber() { return at<int32_t>(cnc_bytes::kWriteNumber); }
  int32_t code(int entry) { return at<int32_t>(cnc_bytes::entry(entry)); }
  // Parameter bytes of an entry, from the start of its union.
  template <class T>
  T param(int entry, std::size_t off) {
    return at<T>(cnc_bytes::entry(entry) + cnc_bytes::kParams + off);
  }
};
