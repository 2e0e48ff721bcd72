/*
 * Turns a parameter array and the raw table inputs into the settings and conditioned signals used
 * as globals, then derives the table enable and its reset output. Macro lists name the entries
 * once and are expanded both in the init function, to bind the globals, and in the body, to
 * process them, so a new entry is added in one place. The order in the body matters: the unpacked
 * polarities condition the inputs in the same scan, and a conditioned input can then drive the
 * enable.
 */
#include "plc/program/table/switch_data.h"

#include "plc/interface/iec_time.h"

namespace {

// Seconds and nanoseconds, so the pulse lasts one second.
constexpr TIME ENABLE_RESET_PULSE = {1, 0};

// The parameter array's entries, by index: BOOL TRUE when not 0.0, times in milliseconds.
#define PLC_SWITCHDATE_BOOL_ENTRIES(X)   \
  X(0, G_SWITCHEMERGELOGIC)              \
  X(1, G_BTABLEMODESWITCHLOGIC)          \
  X(2, G_BZINSAFEPOS_LOGIC)              \
  X(3, G_BUSEHMISWITCHMANNUAL)           \
  X(4, G_BUSEHMITABLEENABLE_CMD)         \
  X(7, G_BHIGHTTABLEF_SLOWLOGIC)         \
  X(8, G_BHIGHTTABLER_SLOWLOGIC)         \
  X(9, G_BHIGHTTABLEF_INPLACELOGIC)      \
  X(10, G_BHIGHTTABLER_INPLACELOGIC)     \
  X(11, G_BLOWTABLEF_SLOWLOGIC)          \
  X(12, G_BLOWTABLER_SLOWLOGIC)          \
  X(13, G_BLOWTABLEF_INPLACELOGIC)       \
  X(14, G_BLOWTABLER_INPLACELOGIC)       \
  X(15, G_BSLOWRANGEALAWYSVAILD)         \
  X(16, G_BHIGHTWAITSLOWSIGNAL)          \
  X(17, G_BHIGHTWAITINPLACESIGNAL)       \
  X(18, G_BHIGHT_USESLOWALARM)           \
  X(19, G_BHIGHT_USEINPLACEALARM)        \
  X(22, G_BLOWWAITSLOWSIGNAL)            \
  X(23, G_BLOWWAITINPLACESIGNAL)         \
  X(24, G_BLOW_USESLOWALARM)             \
  X(25, G_BLOW_USEINPLACEALARM)          \
  X(28, G_BHIGHTF_CLAMPINPLACELOGIC)     \
  X(29, G_BHIGHTF_LOOSEINPLACELOGIC)     \
  X(30, G_BLOWF_CLAMPINPLACELOGIC)       \
  X(31, G_BLOWF_LOOSEINPLACELOGIC)       \
  X(32, G_BHIGHTR_CLAMPINPLACELOGIC)     \
  X(33, G_BHIGHTR_LOOSEINPLACELOGIC)     \
  X(34, G_BLOWR_CLAMPINPLACELOGIC)       \
  X(35, G_BLOWR_LOOSEINPLACELOGIC)       \
  X(36, G_BCYLINDERLOOSE_USEDELAY)       \
  X(37, G_BCYLINDERCLAMP_USEDELAY)

// These indexes fill gaps in the BOOL list and must not overlap it. The highest is 41, so the
// array needs at least 42 entries; index 6 is in neither list and is not read.
#define PLC_SWITCHDATE_TIME_ENTRIES(X) \
  X(5, G_DTABLEBRAKEDELAY)             \
  X(20, G_THIGHTWAITSLOWTIME)          \
  X(21, G_THIGHTWAITINPLACETIME)       \
  X(26, G_TLOWWAITSLOWTIME)            \
  X(27, G_TLOWWAITINPLACETIME)         \
  X(38, G_TCYLINDER_CLAMPDELAY)        \
  X(39, G_TCYLINDER_LOOSEDELAY)        \
  X(40, G_TTABLEF_DELAYCLAMPTIME)      \
  X(41, G_TTABLER_DELAYCLAMPTIME)

// The conditioned inputs in the order they are filtered: filter number, raw input, polarity,
// conditioned global. The four clamp switches are always taken with polarity TRUE.
#define PLC_SWITCHDATE_INPUTS(X, Y)                                                       \
  X(1, G_BITABLEEMERGE, G_SWITCHEMERGELOGIC, G_SWITCHEMERGE)                             \
  X(2, G_BITABLEENABLE, G_BTABLEENABLELOGIC, G_BTABLEENABLE)                             \
  X(3, G_BITABLEMODESWITCH, G_BTABLEMODESWITCHLOGIC, G_BTABLEMODESWITCH)                 \
  X(4, G_BITABLEAUTOSWITCH, G_BTABLEAUTOSWITCHLOGIC, G_BTABLEAUTOSWITCH)                 \
  X(5, G_BILOWTABLEF, G_BLOWTABLEF_LOGIC, G_BLOWTABLEF)                                  \
  X(6, G_BILOWTABLER, G_BLOWTABLER_LOGIC, G_BLOWTABLER)                                  \
  X(7, G_BIHIGHTTABLER, G_BHIGHTTABLER_LOGIC, G_BHIGHTTABLER)                            \
  X(8, G_BIHIGHTTABLEF, G_BHIGHTTABLEF_LOGIC, G_BHIGHTTABLEF)                            \
  X(25, G_BIZINSAFEPOS, G_BZINSAFEPOS_LOGIC, G_BZINSAFEPOS)                              \
  Y(26, G_BIHIGHTF_CYLINDERCLAMP, G_BHIGHTF_CYLINDERCLAMP)                               \
  Y(27, G_BILOWF_CYLINDERCLAMP, G_BLOWF_CYLINDERCLAMP)                                   \
  Y(28, G_BIHIGHTR_CYLINDERCLAMP, G_BHIGHTR_CYLINDERCLAMP)                               \
  Y(29, G_BILOWR_CYLINDERCLAMP, G_BLOWR_CYLINDERCLAMP)                                   \
  X(9, G_BILOWTABLEF_INPLACE, G_BLOWTABLEF_INPLACELOGIC, G_BLOWTABLEF_INPLACE)           \
  X(10, G_BILOWTABLER_INPLACE, G_BLOWTABLER_INPLACELOGIC, G_BLOWTABLER_INPLACE)          \
  X(11, G_BILOWTABLEF_SLOW, G_BLOWTABLEF_SLOWLOGIC, G_BLOWTABLEF_SLOW)                   \
  X(12, G_BILOWTABLER_SLOW, G_BLOWTABLER_SLOWLOGIC, G_BLOWTABLER_SLOW)                   \
  X(13, G_BIHIGHTTABLEF_INPLACE, G_BHIGHTTABLEF_INPLACELOGIC, G_BHIGHTTABLEF_INPLACE)    \
  X(14, G_BIHIGHTTABLER_INPLACE, G_BHIGHTTABLER_INPLACELOGIC, G_BHIGHTTABLER_INPLACE)    \
  X(15, G_BIHIGHTTABLEF_SLOW, G_BHIGHTTABLEF_SLOWLOGIC, G_BHIGHTTABLEF_SLOW)             \
  X(16, G_BIHIGHTTABLER_SLOW, G_BHIGHTTABLER_SLOWLOGIC, G_BHIGHTTABLER_SLOW)             \
  X(17, G_BIHIGHTF_CLAMPINPLACE, G_BHIGHTF_CLAMPINPLACELOGIC, G_BHIGHTF_CLAMPINPLACE)    \
  X(18, G_BIHIGHTF_LOOSEINPLACE, G_BHIGHTF_LOOSEINPLACELOGIC, G_BHIGHTF_LOOSEINPLACE)    \
  X(19, G_BILOWF_CLAMPINPLACE, G_BLOWF_CLAMPINPLACELOGIC, G_BLOWF_CLAMPINPLACE)          \
  X(20, G_BILOWF_LOOSEINPLACE, G_BLOWF_LOOSEINPLACELOGIC, G_BLOWF_LOOSEINPLACE)          \
  X(21, G_BIHIGHTR_CLAMPINPLACE, G_BHIGHTR_CLAMPINPLACELOGIC, G_BHIGHTR_CLAMPINPLACE)    \
  X(22, G_BIHIGHTR_LOOSEINPLACE, G_BHIGHTR_LOOSEINPLACELOGIC, G_BHIGHTR_LOOSEINPLACE)    \
  X(23, G_BILOWR_CLAMPINPLACE, G_BLOWR_CLAMPINPLACELOGIC, G_BLOWR_CLAMPINPLACE)          \
  X(24, G_BILOWR_LOOSEINPLACE, G_BLOWR_LOOSEINPLACELOGIC, G_BLOWR_LOOSEINPLACE)

}  // namespace

