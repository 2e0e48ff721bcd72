/*
 * Turns the active layer's flat table of LREAL slots into a typed record, driven by constant rows
 * that each name a slot, a destination and a conversion. The loader block compares the layer
 * number with that of its previous run, copies the chosen table into the unpacker's TEMPLAYER and
 * calls the unpacker directly. The unpacker fills the record and the globals, then hands part of
 * the record on to the standard record of the same layer, so that hand-over has to come last. Both
 * blocks read G_NTOOLNUM through references of their own. A layer change also raises a power
 * request, which every run of the loader offers to the power block.
 */
#include "plc/program/exchange/high_power_layer.h"

#include "plc/interface/iec_block.h"
#include "plc/program/exchange/layer_tables.h"
#include "plc/program/exchange/slot_conversion.h"
#include "plc/program/global_refs.h"
#include "plc/program/scan_helpers.h"

namespace {

using Unpacker = FB_GETCURUSELAYER;

// The conversion comes from the declared type of the field, so changing a field's type in
// ST_TECHDATAH changes how its slot is rounded or cut without an edit to the row.
#define LAYER_SLOT(n, field) PLC_FIELD_SLOT(n, ST_TECHDATAH, field)
// The offset here is that of the reference inside the unpacker, not of the global. The name must
// therefore be a member of the unpacker and have a global flags function.
#define GLOBAL_SLOT(n, name) PLC_REF_SLOT(n, Unpacker, name)
// clang-format off
// Steps 1, 5 and 7 of the unpacking: single slots into the record.
const PlcFieldSlot kCuttingSlots[] = {
    LAYER_SLOT(1, DIRECUT_CUTTING.FCUTTING_HEIGHT), LAYER_SLOT(2, DIRECUT_CUTTING.FCUTTING_SPEED),
    LAYER_SLOT(3, DIRECUT_CUTTING.NCUTTING_POWER), LAYER_SLOT(4, DIRECUT_CUTTING.NCUTTING_FREQUENCY),
    LAYER_SLOT(5, DIRECUT_CUTTING.NCUTTING_DUTY), LAYER_SLOT(6, DIRECUT_CUTTING.FCUTTING_GAS_PRESSURE),
    LAYER_SLOT(7, DIRECUT_CUTTING.NCUTTING_GAS), LAYER_SLOT(8, DIRECUT_CUTTING.FCUTTING_FOCUS),
    LAYER_SLOT(9, DIRECUT_CUTTING.FCUTTING_SPOTSIZE), LAYER_SLOT(10, DIRECUT_CUTTING.NCUTTING_PRECUTDELAY),
    LAYER_SLOT(11, DIRECUT_CUTTING.NCOOLTIME), LAYER_SLOT(12, DIRECUT_CUTTING.NSLOWSTARTCUTENABLE),
    LAYER_SLOT(13, DIRECUT_CUTTING.DSLOWSTARTCUTDIS), LAYER_SLOT(14, DIRECUT_CUTTING.DSPEEDRATIO),
    LAYER_SLOT(15, POWERCTL.BOPENDUTYCTL), LAYER_SLOT(16, POWERCTL.BOPENFRECTL),
    LAYER_SLOT(17, POWERCTL.BOPENPOWERCTL), LAYER_SLOT(18, DIRECUT_CUTTING.FCUTTINGTYPE),
};
// Slots 330 and 344 have no row here because they feed globals only. Slots 335, 340 and 349 stand
// in both lists: the record and the global each convert the same table value to their own type.
const PlcFieldSlot kLeadAndSlagSlots[] = {
    LAYER_SLOT(331, DIRECUT_CUTTING.BNOINDUCTIVEPIERENABLE), LAYER_SLOT(332, DIRECUT_CUTTING.FPUNCTUREHEIGH),
    LAYER_SLOT(333, DIRECUT_CUTTING.FPUNCTURETIME), LAYER_SLOT(334, DIRECUT_CUTTING.FPUNCTUREFOCUS),
    LAYER_SLOT(335, DIRECUT_CUTTING.FLEADCUTTING_SPEED), LAYER_SLOT(336, DIRECUT_CUTTING.NLEADCUTTING_DUTY),
    LAYER_SLOT(337, DIRECUT_CUTTING.FLEADCUTTING_FREQUENCY), LAYER_SLOT(338, DIRECUT_CUTTING.FLEAD_HEIGHT),
    LAYER_SLOT(339, DIRECUT_CUTTING.FLEAD_STABLEDIS), LAYER_SLOT(340, DIRECUT_CUTTING.FLEADCIRCLESPEED),
    LAYER_SLOT(341, DIRECUT_CUTTING.FLEADZOOM), LAYER_SLOT(342, DIRECUT_CUTTING.FLEADZOOMSTARTDIS),
    LAYER_SLOT(343, DIRECUT_CUTTING.BLEADPROCESSENABLE), LAYER_SLOT(345, DIRECUT_CUTTING.BLEADSLOWDOWNENABLE),
    LAYER_SLOT(346, DIRECUT_CUTTING.BLEADCIRCLEENABLE), LAYER_SLOT(347, DIRECUT_CUTTING.BLEADZOOMENABLE),
    LAYER_SLOT(348, SLAG.BPIERCINGSLAGENABLE), LAYER_SLOT(349, SLAG.FSLAGCUTTINGSPEED),
    LAYER_SLOT(350, SLAG.FSLAGHEIGHT), LAYER_SLOT(351, SLAG.NSLAGGAS), LAYER_SLOT(352, SLAG.FSLAGGASPRESSUER),
    LAYER_SLOT(353, SLAG.NSLAGPOWER), LAYER_SLOT(354, SLAG.NSLAGFREQUENCY), LAYER_SLOT(355, SLAG.NSLAGDUTY),
    LAYER_SLOT(356, SLAG.NSLAGFOCUS), LAYER_SLOT(357, SLAG.NSLAGSPOTSIZE), LAYER_SLOT(358, SLAG.NSLAGRADIUS),
    LAYER_SLOT(359, SLAG.NSLAGCYLINDERNUMBER),
};
// These three slots lie in the gap that the end-cut globals leave between 443 and 447. They go to
// the record, and the write-back does not pass them on.
const PlcFieldSlot kPunctureSlots[] = {
    LAYER_SLOT(444, DIRECUT_CUTTING.FPUNCTUREPOWER), LAYER_SLOT(445, DIRECUT_CUTTING.FPUNCTUREDUTY),
    LAYER_SLOT(446, DIRECUT_CUTTING.FPUNCTUREFREQUENCY),
};
// Single slots into process globals (slot 440 also feeds G_FOENDCUTSPEED, scaled).
const PlcRefSlot kLeadAndSlagGlobals[] = {
    GLOBAL_SLOT(330, G_DVIBRATIONCONTROL), GLOBAL_SLOT(335, G_FOLEADLINESPEED), GLOBAL_SLOT(340, G_FOLEADCIRSPEED),
    GLOBAL_SLOT(344, G_DOPENZCSVS), GLOBAL_SLOT(349, G_FOSLAGSPEED),
};
// Covers 432 to 449 without 444 to 446, which belong to the record.
const PlcRefSlot kEndCutGlobals[] = {
    GLOBAL_SLOT(432, G_DPERFECTKRTYPE), GLOBAL_SLOT(433, G_DPERFECTENDCUTDIS), GLOBAL_SLOT(434, G_DTOOLCOMPEN),
    GLOBAL_SLOT(435, G_NPREFECTENDCUTFREQUENCY), GLOBAL_SLOT(436, G_DPREFECTENDCUTDUTY),
    GLOBAL_SLOT(437, G_DPREFECTENDCUTOFFDIS), GLOBAL_SLOT(438, G_BPREFECTENDCUTOPEN),
    GLOBAL_SLOT(439, G_BPREFECTENDCUTCONTROLOPEN), GLOBAL_SLOT(440, G_DPREFECTENDCUTVEL),
    GLOBAL_SLOT(441, G_FMICROCONNECTDIS), GLOBAL_SLOT(442, G_DNOTRACEMICROENABLE),
    GLOBAL_SLOT(443, G_NNOTRACEMICRODUTY), GLOBAL_SLOT(447, G_BCUTHEADCOOLENABLE),
    GLOBAL_SLOT(448, G_FCUTHEADCOOLCLOSETIME), GLOBAL_SLOT(449, G_FENDCUT_GAS_PRESSURE),
};
// clang-format on
#undef LAYER_SLOT
#undef GLOBAL_SLOT
constexpr int kEndCutVelocitySlot = 440;

// Piercing stage j from slots 20 + 30 j + m.
#define STAGE_SLOT(m, field) PLC_FIELD_SLOT(m, ST_MULTIL_PERFORM_CUTTINGH, field)
// Both the slots and the offsets are relative to one stage, so the same rows serve each stage. For
// j = 2 the base is 20 + 60 = 80, and PIERCING_POWER (m = 7) comes from slot 87.
const PlcFieldSlot kStageSlots[] = {
    STAGE_SLOT(0, BPIERENABLE),           STAGE_SLOT(1, PIERCING_TYPE),
    STAGE_SLOT(2, PIERCING_TIME),         STAGE_SLOT(3, PIERCING_HEIGHT),
    STAGE_SLOT(4, PIERCING_GAS),          STAGE_SLOT(5, PIERCING_GAS_PRESSURE),
    STAGE_SLOT(6, SIDE_GAS_PRESSURE),     STAGE_SLOT(7, PIERCING_POWER),
    STAGE_SLOT(8, PIERCING_FREQUENCY),    STAGE_SLOT(9, PIERCING_FREQUENCYSTART),
    STAGE_SLOT(10, PIERCING_FREQUENCYEND), STAGE_SLOT(11, PIERCING_DUTY),
    STAGE_SLOT(12, PIERCING_DUTYSTART),   STAGE_SLOT(13, PIERCING_DUTYEND),
    STAGE_SLOT(14, PIERCING_RETENTION_TIME), STAGE_SLOT(15, STOPLIGHT_BLOWGASTIME),
    STAGE_SLOT(16, BLOW_GAS),             STAGE_SLOT(17, BLOW_GASPRESSURE),
    STAGE_SLOT(18, FSTART_ZOOM_POSITION), STAGE_SLOT(19, FEND_ZOOM_POSITION),
    STAGE_SLOT(20, SPOT_SIZE),
};
#undef STAGE_SLOT
// A stage reads 21 of its 30 slots. Six stages fit below the curve coefficients: stage 5 starts at
// 170 and ends its reads at 190, while a stage 6 would start at 200 and take coefficients for
// piercing values.
constexpr int kStagesAt = 20, kStageSlotsApart = 30;

// Bevel set b from slots 360 + 12 b + m.
#define BEVEL_SLOT(m, field) PLC_FIELD_SLOT(m, ST_BEVELCUTTINGH, field)
// The slots of a set leave no gap: for b = 2 the base is 384, and DCUTTINGSPEED_B (m = 5) comes
// from slot 389.
const PlcFieldSlot kBevelSlots[] = {
    BEVEL_SLOT(0, BOPENBEVELTECHNOLOGY), BEVEL_SLOT(1, DCUTTINGFOCUS_B),
    BEVEL_SLOT(2, DCUTTINGGASPRESSURE_B), BEVEL_SLOT(3, DCUTTINGBEVELANGLE_B),
    BEVEL_SLOT(4, DCUTTINGHEIGHT_B),     BEVEL_SLOT(5, DCUTTINGSPEED_B),
    BEVEL_SLOT(6, DCUTTINGSPOTSIZE_B),   BEVEL_SLOT(7, NCUTTINGCLOSELASEROPENGASTIME_B),
    BEVEL_SLOT(8, NCUTTINGDUTY_B),       BEVEL_SLOT(9, NCUTTINGFREQUENCY_B),
    BEVEL_SLOT(10, NCUTTINGPOWER_B),     BEVEL_SLOT(11, STRCUTTINGGASTYPE_B),
};
#undef BEVEL_SLOT
// Six sets of 12 slots fill 360 to 431, right up to the first end-cut slot 432, so a further set
// would read end-cut values.
constexpr int kBevelsAt = 360, kBevelSlotsApart = 12, kBevelSets = 6;

// Curve coefficients of segment s from slots 200 + 12 s + m; breakpoints p from 272 + 6 p + m.
LREAL (ST_POWER_CONTROL::*const kCoefficients[])[PLC_CURVE_SEGMENTS] = {
    &ST_POWER_CONTROL::DDUTYA,  &ST_POWER_CONTROL::DDUTYB,  &ST_POWER_CONTROL::DDUTYC,  &ST_POWER_CONTROL::DDUTYD,
    &ST_POWER_CONTROL::DPOWERA, &ST_POWER_CONTROL::DPOWERB, &ST_POWER_CONTROL::DPOWERC, &ST_POWER_CONTROL::DPOWERD,
    &ST_POWER_CONTROL::DFREA,   &ST_POWER_CONTROL::DFREB,   &ST_POWER_CONTROL::DFREC,   &ST_POWER_CONTROL::DFRED,
};
// The position in the pointer list is m, so reordering the list moves values between curves.
// Segment 1 of DPOWERA (m = 4) is slot 200 + 12 + 4 = 216. Six segments end at 271, just before
// the breakpoints.
constexpr int kCoefficientsAt = 200;
// As with the coefficients, the list order is the slot order: breakpoint 3 of DPOWERXPT (m = 2) is
// slot 272 + 18 + 2 = 292.
LREAL (ST_POWER_CONTROL::*const kBreakpoints[])[PLC_CURVE_BREAKPOINTS] = {
    &ST_POWER_CONTROL::DDUTYXPT,  &ST_POWER_CONTROL::DDUTYYPT, &ST_POWER_CONTROL::DPOWERXPT,
    &ST_POWER_CONTROL::DPOWERYPT, &ST_POWER_CONTROL::DFREXPT,  &ST_POWER_CONTROL::DFREYPT,
};
constexpr int kBreakpointsAt = 272;

// The cutting fields of the high-power record that the standard record of the layer takes back.
void write_back(ST_DIRECT_CUTTING& to, const ST_DIRECT_CUTTINGH& from) {
  // Fields are passed on by name, one at a time. Those without a line here, such as
  // FCUTTING_SPOTSIZE from slot 9, are unpacked into the high-power record but not handed on.
  to.FCUTTING_HEIGHT = from.FCUTTING_HEIGHT;
  to.FCUTTING_SPEED = from.FCUTTING_SPEED;
  to.NCUTTING_GAS = from.NCUTTING_GAS;
  to.FCUTTING_GAS_PRESSURE = from.FCUTTING_GAS_PRESSURE;
  to.NCUTTING_POWER = from.NCUTTING_POWER;
  to.NCUTTING_FREQUENCY = from.NCUTTING_FREQUENCY;
  to.NCUTTING_DUTY = from.NCUTTING_DUTY;
  to.FCUTTING_FOCUS = from.FCUTTING_FOCUS;
  to.NCUTTING_PRECUTDELAY = from.NCUTTING_PRECUTDELAY;
  to.NCOOLTIME = from.NCOOLTIME;
  to.DSLOWSTARTCUTDIS = from.DSLOWSTARTCUTDIS;
  to.DSPEEDRATIO = from.DSPEEDRATIO;
  to.NSLOWSTARTCUTENABLE = from.NSLOWSTARTCUTENABLE;
}

}  // namespace

