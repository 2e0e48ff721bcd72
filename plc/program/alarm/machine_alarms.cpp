/*
 * Works out the machine's alarm numbers once per scan and stores them in the shared alarm array.
 * Most alarms are rows of constant tables, and `run` applies the rule of a row's kind; axis
 * groups, gas pressure, gantry, slaves and the exchange-table axis have functions of their own.
 * The order of the steps matters: the touch-panel lift reads slot 10 right after it is written,
 * and the slave check shares slot 159 with the exchange table. Groups that the machine settings
 * switch off are skipped, which leaves their slots as they were. A nested block handles ten
 * general axes.
 */
#include "plc/program/alarm/machine_alarms.h"

#include <cmath>

#include "nc/NC_Error.h"
#include "plc/program/alarm/alarm_rows.h"
#include "plc/runtime/plc_module_params.h"

namespace {

using Block = FB_ALARMHANDLE;
using Flag = AlarmFlag<Block>;
using Row = SingleAlarm<Block>;

// The block's member and the global must have the same name, as both the reference and the flags
// function are built from it.
#define FLAG(name) Flag{&Block::name, &__GET_GLOBALFLAGS_##name}
#define CODE(name) AlarmCode<Block>{&Block::name, &__GET_GLOBALFLAGS_##name}

constexpr TIME kHold{1, 0};            // held alarms show 1,000 ms after their condition ends
// 20,000,000 ns, that is 20 ms of uninterrupted contact.
constexpr TIME kTouchPanelLift{0, 20000000};

bool read(const Block* data__, const Flag& f) { return plc_read(data__->*f.ref) != 0; }
// Takes a request: the flag is set to FALSE so that the next scan does not report it again, unless
// the force rule keeps it.
void clear(Block* data__, const Flag& f) { plc_guarded_store(data__->*f.ref, f.flags(), BOOL{0}); }
void write(Block* data__, const Flag& f, bool v) { plc_guarded_store(data__->*f.ref, f.flags(), BOOL{v}); }
void slot(Block* data__, int k, INT number) { plc_set_alarm_slot(data__, k, number); }
// Either global is enough to suppress the rows that ask for it.
bool quiet(const Block* data__) { return PLC_GLOBAL(G_BDEBUGMODE) || PLC_GLOBAL(G_BTOUCHPANELIGNORE); }

// --- rows with their own rule ---

// 45: the emergency stop stays until the panel acknowledges it after the stop has ended.
void emergency_stop(Block* data__) {
  // While the stop is active the acknowledgement is not looked at and not cleared, so one that is
  // still set when the stop ends clears the slot in the first scan after it. With neither flag set
  // the slot is left alone, which is what keeps 778 standing.
  if (PLC_GLOBAL(G_BCONTROLPANELEMERGENCYSTOP)) {
    slot(data__, 45, 778);
  } else if (PLC_GLOBAL(G_BHMIGETEMERGENCYSTOP)) {
    slot(data__, 45, 0);
    PLC_WRITE_GLOBAL(G_BHMIGETEMERGENCYSTOP, 0);
  }
}
// 46: the tracking line error with its measured value, which stays when the alarm ends.
void tracking_line(Block* data__) {
  if (PLC_GLOBAL(G_BTRALINEERROR) && !quiet(data__)) {
    slot(data__, 46, 141);
    // The value array is written without plc_set_alarm_slot, so the force rule is checked here.
    if (plc_ref_writable(data__->G_ALARM, __GET_GLOBALFLAGS_G_ALARM()))
      data__->G_ALARM.value->ALARMVALUEARRAY[46] = static_cast<REAL>(PLC_GLOBAL(G_BTRALINEERRORVALUE));
  } else {
    slot(data__, 46, 0);
  }
}
// 168, 169: the temperature and motor codes of the focus head type 4.
void head_temperature(Block* data__) {
  const UINT code = PLC_GLOBAL(G_NITEMPERATURE_ERRORCODE);
  // Codes other than 1 and 2 clear the slot.
  slot(data__, 168, code == 1 ? 20014 : code == 2 ? 20015 : 0);
}
void head_motor(Block* data__) { slot(data__, 169, PLC_GLOBAL(G_NIMOTO_ERRORCODE) != 0 ? 20016 : 0); }
void flycut_position(Block* data__) { slot(data__, 196, PLC_GLOBAL(G_DIFLYCUTPOSERRORALARM) == 1 ? 922 : 0); }
// Both directions share one slot and one number, so the alarm does not tell which limit was
// reached.
void flycut_slave_soft_limit(Block* data__) {
  slot(data__, 198, PLC_GLOBAL(G_BFLYCUTSLAVENEGSOFTWARN) || PLC_GLOBAL(G_BFLYCUTSLAVEPOSSOFTWARN) ? 924 : 0);
}
// 200: the lift sensor minimum; not reported in debug mode, the request taken in either case.
void lift_sensor_min(Block* data__) {
  if (!PLC_GLOBAL(G_ZLIFTSENSORMINALARM)) return;
  if (!PLC_GLOBAL(G_BDEBUGMODE)) slot(data__, 200, 926);
  PLC_WRITE_GLOBAL(G_ZLIFTSENSORMINALARM, 0);
}
// 306: the panel's heartbeat, watched once the panel has started.
void panel_link(Block* data__) {
  if (!PLC_GLOBAL(G_BHMISTART_UP)) {
    // The heartbeat flag is preset to TRUE until the panel is up, so the first watched scan does
    // not report a lost link merely because no beat has arrived yet.
    PLC_WRITE_GLOBAL(G_BHEARTCHECKWITHHMI, 1);
    slot(data__, 306, 0);
  } else {
    slot(data__, 306, PLC_GLOBAL(G_BHEARTCHECKWITHHMI) ? 0 : 1079);
  }
}
// 335: nozzle replacement; the request ends itself once the height sensor is back near its end value.
void nozzle_replace(Block* data__) {
  if (PLC_GLOBAL(G_BNOZZLEREPLACEALARM) && !quiet(data__)) {
    slot(data__, 335, 1111);
    // The number is written before the request is taken, so it still shows in this scan and goes
    // to 0 in the next. With an end value of 10000, a sensor value below 12000 ends the request.
    // In a quiet scan this is not reached and the request stays pending.
    if (PLC_GLOBAL(G_NIZSENSORVALUE) < static_cast<UDINT>(PLC_GLOBAL(G_NZENDSENSOR) + 2000u))
      PLC_WRITE_GLOBAL(G_BNOZZLEREPLACEALARM, 0);
  } else {
    slot(data__, 335, 0);
  }
}
// 336, 337: piercing height first; the cut height only in a scan without a piercing request.
void height_events(Block* data__) {
  // With both requests set, the first scan reports 336 and the next one 337, as each is cleared
  // only when it is reported. This block never writes 0 to either slot.
  if (PLC_GLOBAL(G_BPIERCINGHEIGHTALARM)) {
    slot(data__, 336, 1112);
    PLC_WRITE_GLOBAL(G_BPIERCINGHEIGHTALARM, 0);
  } else if (PLC_GLOBAL(G_BCUTHEIGHTALARM)) {
    slot(data__, 337, 1113);
    PLC_WRITE_GLOBAL(G_BCUTHEIGHTALARM, 0);
  }
}
// 345, 346: the light grating, not watched while the laser fires with the check switched off.
bool grating_ignored(const Block* data__) {
  return PLC_GLOBAL(G_BISUNCHECKWHENLASEROPEN) && PLC_GLOBAL(G_NOUPWMDUTY) != 0;
}
void grating1(Block* data__) {
  slot(data__, 345, PLC_GLOBAL(G_BGRATINGALARMFILTER1) && !grating_ignored(data__) ? 1125 : 0);
}
void grating2(Block* data__) {
  slot(data__, 346, PLC_GLOBAL(G_BGRATINGALARMFILTER2) && !grating_ignored(data__) ? 1126 : 0);
}
// 350: each setting of the edge-following request shows for 1,000 ms; the request is taken while shown.
void edge_follow(Block* data__) {
  // The request is the timer's input and is cleared as soon as it is seen, so the off-delay starts
  // in the next scan. A new request during the hold starts the time again. The timer has to run in
  // every scan, also without a request, or the number would never end.
  if (plc_tof(data__->TOFALARM350, PLC_GLOBAL(G_BFINDEAGEFOLLOWALARM), kHold)) {
    slot(data__, 350, 1132);
    PLC_WRITE_GLOBAL(G_BFINDEAGEFOLLOWALARM, 0);
  } else {
    slot(data__, 350, 0);
  }
}

// --- the single alarms, in scan order; each step of the scan runs one run of rows ---

constexpr Row kSlot10[] = {level(10, 6, FLAG(G_BTOUCHPANEL), kQuietInDebug)};
constexpr Row kStep5[] = {
    level(11, 1, FLAG(G_BYAXISSERVOWARNING)), level(12, 2, FLAG(G_BXAXISSERVOWARNING)),
    level(13, 3, FLAG(G_BY1AXISSERVOWARNING)), own(45, emergency_stop), own(46, tracking_line),
    level(47, 142, FLAG(G_BSENSORLINEERROR), kQuietInDebug), event(48, 138, FLAG(G_BZFOLLOWWARNING)),
};
// The numbers do not follow the slots throughout: user alarm 10 has 137 in slot 66, user alarm 11
// has 780 in slot 67.
constexpr Row kStep7[] = {
    level(55, 64, FLAG(G_BLUBRI_OVEROILWARNING)), level(56, 65, FLAG(G_BLUBRI_LOWOILWARNING)),
    level(57, 128, FLAG(G_BUSERDEFINEALARM1)),    level(58, 129, FLAG(G_BUSERDEFINEALARM2)),
    level(59, 130, FLAG(G_BUSERDEFINEALARM3)),    level(60, 131, FLAG(G_BUSERDEFINEALARM4)),
    level(61, 132, FLAG(G_BUSERDEFINEALARM5)),    level(62, 133, FLAG(G_BUSERDEFINEALARM6)),
    level(63, 134, FLAG(G_BUSERDEFINEALARM7)),    level(64, 135, FLAG(G_BUSERDEFINEALARM8)),
    level(65, 136, FLAG(G_BUSERDEFINEALARM9)),    level(66, 137, FLAG(G_BUSERDEFINEALARM10)),
    level(67, 780, FLAG(G_BUSERDEFINEALARM11)),   level(68, 781, FLAG(G_BUSERDEFINEALARM12)),
    level(69, 782, FLAG(G_BUSERDEFINEALARM13)),   level(70, 783, FLAG(G_BUSERDEFINEALARM14)),
    level(71, 784, FLAG(G_BUSERDEFINEALARM15)),   level(72, 785, FLAG(G_BUSERDEFINEALARM16)),
};
// Only while the exchange table is enabled.
constexpr Row kExchangeTable[] = {
    level(159, 20005, FLAG(SWITCHBOARDALARM)),
    level(160, 139, FLAG(SWITCHBOARDALARM3)),
    level(161, 80, FLAG(G_BSWITCHING)),
};
// Unlike slots 159 to 161, this one is written whether or not the exchange table is enabled.
constexpr Row kSlot162[] = {level(162, 882, FLAG(G_BZAIXSUPTABLESOFTLIMITALARM))};
// Only while the focus head is of type 4.
constexpr Row kHeadType4[] = {own(168, head_temperature), own(169, head_motor)};
// Each position error stays, and its flag follows its slot.
constexpr Row kPositionErrors[] = {
    sticky(176, 897, FLAG(G_BZAXISPOSERRORALARM), FLAG(G_BPOSFERROROVERSETVALUE_Z)),
    sticky(177, 898, FLAG(G_BFAXISPOSERRORALARM), FLAG(G_BPOSFERROROVERSETVALUE_F)),
    sticky(178, 899, FLAG(G_BFLYCUTMASTERPOSERRORALARM), FLAG(G_BPOSFERROROVERSETVALUE_L)),
    sticky(179, 900, FLAG(G_BFLYCUTSLAVEPOSERRORALARM), FLAG(G_BPOSFERROROVERSETVALUE_S)),
    sticky(180, 901, FLAG(G_BFLYCUTLOADPOSERRORALARM), FLAG(G_BPOSFERROROVERSETVALUE_P)),
    sticky(181, 902, FLAG(G_BSWINGAXISPOSERRORALARM), FLAG(G_BPOSFERROROVERSETVALUE_W)),
    sticky(182, 903, FLAG(G_BSWITCHAXISPOSERRORALARM), FLAG(G_BPOSFERROROVERSETVALUE_E)),
    sticky(183, 904, FLAG(G_BBAXISPOSERRORALARM), FLAG(G_BPOSFERROROVERSETVALUE_B)),
};
// The `chosen` rows depend on a second flag: a laser alarm gives 952 while G_BLASERPOWERONHMI
// holds and 964 while it does not. The number changes at once if that flag changes during a
// standing alarm.
constexpr Row kStep13[] = {
    own(196, flycut_position),
    level(197, 923, FLAG(G_BZAIXSMIDDLEHARDLIMITALARM)),
    own(198, flycut_slave_soft_limit),
    own(200, lift_sensor_min),
    level(201, 927, FLAG(G_BCLAMPAIRPRESSURE)),
    level(211, 937, FLAG(G_BZHOMEREVERSERUNALARM)),
    level(212, 938, FLAG(G_BXHOMEREVERSERUNALARM)),
    event(216, 942, FLAG(G_BZAXISHEIGHTABNORMALERROR)),
    chosen(226, 952, 964, FLAG(G_BLASERALARM), FLAG(G_BLASERPOWERONHMI)),
    chosen(227, 953, 965, FLAG(G_BCOOLWATERALARM), FLAG(G_BLASERPOWERONHMI)),
    chosen(228, 960, 961, FLAG(G_BSAFTETYDOORALARM), FLAG(G_BSAFTETYDOORALARMTYPE)),
    pulse(229, 962, FLAG(G_BTRAMANOPENGASERROR)),
    pulse(230, 963, FLAG(G_BTRAFIRSTGASERROR)),
    event(231, 966, FLAG(G_BTRACALIBRATIONCHECK)),
};
// Two codes feed eleven `coded` rows. G_NHIGHTWAITALARM 1 to 4 goes to slots 324 to 327 and 5 to
// slot 332; G_NLOWWAITALARM 1 to 4 goes to 328 to 331, and 5 and 6 to 333 and 334. A value must
// belong to one row only, because the first match sets the code to 0.
constexpr Row kStep15[] = {
    level(291, 1064, FLAG(G_BFOLLOWSENSORLINEERROR)),
    event(292, 1065, FLAG(G_BCNCSTOPOVERTIMEERROR)),
    event(293, 1066, FLAG(G_BTABLENOINPLACESENSOR_ALRAM)),
    level(298, 1071, FLAG(G_BFOLLOWENLARGEERROR)),
    level(299, 1072, FLAG(G_BFOLLOWPOSEROOR)),
    level(300, 1073, FLAG(G_BCAPHEARTALARM)),
    level(301, 1074, FLAG(G_BXAXISSTOPPOSERRORALARM)),
    level(302, 1075, FLAG(G_BYAXISSTOPPOSERRORALARM)),
    held(303, 1076, FLAG(G_BBAROCEPTORALARM1), &Block::TOFALARM303),
    event(304, 1077, FLAG(G_BFOCUSOVERTIMEALARM)),
    own(306, panel_link),
    event(307, 1080, FLAG(G_BTRACALTORQUEALARM)),
    event(316, 1089, FLAG(G_OFFBOARDCROPSPEEDERROR)),
    held(317, 1090, FLAG(G_BBAROCEPTORALARM2), &Block::TOFALARM317),
    held(321, 1097, FLAG(G_BBAROCEPTORALARM3), &Block::TOFALARM321),
    level(322, 1098, FLAG(G_SWITCHEMERGE), kExchangeTableOnly),
    level(323, 1099, FLAG(G_BTABLEZSAFEPOSALARM), kExchangeTableOnly),
    coded(324, 1100, CODE(G_NHIGHTWAITALARM), 1),
    coded(325, 1101, CODE(G_NHIGHTWAITALARM), 2),
    coded(326, 1102, CODE(G_NHIGHTWAITALARM), 3),
    coded(327, 1103, CODE(G_NHIGHTWAITALARM), 4),
    coded(328, 1104, CODE(G_NLOWWAITALARM), 1),
    coded(329, 1105, CODE(G_NLOWWAITALARM), 2),
    coded(330, 1106, CODE(G_NLOWWAITALARM), 3),
    coded(331, 1107, CODE(G_NLOWWAITALARM), 4),
    coded(332, 1108, CODE(G_NHIGHTWAITALARM), 5),
    coded(333, 1109, CODE(G_NLOWWAITALARM), 5),
    coded(334, 1110, CODE(G_NLOWWAITALARM), 6),
    own(335, nozzle_replace),
    own(336, height_events),
    level(340, 1116, FLAG(G_BY1AXISSTOPPOSERRORALARM)),
    own(345, grating1),
    own(346, grating2),
    level(349, 1131, FLAG(G_BZAXISSTOPPOSERRORALARM)),
    own(350, edge_follow),
    level(351, 1133, FLAG(G_BZAXISSTOPPOSERRORALARM)),
    level(352, 1134, FLAG(G_BWAITINPUTPORTIMEOUTALARM)),
};

// One row: its kind's rule.
void run(Block* data__, const Row& r) {
  // A skipped row neither clears its slot nor takes its code, so a wait code set while the table
  // is disabled stays pending.
  if ((r.options & kExchangeTableOnly) && !PLC_GLOBAL(G_BSWITCHTABLEOPEN)) return;
  switch (r.kind) {
    case AlarmKind::level: {
      // A quiet scan writes 0 instead of skipping the row, so a standing number disappears when
      // debug mode is switched on.
      const bool on = read(data__, r.flag) && !((r.options & kQuietInDebug) && quiet(data__));
      slot(data__, r.slot, on ? r.number : 0);
      break;
    }
    case AlarmKind::chosen:
      slot(data__, r.slot, !read(data__, r.flag) ? 0 : read(data__, r.second) ? r.number : r.other);
      break;
    case AlarmKind::event:
      if (read(data__, r.flag)) {
        // The slot is written before the flag is cleared. No 0 is ever written here, so the number
        // stays until something else clears the slot.
        slot(data__, r.slot, r.number);
        clear(data__, r.flag);
      }
      break;
    case AlarmKind::sticky:
      if (read(data__, r.flag)) slot(data__, r.slot, r.number);
      // The second flag is taken from the slot, not from the first flag: it stays TRUE after the
      // error has gone and falls in the first scan that finds the slot cleared or holding another
      // number.
      write(data__, r.second, plc_alarm_slot(data__, r.slot) == r.number);
      break;
    case AlarmKind::held:
      // The timer is run with a FALSE flag too, as that is when the off-delay counts.
      slot(data__, r.slot, plc_tof(data__->*r.timer, read(data__, r.flag), kHold) ? r.number : 0);
      break;
    case AlarmKind::pulse:
      if (read(data__, r.flag)) {
        slot(data__, r.slot, r.number);
        clear(data__, r.flag);
      } else {
        // A request therefore shows for one scan, unless it is set again before the next.
        slot(data__, r.slot, 0);
      }
      break;
    case AlarmKind::coded:
      // Clearing the code keeps it from being reported again in the next scan.
      if (plc_read(data__->*r.code.ref) == r.code_value) {
        slot(data__, r.slot, r.number);
        plc_guarded_store(data__->*r.code.ref, r.code.flags(), INT{0});
      }
      break;
    case AlarmKind::own:
      r.rule(data__);
      break;
  }
}
// Rows run in table order, and their slots change in that order within the scan.
template <size_t N>
void run(Block* data__, const Row (&rows)[N]) {
  for (const Row& r : rows) run(data__, r);
}

// --- axis groups: software limits with the homed flag, homing, limit switches outside homing ---

struct AxisGroup {
  __IEC_AXIS_REF_p Block::*axis;
  // The homed flag is a global of its own, separate from the axis's HOMINGSTATE that decides the
  // "not homed" slot.
  Flag homed;
  Flag pos_limit;
  Flag neg_limit;
  int16_t first;
  // In slot order: positive and negative software limit, not homed, positive and negative limit
  // switch. For the Z axis, with `first` 0, slot 2 gets 28 when it is not homed.
  INT numbers[5];  // slots first to first + 4
};
constexpr AxisGroup kZ{&Block::AXIS_Z, FLAG(G_BZHOMEDONE), FLAG(G_BZAXISPOSLIMIT), FLAG(G_BZAXISNEGLIMIT),
                       0, {37, 40, 28, 31, 34}};
constexpr AxisGroup kF{&Block::G_FAXIS, FLAG(G_BOFHOMEDONE), FLAG(G_BFAXISPOSLIMIT), FLAG(G_BFAXISNEGLIMIT),
                       5, {78, 79, 75, 76, 77}};
// The fly-cut axes and the B axis have members ending in ENABLE as their limit flags. TRUE raises
// the alarm here: G_BFLYCUTMASTERPOSENABLE outside homing puts 797 into slot 83.
constexpr AxisGroup kFlyCutMaster{&Block::AXIS_FLYCUTMASTER, FLAG(G_BFLYCUTMASTERHOMEDONE),
                                  FLAG(G_BFLYCUTMASTERPOSENABLE), FLAG(G_BFLYCUTMASTERNEGENABLE),
                                  80, {794, 795, 796, 797, 798}};
constexpr AxisGroup kFlyCutSlave{&Block::AXIS_FLYCUTSLAVE, FLAG(G_BFLYCUTSLAVEHOMEDONE),
                                 FLAG(G_BFLYCUTSLAVEPOSENABLE), FLAG(G_BFLYCUTSLAVENEGENABLE),
                                 85, {799, 800, 801, 802, 803}};
constexpr AxisGroup kFlyCutLoad{&Block::AXIS_FLYCUTLOAD, FLAG(G_BFLYCUTLOADHOMEDONE), FLAG(G_BFLYCUTLOADPOSENABLE),
                                FLAG(G_BFLYCUTLOADNEGENABLE), 90, {804, 805, 806, 807, 808}};
// The positive software limit has 895, outside the run 891 to 894 of the others, so the numbers
// cannot be computed from the slot.
constexpr AxisGroup kSwing{&Block::G_SWINGAXIS, FLAG(G_BSWINGAXISHOMEDONE), FLAG(G_BSWINGAXISPOSLIMIT),
                           FLAG(G_BSWINGAXISNEGLIMIT), 170, {895, 891, 892, 893, 894}};
constexpr AxisGroup kB{&Block::G_BAXIS, FLAG(G_BBHOMEDONE), FLAG(G_BBAXISPOSENABLE), FLAG(G_BBAXISNEGENABLE),
                       190, {911, 912, 913, 914, 915}};

// Writes all five slots in each call, with 0 where the condition does not hold. Software limits
// count only once the axis is homed, since its position means nothing before. The limit switches
// are ignored during homing, when an axis may run onto them on purpose. The axis reference must be
// bound already.
void run(Block* data__, const AxisGroup& g) {
  const NCTOPLC_AXIS_REF& nc = (data__->*g.axis).value->NCTOPLC;
  const bool homed = read(data__, g.homed);
  const bool homing = nc.AXISSTATE == MC_Axis_Homing;
  slot(data__, g.first, nc.POSSOFTWARN && homed ? g.numbers[0] : 0);
  slot(data__, g.first + 1, nc.NEGSOFTWARN && homed ? g.numbers[1] : 0);
  slot(data__, g.first + 2, !nc.HOMINGSTATE ? g.numbers[2] : 0);
  slot(data__, g.first + 3, read(data__, g.pos_limit) && !homing ? g.numbers[3] : 0);
  slot(data__, g.first + 4, read(data__, g.neg_limit) && !homing ? g.numbers[4] : 0);
}

// The exchange-table axis has four slots: not homed takes the negative software limit's slot.
void switch_axis(Block* data__) {
  const NCTOPLC_AXIS_REF& nc = data__->G_SWITCHAXIS.value->NCTOPLC;
  const bool homed = PLC_GLOBAL(G_BSWITCHAXISHOMEDONE);
  const bool homing = nc.AXISSTATE == MC_Axis_Homing;
  slot(data__, 163, nc.POSSOFTWARN && homed ? 883 : 0);
  slot(data__, 164, nc.NEGSOFTWARN && homed ? 884 : 0);
  // Has to come after the software-limit line, which writes the same slot: in the other order its
  // 0 would wipe out 885. When both hold, 885 replaces 884.
  if (!nc.HOMINGSTATE) slot(data__, 164, 885);
  slot(data__, 165, PLC_GLOBAL(G_BSWITCHAXISPOSLIMIT) && !homing ? 886 : 0);
  slot(data__, 166, PLC_GLOBAL(G_BSWITCHAXISNEGLIMIT) && !homing ? 887 : 0);
}

// --- gas pressure: shown only with the gas's valve open, held 1,000 ms ---

struct GasAlarm {
  int16_t slot;
  // One timer per row, so the low and high pressure alarms of a gas are held independently.
  TOF Block::*timer;
  Flag signal;
  Flag valve;
  INT stop;     // while G_BGASALARMPAUSE: switches the laser off
  INT warning;  // otherwise
};
constexpr GasAlarm kGas[] = {
    {49, &Block::TOFALARM49, FLAG(G_BAIRPRESSUREALARM), FLAG(G_BOAIRVALVE), 66, 876},
    {50, &Block::TOFALARM50, FLAG(G_BOXYGENPRESSUREALARM), FLAG(G_BOOXYGENVALVE), 67, 877},
    {51, &Block::TOFALARM51, FLAG(G_BNIRTOGENPRESSUREALARM), FLAG(G_BONIRTOGENVALVE), 68, 878},
    {52, &Block::TOFALARM52, FLAG(G_BAIRMAXPRESSUREALARM), FLAG(G_BOAIRVALVE), 69, 879},
    {53, &Block::TOFALARM53, FLAG(G_BOXYGENMAXPRESSUREALARM), FLAG(G_BOOXYGENVALVE), 70, 880},
    {54, &Block::TOFALARM54, FLAG(G_BNIRTOGENMAXPRESSUREALARM), FLAG(G_BONIRTOGENVALVE), 71, 881},
};

void gas_pressure(Block* data__) {
  for (const GasAlarm& g : kGas) {
    // The hold follows the pressure signal alone. Closing the valve clears the number at once, and
    // opening it again within the hold brings the number back.
    const bool shown = plc_tof(data__->*g.timer, read(data__, g.signal), kHold);
    INT number = 0;
    // The choice is made anew in each scan: switching G_BGASALARMPAUSE on turns a standing 876 in
    // slot 49 into 66.
    if (shown && read(data__, g.valve)) number = PLC_GLOBAL(G_BGASALARMPAUSE) ? g.stop : g.warning;
    slot(data__, g.slot, number);
  }
}

// --- the steps with their own logic ---

void touch_panel_lift(Block* data__) {
  // Returning here runs neither the timer nor the edge detection, so both keep their state until
  // the lift is allowed again.
  if (PLC_GLOBAL(G_DCURPLCSTATE) == 1.0 || !PLC_GLOBAL(G_BZTOUCHPANELAUTOLIFTHMI)) return;
  // The contact is taken from slot 10, not from the panel flag, so a touch that is suppressed in
  // quiet mode does not start a lift either.
  const bool touching = plc_ton(data__->TONTOUCHPANEL, plc_alarm_slot(data__, 10) == 6, kTouchPanelLift);
  // Only the rising edge requests the lift, so one long touch requests it once; the contact has to
  // end before another can.
  if (plc_rtrig(data__->R_TTOUCHPANELSTATE, touching)) PLC_WRITE_GLOBAL(G_BZTOUCHPANELAUTOLIFTEXCUT, 1);
}

// Slot 79 stays once the gantry's two sides have differed by the set error for the set time (at most
// kGantryJointTimeMax, whatever the panel sets). An error or a set error that is not a number counts
// as differing; a joint error without bound (a value the gantry refused to send to a drive) raises
// the alarm at once while the drives have power, whether or not the joint check is on.
constexpr TIME kGantryJointTimeMax = {5, 0};
// The difference has to last without a break, because one scan below the set error resets the
// timer. Nothing here writes 0 to slot 79.
void gantry_joint(Block* data__) {
  TON& timer = data__->TONGANTRYAXISJOINTERROR;
  const LREAL error = std::fabs(PLC_GLOBAL(G_DGANTRYAXISJOINTERROR));
  const bool power = PLC_GLOBAL(G_BALLAXISPOWER) != 0;
  if (power && std::isinf(error)) slot(data__, 79, 7);
  // Written as a negated "less than" because a comparison with a value that is not a number is
  // FALSE, which the negation turns into a difference. An error equal to the set error counts as
  // well.
  if (!(error < PLC_GLOBAL(G_DGANTRYAXISJOINTERRORSET)) && PLC_GLOBAL(G_BGANTRYCALENABLE) && power) {
    // A panel setting of 12 s is cut to 5 s, so the alarm cannot be put off any longer than that.
    const TIME set_time = plc_time_within(__real_to_time(PLC_GLOBAL(G_DGANTRYAXISJOINTERRORTIME)), kGantryJointTimeMax);
    if (plc_ton(timer, true, set_time)) slot(data__, 79, 7);
  } else {
    plc_ton_reset(timer);
  }
}

// Slave n (1 to 30) in slot 129 + n with number 841 + n while it is not operational. Slot 159 is
// also the exchange-table alarm's: an operational slave 30 leaves it alone while that alarm stands.
constexpr int kMaxSlaves = 30;
void slave_states(Block* data__) {
  // Cleared first and set again by a slave that is down, so the flag describes this scan only.
  PLC_WRITE_GLOBAL(G_BSLAVEOPALARM, 0);
  plc_set_member(data__->NSLAVENUM, 1);
  const INT counted = PLC_GLOBAL(G_NSLAVENUMS);
  const ST_COMMUNICATIONCHECK& check = *data__->G_BCOMMUNICATIONCHECK.value;
  int n = 1;
  // The second bound keeps the index inside the 30 slaves and the slots inside 130 to 159,
  // whatever count is set. Slots of slaves beyond the count are not touched.
  for (; n <= counted && n <= kMaxSlaves; ++n) {
    if (!check.SLAVESTATEOP[n - 1]) {
      // Slave 5 gives 846 in slot 134. Slave 30 gives 871 in slot 159 and so replaces an
      // exchange-table number written earlier in the scan.
      slot(data__, 129 + n, static_cast<INT>(841 + n));
      // One slave that is down is enough to take the drive enable away; this block does not set it
      // again when the slave returns.
      PLC_WRITE_GLOBAL(BDRIVEENABLE, 0);
      PLC_WRITE_GLOBAL(G_BSLAVEOPALARM, 1);
    } else if (!(n == kMaxSlaves && PLC_GLOBAL(G_BSWITCHTABLEOPEN) && PLC_GLOBAL(SWITCHBOARDALARM))) {
      // Not reached for slave 30 while the exchange-table alarm stands, as this 0 would remove the
      // 20005 just written to slot 159.
      slot(data__, 129 + n, 0);
    }
  }
  // Ends one past the last slave checked: 13 for a count of 12, 31 for a count of 40.
  plc_set_member(data__->NSLAVENUM, n);
  if (counted == 0) PLC_WRITE_GLOBAL(G_BSLAVEOPALARM, 0);
}

}  // namespace

