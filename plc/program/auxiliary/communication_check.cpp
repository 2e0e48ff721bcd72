// The watch over the EtherCAT stations, the HMI heartbeat and the devices' heartbeat counters.
#include "plc/program/auxiliary/communication_check.h"

#include "plc/interface/iec_std_functions.h"
#include "plc/program/machine/block_frame.h"

namespace {

// Watches three kinds of link once per scan: the station inputs, the HMI heartbeat and the device
// counters. The filters write the debounced station flags that the station watch then reads, so
// the filter time has to be set first and the filters of stations 1 to 15 have to run before the
// watch. Stations 16 to 30 are filtered afterwards, and the watch sees their flags one scan late.
// The HMI and device watches are independent of the stations and keep their own step, timers and
// counter copies between scans.
constexpr TIME DISCONNECT_CONFIRMATION = {5, 0};
constexpr TIME DEVICE_STANDSTILL = {0, 5000000};
constexpr int FIRST_LATE_STATION = 16;  // stations 16 to 30 are filtered at the end of the scan

constexpr INT OP_WATCHING = 0;
constexpr INT OP_REPORTED = 10;

constexpr INT HEART_IDLE = 0;
constexpr INT HEART_PERIOD = 5;
constexpr INT HEART_ANSWERED = 10;
constexpr INT HEART_LOST = 30;

#define STATION(n) PLC_GLOBAL_ACCESS(G_BISLAVESTATION##n##ISOP)
// Index n - 1 holds station n. The init binds the block's references in this order, and the
// filters and flags use the same index, so the order of the table must not change.
const PlcGlobal<BOOL> kStations[PLC_SLAVE_STATIONS] = {
    STATION(1),  STATION(2),  STATION(3),  STATION(4),  STATION(5),  STATION(6),  STATION(7),  STATION(8),
    STATION(9),  STATION(10), STATION(11), STATION(12), STATION(13), STATION(14), STATION(15), STATION(16),
    STATION(17), STATION(18), STATION(19), STATION(20), STATION(21), STATION(22), STATION(23), STATION(24),
    STATION(25), STATION(26), STATION(27), STATION(28), STATION(29), STATION(30)};
#undef STATION
const PlcGlobal<UINT> kHeartCounters[PLC_HEART_DEVICES] = {
    PLC_GLOBAL_ACCESS(G_NICAPHEART1), PLC_GLOBAL_ACCESS(G_NICAPHEART2), PLC_GLOBAL_ACCESS(G_NICAPHEART3)};

// Station n (1-based) through its debounce filter into its flag of G_BCOMMUNICATIONCHECK.
void filter_station(FB_COMMUNICATIONCHECK* data__, int n) {
  FB_10MSFILTER& f = data__->SLAVESTATIONISOPFILTER[n - 1];
  // The inputs have to be set before the filter body runs, as it works on them in the same call.
  // The time is copied in each scan, so a changed setting takes effect without a new init.
  plc_set_member(f.FILTERTIME, data__->OPFILTERTIME.value);
  plc_set_member(f.LIMITLOGIC, 0);
  plc_set_member(f.TON_IN, plc_read(data__->G_BISLAVESTATIONISOP[n - 1]) != 0);
  FB_10MSFILTER_body__(&f);
  // The flag is written only if the global accepts writes at the moment; the filter has run either
  // way and keeps its timing.
  if (plc_ref_writable(data__->G_BCOMMUNICATIONCHECK, __GET_GLOBALFLAGS_G_BCOMMUNICATIONCHECK()))
    data__->G_BCOMMUNICATIONCHECK.value->SLAVESTATEOP[n - 1] = f.TON_OUT.value;
}

void watch_stations(FB_COMMUNICATIONCHECK* data__) {
  bool disconnect = false;
  // At most the 30 stations the record has, whatever count is configured.
  const INT configured = PLC_GLOBAL(G_NSLAVENUMS);
  const INT stations = configured > PLC_SLAVE_STATIONS ? INT{PLC_SLAVE_STATIONS} : configured;
  const ST_COMMUNICATIONCHECK& op = *data__->G_BCOMMUNICATIONCHECK.value;
  // One configured station out of OP is enough. A count of 0 or less skips the loop and reports no
  // disconnect.
  for (INT n = 1; n <= stations; ++n) {
    plc_set_member(data__->NSLAVENUM, n);
    if (!op.SLAVESTATEOP[n - 1]) disconnect = true;
  }
  plc_set_member(data__->BSLAVEDISCONNECT, disconnect);
  // This warning follows the flags at once, while G_BSLAVENOPOWER below waits for the confirmation
  // time.
  PLC_WRITE_GLOBAL(G_BSLAVENOPOWERWARNFORTABLE, disconnect);

  if (data__->IDEVICEOPSTATE.value == OP_WATCHING) {
    // A scan with all stations back drops the timer input, so short dropouts do not add up to the
    // 5 s.
    if (plc_ton(data__->TSLAVEDISCONNECT, disconnect, DISCONNECT_CONFIRMATION)) {
      PLC_WRITE_GLOBAL(G_BSLAVENOPOWER, 1);
      plc_ton_reset(data__->TSLAVEDISCONNECT);
      plc_set_member(data__->IDEVICEOPSTATE, OP_REPORTED);
    }
  } else if (data__->IDEVICEOPSTATE.value == OP_REPORTED && !disconnect) {
    PLC_WRITE_GLOBAL(G_BSLAVENOPOWER, 0);
    plc_set_member(data__->IDEVICEOPSTATE, OP_WATCHING);
  }
}

void watch_hmi(FB_COMMUNICATIONCHECK* data__) {
  switch (data__->NHEARTCASE.value) {
    case HEART_IDLE:
      // The watch stays idle until the HMI has written its value once, so a machine without a
      // running HMI is not stopped.
      if (data__->NHEARTBEAT.value == PLC_HMI_HEARTBEAT) {
        PLC_WRITE_GLOBAL(G_BHEARTCHECKWITHHMI, 1);
        plc_set_member(data__->NHEARTCASE, HEART_PERIOD);
      }
      break;
    case HEART_PERIOD:
      if (plc_ton(data__->NHEARTTON, true, __int_to_time(data__->NHEARTCHECKTIME.value))) {
        plc_ton_reset(data__->NHEARTTON);
        // The value is judged only at the end of a period. With a period of 2 s the HMI finds
        // 12345 and has about 2 s to write 54321 over it; if 12345 is still there at the next
        // check, the beat counts as lost.
        if (data__->NHEARTBEAT.value == PLC_HMI_HEARTBEAT) {
          plc_set_member(data__->NHEARTBEAT, PLC_PLC_HEARTBEAT);
          plc_set_member(data__->NHEARTCASE, HEART_ANSWERED);
        } else {
          plc_set_member(data__->NHEARTCASE, HEART_LOST);
        }
      }
      break;
    case HEART_ANSWERED:
      // This step takes one scan, and the next period is timed from the scan after it.
      plc_ton_reset(data__->NHEARTTON);
      plc_set_member(data__->NHEARTCASE, HEART_PERIOD);
      PLC_WRITE_GLOBAL(G_BHEARTCHECKWITHHMI, 1);
      break;
    case HEART_LOST:
      // The reaction is written in a single scan. The watch then returns to idle and resumes only
      // when the HMI writes 54321 again.
      PLC_WRITE_GLOBAL(G_BOCNCMOVEDISABLE, 1);
      PLC_WRITE_GLOBAL(G_BPLCPAUSE, 1);
      PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
      PLC_WRITE_GLOBAL(G_BGAS_ENABLE, 0);
      plc_set_member(data__->NHEARTCASE, HEART_IDLE);
      PLC_WRITE_GLOBAL(G_BHEARTCHECKWITHHMI, 0);
      break;
    default:
      break;
  }
  // Standing after the switch, a release in the scan of a loss wins over the disable. The flag is
  // cleared so that the trigger can see a 0 before the next request. Only the motion disable is
  // lifted; the pause and the dropped laser and gas requests stay as they are.
  if (plc_rtrig(data__->RMOVETRIG, data__->BCNCMOVEFLAG.value)) {
    PLC_WRITE_GLOBAL(G_BOCNCMOVEDISABLE, 0);
    plc_set_member(data__->BCNCMOVEFLAG, 0);
  }
}

void watch_devices(FB_COMMUNICATIONCHECK* data__) {
  const INT devices = PLC_GLOBAL(G_BCAPHEARTNUM);
  bool standing = false;
  for (int k = 0; k < PLC_HEART_DEVICES; ++k) {
    const UINT counter = plc_read(data__->G_NICAPHEART[k]);
    // Despite its name G_BCAPHEARTNUM is a count: with 2, k = 0 and 1 are watched and the timer of
    // k = 2 gets a false input. Only equality is tested, so a counter that wraps around is still
    // seen as moving.
    const bool unchanged = devices >= k + 1 && counter == data__->G_NCAPHEART[k].value;
    // Every timer has to be called in every scan, so the loop does not stop at the first device
    // found standing.
    if (plc_ton(data__->CAPHEARTTON[k], unchanged, DEVICE_STANDSTILL)) standing = true;
  }
  // The alarm is not latched and drops once the counters move. The enable gates only the alarm,
  // not the timers, so switching it on can raise the alarm at once.
  PLC_WRITE_GLOBAL(G_BCAPHEARTALARM, PLC_GLOBAL(G_BCAPHEARTENABLE) && standing);
  // The copies are renewed only after the comparison. Devices that are not configured are copied
  // too, so raising the count does not compare against an old value.
  for (int k = 0; k < PLC_HEART_DEVICES; ++k) plc_set_member(data__->G_NCAPHEART[k], plc_read(data__->G_NICAPHEART[k]));
}

}  // namespace

