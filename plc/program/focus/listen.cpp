// The focus container FB_FAXISLISTEN, the device dispatcher FB_FAXISMOTIONCTRL and the thermal
// focus shift FB_FOCUSSHIFT.
#include "plc/interface/iec_std_functions.h"
#include "plc/program/focus/focus_support.h"

// ---- focus shift ----

void FB_FOCUSSHIFT_init__(FB_FOCUSSHIFT* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NSHIFTAMPADJUST, 1.0, retain);
  plc_init_member(data__->NSHIFTTIMEADJUST, 1.0, retain);
  plc_init_member(data__->FOCUSSHIFTREST, 0, retain);
  plc_init_member(data__->FOCUSSHIFTPAUSE, 0, retain);
  plc_init_member(data__->FOCUSSHIFTDIRECTION, 0, retain);
  plc_init_member(data__->FOCUSSHIFTRESETACK, 0, retain);
  plc_init_member(data__->FOCUSSHIFTPAUSEACK, 0, retain);
  plc_init_member(data__->FOCUSSHIFTLASERENABLE, 0, retain);
  LC_FOCUSSHIFT_init__(&data__->FBFOCUSSHIFT, retain);
  FB_FOCUSSHIFT_REFS(FOCUS_BIND_REF)
}

// Copies the globals into the model's inputs, scans the model, then copies its acknowledgements
// and shift out. Inputs have to be set before the model's body call, or the shift would lag one
// scan behind the laser data.
void FB_FOCUSSHIFT_body__(FB_FOCUSSHIFT* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FOCUSSHIFT& b = *data__;
  // The zero-focus test measures without the shift.
  if (!FG(G_FFOCUSSHIFTENABLE) || FG(G_BISZEROFTESTFLAG)) {
    // Writing 0 matters here: a plain return would leave the last computed shift standing in the
    // global. The model is not scanned meanwhile, so its inputs and acknowledgements keep their
    // last values.
    FSET(G_FFOCUSSHIFTVALUE, 0.0);
    return;
  }
  LC_FOCUSSHIFT& model = b.FBFOCUSSHIFT;
  plc_set_member(b.FOCUSSHIFTLASERENABLE, FG(G_NOUPWMDUTY) != 0);
  plc_set_member(model.LASERENABLE, b.FOCUSSHIFTLASERENABLE.value);
  plc_set_member(model.RESET, b.FOCUSSHIFTREST.value);
  plc_set_member(model.PAUSE, b.FOCUSSHIFTPAUSE.value);
  // Brace initialisation refuses narrowing, so the build breaks if the global is ever given a
  // signed type or one wider than UDINT.
  plc_set_member(model.LASERPOWER, UDINT{FG(G_NPOWER)});
  plc_set_member(model.LASERDUTYCYCLE, LREAL_TO_UDINT(1, nullptr, FG(G_NPWMDUTY)));
  plc_set_member(model.SHIFTPOWER, UDINT{FG(G_NMAXPOWER)});
  plc_set_member(model.SHIFTAMP, FG(G_FSHIFTAMPADJUSTHMI));
  plc_set_member(model.SHIFTTIME, FG(G_FSHIFTTIMEADJUSTHMI));
  LC_FOCUSSHIFT_body__(&model);
  plc_set_member(b.FOCUSSHIFTRESETACK, model.RESETACK.value);
  plc_set_member(b.FOCUSSHIFTPAUSEACK, model.PAUSEACK.value);
  const LREAL shift = model.SHIFTVALUE.value;
  // The direction picks only the sign: a model value of 0.3 is published as 0.3 with
  // FOCUSSHIFTDIRECTION set and as -0.3 with it clear, which is the initial value.
  FSET(G_FFOCUSSHIFTVALUE, b.FOCUSSHIFTDIRECTION.value ? shift : -shift);
}

// ---- dispatcher ----

void FB_FAXISMOTIONCTRL_init__(FB_FAXISMOTIONCTRL* data__, BOOL retain) {
  // Every head's block is initialised whatever type is configured, because the type is read afresh
  // in each scan and may select any of them.
  plc_block_init_en(data__, retain);
  FB_FAXISBM11XCONTROL_init__(&data__->FBFAXISBM11XCTL, retain);
  FB_FAXISBS12K_init__(&data__->FBFAXISBS12KCTL, retain);
  FB_FAXISBM115ECONTROL_init__(&data__->FBFAXISBM115ECTL, retain);
  FB_FAXISBM111ECONTROL_init__(&data__->FBFAXISBM111ECTL, retain);
  FB_FAXISBM114ECONTROL_init__(&data__->FBFAXISBM114ECTL, retain);
  FB_FAXISBS06K_init__(&data__->FBFAXISBS06K, retain);
  FB_FAXISBS04K_init__(&data__->FBFAXISBS04K, retain);
  FB_PRESTERAUTOFOCUSCONTROL_init__(&data__->FBPRESTERFOCUSCONTROL, retain);
  FB_FAXISBS12KE_init__(&data__->FBFAXISBS06KE, retain);
  FB_FAXISMOTIONCTRL_REFS(FOCUS_BIND_REF)
}

