/*
 * Loads a layer's test table into the active cutting record and asks for the power to be
 * recomputed. The table is first copied into the unpacker's own TEMPZEROFOCUSARR, then written
 * slot by slot into CURUSELAYEROBJ; the test focus and the fixed values come last because they
 * override what the slots wrote. The blocks are nested as members, so the outermost init binds the
 * globals of them all and has to run before the first body call.
 */
#include "plc/program/exchange/zero_focus_layer.h"

#include "plc/interface/iec_block.h"
#include "plc/program/exchange/layer_tables.h"
#include "plc/program/exchange/slot_conversion.h"
#include "plc/program/global_refs.h"
#include "plc/program/scan_helpers.h"

namespace {

// The test table, slot order; slot 8 and slots 16 to 499 are not read.
#define TEST_SLOT(n, field) PLC_FIELD_SLOT(n, ST_TECHDATAH, field)
// Slots 7 and 15 are listed twice because one number sets two fields: the cutting and piercing
// gas, and the start and end zoom position.
const PlcFieldSlot kTestSlots[] = {
    TEST_SLOT(0, DIRECUT_CUTTING.FCUTTING_SPEED),
    TEST_SLOT(1, DIRECUT_CUTTING.FCUTTING_HEIGHT),
    TEST_SLOT(2, DIRECUT_CUTTING.FCUTTING_GAS_PRESSURE),
    TEST_SLOT(3, DIRECUT_CUTTING.NCUTTING_POWER),
    TEST_SLOT(4, DIRECUT_CUTTING.NCUTTING_FREQUENCY),
    TEST_SLOT(5, DIRECUT_CUTTING.NCUTTING_DUTY),
    TEST_SLOT(6, DIRECUT_CUTTING.FCUTTING_FOCUS),
    TEST_SLOT(7, DIRECUT_CUTTING.NCUTTING_GAS),
    TEST_SLOT(7, MULTIL_PIERCING_CUTTING[0].PIERCING_GAS),
    TEST_SLOT(9, MULTIL_PIERCING_CUTTING[0].PIERCING_RETENTION_TIME),
    TEST_SLOT(10, MULTIL_PIERCING_CUTTING[0].PIERCING_HEIGHT),
    TEST_SLOT(11, MULTIL_PIERCING_CUTTING[0].PIERCING_GAS_PRESSURE),
    TEST_SLOT(12, MULTIL_PIERCING_CUTTING[0].PIERCING_POWER),
    TEST_SLOT(13, MULTIL_PIERCING_CUTTING[0].PIERCING_FREQUENCY),
    TEST_SLOT(14, MULTIL_PIERCING_CUTTING[0].PIERCING_DUTY),
    TEST_SLOT(15, MULTIL_PIERCING_CUTTING[0].FSTART_ZOOM_POSITION),
    TEST_SLOT(15, MULTIL_PIERCING_CUTTING[0].FEND_ZOOM_POSITION),
};
#undef TEST_SLOT
// Has to stay the slot of PIERCING_RETENTION_TIME in the list above, since the unpacker reads it
// again to decide on piercing.
constexpr int kRetentionSlot = 9;
constexpr INT kFocusTestLayer = 1;        // the layer that takes the test focus
constexpr INT kLastPiercingTestLayer = 7;  // stage 1 pierces only on layers up to this one

// The test table of a layer: 8 the first, 1 the second, 2 the third; none for another layer.
const __ARRAY_OF_LREAL_500* test_table(const HLAYERARR& tables, INT layer) {
  switch (layer) {
    case 8:
      return &tables.HLAYER1;
    case 2:
      return &tables.HLAYER3;
    case 1:
      return &tables.HLAYER2;
    default:
      return nullptr;
  }
}

}  // namespace

void FB_GETCURZEROFOCUSCALPARS_init__(FB_GETCURZEROFOCUSCALPARS* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->TEMPZEROFOCUSARR, __ARRAY_OF_LREAL_500{}, retain);
  PLC_BIND_GLOBAL(G_BZEROFOCUSTESTNOFAXIS, retain);
  PLC_BIND_GLOBAL(G_NTOOLNUM, retain);
  PLC_BIND_GLOBAL(CURUSELAYEROBJ, retain);
  PLC_BIND_GLOBAL(G_DFOCUSPOSFORZEROFTEST, retain);
}

