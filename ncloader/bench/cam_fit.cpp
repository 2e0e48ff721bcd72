// Fitting every segment of ten full cam tables with the highest polynomial law: 490 Polynom7
// segments, each an 8 x 8 system behind its condition estimate, checked at both ends.
// Goal: under 10 ms for the 490.
#include <benchmark/benchmark.h>

#include <cmath>

#include "ncloader/CamFit.h"

static void BM_FitPolynom7Tables(benchmark::State &state) {
  CamPointValues pts[CAM_POINT_MAX];
  for (int j = 0; j < CAM_POINT_MAX; ++j) {
    const double x = 2.0 * j;
    pts[j] = {x, std::sin(x / 10.0), std::cos(x / 10.0) / 10.0, -std::sin(x / 10.0) / 100.0, 0.0};
  }
  for (auto _ : state) {
    int lines = 0;
    for (int table = 0; table < CAM_TABLE_NUM; ++table)
      for (int s = 0; s < CAM_SEGMENT_MAX; ++s)
        lines += FitCamSegment(MC_CamLineType_Polynom7, pts[s], pts[s + 1]).law == MC_CamLineType_Polynom1;
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_FitPolynom7Tables)->Unit(benchmark::kMillisecond);