void FB_SWITCHDATE_init__(FB_SWITCHDATE* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  // One filter for each numbered input. The numbers run from 1 to 29 in the list above and must
  // stay unique, or two inputs would disturb each other's filter.
  for (FB_10MSFILTER& f : data__->TON_FILTER) FB_10MSFILTER_init__(&f, retain);
  // Until the array is filled, the body unpacks FALSE and zero times from it.
  for (LREAL& v : data__->A_DUALMOTORPALLET.value.table) v = 0.0;
  // The flag is added with OR, so flags already on the array are kept. It covers the array as a
  // whole, not its single entries.
  if (retain) data__->A_DUALMOTORPALLET.flags = static_cast<IEC_BYTE>(data__->A_DUALMOTORPALLET.flags | PLC_FLAG_RETAIN);
  R_TRIG_init__(&data__->R_TRIGGER_ENABLE, retain);
  TP_init__(&data__->TP_ENABLERESET, retain);
#define BIND_ENTRY(i, name) PLC_BIND_GLOBAL(name, retain);
  PLC_SWITCHDATE_BOOL_ENTRIES(BIND_ENTRY)
  PLC_SWITCHDATE_TIME_ENTRIES(BIND_ENTRY)
#undef BIND_ENTRY
#define BIND_INPUT(n, raw, polarity, out) \
  PLC_BIND_GLOBAL(raw, retain);           \
  PLC_BIND_GLOBAL(out, retain);
#define BIND_SWITCH(n, raw, out)  \
  PLC_BIND_GLOBAL(raw, retain);   \
  PLC_BIND_GLOBAL(out, retain);
  PLC_SWITCHDATE_INPUTS(BIND_INPUT, BIND_SWITCH)
#undef BIND_INPUT
#undef BIND_SWITCH
  PLC_BIND_GLOBAL(G_NFILTERTIME, retain);
  // These six polarities are not entries of the parameter array, so the expansions above do not
  // bind them, yet the input conditioning reads them. Another polarity from outside the array
  // needs its own line here.
  PLC_BIND_GLOBAL(G_BTABLEENABLELOGIC, retain);
  PLC_BIND_GLOBAL(G_BTABLEAUTOSWITCHLOGIC, retain);
  PLC_BIND_GLOBAL(G_BLOWTABLEF_LOGIC, retain);
  PLC_BIND_GLOBAL(G_BLOWTABLER_LOGIC, retain);
  PLC_BIND_GLOBAL(G_BHIGHTTABLEF_LOGIC, retain);
  PLC_BIND_GLOBAL(G_BHIGHTTABLER_LOGIC, retain);
  PLC_BIND_GLOBAL(G_BTABLEENABLE_CMD, retain);
  PLC_BIND_GLOBAL(G_BTABLERESET_CMD, retain);
  PLC_BIND_GLOBAL(G_BOTABLEENABLE, retain);
  PLC_BIND_GLOBAL(G_BOTABLEENBLERESET, retain);
}