void FB_GETCURZEROFOCUSCALPARS_body__(FB_GETCURZEROFOCUSCALPARS* data__) {
  if (!plc_block_runs(data__)) return;
  // The writes below go through a plain reference that checks no flags, so this one check has to
  // cover them all and come before the first.
  if (!plc_ref_writable(data__->CURUSELAYEROBJ, __GET_GLOBALFLAGS_CURUSELAYEROBJ())) return;
  const LREAL* t = data__->TEMPZEROFOCUSARR.value.table;
  ST_TECHDATAH& layer = *data__->CURUSELAYEROBJ.value;
  plc_apply_field_slots(reinterpret_cast<uint8_t*>(&layer), t, kTestSlots);
  const INT n = PLC_GLOBAL(G_NTOOLNUM);
  const bool no_focus_axis = PLC_GLOBAL(G_BZEROFOCUSTESTNOFAXIS) != 0;
  if (n == kFocusTestLayer) {
    // The test focus: on the focus axis, or without one as the cutting height.
    const LREAL focus = PLC_GLOBAL(G_DFOCUSPOSFORZEROFTEST);
    (no_focus_axis ? layer.DIRECUT_CUTTING.FCUTTING_HEIGHT : layer.DIRECUT_CUTTING.FCUTTING_FOCUS) = focus;
  }
  ST_MULTIL_PERFORM_CUTTINGH& stage1 = layer.MULTIL_PIERCING_CUTTING[0];
  stage1.STOPLIGHT_BLOWGASTIME = 0;
  stage1.PIERCING_TYPE = 0;
  // Judged on the converted number, the same one that is stored as the retention time: 1.4 becomes
  // 1 and leaves the stage off, 1.5 becomes 2 and pierces.
  stage1.BPIERENABLE = !no_focus_axis && n <= kLastPiercingTestLayer && plc_slot_to<DINT>(t[kRetentionSlot]) > 1;
  for (int j = 1; j < PLC_STAGES; ++j) layer.MULTIL_PIERCING_CUTTING[j].BPIERENABLE = 0;
  layer.DIRECUT_CUTTING.BNOINDUCTIVEPIERENABLE = 0;
}

void FB_ZEROFOCUSARRTOLAYEROBJ_init__(FB_ZEROFOCUSARRTOLAYEROBJ* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_GETCURZEROFOCUSCALPARS_init__(&data__->GETCURZEROFOCUSCALPARS, retain);
  // Starting from 0 makes a first run with any other layer number count as a change and load at
  // once.
  plc_init_member(data__->NPRECURUSETOOLNUMFORZEROFTEST, 0, retain);
  R_TRIG_init__(&data__->RTTOOLCHANGEFORZEROFTEST, retain);
  R_TRIG_init__(&data__->RTBTOOLCHANGECHANGEPOWERFORZEROFTEST, retain);
  FB_POWECHANGE_init__(&data__->POWERCHANGE, retain);
  PLC_BIND_GLOBAL(G_BSAVEFLAGFORZEROFTEST, retain);
  PLC_BIND_GLOBAL(ZEROFOCUSARROBJ, retain);
  PLC_BIND_GLOBAL(G_NTOOLNUM, retain);
  PLC_BIND_GLOBAL(G_BTOOLCHANGECHANGEPOWER, retain);
  PLC_BIND_GLOBAL(G_BOLASERENABLE, retain);
}

void FB_ZEROFOCUSARRTOLAYEROBJ_body__(FB_ZEROFOCUSARRTOLAYEROBJ* data__) {
  // While the block does not run, the stored layer number stands still, so a change made meanwhile
  // loads on the next run.
  if (!plc_block_runs(data__)) return;
  const INT layer = PLC_GLOBAL(G_NTOOLNUM);
  // Every scan whose layer number differs from the previous scan's loads, also the second of two
  // changes in a row, which the edge of the change would miss.
  const bool changed = layer != data__->NPRECURUSETOOLNUMFORZEROFTEST.value;
  plc_rtrig(data__->RTTOOLCHANGEFORZEROFTEST, changed);
  if (changed || PLC_GLOBAL(G_BSAVEFLAGFORZEROFTEST)) {
    // Without a table the active record keeps the previous layer's values, yet the load request is
    // still cleared, or it would come back on each scan.
    if (const __ARRAY_OF_LREAL_500* table = test_table(*data__->ZEROFOCUSARROBJ.value, layer)) {
      plc_set_member(data__->GETCURZEROFOCUSCALPARS.TEMPZEROFOCUSARR, *table);
      FB_GETCURZEROFOCUSCALPARS_body__(&data__->GETCURZEROFOCUSCALPARS);
    }
    PLC_WRITE_GLOBAL(G_BSAVEFLAGFORZEROFTEST, BOOL{0});
    PLC_WRITE_GLOBAL(G_BTOOLCHANGECHANGEPOWER, BOOL{1});  // after a load request as well
  }
  // Stored on each run, so a change counts once: without load requests, layers 0, 1, 2, 2 over the
  // first four runs load in the second and third only.
  plc_set_member(data__->NPRECURUSETOOLNUMFORZEROFTEST, layer);
  // Called outside the condition above, so that a request raised while the laser was on is still
  // served in a later scan.
  plc_serve_power_request(data__->RTBTOOLCHANGECHANGEPOWERFORZEROFTEST, data__->POWERCHANGE,
                          data__->G_BTOOLCHANGECHANGEPOWER, data__->G_BOLASERENABLE);
}

void FB_ZEROFOCUSCAL_init__(FB_ZEROFOCUSCAL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_ZEROFOCUSARRTOLAYEROBJ_init__(&data__->ZEROFOCUSARRTOLAYEROBJ, retain);
}

void FB_ZEROFOCUSCAL_body__(FB_ZEROFOCUSCAL* data__) {
  if (!plc_block_runs(data__)) return;
  FB_ZEROFOCUSARRTOLAYEROBJ_body__(&data__->ZEROFOCUSARRTOLAYEROBJ);
}
