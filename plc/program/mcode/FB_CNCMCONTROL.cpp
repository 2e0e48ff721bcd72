#include "plc/program/mcode/FB_CNCMCONTROL.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plc/interface/iec_block.h"
#include "plc/interface/iec_std_functions.h"
#include "plc/program/global_refs.h"
#include "plc/program/number_word.h"
#include "plc/program/scan_helpers.h"
#include "plc/runtime/plc_globals.h"
#include "plc/runtime/plc_layer_records.h"

// Reads and guarded writes of the globals, through the block's own references (named like them).
#define GET(name) plc_read(d->name)
#define SET(name, v) PLC_SET_GLOBAL(name, d->name, (v))

namespace {

// The layer start point table: the last row written is 1999.
constexpr int kLastStartPoint = 1999;

const IEC_TIME kPulse{1, 0};  // 1,000 ms

// The parameter words of one request.
struct McWords {
  LREAL H, I, J, K, P, Q;
};

// --- number words ---
//
// A handler converts a word to an integer only after its row's word check has passed (run_row): every
// word it converts is a finite number that rounds into its target's range. A request whose word does
// not fit is refused before its handler runs: nothing is touched, the code is neither shown nor
// counted, and the entry waits for the operator's reset like any request nothing serves.
INT to_int(LREAL x) { return plc_word_to<INT>(x); }

// What an action made of its request: carried out and finished, carried out with its end left to a
// later event, or not served at all (nothing recorded or counted, the request left pending); a
// refused request is not served either, and raises the refusal alarm.
enum class McOutcome : uint8_t { kDone, kOpen, kUnserved, kRefused };

// A request the service refuses (a number word that is no number or out of range, a speed below 0,
// an axis still busy with an earlier request) raises alarm 955 in slot 236 with the code as its
// value, so that the operator sees why the part program waits; nothing else is touched and the
// request waits for the reset.
constexpr int kRefusalAlarmSlot = 236;
constexpr INT kRefusalAlarm = 955;
void refuse(FB_CNCMCONTROL* d, INT code) {
  plc_set_alarm_slot(d, kRefusalAlarmSlot, kRefusalAlarm);
  if (plc_ref_writable(d->G_ALARM, __GET_GLOBALFLAGS_G_ALARM()))
    d->G_ALARM.value->ALARMVALUEARRAY[kRefusalAlarmSlot] = static_cast<REAL>(code);
}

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

// P, the distance to the next piercing, steers the layer end's gas, lift and leapfrog and is a located
// output. One that is not a number is taken as none (-1.0: the gas closes, the full lift, no leapfrog)
// and raises the refusal alarm with the code; the layer end itself still runs, as it is what switches
// the laser off.
bool m105_layer_end(FB_CNCMCONTROL* d, const McWords& w) {
  const bool p_finite = std::isfinite(w.P);
  if (!p_finite) refuse(d, 105);
  SET(G_DNESTINGDISTANCETOGO, p_finite ? w.P : -1.0);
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

// M599 ends a zero-focus test, as M103 does; the request waits for the operator's confirmation.
bool m599_confirmation(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BISZEROFTESTFLAG, BOOL{0});
  SET(G_BSAVEFLAGFORZEROFTEST, BOOL{0});
  return true;
}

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
// until the first layer selection) has no record: the request is not served (nothing opens, nothing
// is recorded or counted) and waits for the reset.
McOutcome m144_follow_at_layer_height(FB_CNCMCONTROL* d, const McWords&) {
  if (GET(G_BDRYRUNENABLE) || GET(G_BHMICLOSEFOLLOW)) return McOutcome::kDone;
  const ST_TECHDATA* layer = plc_layer_record(*d->G_TECHDATA.value, GET(G_NTOOLNUM));
  if (layer == nullptr) return McOutcome::kUnserved;
  SET(G_BFOLLOWOPENM, BOOL{1});
  SET(G_DFOLLOWHEIGHTM, load(layer->DIRECUT_CUTTING.FCUTTING_HEIGHT));
  SET(G_BOFFBOARDCROPENABLE, BOOL{0});
  return McOutcome::kDone;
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

// --- process options, auxiliary outputs, swing axis, user I/O ---

bool m121_cooling(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BCOOLM, BOOL{1});
  return false;
}

// The panel turns the coordinates and then confirms through BROTATEOPENDONE / BROTATECLOSEDONE.
bool m122_rotation_on(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BROTATEOPENM, BOOL{1});
  return false;
}
bool m122_rotation_done(FB_CNCMCONTROL* d, const McWords&) {
  if (run_edge(d->R_ROTATEOPENDONE, d->BROTATEOPENDONE.value)) {
    acknowledge(d, 22);
    plc_set_member(d->BROTATEOPENDONE, 0);
    SET(G_BROTATEOPENM, BOOL{0});
  }
  return true;
}
bool m123_rotation_off(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BROTATECLOSEM, BOOL{1});
  return false;
}
bool m123_rotation_done(FB_CNCMCONTROL* d, const McWords&) {
  if (run_edge(d->R_ROTATECLOSEDONE, d->BROTATECLOSEDONE.value)) {
    acknowledge(d, 23);
    plc_set_member(d->BROTATECLOSEDONE, 0);
    SET(G_BROTATECLOSEM, BOOL{0});
  }
  return true;
}

bool m124_gas_on(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BGAS_ENABLE, BOOL{1});
  return true;
}
bool m125_gas_off(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BGAS_ENABLE, BOOL{0});
  return true;
}
bool m126_ignore_touch_panel(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BTOUCHPANELIGNORE, BOOL{1});
  return true;
}
bool m127_watch_touch_panel(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BTOUCHPANELIGNORE, BOOL{0});
  return true;
}
bool m129_swing_enable(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BSWINGENABLEM, BOOL{1});
  return false;
}
bool m130_swing_close(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BSWINGCLOSEM, BOOL{1});
  return false;
}
bool m131_swing_angle(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BUSERMCODESETANGLE, BOOL{1});
  SET(G_DMCODESETANGLE, w.Q);
  return true;
}

