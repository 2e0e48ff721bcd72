// The simulated machine brought up as sim/machine.sh does: its HAL file line by line, then its
// configuration through the loader. For HAL tests built with SIM_DIR and NCLOADER.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "hal_harness.h"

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