void FB_COMMUNICATIONCHECK_init__(FB_COMMUNICATIONCHECK* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  for (FB_10MSFILTER& f : data__->SLAVESTATIONISOPFILTER) FB_10MSFILTER_init__(&f, retain);
  plc_init_member(data__->OPFILTERTIME, TIME{0, 0}, retain);
  plc_init_member(data__->NSLAVENUM, 1, retain);
  plc_init_member(data__->BSLAVEDISCONNECT, 0, retain);
  TON_init__(&data__->TSLAVEDISCONNECT, retain);
  plc_init_member(data__->IDEVICEOPSTATE, OP_WATCHING, retain);
  // 999 is neither the HMI's value nor the PLC's answer, so the watch starts in idle.
  plc_init_member(data__->NHEARTBEAT, 999, retain);
  plc_init_member(data__->NHEARTCHECKTIME, 0, retain);
  TON_init__(&data__->NHEARTTON, retain);
  plc_init_member(data__->NHEARTCASE, HEART_IDLE, retain);
  plc_init_member(data__->BCNCMOVEFLAG, 0, retain);
  R_TRIG_init__(&data__->RMOVETRIG, retain);
  for (int k = 0; k < PLC_HEART_DEVICES; ++k) {
    plc_init_member(data__->G_NCAPHEART[k], 0, retain);
    TON_init__(&data__->CAPHEARTTON[k], retain);
    plc_bind_ref(data__->G_NICAPHEART[k], kHeartCounters[k], retain);
  }
  for (int n = 0; n < PLC_SLAVE_STATIONS; ++n) plc_bind_ref(data__->G_BISLAVESTATIONISOP[n], kStations[n], retain);
  PLC_BIND_GLOBAL(OPFILTERTIMEHMI, retain);
  PLC_BIND_GLOBAL(G_NSLAVENUMS, retain);
  PLC_BIND_GLOBAL(G_BCOMMUNICATIONCHECK, retain);
  PLC_BIND_GLOBAL(G_BSLAVENOPOWERWARNFORTABLE, retain);
  PLC_BIND_GLOBAL(G_BSLAVENOPOWER, retain);
  PLC_BIND_GLOBAL(G_BHEARTCHECKWITHHMI, retain);
  PLC_BIND_GLOBAL(G_BOCNCMOVEDISABLE, retain);
  PLC_BIND_GLOBAL(G_BPLCPAUSE, retain);
  PLC_BIND_GLOBAL(G_BLASERCUTTINGENABLE, retain);
  PLC_BIND_GLOBAL(G_BGAS_ENABLE, retain);
  PLC_BIND_GLOBAL(G_BCAPHEARTNUM, retain);
  PLC_BIND_GLOBAL(G_BCAPHEARTENABLE, retain);
  PLC_BIND_GLOBAL(G_BCAPHEARTALARM, retain);
}

void FB_COMMUNICATIONCHECK_body__(FB_COMMUNICATIONCHECK* data__) {
  if (!plc_block_runs(data__)) return;
  // The debounce time: whole milliseconds, in seconds, as a timer preset.
  const DINT ms = LREAL_TO_DINT(1, nullptr, PLC_GLOBAL(OPFILTERTIMEHMI));
  plc_set_member(data__->OPFILTERTIME, __real_to_time(FUN_MSTOS(1, nullptr, ms)));
  // These filters run whatever count is configured, and before the watch, which therefore judges
  // this scan's inputs for stations 1 to 15.
  for (int n = 1; n < FIRST_LATE_STATION; ++n) filter_station(data__, n);
  watch_stations(data__);
  watch_hmi(data__);
  watch_devices(data__);
  // The loop runs up to station 30 and not to the configured count. Below 16 configured stations
  // these flags are not refreshed, and the watch does not read them either.
  if (PLC_GLOBAL(G_NSLAVENUMS) >= FIRST_LATE_STATION)
    for (int n = FIRST_LATE_STATION; n <= PLC_SLAVE_STATIONS; ++n) filter_station(data__, n);
}
