/*
 * Runs the table exchange of the machine once per PLC scan, in two layers. FB_SWITCHBOARDLISTEN
 * conditions the inputs, derives permission, enable and stop, and walks a preparation state
 * (NSWITCHSTATE) from 0 to 50. At 50 it hands the latched requests to its nested
 * FB_SWITCHBOARDCONTROL, which turns them into edges and calls the automatic or manual block of
 * the configured table type. The layers also communicate through bound globals, above all the
 * table state words, so both init functions must run before the first body call. Within a scan the
 * order matters: stops are applied before the preparation, and the preparation runs before the
 * dispatch.
 */
#include "plc/program/table/switchboard.h"

#include <cmath>
#include <cstring>

#include "plc/program/scan_stops.h"

namespace {

// These TIME values are {seconds, nanoseconds}: {3, 0} is 3 s and {0, 500000000} is half a second.
// LAMP_LIT has to stay below LAMP_PERIOD, otherwise a blinking lamp would have no dark part.
constexpr TIME FIRST_BOOT_DELAY = {3, 0};
constexpr TIME ENABLE_RESET_PULSE = {1, 0};
constexpr TIME LAMP_PERIOD = {1, 0};
constexpr TIME LAMP_LIT = {0, 500000000};

constexpr int SLOT_NOT_ENABLED = 334;  // 1110
constexpr int SLOT_FIRST_BOOT = 338;
constexpr int SLOT_NO_IN_PLACE_SENSOR = 293;  // 1066
constexpr INT CODE_NOT_ENABLED = 6;

// The dispatcher's cases.
void he_automatic(FB_SWITCHBOARDCONTROL* d, const TableRequests& r) {
  FB_HEXTABLE_AUTO& b = d->HEXTABLE_AUTO;
  // The flags are rewritten on each automatic scan. A request is an edge that lasts one scan, so
  // its flag falls again on the next call without being reset here.
  plc_set_member(b.BTABLEFORWARTFLAG, r.forward);
  plc_set_member(b.BTABLEBACKFORWARTFLAG, r.back);
  plc_set_member(b.BTABLEEXCHANGEFLAG, r.exchange);
  FB_HEXTABLE_AUTO_body__(&b);
}
void he_manual(FB_SWITCHBOARDCONTROL* d) { FB_HEXTABLE_MANUAL_body__(&d->HEXTABLE_MANUAL); }
template <class B>
void lift_requests(B& b, const TableRequests& r) {
  // Shared by the two block types that take lift requests; HE and AE take travel and exchange only
  // and set their flags themselves. It is a template because the two blocks are unrelated types
  // that merely have the same member names.
  plc_set_member(b.BTABLEFORWARTFLAG, r.forward);
  plc_set_member(b.BTABLEBACKFORWARTFLAG, r.back);
  plc_set_member(b.BTABLEEXCHANGEFLAG, r.exchange);
  plc_set_member(b.BTABLEUPFLAG, r.up);
  plc_set_member(b.BTABLEDOWNFLAG, r.down);
}
void me_automatic(FB_SWITCHBOARDCONTROL* d, const TableRequests& r) {
  lift_requests(d->MEXTABLE_AUTO, r);
  FB_MEXTABLE_AUTO_body__(&d->MEXTABLE_AUTO);
}
void me_manual(FB_SWITCHBOARDCONTROL* d) { FB_MEXTABLE_MANUAL_body__(&d->MEXTABLE_MANUAL); }
void de_automatic(FB_SWITCHBOARDCONTROL* d, const TableRequests& r) {
  lift_requests(d->DEXTABLE_AUTO, r);
  FB_DEXTABLE_AUTO_body__(&d->DEXTABLE_AUTO);
}
void de_manual(FB_SWITCHBOARDCONTROL* d) { FB_DEXTABLE_MANUAL_body__(&d->DEXTABLE_MANUAL); }
void ae_automatic(FB_SWITCHBOARDCONTROL* d, const TableRequests& r) {
  FB_AEXTABLE_AUTO& b = d->AEXTABLE_AUTO;
  plc_set_member(b.BTABLEFORWARTFLAG, r.forward);
  plc_set_member(b.BTABLEBACKFORWARTFLAG, r.back);
  plc_set_member(b.BTABLEEXCHANGEFLAG, r.exchange);
  FB_AEXTABLE_AUTO_body__(&b);
  // The sequence block runs first and the axis container after it, in the automatic and the manual
  // case alike. A move that the sequence starts is therefore seen by the container in the same
  // scan.
  FB_SWITCHAXISLISTEN_body__(&d->FBSWITCHBOARDAXIS);
}
void ae_manual(FB_SWITCHBOARDCONTROL* d) {
  FB_AEXTABLE_MANUAL_body__(&d->AEXTABLE_MANUAL);
  FB_SWITCHAXISLISTEN_body__(&d->FBSWITCHBOARDAXIS);
}

// Has a name of its own because the supervisor compares the dispatched case with it to find out
// whether the AE axis container has already run in this scan.
constexpr INT AE_CASE = 50;
// Each row gives table type, case number, automatic handler and manual handler. Types without a
// row, such as 4, have no case and are not dispatched. Case numbers must be distinct and nonzero,
// since 0 means no case.
constexpr TableCase TABLE_CASES[] = {
    {0, 20, he_automatic, he_manual},       // HE
    {1, 30, me_automatic, me_manual},       // ME
    {2, 40, de_automatic, de_manual},       // DE
    {3, AE_CASE, ae_automatic, ae_manual},  // AE
};
// Looks the type up in TABLE_CASES: type 2 gives 40, type 4 has no row and gives 0. As no row
// carries case 0, that result makes the dispatch loop run nothing.
INT case_of(INT type) {
  for (const TableCase& c : TABLE_CASES)
    if (c.type == type) return c.case_id;
  return 0;
}

// Compares seconds first and nanoseconds only when the seconds are equal, so {0, 700000000} is
// before {1, 0}. Both values need nanoseconds below one full second for the order to hold.
bool before(const TIME& a, const TIME& b) { return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec); }

// A lamp blinking with its own pulse timer: a new 1 s pulse whenever the last ended, lit in its
// first half.
bool blink(TP& t) {
  // Feeding back the inverted output makes the timer restart itself: while the pulse runs IN is
  // low, and the call after it ends sees Q low and gives IN a new rising edge. With ET at 0.3 s
  // the lamp is lit, at 0.7 s it is dark. The timer advances only when this function is called.
  plc_set_member(t.IN, !t.Q.value);
  plc_set_member(t.PT, LAMP_PERIOD);
  TP_body__(&t);
  return before(t.ET.value, LAMP_LIT);
}

}  // namespace