// Outputs 1 and 2 of a pair by P; any other P switches nothing.
#define SET_PAIR(out1, out2, p, v)  \
  do {                              \
    if ((p) == 1.0) SET(out1, (v)); \
    if ((p) == 2.0) SET(out2, (v)); \
  } while (0)

bool m132_output_on(FB_CNCMCONTROL* d, const McWords& w) {
  SET_PAIR(G_BOM132M133OUT1, G_BOM132M133OUT2, w.P, BOOL{1});
  return true;
}
bool m133_output_off(FB_CNCMCONTROL* d, const McWords& w) {
  SET_PAIR(G_BOM132M133OUT1, G_BOM132M133OUT2, w.P, BOOL{0});
  return true;
}
bool m134_open(FB_CNCMCONTROL* d, const McWords& w) {
  SET_PAIR(G_BOM134OPEN1, G_BOM134OPEN2, w.P, BOOL{1});
  return false;
}
// A rising close input switches output 1 off when its own input closed while it is on, else output 2.
bool m134_close(FB_CNCMCONTROL* d, const McWords&) {
  if (run_edge(d->R134CLOSE, GET(G_BIM134CLOSE1) || GET(G_BIM134CLOSE2))) {
    if (GET(G_BIM134CLOSE1) && GET(G_BOM134OPEN1))
      SET(G_BOM134OPEN1, BOOL{0});
    else
      SET(G_BOM134OPEN2, BOOL{0});
    acknowledge(d, 34);
  }
  return true;
}

bool m147_lead_off(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BOPENLEADM146, BOOL{0});
  return true;
}
bool m148_record(FB_CNCMCONTROL*, const McWords&) { return true; }
bool m149_slag_off(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_NOPENSLAGM148, BOOL{0});
  return true;
}
bool m152_lead_circle_off(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BLEADCIRCLEING, BOOL{0});
  SET(G_NOPENLEADCIRM151, BOOL{0});
  return true;
}
// The slag technique only where the active layer enables slag piercing.
bool m153_technique_options(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BOPENLEADM146, BOOL(w.H != 0.0));
  SET(G_NOPENLEADCIRM151, BOOL(w.I != 0.0));
  SET(G_NOPENSLAGM148, BOOL(w.J != 0.0 && d->CURUSELAYEROBJ.value->SLAG.BPIERCINGSLAGENABLE));
  SET(G_FLEADDIS, w.P);
  SET(G_BSLAGCLOSELASER, BOOL{0});
  return true;
}

// The sixteen auxiliary outputs G_BOUSERDEFINEIOOUT1 to 16; output k for k from 1 to 16 only.
struct AuxOutput {
  IecRef<BOOL> FB_CNCMCONTROL::*ref;
  IEC_BYTE (*flags)();
};
#define AUX(n) {&FB_CNCMCONTROL::G_BOUSERDEFINEIOOUT##n, __GET_GLOBALFLAGS_G_BOUSERDEFINEIOOUT##n}
const AuxOutput kAuxOutputs[16] = {AUX(1), AUX(2),  AUX(3),  AUX(4),  AUX(5),  AUX(6),  AUX(7),  AUX(8),
                                   AUX(9), AUX(10), AUX(11), AUX(12), AUX(13), AUX(14), AUX(15), AUX(16)};
#undef AUX
void set_aux_output(FB_CNCMCONTROL* d, INT k, BOOL v) {
  if (k < 1 || k > 16) return;
  plc_guarded_store(d->*kAuxOutputs[k - 1].ref, kAuxOutputs[k - 1].flags(), v);
}
bool m154_aux_on(FB_CNCMCONTROL* d, const McWords& w) {
  plc_set_member(d->NM154PVALUE, to_int(w.P));
  set_aux_output(d, d->NM154PVALUE.value, 1);
  return true;
}
bool m155_aux_off(FB_CNCMCONTROL* d, const McWords& w) {
  plc_set_member(d->NM155PVALUE, to_int(w.P));
  set_aux_output(d, d->NM155PVALUE.value, 0);
  return true;
}
bool m156_record(FB_CNCMCONTROL*, const McWords&) { return false; }

