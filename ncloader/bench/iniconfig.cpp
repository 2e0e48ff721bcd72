// The configuration file of a large machine (100 axes, 12 channels, 10 cam tables of 50 points,
// about 13,000 lines): parsing it whole, and one editor batch that sets every axis key.
// Goals: parse under 10 ms; batch with its commit under 100 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "ncloader/iniconfig.h"
#include "ncloader/iniedit.h"
#include "ncloader/tests/generated_config.h"
#include "ncloader/tests/temp_dir.h"

static void BM_ParseLargeConfig(benchmark::State &state) {
  TempDir dir;
  const std::string path = dir.write("NcConfig.ini", generated::Config(100, 12, 10, 50));
  for (auto _ : state) {
    CONFIG_INI *ini = read_iniconfig(path.c_str());
    benchmark::DoNotOptimize(ini);
    free_config(ini);
  }
}
BENCHMARK(BM_ParseLargeConfig)->Unit(benchmark::kMillisecond);

// 100 axes x (63 keys + CAL_NUM + 30 heights + 3 gantry keys) = 9,700 changes, one commit.
static void BM_EditorBatchOverAllAxes(benchmark::State &state) {
  TempDir dir;
  const std::string path = dir.write("NcConfig.ini", generated::Config(100, 12, 10, 50));
  int round = 0;
  for (auto _ : state) {
    iniFileLoad(path.c_str());
    iniBatchBegin();
    const double v = 2.0 + (round++ % 2);  // a change every round
    for (int a = 0; a < 100; ++a) {
      const std::string section = "AXIS_" + std::to_string(a);
      for (const AxisKey &key : kAxisKeys) iniSetDouble(section.c_str(), key.key, v);
      iniSetDouble(section.c_str(), "CAL_NUM", 30.0);
      for (int p = 0; p < generated::kCalibrationPoints; ++p)
        iniSetDouble(section.c_str(), ("CAL_HEIGHT_" + std::to_string(p)).c_str(), p + v);
      iniSetDouble(section.c_str(), "DD_GANTRY_MASTER", 0.0);
      iniSetDouble(section.c_str(), "DD_GANTRY_MAX_DIFF", v);
      iniSetInt(section.c_str(), "BD_GANTRY_DIRECTION", 1, 10);
    }
    if (!iniBatchCommit()) state.SkipWithError("commit failed");
  }
  iniFileFree();
}
BENCHMARK(BM_EditorBatchOverAllAxes)->Unit(benchmark::kMillisecond);
