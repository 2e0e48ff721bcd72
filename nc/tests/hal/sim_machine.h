// The simulated machine of sim/ under the real HAL: its HAL file run line by line and its
// configuration loaded, as sim/machine.sh does.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "hal_harness.h"
#include "nc/tests/hal/ulapi_segment.h"

inline void LoadMachine(halharness::HalSession &hal) {
  std::ifstream in(SIM_DIR "/machine.hal");
  ASSERT_TRUE(in.good());
  for (std::string line; std::getline(in, line);) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    hal.must(line.substr(first));
  }
  const halharness::Result loaded = halharness::run(NCLOADER, "-init -path " SIM_DIR "/NcConfig.ini");
  ASSERT_EQ(loaded.status, 0) << loaded.output;
}