bool m160_zero_focus_test(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BISZEROFTESTFLAG, BOOL(to_int(w.P) != 0));
  SET(G_BSAVEFLAGFORZEROFTEST, BOOL(to_int(w.P) != 0));
  return true;
}
bool m161_ball_bar_state(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_NBARBALLTESTSTATUS, to_int(w.P));
  return true;
}
bool m165_frame_run_protection(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BRUNFRAMEPROTCTENABLE, BOOL(w.P == 1.0));
  return true;
}
bool m166_vibration_suppression(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BVIBRATIONSUPPESSIONM166, BOOL(w.P == 1.0));
  SET(G_NVIBRATIONSUPPESSIONLEVELM166, plc_word_to<DINT>(w.H));
  return true;
}
bool m167_mdi_run_times(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_NMDIRUNTIMES, to_int(w.P));
  return true;
}
bool m300_save_record(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BSAVERECORDTC, BOOL(w.P != 0.0));
  return true;
}
// The input wait of the user-defined I/O; with H = 0 the part program does not wait for it.
bool m302_wait_for_input(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BWAITINPUTPORTM, BOOL{1});
  SET(G_NWAITINPUTPORTNUMBER, w.P);
  SET(G_NWAITINPUTPORTALARMTIME, w.Q);
  SET(G_NWAITINPUTPORTJUDGETYPE, w.I);
  SET(G_NWAITINPUTPORTBOARDTYPE, w.J);
  SET(G_NWAITINPUTPORTEXECUTETYPE, w.K);
  return w.H == 0.0;
}
// A user-defined output; with H = 0 the part program does not wait for it.
bool m304_user_output(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BUSERDEFINECONTROLOUTPUTM, BOOL{1});
  SET(G_DUSERDEFINECONTROLOUTPUTINDEXM, w.P);
  SET(G_DUSERDEFINECONTROLOUTPUTENABLEM, w.Q);
  SET(G_DUSERDEFINECONTROLBOARDNUMM, w.I);
  return w.H == 0.0;
}
bool m521_open(FB_CNCMCONTROL* d, const McWords& w) {
  SET_PAIR(G_BOM521OPEN1, G_BOM521OPEN2, w.P, BOOL{1});
  return false;
}
// Either close input switches both outputs off.
bool m521_close(FB_CNCMCONTROL* d, const McWords&) {
  if (run_edge(d->R521CLOSE, GET(G_BIM521CLOSE1) || GET(G_BIM521CLOSE2))) {
    SET(G_BOM521OPEN1, BOOL{0});
    SET(G_BOM521OPEN2, BOOL{0});
    acknowledge(d, 421);
  }
  return true;
}
bool m522_open(FB_CNCMCONTROL* d, const McWords& w) {
  SET_PAIR(G_BOM522OPEN1, G_BOM522OPEN2, w.P, BOOL{1});
  return false;
}
// The output whose input closed goes off, input 1 first.
bool m522_close(FB_CNCMCONTROL* d, const McWords&) {
  if (run_edge(d->R522CLOSE, GET(G_BIM522CLOSE1) || GET(G_BIM522CLOSE2))) {
    if (GET(G_BIM522CLOSE1))
      SET(G_BOM522OPEN1, BOOL{0});
    else if (GET(G_BIM522CLOSE2))
      SET(G_BOM522OPEN2, BOOL{0});
    acknowledge(d, 422);
  }
  return true;
}
#undef SET_PAIR

// --- general axes ---

constexpr int kGeneralAxes = 11;  // the per-axis arrays, axes 0 to 10

// The general axis number of H. The rows' word check refuses an H outside the per-axis arrays; the
// bound is kept here too, since H indexes them.
int general_axis(const McWords& w) {
  const INT h = to_int(w.H);
  return h >= 0 && h < kGeneralAxes ? h : -1;
}

// Element writes into the per-axis arrays, with the force guard of the whole array.
#define SET_AXIS_BOOL(name, h, v) \
  if (WRITABLE(name)) d->name.value->table[h] = (v)
#define SET_AXIS_LREAL(name, h, v) \
  if (WRITABLE(name)) store(d->name.value->table[h], (v))

const AXIS_REF* general_axis_ref(FB_CNCMCONTROL* d, int h) {
  switch (h) {
    case 0: return d->G_GENERALAXIS0.value.get();
    case 1: return d->G_GENERALAXIS1.value.get();
    case 2: return d->G_GENERALAXIS2.value.get();
    case 3: return d->G_GENERALAXIS3.value.get();
    case 4: return d->G_GENERALAXIS4.value.get();
    case 5: return d->G_GENERALAXIS5.value.get();
    case 6: return d->G_GENERALAXIS6.value.get();
    case 7: return d->G_GENERALAXIS7.value.get();
    case 8: return d->G_GENERALAXIS8.value.get();
    case 9: return d->G_GENERALAXIS9.value.get();
    default: return nullptr;
  }
}
LREAL actual_position(const AXIS_REF* axis) { return load(axis->NCTOPLC.ACTPOS); }

bool m157_zero_signal(FB_CNCMCONTROL* d, const McWords& w) {
  const int h = general_axis(w);
  if (h < 0) return false;
  SET(G_NAXISSINGELID, INT(h));
  if (d->G_BAXISZEROSINGELARR.value->table[h]) return true;
  SET_AXIS_BOOL(G_BNOSINGELALARMARR, h, BOOL{1});
  return false;
}
bool m200_jog_enable(FB_CNCMCONTROL* d, const McWords& w) {
  const int h = general_axis(w);
  if (h < 0) return false;
  const BOOL enable = to_int(w.J) != 0;
  if (to_int(w.I) != 0) {
    SET_AXIS_BOOL(G_BAXISJOGFORWARDENABLEARR, h, enable);
  } else {
    SET_AXIS_BOOL(G_BAXISJOGBACKWARDENABLEARR, h, enable);
  }
  return true;
}
// A move of an axis whose earlier request (a move answered at once with K0, a clamp, a release) has
// not ended yet is refused: the axis serves one request at a time, and each is answered only by its
// own end.
bool axis_busy(FB_CNCMCONTROL* d, int h) {
  return d->G_BAXISABSEXECUTEARR.value->table[h] || d->G_BCLAMPEXECUTEARR.value->table[h] ||
         d->G_BRELEASEENABLEARR.value->table[h];
}
McOutcome open_or_done(bool done) { return done ? McOutcome::kDone : McOutcome::kOpen; }

