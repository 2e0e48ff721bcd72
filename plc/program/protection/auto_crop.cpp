// The auto crop FB_AUTOCROP (M113): cut until the sheet's edge, then lift Z and switch laser cutting
// off. The border is the P word of M113 (G_DBODER).
#include "plc/program/protection/find_edge_support.h"

namespace {
enum : INT { kIdle = 0, kWaitFollow = 5, kSearch = 10, kEnd = 11, kDone = 20 };
constexpr LREAL kFollowWaitMs = 100.0;
constexpr LREAL kMinSpeed = 2.0;
}  // namespace

void FB_AUTOCROP_init__(FB_AUTOCROP* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->G_AUTOCROPSTATUS, kIdle, retain);
  R_TRIG_init__(&data__->RTRIGAUTOCROP, retain);
  TON_init__(&data__->FOLLOWTON, retain);
  FB_AUTOCROP_REFS(PROTECTION_BIND_REF)
  FINDEDGE_INIT_COMMON();
}

void FB_AUTOCROP_body__(FB_AUTOCROP* data__) {
  if (!plc_block_runs(data__)) return;
  FB_AUTOCROP& b = *data__;
  const LREAL border = PG(G_DBODER);

  // The request is consumed at once: clearing the global lets R_TRIG see it low, so the next
  // request gives a new rising edge. A request during a running crop restarts it from the wait.
  if (plc_rtrig(b.RTRIGAUTOCROP, PG(G_AUTOCROPTRIG) != 0)) {
    plc_set_member(b.G_AUTOCROPSTATUS, kWaitFollow);
    PSET(G_AUTOCROPTRIG, 0);
    plc_ton_reset(b.FOLLOWTON);
    plc_set_member(b.FINDEDGE.EXECUTE, 0);
  }

  switch (b.G_AUTOCROPSTATUS.value) {
    case kWaitFollow: {
      findedge_vibration_suppression_off(data__);
      const bool late = plc_ton(b.FOLLOWTON, true, plc_ms(kFollowWaitMs));
      // With border 2.0 and follow height 1.0 the gap must be below 3.0. If it is not after 100
      // ms, the alarm is raised and the search starts all the same.
      if (PG(G_FZAXISHEIGHT) < border + PG(G_FZFOLLOWHEIGHT)) {
        plc_set_member(b.G_AUTOCROPSTATUS, kSearch);
      } else if (late) {
        PSET(G_BFINDEAGEFOLLOWALARM, 1);
        plc_set_member(b.G_AUTOCROPSTATUS, kSearch);
      }
      break;
    }
    case kSearch:
      findedge_vibration_suppression_off(data__);
      findedge_search(data__, kMinSpeed);
      if (b.FINDEDGE.BFINEDG.value) {
        findedge_handle_edge(data__);
        plc_set_member(b.G_AUTOCROPSTATUS, kEnd);
      }
      break;
    // Runs one scan after the edge was handled; kDone then falls to the default branch, which
    // returns to idle.
    case kEnd:
      PSET(G_BOFINDEAGE, 0);
      PSET(G_BLASERCUTTINGENABLE, 0);
      findedge_detect(data__, false);
      plc_set_member(b.G_AUTOCROPSTATUS, kDone);
      break;
    default:
      plc_set_member(b.G_AUTOCROPSTATUS, kIdle);
      break;
  }

  // Tested after the switch, so a stop wins over a request or an edge seen in the same scan.
  if (PG(G_BPLCRESETBUFFER) || plc_program_stop() || plc_emergency_stop()) {  // the crop ends for good
    PSET(G_AUTOCROPTRIG, 0);
    plc_set_member(b.FINDEDGE.EXECUTE, 0);
    plc_set_member(b.G_AUTOCROPSTATUS, kIdle);
  }
  // Called in idle too, as FC_FINDEDGE clears its latch only in a call with EXECUTE low.
  findedge_run_detector(data__, border);
}