// --- general axes ---

namespace {

using GeneralHandle = __IEC_AXIS_REF_p FB_GENERAAXISALARM::*;
// The position in this array is the axis index that selects the open flag, the limits, the slots
// and the numbers, so the order must not change.
constexpr GeneralHandle kGeneralAxes[10] = {
    &FB_GENERAAXISALARM::G_GENERALAXIS0, &FB_GENERAAXISALARM::G_GENERALAXIS1, &FB_GENERAAXISALARM::G_GENERALAXIS2,
    &FB_GENERAAXISALARM::G_GENERALAXIS3, &FB_GENERAAXISALARM::G_GENERALAXIS4, &FB_GENERAAXISALARM::G_GENERALAXIS5,
    &FB_GENERAAXISALARM::G_GENERALAXIS6, &FB_GENERAAXISALARM::G_GENERALAXIS7, &FB_GENERAAXISALARM::G_GENERALAXIS8,
    &FB_GENERAAXISALARM::G_GENERALAXIS9};

}  // namespace

void FB_GENERAAXISALARM_init__(FB_GENERAAXISALARM* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->LOCALVAR0, 0, retain);
  PLC_BIND_GLOBAL(G_GENERALAXIS5, retain);
  PLC_BIND_GLOBAL(G_GENERALAXIS4, retain);
  PLC_BIND_GLOBAL(G_GENERALAXIS7, retain);
  PLC_BIND_GLOBAL(G_GENERALAXIS6, retain);
  PLC_BIND_GLOBAL(G_GENERALAXIS1, retain);
  PLC_BIND_GLOBAL(G_GENERALAXIS0, retain);
  PLC_BIND_GLOBAL(G_GENERALAXIS3, retain);
  PLC_BIND_GLOBAL(G_GENERALAXIS2, retain);
  PLC_BIND_GLOBAL(G_GENERALAXIS9, retain);
  PLC_BIND_GLOBAL(G_GENERALAXIS8, retain);
  PLC_BIND_GLOBAL(G_BAXISNEGLIMITFILTERARR, retain);
  PLC_BIND_GLOBAL(G_ALARM, retain);
  PLC_BIND_GLOBAL(G_BAXISPOSLIMITFILTERARR, retain);
  PLC_BIND_GLOBAL(G_BOPENAXISCONTROLARR, retain);
