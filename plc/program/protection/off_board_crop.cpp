// The off-board crop FB_OFFBOARDCROP (M142): a cut that ends at the sheet's edge, variant A (H1:
// wait for following, search, pause path lifting and following again) or B (search while following,
// laser off at the edge), with the border of the P word (G_DBORDERFORCUTEDGE). A programmed cutting
// speed below 100.0 refuses the request. Besides, after piercing off the board the block starts
// following once 50.0 of path is travelled over the sheet.
#include <algorithm>

#include "plc/program/protection/find_edge_support.h"

namespace {
// Variant A goes 3, 5, 15 and back to 0; a pause during its search detours through 7 to 12 and
// re-enters at 3. Variant B goes 20, 22, 25 and back to 0.
enum : INT {
  kIdle = 0,
  kAWaitFollow = 3,
  kASearch = 5,
  kAPauseLift = 7,
  kAPauseLifting = 8,
  kAPauseWaitStart = 9,
  kAPauseFollow = 10,
  kAPauseRelease = 12,
  kAEnd = 15,
  kBSearch = 20,
  kBEnd = 22,
  kBDone = 25,
};
enum : INT { kDistIdle = 0, kDistCounting = 10 };
constexpr LREAL kMinCuttingSpeed = 100.0;
constexpr LREAL kFollowWaitMs = 100.0;
// Variant A alone uses these two together: at speed 2.0 or slower, detection stays off until more
// than 5.0 of path is travelled.
constexpr LREAL kMinSearchSpeed = 2.0;
constexpr LREAL kMinSearchPath = 5.0;
constexpr LREAL kMinMovingSpeed = 1.0;
// Turns speed into path per scan, so both distance counters are right only if the block runs once
// per millisecond: speed 1000.0 adds 1.0 a scan.
constexpr LREAL kScanSeconds = 0.001;
constexpr LREAL kFollowStartPath = 50.0;
constexpr LREAL kFollowStartGap = 7.5;

void edge_at_board(FB_OFFBOARDCROP* data__) {
  findedge_handle_edge(data__);
  PSET(G_DXBOARDPOS, PG(G_FICURRENTCOORDX));
  PSET(G_DYBOARDPOS, PG(G_FICURRENTCOORDY));
}

// The maximum starts from the Z stored when the request is taken; without that, a higher peak of
// an earlier crop would remain.
void track_max_z(FB_OFFBOARDCROP* data__) {
  PSET(G_FMAXZCOORDINATEAUTOCROP, std::max(PG(G_FMAXZCOORDINATEAUTOCROP), PG(G_FZCOORDINATE)));
}

// Executes one state per scan. The detector runs after it, so BFINEDG read here is the result of
// the previous scan.
void run_crop(FB_OFFBOARDCROP* data__, LREAL border) {
  FB_OFFBOARDCROP& b = *data__;
  const LREAL speed = PG(G_FIXYCURRENTSPEEDFILTER);
  const bool running = findedge_program_running(data__);
  switch (b.AUTOCROPSTATUS.value) {
    case kAWaitFollow: {
      findedge_vibration_suppression_off(data__);
      // Called before the height check so the time counts from the first waiting scan; a new
      // request and the end of a pause both reset it.
      const bool late = plc_ton(b.FOLLOWTON, true, plc_ms(kFollowWaitMs));
      // With border 2.0 and follow height 1.0, the gap must be below 3.0 to count as following.
      if (PG(G_FZAXISHEIGHT) < border + PG(G_FZFOLLOWHEIGHT)) {
        plc_set_member(b.AUTOCROPSTATUS, kASearch);
      } else if (late) {
        // The alarm only reports; the search begins regardless.
        PSET(G_BFINDEAGEFOLLOWALARM, 1);
        plc_set_member(b.AUTOCROPSTATUS, kASearch);
      }
      break;
    }
    case kASearch:
      findedge_vibration_suppression_off(data__);
      // At speed 2.0, detection is off with 4.0 travelled and on with 5.1. At speed 3.0 it is on
      // at once, but never while the program is not running.
      findedge_detect(data__, !((speed <= kMinSearchSpeed && b.GONEDIST.value <= kMinSearchPath) || !running));
      // In a dry run or with following closed, movement above 1.0 in a running program stands in
      // for the detector's result.
      if (b.FINDEDGE.BFINEDG.value ||
          ((PG(G_BDRYRUNENABLE) || PG(G_BHMICLOSEFOLLOW)) && speed > kMinMovingSpeed && running)) {
        edge_at_board(data__);
        plc_set_member(b.AUTOCROPSTATUS, kAEnd);
      }
      track_max_z(data__);
      // Path motion stays disabled from here until kAPauseRelease, so the head cannot travel while
      // Z is lifted.
      if (PG(G_BPLCPAUSEBUFFER)) {
        PSET(G_BOCNCMOVEDISABLE, 1);
        plc_set_member(b.AUTOCROPSTATUS, kAPauseLift);
      }
      break;
    case kAPauseLift:
      PSET(G_BZLIFTINGEXECUTE, 1);
      // Detection goes off along with the lift, whose growing gap would otherwise look like an
      // edge.
      findedge_detect(data__, false);
      plc_set_member(b.AUTOCROPSTATUS, kAPauseLifting);
      break;
    case kAPauseLifting:
      if (PG(G_BZLIFTINGDONE)) {
        PSET(G_BZLIFTINGEXECUTE, 0);
        plc_set_member(b.AUTOCROPSTATUS, kAPauseWaitStart);
      }
      break;
    case kAPauseWaitStart:
      if (PG(G_BPLCSTARTBUFFER)) {
        // The follow height must be in place before following is requested.
        PSET(G_FZFOLLOWHEIGHT, PG(G_DFOLLOWHEIGHTM));
        PSET(G_BZFOLLOWEXECUTE, 1);
        plc_set_member(b.AUTOCROPSTATUS, kAPauseFollow);
      }
      break;
    case kAPauseFollow:
      if (PG(G_BZFOLLOWDONE)) {
        PSET(G_BZFOLLOWEXECUTE, 0);
        plc_set_member(b.AUTOCROPSTATUS, kAPauseRelease);
      }
      break;
    case kAPauseRelease:
      // Back to the follow check with a fresh timer. The travelled path also restarts at 0.0,
      // since it is kept only in kASearch.
      PSET(G_BOCNCMOVEDISABLE, 0);
      plc_ton_reset(b.FOLLOWTON);
      plc_set_member(b.AUTOCROPSTATUS, kAWaitFollow);
      break;
    // Reached one scan after the edge, which makes the edge output a one-scan pulse. Unlike
    // variant B, the laser enable is left alone.
    case kAEnd:
      PSET(G_BOFINDEAGE, 0);
      findedge_detect(data__, false);
      plc_set_member(b.AUTOCROPSTATUS, kIdle);
      break;
    case kBSearch:
      findedge_vibration_suppression_off(data__);
      // No slow-speed exception as in variant A: speed 1.0 or less, or following not done, keeps
      // detection off.
      findedge_detect(data__, speed > kMinMovingSpeed && running && PG(G_BZFOLLOWDONE));
      if (b.FINDEDGE.BFINEDG.value || (PG(G_BDRYRUNENABLE) && speed > kMinMovingSpeed && running)) {
        findedge_handle_edge(data__);
        plc_set_member(b.AUTOCROPSTATUS, kBEnd);
      }
      track_max_z(data__);
      break;
    case kBEnd:
      PSET(G_BOFINDEAGE, 0);
      PSET(G_BLASERCUTTINGENABLE, 0);
      findedge_detect(data__, false);
      plc_set_member(b.AUTOCROPSTATUS, kBDone);
      break;
    // kBDone ends here too, as does a value outside the enum.
    default:
      plc_set_member(b.AUTOCROPSTATUS, kIdle);
      break;
  }
}

// Following starts after piercing off the board, once the head has travelled over the sheet.
void run_follow_start(FB_OFFBOARDCROP* data__) {
  FB_OFFBOARDCROP& b = *data__;
  const bool enable = PG(G_BOFFBOARDCROPENABLE) != 0;
  // A new enable restarts the distance. In a dry run or with following closed the counter stays
  // idle, so no following is requested.
  if (plc_rtrig(b.RTRIGENABLE, enable)) {
    plc_set_member(b.OFFBOARDCROPDIS, 0.0);
    plc_set_member(b.OFFBOARDCROPDISSTATE,
                   (PG(G_BDRYRUNENABLE) || PG(G_BHMICLOSEFOLLOW)) ? kDistIdle : kDistCounting);
  }
  // Evaluated before the early return so the trigger sees the signal in every scan, also while
  // nothing is counted.
  if (plc_ftrig(b.FTRIGENABLE, enable)) plc_set_member(b.OFFBOARDCROPDISSTATE, kDistIdle);
  if (b.OFFBOARDCROPDISSTATE.value != kDistCounting) return;
  plc_set_member(b.OFFBOARDCROPDIS, b.OFFBOARDCROPDIS.value + PG(G_FIXYCURRENTSPEEDFILTER) * kScanSeconds);
  // At speed 1000.0 the path passes 50.0 after about 51 scans. If the gap is then 8.0, counting
  // goes on and following starts once it drops below 7.5.
  if (b.OFFBOARDCROPDIS.value > kFollowStartPath && PG(G_FZAXISHEIGHT) < kFollowStartGap) {
    PSET(G_FZFOLLOWHEIGHT, b.CURUSELAYEROBJ->DIRECUT_CUTTING.FCUTTING_HEIGHT);
    PSET(G_BZFOLLOWEXECUTE, 1);
    // Going idle limits this to one follow request per rising enable.
    plc_set_member(b.OFFBOARDCROPDISSTATE, kDistIdle);
  }
}
}  // namespace

