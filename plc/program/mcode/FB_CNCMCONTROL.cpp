#include "plc/program/mcode/FB_CNCMCONTROL.h"

#include <algorithm>
#include <cstring>

#include "plc/interface/iec_block.h"
#include "plc/interface/iec_std_functions.h"
#include "plc/program/global_refs.h"
#include "plc/runtime/plc_globals.h"
#include "plc/runtime/plc_layer_records.h"

// Reads and guarded writes of the globals, through the block's own references (named like them).
#define GET(name) plc_read(d->name)
#define SET(name, v) PLC_SET_GLOBAL(name, d->name, (v))

namespace {

// The layer start point table: the last row written is 1999.
constexpr int kLastStartPoint = 1999;

const IEC_TIME kPulse{1, 0};  // 1,000 ms

INT to_int(LREAL x) { return LREAL_TO_INT(1, nullptr, x); }

// The parameter words of one request.
struct McWords {
  LREAL H, I, J, K, P, Q;
};

CNC_MCONTROL& table(FB_CNCMCONTROL* d) { return *d->M.value; }

// Whether the block may write into part of a global (a table entry, a record field): the test of
// PLC_SET_GLOBAL, on the reference and the global's flags.
template <class T>
bool writable(const IecRef<T>& ref, IEC_BYTE global_flags) {
  return ((ref.flags & PLC_FLAG_KEEP) | global_flags) == 0;
}
#define WRITABLE(name) writable(d->name, __GET_GLOBALFLAGS_##name())

// LREAL fields of records that lie on 4-byte boundaries.
LREAL load(const LREAL& field) {
  LREAL v;
  std::memcpy(&v, &field, sizeof v);
  return v;
}
void store(LREAL& field, LREAL v) { std::memcpy(&field, &v, sizeof v); }

INT entry(FB_CNCMCONTROL* d, int e) { return table(d).ENABLE[e]; }

// The acknowledgement: entry e cleared, unless M is forced.
void acknowledge(FB_CNCMCONTROL* d, int e) {
  if (WRITABLE(M)) table(d).ENABLE[e] = 0;
}

McWords words(FB_CNCMCONTROL* d, int e) {
  const CNC_MCONTROL& m = table(d);
  return {m.PARAMETER_H[e], m.PARAMETER_I[e], m.PARAMETER_J[e], m.PARAMETER_K[e], m.PARAMETER_P[e], m.PARAMETER_Q[e]};
}

bool run_edge(R_TRIG& t, bool clk) {
  plc_set_member(t.CLK, clk);
  R_TRIG_body__(&t);
  return t.Q.value != 0;
}
bool run_fall(F_TRIG& t, bool clk) {
  plc_set_member(t.CLK, clk);
  F_TRIG_body__(&t);
  return t.Q.value != 0;
}
void run_pulse_timer(TON& t, bool in) {
  plc_set_member(t.IN, in);
  plc_set_member(t.PT, kPulse);
  TON_body__(&t);
}

// Machine X and Y into the next row of the layer start point table. The index is held inside the
// rows 0 to 1999 whatever the member holds: it is written from outside through the segment.
void record_start_point(FB_CNCMCONTROL* d) {
  if (d->NCYLEPOINT.value > kLastStartPoint) plc_set_member(d->NCYLEPOINT, kLastStartPoint);
  const int row = std::clamp<int>(d->NCYLEPOINT.value, 0, kLastStartPoint);
  if (WRITABLE(LAYSTARTPOINTARR)) {
    LAYSTARTPOINT& points = *d->LAYSTARTPOINTARR.value;
    store(points.X[row], GET(G_FICURRENTCOORDX));
    store(points.Y[row], GET(G_FICURRENTCOORDY));
  }
  plc_set_member(d->NCYLEPOINT, row + 1);
}

// --- program and layer flow ---

bool m101_select_layer(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_NTOOLNUMPREV, GET(G_NTOOLNUM));
  SET(G_NTOOLNUM, to_int(w.P));
  SET(G_NTOOLNUMPREVM101, d->TOOLNUMM101.value);
  plc_set_member(d->TOOLNUMM101, to_int(w.P));
  if (GET(G_BISZEROFTESTFLAG) && GET(G_NTOOLNUM) == 1) {
    SET(G_DFOCUSPOSFORZEROFTEST, w.H);
    if (WRITABLE(CURUSELAYEROBJ))
      store(d->CURUSELAYEROBJ.value->DIRECUT_CUTTING.FCUTTING_FOCUS, GET(G_DFOCUSPOSFORZEROFTEST));
  }
  if (GET(G_BISZEROFTESTFLAG) && GET(G_BZEROFOCUSTESTNOFAXIS) && GET(G_NTOOLNUM) == 1 && WRITABLE(CURUSELAYEROBJ))
    store(d->CURUSELAYEROBJ.value->DIRECUT_CUTTING.FCUTTING_HEIGHT, GET(G_DFOCUSPOSFORZEROFTEST));
  if (GET(G_NTOOLNUMPREV) <= 0) SET(G_NTOOLNUMPREV, GET(G_NTOOLNUM));
  if (GET(G_NTOOLNUMPREVM101) <= 0) SET(G_NTOOLNUMPREVM101, d->TOOLNUMM101.value);
  SET(G_NCURMCODE, INT{101});
  if (!GET(G_BHIGHPOWERLAYERDATA)) {
    // The laser power follows the new layer in this scan.
    SET(G_BM101CHANGEPOWER, BOOL{1});
    plc_set_member(d->FBLASERPOWERADVANCE.EN, 1);
    FB_POWECHANGE_body__(&d->FBLASERPOWERADVANCE);
  }
  SET(G_BABHOMEWITHOUTZ, BOOL{0});
  SET(G_BM162M101, BOOL{0});
  return true;
}

