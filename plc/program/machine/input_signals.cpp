/*
 * Turns raw machine contacts into the signals the rest of the PLC reads, in three table-driven
 * blocks. FB_IOINPUTFILTER debounces contacts and writes filtered globals; FB_HARDSINGALHANDLE
 * combines many of these, and some unfiltered inputs, with a logic bit per signal;
 * FB_HOMESIGNALCHECK picks which contact serves as an axis's home signal. The blocks share no
 * state but these globals, so the later two see a contact's new level only after the filter has
 * run. Each initialisation binds ROWS in table order, and the body walks the same table with the
 * same index, so it must run first.
 */
#include "plc/program/machine/input_signals.h"

#include <algorithm>
#include <cmath>

#include "plc/interface/iec_std_functions.h"
#include "plc/interface/iec_time.h"
#include "plc/program/machine/block_frame.h"
#include "plc/runtime/configuration0.h"

namespace {

// --- FB_IOINPUTFILTER: the twenty debounced contacts, in the order of the scan ---

struct ContactGlobals {
  // The input as wired, the level that counts as active, and the debounced result.
  PlcGlobal<BOOL> raw, logic, filtered;
};
#define PLC_CONTACT(raw, logic, filtered) \
  { PLC_GLOBAL_ACCESS(raw), PLC_GLOBAL_ACCESS(logic), PLC_GLOBAL_ACCESS(filtered) }

// Rows 1 to 17: filtered output in raw polarity.
struct RawPolarityRow {
  // A pointer to member instead of an address, so that one constant table serves every instance of
  // the block.
  FB_10MSFILTER FB_IOINPUTFILTER::*block;
  ContactGlobals globals;
};
// The position in this table is also the index into ROWS, for binding and for the scan. These
// outputs keep the contact's own polarity, so a reader still has to apply the logic bit, as
// FB_HARDSINGALHANDLE does.
const RawPolarityRow kRawPolarityRows[] = {
    {&FB_IOINPUTFILTER::TON_FILTER1, PLC_CONTACT(G_BIZAXISPOSLIMIT, G_BZAXISPOSLIMITLOGIC, G_BIZAXISPOSLIMITFILTER)},
    {&FB_IOINPUTFILTER::TON_FILTER2, PLC_CONTACT(G_BIZAXISNEGLIMIT, G_BZAXISNEGLIMITLOGIC, G_BIZAXISNEGLIMITFILTER)},
    {&FB_IOINPUTFILTER::TON_FILTER2_1,
     PLC_CONTACT(G_BIZAXISMIDDLEHARDLIMIT, G_BZAXISMIDDLELIMITLOGIC, G_BZAXISMIDDLEHARDLIMITFILTER)},
    {&FB_IOINPUTFILTER::TON_FILTER3, PLC_CONTACT(G_BIZAXISHOMESIGNAL, G_BZAXISZEROLOGIC, G_BIZAXISHOMESIGNALFILTER)},
    {&FB_IOINPUTFILTER::TON_FILTER4, PLC_CONTACT(G_BIFAXISPOSLIMIT, G_BFAXISPOSLIMITLOGIC, G_BIFAXISPOSLIMITFILTER)},
    {&FB_IOINPUTFILTER::TON_FILTER5, PLC_CONTACT(G_BIFAXISNEGLIMIT, G_BFAXISNEGLIMITLOGIC, G_BIFAXISNEGLIMITFILTER)},
    {&FB_IOINPUTFILTER::TON_FILTER6, PLC_CONTACT(G_BIFAXISHOMESIGNAL, G_BFAXISZEROLOGIC, G_BIFAXISHOMESIGNALFILTER)},
    {&FB_IOINPUTFILTER::TON_FILTER8,
     PLC_CONTACT(G_BICONTROLPANELPAUSE, BCONTROLPANELPAUSE, G_BICONTROLPANELPAUSEFILTER)},
    {&FB_IOINPUTFILTER::TON_FILTER9, PLC_CONTACT(G_BICONTROLPANELSTOP, BCONTROLPANELSTOP, G_BICONTROLPANELSTOPFILTER)},
    {&FB_IOINPUTFILTER::TON_FILTER10,
     PLC_CONTACT(G_BICONTROLPANELEMERGENCYSTOP, BCONTROLPANELEMERGENCYSTOP, G_BICONTROLPANELEMERGENCYSTOPFILTER)},
    {&FB_IOINPUTFILTER::TON_FILTER11, PLC_CONTACT(G_BIXAXISPOSLIMIT, G_BXAXISPOSLIMITLOGIC, G_BIXAXISPOSLIMITFILTER)},
    {&FB_IOINPUTFILTER::TON_FILTER12, PLC_CONTACT(G_BIXAXISNEGLIMIT, G_BXAXISNEGLIMITLOGIC, G_BIXAXISNEGLIMITFILTER)},
    {&FB_IOINPUTFILTER::TON_FILTER13, PLC_CONTACT(G_BIXAXISHOMESIGNAL, G_BXAXISZEROLOGIC, G_BIXAXISHOMESIGNALFILTER)},
    {&FB_IOINPUTFILTER::TON_FILTER14, PLC_CONTACT(G_BIYAXISPOSLIMIT, G_BYAXISPOSLIMITLOGIC, G_BIYAXISPOSLIMITFILTER)},
    {&FB_IOINPUTFILTER::TON_FILTER15, PLC_CONTACT(G_BIYAXISNEGLIMIT, G_BYAXISNEGLIMITLOGIC, G_BIYAXISNEGLIMITFILTER)},
    {&FB_IOINPUTFILTER::TON_FILTER16, PLC_CONTACT(G_BIYAXISHOMESIGNAL, G_BYAXISZEROLOGIC, G_BIYAXISHOMESIGNALFILTER)},
    {&FB_IOINPUTFILTER::TON_FILTER24,
     PLC_CONTACT(G_BIPRECIETCCUTQUARNALARM, G_BPRECIETCCUTQUARNALARMLOGIC, G_BIPRECIETCCUTQUARNALARMFILTER)},
};

// Rows 18 to 20: filtered output active-high.
struct ActiveHighRow {
  // This filter applies the logic bit itself, unlike the one in RawPolarityRow. Its output must
  // not be compared with the logic bit again: for a contact with logic 0 that would invert the
  // result.
  FC_SINGNALFILTERLOGIC FB_IOINPUTFILTER::*block;
  ContactGlobals globals;
};
// These rows follow the raw-polarity ones in ROWS, at indices 17 to 19.
const ActiveHighRow kActiveHighRows[] = {
    {&FB_IOINPUTFILTER::TON_FILTER25, PLC_CONTACT(G_BIGRATINGALARM1, G_BIGRATINGALARM1LOGIC, G_BGRATINGALARMFILTER1)},
    {&FB_IOINPUTFILTER::TON_FILTER26, PLC_CONTACT(G_BIGRATINGALARM2, G_BIGRATINGALARM2LOGIC, G_BGRATINGALARMFILTER2)},
    {&FB_IOINPUTFILTER::TON_FILTER27,
     PLC_CONTACT(G_BIPHOTOELECTRICITYFINDEDGE, G_BIPHOTOELECTRICITYFINDEDGELOGIC, G_BIPHOTOELECTRICITYFINDEDGEFILTER)},
};
#undef PLC_CONTACT

constexpr int kRawPolarityCount = sizeof kRawPolarityRows / sizeof kRawPolarityRows[0];
// Keeps the running index in the initialisation and the scan within ROWS: 17 + 3 rows must equal
// IOFILTER_ROWS. A contact added to either table needs the record to grow with it.
static_assert(kRawPolarityCount + sizeof kActiveHighRows / sizeof kActiveHighRows[0] == IOFILTER_ROWS,
              "one reference row per contact");

const PlcGlobal<TIME> kFilterTime = PLC_GLOBAL_ACCESS(G_NFILTERTIME);
const PlcGlobal<LREAL> kFilterTimeHmi = PLC_GLOBAL_ACCESS(G_NFILTERTIMEHMI);

// The panel's filter time must not mute the limit switches and the emergency stop: it is taken in
// whole milliseconds up to kFilterTimeMaxMs (beyond it, infinity too, the maximum; below 0 none); a
// value that is not a number is refused and the last filter time stays. The emergency-stop row debounces at most
// kEmergencyStopFilterMaxMs whatever the panel asks.
constexpr LREAL kFilterTimeMaxMs = PLC_FILTER_TIME_MAX_MS;
constexpr LREAL kEmergencyStopFilterMaxMs = 40.0;
// Identifies the emergency-stop row by its filter member, so the shorter limit follows the row if
// the table is reordered. If that contact is given another filter, this constant must change too.
constexpr auto kEmergencyStopRow = &FB_IOINPUTFILTER::TON_FILTER10;

// Seconds and nanoseconds are added up as milliseconds: 1 s and 500000000 ns give 1500.
LREAL time_ms(TIME t) { return static_cast<LREAL>(t.tv_sec) * 1000.0 + static_cast<LREAL>(t.tv_nsec) / 1.0e6; }
// The argument must already be bounded, since casting a NaN or a value beyond DINT's range is
// undefined. The callers here pass results of bounded_filter_ms or something smaller but not
// negative.
TIME ms_time(LREAL ms) { return LREAL_TO_TIME(1, nullptr, FUN_MSTOS(1, nullptr, static_cast<DINT>(ms))); }
// Whole milliseconds in 0..kFilterTimeMaxMs; `refused_ms` in place of a value that is not a number.
LREAL bounded_filter_ms(LREAL ms, LREAL refused_ms) {
  // This must come before the clamp: comparisons with NaN are false, so clamp would hand it
  // through. The replacement is then bounded like any other value. Examples: -5 gives 0, 12.4
  // gives 12, 12.5 gives 13.
  if (std::isnan(ms)) ms = refused_ms;
  return std::round(std::clamp(ms, 0.0, kFilterTimeMaxMs));
}

void bind_contact(IOFILTER_ROW& row, const ContactGlobals& g, BOOL retain) {
  plc_bind_ref(row.RAW, g.raw, retain);
  plc_bind_ref(row.LOGIC, g.logic, retain);
  plc_bind_ref(row.FILTERED, g.filtered, retain);
}

// --- FB_HARDSINGALHANDLE: the thirty signals, in the order of the scan ---

// Rows of groups A and B run only while no bus slave is not operational; the test is made anew at
// the start of each group. The emergency stop is never held at its last level: while a slave is not
// operational its input cannot be trusted, and the stop counts as pressed (group `stop`).
enum class SignalGroup : uint8_t { always, a, stop, b };

// The output is 1 when the input equals the logic bit; the group decides what happens while a bus
// slave is not operational.
struct SignalRow {
  SignalGroup group;
  PlcGlobal<BOOL> out, in, logic;
};
#define PLC_SIGNAL(group, out, in, logic) \
  { SignalGroup::group, PLC_GLOBAL_ACCESS(out), PLC_GLOBAL_ACCESS(in), PLC_GLOBAL_ACCESS(logic) }
// Rows of one group must stay together, because the scan reads the slave alarm when the group
// changes from one row to the next. In this order it is read three times: before the first row, at
// the emergency stop and at the first row of group b.
const SignalRow kSignalRows[] = {
    PLC_SIGNAL(a, G_BZAXISPOSLIMIT, G_BIZAXISPOSLIMITFILTER, G_BZAXISPOSLIMITLOGIC),
    PLC_SIGNAL(a, G_BZAIXSMIDDLEHARDLIMIT, G_BZAXISMIDDLEHARDLIMITFILTER, G_BZAXISMIDDLELIMITLOGIC),
    PLC_SIGNAL(a, G_BZAXISNEGLIMIT, G_BIZAXISNEGLIMITFILTER, G_BZAXISNEGLIMITLOGIC),
    PLC_SIGNAL(a, G_BZAXISZERO, G_BIZAXISZERO, G_BZAXISZEROLOGIC),
    PLC_SIGNAL(a, G_BFAXISPOSLIMIT, G_BIFAXISPOSLIMITFILTER, G_BFAXISPOSLIMITLOGIC),
    PLC_SIGNAL(a, G_BFAXISNEGLIMIT, G_BIFAXISNEGLIMITFILTER, G_BFAXISNEGLIMITLOGIC),
    PLC_SIGNAL(a, G_BFAXISZERO, G_BIFAXISZERO, G_BFAXISZEROLOGIC),
    PLC_SIGNAL(always, G_BCONTROLPANELPAUSE, G_BICONTROLPANELPAUSEFILTER, BCONTROLPANELPAUSE),
    PLC_SIGNAL(always, G_BCONTROLPANELSTOP, G_BICONTROLPANELSTOPFILTER, BCONTROLPANELSTOP),
    PLC_SIGNAL(stop, G_BCONTROLPANELEMERGENCYSTOP, G_BICONTROLPANELEMERGENCYSTOPFILTER, BCONTROLPANELEMERGENCYSTOP),
    PLC_SIGNAL(b, G_BFLYCUTMASTERPOSENABLE, G_BIFLYCUTMASTERPOSLIMIT, G_BFLYCUTMASTERPOSLOGIC),
    PLC_SIGNAL(b, G_BFLYCUTMASTERNEGENABLE, G_BIFLYCUTMASTERNEGLIMIT, G_BFLYCUTMASTERNEGLOGIC),
    PLC_SIGNAL(b, G_BFLYCUTMASTERAXISZERO, G_BIFLYCUTMASTERAXISZERO, G_BFLYCUTMASTERAXISZEROLOGIC),
    PLC_SIGNAL(b, G_BFLYCUTSLAVEPOSENABLE, G_BIFLYCUTSLAVEPOSLIMIT, G_BFLYCUTSLAVEPOSLOGIC),
    PLC_SIGNAL(b, G_BFLYCUTSLAVENEGENABLE, G_BIFLYCUTSLAVENEGLIMIT, G_BFLYCUTSLAVENEGLOGIC),
    PLC_SIGNAL(b, G_BFLYCUTSLAVEAXISZERO, G_BIFLYCUTSLAVEAXISZERO, G_BFLYCUTSLAVEAXISZEROLOGIC),
    PLC_SIGNAL(b, G_BFLYCUTLOADPOSENABLE, G_BIFLYCUTLOADPOSLIMIT, G_BFLYCUTLOADPOSLOGIC),
    PLC_SIGNAL(b, G_BFLYCUTLOADNEGENABLE, G_BIFLYCUTLOADNEGLIMIT, G_BFLYCUTLOADNEGLOGIC),
    PLC_SIGNAL(b, G_BFLYCUTLOADAXISZERO, G_BIFLYCUTLOADAXISZERO, G_BFLYCUTLOADAXISZEROLOGIC),
    PLC_SIGNAL(b, G_BBAXISPOSENABLE, G_BIBAXISPOSLIMIT, G_BAXISPOSLOGIC),
    PLC_SIGNAL(b, G_BBAXISNEGENABLE, G_BIBAXISNEGLIMIT, G_BBAXISNEGLOGIC),
    PLC_SIGNAL(b, G_BBAXISZERO, G_BIBAXISZERO, G_BBAXISZEROLOGIC),
    PLC_SIGNAL(b, G_BSWITCHAXISPOSLIMIT, G_BISWITCHAXISPOSLIMIT, G_BSWITCHAXISPOSLIMITLOGIC),
    PLC_SIGNAL(b, G_BSWITCHAXISNEGLIMIT, G_BISWITCHAXISNEGLIMIT, G_BSWITCHAXISNEGLIMITLOGIC),
    PLC_SIGNAL(b, G_BSWITCHAXISZERO, G_BISWITCHAXISZERO, G_BSWITCHAXISZEROLOGIC),
    PLC_SIGNAL(b, G_BSWINGAXISPOSLIMIT, G_BISWINGAXISPOSLIMIT, G_BSWINGAXISPOSLIMITLOGIC),
    PLC_SIGNAL(b, G_BSWINGAXISNEGLIMIT, G_BISWINGAXISNEGLIMIT, G_BSWINGAXISNEGLIMITLOGIC),
    PLC_SIGNAL(b, G_BSWINGAXISZERO, G_BISWINGAXISZERO, G_BSWINGAXISZEROLOGIC),
    PLC_SIGNAL(always, G_BYAXISPROTECTSIGNALINPOS, G_BIYAXISPROTECTSIGNAL, G_BYAXISPROTECTSIGNALLOGIC),
    PLC_SIGNAL(always, G_BPRECIETCCUTQUARNALARM, G_BIPRECIETCCUTQUARNALARMFILTER, G_BPRECIETCCUTQUARNALARMLOGIC),
};
#undef PLC_SIGNAL
static_assert(sizeof kSignalRows / sizeof kSignalRows[0] == HARDSIGNAL_ROWS, "one reference row per signal");

const PlcGlobal<BOOL> kSlaveOpAlarm = PLC_GLOBAL_ACCESS(G_BSLAVEOPALARM);

// --- FB_HOMESIGNALCHECK: the seven homed axes, in the order of the scan ---

struct HomeRow {
  // 0 selects the home contact, 1 the positive limit, and any other value the negative limit.
  PlcGlobal<INT> selector;
  PlcGlobal<BOOL> out, home, poslimit, neglimit;
};
#define PLC_HOME(selector, out, home, pos, neg)                                                           \
  {                                                                                                       \
    PLC_GLOBAL_ACCESS(selector), PLC_GLOBAL_ACCESS(out), PLC_GLOBAL_ACCESS(home), PLC_GLOBAL_ACCESS(pos), \
        PLC_GLOBAL_ACCESS(neg)                                                                            \
  }
// The first four axes use contacts debounced by FB_IOINPUTFILTER. The last three use inputs which
// that block does not write, so their home signals follow without its delay.
const HomeRow kHomeRows[] = {
    PLC_HOME(G_XAXISHOMESIGNAL, G_BOXAXISHOMESIGNAL, G_BIXAXISHOMESIGNALFILTER, G_BIXAXISPOSLIMITFILTER,
             G_BIXAXISNEGLIMITFILTER),
    PLC_HOME(G_YAXISHOMESIGNAL, G_BOYAXISHOMESIGNAL, G_BIYAXISHOMESIGNALFILTER, G_BIYAXISPOSLIMITFILTER,
             G_BIYAXISNEGLIMITFILTER),
    PLC_HOME(G_NZAXISHOMESIGNAL, G_BOZAXISHOMESIGNAL, G_BIZAXISHOMESIGNALFILTER, G_BIZAXISPOSLIMITFILTER,
             G_BIZAXISNEGLIMITFILTER),
    PLC_HOME(G_BFAXISHOMESIGNAL, G_BOFAXISHOMESIGNAL, G_BIFAXISHOMESIGNALFILTER, G_BIFAXISPOSLIMITFILTER,
             G_BIFAXISNEGLIMITFILTER),
    PLC_HOME(G_NFLYCUTSLAVEHOMINGSIGNAL, G_BOFLYCUTSLAVEAXISZERO, G_BIFLYCUTSLAVEAXISHOME, G_BIFLYCUTSLAVEPOSLIMIT,
             G_BIFLYCUTSLAVENEGLIMIT),
    PLC_HOME(G_NSWITCHAXISHOMESIGNAL, G_BOSWITCHAXISZERO, G_BISWITCHAXISZERO, G_BISWITCHAXISPOSLIMIT,
             G_BISWITCHAXISNEGLIMIT),
    PLC_HOME(G_NSWINGAXISHOMESIGNAL, G_BOSWINGAXISZERO, G_BISWINGAXISZERO, G_BISWINGAXISPOSLIMIT,
             G_BISWINGAXISNEGLIMIT),
};
#undef PLC_HOME
static_assert(sizeof kHomeRows / sizeof kHomeRows[0] == HOMESIGNAL_ROWS, "one reference row per axis");

}  // namespace