// Runs the three steps in full in each scan, without comparing with earlier values, so a changed
// parameter takes effect at once and a listed global written elsewhere is overwritten here.
void FB_SWITCHDATE_body__(FB_SWITCHDATE* data__) {
  if (!plc_block_runs(data__)) return;

  // 1. The parameter array. NaN converts as the IEC library's LREAL_TO_TIME saturates it.
  const LREAL* a = data__->A_DUALMOTORPALLET.value.table;
// Not a test for 1.0: 0.5, a negative number and NaN are TRUE as well.
#define UNPACK_BOOL(i, name) PLC_WRITE_GLOBAL(name, static_cast<BOOL>(a[i] != 0.0));
// The array holds milliseconds and the conversion takes seconds, so 1500.0 becomes 1.5 seconds.
#define UNPACK_TIME(i, name) PLC_WRITE_GLOBAL(name, __real_to_time(a[i] * 0.001));
  PLC_SWITCHDATE_BOOL_ENTRIES(UNPACK_BOOL)
  PLC_SWITCHDATE_TIME_ENTRIES(UNPACK_TIME)
#undef UNPACK_BOOL
#undef UNPACK_TIME

  // 2. The inputs, in the filters' order of the table above.
  const TIME filter_time = PLC_GLOBAL(G_NFILTERTIME);
// Filter numbers start at 1 and the array at 0, so input 25 uses element 24. The raw value and the
// polarity are reduced to bool first, so a nonzero value other than 1 still compares as TRUE.
#define CONDITION(n, raw, polarity, out)                                                                    \
  PLC_WRITE_GLOBAL(out, static_cast<BOOL>(table_filter(data__->TON_FILTER[(n)-1], filter_time,               \
                                                       PLC_GLOBAL(polarity) != 0, PLC_GLOBAL(raw) != 0)));
#define CONDITION_SWITCH(n, raw, out)                                                                    \
  PLC_WRITE_GLOBAL(out, static_cast<BOOL>(table_filter(data__->TON_FILTER[(n)-1], filter_time, true, \
                                                       PLC_GLOBAL(raw) != 0)));
  // The polarities read here are the ones unpacked above in this scan, which is why the parameter
  // array has to come first.
  PLC_SWITCHDATE_INPUTS(CONDITION, CONDITION_SWITCH)
#undef CONDITION
#undef CONDITION_SWITCH

  // 3. Table enable: from the input, or from the HMI command with its edge.
  if (PLC_GLOBAL(G_BUSEHMITABLEENABLE_CMD)) {
    const BOOL cmd = PLC_GLOBAL(G_BTABLEENABLE_CMD);
    // The return value is not needed, because the edge is read from Q below.
    plc_rtrig(data__->R_TRIGGER_ENABLE, cmd != 0);
    PLC_WRITE_GLOBAL(G_BOTABLEENABLE, cmd);
  } else {
    PLC_WRITE_GLOBAL(G_BOTABLEENABLE, PLC_GLOBAL(G_BTABLEENABLE));
  }
  // On the edge of the HMI command the reset output is cleared along with the enable. Otherwise it
  // could stay set, since the last statement does not write it while the table is enabled.
  if (data__->R_TRIGGER_ENABLE.Q.value) {
    PLC_WRITE_GLOBAL(G_BOTABLEENABLE, 1);
    PLC_WRITE_GLOBAL(G_BOTABLEENBLERESET, 0);
  }
  const bool reset = PLC_GLOBAL(G_BTABLERESET_CMD) != 0;
  // Comes after both enable sources, so a reset wins over an enable that is still requested in the
  // same scan.
  if (reset) PLC_WRITE_GLOBAL(G_BOTABLEENABLE, 0);
  plc_set_member(data__->TP_ENABLERESET.IN, reset);
  plc_set_member(data__->TP_ENABLERESET.PT, ENABLE_RESET_PULSE);
  // Called in each scan, whether or not a reset is present, because the pulse timer advances and
  // sees its edges only when it runs. The pulse starts on the rising edge and has a fixed length:
  // a reset held for five seconds still gives one second.
  TP_body__(&data__->TP_ENABLERESET);
  // The pulse reaches the output just while the table is disabled, which the reset above has
  // already seen to when it starts.
  if (!PLC_GLOBAL(G_BOTABLEENABLE)) PLC_WRITE_GLOBAL(G_BOTABLEENBLERESET, data__->TP_ENABLERESET.Q.value);
}