void FB_OFFBOARDCROP_init__(FB_OFFBOARDCROP* data__, BOOL retain) {
  FB_OFFBOARDCROP& b = *data__;
  plc_block_init_en(data__, retain);
  plc_init_member(b.AUTOCROPSTATUS, kIdle, retain);
  plc_init_member(b.GONEDIST, 0.0, retain);
  plc_init_member(b.OFFBOARDCROPDIS, 0.0, retain);
  plc_init_member(b.OFFBOARDCROPDISSTATE, kDistIdle, retain);
  R_TRIG_init__(&b.RTRIGCROP, retain);
  R_TRIG_init__(&b.RTRIGENABLE, retain);
  F_TRIG_init__(&b.FTRIGENABLE, retain);
  TON_init__(&b.FOLLOWTON, retain);
  FB_OFFBOARDCROP_REFS(PROTECTION_BIND_REF)
  FINDEDGE_INIT_COMMON();
  // run_follow_start reads the cutting height through this reference, so it must be bound before
  // the first scan.
  b.CURUSELAYEROBJ = SegmentRef<ST_TECHDATAH>::of(__GET_GLOBAL_CURUSELAYEROBJ());
}

// The order matters: take the request, add the path, run the states, then let a stop override
// them, and run the detector last with the resulting EXECUTE.
void FB_OFFBOARDCROP_body__(FB_OFFBOARDCROP* data__) {
  if (!plc_block_runs(data__)) return;
  FB_OFFBOARDCROP& b = *data__;
  const LREAL border = PG(G_DBORDERFORCUTEDGE);

  const bool a = PG(G_OFFBOARDCROPFINDEAGEA) != 0;
  const bool requested = a || PG(G_OFFBOARDCROPFINDEAGEB);
  if (plc_rtrig(b.RTRIGCROP, requested)) {
    // 99.0 is refused, 100.0 accepted. A refusal also ends a crop already in progress.
    if (PG(G_FOCUTTINGSPEED) < kMinCuttingSpeed) {
      PSET(G_OFFBOARDCROPSPEEDERROR, 1);
      plc_set_member(b.AUTOCROPSTATUS, kIdle);
    } else {
      // If both variants are requested at once, A wins.
      plc_set_member(b.AUTOCROPSTATUS, a ? kAWaitFollow : kBSearch);
    }
    // Clearing the requests lets the trigger fall, so the next request gives a new rising edge.
    PSET(G_OFFBOARDCROPFINDEAGEA, 0);
    PSET(G_OFFBOARDCROPFINDEAGEB, 0);
    PSET(G_FMAXZCOORDINATEAUTOCROP, PG(G_FZCOORDINATE));
    plc_ton_reset(b.FOLLOWTON);
    plc_set_member(b.FINDEDGE.EXECUTE, 0);
  }

  // Counted before run_crop, so its path limit already includes this scan; leaving kASearch sets
  // it back to 0.0.
  if (b.AUTOCROPSTATUS.value == kASearch)
    plc_set_member(b.GONEDIST, b.GONEDIST.value + PG(G_FIXYCURRENTSPEEDFILTER) * kScanSeconds);
  else
    plc_set_member(b.GONEDIST, 0.0);

  run_crop(data__, border);
  run_follow_start(data__);

  // Placed after the state steps so that it overrides a state chosen in this same scan.
  if (PG(G_BPLCRESETBUFFER) || PG(G_BCLEARALARM) || plc_program_stop() || plc_emergency_stop()) {
    PSET(G_OFFBOARDCROPFINDEAGEA, 0);
    plc_set_member(b.AUTOCROPSTATUS, kIdle);
    plc_set_member(b.OFFBOARDCROPDISSTATE, kDistIdle);
    plc_set_member(b.FINDEDGE.EXECUTE, 0);
  }
  findedge_run_detector(data__, border);
}