// --- FC_SINGNALFILTERLOGIC ---

void FC_SINGNALFILTERLOGIC_init__(FC_SINGNALFILTERLOGIC* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->FILTER_IN, 0, retain);
  plc_init_member(data__->SINGNALLOGIC, 0, retain);
  plc_init_member(data__->FILTERTIME, TIME{0, 0}, retain);
  plc_init_member(data__->Q, 0, retain);
  TON_init__(&data__->TON_FILTER, retain);
  TOF_init__(&data__->TOF_FILTER, retain);
}

// Delays the change to active and reports the change to inactive at once, for either polarity.
// With logic 1 the contact must stay 1 for FILTERTIME before Q rises. With logic 0 the off-delay
// holds its output while the contact is 0 for less than FILTERTIME, and the inversion keeps Q at
// 0. With 10 ms, a 5 ms pulse to the active level does not reach Q.
void FC_SINGNALFILTERLOGIC_body__(FC_SINGNALFILTERLOGIC* data__) {
  FC_SINGNALFILTERLOGIC* d = data__;
  if (!plc_block_runs(d)) return;
  // Only the timer for the present polarity runs; the other keeps its state until the logic bit
  // changes.
  if (d->SINGNALLOGIC.value) {
    plc_run_timer<TON, TON_body__>(d->TON_FILTER, d->FILTER_IN.value != 0, d->FILTERTIME.value);
    plc_set_member(d->Q, d->TON_FILTER.Q.value);
  } else {
    plc_run_timer<TOF, TOF_body__>(d->TOF_FILTER, d->FILTER_IN.value != 0, d->FILTERTIME.value);
    plc_set_member(d->Q, !d->TOF_FILTER.Q.value);
  }
}