bool m102_program_start(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BPLCSTARTM, BOOL{1});
  SET(G_BOPROCESSSTART, BOOL{1});
  SET(G_BTEMPPROCESSEND1, BOOL{0});
  plc_set_member(d->NCYLEPOINT, 0);
  SET(G_BOCURCUTSTATE, BOOL{1});
  plc_set_member(d->TEMPLAYERNUM, 1);
  SET(G_NTOOLNUM, INT{10});
  SET(G_NMDIRUNTIMES, INT{0});
  return true;
}

bool process_start_pulse(FB_CNCMCONTROL* d, const McWords&) {
  run_pulse_timer(d->PROCESSSTARTTON, GET(G_BOPROCESSSTART));
  return true;
}

bool m103_program_end(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BPLCENDM, BOOL{1});
  SET(G_BDISABLEJUMP, BOOL{1});
  SET(G_BRETURNMARKPSTATUSFB, BOOL{0});
  SET(G_BCROPSTATUSFB, BOOL{0});
  SET(G_BFINDEDEGESTATUSFB, BOOL{0});
  SET(G_BRUNFRAMESTATUSFB, BOOL{0});
  SET(G_BCONTINUESTATUSFB, BOOL{0});
  SET(G_BROLLBACKSTATUSFB, BOOL{0});
  SET(G_BROTATECOORD, BOOL{0});
  SET(G_BCUTTINGPROGRAM, BOOL{0});
  SET(G_BOLASERENABLE, BOOL{0});
  SET(G_BDRYRUNENABLE, BOOL{0});
  SET(G_BNOZZLECLEANING, BOOL{0});
  SET(G_BMANUALOPENGAS, BOOL{0});
  SET(G_BBACKTOMOREMARKPT, BOOL{0});
  SET(G_BBACKTOEDESTARTPOS, BOOL{0});
  SET(G_BISZEROFTESTFLAG, BOOL{0});
  SET(G_BSAVEFLAGFORZEROFTEST, BOOL{0});
  SET(G_BTABLEMOVEFORBID, BOOL{0});
  SET(G_NOULASERPOWERVALUE, DINT{0});
  run_pulse_timer(d->PROCESSENDTON1, false);
  run_pulse_timer(d->PROCESSENDTON2, false);
  if (w.P == 1.0) SET(G_BTEMPPROCESSEND1, BOOL{1});
  if (w.P == 2.0) {
    SET(G_BOPROCESSEND2, BOOL{1});
    SET(G_BOCURCUTSTATE, BOOL{0});
  }
  return true;
}

