// A stand-in for the auxiliary application of the simulated machine: attaches the NC auxiliary
// segment, publishes the height calibrations of a small file (the mapping of each axis's sensor
// reading onto the kernel's reference curve, the touching and body readings, the travel) and
// announces itself (AppLoad). The published values stay in the segment after it ends.
//
//   aux_app_sim FILE
//
// FILE holds one block per axis; '#' starts a comment:
//   axis N
//   cap B0 B1 ...          breakpoints of the mapping in reading units, ascending (2 to 30)
//   factor OFFSET GAIN     one line per segment, in order: reading c maps to OFFSET + GAIN x c
//   c0 READING             reading with the nozzle touching the sheet
//   c1 READING             body reading of the calibration
//   travel LENGTH          calibrated travel
//   complete 0|1           a valid calibration exists
// Exit status 0 once published; 1 when the file is wrong or the kernel shows no configured
// axes (motcore is not loaded).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rtapi.h"

#include "nc/NC_Aux.h"
#include "nc/NC_Ring.h"

namespace {

struct AxisFit {
  int axis = -1;
  std::vector<long long> cap;
  std::vector<double> offset, gain;
  long long c0 = 0, c1 = 0;
  double travel = 0.0;
  bool complete = false;
};

bool IntegerReading(long long v) { return v >= -2147483648LL && v <= 2147483647LL; }

// Reads the file; false with a message on the first fault.
bool ReadFits(const char *path, std::vector<AxisFit> &fits) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "aux_app_sim: cannot read %s\n", path);
    return false;
  }
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    auto fail = [&](const char *what) {
      std::fprintf(stderr, "aux_app_sim: %s line %d: %s\n", path, n, what);
      return false;
    };
    if (key == "axis") {
      AxisFit f;
      if (!(words >> f.axis) || f.axis < 0 || f.axis >= NC_AXIS_SLOT_NUM) return fail("an axis number 0 to 100");
      fits.push_back(f);
    } else if (fits.empty()) {
      return fail("a block starts with \"axis N\"");
    } else if (key == "cap") {
      for (long long v; words >> v;) {
        if (!IntegerReading(v)) return fail("a breakpoint beyond 32 bits");
        fits.back().cap.push_back(v);
      }
    } else if (key == "factor") {
      double o, g;
      if (!(words >> o >> g) || !std::isfinite(o) || !std::isfinite(g)) return fail("an offset and a gain");
      fits.back().offset.push_back(o);
      fits.back().gain.push_back(g);
    } else if (key == "c0" || key == "c1") {
      long long v;
      if (!(words >> v) || !IntegerReading(v)) return fail("a reading");
      (key == "c0" ? fits.back().c0 : fits.back().c1) = v;
    } else if (key == "travel") {
      if (!(words >> fits.back().travel) || !std::isfinite(fits.back().travel)) return fail("a length");
    } else if (key == "complete") {
      int v;
      if (!(words >> v) || (v != 0 && v != 1)) return fail("0 or 1");
      fits.back().complete = v == 1;
    } else {
      return fail("unknown key");
    }
    std::string rest;
    if (words >> rest) return fail("more values than the key takes");
  }
  for (const AxisFit &f : fits) {
    const size_t num = f.cap.size();
    if (num < 2 || num > static_cast<size_t>(AUX_FIT_NUM)) {
      std::fprintf(stderr, "aux_app_sim: axis %d needs 2 to %d breakpoints\n", f.axis, AUX_FIT_NUM);
      return false;
    }
    for (size_t i = 1; i < num; ++i) {
      if (f.cap[i] <= f.cap[i - 1]) {
        std::fprintf(stderr, "aux_app_sim: axis %d: breakpoints must rise\n", f.axis);
        return false;
      }
    }
    if (f.offset.size() != num - 1) {
      std::fprintf(stderr, "aux_app_sim: axis %d needs %zu factor lines, one per segment\n", f.axis, num - 1);
      return false;
    }
  }
  return true;
}

// The mapping first, then the count that puts it to use, then the flags that announce it.
void Publish(AuxCalibration_t &c, const AxisFit &f) {
  const int num = static_cast<int>(f.cap.size());
  for (int i = 0; i < num; ++i) c.Fit_Cap[i] = static_cast<int32_t>(f.cap[i]);
  for (int i = 0; i + 1 < num; ++i) {
    c.Fit_Factor[i][0] = f.offset[i];
    c.Fit_Factor[i][1] = f.gain[i];
  }
  c.C_0 = static_cast<int32_t>(f.c0);
  c.C_1 = static_cast<int32_t>(f.c1);
  c.Travel = f.travel;
  __atomic_store_n(&c.Fit_Num, num, __ATOMIC_RELEASE);
  nc_ring::store_flag(c.bCaliComplete, f.complete);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: aux_app_sim FILE\n");
    return 2;
  }
  std::vector<AxisFit> fits;
  if (!ReadFits(argv[1], fits)) return 1;

  const int module = rtapi_init("aux_app_sim");
  if (module < 0) {
    std::fprintf(stderr, "aux_app_sim: rtapi_init failed (%d)\n", module);
    return 1;
  }
  int status = 1;
  const int shm = rtapi_shmem_new(NC_AUX_KEY, module, NC_AUX_SIZE);
  void *mem = nullptr;
  if (shm < 0 || rtapi_shmem_getptr(shm, &mem) < 0) {
    std::fprintf(stderr, "aux_app_sim: cannot attach the NC auxiliary segment\n");
  } else {
    auto *aux = static_cast<NC_aux_data_t *>(mem);
    const int axes = aux->AxisNUm;
    if (axes <= 0) {
      std::fprintf(stderr, "aux_app_sim: the NC auxiliary segment shows no configured axes: is motcore loaded?\n");
    } else {
      status = 0;
      for (const AxisFit &f : fits) {
        if (f.axis >= axes) {
          std::fprintf(stderr, "aux_app_sim: axis %d is not configured (%d axes): nothing published\n", f.axis, axes);
          status = 1;
        }
      }
      if (status == 0) {
        for (const AxisFit &f : fits) {
          Publish(aux->Axis[f.axis].stCali, f);
          std::printf("axis %d: %zu breakpoints published\n", f.axis, f.cap.size());
        }
        nc_ring::store_flag(aux->AppLoad, true);
      }
    }
  }
  if (shm >= 0) rtapi_shmem_delete(shm, module);
  rtapi_exit(module);
  return status;
}
