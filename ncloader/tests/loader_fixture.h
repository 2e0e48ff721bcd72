// The loader on an NC record in memory, set up as the kernel leaves it after module start, with
// its configuration files in a directory of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "nc/NC_shm.h"
#include "ncloader/Ncloader.h"
#include "ncloader/tests/temp_dir.h"

struct LoaderRun {
  int status = -1;
  std::string out;  // everything printed, colour sequences included

  bool Has(const std::string &text) const { return out.find(text) != std::string::npos; }
  // A whole message of that colour.
  bool Has(Colour c, const std::string &text) const {
    return Has(std::string(ColourSequence(c)) + text + "\n" + kResetSequence);
  }
};

class LoaderTest : public testing::Test {
 public:
  LoaderTest() : nc(std::make_unique<NC_hal_data_t>()) { KernelStart(6, 3); }

  // What the kernel sets at module start.
  void KernelStart(int axes, int channels) {
    std::memset(nc.get(), 0, sizeof(NC_hal_data_t));
    std::strcpy(nc->Version, NC_VERSION_TEXT);
    nc->UsedAxisNum = axes;
    nc->UsedChannelNum = channels;
    for (int a = 0; a < axes; ++a) {
      nc->Para.AxisPara[a].dData[AxisDefaultVel] = 100.0;
      nc->Para.AxisPara[a].dData[AxisOutPutScale] = 0.0001;
    }
  }

  // Runs Ncloader with these arguments (no program name) on the record.
  LoaderRun Run(const std::vector<std::string> &args) {
    std::vector<const char *> argv{"Ncloader"};
    for (const auto &a : args) argv.push_back(a.c_str());
    char *buf = nullptr;
    size_t len = 0;
    std::FILE *out = open_memstream(&buf, &len);
    LoaderRun r;
    {
      MemorySegment segment(nc.get());
      Ncloader loader(static_cast<int>(argv.size()), argv.data(), &segment, out);
      loader.ParaSettle = std::chrono::milliseconds(0);
      loader.ParaDrainLimit = drain_limit;
      r.status = loader.ReadProcess();
    }
    std::fclose(out);
    r.out.assign(buf, len);
    std::free(buf);
    return r;
  }

  // Loads a configuration file of this text (with -init unless told otherwise).
  LoaderRun Load(const std::string &text, std::vector<std::string> options = {"-init"}) {
    options.push_back("-path");
    options.push_back(dir.write("NcConfig.ini", text));
    return Run(options);
  }

  MC_Axis_para &Axis(int a) { return nc->Para.AxisPara[a]; }
  MC_Chan_para &Chan(int c) { return nc->Para.ChanPara[c]; }

  std::unique_ptr<NC_hal_data_t> nc;
  std::chrono::milliseconds drain_limit{5000};
  TempDir dir;
};