// The end-1 pulse waits, with the Y safe-position option on, until Y is below the safe position.
bool process_end_pulses(FB_CNCMCONTROL* d, const McWords&) {
  if (!GET(G_BUSEYAXISSAFEPOS) || GET(G_FICURRENTCOORDY) < GET(G_DYAXISSAFEPOS))
    SET(G_BOPROCESSEND1, GET(G_BTEMPPROCESSEND1));
  run_pulse_timer(d->PROCESSENDTON1, GET(G_BOPROCESSEND1));
  run_pulse_timer(d->PROCESSENDTON2, GET(G_BOPROCESSEND2));
  return true;
}

bool m104_layer_start(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BLAYERSTARTM, BOOL{1});
  SET(G_BABHOMEWITHOUTZ, BOOL{0});
  record_start_point(d);
  return true;
}

bool m105_layer_end(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_DNESTINGDISTANCETOGO, w.P);
  SET(G_BMICROCONNECTENABLE, BOOL{0});
  SET(G_BLAYERENDM, BOOL{1});
  SET(G_BABHOMEWITHOUTZ, BOOL{1});
  record_start_point(d);
  plc_set_member(d->TEMPLAYERNUM, d->TEMPLAYERNUM.value + 1);
  return true;
}

bool m108_process_state(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BPROCESSDONE, BOOL(w.P != 0.0));
  if (!GET(G_BPROCESSDONE)) {
    SET(G_BSTARTRUNOPENGAS, BOOL{1});
    SET(G_BSTARTCOUNTTIME, BOOL{1});
    SET(G_BCUTTINGPROGRAM, BOOL{1});
  }
  return true;
}

bool m116_cycle_start(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BCYCLESTART, BOOL{1});
  return true;
}

// The panel clears G_BCYCLESTART once it has shown the cycle start: that acknowledges M116.
bool m116_close(FB_CNCMCONTROL* d, const McWords&) {
  if (run_fall(d->FTCLOSEM116, GET(G_BCYCLESTART))) acknowledge(d, 16);
  return true;
}

// Acknowledged at once while following is off or in a dry run; otherwise by the piercing sequences.
bool m117_prepunching(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BPREPUNCHINGM, BOOL{1});
  SET(G_BISPREPUNCHINGSTATE, BOOL{1});
  return GET(G_BHMICLOSEFOLLOW) || GET(G_BDRYRUNENABLE);
}

bool m118_layer_cut(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BLAYERCUTM, BOOL{1});
  SET(G_BISPREPUNCHINGSTATE, BOOL{0});
  SET(G_BLAYERCUTM1, BOOL{0});
  return true;
}

bool m162_set_layer(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_NTOOLNUMPREV, GET(G_NTOOLNUM));
  SET(G_NTOOLNUM, to_int(w.P));
  if (GET(G_NTOOLNUMPREV) < 1) SET(G_NTOOLNUMPREV, GET(G_NTOOLNUM));
  SET(G_BM162M101, BOOL{1});
  return true;
}

bool m163_slag_close_laser(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BSLAGCLOSELASER, BOOL{1});
  return true;
}

bool m599_confirmation(FB_CNCMCONTROL*, const McWords&) { return true; }

// The operator's confirmation from the panel acknowledges M599; the panel shows the pending request.
bool m599_close(FB_CNCMCONTROL* d, const McWords&) {
  if (d->M599CLOSE.value) {
    acknowledge(d, 499);
    plc_set_member(d->M599CLOSE, 0);
  }
  SET(G_BM599ENABLE, BOOL(entry(d, 499) != 0));
  return true;
}

// --- height following, Z axis, edge finding ---

// No motion while following is switched off at the panel with P1, or in a frame run.
bool m106_lift(FB_CNCMCONTROL* d, const McWords& w) {
  if ((GET(G_BHMICLOSEFOLLOW) && w.P == 1.0) || GET(G_BRUNFRAMESTATUSFB)) return true;
  SET(G_BZAXISUPLIFTM143, BOOL{1});
  SET(G_DM143POS, GET(G_FLIFTCOORD));
  return false;
}