// Gives the members their start values and binds the globals, passing the same retain choice to
// each nested block. A global that the body newly uses needs a bind line here as well, and G_ALARM
// is bound for the alarm slot that the body clears.
void FB_SWITCHBOARDCONTROL_init__(FB_SWITCHBOARDCONTROL* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  for (auto* b : {&data__->BTABLE_F, &data__->BTABLE_R, &data__->BTABLEEXCHANGE, &data__->BTABLE_U, &data__->BTABLE_D,
                  &data__->BSWITCHMANUL})
    plc_init_member(*b, 0, retain);
  FB_HEXTABLE_MANUAL_init__(&data__->HEXTABLE_MANUAL, retain);
  FB_HEXTABLE_AUTO_init__(&data__->HEXTABLE_AUTO, retain);
  FB_DEXTABLE_MANUAL_init__(&data__->DEXTABLE_MANUAL, retain);
  FB_DEXTABLE_AUTO_init__(&data__->DEXTABLE_AUTO, retain);
  FB_MEXTABLE_AUTO_init__(&data__->MEXTABLE_AUTO, retain);
  FB_MEXTABLE_MANUAL_init__(&data__->MEXTABLE_MANUAL, retain);
  for (R_TRIG* e : {&data__->R_TABLE_F, &data__->R_TABLE_R, &data__->R_TABLE_C, &data__->R_TABLE_U, &data__->R_TABLE_D,
                    &data__->R_TRIGER1})
    R_TRIG_init__(e, retain);
  TP_init__(&data__->TP_LAMP, retain);
  TP_init__(&data__->TP_LAMP1, retain);
  FB_AEXTABLE_MANUAL_init__(&data__->AEXTABLE_MANUAL, retain);
  FB_SWITCHAXISLISTEN_init__(&data__->FBSWITCHBOARDAXIS, retain);
  FB_AEXTABLE_AUTO_init__(&data__->AEXTABLE_AUTO, retain);
  PLC_BIND_GLOBAL(G_BSWITCHTABLEOPEN, retain);
  PLC_BIND_GLOBAL(G_TABLE_MODLE, retain);
  PLC_BIND_GLOBAL(G_BOTABLECNOTROLSTATE, retain);
  PLC_BIND_GLOBAL(G_BCONTROLPANELEMERGENCYSTOP, retain);
  PLC_BIND_GLOBAL(G_BOEMERGENCYSTOPOUT, retain);
  PLC_BIND_GLOBAL(G_BTABLEEMERG, retain);
  PLC_BIND_GLOBAL(G_NSWITCHMODECHANGEDUSEDHMI, retain);
  PLC_BIND_GLOBAL(G_BSWITCHJOGMODECMD, retain);
  PLC_BIND_GLOBAL(G_BUSENOLOCKSWITCH, retain);
  PLC_BIND_GLOBAL(G_BTABLESWITCH, retain);
  PLC_BIND_GLOBAL(G_BOMACHINELOCK, retain);
  PLC_BIND_GLOBAL(G_TABLE_STATE, retain);
  PLC_BIND_GLOBAL(G_ALARM, retain);
  PLC_BIND_GLOBAL(G_BTABLENOINPLACESENSOR_ALRAM, retain);
  PLC_BIND_GLOBAL(G_BOSWITCHBOARDMANULLIGHT, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
  PLC_BIND_GLOBAL(G_BTABLEF_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BTABLER_INPLACE, retain);
  PLC_BIND_GLOBAL(G_BSWITCHINFORWARD, retain);
  PLC_BIND_GLOBAL(G_BSWITCHINBACK, retain);
  PLC_BIND_GLOBAL(G_BOSWITCHFORWARDSTATELAMP, retain);
  PLC_BIND_GLOBAL(G_BOSWITCHBACKSTATELAMP, retain);
}

// Settles the case and the mode first, then the machine lock, then the request edges, and runs the
// matching table block before the lamps are written. The request inputs are members that the
// supervisor fills in preparation step 50.
void FB_SWITCHBOARDCONTROL_body__(FB_SWITCHBOARDCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  // 1. The case of the configured type.
  if (PLC_GLOBAL(G_BSWITCHTABLEOPEN)) PLC_WRITE_GLOBAL(G_BOTABLECNOTROLSTATE, case_of(PLC_GLOBAL(G_TABLE_MODLE)));
  // 2. A machine emergency stop latches the table emergency stop.
  if (PLC_GLOBAL(G_BCONTROLPANELEMERGENCYSTOP) || !PLC_GLOBAL(G_BOEMERGENCYSTOPOUT)) PLC_WRITE_GLOBAL(G_BTABLEEMERG, 1);
  // 3. Manual mode: HMI, maintained selector, or push button toggling.
  if (PLC_GLOBAL(G_NSWITCHMODECHANGEDUSEDHMI) != 0) {
    // The HMI command is copied as a level, so the mode follows it both ways. This source has
    // priority: while it is selected, the hardware switch is not looked at.
    plc_set_member(data__->BSWITCHMANUL, PLC_GLOBAL(G_BSWITCHJOGMODECMD));
  } else if (!PLC_GLOBAL(G_BUSENOLOCKSWITCH)) {
    plc_set_member(data__->BSWITCHMANUL, PLC_GLOBAL(G_BTABLESWITCH));
  } else if (plc_rtrig(data__->R_TRIGER1, PLC_GLOBAL(G_BTABLESWITCH) != 0)) {
    // Works on the edge, not the level: a held button flips the mode once, from 0 to 1, and the
    // next press flips it back. The detector advances only on scans that reach this branch.
    plc_set_member(data__->BSWITCHMANUL, !data__->BSWITCHMANUL.value);
  }
  // Taken once and used for the rest of the scan, so lock, dispatch and mode lamp all agree on one
  // mode.
  const bool manual = data__->BSWITCHMANUL.value != 0;
  // 4.
  if (!manual) {
    // The state read here is what the table block left on the previous scan, because the dispatch
    // comes later. An automatic sequence therefore locks the machine from the scan after it leaves
    // 0.
    PLC_WRITE_GLOBAL(G_BOMACHINELOCK, static_cast<BOOL>(PLC_GLOBAL(G_TABLE_STATE) > 0));
  } else {
    // Manual mode clears the in-place alarm and holds the automatic state at 0. Going back to
    // automatic thus starts from idle and does not resume a sequence that was interrupted halfway.
    plc_set_alarm_slot(data__, SLOT_NO_IN_PLACE_SENSOR, 0);
    PLC_WRITE_GLOBAL(G_BTABLENOINPLACESENSOR_ALRAM, 0);
    PLC_WRITE_GLOBAL(G_TABLE_STATE, 0);
  }
  // 5.
  const TableRequests requests = {plc_rtrig(data__->R_TABLE_F, data__->BTABLE_F.value != 0),
                                  plc_rtrig(data__->R_TABLE_R, data__->BTABLE_R.value != 0),
                                  plc_rtrig(data__->R_TABLE_C, data__->BTABLEEXCHANGE.value != 0),
                                  plc_rtrig(data__->R_TABLE_U, data__->BTABLE_U.value != 0),
                                  plc_rtrig(data__->R_TABLE_D, data__->BTABLE_D.value != 0)};
  // 6. The case as read back (a forced value selects its case).
  const INT selected = PLC_GLOBAL(G_BOTABLECNOTROLSTATE);
  // The case numbers are distinct, so at most one row matches and one handler runs. A value that
  // is in no row, 0 for example, runs nothing.
  for (const TableCase& c : TABLE_CASES) {
    if (c.case_id != selected) continue;
    if (!manual && c.automatic) c.automatic(data__, requests);
    // Manual blocks are not given the requests, yet the edges above were evaluated anyway. A
    // request that rises in manual mode is used up there and does not start a sequence after the
    // change to automatic.
    if (manual && c.manual) c.manual(data__);
  }
  // 7, 8.
  PLC_WRITE_GLOBAL(G_BOSWITCHBOARDMANULLIGHT, static_cast<BOOL>(manual));
  // Comes after the dispatch, so a reset wins over a value that the table block may have written
  // in the same scan.
  if (PLC_GLOBAL(G_BPLCRESETBUFFER)) PLC_WRITE_GLOBAL(G_BTABLENOINPLACESENSOR_ALRAM, 0);
  // 9. Position lamps: steady at an end, blinking while moving that way.
  const bool front = PLC_GLOBAL(G_BTABLEF_INPLACE) != 0, back = PLC_GLOBAL(G_BTABLER_INPLACE) != 0;
  const bool to_front = PLC_GLOBAL(G_BSWITCHINFORWARD) != 0, to_back = PLC_GLOBAL(G_BSWITCHINBACK) != 0;
  // Being at the front counts as steady only while no backward travel is on. Otherwise the sensor,
  // which can still be on when the table starts to leave, would hold the lamp as if the table were
  // standing.
  if (front && !to_back) {
    PLC_WRITE_GLOBAL(G_BOSWITCHFORWARDSTATELAMP, 1);
    PLC_WRITE_GLOBAL(G_BOSWITCHBACKSTATELAMP, 0);
  } else if (to_front) {
    // Each direction has its own pulse timer. With a shared one, the two branches could both step
    // it in a scan and disturb each other's phase.
    PLC_WRITE_GLOBAL(G_BOSWITCHFORWARDSTATELAMP, static_cast<BOOL>(blink(data__->TP_LAMP)));
  } else if (!front && !to_back) {
    PLC_WRITE_GLOBAL(G_BOSWITCHFORWARDSTATELAMP, 0);
  }
  // Mirrors the front half and runs second, so its writes win. With both end sensors on and no
  // travel, the first half sets forward 1 and back 0, then this one turns them into forward 0 and
  // back 1.
  if (back && !to_front) {
    PLC_WRITE_GLOBAL(G_BOSWITCHFORWARDSTATELAMP, 0);
    PLC_WRITE_GLOBAL(G_BOSWITCHBACKSTATELAMP, 1);
  } else if (to_back) {
    PLC_WRITE_GLOBAL(G_BOSWITCHBACKSTATELAMP, static_cast<BOOL>(blink(data__->TP_LAMP1)));
  } else if (!back && !to_front) {
    PLC_WRITE_GLOBAL(G_BOSWITCHBACKSTATELAMP, 0);
  }
}

// Brings up the supervisor and everything nested in it, including the dispatcher and two separate
// axis containers: one inside the dispatcher for the AE case, one here for the axis running alone.
// All states start at 0, that is idle.
void FB_SWITCHBOARDLISTEN_init__(FB_SWITCHBOARDLISTEN* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  // Clears the signal structure as a whole, so the panel reads zeros until the first refresh. The
  // flags lie outside the cleared value and are handled apart from it.
  std::memset(&data__->SWITCHBOARDVIEW.value, 0, sizeof data__->SWITCHBOARDVIEW.value);
  if (retain) data__->SWITCHBOARDVIEW.flags = static_cast<IEC_BYTE>(data__->SWITCHBOARDVIEW.flags | PLC_FLAG_RETAIN);
  FB_SWITCHBOARDCONTROL_init__(&data__->FBSWITCHBOARDCONTROL, retain);
  for (auto* b : {&data__->BSWITCHFORWARDSTATUSTOHMI, &data__->BSWITCHBACKWARDSTATUSTOHMI, &data__->BSWITCHUPSTATUSTOHMI,
                  &data__->BSWITCHDOWNSTATUSTOHMI, &data__->BSWITCHONEKEYCHANGESTATUSTOHMI, &data__->BTABLE_F1,
                  &data__->BTABLE_R1, &data__->BTABLEEXCHANGE1, &data__->BTABLE_U1, &data__->BTABLE_D1,
                  &data__->BTABLESTOP})
    plc_init_member(*b, 0, retain);
  for (R_TRIG* e : {&data__->RTZLIFTFROMTABLEEXCHANGE, &data__->RTABLEFIRSTSTATERTRIG, &data__->R_TRIGGER_ENABLE,
                    &data__->R_TRIGGER_SWITCHBUTTON, &data__->R_TRIGGERMANNUAL})
    R_TRIG_init__(e, retain);
  for (F_TRIG* e : {&data__->F_TRIGGER_SWITCHDONE, &data__->F_TRIGGER_SWITCHDONE1, &data__->F_TRIGGER_SWITCHDONE2,
                    &data__->F_TRIGGER_SWITCHDONE3, &data__->F_TRIGGERMANNUAL})
    F_TRIG_init__(e, retain);
  FB_SWITCHFIRSTBOOT_init__(&data__->FBSWITCHFIRSTBOOT, retain);
  FB_SWITCHAXISLISTEN_init__(&data__->FBSWITCHAXISLISTEN, retain);
  plc_init_member(data__->ITABLEFIRSTSTATE, 0, retain);
  plc_init_member(data__->NSWITCHSTATE, 0, retain);
  plc_init_member(data__->NRUNCASE, 0, retain);
  TON_init__(&data__->TON1, retain);
  TP_init__(&data__->TP_ENABLERESET, retain);
  FB_10MSFILTER_init__(&data__->TON_FILTER2, retain);
  FB_10MSFILTER_init__(&data__->TON_FILTER3, retain);
// PLC_SWITCHBOARD_INPUTS is a list that takes a macro. Here it binds the raw signal, polarity and
// result of each input; the body expands the same list again to condition them. An input added to
// the list is therefore bound and conditioned together.
#define BIND_INPUT(raw, polarity, out) \
  PLC_BIND_GLOBAL(raw, retain);        \
  PLC_BIND_GLOBAL(polarity, retain);   \
  PLC_BIND_GLOBAL(out, retain);
  PLC_SWITCHBOARD_INPUTS(BIND_INPUT)
#undef BIND_INPUT
#define BIND(name) PLC_BIND_GLOBAL(name, retain);
  BIND(G_BSWITCHTABLEOPEN) BIND(G_TABLE_MODLE) BIND(G_BPLCSTARTBUFFER) BIND(G_BPLCPAUSEBUFFER)
  BIND(G_BPLCRESETBUFFER) BIND(G_BTABLEMOVEFORBID) BIND(G_BBOLTIDELAYTIME) BIND(G_BBOLTIDELAYTIME1)
  BIND(G_BCYLINDERDELAYTIME) BIND(G_BCYLINDERDELAYTIME1) BIND(G_BITABLEEXCHANGEFORROBOT)
  BIND(G_BITABLEEXCHANGEONLYROBOTCONTROL) BIND(G_NFILTERTIME) BIND(G_BITABLEENABLE) BIND(G_BTABLEENABLELOGIC)
  BIND(G_BTABLEENABLE) BIND(G_BISWITCHTSAFEDOORINPLACE) BIND(G_BSWITCHTSAFEDOORINPLACELOGIC)
  BIND(G_BSWITCHTSAFEDOORINPLACE) BIND(G_BOMACHINELOCK) BIND(G_BOTABLE_F) BIND(G_BOTABLE_R) BIND(G_BOTABLE_U)
  BIND(G_BOTABLE_D) BIND(G_BOTABLE_HS) BIND(G_BOTABLE_LS) BIND(G_BOPUMENABLE) BIND(G_BOFRONTBACKMOTOR)
  BIND(G_BOUPDOWNMOTOR) BIND(G_BOCYLINDER_A) BIND(G_BOCYLINDER_B) BIND(G_BOUPCYLINDER_A) BIND(G_BOUPCYLINDER_B)
  BIND(G_BODOWNCYLINDER_A) BIND(G_BODOWNCYLINDER_B) BIND(G_BOUPBOLT_A) BIND(G_BOUPBOLT_B) BIND(G_BODOWNBOLT_A)
  BIND(G_BODOWNBOLT_B) BIND(G_TABLE_STATE) BIND(G_BOHETABLE_STATE) BIND(G_BODETABLE_STATE) BIND(G_BOMETABLE_STATE)
  BIND(G_BHMISHOWN) BIND(G_ALARM) BIND(G_BSLAVENOPOWERWARNFORTABLE) BIND(G_BOTABLEENABLE) BIND(G_BOTABLEENBLERESET)
  BIND(G_BOSWITCHREQ) BIND(G_BSWITCHFORWARDCMD) BIND(G_BSWITCHBACKWARDCMD) BIND(G_BSWITCHUPCMD)
  BIND(G_BSWITCHDOWNCMD) BIND(G_BSWITCHONEKEYCHANGECMD) BIND(G_FIXYCURRENTSPEED) BIND(G_FZVELOCITYFB)
  BIND(G_FZCOORDINATE) BIND(G_FLIFTCOORD) BIND(G_BZHOMEDONE) BIND(G_BIEXTSWITCHREQ) BIND(G_BIEXTSWITCHING)
  BIND(G_BOEXCHANGEPERMIS) BIND(SWITCHBOARDALARM) BIND(SWITCHBOARDALARM3) BIND(G_BSWITCHING)
  BIND(G_BUSEHMITABLEENABLE_CMD) BIND(G_BTABLEENABLE_CMD) BIND(G_BTABLERESET_CMD) BIND(G_BOEMERGENCYSTOPOUT)
  BIND(G_BTOUCHPANEL) BIND(G_BXYBACKLOADPOSSTATUSTOHMI) BIND(G_BXYBACKLOADPOSDONESTATUSTOPLC)
  BIND(G_BXYBACKLOADPOSCHECK) BIND(G_BTABLESTOP_HMI) BIND(G_BHMISTART_UP) BIND(G_BHEARTCHECKWITHHMI)
  BIND(G_BUSETABLEENABLE) BIND(G_BOSWITCHBOARDMANULLIGHT) BIND(G_BOSWITCHBACKLOADDONE) BIND(G_TABLE_C)
  BIND(G_BSWITCHBTNKEPTPRESSALARM) BIND(G_BZLIFTINGEXECUTE) BIND(G_BZLIFTOPENTSAFEDOOR)
  BIND(G_BSWITCHTSAFEDOORCLOSECTRL) BIND(G_NLOWWAITALARM) BIND(G_BUSESWITCHTSAFEDOOR) BIND(G_BOSWITCHTSAFEDOORPOEN)
  BIND(G_BOSWITCHTSAFEDOORCLOSE) BIND(G_BSWITCHTSAFEDOORMOVEDONE) BIND(G_BCYLINDERUPOPEN_HMI)
  BIND(G_BCYLINDERUPLOCK_HMI) BIND(G_BCYLINDERDOWNOPEN_HMI) BIND(G_BCYLINDERDOWNLOCK_HMI) BIND(G_BUPBOLTCLAMP_HMI)
  BIND(G_BUPBOLTLOOSE_HMI) BIND(G_BDOWNBOLTCLAMP_HMI) BIND(G_BDOWNBOLTLOOSE_HMI) BIND(G_BCYLINDEROPEN_HMI)
  BIND(G_BCYLINDERLOCK_HMI) BIND(G_DCURMODE) BIND(G_BOHIGHTTABLEBRAKE) BIND(G_NAETABLE_STATE) BIND(G_BSWITCHINFORWARD)
  BIND(G_BSWITCHINBACK)
#undef BIND
  table_bind_axis_z(data__, retain);
}

namespace {

void refresh_view(FB_SWITCHBOARDLISTEN* data__) {
  if (plc_load_flags(&data__->SWITCHBOARDVIEW.flags) != 0) return;
  ST_SWITCHBOARDSIGNAL& v = data__->SWITCHBOARDVIEW.value;
// A short local name for the global read, removed again at the end of the function so that it
// cannot leak into the code below.
#define G(name) PLC_GLOBAL(name)
  v.NSWITCHCASEID = G(G_TABLE_STATE);
  v.BSWITCHESTOP = G(G_BITABLEEMERG);
  v.BSWITCHSTOP = G(G_BITABLESTOP);
  v.BSWITCHTABLELOCK = G(G_BOMACHINELOCK);
  v.BFORWARDINPLACE = G(G_BITABLEF_INPLACE);
  v.BBACKOFFINPLACE = G(G_BITABLER_INPLACE);
  // The ME table shares one motor between travel and lift: only the pair that moves is refreshed.
  const bool lifting = G(G_BOTABLE_U) || G(G_BOTABLE_D);
  const bool me = G(G_TABLE_MODLE) == 1;
  if (!me || !lifting) {
    v.BFORWARDOUTPUT = G(G_BOTABLE_F);
    v.BBACKOFFOUTPUT = G(G_BOTABLE_R);
  }
  if (!me || lifting) {
    v.BRISEOUTPUT_DJ_YY = G(G_BOTABLE_U);
    v.BDROPOUTPUT_DJ_YY = G(G_BOTABLE_D);
  }
  v.BFORWARDSLOWSPEED = G(G_BITABLE1SLOW);
  v.BBACKOFFSLOWSPEED = G(G_BITABLE2SLOW);
  v.BLOOSEINPLACEUP = G(G_BICYLINDERUPOPEN);
  v.BTIGHTINPLACEUP = G(G_BICYLINDERUPLOCK);
  v.BLOOSEINPLACEDOWN = G(G_BICYLINDERDOWNOPEN);
  v.BTIGHTINPLACEDOWN = G(G_BICYLINDERDOWNLOCK);
  v.BBLOTLOOSEUP_PX = G(G_BIUPBOLTLOOSE);
  v.BBLOTTIGHTUP_PX = G(G_BIUPBOLTCLAMP);
  v.BBLOTLOOSEDOWN_PX = G(G_BIDOWNBOLTLOOSE);
  v.BBLOTTIGHTDOWN_PX = G(G_BIDOWNBOLTCLAMP);
  v.BPUMENABLEOUTPUT = G(G_BOPUMENABLE);
  v.BRISEINPLACE_DJ_YY = G(G_BITABLEUPINPLACE);
  v.BDROPINPLACE_DJ_YY = G(G_BITABLEDOWNINPLACE);
  v.BCYLINDEROUTPUT_A = G(G_BOCYLINDER_A);
  v.BCYLINDEROUTPUT_B = G(G_BOCYLINDER_B);
  v.BUPCYLINDEROUTPOT_A = G(G_BOUPCYLINDER_A);
  v.BUPCYLINDEROUTPOT_B = G(G_BOUPCYLINDER_B);
  v.BDOWNCYLINDEROUTPUT_A = G(G_BODOWNCYLINDER_A);
  v.BDOWNCYLINDEROUTPUT_B = G(G_BODOWNCYLINDER_B);
  v.BUPBOLT_A = G(G_BOUPBOLT_A);
  v.BUPBOLT_B = G(G_BOUPBOLT_B);
  v.BDOWNBOLT_A = G(G_BODOWNBOLT_A);
  v.BDOWNBOLT_B = G(G_BODOWNBOLT_B);
  v.BUPTABLECHECK = G(G_BIUPTABLE_CHECK);
  v.BDOWNTABLECHECK = G(G_BIDOWNTABLE_CHECK);
  v.BTABLEHIGHSPEED = G(G_BOTABLE_HS);
  v.BTABLESLOWSPEED = G(G_BOTABLE_LS);
  v.BFRONTBACKMOTOR = G(G_BOFRONTBACKMOTOR);
  v.BUPDOWNMOTOR = G(G_BOUPDOWNMOTOR);
#undef G
}

// The five requests as the buttons and commands give them now.
void latch_requests(FB_SWITCHBOARDLISTEN* data__) {
  // These are levels, with input and panel command counting equally. Step 10 calls this on the
  // request edge to remember which button was pressed, and step 50 calls it on each scan to follow
  // later presses and releases.
  plc_set_member(data__->BTABLE_F1, PLC_GLOBAL(G_BTABLE_F) || PLC_GLOBAL(G_BSWITCHFORWARDCMD));
  plc_set_member(data__->BTABLE_R1, PLC_GLOBAL(G_BTABLE_R) || PLC_GLOBAL(G_BSWITCHBACKWARDCMD));
  // The panel's one-key command is ignored while exchange is reserved for the robot; the
  // conditioned exchange input still counts.
  plc_set_member(data__->BTABLEEXCHANGE1,
                 PLC_GLOBAL(G_BTABLEEXCHANGE) ||
                     (PLC_GLOBAL(G_BSWITCHONEKEYCHANGECMD) && !PLC_GLOBAL(G_BITABLEEXCHANGEONLYROBOTCONTROL)));
  plc_set_member(data__->BTABLE_U1, PLC_GLOBAL(G_BTABLE_U) || PLC_GLOBAL(G_BSWITCHUPCMD));
  plc_set_member(data__->BTABLE_D1, PLC_GLOBAL(G_BTABLE_D) || PLC_GLOBAL(G_BSWITCHDOWNCMD));
}

// The tables of the supervisor stopped: every sequence back to idle and the preparation to 0 (the
// permission withdrawn), travel, lift, pump and drive outputs off, the brake applied, the machine
// lock dropped. Cylinder, clamp and bolt valves keep their state.
void stop_tables(FB_SWITCHBOARDLISTEN* data__) {
  // Callers run this before or after the preparation step. On a stop it comes before, so in that
  // scan the preparation starts from 0 and can get no further than 10.
  plc_set_member(data__->NSWITCHSTATE, 0);
  for (const TableWord& w : {TABLE_WORD(G_TABLE_STATE), TABLE_WORD(G_BOHETABLE_STATE), TABLE_WORD(G_BODETABLE_STATE),
                             TABLE_WORD(G_BOMETABLE_STATE), TABLE_WORD(G_NAETABLE_STATE)})
    w.set(0);
  // The signals are all cleared to false, the brake signal included: false is the state in which
  // the brake is applied. Do not add cylinder, clamp or bolt outputs here, as they must hold their
  // position through a stop.
  for (const TableSignal& s :
       {TABLE_SIGNAL(G_BOTABLE_HS), TABLE_SIGNAL(G_BOTABLE_LS), TABLE_SIGNAL(G_BOTABLE_F), TABLE_SIGNAL(G_BOTABLE_R),
        TABLE_SIGNAL(G_BOPUMENABLE), TABLE_SIGNAL(G_BOTABLE_U), TABLE_SIGNAL(G_BOTABLE_D), TABLE_SIGNAL(G_TABLE_C),
        TABLE_SIGNAL(G_BOFRONTBACKMOTOR), TABLE_SIGNAL(G_BOUPDOWNMOTOR), TABLE_SIGNAL(G_BSWITCHING),
        TABLE_SIGNAL(G_BOHIGHTTABLEBRAKE), TABLE_SIGNAL(G_BOMACHINELOCK), TABLE_SIGNAL(G_BOSWITCHBACKLOADDONE),
        TABLE_SIGNAL(G_BSWITCHINFORWARD), TABLE_SIGNAL(G_BSWITCHINBACK)})
    s.set(false);
  // Forgets the latched buttons too. Step 50 hands over these members before it reads the buttons
  // again, so a leftover 1 could start a travel that nobody asked for after the stop.
  for (auto* b : {&data__->BTABLE_F1, &data__->BTABLE_R1, &data__->BTABLEEXCHANGE1, &data__->BTABLE_U1,
                  &data__->BTABLE_D1})
    plc_set_member(*b, 0);
}

// Something of the supervisor's tables still runs or drives: a sequence, the preparation, a travel,
// lift, pump or drive output. (The brake and the machine lock are shared with the two-motor table.)
bool tables_active(const FB_SWITCHBOARDLISTEN* data__) {
  // Everything tested here is also cleared by stop_tables. A deselected table is thus stopped
  // once, the next scan finds nothing active, and the shared brake and lock are left to their
  // other user. A signal added here must be cleared there as well, or the stop would repeat on
  // each scan.
  for (INT s : {PLC_GLOBAL(G_TABLE_STATE), PLC_GLOBAL(G_BOHETABLE_STATE), PLC_GLOBAL(G_BODETABLE_STATE),
                PLC_GLOBAL(G_BOMETABLE_STATE), PLC_GLOBAL(G_NAETABLE_STATE), data__->NSWITCHSTATE.value})
    if (s != 0) return true;
  for (BOOL b : {PLC_GLOBAL(G_BOTABLE_HS), PLC_GLOBAL(G_BOTABLE_LS), PLC_GLOBAL(G_BOTABLE_F), PLC_GLOBAL(G_BOTABLE_R),
                 PLC_GLOBAL(G_BOPUMENABLE), PLC_GLOBAL(G_BOTABLE_U), PLC_GLOBAL(G_BOTABLE_D),
                 PLC_GLOBAL(G_BOFRONTBACKMOTOR), PLC_GLOBAL(G_BOUPDOWNMOTOR), PLC_GLOBAL(G_BOSWITCHBACKLOADDONE)})
    if (b) return true;
  return false;
}

// A switch-axis move started by an AE sequence that the AE case's container has not yet stopped; it
// is stopped to the end even when the AE case no longer runs.
bool ae_move_pending(const FB_SWITCHBOARDLISTEN* data__) {
  // Looks into the container nested in the dispatcher, not into the supervisor's own
  // FBSWITCHAXISLISTEN. The two hold separate state, so a move can be finished only by the
  // container that started it.
  const FB_SWITCHAXISABS& abs = data__->FBSWITCHBOARDCONTROL.FBSWITCHBOARDAXIS.FBSWITCHAXISABS;
  const INT step = abs.NSWITCHAXISABSSTATE.value;
  // A move without BSEQUENCEMOVE was not started by a sequence and does not count, whatever its
  // step is.
  return abs.BSEQUENCEMOVE.value && (step == 10 || step == 20 || step == 40);
}

// Called when an exchange has ended. At either end the enable is dropped, so the next exchange
// needs it again wherever G_BUSETABLEENABLE asks for it; a sequence that ends between the two
// positions keeps it.
void withdraw_enable_at_an_end(FB_SWITCHBOARDLISTEN* data__) {
  if (PLC_GLOBAL(G_BTABLEF_INPLACE) || PLC_GLOBAL(G_BTABLER_INPLACE)) PLC_WRITE_GLOBAL(G_BOTABLEENABLE, 0);
}

// `refused`: a request edge starts nothing (the permission is withdrawn for more than the height).
void prepare_exchange(FB_SWITCHBOARDLISTEN* data__, bool requested, bool refused) {
  FB_SWITCHBOARDCONTROL& control = data__->FBSWITCHBOARDCONTROL;
  // The level lies 1.0 below the lift coordinate: with G_FLIFTCOORD at 200.0 it is 199.0. Step 10
  // accepts exactly 199.0 and skips the lift, while step 20 waits until Z is above it.
  const LREAL lift_level = PLC_GLOBAL(G_FLIFTCOORD) - 1.0;
  // Each case ends in a break, so the state moves at most one step per scan. With Z already high
  // and no XY check, a request edge in scan n goes to 30, scan n+1 to 40, n+2 to 50, and n+3 hands
  // the request over. A stop or a change of case puts the state back to 0 from any step.
  switch (data__->NSWITCHSTATE.value) {
    case 0:
      // Idle keeps the XY handshake and the preparation mark cleared, so an answer left over from
      // an earlier exchange cannot satisfy step 30 of the next one.
      PLC_WRITE_GLOBAL(G_BXYBACKLOADPOSSTATUSTOHMI, 0);
      PLC_WRITE_GLOBAL(G_BXYBACKLOADPOSDONESTATUSTOPLC, 0);
      PLC_WRITE_GLOBAL(G_BOSWITCHBACKLOADDONE, 0);
      // Passes when the enable is present or is not demanded at all. Otherwise the state stays at
      // 0, and a request raises the low-level alarm code instead of being remembered.
      if (PLC_GLOBAL(G_BOTABLEENABLE) || !PLC_GLOBAL(G_BUSETABLEENABLE)) {
        plc_set_alarm_slot(data__, SLOT_NOT_ENABLED, 0);
        plc_set_member(data__->NSWITCHSTATE, 10);
      } else if (requested) {
        PLC_WRITE_GLOBAL(G_NLOWWAITALARM, CODE_NOT_ENABLED);
      }
      break;
    case 10:
      // A request while the permission is refused starts nothing; its alarm shows why.
      if (data__->R_TRIGGER_SWITCHBUTTON.Q.value) {
        // Leaves the state at 10 with the edge used up, so the operator has to press again once
        // the cause is gone. Refusal includes heights that are not finite, which is why the
        // comparison below can rely on real numbers.
        if (refused) break;
        if (PLC_GLOBAL(G_FZCOORDINATE) >= lift_level) {
          plc_set_member(data__->NSWITCHSTATE, 30);
        } else {
          // Starts the Z lift and waits for it in step 20. This is why being too low does not
          // count as a refusal in the caller.
          PLC_WRITE_GLOBAL(G_BZLIFTINGEXECUTE, 1);
          plc_set_member(data__->NSWITCHSTATE, 20);
        }
        if (table_z_state(data__) < 3) {
          // Remembers the pressed button now, because it may be released long before Z is up and
          // step 50 is reached.
          latch_requests(data__);
        } else {
          // Undoes the choice made just above within the same scan: the lift command is withdrawn
          // and the state returns to 0. BTABLESTOP set here is read by the next scan's permission
          // check, before the stop section computes it anew.
          plc_set_member(data__->BTABLESTOP, 1);
          PLC_WRITE_GLOBAL(G_BZLIFTINGEXECUTE, 0);
          plc_set_member(data__->NSWITCHSTATE, 0);
        }
        // With the close control cleared, the door section at the end of the body drives the open
        // output in this same scan, provided the door is in use.
        if (PLC_GLOBAL(G_BZLIFTOPENTSAFEDOOR)) PLC_WRITE_GLOBAL(G_BSWITCHTSAFEDOORCLOSECTRL, 0);
      } else if (requested) {
        // The request is on but has no edge, for example because the button was pressed in step 0
        // and is still held. The body clears this flag before each call, so it lasts exactly as
        // long as the held request is seen here.
        PLC_WRITE_GLOBAL(G_BSWITCHBTNKEPTPRESSALARM, 1);
      }
      break;
    case 20:
      // Only waits. The lift was commanded in step 10, and a stop in the meantime resets the
      // state.
      if (PLC_GLOBAL(G_FZCOORDINATE) > lift_level) plc_set_member(data__->NSWITCHSTATE, 30);
      break;
    case 30:
      if (!PLC_GLOBAL(G_BXYBACKLOADPOSCHECK)) {
        plc_set_member(data__->NSWITCHSTATE, 40);
      } else {
        // Asks for the XY position and waits for the answer, then clears both signals so the
        // handshake can be used again. While this status is on, the stop condition tolerates XY
        // movement; without that exception the requested move would abort the exchange.
        PLC_WRITE_GLOBAL(G_BXYBACKLOADPOSSTATUSTOHMI, 1);
        if (PLC_GLOBAL(G_BXYBACKLOADPOSDONESTATUSTOPLC)) {
          PLC_WRITE_GLOBAL(G_BXYBACKLOADPOSSTATUSTOHMI, 0);
          PLC_WRITE_GLOBAL(G_BXYBACKLOADPOSDONESTATUSTOPLC, 0);
          plc_set_member(data__->NSWITCHSTATE, 40);
        }
      }
      break;
    case 40:
      // A plain pass-through that takes one scan.
      plc_set_member(data__->NSWITCHSTATE, 50);
      break;
    case 50: {
      // Marks the exchange as handed over. A change between manual and automatic while this is on
      // withdraws the table enable.
      PLC_WRITE_GLOBAL(G_BOSWITCHBACKLOADDONE, 1);
      // Hand over first, read the buttons afterwards. If forward was pressed in step 10 and
      // released during the lift, this scan gives the dispatcher BTABLE_F = 1, the call below sets
      // BTABLE_F1 to 0, and the next scan gives 0. The dispatcher sees one clean rising edge; in
      // the opposite order the press would be lost.
      plc_set_member(control.BTABLE_F, data__->BTABLE_F1.value);
      plc_set_member(control.BTABLE_R, data__->BTABLE_R1.value);
      plc_set_member(control.BTABLEEXCHANGE, data__->BTABLEEXCHANGE1.value);
      plc_set_member(control.BTABLE_U, data__->BTABLE_U1.value);
      plc_set_member(control.BTABLE_D, data__->BTABLE_D1.value);
      latch_requests(data__);
      // These edges were taken earlier in the scan, before the dispatcher runs, so a sequence that
      // ends in this scan's dispatch is noticed on the next one.
      const bool sequence_ended = data__->F_TRIGGER_SWITCHDONE.Q.value || data__->F_TRIGGER_SWITCHDONE1.Q.value ||
                                  data__->F_TRIGGER_SWITCHDONE2.Q.value || data__->F_TRIGGER_SWITCHDONE3.Q.value;
      // Type 4 is not dispatched here and has no state word to fall, so its exchange counts as
      // over when G_BSWITCHING is off.
      const bool external_done = PLC_GLOBAL(G_TABLE_MODLE) == 4 && !PLC_GLOBAL(G_BSWITCHING);
      if (sequence_ended || external_done) {
        plc_set_member(data__->NSWITCHSTATE, 0);
        withdraw_enable_at_an_end(data__);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace

// Works from inputs to outputs: conditioning, permission, enable and stop come first, then the
// preparation and the dispatch, then alarms and door, and the reset last. Several sections read
// what a later one wrote on the previous scan, so moving a section changes timing by a scan.
void FB_SWITCHBOARDLISTEN_body__(FB_SWITCHBOARDLISTEN* data__) {
  if (!plc_block_runs(data__)) return;
  // 1.
  const INT type = PLC_GLOBAL(G_TABLE_MODLE);
  // This block handles neither a closed switchboard nor type 6. It leaves before any input is
  // conditioned, so the globals written below keep their last values meanwhile.
  if (!PLC_GLOBAL(G_BSWITCHTABLEOPEN) || type == 6) {
    // Deselected: a table that still runs is stopped first, its switch-axis move to the end.
    if (tables_active(data__)) stop_tables(data__);
    if (ae_move_pending(data__)) FB_SWITCHAXISLISTEN_body__(&data__->FBSWITCHBOARDCONTROL.FBSWITCHBOARDAXIS);
    // With no case remembered, selecting a dispatched table again counts as a change of case, and
    // its sequences are stopped once before it runs.
    plc_set_member(data__->NRUNCASE, 0);
    return;
  }
  // 2.
  if (PLC_GLOBAL(G_BPLCSTARTBUFFER)) PLC_WRITE_GLOBAL(G_BTABLEMOVEFORBID, 1);
  // 3. Inputs by their polarity; the settling times as TIME.
  PLC_WRITE_GLOBAL(G_BBOLTIDELAYTIME1, __real_to_time(PLC_GLOBAL(G_BBOLTIDELAYTIME) / 1000.0));
  // The setting is in milliseconds and the conversion takes seconds: 1500 becomes 1.5 s. It is
  // recomputed on each scan, so a changed setting takes effect without a restart.
  PLC_WRITE_GLOBAL(G_BCYLINDERDELAYTIME1, __real_to_time(PLC_GLOBAL(G_BCYLINDERDELAYTIME) / 1000.0));
  const bool robot_only = PLC_GLOBAL(G_BITABLEEXCHANGEONLYROBOTCONTROL) != 0;
// Expanded once per listed input. The macro cannot compare names, so it compares member addresses
// to single out the exchange input, which is replaced by the robot's signal when exchange is
// reserved for the robot. The polarity is applied after that choice.
#define CONDITION(raw, polarity, out)                                                                        \
  {                                                                                                          \
    const bool r = (&data__->raw == &data__->G_BITABLEEXCHANGE && robot_only)                               \
                       ? PLC_GLOBAL(G_BITABLEEXCHANGEFORROBOT) != 0                                          \
                       : PLC_GLOBAL(raw) != 0;                                                               \
    PLC_WRITE_GLOBAL(out, static_cast<BOOL>(table_polarity(r, PLC_GLOBAL(polarity) != 0)));                 \
  }
  PLC_SWITCHBOARD_INPUTS(CONDITION)
#undef CONDITION
  // 4. Table enable and safety door, debounced.
  const TIME filter_time = PLC_GLOBAL(G_NFILTERTIME);
  // Each debounced signal has its own filter instance, because the filter carries its timing from
  // scan to scan; one shared by both signals would mix their histories.
  PLC_WRITE_GLOBAL(G_BTABLEENABLE, static_cast<BOOL>(table_filter(data__->TON_FILTER2, filter_time,
                                                                  PLC_GLOBAL(G_BTABLEENABLELOGIC) != 0,
                                                                  PLC_GLOBAL(G_BITABLEENABLE) != 0)));
  PLC_WRITE_GLOBAL(G_BSWITCHTSAFEDOORINPLACE,
                   static_cast<BOOL>(table_filter(data__->TON_FILTER3, filter_time,
                                                  PLC_GLOBAL(G_BSWITCHTSAFEDOORINPLACELOGIC) != 0,
                                                  PLC_GLOBAL(G_BISWITCHTSAFEDOORINPLACE) != 0)));
  // 5.
  refresh_view(data__);
  // 6. First boot.
  switch (data__->ITABLEFIRSTSTATE.value) {
    // The sequence starts on the rising edge of the HMI signal, not on its level. When it has
    // returned to 0 it therefore stays there until the HMI goes away and comes back.
    case 0:
      if (plc_rtrig(data__->RTABLEFIRSTSTATERTRIG, PLC_GLOBAL(G_BHMISHOWN) != 0))
        plc_set_member(data__->ITABLEFIRSTSTATE, 10);
      if (PLC_GLOBAL(G_BTABLEF_INPLACE) || PLC_GLOBAL(G_BTABLER_INPLACE))
        plc_set_alarm_slot(data__, SLOT_FIRST_BOOT, 0);
      break;
    case 10:
      // Waits until the power warning of the slaves is gone; the delay in the next step starts
      // counting only then.
      if (!PLC_GLOBAL(G_BSLAVENOPOWERWARNFORTABLE)) plc_set_member(data__->ITABLEFIRSTSTATE, 20);
      break;
    case 20:
      // The first-boot block runs on the single scan in which the 3 s have passed. The timer is
      // reset so that a later run waits the full 3 s again.
      if (plc_ton(data__->TON1, true, FIRST_BOOT_DELAY)) {
        FB_SWITCHFIRSTBOOT_body__(&data__->FBSWITCHFIRSTBOOT);
        plc_set_member(data__->ITABLEFIRSTSTATE, 0);
        plc_ton_reset(data__->TON1);
      }
      // Holds the enable off through this step, though the enable section further down can still
      // set it again in the same scan.
      PLC_WRITE_GLOBAL(G_BOTABLEENABLE, 0);
      break;
    default:
      break;
  }
  // 7. Request output and panel status.
  if (PLC_GLOBAL(G_BOSWITCHREQ)) PLC_WRITE_GLOBAL(G_BOSWITCHREQ, 0);
  // The request output was just cleared and is built anew from the present buttons. Forward is
  // tested first, so with both directions pressed only the forward status is set.
  if (PLC_GLOBAL(G_BTABLE_F) || PLC_GLOBAL(G_BSWITCHFORWARDCMD)) {
    PLC_WRITE_GLOBAL(G_BOSWITCHREQ, 1);
    plc_set_member(data__->BSWITCHFORWARDSTATUSTOHMI, 1);
  } else if (PLC_GLOBAL(G_BTABLE_R) || PLC_GLOBAL(G_BSWITCHBACKWARDCMD)) {
    PLC_WRITE_GLOBAL(G_BOSWITCHREQ, 1);
    plc_set_member(data__->BSWITCHBACKWARDSTATUSTOHMI, 1);
  } else {
    plc_set_member(data__->BSWITCHFORWARDSTATUSTOHMI, 0);
    plc_set_member(data__->BSWITCHBACKWARDSTATUSTOHMI, 0);
  }
  // Type 0 takes no lift requests, so up and down neither raise the request output nor change
  // their panel status there.
  if (type > 0) {
    if (PLC_GLOBAL(G_BTABLE_U) || PLC_GLOBAL(G_BSWITCHUPCMD)) {
      PLC_WRITE_GLOBAL(G_BOSWITCHREQ, 1);
      plc_set_member(data__->BSWITCHUPSTATUSTOHMI, 1);
    } else if (PLC_GLOBAL(G_BTABLE_D) || PLC_GLOBAL(G_BSWITCHDOWNCMD)) {
      PLC_WRITE_GLOBAL(G_BOSWITCHREQ, 1);
      plc_set_member(data__->BSWITCHDOWNSTATUSTOHMI, 1);
    } else {
      plc_set_member(data__->BSWITCHUPSTATUSTOHMI, 0);
      plc_set_member(data__->BSWITCHDOWNSTATUSTOHMI, 0);
    }
  }
  // Tested apart from the directions, so an exchange request can be shown together with one of
  // them.
  if (PLC_GLOBAL(G_BTABLEEXCHANGE) || PLC_GLOBAL(G_BSWITCHONEKEYCHANGECMD)) {
    PLC_WRITE_GLOBAL(G_BOSWITCHREQ, 1);
    plc_set_member(data__->BSWITCHONEKEYCHANGESTATUSTOHMI, 1);
  } else {
    plc_set_member(data__->BSWITCHONEKEYCHANGESTATUSTOHMI, 0);
  }
  // Clearing comes after the panel status is set, so the panel still shows the buttons. For type 4
  // only the external request then counts in the next line.
  if (type == 4) PLC_WRITE_GLOBAL(G_BOSWITCHREQ, 0);
  const bool requested = PLC_GLOBAL(G_BOSWITCHREQ) || PLC_GLOBAL(G_BIEXTSWITCHREQ);

  // 8. Exchange permission. A speed, height or level that is not a number refuses it.
  const bool z_homed = PLC_GLOBAL(G_BZHOMEDONE) && table_z_homed(data__);
  const LREAL z = PLC_GLOBAL(G_FZCOORDINATE), lift_coord = PLC_GLOBAL(G_FLIFTCOORD);
  // Infinity and NaN both fail this test. It is kept apart from the height comparison because
  // being too low is cured by lifting, while an unknown height must refuse the request.
  const bool heights_known = std::isfinite(z) && std::isfinite(lift_coord);
  // Written as "not within" so that a speed which fails the test counts as moving. BTABLESTOP
  // still holds the previous scan's result here, as the stop section runs later.
  const bool moving_or_stopped = !table_within(PLC_GLOBAL(G_FIXYCURRENTSPEED), 0.001) ||
                                 !table_within(PLC_GLOBAL(G_FZVELOCITYFB), 0.001) || !z_homed ||
                                 data__->BTABLESTOP.value;
  if (moving_or_stopped) {
    PLC_WRITE_GLOBAL(G_BOEXCHANGEPERMIS, 0);
    // Alarms appear only while someone asks for an exchange, and letting go of the request clears
    // them. Missing homing has its own alarm; movement and an active stop share the other.
    if (!requested) {
      PLC_WRITE_GLOBAL(SWITCHBOARDALARM, 0);
      PLC_WRITE_GLOBAL(SWITCHBOARDALARM3, 0);
    } else if (!z_homed) {
      PLC_WRITE_GLOBAL(SWITCHBOARDALARM, 1);
    } else {
      PLC_WRITE_GLOBAL(SWITCHBOARDALARM3, 1);
    }
  } else if (!table_z_clear(z, lift_coord)) {
    PLC_WRITE_GLOBAL(G_BOEXCHANGEPERMIS, 0);
    // Below the level Z is lifted first; with no level to lift to, a request is refused with the alarm.
    if (!heights_known) PLC_WRITE_GLOBAL(SWITCHBOARDALARM3, static_cast<BOOL>(requested));
  } else {
    // Reached only when the table stands still, Z is homed and clear, and no stop was active on
    // the previous scan. G_BSWITCHING is refreshed in this branch alone, from the machine lock or
    // the external signal.
    PLC_WRITE_GLOBAL(G_BOEXCHANGEPERMIS, 1);
    PLC_WRITE_GLOBAL(SWITCHBOARDALARM, 0);
    PLC_WRITE_GLOBAL(SWITCHBOARDALARM3, 0);
    PLC_WRITE_GLOBAL(G_BSWITCHING, static_cast<BOOL>(PLC_GLOBAL(G_BOMACHINELOCK) || PLC_GLOBAL(G_BIEXTSWITCHING)));
  }

  // 9. Table enable.
  if (PLC_GLOBAL(G_BUSEHMITABLEENABLE_CMD)) {
    plc_rtrig(data__->R_TRIGGER_ENABLE, PLC_GLOBAL(G_BTABLEENABLE_CMD) != 0);
    // In this mode the enable follows the command both ways. With the input as source it latches
    // instead: it is set below and stays on after the input drops, until something withdraws it.
    PLC_WRITE_GLOBAL(G_BOTABLEENABLE, PLC_GLOBAL(G_BTABLEENABLE_CMD));
  } else {
    plc_rtrig(data__->R_TRIGGER_ENABLE, PLC_GLOBAL(G_BTABLEENABLE) != 0);
  }
  if (data__->R_TRIGGER_ENABLE.Q.value || PLC_GLOBAL(G_BTABLEENABLE)) {
    PLC_WRITE_GLOBAL(G_BOTABLEENABLE, 1);
    PLC_WRITE_GLOBAL(G_BOTABLEENBLERESET, 0);
  }
  const bool table_reset = PLC_GLOBAL(G_BTABLERESET_CMD) != 0;
  // Placed after the enabling lines, so a reset wins when both are active in the same scan.
  if (table_reset) PLC_WRITE_GLOBAL(G_BOTABLEENABLE, 0);
  // The rising edge of the reset starts a 1 s pulse, and holding the reset does not lengthen it.
  // The timer is called on each scan to keep time, but its output is passed on only while the
  // enable is off.
  plc_set_member(data__->TP_ENABLERESET.IN, table_reset);
  plc_set_member(data__->TP_ENABLERESET.PT, ENABLE_RESET_PULSE);
  TP_body__(&data__->TP_ENABLERESET);
  if (!PLC_GLOBAL(G_BOTABLEENABLE)) PLC_WRITE_GLOBAL(G_BOTABLEENBLERESET, data__->TP_ENABLERESET.Q.value);

  // 10. Stop condition. Every stop event of the scan (scan_stops.h) is one: a program stop ends the
  // tables' sequences and the preparation as a reset or a pause does, and drops the machine lock.
  bool stop = scan_stops_any(scan_stops()) || PLC_GLOBAL(G_BPLCRESETBUFFER) || !PLC_GLOBAL(G_BOEMERGENCYSTOPOUT) ||
              PLC_GLOBAL(G_BPLCPAUSEBUFFER) ||
              PLC_GLOBAL(G_BTABLESTOP) || PLC_GLOBAL(G_BTOUCHPANEL) ||
              (!table_within(std::fabs(PLC_GLOBAL(G_FIXYCURRENTSPEED)), 0.01) &&
               !PLC_GLOBAL(G_BXYBACKLOADPOSSTATUSTOHMI)) ||
              !PLC_GLOBAL(G_BZHOMEDONE) || !table_z_homed(data__) || PLC_GLOBAL(G_BTABLEMOVEFORBID) ||
              // Z back below the lift level once it had passed it: the tables move under the head.
              (data__->NSWITCHSTATE.value >= 30 && !table_z_clear(z, lift_coord));
  // A stop from the HMI is a command that is used up here. It is cleared only on a scan that no
  // earlier condition stops, so one given during another stop takes effect after that stop has
  // ended.
  if (!stop && PLC_GLOBAL(G_BTABLESTOP_HMI)) {
    stop = true;
    PLC_WRITE_GLOBAL(G_BTABLESTOP_HMI, 0);
  } else if (!stop) {
    // The enable was settled just above, so withdrawing it in this scan already stops the tables
    // in this scan, provided G_BUSETABLEENABLE demands it.
    stop = !PLC_GLOBAL(G_BHMISTART_UP) || !PLC_GLOBAL(G_BHEARTCHECKWITHHMI) ||
           (PLC_GLOBAL(G_BUSETABLEENABLE) && !PLC_GLOBAL(G_BOTABLEENABLE));
  }
  // The lamp mirrors the manual mode and is written by the dispatcher at the end of a scan, so a
  // change of mode is noticed here one scan later.
  const bool lamp = PLC_GLOBAL(G_BOSWITCHBOARDMANULLIGHT) != 0;
  // Both detectors are evaluated into variables before the test. Written directly into the
  // condition, the second would be skipped whenever the first is true and would miss the change.
  const bool lamp_on = plc_rtrig(data__->R_TRIGGERMANNUAL, lamp);
  const bool lamp_off = plc_ftrig(data__->F_TRIGGERMANNUAL, lamp);
  if (lamp_on || lamp_off) {
    stop = true;
    // Has to come before stop_tables, which clears this mark. Changing the mode in the middle of
    // an exchange means the enable must be given again.
    if (PLC_GLOBAL(G_BOSWITCHBACKLOADDONE)) PLC_WRITE_GLOBAL(G_BOTABLEENABLE, 0);
  }
  plc_set_member(data__->BTABLESTOP, stop);

  // 11. Stop action: every table sequence, automatic and manual, back to idle with its motion
  // outputs off, the brake applied and the lock dropped; cylinder and bolt valves keep their state.
  if (data__->BTABLESTOP.value) stop_tables(data__);

  // 12. Ends of the table sequences; the request edge.
  // The AE table's manual sequence ends the preparation as the other manual sequences do.
  plc_ftrig(data__->F_TRIGGER_SWITCHDONE, PLC_GLOBAL(G_TABLE_STATE) != 0 || PLC_GLOBAL(G_NAETABLE_STATE) != 0);
  // One detector per state word, stepped on each scan that gets this far. A stop zeroes the states
  // above and so fires these edges too, but the preparation is then at 0 and does not look at them
  // before step 50.
  plc_ftrig(data__->F_TRIGGER_SWITCHDONE1, PLC_GLOBAL(G_BOHETABLE_STATE) != 0);
  plc_ftrig(data__->F_TRIGGER_SWITCHDONE2, PLC_GLOBAL(G_BODETABLE_STATE) != 0);
  plc_ftrig(data__->F_TRIGGER_SWITCHDONE3, PLC_GLOBAL(G_BOMETABLE_STATE) != 0);
  // The edge is taken in every preparation step, so a press outside step 10 is used up and does
  // not start an exchange later.
  plc_rtrig(data__->R_TRIGGER_SWITCHBUTTON, requested);
  PLC_WRITE_GLOBAL(G_BSWITCHBTNKEPTPRESSALARM, 0);

  // 13, 14.
  prepare_exchange(data__, requested, moving_or_stopped || !heights_known);
  // The AE table (type 3) runs its switch axis here alone while G_DCURMODE is 5.0, else through the
  // dispatcher's AE case, under the same permission and stops as the other types; the two
  // containers never run in one scan. When the dispatcher's case changes (another type, mode 5.0,
  // or none) the table that ran stops first, and a switch-axis move of the AE case is stopped by its
  // own container before the other one runs.
  const bool axis_alone = type == 3 && PLC_GLOBAL(G_DCURMODE) == 5.0;
  const bool dispatch = type <= 3 && !axis_alone;
  // Types above 3 and the axis running alone both map to 0, so leaving the dispatcher counts as a
  // change of case as well.
  const INT run_case = dispatch ? case_of(type) : 0;
  // Going from type 1 to type 2 changes the case from 30 to 40, and all sequences are put to idle
  // before the new block runs. This comes after the preparation, so a step taken there in this
  // scan is dropped too.
  if (run_case != data__->NRUNCASE.value) stop_tables(data__);
  plc_set_member(data__->NRUNCASE, run_case);
  bool ae_container_ran = false;
  if (dispatch) {
    FB_SWITCHBOARDCONTROL_body__(&data__->FBSWITCHBOARDCONTROL);
    // Reads back the case that was really dispatched and not run_case, because a forced value can
    // select the AE case for another type. Relying on run_case could then run the container twice
    // in a scan.
    ae_container_ran = plc_read(data__->FBSWITCHBOARDCONTROL.G_BOTABLECNOTROLSTATE) == AE_CASE;
  }
  // Finishing a pending AE move has priority, and the axis running alone waits in the else branch
  // until it is done. That keeps the two containers out of the same scan.
  if (!ae_container_ran && ae_move_pending(data__))
    FB_SWITCHAXISLISTEN_body__(&data__->FBSWITCHBOARDCONTROL.FBSWITCHBOARDAXIS);
  else if (axis_alone)
    FB_SWITCHAXISLISTEN_body__(&data__->FBSWITCHAXISLISTEN);

  // 15. No table at an end before the exchange was prepared.
  const bool at_an_end = PLC_GLOBAL(G_BTABLEF_INPLACE) || PLC_GLOBAL(G_BTABLER_INPLACE);
  // Up to step 10 the table should rest at an end, so with both sensors off the alarm is set. From
  // step 20 on it may be travelling and the slot is 0, as it is for type 4.
  plc_set_alarm_slot(data__, TABLE_SLOT_NOT_IN_PLACE,
                     data__->NSWITCHSTATE.value <= 10 && type != 4 && !at_an_end ? TABLE_ALARM_NOT_IN_PLACE : 0);

  // 16. Safety door.
  if (PLC_GLOBAL(G_BUSESWITCHTSAFEDOOR)) {
    // One control drives both outputs as opposites, so exactly one is on while the door is in use.
    // Whether the movement is finished is decided by the debounced sensor alone.
    const BOOL close = PLC_GLOBAL(G_BSWITCHTSAFEDOORCLOSECTRL);
    PLC_WRITE_GLOBAL(G_BOSWITCHTSAFEDOORPOEN, static_cast<BOOL>(!close));
    PLC_WRITE_GLOBAL(G_BOSWITCHTSAFEDOORCLOSE, close);
    PLC_WRITE_GLOBAL(G_BSWITCHTSAFEDOORMOVEDONE, PLC_GLOBAL(G_BSWITCHTSAFEDOORINPLACE));
  } else {
    PLC_WRITE_GLOBAL(G_BOSWITCHTSAFEDOORPOEN, 0);
    PLC_WRITE_GLOBAL(G_BOSWITCHTSAFEDOORCLOSE, 0);
    // Without a door the movement is reported as finished, so logic that waits for it can go on.
    PLC_WRITE_GLOBAL(G_BSWITCHTSAFEDOORMOVEDONE, 1);
  }

  // 17. Reset: alarm flags, request output and every pending manual panel command, the upper
  // cylinder's opening included (it would otherwise run later without a new operator action).
  if (PLC_GLOBAL(G_BPLCRESETBUFFER)) {
    // Runs last, so it overrides what the sections above set in this scan. The request was already
    // taken from G_BOSWITCHREQ by then, and an alarm whose cause persists is raised again once the
    // reset is over. A new manual panel command belongs in this list.
    for (const TableSignal& s :
         {TABLE_SIGNAL(SWITCHBOARDALARM3), TABLE_SIGNAL(SWITCHBOARDALARM), TABLE_SIGNAL(G_BOSWITCHREQ),
          TABLE_SIGNAL(G_BCYLINDERUPLOCK_HMI), TABLE_SIGNAL(G_BCYLINDERDOWNOPEN_HMI), TABLE_SIGNAL(G_BCYLINDERDOWNLOCK_HMI),
          TABLE_SIGNAL(G_BUPBOLTCLAMP_HMI), TABLE_SIGNAL(G_BUPBOLTLOOSE_HMI), TABLE_SIGNAL(G_BDOWNBOLTCLAMP_HMI),
          TABLE_SIGNAL(G_BDOWNBOLTLOOSE_HMI), TABLE_SIGNAL(G_BCYLINDEROPEN_HMI), TABLE_SIGNAL(G_BCYLINDERLOCK_HMI),
          TABLE_SIGNAL(G_BCYLINDERUPOPEN_HMI)})
      s.set(false);
  }
}