// --- FB_IOINPUTFILTER ---

void FB_IOINPUTFILTER_init__(FB_IOINPUTFILTER* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_bind_ref(data__->G_NFILTERTIME, kFilterTime, retain);
  plc_bind_ref(data__->G_NFILTERTIMEHMI, kFilterTimeHmi, retain);
  FB_10MSFILTER* const filters[] = {&data__->TON_FILTER1,  &data__->TON_FILTER2,  &data__->TON_FILTER2_1,
                                    &data__->TON_FILTER3,  &data__->TON_FILTER4,  &data__->TON_FILTER5,
                                    &data__->TON_FILTER6,  &data__->TON_FILTER7,  &data__->TON_FILTER8,
                                    &data__->TON_FILTER9,  &data__->TON_FILTER10, &data__->TON_FILTER11,
                                    &data__->TON_FILTER12, &data__->TON_FILTER13, &data__->TON_FILTER14,
                                    &data__->TON_FILTER15, &data__->TON_FILTER16, &data__->TON_FILTER24};
  for (FB_10MSFILTER* f : filters) FB_10MSFILTER_init__(f, retain);
  for (const ActiveHighRow& row : kActiveHighRows) FC_SINGNALFILTERLOGIC_init__(&(data__->*row.block), retain);
  // The index runs on through both loops, raw-polarity rows first; the body must walk the tables
  // in this same order or a filter would work on another contact's globals.
  int r = 0;
  for (const RawPolarityRow& row : kRawPolarityRows) bind_contact(data__->ROWS[r++], row.globals, retain);
  for (const ActiveHighRow& row : kActiveHighRows) bind_contact(data__->ROWS[r++], row.globals, retain);
}