bool m109_open_following(FB_CNCMCONTROL* d, const McWords& w) {
  if (GET(G_BDRYRUNENABLE) || GET(G_BHMICLOSEFOLLOW)) return true;
  SET(G_BFOLLOWOPENM, BOOL{1});
  SET(G_DFOLLOWHEIGHTM, w.Q == 1.0 ? load(d->CURUSELAYEROBJ.value->DIRECUT_CUTTING.FCUTTING_HEIGHT) : w.P);
  return false;
}

bool m110_close_following(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BZFOLLOWCLOSE, BOOL{1});
  return false;
}

bool m111_z_relative(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BZAXISRELMOVEM, BOOL{1});
  SET(G_DZAXISRELMOVEDISM, w.P);
  SET(G_DZAXISRELMOVEVELM, w.Q);
  return false;
}

bool m112_z_absolute(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BZAXISABSMOVEM, BOOL{1});
  SET(G_DZAXISABSMOVEPOSM, w.P);
  SET(G_DZAXISABSMOVEVELM, w.Q);
  return false;
}

bool m113_auto_crop(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BOFINDEAGE, BOOL{0});
  SET(G_AUTOCROPTRIG, BOOL{1});
  SET(G_DBODER, w.P);
  return true;
}

bool m114_find_edge(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BAUTOFINDEDGEENABLE, BOOL{1});
  SET(G_NAUTOFINDEDGEPOINTNUM, to_int(w.P));
  SET(G_DAUTOFINDEDGEBORDER, w.Q);
  SET(G_BAUTOFINDEDGECALENABLE, BOOL{0});
  return false;
}

bool m115_edge_calculation(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BAUTOFINDEDGECALENABLE, BOOL{1});
  SET(G_BAUTOFINDEDGETYPE, to_int(w.Q));
  return false;
}

// The edge-finding blocks raise G_BAUTOFINDEDGECALCLOSE when the calculation is done.
bool m115_close(FB_CNCMCONTROL* d, const McWords&) {
  if (run_edge(d->R115CLOSE, GET(G_BAUTOFINDEDGECALCLOSE))) {
    SET(G_BAUTOFINDEDGECALCLOSE, BOOL{0});
    SET(G_BAUTOFINDEDGECALENABLE, BOOL{0});
    acknowledge(d, 15);
  }
  return true;
}

bool m119_controller_calibration(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_NPRESTERZAXISCLIBRTASTATE, to_int(w.P));
  return to_int(w.P) == 0;
}

bool m120_z_velocity(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BZAXISVELMOVEM, BOOL{1});
  SET(G_DZAXISVELMOVEVELM, w.P);
  return false;
}

bool m128_sensor_calibration(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BZCALIBRATEENABLEM, BOOL{1});
  return false;
}

// A measured height below the calibrated one times the coefficient raises the height alarm.
bool m135_height_check(FB_CNCMCONTROL* d, const McWords&) {
  const bool check = !GET(G_BHMICLOSEFOLLOW) && !GET(G_BRUNFRAMESTATUSFB) && !GET(G_BDRYRUNENABLE) &&
                     !GET(G_BDEBUGMODE) && GET(G_FCUTTINGTYPE) != 1.0 && GET(G_BOPENCHECKZAXISHEIGHTABNORMALERROR);
  if (check) {
    const LREAL reference = GET(G_NSENSOR) == 1 && GET(G_BNCALCONTROLTYPE) == 2 ? GET(G_NNCCALIBRATEHEIGHT)
                                                                                : GET(G_DCALIBRATEHEIGHT);
    if (GET(G_FZAXISHEIGHT) < reference * GET(G_DZAXISCALHEIGHTCOEFFICIENT)) SET(G_BZAXISHEIGHTABNORMALERROR, BOOL{1});
  }
  SET(G_NZLIFTSENSOR, GET(G_NIZSENSORVALUE));
  return true;
}

bool m142_offboard_edge(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BOFINDEAGE, BOOL{0});
  if (w.H == 1.0)
    SET(G_OFFBOARDCROPFINDEAGEA, BOOL{1});
  else
    SET(G_OFFBOARDCROPFINDEAGEB, BOOL{1});
  SET(G_DBORDERFORCUTEDGE, w.P);
  return true;
}

