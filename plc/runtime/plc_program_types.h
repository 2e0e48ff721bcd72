// Structured types of the machine program's data that configuration globals hold.
//
// The global table needs only their sizes: until the program part that works on a type defines its
// members, the type stands here as an opaque record of exactly its value size (alignment 4; the
// communication check is 30 single-byte flags). That part replaces the type's line and keeps its
// size check, and gives the preset values below by member.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plc/runtime/plc_cell.h"
#include "plc/runtime/plc_layer_records.h"
#include "plc/runtime/plc_types.h"

#define PLC_OPAQUE_RECORD(T, bytes) \
  struct T {                        \
    uint32_t opaque[(bytes) / 4];   \
  };

#pragma pack(push, 4)

// One point of a gas valve calibration: the valve voltage, the head pressure it gave, measured.
struct ST_AOPRESSURE {
  LREAL AO;
  LREAL PRESSURE;
  BOOL DONE;
};
struct __ARRAY_OF_ST_AOPRESSURE_10 {
  ST_AOPRESSURE table[10];
};
// A valve's voltage against pressure table, points 1 to 21 at elements 0 to 20, pressures ascending.
struct ST_DAARRAY {
  LREAL DAOUTPUTVOL[21];
  LREAL ACTUALPRESSURE[21];
};
// The exchange record of the operator panel (global STATUSFB), reached by both sides by byte offset:
// status flags and numbers the PLC rewrites every main scan, the machine parameters and layer
// technology the panel writes before it raises a download's save flag, and the dust-zone limits.
struct HMIARR {
  BOOL BOOLARR[400];            // status flags, written by the PLC
  DINT INTARR[200];             // neither read nor written by the PLC
  LREAL DOUBLEARR[200];         // status numbers, written by the PLC
  LREAL AXISPARAMARR[500];      // machine parameters from the panel
  LREAL LAYER1[100], LAYER2[100], LAYER3[100], LAYER4[100], LAYER5[100], LAYER6[100], LAYER7[100],
      LAYER8[100], LAYER9[100];  // technology of layers 1 to 9
  ST_POWER_CONTROL POWERCONTROL0, POWERCONTROL1, POWERCONTROL2, POWERCONTROL3, POWERCONTROL4, POWERCONTROL5,
      POWERCONTROL6, POWERCONTROL7, POWERCONTROL8;  // power curves of layers 1 to 9
  LREAL DUSTCLEAN_X[17];        // dust-zone limits
  LREAL DUSTCLEAN_Y[17];
};
// The machine X and Y at each layer start and end of a program (rows 0 to 1999 written).
struct LAYSTARTPOINT {
  LREAL X[2001];
  LREAL Y[2001];
};
// The fly-cut laser's monitor: per event received (laser on or off) the positions, the event's time
// in the motion controller's cycle and the path speed; per pattern output the positions and the four
// words; and the two queue error marks. Entries 0 to 1000 (the HMI's MAXQTRMONITORDATA uses 1000).
struct QTRDATAMONITOR {
  LREAL XPOSCNCQTRTRIGGER[1001];
  LREAL YPOSCNCQTRTRIGGER[1001];
  INT ISOPENLIGHT[1001];        // 1 on, 0 off
  DINT CNCQTRTRIGGERTIME[1001];  // µs
  LREAL CNCQTRVELOCITY[1001];    // mm/s
  LREAL XPOSOUTTOVKT[1001];
  LREAL YPOSOUTTOVKT[1001];
  UDINT QTRDATA0[1001];
  UDINT QTRDATA1[1001];
  UDINT QTRDATA2[1001];
  UDINT QTRDATA3[1001];
  DINT NERRORCODE1;  // 1 after a queue error of kind 1 (overdue or dropped event)
  DINT NERRORCODE2;  // 1 after a queue error of kind 2 (negative switch time)
};
// The height sensor's calibration table: point i pairs a filtered sensor value (strictly increasing
// over the recorded points) with its height above the touch position. Unrecorded points hold the
// filler 8,000,000 + i and 100.0 + i x 0.001.
struct ST_CALIBRATEDATA {
  UDINT NSENSORVALUE[20001];
  LREAL DACTUALHEIGHT[20001];
};

// The alarm table (global G_ALARM): every alarm condition owns one slot, which holds its alarm
// number while the alarm is present and 0 otherwise. The operator panel reads it by place.
struct DT_ALARM {
  INT ALARMARRAY[400];         // machine alarm slots
  INT NCALARMARRAY[200];       // NC axis alarm slots: group base plus motion error id
  UINT DRIVERARRAY[10];        // error words of the servo drives
  REAL ALARMVALUEARRAY[400];   // a measured value belonging to the ALARMARRAY slot of the same index
};

// EtherCAT slave communication check: element n-1 is TRUE while station n is in the OP state
// (debounced).
struct ST_COMMUNICATIONCHECK {
  BOOL SLAVESTATEOP[30];
};

#pragma pack(pop)

#undef PLC_OPAQUE_RECORD

// Preset values of the records that start with members other than zero: the piercing time of every
// piercing stage is 1 (PIERCING_TIME of each high-power stage, NMOVE_PIERCING_TIME of each standard
// layer's progressive piercing).
template <class T>
constexpr T plc_preset_record();