// Hands the zoom position and the focus request to the device selected by the type. Only the block
// of that type is scanned; the other heads' blocks stand still.
void FB_FAXISMOTIONCTRL_body__(FB_FAXISMOTIONCTRL* data__) {
  if (!plc_block_runs(data__)) return;
  const INT type = FG(G_NFAXISCONTROLTYPE);
  switch (type) {
    case focus_type::kNone:
      // Without a device nothing would ever answer a request, so done is reported in every scan.
      // The early return also leaves DLASTZOOMPOSITION as it was.
      FSET(G_BFOCUSDONE, true);
      return;
    case focus_type::kServo:
      // Before homing is done neither target nor request is passed on. The request is not cleared
      // here, so one that stays set goes through once the axis is homed.
      if (FG(G_BOFHOMEDONE)) {
        FSET(G_DANALOGPOSITION, FG(G_DZOOMPOSITION));
        FSET(G_BFABSOLUTEENABLE, FG(G_BFOCUSENABLE));
      }
      break;
    case focus_type::kPrester:
    case focus_type::kBS06K:
      // Request and target are written before the block call below, so the block finds both in the
      // same scan.
      FSET(G_BANALOGENABLE, FG(G_BFOCUSENABLE));
      FSET(G_DANALOGPOSITION, FG(G_DZOOMPOSITION));
      if (type == focus_type::kPrester)
        FB_PRESTERAUTOFOCUSCONTROL_body__(&data__->FBPRESTERFOCUSCONTROL);
      else
        FB_FAXISBS06K_body__(&data__->FBFAXISBS06K);
      break;
    case focus_type::kAnalogPositionOnly:
      // This device gets the position alone: no request flag is written, no block runs and done is
      // not set here.
      FSET(G_DANALOGPOSITION, FG(G_DZOOMPOSITION));
      break;
    // The fieldbus heads but the BS12KE take the target and their own copy of the request.
#define FIELDBUS_HEAD(TYPE, FLAG, BLOCK, INSTANCE)          \
  case TYPE:                                                \
    FSET(G_DANALOGPOSITION, FG(G_DZOOMPOSITION));           \
    FSET(FLAG, FG(G_BFOCUSENABLE));                         \
    BLOCK##_body__(&data__->INSTANCE);                      \
    break;
      // Each of these lines expands to a complete case with its own break. Only the flag of the
      // selected type is written.
      FIELDBUS_HEAD(focus_type::kBM11X, G_BFBM11XENABLE, FB_FAXISBM11XCONTROL, FBFAXISBM11XCTL)
      FIELDBUS_HEAD(focus_type::kBS12K, G_BFBS12KENABLE, FB_FAXISBS12K, FBFAXISBS12KCTL)
      FIELDBUS_HEAD(focus_type::kBM115E, G_BFBM115EENABLE, FB_FAXISBM115ECONTROL, FBFAXISBM115ECTL)
      FIELDBUS_HEAD(focus_type::kBM111E, G_BFBM111EENABLE, FB_FAXISBM111ECONTROL, FBFAXISBM111ECTL)
      FIELDBUS_HEAD(focus_type::kBM114E, G_BFBM114EENABLE, FB_FAXISBM114ECONTROL, FBFAXISBM114ECTL)
      FIELDBUS_HEAD(focus_type::kBS04K, G_BBS04KENABLE, FB_FAXISBS04K, FBFAXISBS04K)
#undef FIELDBUS_HEAD
    case focus_type::kBS12KE:
      // This block gets neither target nor request flag from the dispatcher; its instance carries
      // the name FBFAXISBS06KE.
      FB_FAXISBS12KE_body__(&data__->FBFAXISBS06KE);
      break;
    default:
      // 1, negative and above 12: no device.
      break;
  }
  // Stored after the switch, so while a head's block runs, DLASTZOOMPOSITION still holds the value
  // of the scan before.
  FSET(DLASTZOOMPOSITION, FG(G_DZOOMPOSITION));
}

// ---- container ----

void FB_FAXISLISTEN_init__(FB_FAXISLISTEN* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  FB_FAXISHOME_init__(&data__->FAXISHOME, retain);
  FB_FJOGCONTINCR_init__(&data__->FJOGCONTMOTION, retain);
  FB_FABSOLUTE_init__(&data__->FABSOLUTEMOTION, retain);
  FB_FRELATIVE_init__(&data__->FRELATIVEMOTION, retain);
  FB_FACT_MOTION_init__(&data__->FACTMOTION, retain);
  FB_FPOWER_init__(&data__->FPOWER, retain);
  FB_FAXISMOTIONCTRL_init__(&data__->FBFAXISMOTIONCTL, retain);
  FB_FOCUSSHIFT_init__(&data__->FBFOCUSSHIFT, retain);
  FB_FAXISLISTEN_REFS(FOCUS_BIND_REF)
  FB_FAXISLISTEN_INSTANCES(FOCUS_BIND_INSTANCE)
}

void FB_FAXISLISTEN_body__(FB_FAXISLISTEN* data__) {
  if (!plc_block_runs(data__)) return;
  FB_FAXISLISTEN& b = *data__;
  if (FG(G_NFAXISCONTROLTYPE) == focus_type::kServo) {
    // The executor goes first: it scans the motion instances with the inputs left by the previous
    // scan. The blocks after it then read fresh outputs, and what they write takes effect in the
    // next scan.
    FB_FACT_MOTION_body__(&b.FACTMOTION);
    FB_FPOWER_body__(&b.FPOWER);
    FB_FAXISHOME_body__(&b.FAXISHOME);
    FB_FJOGCONTINCR_body__(&b.FJOGCONTMOTION);
    FB_FABSOLUTE_body__(&b.FABSOLUTEMOTION);
    FB_FRELATIVE_body__(&b.FRELATIVEMOTION);
  }
  FB_FOCUSSHIFT_body__(&b.FBFOCUSSHIFT);
  // Since the dispatcher follows the servo blocks, a request it sets for FB_FABSOLUTE is taken one
  // scan later.
  FB_FAXISMOTIONCTRL_body__(&b.FBFAXISMOTIONCTL);
  FIN(G_FRESET, EXECUTE, FG(G_BPLCRESETBUFFER));
}