// Has to run before the first body call, which dereferences CURUSELAYEROBJ and G_TECHDATA without
// testing them.
void FB_GETCURUSELAYER_init__(FB_GETCURUSELAYER* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->TEMPLAYER, __ARRAY_OF_LREAL_500{}, retain);
  plc_init_member(data__->J, 0, retain);
  plc_init_member(data__->K, 0, retain);
  plc_init_member(data__->I, 0, retain);
  plc_init_member(data__->G, 0, retain);
  PLC_BIND_GLOBAL(G_TECHDATA, retain);
#define BIND(T, name) PLC_BIND_GLOBAL(name, retain);
  // The same list declares the reference members in the struct, so a global added to it is
  // declared and bound together. It also changes the block size that the header asserts.
  FB_GETCURUSELAYER_REFS_GLOBALS(BIND)
#undef BIND
  PLC_BIND_GLOBAL(CURUSELAYEROBJ, retain);
  PLC_BIND_GLOBAL(M, retain);
}

// Works through the table in one pass and keeps nothing for the next run except the table and the
// indices. When the record is not writable its fields stay as they are, but the globals still take
// their table values, each under its own flags.
void FB_GETCURUSELAYER_body__(FB_GETCURUSELAYER* data__) {
  if (!plc_block_runs(data__)) return;
  const LREAL* t = data__->TEMPLAYER.value.table;
  ST_TECHDATAH& layer = *data__->CURUSELAYEROBJ.value;
  // Asked once and reused for all record steps of this run, whereas each global row fetches its
  // flags at its own write.
  const bool record = plc_ref_writable(data__->CURUSELAYEROBJ, __GET_GLOBALFLAGS_CURUSELAYEROBJ());
  uint8_t* const at = reinterpret_cast<uint8_t*>(&layer);
  if (record) {
    plc_apply_field_slots(at, t, kCuttingSlots);
    // The table pointer and the record pointer advance together, one stage at a time, to match the
    // relative rows.
    for (int j = 0; j < PLC_STAGES; ++j)
      plc_apply_field_slots(reinterpret_cast<uint8_t*>(&layer.MULTIL_PIERCING_CUTTING[j]),
                            t + kStagesAt + kStageSlotsApart * j, kStageSlots);
    for (int s = 0; s < PLC_CURVE_SEGMENTS; ++s)
      for (size_t m = 0; m < sizeof kCoefficients / sizeof kCoefficients[0]; ++m)
        (layer.POWERCTL.*kCoefficients[m])[s] = t[kCoefficientsAt + 12 * s + m];
    for (int p = 0; p < PLC_CURVE_BREAKPOINTS; ++p)
      for (size_t m = 0; m < sizeof kBreakpoints / sizeof kBreakpoints[0]; ++m)
        (layer.POWERCTL.*kBreakpoints[m])[p] = t[kBreakpointsAt + 6 * p + m];
    plc_apply_field_slots(at, t, kLeadAndSlagSlots);
  }
  // The loops above count with locals, so the block's index members are set to the final counts
  // here, also when the record was not written.
  plc_set_member(data__->J, PLC_STAGES);
  plc_set_member(data__->K, PLC_CURVE_SEGMENTS);
  plc_set_member(data__->I, PLC_CURVE_BREAKPOINTS);
  for (const PlcRefSlot& r : kLeadAndSlagGlobals) plc_apply_ref_slot(data__, r, t[r.slot]);
  // The slag enable as the record now holds it (slot 348).
  PLC_WRITE_GLOBAL(G_BOPIERCINGSLAGENABLE, layer.SLAG.BPIERCINGSLAGENABLE);
  if (record)
    for (int b = 0; b < kBevelSets; ++b)
      plc_apply_field_slots(reinterpret_cast<uint8_t*>(&layer.MULTIL_BEVEL_CUTTING[b]),
                            t + kBevelsAt + kBevelSlotsApart * b, kBevelSlots);
  plc_set_member(data__->G, kBevelSets);
  for (const PlcRefSlot& r : kEndCutGlobals) plc_apply_ref_slot(data__, r, t[r.slot]);
  // A slot value of 6.0 gives 6 / 60 * 1000 = 100.0 here, while the row for slot 440 has stored
  // the plain 6.0 in G_DPREFECTENDCUTVEL.
  PLC_WRITE_GLOBAL(G_FOENDCUTSPEED, t[kEndCutVelocitySlot] / 60.0 * 1000.0);
  if (record) plc_apply_field_slots(at, t, kPunctureSlots);

  // The write-back into the layer's standard record; the caller runs the unpacker only for layers 1
  // to 9, and a number outside them writes nothing.
  ST_TECHDATA* standard = plc_layer_record(*data__->G_TECHDATA.value, PLC_GLOBAL(G_NTOOLNUM));
  // The null test comes first because the layer number may have no standard record.
  if (standard != nullptr && plc_ref_writable(data__->G_TECHDATA, __GET_GLOBALFLAGS_G_TECHDATA())) {
    // Reads the record and not the table, so the values are already converted, and a record that
    // was held back passes on what it holds.
    write_back(standard->DIRECUT_CUTTING, layer.DIRECUT_CUTTING);
    plc_copy_curves(standard->POWER_DATA, layer.POWERCTL);
  }
}

