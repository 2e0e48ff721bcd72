// The NC auxiliary segment (key 302): the exchange between the kernel's height
// calibration, height conversion and self-tuning and the auxiliary application. The kernel
// writes the head at start; per axis, the kernel writes measured data and raises request
// flags, the auxiliary application answers with results and completion flags. Each side
// fills its data before it changes the flag that announces it (flags through
// nc_ring::load_flag / store_flag).
#pragma once

#include <cstdint>

#include "nc/NC_AxisRef.h"
#include "nc/NC_LayoutCheck.h"

constexpr int NC_AUX_KEY = 302;
constexpr unsigned long NC_AUX_SIZE = 232716;

constexpr int AUX_CAP_NUM = 100;      // readings of one calibration batch
constexpr int AUX_FIT_NUM = 30;       // breakpoints of the per-axis mapping
constexpr int AUX_TUNE_NUM = 50;      // samples of one self-tuning data set

#pragma pack(push, 4)

// Height calibration and the per-axis mapping of the sensor reading onto the reference curve.
struct AuxCalibration_t {
  uint8_t bSynRequest;      // kernel: a calibration starts
  uint8_t bRecordRequest;   // kernel: a batch of readings is ready in Cap
  int32_t Cap[AUX_CAP_NUM]; // kernel: the batch, one reading per cycle
  int32_t C_step;           // kernel: the reading at which the touch was detected
  double dH;                // kernel: height above the touching position of this batch
  double dS;                // kernel: height above the touching position of the top batch
  uint8_t bFitRequest;      // kernel: every batch is delivered, fit the mapping
  uint8_t bSynComplete;     // application sets, kernel clears
  uint8_t bRecordComplete;  // application sets, kernel clears
  uint8_t bFitComplete;     // application sets, kernel clears
  uint8_t bFitError;        // application: the fit failed
  uint8_t bCaliComplete;    // application: a valid calibration exists for the axis
  int32_t Fit_Cap[AUX_FIT_NUM];         // breakpoints in reading units, ascending
  int32_t Fit_Num;                      // breakpoints in use
  double Fit_Factor[AUX_FIT_NUM][2];    // per segment: [0] offset, [1] gain
  int32_t C_0;              // application: reading with the nozzle touching the workpiece
  int32_t C_1;              // application: body reading of the calibration
  int32_t C_body;           // kernel: body reading of the last real-time calibration, 0 none
  double Travel;            // application: the calibrated travel
};

// Self-tuning of the height axis: the kernel's data sets and the application's results.
struct AuxSelfTuning_t {
  uint8_t bCalFH_Request;   // kernel sets, application clears: first data set delivered
  uint8_t bCalCF_Request;   // kernel sets, application clears: second data set delivered
  int32_t count;            // samples in the arrays (at most 50)
  int32_t mid;              // samples of the upward stroke; the downward stroke's follow
  double TuneData1[AUX_TUNE_NUM];
  double TuneData2[AUX_TUNE_NUM];
  double t[AUX_TUNE_NUM];   // time of each sample in cycles since the data set started
  int32_t bCalErrorID;      // application: 0, or the error the self-tuning ends with
  double cf_positive;
  double cf_negative;
  double fh;
};

// A body reading the application is to store.
struct AuxSavePara_t {
  uint8_t isSave;           // kernel sets: a new body reading is to be stored
  int32_t C_body_sp;        // kernel: the reading to store
};

struct Aux_Axis_data_t {
  AuxCalibration_t stCali;
  AuxSelfTuning_t stTuning;
  AuxSavePara_t stSavePara;
};

struct NC_aux_data_t {
  uint8_t AppLoad;  // the auxiliary application is present (it writes this)
  int32_t AxisNUm;  // configured axes, written at start
  int32_t ChanNum;  // configured channels, written at start
  Aux_Axis_data_t Axis[NC_AXIS_SLOT_NUM];
};

#pragma pack(pop)