void FB_IOINPUTFILTER_body__(FB_IOINPUTFILTER* data__) {
  FB_IOINPUTFILTER* d = data__;
  if (!plc_block_runs(d)) return;
  // The panel's milliseconds, rounded to whole milliseconds and bounded, as a TIME; a forced
  // G_NFILTERTIME is bounded the same way before the contacts use it.
  const LREAL last_ms = bounded_filter_ms(time_ms(plc_read(d->G_NFILTERTIME)), kFilterTimeMaxMs);
  // A panel value of 12.4 is stored as 12 ms. For NaN the last time is written back, so the
  // setting stays as it was.
  plc_write(d->G_NFILTERTIME, kFilterTime, ms_time(bounded_filter_ms(plc_read(d->G_NFILTERTIMEHMI), last_ms)));
  // Read back instead of reusing the value just computed, because the write above is skipped while
  // the global is forced and the forced time is the one to use. The second argument has no effect
  // here, as a TIME does not convert to NaN.
  const LREAL filter_ms = bounded_filter_ms(time_ms(plc_read(d->G_NFILTERTIME)), kFilterTimeMaxMs);
  const TIME filter_time = ms_time(filter_ms);
  // The smaller of the two: a filter time of 25 ms applies to the emergency stop unchanged, one
  // above 40 ms is cut to 40.
  const TIME stop_filter_time = ms_time(std::min(filter_ms, kEmergencyStopFilterMaxMs));

  int r = 0;
  for (const RawPolarityRow& row : kRawPolarityRows) {
    const IOFILTER_ROW& refs = d->ROWS[r++];
    FB_10MSFILTER& f = d->*row.block;
    // Time and logic are set at each scan before the filter body runs, so a change on the panel
    // acts in the same scan.
    plc_set_member(f.FILTERTIME, row.block == kEmergencyStopRow ? stop_filter_time : filter_time);
    plc_set_member(f.LIMITLOGIC, plc_read(refs.LOGIC));
    plc_set_member(f.TON_IN, plc_read(refs.RAW));
    FB_10MSFILTER_body__(&f);
    // The filter has already run at this point, so its timing goes on even while a forced output
    // makes this write do nothing.
    plc_write(refs.FILTERED, row.globals.filtered, f.TON_OUT.value);
  }
  for (const ActiveHighRow& row : kActiveHighRows) {
    const IOFILTER_ROW& refs = d->ROWS[r++];
    FC_SINGNALFILTERLOGIC& f = d->*row.block;
    plc_set_member(f.FILTERTIME, filter_time);
    plc_set_member(f.SINGNALLOGIC, plc_read(refs.LOGIC));
    plc_set_member(f.FILTER_IN, plc_read(refs.RAW));
    FC_SINGNALFILTERLOGIC_body__(&f);
    plc_write(refs.FILTERED, row.globals.filtered, f.Q.value);
  }
}

