/*
 * Publishes the state of the PLC to the panel by walking two constant tables, whose rows pair an
 * element number with a function that computes its value. On each run the body calls every
 * function and stores the results in BOOLARR and DOUBLEARR of STATUSFB. Most functions are
 * templates instantiated on one of the block's references, and values that combine several inputs
 * have a function of their own. The init must come first, since it binds the references that the
 * functions dereference and gives the axes their NC slots. Elements without a row are left
 * untouched.
 */
#include "plc/program/exchange/status_upload.h"

#include <cstdint>

#include "plc/interface/iec_block.h"
#include "plc/program/global_refs.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_module_params.h"

namespace {

using Block = FB_UPLOADPLCSTATUSTOHMI;

// A BOOLARR element's source: TRUE, FALSE, or kNotWritten for an element written only under a
// condition that does not hold.
constexpr int8_t kNotWritten = -1;
// The source returns int8_t and not BOOL because it needs a third result, kNotWritten, beside TRUE
// and FALSE.
struct BoolRow {
  int16_t element;
  int8_t (*source)(const Block*);
};
// LREAL sources have no such third result, so each of these rows yields a value to store on every
// run.
struct DoubleRow {
  int16_t element;
  LREAL (*source)(const Block*);
};

template <class T>
T value_of(const IecRef<T>& ref) {
  return plc_read(ref);
}
// The slot is used as the index as it stands, without a range check here, so a new row must name a
// slot that exists in ALARMARRAY.
INT alarm(const Block* d, int slot) { return d->G_ALARM.value->ALARMARRAY[slot]; }

// BOOLARR sources.
template <auto Ref>
int8_t flag(const Block* d) {
  // The comparison reduces whatever the reference holds to 0 or 1, so a value of 4 goes out as 1.
  return value_of(d->*Ref) != 0;
}
// The block's done flag, and the axis handle reports its homing done.
template <auto Flag, auto Axis>
int8_t homed(const Block* d) {
  // A done flag on its own is not enough: while the handle still reports HOMINGSTATE 0, the
  // element stays FALSE.
  return value_of(d->*Flag) != 0 && (d->*Axis).value->NCTOPLC.HOMINGSTATE != 0;
}
template <int Slot>
int8_t alarm_present(const Block* d) {
  // A negative entry counts as no alarm here, whereas the test for a clear slot demands exactly 0.
  return alarm(d, Slot) > 0;
}
template <int Slot, INT Number>
int8_t alarm_is(const Block* d) {
  // With Number 0 this turns into a test for a clear slot, and TRUE then means that no alarm is
  // entered.
  return alarm(d, Slot) == Number;
}
template <UINT Type>
int8_t gas_open(const Block* d) {
  // The type holds one value at a time, so at most one of elements 85 to 87 is TRUE. With type 1
  // and the gas enabled, 86 is TRUE and the other two are FALSE; with the gas disabled all three
  // are FALSE.
  return value_of(d->G_UGAS_TYPE) == Type && value_of(d->G_BGAS_ENABLE) != 0;
}
int8_t dot_switch_on(const Block* d) { return value_of(d->G_NDOTSWSTATE) == 3; }
// Either kind of calibration is enough, so the panel cannot tell from this element which of the
// two is active.
int8_t height_calibrating(const Block* d) {
  return value_of(d->G_NCALSTATUS) != 0 || value_of(d->G_BPRESTERCALSTATUS) != 0;
}
constexpr int32_t kAxisStateFollowing = 9;
// Compares the whole state value, unlike DOUBLEARR element 95, which carries its low 16 bits only.
int8_t z_axis_following(const Block* d) { return d->AXIS_Z.value->NCTOPLC.AXISSTATE == kAxisStateFollowing; }
constexpr INT kLiftTableModel = 3;
// For a table model other than 3 the element is skipped and keeps whatever it last held; it is not
// reset to FALSE.
int8_t lift_table_alarm_clear(const Block* d) {
  return value_of(d->G_TABLE_MODLE) == kLiftTableModel ? alarm(d, 167) == 0 : kNotWritten;
}
// Follows the same rule for the swing axis: while the axis is not open, element 149 keeps its last
// value.
int8_t swing_axis_alarm_clear(const Block* d) {
  return value_of(d->G_BSWINGAXISOPEN) != 0 ? alarm(d, 175) == 0 : kNotWritten;
}
int8_t slag_opening(const Block* d) { return value_of(d->G_NOPENSLAGM148) != 0 && value_of(d->G_NSLAGSTATE) != 0; }
// Due as soon as the count reaches the setting: with a setting of 100, a count of 99 gives FALSE
// and 100 gives TRUE. A setting of 0 is met by a count of 0, so the flag alone then decides.
int8_t nozzle_cleaning_due(const Block* d) {
  return value_of(d->G_NACTPIERCNUM) >= value_of(d->G_NSETPIERCNUM) && value_of(d->G_BISNEEDCLEAN) != 0;
}

// DOUBLEARR sources: numbers converted exactly (BYTE and DWORD as unsigned), BOOL as 1.0 or 0.0.
template <auto Ref>
LREAL number(const Block* d) {
  // Converts the value and does not reinterpret its bits, so bit words travel as whole numbers: a
  // DWORD of 16#80000001 arrives as 2147483649.0.
  return static_cast<LREAL>(value_of(d->*Ref));
}
template <auto Ref>
LREAL truth(const Block* d) {
  return value_of(d->*Ref) != 0 ? 1.0 : 0.0;
}
template <auto Ref>
LREAL scaled(const Block* d) {
  // Both factors are read on each run, so a changed scale takes effect with the next upload.
  return value_of(d->*Ref) * value_of(d->G_DYAXISOUTPUT_SCALE);
}
// The start button as the panel tells it: two marker values.
LREAL start_button(const Block* d) { return value_of(d->G_BICONTROLPANELSTRAT) != 0 ? 12345.0 : 54321.0; }
constexpr INT kFocusAxisOnBus = 2;  // focus control type with an NC axis
// Any control type other than 2 falls back to G_DFAXISANOAGEPOSFB, so a new type with an NC axis
// has to be added to this test.
LREAL focus_position(const Block* d) {
  return value_of(d->G_NFAXISCONTROLTYPE) == kFocusAxisOnBus ? value_of(d->G_DFCOORDINATE)
                                                              : value_of(d->G_DFAXISANOAGEPOSFB);
}
// Keeps the low 16 bits and reads them as a signed number: a state of 9 gives 9.0, 65545 also
// gives 9.0, and 65535 gives -1.0.
LREAL z_axis_state(const Block* d) {
  return static_cast<int16_t>(static_cast<uint16_t>(d->AXIS_Z.value->NCTOPLC.AXISSTATE & 0xFFFF));
}
LREAL focus_set_position(const Block* d) {
  LREAL v;
  // Copying the bytes needs no 8-byte alignment of the handle's field. Nothing is converted, so
  // SETPOS has to be stored as an LREAL.
  std::memcpy(&v, &d->G_FAXIS.value->NCTOPLC.SETPOS, sizeof v);
  return v;
}
LREAL follow_set_height(const Block* d) {
  LREAL v;
  // Copied bytewise as well, straight from the value of the input cell and not through value_of.
  std::memcpy(&v, &d->G_ZFOLLOWIN->SETHEIGHT.value, sizeof v);
  return v;
}

// The member is resolved at compile time, so a row with a misspelt name does not compile.
#define FLAG(e, name) BoolRow{e, &flag<&Block::name>}
#define HOMED(e, name, axis) BoolRow{e, &homed<&Block::name, &Block::axis>}
#define ALARM_PRESENT(e, slot) BoolRow{e, &alarm_present<slot>}
// Has the opposite sense of ALARM_PRESENT: an entry of 12 in slot 73 makes element 91 FALSE, while
// the same entry in slot 3 makes element 78 TRUE.
#define ALARM_CLEAR(e, slot) BoolRow{e, &alarm_is<slot, 0>}
#define ALARM_IS(e, slot, number) BoolRow{e, &alarm_is<slot, number>}
#define GAS(e, type) BoolRow{e, &gas_open<type>}
#define NUMBER(e, name) DoubleRow{e, &number<&Block::name>}
#define TRUTH(e, name) DoubleRow{e, &truth<&Block::name>}
#define SCALED(e, name) DoubleRow{e, &scaled<&Block::name>}
// clang-format off
const BoolRow kBoolRows[] = {
    FLAG(0, G_BROTATEOPENM), FLAG(1, G_BROTATECLOSEM), FLAG(3, G_BZCALIBRATEDONE),
    HOMED(4, G_BZHOMEDONE, AXIS_Z), FLAG(6, G_BSTARTLUBRIENABLE), FLAG(7, G_BOLASERENABLE),
    HOMED(8, G_BOFHOMEDONE, G_FAXIS), FLAG(9, G_BCONTROLPANELEMERGENCYSTOP), FLAG(10, G_BLASERDOTENABLE),
    ALARM_IS(74, 10, 6), ALARM_PRESENT(75, 0), ALARM_PRESENT(76, 1), ALARM_PRESENT(77, 2),
    ALARM_PRESENT(78, 3), ALARM_PRESENT(79, 4), ALARM_PRESENT(80, 5), ALARM_PRESENT(81, 6),
    ALARM_PRESENT(82, 7), ALARM_PRESENT(83, 8), ALARM_PRESENT(84, 9),
    GAS(85, 2), GAS(86, 1),
    GAS(87, 0), FLAG(88, G_BOLASERREDLIGHT), FLAG(89, G_BOLASERPOWERON),
    BoolRow{90, &dot_switch_on}, ALARM_CLEAR(91, 73), ALARM_CLEAR(92, 74), ALARM_CLEAR(93, 75),
    ALARM_CLEAR(94, 77), ALARM_CLEAR(95, 76), ALARM_CLEAR(96, 78), FLAG(97, G_BALLAXISPOWER),
    FLAG(98, G_BINCHMODE), FLAG(99, G_BRAPID), FLAG(100, G_BOLASERRESET),
    BoolRow{101, &height_calibrating}, FLAG(102, G_BDRYRUNENABLE),
    FLAG(103, G_BHMICLOSEFOLLOW), BoolRow{104, &z_axis_following}, FLAG(105, G_BOUSERDEFINEIOOUT1),
    FLAG(106, G_BOUSERDEFINEIOOUT2), FLAG(107, G_BOUSERDEFINEIOOUT3), FLAG(108, G_BOUSERDEFINEIOOUT4),
    FLAG(109, G_BOUSERDEFINEIOOUT5), FLAG(110, G_BOUSERDEFINEIOOUT6), FLAG(111, G_BOUSERDEFINEIOOUT7),
    FLAG(112, G_BOUSERDEFINEIOOUT8), FLAG(113, G_BOUSERDEFINEIOOUT9), FLAG(114, G_BOUSERDEFINEIOOUT10),
    FLAG(115, G_BOUSERDEFINEIOOUT11), FLAG(116, G_BOUSERDEFINEIOOUT12), FLAG(117, G_BOUSERDEFINEIOOUT13),
    FLAG(118, G_BOUSERDEFINEIOOUT14), FLAG(119, G_BOUSERDEFINEIOOUT15), FLAG(120, G_BOUSERDEFINEIOOUT16),
    FLAG(121, G_BRETURNMARKPSTATUSFB), FLAG(122, G_BCROPSTATUSFB), FLAG(123, G_BFINDEDEGESTATUSFB),
    FLAG(124, G_BRUNFRAMESTATUSFB), FLAG(125, G_BCONTINUESTATUSFB), FLAG(126, G_BROLLBACKSTATUSFB),
    FLAG(127, G_BROTATECOORD), FLAG(128, G_BPROCESSDONE),
    HOMED(129, G_BFLYCUTMASTERHOMEDONE, AXIS_FLYCUTMASTER),
    HOMED(130, G_BFLYCUTSLAVEHOMEDONE, AXIS_FLYCUTSLAVE), HOMED(131, G_BFLYCUTLOADHOMEDONE, AXIS_FLYCUTLOAD),
    FLAG(132, G_BFLYCUTSLAVEGEARSTATUS), FLAG(133, G_BFLYCUTLOADGEARSTATUS), FLAG(134, G_BLONGOPENGAS),
    FLAG(135, G_BCYCLESTART), FLAG(136, G_BCUTTINGPROGRAM), FLAG(137, G_BAUTOFINDEDGECALENABLE),
    FLAG(138, G_BCONTROLPANELPAUSE), FLAG(139, G_BCONTROLPANELSTOP), FLAG(140, G_BLIFTING),
    FLAG(142, G_BSWITCHING), FLAG(143, G_BNOZZLECLEANING), HOMED(144, G_BSWITCHAXISHOMEDONE, G_SWITCHAXIS),
    FLAG(145, G_BSLAVENOPOWER), FLAG(146, ZAXISISFOLLOWING), HOMED(147, G_BSWINGAXISHOMEDONE, G_SWINGAXIS),
    BoolRow{148, &lift_table_alarm_clear},
    BoolRow{149, &swing_axis_alarm_clear}, FLAG(150, G_BISCAL),
    FLAG(157, G_BPOSFERROROVERSETVALUE_Z), FLAG(158, G_BPOSFERROROVERSETVALUE_F),
    FLAG(159, G_BPOSFERROROVERSETVALUE_L), FLAG(160, G_BPOSFERROROVERSETVALUE_S),
    FLAG(161, G_BPOSFERROROVERSETVALUE_P), FLAG(162, G_BPOSFERROROVERSETVALUE_W),
    FLAG(163, G_BPOSFERROROVERSETVALUE_E), FLAG(165, G_BYAXISPROTECTSIGNALINPOS), FLAG(166, G_BZAXISZERO),
    FLAG(167, G_BPOSFERROROVERSETVALUE_B), HOMED(168, G_BBHOMEDONE, G_BAXIS), FLAG(169, G_BFLYCUTBGEARSTATUS),
    FLAG(170, G_BUSERDEFINEDI1), FLAG(171, G_BUSERDEFINEDI2), FLAG(172, G_BUSERDEFINEDI3),
    FLAG(173, G_BUSERDEFINEDI4), FLAG(174, G_BUSERDEFINEDI5), FLAG(175, G_BUSERDEFINEDI6),
    FLAG(176, G_BUSERDEFINEDI7), FLAG(177, G_BUSERDEFINEDI8), FLAG(178, G_BUSERDEFINEDI9),
    FLAG(179, G_BUSERDEFINEDI10), FLAG(180, G_BUSERDEFINEDI11), FLAG(181, G_BUSERDEFINEDI12),
    FLAG(182, G_BUSERDEFINEDI13), FLAG(183, G_BUSERDEFINEDI14), FLAG(184, G_BUSERDEFINEDI15),
    FLAG(185, G_BUSERDEFINEDI16), FLAG(186, G_BOPROCESSSTART), FLAG(187, G_BOPROCESSEND1),
    FLAG(188, G_BOPROCESSEND2), FLAG(189, G_BM599ENABLE), FLAG(190, G_BCYCLESIGNAL1),
    FLAG(191, G_BCYCLESIGNAL2), FLAG(192, G_BBACKTOMOREMARKPT), FLAG(193, G_BNOTALLOWROLLBACK),
    FLAG(194, G_BBACKTOEDESTARTPOS), BoolRow{195, &slag_opening},
    FLAG(215, G_BOCLEANDUST), FLAG(216, G_BOHGCOOLGASENABLE),
    BoolRow{217, &nozzle_cleaning_due}, FLAG(218, G_BSAVERECORDTC),
    FLAG(219, G_BZREALTIMECAFORCESUCCEED), FLAG(220, G_BIATABLE_START), FLAG(221, G_BIBTABLE_START),
    FLAG(222, G_BOATABLE_CUTTING), FLAG(223, G_BOBTABLE_CUTTING), FLAG(224, G_BOATABLE_FINISH),
    FLAG(225, G_BOBTABLE_FINISH), FLAG(226, G_BXYBACKLOADPOSSTATUSTOHMI), FLAG(227, G_BOHIGHTTABLEINCUTAERA),
    FLAG(228, G_BOLOWTABLEINCUTAERA),
};
// Element numbers here are independent of those in BOOLARR: the laser enable is BOOLARR 7 and
// DOUBLEARR 57. Gaps such as 14 to 20 have no row and keep their contents. An element listed twice
// would be written twice, and the later row would win.
const DoubleRow kDoubleRows[] = {
    NUMBER(0, G_FZCOORDINATE), NUMBER(1, G_FZVELOCITYFB), NUMBER(2, G_DLASERPOWERFB), NUMBER(3, G_NPWMFREQ),
    NUMBER(4, G_NPWMDUTY), NUMBER(5, G_UGAS_TYPE), NUMBER(6, G_DAIRPRESSUREFB), NUMBER(7, G_DNIRPRESSUREFB),
    NUMBER(8, G_DOXYPRESSUREFB), NUMBER(9, G_NIZSENSORVALUE), NUMBER(10, G_NPROCESSEDPART),
    NUMBER(11, G_FSERVOTORQUE_Y), NUMBER(12, G_FSERVOTORQUE_X), NUMBER(13, G_FSERVOTORQUE_Y1),
    NUMBER(21, G_FSERVOVELCITY_Y), NUMBER(22, G_FSERVOVELCITY_X), NUMBER(23, G_FSERVOVELCITY_Y1),
    NUMBER(31, G_FZAXISHEIGHT), NUMBER(32, G_DFEEDRATE), NUMBER(33, G_DGAS_PRESSUREFEED),
    NUMBER(34, G_DCURMODE), NUMBER(35, G_DCURSTATE), NUMBER(36, G_DCURPLCSTATE),
    NUMBER(37, G_DGANTRYAXISJOINTERROR), NUMBER(38, G_DPROCESSTIMERS), NUMBER(39, G_DFLYCUTMASTERCOORD),
    NUMBER(40, G_DFLYCUTSLAVECOORD), NUMBER(41, G_DFLYCUTLOADCOORD), NUMBER(42, G_DFEEDRATELAXIS),
    NUMBER(43, G_DVERSION), NUMBER(44, G_DFLYCUTMATSERVEL), NUMBER(45, G_X1), NUMBER(46, G_Y1),
    NUMBER(47, G_X2), NUMBER(48, G_Y2), NUMBER(49, G_X3), NUMBER(50, G_Y3),
    DoubleRow{51, &start_button}, NUMBER(52, G_NTOOLNUM),
    DoubleRow{53, &focus_position},
    NUMBER(54, G_NOULASERPOWERVALUE), NUMBER(55, G_NOUPWMDUTY), NUMBER(56, G_NOUPWMFREQ),
    TRUTH(57, G_BOLASERENABLE), NUMBER(58, G_UOAIRPRESSUREOUT), NUMBER(59, G_UOOXYGENPRESSUREOUT),
    NUMBER(60, G_UONIRTOGENPRESSUREOUT), TRUTH(61, G_BOAIRVALVE), TRUTH(62, G_BOOXYGENVALVE),
    TRUTH(63, G_BONIRTOGENVALVE), NUMBER(64, G_NCURMCODE), NUMBER(65, G_FSWITCHAXISACTPOS),
    NUMBER(66, G_FSWITCHAXISACTVEL), NUMBER(67, G_X4), NUMBER(68, G_Y4), NUMBER(69, G_X5), NUMBER(70, G_Y5),
    NUMBER(71, G_X6), NUMBER(72, G_Y6), NUMBER(73, G_FSWITCHAXISACTPOS), NUMBER(74, G_FSWINGAXISACTPOS),
    NUMBER(75, G_NCALPOINTNUM), NUMBER(86, G_FZAXISPOSERROR), NUMBER(87, G_FAXISPOSERROR),
    NUMBER(88, G_FLYCUTMASTERPOSERROR), NUMBER(89, G_FLYCUTSLAVEPOSERROR), NUMBER(90, G_FLYCUTLOADPOSERROR),
    NUMBER(91, G_FSWINGAXISPOSERROR), NUMBER(92, G_FSWITCHAXISPOSERROR), NUMBER(93, G_FBAXISPOSERROR),
    NUMBER(94, G_DBAIXSCOORD), DoubleRow{95, &z_axis_state},
    NUMBER(96, G_NIMOTO_ERRORCODE), NUMBER(97, G_NITEMPERATURE_ERRORCODE), NUMBER(98, G_NLAYERSTARTSTATETEST),
    NUMBER(99, G_NLAYERENDSTATETEST), NUMBER(107, G_DVERSIONBRANCH), NUMBER(110, G_BIMONTIONRTCPTYPE),
    NUMBER(111, G_FICURRENTCOORDX), NUMBER(112, G_FICURRENTCOORDY), DoubleRow{113, &focus_set_position},
    DoubleRow{116, &follow_set_height},
    NUMBER(117, G_FZABSPOSITION), SCALED(122, G_ERRMASTER),
    SCALED(123, G_ERRSLAVE), NUMBER(124, G_FFOCUSSHIFTVALUE),
    NUMBER(125, G_NMDIRUNTIMES), NUMBER(126, G_GANTRYC1AXISGANTRYERROR),
    TRUTH(127, G_BUSERDEFINECONTROLOUTPUTM), NUMBER(128, G_DUSERDEFINECONTROLOUTPUTINDEXM),
    NUMBER(129, G_DUSERDEFINECONTROLOUTPUTENABLEM), NUMBER(130, G_DUSERDEFINECONTROLBOARDNUMM),
    NUMBER(131, G_INSTATUS_BITS), NUMBER(132, G_INALARM_SHORT_CUT_BITS),
    NUMBER(133, G_INWARNING_SHORT_CUT_BITSFORUI),
};
// clang-format on
#undef FLAG
#undef HOMED
#undef ALARM_PRESENT
#undef ALARM_CLEAR
#undef ALARM_IS
#undef GAS
#undef NUMBER
#undef TRUTH
#undef SCALED
// Catches a row lost or added by accident, so the count has to change along with the table. It
// does not notice a wrong or repeated element number.
static_assert(sizeof kBoolRows / sizeof kBoolRows[0] == 137, "137 BOOLARR elements");
static_assert(sizeof kDoubleRows / sizeof kDoubleRows[0] == 95, "95 DOUBLEARR elements");

// Each element is written on its own, with the force rule of the exchange record.
bool record_writable(const Block* d) { return plc_ref_writable(d->STATUSFB, __GET_GLOBALFLAGS_STATUSFB()); }

}  // namespace