bool m143_lift(FB_CNCMCONTROL* d, const McWords& w) {
  if (GET(G_BDRYRUNENABLE) || GET(G_BHMICLOSEFOLLOW)) return true;
  SET(G_BZAXISUPLIFTM143, BOOL{1});
  if (w.P == 2.0) SET(G_DM143POS, GET(G_FLIFTCOORD));
  return false;
}

// Following at the active layer's cutting height. A layer outside 1 to 9 (10 from a program start
// until the first layer selection) has no record: nothing opens and the request waits for the reset.
bool m144_follow_at_layer_height(FB_CNCMCONTROL* d, const McWords&) {
  if (GET(G_BDRYRUNENABLE) || GET(G_BHMICLOSEFOLLOW)) return true;
  const ST_TECHDATA* layer = plc_layer_record(*d->G_TECHDATA.value, GET(G_NTOOLNUM));
  if (layer == nullptr) return false;
  SET(G_BFOLLOWOPENM, BOOL{1});
  SET(G_DFOLLOWHEIGHTM, load(layer->DIRECUT_CUTTING.FCUTTING_HEIGHT));
  SET(G_BOFFBOARDCROPENABLE, BOOL{0});
  return true;
}

bool m145_offboard_crop(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_OFFBOARDCROPSTARTM, BOOL{1});
  return true;
}

bool m150_cyclic_z(FB_CNCMCONTROL* d, const McWords& w) {
  if (w.H == 1.0)
    SET(G_BCYCLEZRELMOVESTOPM, BOOL{1});
  else
    SET(G_BCYCLEZRELMOVEENABLEM, BOOL{1});
  SET(G_CYCLEZRELMOVEDISM, w.P);
  SET(G_CYCLEZRELMOVEVELM, w.Q);
  return true;
}

// Further clock sources: the hardware inputs of the off-board edge search and of following.
BOOL start_check_edge_input(FB_CNCMCONTROL* d) { return GET(G_BISTARTCHEKCEDGEFORCUTEDGE); }
BOOL open_follow_input(FB_CNCMCONTROL* d) { return GET(G_BIOPENFOLLOWFORCUTEDGE); }

// --- the table ---

enum class McAck : uint8_t {
  kAtOnce,  // cleared in the scan of the action
  kIfDone,  // cleared in the scan of the action when the action says so; otherwise later
  kLater,   // by the block that executes it, on a later event, or by the reset
};
enum class McEdge : uint8_t {
  kRising,  // acts once per request, on the rising edge of its clock
  kWhileOne,  // acts in every scan in which the entry is exactly 1
};

struct McodeRow {
  INT code;  // 0: a step that runs in every scan
  R_TRIG FB_CNCMCONTROL::*edge;  // the code's detector; null for M142, whose detector is the global R142
  McEdge fires;
  BOOL (*also)(FB_CNCMCONTROL*);  // a further clock source ORed with the entry, or null
  bool (*action)(FB_CNCMCONTROL*, const McWords&);
  McAck ack;
  IecRef<LREAL> FB_CNCMCONTROL::*counter;  // NUMM<code>, or null
  IEC_BYTE (*counter_flags)();
};