#define SET_NCADDR(parameter, name) \
  if (plc_ref_writable(data__->name, __GET_GLOBALFLAGS_##name())) data__->name.value->NCADDR = parameter;
  // These writes go through the references, so they must come after the binds above.
  SET_NCADDR(NA_g_GeneralAxis0, G_GENERALAXIS0)
  SET_NCADDR(NA_g_GeneralAxis1, G_GENERALAXIS1)
  SET_NCADDR(NA_g_GeneralAxis2, G_GENERALAXIS2)
  SET_NCADDR(NA_g_GeneralAxis3, G_GENERALAXIS3)
  SET_NCADDR(NA_g_GeneralAxis4, G_GENERALAXIS4)
  SET_NCADDR(NA_g_GeneralAxis5, G_GENERALAXIS5)
  SET_NCADDR(NA_g_GeneralAxis6, G_GENERALAXIS6)
  SET_NCADDR(NA_g_GeneralAxis7, G_GENERALAXIS7)
  SET_NCADDR(NA_g_GeneralAxis8, G_GENERALAXIS8)
  SET_NCADDR(NA_g_GeneralAxis9, G_GENERALAXIS9)
#undef SET_NCADDR
}

void FB_GENERAAXISALARM_body__(FB_GENERAAXISALARM* data__) {
  if (!plc_block_runs(data__)) return;
  const __ARRAY_OF_BOOL_11& open = *data__->G_BOPENAXISCONTROLARR.value;
  const __ARRAY_OF_BOOL_11& pos_limit = *data__->G_BAXISPOSLIMITFILTERARR.value;
  const __ARRAY_OF_BOOL_11& neg_limit = *data__->G_BAXISNEGLIMITFILTERARR.value;
  for (int i = 0; i < 10; ++i) {
    // An axis that is not open keeps whatever its five slots hold.
    if (!open.table[i]) continue;
    const NCTOPLC_AXIS_REF& nc = (data__->*kGeneralAxes[i]).value->NCTOPLC;
    const bool homing = nc.AXISSTATE == MC_Axis_Homing;
    // Five slots and five numbers per axis: axis 3 has slots 256 to 260 and numbers 1029 to 1033.
    // The order differs from the axis groups above, with the limit switches first and "not homed"
    // last.
    const int k = 241 + 5 * i;
    const INT n = static_cast<INT>(1014 + 5 * i);
    plc_set_alarm_slot(data__, k, pos_limit.table[i] && !homing ? n : 0);
    plc_set_alarm_slot(data__, k + 1, neg_limit.table[i] && !homing ? n + 1 : 0);
    // There is no separate homed flag for these axes; HOMINGSTATE decides both whether a software
    // limit counts and whether the axis is reported as not homed.
    plc_set_alarm_slot(data__, k + 2, nc.POSSOFTWARN && nc.HOMINGSTATE ? n + 2 : 0);
    plc_set_alarm_slot(data__, k + 3, nc.NEGSOFTWARN && nc.HOMINGSTATE ? n + 3 : 0);
    plc_set_alarm_slot(data__, k + 4, !nc.HOMINGSTATE ? n + 4 : 0);
  }
}

// --- the machine alarms ---

void FB_ALARMHANDLE_init__(FB_ALARMHANDLE* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BDRIVEERROR, 0, retain);
  plc_init_member(data__->NSLAVENUM, 1, retain);
  plc_bind_alarm_handle_head(data__, retain);
  PLC_BIND_GLOBAL(G_BTRALINEERROR, retain);
  FB_GENERAAXISALARM_init__(&data__->GENERAAXISALARM, retain);
  TON_init__(&data__->TONGANTRYAXISJOINTERROR, retain);
  TON_init__(&data__->TONTOUCHPANEL, retain);
  R_TRIG_init__(&data__->R_TTOUCHPANELSTATE, retain);
  // Has to list each off-delay timer that the held rows, the gas table and the edge-following
  // alarm use; a new one must be added here as well.
  TOF* const held[] = {&data__->TOFALARM49,  &data__->TOFALARM50,  &data__->TOFALARM51,  &data__->TOFALARM52,
                       &data__->TOFALARM53,  &data__->TOFALARM54,  &data__->TOFALARM303, &data__->TOFALARM317,
                       &data__->TOFALARM321, &data__->TOFALARM350};
  for (TOF* t : held) TOF_init__(t, retain);
// The list macro passes a type and a name for each global; only the name is needed to bind it.
#define BIND(T, name) PLC_BIND_GLOBAL(name, retain);
  PLC_ALARM_HANDLE_TAIL(BIND)
#undef BIND
  plc_set_alarm_handle_axes(data__);
}