// Reaches beyond the block itself, since it also writes the NC slot into each axis handle it
// refers to.
void FB_UPLOADPLCSTATUSTOHMI_init__(FB_UPLOADPLCSTATUSTOHMI* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
#define BIND(T, name) PLC_BIND_GLOBAL(name, retain);
  // The two lists leave out G_ZFOLLOWIN, whose SegmentRef is bound by a statement of its own
  // below.
  FB_UPLOADPLCSTATUSTOHMI_REFS_BEFORE_FOLLOW(BIND)
  FB_UPLOADPLCSTATUSTOHMI_REFS_AFTER_FOLLOW(BIND)
#undef BIND
  data__->G_ZFOLLOWIN = SegmentRef<MC_MOVEFOLLOWIN2>::of(__GET_GLOBAL_G_ZFOLLOWIN());
  // The NC axis slots of the referenced axes, from the module parameters.
#define SET_NCADDR(name, parameter) \
  if (plc_ref_writable(data__->name, __GET_GLOBALFLAGS_##name())) data__->name.value->NCADDR = parameter;
  // These writes go through the references, so they must follow the binding above. An axis whose
  // reference is not writable keeps the NCADDR it had.
  SET_NCADDR(AXIS_Z, NA_Axis_Z)
  SET_NCADDR(G_FAXIS, NA_g_FAxis)
  SET_NCADDR(AXIS_FLYCUTMASTER, NA_Axis_FlyCutMaster)
  SET_NCADDR(AXIS_FLYCUTSLAVE, NA_Axis_FlyCutSlave)
  SET_NCADDR(AXIS_FLYCUTLOAD, NA_Axis_FlyCutLoad)
  SET_NCADDR(G_SWITCHAXIS, NA_g_SwitchAxis)
  SET_NCADDR(G_SWINGAXIS, NA_g_SwingAxis)
  SET_NCADDR(G_BAXIS, NA_g_BAxis)
#undef SET_NCADDR
}

// Evaluates all BOOLARR rows and then all DOUBLEARR rows. No source reads the exchange record
// back, so the order of the rows does not affect the values.
void FB_UPLOADPLCSTATUSTOHMI_body__(FB_UPLOADPLCSTATUSTOHMI* data__) {
  if (!plc_block_runs(data__)) return;
  // A reference to the shared record and not a copy, so the elements change one after another
  // during the run.
  HMIARR& area = *data__->STATUSFB.value;
  for (const BoolRow& row : kBoolRows) {
    // The source is evaluated even when the record turns out not to be writable. A skipped or
    // held-back element keeps its value from an earlier run.
    const int8_t v = row.source(data__);
    if (v != kNotWritten && record_writable(data__)) area.BOOLARR[row.element] = static_cast<BOOL>(v);
  }
  // With no kNotWritten case, only the force rule can hold these elements back.
  for (const DoubleRow& row : kDoubleRows) {
    const LREAL v = row.source(data__);
    if (record_writable(data__)) area.DOUBLEARR[row.element] = v;
  }
}
