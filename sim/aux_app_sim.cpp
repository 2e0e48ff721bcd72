// A stand-in for the auxiliary application of the simulated machine: attaches the NC auxiliary
// segment, publishes the height calibrations of a small file (the mapping of each axis's sensor
// reading onto the kernel's reference curve, the touching and body readings, the travel) and
// announces itself (AppLoad). The published values stay in the segment after it ends.
//
//   aux_app_sim [--serve] FILE
//
// With --serve it then stays and answers the kernel's requests of every configured axis until
// SIGINT or SIGTERM, one line on stdout for each: a calibration's sync ("axis N sync"), each
// batch ("axis N batch dH H mean READING step C_STEP"), the fit ("axis N fit C_0 READING", with
// the file's mapping, C_0 := the touch reading C_step, the file's travel; or "axis N fit error"),
// the top batch ("axis N top dS H C_1 READING", whose mean becomes C_1), the self-tuning data sets
// ("axis N tuning fh|cf count COUNT mid MID error ID", answered with the file's results) and the
// body readings to store ("axis N save C_body_sp READING"). It clears each request it completes.
//
// FILE holds one block per axis; '#' starts a comment:
//   axis N
//   cap B0 B1 ...          breakpoints of the mapping in reading units, ascending (2 to 30)
//   factor OFFSET GAIN     one line per segment, in order: reading c maps to OFFSET + GAIN x c
//   c0 READING             reading with the nozzle touching the sheet
//   c1 READING             body reading of the calibration
//   travel LENGTH          calibrated travel
//   complete 0|1           a valid calibration exists
//   tuning FH CFPOS CFNEG  self-tuning results the stand-in answers with (default 3 1.5 2.5)
//   tuneerror ID           error id it answers each self-tuning data set with (default 0)
//   fiterror 0|1           it answers each fit with a fit error (default 0)
// Exit status 0 once published (with --serve: once stopped); 1 when the file is wrong or the
// kernel shows no configured axes (motcore is not loaded).
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "rtapi.h"

#include "nc/NC_Aux.h"
#include "nc/NC_Ring.h"
#include "sim/aux_serve.h"

namespace {

struct AxisFit {
  int axis = -1;
  std::vector<long long> cap;
  std::vector<double> offset, gain;
  long long c0 = 0, c1 = 0;
  double travel = 0.0;
  bool complete = false;
  double fh = 3.0, cf_positive = 1.5, cf_negative = 2.5;
  int tune_error = 0;
  bool fit_error = false;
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
    } else if (key == "complete" || key == "fiterror") {
      int v;
      if (!(words >> v) || (v != 0 && v != 1)) return fail("0 or 1");
      (key == "complete" ? fits.back().complete : fits.back().fit_error) = v == 1;
    } else if (key == "tuning") {
      AxisFit &f = fits.back();
      if (!(words >> f.fh >> f.cf_positive >> f.cf_negative) || !std::isfinite(f.fh) ||
          !std::isfinite(f.cf_positive) || !std::isfinite(f.cf_negative))
        return fail("three results");
    } else if (key == "tuneerror") {
      if (!(words >> fits.back().tune_error)) return fail("an error id");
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

// What the stand-in answers an axis's requests with: the axis's block of the file, or an
// identity mapping and the default results.
auxsim::Canned CannedFor(const AxisFit *f) {
  auxsim::Canned k;
  if (f == nullptr) return k;
  k.fit_num = static_cast<int>(f->cap.size());
  for (int i = 0; i < k.fit_num; ++i) k.fit_cap[i] = static_cast<int32_t>(f->cap[i]);
  for (int i = 0; i + 1 < k.fit_num; ++i) {
    k.fit_factor[i][0] = f->offset[i];
    k.fit_factor[i][1] = f->gain[i];
  }
  k.travel = f->travel;
  k.fit_error = f->fit_error;
  k.fh = f->fh;
  k.cf_positive = f->cf_positive;
  k.cf_negative = f->cf_negative;
  k.tune_error = f->tune_error;
  return k;
}

void Log(int axis, const auxsim::Served &s) {
  switch (s.event) {
    case auxsim::Event::Sync: std::printf("axis %d sync\n", axis); break;
    case auxsim::Event::Batch:
      std::printf("axis %d batch dH %.6f mean %d step %d\n", axis, s.height, s.mean, s.reading);
      break;
    case auxsim::Event::TopBatch: std::printf("axis %d top dS %.6f C_1 %d\n", axis, s.height, s.mean); break;
    case auxsim::Event::Fit: std::printf("axis %d fit C_0 %d\n", axis, s.reading); break;
    case auxsim::Event::FitError: std::printf("axis %d fit error\n", axis); break;
    case auxsim::Event::TuneFH:
    case auxsim::Event::TuneCF:
      std::printf("axis %d tuning %s count %d mid %d\n", axis, s.event == auxsim::Event::TuneFH ? "fh" : "cf",
                  s.count, s.mid);
      break;
    case auxsim::Event::Save: std::printf("axis %d save C_body_sp %d\n", axis, s.reading); break;
  }
  std::fflush(stdout);
}

volatile std::sig_atomic_t g_stop = 0;

void Stop(int) { g_stop = 1; }

// Answers the kernel's requests until SIGINT or SIGTERM.
void Serve(NC_aux_data_t &aux, int axes, const std::vector<AxisFit> &fits) {
  std::vector<auxsim::Canned> canned(axes);
  std::vector<auxsim::AxisState> state(axes);
  for (int a = 0; a < axes; ++a) {
    const AxisFit *f = nullptr;
    for (const AxisFit &x : fits)
      if (x.axis == a) f = &x;
    canned[a] = CannedFor(f);
  }
  std::signal(SIGINT, Stop);
  std::signal(SIGTERM, Stop);
  std::printf("serving %d axes\n", axes);
  std::fflush(stdout);
  while (!g_stop) {
    for (int a = 0; a < axes; ++a)
      auxsim::Serve(aux.Axis[a], canned[a], state[a], [a](const auxsim::Served &s) { Log(a, s); });
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

}  // namespace

int main(int argc, char **argv) {
  const bool serve = argc == 3 && std::string(argv[1]) == "--serve";
  if (argc != 2 && !serve) {
    std::fprintf(stderr, "usage: aux_app_sim [--serve] FILE\n");
    return 2;
  }
  std::vector<AxisFit> fits;
  if (!ReadFits(argv[argc - 1], fits)) return 1;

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
        if (serve) Serve(*aux, axes, fits);
      }
    }
  }
  if (shm >= 0) rtapi_shmem_delete(shm, module);
  rtapi_exit(module);
  return status;
}