// Relative to the actual position of general axes 0 to 9; axis 10 has no reference: P as target.
McOutcome m201_relative_move(FB_CNCMCONTROL* d, const McWords& w) {
  const int h = general_axis(w);
  if (h < 0) return McOutcome::kUnserved;
  if (axis_busy(d, h)) return McOutcome::kRefused;
  const AXIS_REF* axis = general_axis_ref(d, h);
  SET_AXIS_BOOL(G_BAXISABSEXECUTEARR, h, BOOL{1});
  SET_AXIS_LREAL(G_DAXISABSPOSITIONARR, h, axis ? w.P + actual_position(axis) : w.P);
  SET_AXIS_LREAL(G_DAXISABSVELOCITYARR, h, w.Q);
  return open_or_done(to_int(w.K) == 0);
}
McOutcome m202_absolute_move(FB_CNCMCONTROL* d, const McWords& w) {
  const int h = general_axis(w);
  if (h < 0) return McOutcome::kUnserved;
  if (axis_busy(d, h)) return McOutcome::kRefused;
  SET_AXIS_BOOL(G_BAXISABSEXECUTEARR, h, BOOL{1});
  SET_AXIS_LREAL(G_DAXISABSPOSITIONARR, h, w.P);
  SET_AXIS_LREAL(G_DAXISABSVELOCITYARR, h, w.Q);
  return open_or_done(to_int(w.K) == 0);
}
McOutcome m203_clamp(FB_CNCMCONTROL* d, const McWords& w) {
  const int h = general_axis(w);
  if (h < 0) return McOutcome::kUnserved;
  if (axis_busy(d, h)) return McOutcome::kRefused;
  SET_AXIS_BOOL(G_BCLAMPEXECUTEARR, h, BOOL{1});
  SET_AXIS_LREAL(G_DTORQUEARR, h, w.I);
  SET_AXIS_LREAL(G_DTORQUERAMPARR, h, w.J);
  SET_AXIS_LREAL(G_DCLAMPPOSARR, h, w.P);
  SET_AXIS_LREAL(G_DVELOCITYARR, h, w.Q);
  return open_or_done(to_int(w.K) == 0);
}
McOutcome m204_release(FB_CNCMCONTROL* d, const McWords& w) {
  const int h = general_axis(w);
  if (h < 0) return McOutcome::kUnserved;
  if (axis_busy(d, h)) return McOutcome::kRefused;
  SET_AXIS_BOOL(G_BRELEASEENABLEARR, h, BOOL{1});
  SET_AXIS_LREAL(G_DRELEASEPOSARR, h, w.P);
  SET_AXIS_LREAL(G_DVELOCITYARR, h, w.Q);
  return open_or_done(to_int(w.K) == 0);
}
// The switch by I (0 zero, 1 positive limit, other negative limit) against the expected state J; a
// switch in the wrong state raises its alarm (969, 979 or 989 plus the axis) and the request waits.
bool m205_axis_switch(FB_CNCMCONTROL* d, const McWords& w) {
  const int h = general_axis(w);
  if (h < 0) return false;
  const __ARRAY_OF_BOOL_11& switches = w.I == 0.0   ? *d->G_BAXISZEROFILTERARR.value
                                       : w.I == 1.0 ? *d->G_BAXISPOSLIMITFILTERARR.value
                                                    : *d->G_BAXISNEGLIMITFILTERARR.value;
  const bool expected = w.J != 0.0;
  if ((switches.table[h] != 0) == expected) return to_int(w.K) == 0;
  const int slot = w.I == 0.0 ? 233 : w.I == 1.0 ? 234 : 235;
  const int base = w.I == 0.0 ? 969 : w.I == 1.0 ? 979 : 989;
  plc_set_alarm_slot(d, slot, INT(base + h));
  return false;
}
bool m206_homing_check(FB_CNCMCONTROL* d, const McWords&) {
  if (d->G_GENERALAXIS1.value->NCTOPLC.HOMINGSTATE && d->G_GENERALAXIS2.value->NCTOPLC.HOMINGSTATE) return true;
  plc_set_alarm_slot(d, 239, INT{1012});
  return false;
}
#undef SET_AXIS_BOOL
#undef SET_AXIS_LREAL

// --- fly-cut line, speed moves, feeding, switch axis ---

bool flycut_line(FB_CNCMCONTROL* d) { return GET(G_NMACHINETYPE) == 1; }

// Requests that the fly-cut type does not use are acknowledged unserved, before their detectors run.
bool flycut_gate(FB_CNCMCONTROL* d, const McWords&) {
  const INT type = GET(G_DFLYCUTTYPE);
  if (type == 1 || type == 2)
    for (int e = 400; e <= 403; ++e) acknowledge(d, e);
  if (type == 0 || type == 2) acknowledge(d, 405);
  return true;
}
bool m500_gear_in(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BFLYCUTGEARINEXECUTE, BOOL{1});
  SET(G_BFLYCUTGEAROUTEXECUTE, BOOL{0});
  return false;
}
bool m501_gear_out(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BFLYCUTGEARINEXECUTE, BOOL{0});
  SET(G_BFLYCUTGEAROUTEXECUTE, BOOL{1});
  return false;
}
bool m502_first_gear(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BFLYCUTFIRSTGEAR, BOOL{1});
  SET(G_DFLYCUTGEARSLAVEPOS1, actual_position(d->AXIS_FLYCUTSLAVE.value.get()));
  return false;
}
bool m503_master_velocity(FB_CNCMCONTROL* d, const McWords& w) {
  const INT h = to_int(w.H);
  if (h == 1 || h == 0) {
    SET(G_BFLYCUTMASTERVELEXECUTE, BOOL(h == 1));
    SET(G_BFLYCUTMASTERVELSTOPEXECUTE, BOOL(h == 0));
  }
  return true;
}
bool m504_slave_absolute(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BFLYCUTSLAVEABSEXECUTE, BOOL{1});
  SET(G_FFLYCUTSLAVEABSPOSITION, w.Q);
  SET(G_FFLYCUTSLAVEABSVELOCITY, w.H / 60.0);
  return w.P == 0.0;
}
// The next frame: the master moves by one part. On fly-cut type 1 B is coupled first when it is not:
// the master's move is asked only once B is in gear (TESTFLAG marks the wait), and M505 is answered
// no earlier, also with P0. A coupling the kernel refuses raises the line's coupling alarm and M505
// waits for the reset; a request the task controller withdraws ends the wait, nothing moves.
bool m505_next_frame(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_FFLYCUTMASTERABSPOSITION, actual_position(d->AXIS_FLYCUTMASTER.value.get()) + GET(G_DFLYCUTMASTERDIS) +
                                      GET(G_DFLYCUTFRAMELENGTH));
  SET(G_FFLYCUTMASTERABSVELOCITY, GET(G_DFLYCUTLOADVEL));
  if (GET(G_DFLYCUTTYPE) == 1 && !GET(G_BFLYCUTBGEARSTATUS)) {
    SET(G_BFLYCUTBGEARINEXECUTE, BOOL{1});
    plc_set_member(d->TESTFLAG, 1);
    return false;
  }
  SET(G_BFLYCUTMASTERABSEXECUTE, BOOL{1});
  return w.P == 0.0;
}
bool m505_frame_after_b(FB_CNCMCONTROL* d, const McWords&) {
  if (!d->TESTFLAG.value) return true;
  if (entry(d, 405) == 0) {
    plc_set_member(d->TESTFLAG, 0);
  } else if (GET(G_BFLYCUTBGEARSTATUS)) {
    plc_set_member(d->TESTFLAG, 0);
    SET(G_BFLYCUTMASTERABSEXECUTE, BOOL{1});
    if (table(d).PARAMETER_P[405] == 0.0) acknowledge(d, 405);
  }
  return true;
}
bool m506_flycut_end(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_BFLYCUTEND, BOOL{1});
  return true;
}
bool m507_master_relative(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BFLYCUTMASTERABSEXECUTEM507, BOOL{1});
  SET(G_FFLYCUTMASTERABSPOSITION, actual_position(d->AXIS_FLYCUTMASTER.value.get()) + w.P);
  SET(G_FFLYCUTMASTERABSVELOCITY, w.Q == 0.0 ? GET(G_DFLYCUTLOADVEL) : w.Q);
  if (w.H == 1.0) SET(G_BCAXISCROP, BOOL{1});
  return true;
}