#define ROW(code, action, ack, counter) \
  {code, &FB_CNCMCONTROL::R##code, McEdge::kRising, nullptr, action, McAck::ack, counter}
#define STEP(action) {0, nullptr, McEdge::kRising, nullptr, action, McAck::kLater, nullptr, nullptr}
#define COUNTED(code) &FB_CNCMCONTROL::NUMM##code, __GET_GLOBALFLAGS_NUMM##code
#define UNCOUNTED nullptr, nullptr

// Scan order: the codes 101 to 135 with their every-scan steps, 142 to 163, 599 and its confirmation.
const McodeRow kRows[] = {
    ROW(101, m101_select_layer, kAtOnce, COUNTED(101)),
    ROW(102, m102_program_start, kAtOnce, COUNTED(102)),
    STEP(process_start_pulse),
    ROW(103, m103_program_end, kAtOnce, COUNTED(103)),
    STEP(process_end_pulses),
    ROW(104, m104_layer_start, kAtOnce, COUNTED(104)),
    {105, &FB_CNCMCONTROL::R105, McEdge::kWhileOne, nullptr, m105_layer_end, McAck::kAtOnce, COUNTED(105)},
    ROW(106, m106_lift, kIfDone, COUNTED(106)),
    ROW(108, m108_process_state, kAtOnce, COUNTED(108)),
    ROW(109, m109_open_following, kIfDone, COUNTED(109)),
    ROW(110, m110_close_following, kLater, COUNTED(110)),
    ROW(111, m111_z_relative, kLater, COUNTED(111)),
    ROW(112, m112_z_absolute, kLater, COUNTED(112)),
    ROW(113, m113_auto_crop, kAtOnce, COUNTED(113)),
    ROW(114, m114_find_edge, kLater, COUNTED(114)),
    ROW(115, m115_edge_calculation, kLater, COUNTED(115)),
    STEP(m115_close),
    ROW(116, m116_cycle_start, kLater, COUNTED(116)),
    STEP(m116_close),
    ROW(117, m117_prepunching, kIfDone, COUNTED(117)),
    ROW(118, m118_layer_cut, kAtOnce, COUNTED(118)),
    ROW(119, m119_controller_calibration, kIfDone, COUNTED(119)),
    ROW(120, m120_z_velocity, kLater, COUNTED(120)),
    ROW(128, m128_sensor_calibration, kLater, COUNTED(128)),
    ROW(135, m135_height_check, kAtOnce, COUNTED(135)),
    {142, nullptr, McEdge::kRising, start_check_edge_input, m142_offboard_edge, McAck::kAtOnce, COUNTED(142)},
    ROW(143, m143_lift, kIfDone, COUNTED(143)),
    {144, &FB_CNCMCONTROL::R144, McEdge::kRising, open_follow_input, m144_follow_at_layer_height, McAck::kIfDone,
     COUNTED(144)},
    ROW(145, m145_offboard_crop, kAtOnce, COUNTED(145)),
    ROW(150, m150_cyclic_z, kAtOnce, COUNTED(150)),
    ROW(162, m162_set_layer, kAtOnce, COUNTED(162)),
    ROW(163, m163_slag_close_laser, kAtOnce, UNCOUNTED),
    ROW(599, m599_confirmation, kLater, UNCOUNTED),
    STEP(m599_close),
};

void run_row(FB_CNCMCONTROL* d, const McodeRow& r) {
  if (r.code == 0) {
    r.action(d, McWords{});
    return;
  }
  const int e = r.code - 100;
  const INT request = entry(d, e);
  R_TRIG& detector = r.edge ? d->*r.edge : *d->R142;
  const bool rose = run_edge(detector, request != 0 || (r.also && r.also(d)));
  if (!(r.fires == McEdge::kWhileOne ? request == 1 : rose)) return;
  const bool done = r.action(d, words(d, e));
  SET(G_NCURMCODE, r.code);
  if (r.ack == McAck::kAtOnce || (r.ack == McAck::kIfDone && done)) acknowledge(d, e);
  if (r.counter) {
    IecRef<LREAL>& counter = d->*r.counter;
    plc_guarded_store(counter, r.counter_flags(), plc_read(counter) + 1.0);
  }
}

// The PLC reset: every request acknowledged, the process and option flags cleared. The part program
// can request codes 100 to 899, and none from 600 on has a handler: all entries are cleared.
void reset(FB_CNCMCONTROL* d) {
  for (int e = 0; e < PLC_MCODE_ENTRIES; ++e) acknowledge(d, e);
  plc_set_member(d->NCYCLE, 100 + PLC_MCODE_ENTRIES);
  SET(G_BCUTTINGPROGRAM, BOOL{0});
  SET(G_BROTATEOPENM, BOOL{0});
  SET(G_BROTATECLOSEM, BOOL{0});
  SET(G_BGAS_ENABLE, BOOL{0});
  SET(G_BISPREPUNCHINGSTATE, BOOL{0});
  SET(G_BTEMPPROCESSEND1, BOOL{0});
  SET(G_BOPENLEADM146, BOOL{0});
  SET(G_NOPENLEADCIRM151, BOOL{0});
  SET(G_NOPENSLAGM148, BOOL{0});
  SET(G_BLEADCIRCLEING, BOOL{0});
  SET(G_BABHOMEWITHOUTZ, BOOL{0});
  SET(G_BNOTALLOWROLLBACK, BOOL{0});
  SET(G_BSLAGCLOSELASER, BOOL{0});
  SET(G_BOCURCUTSTATE, BOOL{0});
  SET(G_BLAYERCUTM1, BOOL{0});
  SET(G_BOM521OPEN1, BOOL{0});
  SET(G_BOM521OPEN2, BOOL{0});
  SET(G_BOM522OPEN1, BOOL{0});
  SET(G_BOM522OPEN2, BOOL{0});
  SET(G_BISZEROFTESTFLAG, BOOL{0});
  SET(G_BSAVEFLAGFORZEROFTEST, BOOL{0});
  SET(G_BM162M101, BOOL{0});
  SET(G_BVIBRATIONSUPPESSIONM166, BOOL{0});
  SET(G_NCURMCODE, INT{0});
}

// The pulses end once their timer has run 1,000 ms.
void end_pulses(FB_CNCMCONTROL* d) {
  if (d->PROCESSSTARTTON.Q.value) {
    SET(G_BOPROCESSSTART, BOOL{0});
    run_pulse_timer(d->PROCESSSTARTTON, false);
  }
  if (d->PROCESSENDTON1.Q.value) {
    SET(G_BTEMPPROCESSEND1, BOOL{0});
    SET(G_BOPROCESSEND1, BOOL{0});
    run_pulse_timer(d->PROCESSENDTON1, false);
  }
  if (d->PROCESSENDTON2.Q.value) {
    SET(G_BOPROCESSEND2, BOOL{0});
    run_pulse_timer(d->PROCESSENDTON2, false);
  }
}

}  // namespace