// With the block disabled nothing below runs, so the slots keep their numbers and the nested block
// is not run either.
void FB_ALARMHANDLE_body__(FB_ALARMHANDLE* data__) {
  if (!plc_block_runs(data__)) return;
  run(data__, kZ);
  // Control type 2 uses the focus-axis group and type 4 the head's own codes further down, so at
  // most one of the two runs in a scan.
  if (PLC_GLOBAL(G_NFAXISCONTROLTYPE) == 2) run(data__, kF);
  run(data__, kSlot10);
  // Must follow the slot 10 row directly above, so that it sees this scan's contact and not the
  // last one's.
  touch_panel_lift(data__);
  run(data__, kStep5);
  gas_pressure(data__);
  run(data__, kStep7);
  gantry_joint(data__);
  if (PLC_GLOBAL(G_NMACHINETYPE) == 1) {
    run(data__, kFlyCutMaster);
    if (PLC_GLOBAL(G_BFLYCUTSLAVEAXISOPEN)) run(data__, kFlyCutSlave);
    run(data__, kFlyCutLoad);
  }
  // Must come before the slave check, which looks at the exchange-table alarm before it clears
  // slot 159.
  if (PLC_GLOBAL(G_BSWITCHTABLEOPEN)) run(data__, kExchangeTable);
  slave_states(data__);
  run(data__, kSlot162);
  if (PLC_GLOBAL(G_TABLE_MODLE) == 3) switch_axis(data__);
  if (PLC_GLOBAL(G_NFAXISCONTROLTYPE) == 4) run(data__, kHeadType4);
  if (PLC_GLOBAL(G_BSWINGAXISOPEN)) run(data__, kSwing);
  run(data__, kPositionErrors);
  if (PLC_GLOBAL(G_NMACHINETYPE) == 1 && PLC_GLOBAL(G_BAXISOPEN)) run(data__, kB);
  run(data__, kStep13);
  FB_GENERAAXISALARM_body__(&data__->GENERAAXISALARM);
  run(data__, kStep15);
}
