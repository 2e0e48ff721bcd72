// The auxiliary application's side of the calibration, self-tuning and save exchanges of one
// axis, with canned answers: the simulated machine's stand-in runs it in a loop, the kernel's
// unit tests once per cycle. Each pass serves every request pending in the axis's record and
// reports what it took; it clears each request flag it completes.
#pragma once

#include <cstdint>

#include "nc/NC_Aux.h"
#include "nc/NC_Ring.h"

namespace auxsim {

// What the stand-in answers with.
struct Canned {
  // The mapping published with each fit: breakpoints and per-segment offset and gain.
  int fit_num = 2;
  int32_t fit_cap[AUX_FIT_NUM] = {0, 2147483647};
  double fit_factor[AUX_FIT_NUM][2] = {{0.0, 1.0}};
  double travel = 40.0;
  bool fit_error = false;  // answer the fit request with a fit error
  double fh = 3.0, cf_positive = 1.5, cf_negative = 2.5;
  int32_t tune_error = 0;  // bCalErrorID written with each self-tuning answer
};

enum class Event { Sync, Batch, TopBatch, Fit, FitError, TuneFH, TuneCF, Save };

// One request served, as the stand-in took it.
struct Served {
  Event event;
  double height = 0.0;   // dH of a batch, dS of the top batch
  int32_t mean = 0;      // mean reading of a batch
  int32_t reading = 0;   // C_step with a batch or fit, the reading to store with a save
  int count = 0, mid = 0;  // samples of a self-tuning data set
};

// State the stand-in keeps per axis between passes.
struct AxisState {
  bool fitted = false;  // the fit of this calibration is published: the next batch is the top one
};

inline int32_t MeanReading(const AuxCalibration_t &c) {
  int64_t sum = 0;
  for (int i = 0; i < AUX_CAP_NUM; ++i) sum += nc_ring::read_once(c.Cap[i]);
  return static_cast<int32_t>(sum / AUX_CAP_NUM);
}

// Serves the pending requests of one axis; `report(const Served &)` is called for each.
template <class Report>
void Serve(Aux_Axis_data_t &ax, const Canned &k, AxisState &st, Report &&report) {
  AuxCalibration_t &c = ax.stCali;
  if (nc_ring::load_flag(c.bSynRequest)) {
    nc_ring::store_flag(c.bSynRequest, false);
    nc_ring::store_flag(c.bFitError, false);
    st.fitted = false;
    nc_ring::store_flag(c.bSynComplete, true);
    report(Served{Event::Sync});
  }
  if (nc_ring::load_flag(c.bRecordRequest)) {
    Served s{st.fitted ? Event::TopBatch : Event::Batch};
    s.height = nc_ring::read_once(st.fitted ? c.dS : c.dH);
    s.mean = MeanReading(c);
    s.reading = nc_ring::read_once(c.C_step);
    // The top batch is the body reading of this calibration.
    if (st.fitted) nc_ring::store_relaxed(c.C_1, s.mean);
    nc_ring::store_flag(c.bRecordRequest, false);
    nc_ring::store_flag(c.bRecordComplete, true);
    report(s);
  }
  if (nc_ring::load_flag(c.bFitRequest)) {
    Served s{k.fit_error ? Event::FitError : Event::Fit};
    s.reading = nc_ring::read_once(c.C_step);
    if (!k.fit_error) {
      for (int i = 0; i < k.fit_num; ++i) c.Fit_Cap[i] = k.fit_cap[i];
      for (int i = 0; i + 1 < k.fit_num; ++i) {
        c.Fit_Factor[i][0] = k.fit_factor[i][0];
        c.Fit_Factor[i][1] = k.fit_factor[i][1];
      }
      nc_ring::store_release(c.Fit_Num, k.fit_num);
      nc_ring::store_relaxed(c.C_0, s.reading);
      c.Travel = k.travel;
      nc_ring::store_flag(c.bCaliComplete, true);
      st.fitted = true;
    }
    nc_ring::store_flag(c.bFitRequest, false);
    nc_ring::store_flag(k.fit_error ? c.bFitError : c.bFitComplete, true);
    report(s);
  }
  AuxSelfTuning_t &t = ax.stTuning;
  for (const bool fh : {true, false}) {
    uint8_t &request = fh ? t.bCalFH_Request : t.bCalCF_Request;
    if (!nc_ring::load_flag(request)) continue;
    Served s{fh ? Event::TuneFH : Event::TuneCF};
    s.count = nc_ring::read_once(t.count);
    s.mid = nc_ring::read_once(t.mid);
    if (fh) {
      t.fh = k.fh;
    } else {
      t.cf_positive = k.cf_positive;
      t.cf_negative = k.cf_negative;
    }
    nc_ring::store_release(t.bCalErrorID, k.tune_error);
    nc_ring::store_flag(request, false);
    report(s);
  }
  if (nc_ring::load_flag(ax.stSavePara.isSave)) {
    Served s{Event::Save};
    s.reading = nc_ring::read_once(ax.stSavePara.C_body_sp);
    nc_ring::store_flag(ax.stSavePara.isSave, false);
    report(s);
  }
}

}  // namespace auxsim