NC_SIZE(AuxCalibration_t, 1056);
NC_LAYOUT(AuxCalibration_t, bSynRequest, 0);
NC_LAYOUT(AuxCalibration_t, bRecordRequest, 1);
NC_LAYOUT(AuxCalibration_t, Cap, 4);
NC_LAYOUT(AuxCalibration_t, C_step, 404);
NC_LAYOUT(AuxCalibration_t, dH, 408);
NC_LAYOUT(AuxCalibration_t, dS, 416);
NC_LAYOUT(AuxCalibration_t, bFitRequest, 424);
NC_LAYOUT(AuxCalibration_t, bSynComplete, 425);
NC_LAYOUT(AuxCalibration_t, bRecordComplete, 426);
NC_LAYOUT(AuxCalibration_t, bFitComplete, 427);
NC_LAYOUT(AuxCalibration_t, bFitError, 428);
NC_LAYOUT(AuxCalibration_t, bCaliComplete, 429);
NC_LAYOUT(AuxCalibration_t, Fit_Cap, 432);
NC_LAYOUT(AuxCalibration_t, Fit_Num, 552);
NC_LAYOUT(AuxCalibration_t, Fit_Factor, 556);
NC_LAYOUT(AuxCalibration_t, C_0, 1036);
NC_LAYOUT(AuxCalibration_t, C_1, 1040);
NC_LAYOUT(AuxCalibration_t, C_body, 1044);
NC_LAYOUT(AuxCalibration_t, Travel, 1048);

NC_SIZE(AuxSelfTuning_t, 1240);
NC_LAYOUT(AuxSelfTuning_t, bCalFH_Request, 0);
NC_LAYOUT(AuxSelfTuning_t, bCalCF_Request, 1);
NC_LAYOUT(AuxSelfTuning_t, count, 4);
NC_LAYOUT(AuxSelfTuning_t, mid, 8);
NC_LAYOUT(AuxSelfTuning_t, TuneData1, 12);
NC_LAYOUT(AuxSelfTuning_t, TuneData2, 412);
NC_LAYOUT(AuxSelfTuning_t, t, 812);
NC_LAYOUT(AuxSelfTuning_t, bCalErrorID, 1212);
NC_LAYOUT(AuxSelfTuning_t, cf_positive, 1216);
NC_LAYOUT(AuxSelfTuning_t, cf_negative, 1224);
NC_LAYOUT(AuxSelfTuning_t, fh, 1232);

NC_SIZE(AuxSavePara_t, 8);
NC_LAYOUT(AuxSavePara_t, isSave, 0);
NC_LAYOUT(AuxSavePara_t, C_body_sp, 4);

NC_SIZE(Aux_Axis_data_t, 2304);
NC_LAYOUT(Aux_Axis_data_t, stCali, 0);
NC_LAYOUT(Aux_Axis_data_t, stTuning, 1056);
NC_LAYOUT(Aux_Axis_data_t, stSavePara, 2296);

NC_SIZE(NC_aux_data_t, 232716);
static_assert(sizeof(NC_aux_data_t) == NC_AUX_SIZE, "auxiliary segment size");
NC_LAYOUT(NC_aux_data_t, AppLoad, 0);
NC_LAYOUT(NC_aux_data_t, AxisNUm, 4);
NC_LAYOUT(NC_aux_data_t, ChanNum, 8);
NC_LAYOUT(NC_aux_data_t, Axis, 12);
// Axis n's records from the start of the segment: stCali at 12 + 2304 n, stTuning at
// 1068 + 2304 n, stSavePara at 2308 + 2304 n.
static_assert(offsetof(NC_aux_data_t, Axis) + offsetof(Aux_Axis_data_t, stTuning) == 1068, "stTuning of axis 0");
static_assert(offsetof(NC_aux_data_t, Axis) + offsetof(Aux_Axis_data_t, stSavePara) == 2308, "stSavePara of axis 0");
static_assert(offsetof(NC_aux_data_t, Axis) + sizeof(Aux_Axis_data_t) * 100 == 12 + 2304 * 100, "axis 100");