// --- FB_HARDSINGALHANDLE ---

void FB_HARDSINGALHANDLE_init__(FB_HARDSINGALHANDLE* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_bind_ref(data__->G_BSLAVEOPALARM, kSlaveOpAlarm, retain);
  for (int r = 0; r < HARDSIGNAL_ROWS; ++r) {
    plc_bind_ref(data__->ROWS[r].OUT, kSignalRows[r].out, retain);
    plc_bind_ref(data__->ROWS[r].IN, kSignalRows[r].in, retain);
    plc_bind_ref(data__->ROWS[r].LOGIC, kSignalRows[r].logic, retain);
  }
}

void FB_HARDSINGALHANDLE_body__(FB_HARDSINGALHANDLE* data__) {
  FB_HARDSINGALHANDLE* d = data__;
  if (!plc_block_runs(d)) return;
  // The start value only has to differ from the first row's group if that row needs the alarm; the
  // table starts with group a, so the alarm is read at row 0.
  SignalGroup group = SignalGroup::always;
  bool held = false;
  for (int r = 0; r < HARDSIGNAL_ROWS; ++r) {
    const SignalRow& row = kSignalRows[r];
    if (row.group != group) {
      group = row.group;
      // The `always` rows do not look at the held state, so it is left alone for them; the next
      // other group reads the alarm anew before using it.
      if (group != SignalGroup::always) held = plc_read(d->G_BSLAVEOPALARM) != 0;
    }
    const HARDSIGNAL_ROW& refs = d->ROWS[r];
    // Writes 1 at each scan while a slave is not operational, without looking at the input or its
    // logic. Nothing is latched: once the alarm is gone, the next scan follows the input again.
    if (group == SignalGroup::stop && held) {
      plc_write(refs.OUT, row.out, BOOL{1});
      continue;
    }
    // Skipping the write leaves the global at its last level, so limits and zero signals of groups
    // a and b freeze for as long as the alarm lasts.
    if (group != SignalGroup::always && held) continue;
    // Equality applies the polarity: with logic 1 the output follows the input, with logic 0 it is
    // the inverse, so input 0 gives 1. Comparing each side with 0 first makes any nonzero value
    // count as 1.
    plc_write(refs.OUT, row.out, (plc_read(refs.IN) != 0) == (plc_read(refs.LOGIC) != 0));
  }
}

