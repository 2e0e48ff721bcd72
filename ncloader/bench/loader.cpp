// The loader on the largest machine (100 axes, 12 channels) with an NC record in memory and its
// output discarded: a load with -init, and an upload into a file of 100 full axis sections.
// Goals: load under 50 ms; upload under 200 ms; a load with ten cam tables of 50 points in mixed
// laws well under 100 ms (aim: 30 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "nc/NC_shm.h"
#include "ncloader/Ncloader.h"
#include "ncloader/tests/generated_config.h"
#include "ncloader/tests/temp_dir.h"

namespace {

std::unique_ptr<NC_hal_data_t> KernelRecord() {
  auto nc = std::make_unique<NC_hal_data_t>();
  std::strcpy(nc->Version, NC_VERSION_TEXT);
  nc->UsedAxisNum = 100;
  nc->UsedChannelNum = 12;
  return nc;
}

int RunLoader(NC_hal_data_t *nc, std::vector<const char *> argv, std::FILE *out) {
  MemorySegment segment(nc);
  Ncloader loader(static_cast<int>(argv.size()), argv.data(), &segment, out);
  loader.ParaSettle = std::chrono::milliseconds(0);  // no PLC beside a record in memory
  return loader.ReadProcess();
}

}  // namespace

static void BM_LoadLargeMachine(benchmark::State &state) {
  TempDir dir;
  const std::string path = dir.write("NcConfig.ini", generated::Config(100, 12, 0, 0));
  auto nc = KernelRecord();
  std::FILE *null = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    if (RunLoader(nc.get(), {"Ncloader", "-init", "-path", path.c_str()}, null) != LOADER_DONE)
      state.SkipWithError("load failed");
  }
  std::fclose(null);
}
BENCHMARK(BM_LoadLargeMachine)->Unit(benchmark::kMillisecond);

static void BM_LoadLargeMachineWithCams(benchmark::State &state) {
  TempDir dir;
  const std::string path = dir.write("NcConfig.ini", generated::Config(100, 12, 10, 50));
  auto nc = KernelRecord();
  std::FILE *null = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    if (RunLoader(nc.get(), {"Ncloader", "-init", "-path", path.c_str()}, null) != LOADER_DONE)
      state.SkipWithError("load failed");
  }
  std::fclose(null);
}
BENCHMARK(BM_LoadLargeMachineWithCams)->Unit(benchmark::kMillisecond);

static void BM_UploadLargeMachine(benchmark::State &state) {
  TempDir dir;
  const std::string path = dir.write("NcConfig.ini", generated::Config(100, 12, 0, 0));
  auto nc = KernelRecord();
  std::FILE *null = std::fopen("/dev/null", "w");
  RunLoader(nc.get(), {"Ncloader", "-init", "-path", path.c_str()}, null);
  int round = 0;
  for (auto _ : state) {
    for (int a = 0; a < 100; ++a) nc->Para.AxisPara[a].dData[AxisVeloMax] = 500 + round % 2;  // a change each round
    ++round;
    if (RunLoader(nc.get(), {"Ncloader", "-path", path.c_str(), "-upload"}, null) != LOADER_DONE)
      state.SkipWithError("upload failed");
  }
  std::fclose(null);
}
BENCHMARK(BM_UploadLargeMachine)->Unit(benchmark::kMillisecond);