// The speed-move group runs only with the V/B option on; without it its requests are acknowledged
// unserved in every scan.
bool speed_moves_open(FB_CNCMCONTROL* d) { return GET(G_BOPENVBMOVEVEL) != 0; }
bool speed_move_gate(FB_CNCMCONTROL* d, const McWords&) {
  if (!speed_moves_open(d))
    for (int e = 408; e <= 411; ++e) acknowledge(d, e);
  return true;
}

// P = 1 acts on the load axis (V speed move, load gear), P = 2 on the B axis, P = 3 on both.
#define SET_BY_AXES(p, load_flag, b_flag) \
  do {                                    \
    if ((p) == 1.0 || (p) == 3.0) SET(load_flag, BOOL{1}); \
    if ((p) == 2.0 || (p) == 3.0) SET(b_flag, BOOL{1});    \
  } while (0)
bool m508_speed_start(FB_CNCMCONTROL* d, const McWords& w) {
  SET_BY_AXES(w.P, G_BVMOVEVELEXECUTE, G_BBMOVEVELEXECUTE);
  return true;
}
bool m509_speed_stop(FB_CNCMCONTROL* d, const McWords& w) {
  SET_BY_AXES(w.P, G_BVMOVEVELSTOPEXECUTE, G_BBMOVEVELSTOPEXECUTE);
  return false;
}
bool m510_gear_in(FB_CNCMCONTROL* d, const McWords& w) {
  SET_BY_AXES(w.P, G_BFLYCUTLOADGEARINEXECUTE, G_BFLYCUTBGEARINEXECUTE);
  return false;
}
bool m511_gear_out(FB_CNCMCONTROL* d, const McWords& w) {
  SET_BY_AXES(w.P, G_BFLYCUTLOADGEAROUTEXECUTE, G_BFLYCUTBGEAROUTEXECUTE);
  return false;
}
#undef SET_BY_AXES

// The state test of M509 to M511, in every scan on the code's P word: P = 1 waits for the load axis,
// P = 2 for the B axis (the axes those codes command), P = 3 for both.
constexpr int32_t kStandstill = 2;
constexpr int32_t kSynchronized = 8;
template <bool (*Reached)(int32_t)>
void complete_on_axis_state(FB_CNCMCONTROL* d, int e) {
  const LREAL p = table(d).PARAMETER_P[e];
  const bool load = Reached(d->AXIS_FLYCUTLOAD.value->NCTOPLC.AXISSTATE);
  const bool b = Reached(d->G_BAXIS.value->NCTOPLC.AXISSTATE);
  if ((p == 1.0 && load) || (p == 2.0 && b) || (p == 3.0 && load && b)) acknowledge(d, e);
}
bool standstill(int32_t s) { return s == kStandstill; }
bool synchronized(int32_t s) { return s == kSynchronized; }
bool unsynchronized(int32_t s) { return s != kSynchronized; }
bool m509_done(FB_CNCMCONTROL* d, const McWords&) {
  complete_on_axis_state<standstill>(d, 409);
  return true;
}
bool m510_done(FB_CNCMCONTROL* d, const McWords&) {
  complete_on_axis_state<synchronized>(d, 410);
  return true;
}
bool m511_done(FB_CNCMCONTROL* d, const McWords&) {
  complete_on_axis_state<unsynchronized>(d, 411);
  return true;
}

bool m513_feeding(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_M513SIGN, BOOL{1});
  return false;
}
bool m514_feeding(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_M514SIGN, BOOL{1});
  return false;
}
bool m515_feeding(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_M515SIGN, BOOL{1});
  return false;
}
bool m516_feeding(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_M516SIGN, BOOL{1});
  return false;
}

// M519 to M520: the running time between the two in seconds, one count per running task-1 scan.
bool m519_interval_start(FB_CNCMCONTROL* d, const McWords&) {
  plc_set_member(d->BTON519ENABLE, 1);
  plc_set_member(d->M520NUMBLE, 0.0);
  return true;
}
bool m520_interval_end(FB_CNCMCONTROL* d, const McWords&) {
  SET(G_DFLYCUTGEARSLAVEPOS2, actual_position(d->AXIS_FLYCUTSLAVE.value.get()));
  SET(G_BPIDMASTERVEL, BOOL{1});
  SET(G_DTIMEM520, d->M520NUMBLE.value * 0.001);
  plc_set_member(d->BTON519ENABLE, 0);
  return true;
}
bool m520_count(FB_CNCMCONTROL* d, const McWords&) {
  if (d->BTON519ENABLE.value && GET(G_DCURPLCSTATE) == 1.0)
    plc_set_member(d->M520NUMBLE, d->M520NUMBLE.value + 1.0);
  return true;
}