// --- FB_HOMESIGNALCHECK ---

void FB_HOMESIGNALCHECK_init__(FB_HOMESIGNALCHECK* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  for (int r = 0; r < HOMESIGNAL_ROWS; ++r) {
    HOMESIGNAL_ROW& refs = data__->ROWS[r];
    plc_bind_ref(refs.SELECTOR, kHomeRows[r].selector, retain);
    plc_bind_ref(refs.OUT, kHomeRows[r].out, retain);
    plc_bind_ref(refs.HOME, kHomeRows[r].home, retain);
    plc_bind_ref(refs.POSLIMIT, kHomeRows[r].poslimit, retain);
    plc_bind_ref(refs.NEGLIMIT, kHomeRows[r].neglimit, retain);
  }
}

void FB_HOMESIGNALCHECK_body__(FB_HOMESIGNALCHECK* data__) {
  FB_HOMESIGNALCHECK* d = data__;
  if (!plc_block_runs(d)) return;
  for (int r = 0; r < HOMESIGNAL_ROWS; ++r) {
    const HOMESIGNAL_ROW& refs = d->ROWS[r];
    const INT selector = plc_read(refs.SELECTOR);
    // Other selectors, negative ones included, fall through to the negative limit, so the output
    // has a source whatever the selector holds. The selector is read at each scan, and a change
    // acts at once.
    const __IEC_BOOL_p& source = selector == 0 ? refs.HOME : selector == 1 ? refs.POSLIMIT : refs.NEGLIMIT;
    // The level is copied without a logic bit, so the output has the polarity of the contact
    // chosen.
    plc_write(refs.OUT, kHomeRows[r].out, plc_read(source));
  }
}