constexpr void plc_preset_piercing_stages(ST_TECHDATAH& layer) {
  for (ST_MULTIL_PERFORM_CUTTINGH& stage : layer.MULTIL_PIERCING_CUTTING) stage.PIERCING_TIME = 1;
}
template <>
constexpr ST_TECHDATAH plc_preset_record<ST_TECHDATAH>() {
  ST_TECHDATAH v{};
  plc_preset_piercing_stages(v);
  return v;
}
template <>
constexpr ST_MULTIL_TECGDATAH plc_preset_record<ST_MULTIL_TECGDATAH>() {
  ST_MULTIL_TECGDATAH v{};
  for (ST_TECHDATAH& layer : v.MULTILTECHDATAH) plc_preset_piercing_stages(layer);
  return v;
}
template <>
constexpr ST_MULTIL_TECGDATA plc_preset_record<ST_MULTIL_TECGDATA>() {
  ST_MULTIL_TECGDATA v{};
  for (ST_TECHDATA& layer : v.MULTILTECHDATA) layer.PROGRESS_CUTTING.NMOVE_PIERCING_TIME = 1;
  return v;
}

PLC_DECLARE_IEC_CELLS(__ARRAY_OF_ST_AOPRESSURE_10)
PLC_DECLARE_IEC_CELLS(ST_DAARRAY)
PLC_DECLARE_IEC_CELLS(ST_POWER_CONTROL)
PLC_DECLARE_IEC_CELLS(ST_TECHDATAH)
PLC_DECLARE_IEC_CELLS(DT_ALARM)
PLC_DECLARE_IEC_CELLS(ST_MULTIL_TECGDATA)
PLC_DECLARE_IEC_CELLS(ST_MULTIL_TECGDATAH)
PLC_DECLARE_IEC_CELLS(HMIARR)
PLC_DECLARE_IEC_CELLS(LAYSTARTPOINT)
PLC_DECLARE_IEC_CELLS(QTRDATAMONITOR)
PLC_DECLARE_IEC_CELLS(ST_CALIBRATEDATA)
PLC_DECLARE_IEC_CELLS(ST_COMMUNICATIONCHECK)

// Value bytes, flags byte right behind the value, cell bytes.
#define PLC_CHECK_CELL(T, value_bytes, cell_bytes)                                             \
  static_assert(sizeof(T) == (value_bytes) && offsetof(__IEC_##T##_t, flags) == (value_bytes) && \
                    sizeof(__IEC_##T##_t) == (cell_bytes),                                     \
                #T " cell");
PLC_CHECK_CELL(ST_COMMUNICATIONCHECK, 30, 31)
PLC_CHECK_CELL(__ARRAY_OF_ST_AOPRESSURE_10, 200, 204)
PLC_CHECK_CELL(ST_DAARRAY, 336, 340)
static_assert(sizeof(ST_AOPRESSURE) == 20 && offsetof(ST_AOPRESSURE, PRESSURE) == 8 && offsetof(ST_AOPRESSURE, DONE) == 16,
              "a calibration point");
static_assert(offsetof(ST_DAARRAY, ACTUALPRESSURE) == 168, "the pressures behind the 21 voltages");
PLC_CHECK_CELL(ST_POWER_CONTROL, 916, 920)
PLC_CHECK_CELL(ST_TECHDATAH, 2460, 2464)
PLC_CHECK_CELL(DT_ALARM, 2820, 2824)
PLC_CHECK_CELL(ST_MULTIL_TECGDATA, 12024, 12028)
PLC_CHECK_CELL(ST_MULTIL_TECGDATAH, 22140, 22144)
PLC_CHECK_CELL(HMIARR, 22516, 22520)
PLC_CHECK_CELL(LAYSTARTPOINT, 32016, 32020)
PLC_CHECK_CELL(QTRDATAMONITOR, 62072, 62076)
static_assert(offsetof(QTRDATAMONITOR, ISOPENLIGHT) == 16016 && offsetof(QTRDATAMONITOR, CNCQTRTRIGGERTIME) == 18020 &&
                  offsetof(QTRDATAMONITOR, CNCQTRVELOCITY) == 22024 && offsetof(QTRDATAMONITOR, XPOSOUTTOVKT) == 30032 &&
                  offsetof(QTRDATAMONITOR, QTRDATA0) == 46048 && offsetof(QTRDATAMONITOR, NERRORCODE1) == 62064 &&
                  offsetof(QTRDATAMONITOR, NERRORCODE2) == 62068,
              "fly-cut monitor fields");
PLC_CHECK_CELL(ST_CALIBRATEDATA, 240012, 240016)
static_assert(offsetof(ST_CALIBRATEDATA, DACTUALHEIGHT) == 80004, "the heights behind the 20,001 values");
#undef PLC_CHECK_CELL
static_assert(offsetof(DT_ALARM, NCALARMARRAY) == 800 && offsetof(DT_ALARM, DRIVERARRAY) == 1200 &&
                  offsetof(DT_ALARM, ALARMVALUEARRAY) == 1220,
              "alarm table arrays");
static_assert(offsetof(HMIARR, INTARR) == 400 && offsetof(HMIARR, DOUBLEARR) == 1200 &&
                  offsetof(HMIARR, AXISPARAMARR) == 2800 && offsetof(HMIARR, LAYER1) == 6800 &&
                  offsetof(HMIARR, LAYER9) == 6800 + 800 * 8 && offsetof(HMIARR, POWERCONTROL0) == 14000 &&
                  offsetof(HMIARR, POWERCONTROL8) == 14000 + 916 * 8 && offsetof(HMIARR, DUSTCLEAN_X) == 22244 &&
                  offsetof(HMIARR, DUSTCLEAN_Y) == 22380,
              "exchange record areas");
static_assert(alignof(__IEC_ST_COMMUNICATIONCHECK_t) == 1, "the communication-check cell may start at an odd offset");