void FB_CNCMCONTROL_init__(FB_CNCMCONTROL* data__, BOOL retain) {
  FB_CNCMCONTROL* d = data__;
  plc_init_member(d->EN, 1, retain);
  plc_init_member(d->ENO, 1, retain);
  plc_init_member(d->TOOLNUMM101, 0, retain);
#define INIT_TRIG(name) R_TRIG_init__(&d->name, retain);
  // clang-format off
  INIT_TRIG(R101) INIT_TRIG(R102) INIT_TRIG(R103) INIT_TRIG(R104) INIT_TRIG(R105) INIT_TRIG(R106) INIT_TRIG(R107)
  INIT_TRIG(R108) INIT_TRIG(R109) INIT_TRIG(R110) INIT_TRIG(R111) INIT_TRIG(R112) INIT_TRIG(R113) INIT_TRIG(R114)
  INIT_TRIG(R115) INIT_TRIG(R115CLOSE) INIT_TRIG(R116) INIT_TRIG(R117) INIT_TRIG(R118) INIT_TRIG(R119)
  INIT_TRIG(R120) INIT_TRIG(R121) INIT_TRIG(R122) INIT_TRIG(R123) INIT_TRIG(R124) INIT_TRIG(R125) INIT_TRIG(R126)
  INIT_TRIG(R127) INIT_TRIG(R128) INIT_TRIG(R129) INIT_TRIG(R130) INIT_TRIG(R131) INIT_TRIG(R132) INIT_TRIG(R133)
  INIT_TRIG(R134) INIT_TRIG(R134CLOSE) INIT_TRIG(R135) INIT_TRIG(R140) INIT_TRIG(RTCOLSEM140) INIT_TRIG(R141)
  d->R142 = SegmentRef<R_TRIG>::of(__GET_GLOBAL_R142());
  INIT_TRIG(R143) INIT_TRIG(R144) INIT_TRIG(R145) INIT_TRIG(R146) INIT_TRIG(R147) INIT_TRIG(R148) INIT_TRIG(R149)
  INIT_TRIG(R150) INIT_TRIG(R151) INIT_TRIG(R152) INIT_TRIG(R153) INIT_TRIG(R154) INIT_TRIG(R155) INIT_TRIG(R156)
  INIT_TRIG(R157) INIT_TRIG(R160) INIT_TRIG(R161) INIT_TRIG(R162) INIT_TRIG(R163) INIT_TRIG(R165) INIT_TRIG(R166)
  INIT_TRIG(R167) INIT_TRIG(R200) INIT_TRIG(R201) INIT_TRIG(R202) INIT_TRIG(R203) INIT_TRIG(R204) INIT_TRIG(R205)
  INIT_TRIG(R206) INIT_TRIG(R300) INIT_TRIG(R302) INIT_TRIG(R304) INIT_TRIG(R500) INIT_TRIG(R501) INIT_TRIG(R502)
  INIT_TRIG(R503) INIT_TRIG(R504) INIT_TRIG(R505) INIT_TRIG(R506) INIT_TRIG(R507) INIT_TRIG(R508) INIT_TRIG(R509)
  INIT_TRIG(R510) INIT_TRIG(R511) INIT_TRIG(R512) INIT_TRIG(R513) INIT_TRIG(R514) INIT_TRIG(R515) INIT_TRIG(R516)
  INIT_TRIG(R519) INIT_TRIG(R520) INIT_TRIG(R521) INIT_TRIG(R521CLOSE) INIT_TRIG(R522) INIT_TRIG(R522CLOSE)
  INIT_TRIG(R523) INIT_TRIG(R524) INIT_TRIG(R599)
  // clang-format on
  plc_init_member(d->NCYCLE, 0, retain);
  F_TRIG_init__(&d->FTCLOSEM116, retain);
  plc_init_member(d->BROTATEOPENDONE, 0, retain);
  INIT_TRIG(R_ROTATEOPENDONE)
  plc_init_member(d->BROTATECLOSEDONE, 0, retain);
  INIT_TRIG(R_ROTATECLOSEDONE)
#undef INIT_TRIG
  plc_init_member(d->TEST, 1, retain);
  plc_init_member(d->TESTFLAG, 0, retain);
  plc_init_member(d->NM141QVAULE, 0, retain);
  plc_init_member(d->DM141PVAULE, 0.0, retain);
  FB_POWECHANGE_init__(&d->FBLASERPOWERADVANCE, retain);
  TON_init__(&d->PROCESSSTARTTON, retain);
  TON_init__(&d->PROCESSENDTON1, retain);
  TON_init__(&d->PROCESSENDTON2, retain);
  plc_init_member(d->M599CLOSE, 0, retain);
  plc_init_member(d->NCYLEPOINT, 0, retain);
  plc_init_member(d->BTON519ENABLE, 0, retain);
  plc_init_member(d->M520NUMBLE, 0.0, retain);
  plc_init_member(d->TEMPLAYERNUM, 1, retain);
  plc_init_member(d->NM154PVALUE, 0, retain);
  plc_init_member(d->NM155PVALUE, 0, retain);
  plc_init_member(d->NM156PVALUE, 0, retain);
  plc_init_member(d->NM158PVALUE, 0, retain);
#define BIND(T, name) plc_bind_ref(d->name, __GET_GLOBAL_##name(), retain);
  FB_CNCMCONTROL_REFS_TABLE(BIND)
  BIND(BOOL, G_BROTATEOPENM)
  BIND(BOOL, G_BM599ENABLE)
  FB_CNCMCONTROL_REFS_FLOW(BIND)
  FB_CNCMCONTROL_REFS_HEIGHT(BIND)
  FB_CNCMCONTROL_REFS_OPTIONS(BIND)
  FB_CNCMCONTROL_REFS_AXES(BIND)
  FB_CNCMCONTROL_REFS_COUNTERS(BIND)
#undef BIND
}

void FB_CNCMCONTROL_body__(FB_CNCMCONTROL* data__) {
  FB_CNCMCONTROL* d = data__;
  if (!d->EN.value) {
    plc_set_member(d->ENO, 0);
    return;
  }
  plc_set_member(d->ENO, 1);
  for (const McodeRow& r : kRows) run_row(d, r);
  if (GET(G_BPLCRESETBUFFER)) reset(d);
  end_pulses(d);
}