bool m523_switch_axis_move(FB_CNCMCONTROL* d, const McWords& w) {
  SET(G_BSWITCHAXISABSM523, BOOL{1});
  SET(G_BSWITCHAXISPOSM523, w.Q);
  return true;
}
bool m524_switch_axis_confirmation(FB_CNCMCONTROL*, const McWords&) { return false; }
// The switch axis block confirms through G_BM524CLOSE.
bool m524_close(FB_CNCMCONTROL* d, const McWords&) {
  if (entry(d, 424) == 1 && GET(G_BM524CLOSE)) {
    acknowledge(d, 424);
    SET(G_BM524CLOSE, BOOL{0});
  }
  return true;
}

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
  McOutcome (*action)(FB_CNCMCONTROL*, const McWords&);
  McAck ack;
  IecRef<LREAL> FB_CNCMCONTROL::*counter;  // NUMM<code>, or null
  IEC_BYTE (*counter_flags)();
  bool (*gate)(FB_CNCMCONTROL*);  // the row runs only in scans in which this holds; null: always
  bool keeps_current_code;        // G_NCURMCODE left as it is (M304)
  bool (*words_fit)(const McWords&) = nullptr;  // the number words the action converts; null: none
  // The gate holds the request back instead: while it is shut the detector sees no request, so that
  // a request still pending when it opens rises then and is served.
  bool gate_holds = false;
};

// An action that always serves its request: TRUE when it has finished with it.
template <bool (*Action)(FB_CNCMCONTROL*, const McWords&)>
McOutcome served(FB_CNCMCONTROL* d, const McWords& w) {
  return Action(d, w) ? McOutcome::kDone : McOutcome::kOpen;
}

