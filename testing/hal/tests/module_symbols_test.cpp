// Every real-time module of the build exports its RTAPI entry points and module information only:
// rtapi_app loads modules with RTLD_GLOBAL, so any other symbol a module exported would bind the
// modules loaded after it.
#include "hal_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using halharness::HalSession;

namespace {

std::vector<std::string> BuiltModules() {
  std::vector<std::string> files;
  std::ifstream list(HAL_MODULE_LIST);
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) files.push_back(line);
  return files;
}

bool EntryPoint(const std::string &name) {
  return name == "rtapi_app_main" || name == "rtapi_app_exit" || name.rfind("rtapi_info_", 0) == 0;
}

// Names of the symbols a shared object defines in its dynamic table.
std::vector<std::string> ExportedSymbols(const std::string &file) {
  const halharness::Result r = halharness::run("nm", "-D --defined-only " + file);
  EXPECT_EQ(r.status, 0) << r.output;
  std::vector<std::string> names;
  std::istringstream in(r.output);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string address, kind, name;
    if (fields >> address >> kind >> name) names.push_back(name);
  }
  return names;
}

TEST(RealtimeModules, ExportOnlyTheirEntryPoints) {
  const std::vector<std::string> modules = BuiltModules();
  ASSERT_GE(modules.size(), 3u) << "the build's module list " << HAL_MODULE_LIST;
  for (const std::string &file : modules) {
    const std::vector<std::string> names = ExportedSymbols(file);
    EXPECT_NE(std::find(names.begin(), names.end(), "rtapi_app_main"), names.end()) << file;
    EXPECT_NE(std::find(names.begin(), names.end(), "rtapi_app_exit"), names.end()) << file;
    for (const std::string &name : names) EXPECT_TRUE(EntryPoint(name)) << file << " exports " << name;
  }
}

TEST(RealtimeModules, LoadSideBySideAndKeepTheirParameters) {
  HalSession hal;
  hal.must("loadrt harness_probe");
  hal.must("loadrt motcore NC_joints_num=2 NC_channel_num=1");
  hal.must("loadrt cia402sim count=2");
  EXPECT_TRUE(hal.exists("harness-probe.out"));
  EXPECT_TRUE(hal.exists("nc.axis.1.motor-pos-cmd"));
  EXPECT_FALSE(hal.exists("nc.axis.2.motor-pos-cmd"));
  EXPECT_TRUE(hal.exists("nc.channel.0.pos-cmd"));
  EXPECT_TRUE(hal.exists("cia402sim.1.pos-fb"));
  EXPECT_FALSE(hal.exists("cia402sim.2.pos-fb"));

  // Each one runs in the same thread with its own code.
  hal.must("addf harness-probe.update nc-thread");
  hal.must("addf cia402sim.update nc-thread");
  hal.must("addf nc-controller nc-thread");
  hal.must("start");
  for (int i = 0; i < 200 && hal.get_int("harness-probe.calls") < 5; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(hal.get_int("harness-probe.calls"), 5);
  EXPECT_EQ(hal.get_int("nc.axis.0.axis-state"), 1);  // disabled: no power asked for
}

}  // namespace