void FB_HLAYERARRTOLAYEROBJ_init__(FB_HLAYERARRTOLAYEROBJ* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_GETCURUSELAYER_init__(&data__->GETCURUSELAYER, retain);
  // Starting from 0 makes the first run with a layer from 1 to 9 count as a change, so its table
  // is loaded without a save request.
  plc_init_member(data__->NPRECURUSETOOLNUM, 0, retain);
  R_TRIG_init__(&data__->RTTOOLCHANGE, retain);
  plc_init_member(data__->BSAVEFLAG, 0, retain);
  FB_POWECHANGE_init__(&data__->FBLASERPOWERADVANCE1, retain);
  R_TRIG_init__(&data__->RTBTOOLCHANGECHANGEPOWER, retain);
  PLC_BIND_GLOBAL(G_BTOOLCHANGECHANGEPOWER, retain);
  PLC_BIND_GLOBAL(G_NTOOLNUM, retain);
  PLC_BIND_GLOBAL(HLAYERARROBJ, retain);
  PLC_BIND_GLOBAL(G_BOLASERENABLE, retain);
}

// Compares, reloads if needed, remembers the number, then offers the power request.
void FB_HLAYERARRTOLAYEROBJ_body__(FB_HLAYERARRTOLAYEROBJ* data__) {
  if (!plc_block_runs(data__)) return;
  // Read once, so the comparison, the choice of table and the remembered number agree within the
  // run.
  const INT layer = PLC_GLOBAL(G_NTOOLNUM);
  // Every scan whose layer number differs from the previous scan's reloads, also the second of two
  // changes in a row, which the edge of the change would miss.
  const bool changed = layer != data__->NPRECURUSETOOLNUM.value;
  plc_rtrig(data__->RTTOOLCHANGE, changed);
  if (changed || data__->BSAVEFLAG.value) {
    // A number outside 1 to 9 has no table, so nothing is unpacked and the record keeps the layer
    // loaded before. Going from 3 to 0 leaves layer 3 in place, yet still clears the save request
    // and raises the power request.
    if (const __ARRAY_OF_LREAL_500* table = plc_layer_table(*data__->HLAYERARROBJ.value, layer)) {
      // The unpacker reads only its own copy, so this has to precede the call.
      plc_set_member(data__->GETCURUSELAYER.TEMPLAYER, *table);
      FB_GETCURUSELAYER_body__(&data__->GETCURUSELAYER);
    }
    plc_set_member(data__->BSAVEFLAG, 0);
    // A save request alone reloads the table without asking for the power recomputation.
    if (changed) PLC_WRITE_GLOBAL(G_BTOOLCHANGECHANGEPOWER, BOOL{1});
  }
  // Stored on every run, after the comparison. Stored earlier, it would make each change look like
  // no change.
  plc_set_member(data__->NPRECURUSETOOLNUM, layer);
  // Called outside the reload branch so that a request raised while the laser output was on can
  // still be served in a later scan, when no layer change occurs.
  plc_serve_power_request(data__->RTBTOOLCHANGECHANGEPOWER, data__->FBLASERPOWERADVANCE1,
                          data__->G_BTOOLCHANGECHANGEPOWER, data__->G_BOLASERENABLE);
}