#define ROW(code, action, ack, counter) \
  {code, &FB_CNCMCONTROL::R##code, McEdge::kRising, nullptr, served<action>, McAck::ack, counter, nullptr, false}
#define STEP(action) \
  {0, nullptr, McEdge::kRising, nullptr, served<action>, McAck::kLater, nullptr, nullptr, nullptr, false}
#define COUNTED(code) &FB_CNCMCONTROL::NUMM##code, __GET_GLOBALFLAGS_NUMM##code
#define UNCOUNTED nullptr, nullptr
// A row that runs only while `gate` holds.
#define GATED(gate, code, action, ack) \
  {code, &FB_CNCMCONTROL::R##code, McEdge::kRising, nullptr, served<action>, McAck::ack, UNCOUNTED, gate, false}
#define GATED_STEP(gate, action) \
  {0, nullptr, McEdge::kRising, nullptr, served<action>, McAck::kLater, UNCOUNTED, gate, false}
// A row whose action converts number words: `fit` checks them first.
#define ROW_WORDS(code, action, ack, counter, fit) \
  {code, &FB_CNCMCONTROL::R##code, McEdge::kRising, nullptr, served<action>, McAck::ack, counter, nullptr, false, fit}
#define GATED_WORDS(gate, code, action, ack, fit) \
  {code, &FB_CNCMCONTROL::R##code, McEdge::kRising, nullptr, served<action>, McAck::ack, UNCOUNTED, gate, false, fit}

// A Z request of the part program (M106, M111, M112, M143, M150): it waits while the layer end owns
// Z, from M105 until the layer end is done (or pauses). M105 is answered at once and the layer end
// then ends following and lifts Z with requests of its own; a Z request served meanwhile would take
// Z from it, or lose Z to it, and one of the two would wait for ever. Served after it, each is
// answered by its own move.
bool z_free_of_layer_end(FB_CNCMCONTROL* d) {
  const INT* end = __GET_GLOBAL_G_NLAYERENDSTATETEST();
  const INT s = end != nullptr ? *end : 0;
  return !GET(G_BLAYERENDM) && (s == 0 || (s >= 600 && s < 700));
}
#define Z_ROW(code, action, ack, fit) \
  {code, &FB_CNCMCONTROL::R##code, McEdge::kRising, nullptr, served<action>, McAck::ack, COUNTED(code), \
   z_free_of_layer_end, false, fit, true}

// A row whose action returns its outcome itself and converts number words.
#define ROW_OUTCOME_WORDS(code, action, ack, counter, fit) \
  {code, &FB_CNCMCONTROL::R##code, McEdge::kRising, nullptr, action, McAck::ack, counter, nullptr, false, fit}

// The word checks of the rows whose words reach a motion block: a target that is a number, a speed
// that is a number not below 0 (0: the block's default speed).
bool finite(LREAL x) { return std::isfinite(x); }
bool speed_fits(LREAL v) { return v >= 0.0 && std::isfinite(v); }
bool target_and_speed_fit(const McWords& w) { return finite(w.P) && speed_fits(w.Q); }
// M150 H1 only stops the cycle.
bool m150_words(const McWords& w) { return w.H == 1.0 || target_and_speed_fit(w); }
bool m109_words(const McWords& w) { return w.Q == 1.0 || finite(w.P); }
bool p_finite(const McWords& w) { return finite(w.P); }
bool q_finite(const McWords& w) { return finite(w.Q); }
bool m504_words(const McWords& w) { return finite(w.Q) && speed_fits(w.H); }

// The word checks of the rows that convert words (to INT unless said otherwise).
bool p_fits(const McWords& w) { return plc_word_fits<INT>(w.P); }
bool q_fits(const McWords& w) { return plc_word_fits<INT>(w.Q); }
// The general axis number of H: the per-axis arrays hold axes 0 to 10.
bool axis_fits(const McWords& w) { return plc_word_fits(w.H, 0, kGeneralAxes - 1); }
bool m166_words(const McWords& w) { return plc_word_fits<DINT>(w.H); }
bool m200_words(const McWords& w) { return axis_fits(w) && plc_word_fits<INT>(w.I) && plc_word_fits<INT>(w.J); }
bool axis_and_k_fit(const McWords& w) { return axis_fits(w) && plc_word_fits<INT>(w.K); }
bool axis_move_fits(const McWords& w) { return axis_and_k_fit(w) && target_and_speed_fit(w); }
bool m203_words(const McWords& w) { return axis_move_fits(w) && finite(w.I) && finite(w.J); }
// M503: H always; I only starts the line (H1), where the line's velocity block converts it.
bool m503_words(const McWords& w) { return plc_word_fits<INT>(w.H) && (to_int(w.H) != 1 || plc_word_fits<INT>(w.I)); }

// Scan order: the codes 101 to 135 with their every-scan steps; 142 to 304; the fly-cut line (only
// on a fly-cut line machine); 506 and the speed-move group (only with the V/B option); feeding,
// interval count, the close detectors of 521 and 522, the switch axis; 599 and its confirmation.
const McodeRow kRows[] = {
    ROW_WORDS(101, m101_select_layer, kAtOnce, COUNTED(101), p_fits),
    ROW(102, m102_program_start, kAtOnce, COUNTED(102)),
    STEP(process_start_pulse),
    ROW(103, m103_program_end, kAtOnce, COUNTED(103)),
    STEP(process_end_pulses),
    ROW(104, m104_layer_start, kAtOnce, COUNTED(104)),
    {105, &FB_CNCMCONTROL::R105, McEdge::kWhileOne, nullptr, served<m105_layer_end>, McAck::kAtOnce, COUNTED(105),
     nullptr, false},
    Z_ROW(106, m106_lift, kIfDone, nullptr),
    ROW(108, m108_process_state, kAtOnce, COUNTED(108)),
    ROW_WORDS(109, m109_open_following, kIfDone, COUNTED(109), m109_words),
    ROW(110, m110_close_following, kLater, COUNTED(110)),
    Z_ROW(111, m111_z_relative, kLater, target_and_speed_fit),
    Z_ROW(112, m112_z_absolute, kLater, target_and_speed_fit),
    ROW(113, m113_auto_crop, kAtOnce, COUNTED(113)),
    ROW_WORDS(114, m114_find_edge, kLater, COUNTED(114), p_fits),
    ROW_WORDS(115, m115_edge_calculation, kLater, COUNTED(115), q_fits),
    STEP(m115_close),
    ROW(116, m116_cycle_start, kLater, COUNTED(116)),
    STEP(m116_close),
    ROW(117, m117_prepunching, kIfDone, COUNTED(117)),
    ROW(118, m118_layer_cut, kAtOnce, COUNTED(118)),
    ROW_WORDS(119, m119_controller_calibration, kIfDone, COUNTED(119), p_fits),
    ROW_WORDS(120, m120_z_velocity, kLater, COUNTED(120), p_finite),
    ROW(121, m121_cooling, kLater, COUNTED(121)),
    ROW(122, m122_rotation_on, kLater, COUNTED(122)),
    STEP(m122_rotation_done),
    ROW(123, m123_rotation_off, kLater, COUNTED(123)),
    STEP(m123_rotation_done),
    ROW(124, m124_gas_on, kAtOnce, COUNTED(124)),
    ROW(125, m125_gas_off, kAtOnce, COUNTED(125)),
    ROW(126, m126_ignore_touch_panel, kAtOnce, COUNTED(126)),
    ROW(127, m127_watch_touch_panel, kAtOnce, COUNTED(127)),
    ROW(128, m128_sensor_calibration, kLater, COUNTED(128)),
    ROW(129, m129_swing_enable, kLater, COUNTED(129)),
    ROW(130, m130_swing_close, kLater, COUNTED(130)),
    ROW_WORDS(131, m131_swing_angle, kAtOnce, COUNTED(131), q_finite),
    ROW(132, m132_output_on, kAtOnce, COUNTED(132)),
    ROW(133, m133_output_off, kAtOnce, COUNTED(133)),
    ROW(134, m134_open, kLater, COUNTED(134)),
    STEP(m134_close),
    ROW(135, m135_height_check, kAtOnce, COUNTED(135)),
    {142, nullptr, McEdge::kRising, start_check_edge_input, served<m142_offboard_edge>, McAck::kAtOnce, COUNTED(142),
     nullptr, false},
    Z_ROW(143, m143_lift, kIfDone, nullptr),
    {144, &FB_CNCMCONTROL::R144, McEdge::kRising, open_follow_input, m144_follow_at_layer_height, McAck::kIfDone,
     COUNTED(144), nullptr, false},
    ROW(145, m145_offboard_crop, kAtOnce, COUNTED(145)),
    ROW(147, m147_lead_off, kAtOnce, COUNTED(147)),
    ROW(148, m148_record, kAtOnce, COUNTED(148)),
    ROW(149, m149_slag_off, kAtOnce, COUNTED(149)),
    Z_ROW(150, m150_cyclic_z, kAtOnce, m150_words),
    ROW(152, m152_lead_circle_off, kAtOnce, COUNTED(152)),
    ROW(153, m153_technique_options, kAtOnce, COUNTED(153)),
    ROW_WORDS(154, m154_aux_on, kAtOnce, COUNTED(154), p_fits),
    ROW_WORDS(155, m155_aux_off, kAtOnce, COUNTED(155), p_fits),
    ROW(156, m156_record, kLater, COUNTED(156)),
    ROW_WORDS(157, m157_zero_signal, kIfDone, COUNTED(157), axis_fits),
    ROW_WORDS(160, m160_zero_focus_test, kAtOnce, COUNTED(160), p_fits),
    ROW_WORDS(161, m161_ball_bar_state, kAtOnce, COUNTED(161), p_fits),
    ROW_WORDS(162, m162_set_layer, kAtOnce, COUNTED(162), p_fits),
    ROW(163, m163_slag_close_laser, kAtOnce, UNCOUNTED),
    ROW(165, m165_frame_run_protection, kAtOnce, UNCOUNTED),
    ROW_WORDS(166, m166_vibration_suppression, kAtOnce, UNCOUNTED, m166_words),
    ROW_WORDS(167, m167_mdi_run_times, kAtOnce, UNCOUNTED, p_fits),
    ROW_WORDS(200, m200_jog_enable, kIfDone, COUNTED(200), m200_words),
    ROW_OUTCOME_WORDS(201, m201_relative_move, kIfDone, COUNTED(201), axis_move_fits),
    ROW_OUTCOME_WORDS(202, m202_absolute_move, kIfDone, COUNTED(202), axis_move_fits),
    ROW_OUTCOME_WORDS(203, m203_clamp, kIfDone, COUNTED(203), m203_words),
    ROW_OUTCOME_WORDS(204, m204_release, kIfDone, COUNTED(204), axis_move_fits),
    ROW_WORDS(205, m205_axis_switch, kIfDone, COUNTED(205), axis_and_k_fit),
    ROW(206, m206_homing_check, kIfDone, COUNTED(206)),
    ROW(300, m300_save_record, kAtOnce, UNCOUNTED),
    ROW(302, m302_wait_for_input, kIfDone, UNCOUNTED),
    {304, &FB_CNCMCONTROL::R304, McEdge::kRising, nullptr, served<m304_user_output>, McAck::kIfDone, UNCOUNTED, nullptr,
     true, p_fits},
    GATED_STEP(flycut_line, flycut_gate),
    GATED(flycut_line, 500, m500_gear_in, kLater),
    GATED(flycut_line, 501, m501_gear_out, kLater),
    GATED(flycut_line, 502, m502_first_gear, kLater),
    GATED_WORDS(flycut_line, 503, m503_master_velocity, kAtOnce, m503_words),
    GATED_WORDS(flycut_line, 504, m504_slave_absolute, kIfDone, m504_words),
    GATED(flycut_line, 505, m505_next_frame, kIfDone),
    GATED_STEP(flycut_line, m505_frame_after_b),
    GATED_WORDS(flycut_line, 507, m507_master_relative, kAtOnce, target_and_speed_fit),
    ROW(506, m506_flycut_end, kAtOnce, UNCOUNTED),
    STEP(speed_move_gate),
    GATED(speed_moves_open, 508, m508_speed_start, kAtOnce),
    GATED(speed_moves_open, 509, m509_speed_stop, kLater),
    GATED_STEP(speed_moves_open, m509_done),
    GATED(speed_moves_open, 510, m510_gear_in, kLater),
    GATED_STEP(speed_moves_open, m510_done),
    GATED(speed_moves_open, 511, m511_gear_out, kLater),
    GATED_STEP(speed_moves_open, m511_done),
    ROW(513, m513_feeding, kLater, UNCOUNTED),
    ROW(514, m514_feeding, kLater, UNCOUNTED),
    ROW(515, m515_feeding, kLater, UNCOUNTED),
    ROW(516, m516_feeding, kLater, UNCOUNTED),
    ROW(519, m519_interval_start, kAtOnce, UNCOUNTED),
    ROW(520, m520_interval_end, kAtOnce, UNCOUNTED),
    STEP(m520_count),
    ROW(521, m521_open, kLater, UNCOUNTED),
    STEP(m521_close),
    ROW(522, m522_open, kLater, UNCOUNTED),
    STEP(m522_close),
    ROW_WORDS(523, m523_switch_axis_move, kAtOnce, UNCOUNTED, q_finite),
    ROW(524, m524_switch_axis_confirmation, kLater, UNCOUNTED),
    STEP(m524_close),
    ROW(599, m599_confirmation, kLater, UNCOUNTED),
    STEP(m599_close),
};

// One row. In a reset scan a request's edge is taken but nothing acts on it: the reset, which runs
// after the rows, answers every request of the scan, and no command flag set here outlives it.
void run_row(FB_CNCMCONTROL* d, const McodeRow& r, bool reset_scan) {
  if (r.gate && !r.gate(d)) {
    if (r.gate_holds) run_edge(r.edge ? d->*r.edge : *d->R142, false);
    return;
  }
  if (r.code == 0) {
    r.action(d, McWords{});
    return;
  }
  const int e = r.code - 100;
  const INT request = entry(d, e);
  R_TRIG& detector = r.edge ? d->*r.edge : *d->R142;
  const bool rose = run_edge(detector, request != 0 || (r.also && r.also(d)));
  if (reset_scan) return;
  if (!(r.fires == McEdge::kWhileOne ? request == 1 : rose)) return;
  const McWords w = words(d, e);
  if (r.words_fit && !r.words_fit(w)) {  // refused: waits for the reset
    refuse(d, r.code);
    return;
  }
  const McOutcome outcome = r.action(d, w);
  if (outcome == McOutcome::kRefused) refuse(d, r.code);
  if (outcome == McOutcome::kUnserved || outcome == McOutcome::kRefused) return;
  const bool done = outcome == McOutcome::kDone;
  if (!r.keeps_current_code) SET(G_NCURMCODE, r.code);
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
  plc_set_member(d->TESTFLAG, 0);  // M505 waits no longer for B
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
  const bool reset_scan = GET(G_BPLCRESETBUFFER) != 0;
  for (const McodeRow& r : kRows) run_row(d, r, reset_scan);
  if (reset_scan) reset(d);
  end_pulses(d);
}
