/*
 * Drives the four clamp cylinders of the two-motor table from their state flags, and gives the
 * exchange tables their starting clamp and bolt positions from the in-place sensors. The cylinder
 * block works in two passes: in manual mode the edges of a clamp switch change the state flag,
 * then in any mode the flag decides the outputs and the done signals. The first-boot block picks a
 * routine by table type. For type 6 it writes those same state flags and no valve outputs, so the
 * cylinder block has to run afterwards to move anything. The two blocks share data only through
 * globals, which their init functions bind before a body may run.
 */
#include "plc/program/table/cylinders.h"

namespace {

// One cylinder's globals and its index (edge detectors i, timers 2i clamp and 2i+1 loose).
struct Cylinder {
  // PLC_CYLINDER fills these fields by position. They all have the same type, so a changed order
  // here or there still compiles but swaps signals.
  TableSignal clamp_switch, state, clamp_out, loose_out, clamp_sensor, loose_sensor, clamp_done, loose_done;
};
// The prefix is pasted into each global's name: HIGHTF gives G_BHIGHTF_CYLINDERCLAMP, but
// G_BHIGHTFCYLINDERSTATE without the second underscore.
#define PLC_CYLINDER(S)                                                                              \
  Cylinder {                                                                                         \
    TABLE_SIGNAL(G_B##S##_CYLINDERCLAMP), TABLE_SIGNAL(G_B##S##CYLINDERSTATE),                       \
        TABLE_SIGNAL(G_BO##S##_CLAMP), TABLE_SIGNAL(G_BO##S##_LOOSE), TABLE_SIGNAL(G_B##S##_CLAMPINPLACE), \
        TABLE_SIGNAL(G_B##S##_LOOSEINPLACE), TABLE_SIGNAL(G_B##S##_CLAMPDONE), TABLE_SIGNAL(G_B##S##_LOOSEDONE) \
  }

}  // namespace

void FB_SWITCHCYLINDER_init__(FB_SWITCHCYLINDER* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  for (R_TRIG& e : data__->R_TRRIGER_CYLINDER) R_TRIG_init__(&e, retain);
  for (F_TRIG& e : data__->F_TRRIGER_CYLINDER) F_TRIG_init__(&e, retain);
  for (TON& t : data__->TON_DELAY) TON_init__(&t, retain);
  PLC_BIND_GLOBAL(G_BOTABLEMODEMANUAL, retain);
  PLC_BIND_GLOBAL(G_BCYLINDERLOOSE_USEDELAY, retain);
  PLC_BIND_GLOBAL(G_BCYLINDERCLAMP_USEDELAY, retain);
  PLC_BIND_GLOBAL(G_TCYLINDER_CLAMPDELAY, retain);
  PLC_BIND_GLOBAL(G_TCYLINDER_LOOSEDELAY, retain);
// Binds the same eight globals that PLC_CYLINDER reads for one cylinder, so the two lists have to
// be kept in step.
#define BIND_CYLINDER(S)                            \
  PLC_BIND_GLOBAL(G_B##S##_CYLINDERCLAMP, retain); \
  PLC_BIND_GLOBAL(G_B##S##CYLINDERSTATE, retain);  \
  PLC_BIND_GLOBAL(G_BO##S##_CLAMP, retain);        \
  PLC_BIND_GLOBAL(G_BO##S##_LOOSE, retain);        \
  PLC_BIND_GLOBAL(G_B##S##_CLAMPINPLACE, retain);  \
  PLC_BIND_GLOBAL(G_B##S##_LOOSEINPLACE, retain);  \
  PLC_BIND_GLOBAL(G_B##S##_CLAMPDONE, retain);     \
  PLC_BIND_GLOBAL(G_B##S##_LOOSEDONE, retain);
  BIND_CYLINDER(HIGHTF)
  BIND_CYLINDER(LOWF)
  BIND_CYLINDER(HIGHTR)
  BIND_CYLINDER(LOWR)
#undef BIND_CYLINDER
}

void FB_SWITCHCYLINDER_body__(FB_SWITCHCYLINDER* data__) {
  if (!plc_block_runs(data__)) return;
  // The order fixes which detectors and timers belong to which cylinder. HIGHTR, for example, has
  // index 2 and so uses timers 4 and 5; reordering would hand it another cylinder's stored timer
  // state.
  const Cylinder cylinders[4] = {PLC_CYLINDER(HIGHTF), PLC_CYLINDER(LOWF), PLC_CYLINDER(HIGHTR), PLC_CYLINDER(LOWR)};

  // Outside manual mode the switches are not looked at and the state flags belong to whoever else
  // writes them.
  if (PLC_GLOBAL(G_BOTABLEMODEMANUAL)) {
    for (int i = 0; i < 4; ++i) {
      const bool on = cylinders[i].clamp_switch.get();
      // Edges are used and not the level, so a switch that rests in one position does not
      // overwrite a state set from elsewhere on each scan.
      if (plc_rtrig(data__->R_TRRIGER_CYLINDER[i], on)) cylinders[i].state.set(true);
      if (plc_ftrig(data__->F_TRRIGER_CYLINDER[i], on)) cylinders[i].state.set(false);
    }
  }

  const bool loose_by_delay = PLC_GLOBAL(G_BCYLINDERLOOSE_USEDELAY) != 0;
  const bool clamp_by_delay = PLC_GLOBAL(G_BCYLINDERCLAMP_USEDELAY) != 0;
  const TIME loose_delay = PLC_GLOBAL(G_TCYLINDER_LOOSEDELAY);
  const TIME clamp_delay = PLC_GLOBAL(G_TCYLINDER_CLAMPDELAY);
  for (int i = 0; i < 4; ++i) {
    const Cylinder& c = cylinders[i];
    TON& clamp_timer = data__->TON_DELAY[2 * i];
    TON& loose_timer = data__->TON_DELAY[2 * i + 1];
    // The two outputs are written as opposites in either branch, so clamp and loose are not both
    // on after a scan. The done flag and timer of the other direction are cleared as well, so a
    // reversal starts with its full delay.
    if (c.state.get()) {
      c.clamp_out.set(true);
      c.loose_out.set(false);
      c.loose_done.set(false);
      plc_ton_reset(loose_timer);
      // With the delay option, done comes once the flag has stayed TRUE for clamp_delay, and the
      // sensor is ignored. Without it, done follows the sensor directly and can drop again if the
      // sensor does.
      c.clamp_done.set(clamp_by_delay ? table_ton(clamp_timer, clamp_delay) : c.clamp_sensor.get());
    } else {
      c.clamp_out.set(false);
      c.loose_out.set(true);
      c.clamp_done.set(false);
      plc_ton_reset(clamp_timer);
      c.loose_done.set(loose_by_delay ? table_ton(loose_timer, loose_delay) : c.loose_sensor.get());
    }
  }
}

// Binds the globals of every table type handled by the body, because the type is only read when
// the body runs.
void FB_SWITCHFIRSTBOOT_init__(FB_SWITCHFIRSTBOOT* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  PLC_BIND_GLOBAL(G_TABLE_MODLE, retain);
  PLC_BIND_GLOBAL(G_ALARM, retain);
  PLC_BIND_GLOBAL(G_BTABLEF_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BTABLER_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BTABLEUPINPLACE, retain);
  PLC_BIND_GLOBAL(G_BTABLEDOWNINPLACE, retain);
  PLC_BIND_GLOBAL(G_BUPTABLE_CHECK, retain);
  PLC_BIND_GLOBAL(G_BDOWNTABLE_CHECK, retain);
  PLC_BIND_GLOBAL(G_TABLESINGLECYLINDERENABLE, retain);
  PLC_BIND_GLOBAL(G_BOCYLINDER_A, retain);
  PLC_BIND_GLOBAL(G_BOCYLINDER_B, retain);
  PLC_BIND_GLOBAL(G_BOUPCYLINDER_A, retain);
  PLC_BIND_GLOBAL(G_BOUPCYLINDER_B, retain);
  PLC_BIND_GLOBAL(G_BODOWNCYLINDER_A, retain);
  PLC_BIND_GLOBAL(G_BODOWNCYLINDER_B, retain);
  PLC_BIND_GLOBAL(G_BOUPBOLT_A, retain);
  PLC_BIND_GLOBAL(G_BOUPBOLT_B, retain);
  PLC_BIND_GLOBAL(G_BODOWNBOLT_A, retain);
  PLC_BIND_GLOBAL(G_BODOWNBOLT_B, retain);
  PLC_BIND_GLOBAL(G_BSWITCHTSAFEDOORCLOSECTRL, retain);
  PLC_BIND_GLOBAL(G_BHIGHTTABLEF_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BHIGHTTABLER_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BLOWTABLEF_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BLOWTABLER_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BHIGHTFCYLINDERSTATE, retain);
  PLC_BIND_GLOBAL(G_BHIGHTRCYLINDERSTATE, retain);
  PLC_BIND_GLOBAL(G_BLOWFCYLINDERSTATE, retain);
  PLC_BIND_GLOBAL(G_BLOWRCYLINDERSTATE, retain);
}

namespace {

// HE table: front in place holds the pallet with the upper cylinder and bolt, rear with the lower
// ones; the single-cylinder option locks both.
void first_boot_he(FB_SWITCHFIRSTBOOT* data__, bool front, bool rear) {
  // The groups cross the two levels: the upper A outputs go with the lower B outputs. At the front
  // this gives upper A 0 and B 1, lower A 1 and B 0.
  const TableSignal off_at_front[4] = {TABLE_SIGNAL(G_BOUPCYLINDER_A), TABLE_SIGNAL(G_BODOWNCYLINDER_B),
                                 TABLE_SIGNAL(G_BODOWNBOLT_B), TABLE_SIGNAL(G_BOUPBOLT_A)};
  const TableSignal on_at_front[4] = {TABLE_SIGNAL(G_BOUPCYLINDER_B), TABLE_SIGNAL(G_BODOWNCYLINDER_A),
                                 TABLE_SIGNAL(G_BODOWNBOLT_A), TABLE_SIGNAL(G_BOUPBOLT_B)};
  // At the front the first group is FALSE and the second TRUE; at the rear the opposite.
  if (front)
    for (int i = 0; i < 4; ++i) {
      off_at_front[i].set(false);
      on_at_front[i].set(true);
    }
  // Runs after the front case, so with both sensors on the rear pattern is the one that stays.
  if (rear)
    for (int i = 0; i < 4; ++i) {
      off_at_front[i].set(true);
      on_at_front[i].set(false);
    }
  // Must follow the sensor cases because it overrides them: all four A outputs end FALSE and all
  // four B outputs TRUE at either end.
  if (PLC_GLOBAL(G_TABLESINGLECYLINDERENABLE)) {
    for (const TableSignal& s : {TABLE_SIGNAL(G_BOUPCYLINDER_A), TABLE_SIGNAL(G_BODOWNCYLINDER_A),
                                 TABLE_SIGNAL(G_BOUPBOLT_A), TABLE_SIGNAL(G_BODOWNBOLT_A)})
      s.set(false);
    for (const TableSignal& s : {TABLE_SIGNAL(G_BOUPCYLINDER_B), TABLE_SIGNAL(G_BODOWNCYLINDER_B),
                                 TABLE_SIGNAL(G_BOUPBOLT_B), TABLE_SIGNAL(G_BODOWNBOLT_B)})
      s.set(true);
  }
  PLC_WRITE_GLOBAL(G_BSWITCHTSAFEDOORCLOSECTRL, 1);
}

// ME and DE tables: main cylinder by the front sensor, each level's cylinder locked while that level
// is in place with a pallet.
void first_boot_lift(FB_SWITCHFIRSTBOOT* data__, bool front) {
  const bool up = PLC_GLOBAL(G_BTABLEUPINPLACE) != 0, down = PLC_GLOBAL(G_BTABLEDOWNINPLACE) != 0;
  const bool up_pallet = PLC_GLOBAL(G_BUPTABLE_CHECK) != 0, down_pallet = PLC_GLOBAL(G_BDOWNTABLE_CHECK) != 0;
  // The caller has already returned if neither end sensor is on, so no front signal here means the
  // table is at the rear.
  PLC_WRITE_GLOBAL(G_BOCYLINDER_A, static_cast<BOOL>(!front));
  PLC_WRITE_GLOBAL(G_BOCYLINDER_B, static_cast<BOOL>(front));
  // Example: lift up with a pallet on the upper level gives upper A 0 and B 1, while the lower
  // level, not in place, gets A 1 and B 0.
  const bool up_locked = up && up_pallet, down_locked = down && down_pallet;
  PLC_WRITE_GLOBAL(G_BOUPCYLINDER_A, static_cast<BOOL>(!up_locked));
  PLC_WRITE_GLOBAL(G_BOUPCYLINDER_B, static_cast<BOOL>(up_locked));
  PLC_WRITE_GLOBAL(G_BODOWNCYLINDER_A, static_cast<BOOL>(!down_locked));
  PLC_WRITE_GLOBAL(G_BODOWNCYLINDER_B, static_cast<BOOL>(down_locked));
  // Needs the front sensor, one lift end and a pallet on at least one level; in other cases 0 is
  // written.
  PLC_WRITE_GLOBAL(G_BSWITCHTSAFEDOORCLOSECTRL, static_cast<BOOL>(front && (up || down) && (up_pallet || down_pallet)));
}

// Two-motor table: each cylinder holds its table where the other table is at the opposite end.
void first_boot_two_motor(FB_SWITCHFIRSTBOOT* data__) {
  const bool hf = PLC_GLOBAL(G_BHIGHTTABLEF_INPLACE) != 0, hr = PLC_GLOBAL(G_BHIGHTTABLER_INPLACE) != 0;
  const bool lf = PLC_GLOBAL(G_BLOWTABLEF_INPLACE) != 0, lr = PLC_GLOBAL(G_BLOWTABLER_INPLACE) != 0;
  // Writes all four flags at once, so a matching case leaves no flag over from an earlier state.
  const auto set = [data__](bool high_front, bool high_rear, bool low_front, bool low_rear) {
    PLC_WRITE_GLOBAL(G_BHIGHTFCYLINDERSTATE, static_cast<BOOL>(high_front));
    PLC_WRITE_GLOBAL(G_BHIGHTRCYLINDERSTATE, static_cast<BOOL>(high_rear));
    PLC_WRITE_GLOBAL(G_BLOWFCYLINDERSTATE, static_cast<BOOL>(low_front));
    PLC_WRITE_GLOBAL(G_BLOWRCYLINDERSTATE, static_cast<BOOL>(low_rear));
  };
  // High table at the front and low table at the rear clamps high front and low rear. If no case
  // matches, as with both tables at the front, the four flags keep their values.
  if (hf && lr) set(true, false, false, true);
  if (hr && lf) set(false, true, true, false);
  // With both tables at the rear only the low rear cylinder holds, and the door control below
  // becomes 0 because the tables are not at opposite ends.
  if (hr && lr) set(false, false, false, true);
  PLC_WRITE_GLOBAL(G_BSWITCHTSAFEDOORCLOSECTRL, static_cast<BOOL>((hf && lr) || (hr && lf)));
}

}  // namespace

// Picks the routine by table type. A type without a case changes nothing.
void FB_SWITCHFIRSTBOOT_body__(FB_SWITCHFIRSTBOOT* data__) {
  if (!plc_block_runs(data__)) return;
  const INT type = PLC_GLOBAL(G_TABLE_MODLE);
  const bool front = PLC_GLOBAL(G_BTABLEF_INPLACE) != 0, rear = PLC_GLOBAL(G_BTABLER_INPLACE) != 0;
  switch (type) {
    case 0:
    case 1:
    case 2:
      // Without an end sensor the position is unknown, so the alarm is set and the clamp outputs
      // stay as they were. Type 6 has its own sensors and skips this test.
      if (!front && !rear) {
        plc_set_alarm_slot(data__, TABLE_SLOT_NOT_IN_PLACE, TABLE_ALARM_NOT_IN_PLACE);
        return;
      }
      if (type == 0)
        first_boot_he(data__, front, rear);
      else
        first_boot_lift(data__, front);
      return;
    case 6:
      first_boot_two_motor(data__);
      return;
    default:
      return;
  }
}
