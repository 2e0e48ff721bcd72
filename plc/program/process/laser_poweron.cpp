/*
 * Brings the laser source up and down in the step order that G_NLASERBRAND selects, and turns
 * source status bits into alarm numbers. FB_LASERPOWERONCONTROL runs at most one sequence block
 * per scan; that block turns edges of a common request into NLASERSTATE, and its state switch
 * writes shared outputs such as G_BOLASERPOWERON. FB_LASERPOWERONTKETHERCAT builds control words
 * from the same request, the gate and the set-points, with its own state numbering. Two status
 * blocks work apart from this and fill alarm slots 353 and 354. A block's init must run before its
 * body, since it binds the globals the body uses.
 */
#include "plc/program/process/laser_poweron.h"

#include <initializer_list>

#include "plc/program/process/laser_words.h"
#include "plc/program/scan_helpers.h"

namespace {

// TIME values are seconds, then nanoseconds: {0, 200000000} is 200 ms per stage, so the fourth
// staged output follows the power-on output by about 800 ms.
constexpr TIME IPG_STAGE = {0, 200000000};
constexpr TIME NL_ENABLE_DELAY = {3, 0};
constexpr TIME LJ_ACTIVATE_DELAY = {0, 500000000};
constexpr TIME LJ_POWER_DELAY = {1, 0};
constexpr TIME LJ_ASK_DELAY = {6, 0};
constexpr TIME TK_LAMP_BLINK = {1, 0};
constexpr TIME POWERON_SYNCHRONISATION = {0, 500000000};

// Common part of the five sequence blocks' init. The template reaches members by name, so a block
// type used here must have both triggers, NLASERSTATE and the three globals bound below.
template <class B>
void sequence_init(B* data__, BOOL retain) {
  plc_init_member(data__->EN, 1, retain);
  plc_init_member(data__->ENO, 1, retain);
  R_TRIG_init__(&data__->RTRIGGERPOWERON, retain);
  F_TRIG_init__(&data__->FTRIGGERPOWERON, retain);
  plc_init_member(data__->NLASERSTATE, 0, retain);
  PLC_BIND_GLOBAL(G_BLASERPOWERONHMI, retain);
  PLC_BIND_GLOBAL(G_BLASERPOWERONENABLE, retain);
  PLC_BIND_GLOBAL(G_BOLASERPOWERON, retain);
}

// EN handling and the request edges of a sequence block; false when the block does not run.
template <class B>
bool sequence_start(B* data__) {
  // While the block does not run, its triggers keep the request they last saw. A request that
  // changed meanwhile and still stands gives its edge in the first scan that runs again.
  if (!plc_block_runs(data__)) return false;
  // The two sources are ORed before the edge test: with the HMI switch on, a rise or fall of
  // G_BLASERPOWERONENABLE gives no edge and disturbs no sequence.
  const bool request = PLC_GLOBAL(G_BLASERPOWERONHMI) || PLC_GLOBAL(G_BLASERPOWERONENABLE);
  // An edge overwrites whatever state the sequence was in. A request withdrawn halfway goes
  // straight to state 1, and a timer left part-run must be reset before it serves again.
  if (plc_rtrig(data__->RTRIGGERPOWERON, request)) plc_set_member(data__->NLASERSTATE, 2);
  if (plc_ftrig(data__->FTRIGGERPOWERON, request)) plc_set_member(data__->NLASERSTATE, 1);
  return true;
}

// The power-on output following the request: state 2 on, state 1 off, then 0.
template <class B>
void follow_request(B* data__) {
  // The state returns to 0 in the scan that writes, so the output is written once per request
  // edge, and a later write by other code stands until the next edge.
  switch (data__->NLASERSTATE.value) {
    case 2:
      PLC_WRITE_GLOBAL(G_BOLASERPOWERON, 1);
      plc_set_member(data__->NLASERSTATE, 0);
      break;
    case 1:
      PLC_WRITE_GLOBAL(G_BOLASERPOWERON, 0);
      plc_set_member(data__->NLASERSTATE, 0);
      break;
    default:
      break;
  }
}

// Common to the TK and LJ blocks. It runs beside sequence_init, which binds the G_BOLASERPOWERON
// that handshake_off also writes.
template <class B>
void handshake_init(B* data__, BOOL retain) {
  TON_init__(&data__->TON0, retain);
  TON_init__(&data__->TON1, retain);
  TON_init__(&data__->TON2, retain);
  TON_init__(&data__->TON3, retain);
  plc_init_member(data__->BLASERACTIVATEREPLY, 0, retain);
  plc_init_member(data__->BLASERPOWERSIGREPLY, 0, retain);
  plc_init_member(data__->BLASERASKSIGREPLY, 0, retain);
  PLC_BIND_GLOBAL(G_BOLASERPOWERLED, retain);
  PLC_BIND_GLOBAL(G_BOLASERACTIVATE, retain);
  PLC_BIND_GLOBAL(G_BOLASERPOWERSIG, retain);
  PLC_BIND_GLOBAL(G_BOLASERASKSIG, retain);
  PLC_BIND_GLOBAL(G_BILASERACTIVATEREPLY, retain);
  PLC_BIND_GLOBAL(G_BILASERPOWERSIGREPLY, retain);
  PLC_BIND_GLOBAL(G_BILASERASKSIGREPLY, retain);
}

// Power-on, lamp and the three handshake outputs off, the reply-missing flags cleared, every timer
// restarted: the power-off of the TK and LJ sequences.
template <class B>
void handshake_off(B* data__) {
  PLC_WRITE_GLOBAL(G_BOLASERPOWERON, 0);
  PLC_WRITE_GLOBAL(G_BOLASERPOWERLED, 0);
  PLC_WRITE_GLOBAL(G_BOLASERACTIVATE, 0);
  PLC_WRITE_GLOBAL(G_BOLASERPOWERSIG, 0);
  PLC_WRITE_GLOBAL(G_BOLASERASKSIG, 0);
  plc_set_member(data__->BLASERACTIVATEREPLY, 0);
  plc_set_member(data__->BLASERPOWERSIGREPLY, 0);
  plc_set_member(data__->BLASERASKSIGREPLY, 0);
  // A TON starts afresh only after its input has been FALSE. Without these resets a timer cut off
  // in mid-step would keep its old start, and the next power-on would wait too short a time.
  plc_ton_reset(data__->TON0);
  plc_ton_reset(data__->TON1);
  plc_ton_reset(data__->TON2);
  plc_ton_reset(data__->TON3);
  // Back to idle in the same scan, so the clearing runs once per falling edge.
  plc_set_member(data__->NLASERSTATE, 0);
}

}  // namespace

void FB_LASERPOWERONTY_init__(FB_LASERPOWERONTY* data__, BOOL retain) { sequence_init(data__, retain); }

void FB_LASERPOWERONTY_body__(FB_LASERPOWERONTY* data__) {
  if (sequence_start(data__)) follow_request(data__);
}

void FB_LASERPOWERONIPG_init__(FB_LASERPOWERONIPG* data__, BOOL retain) {
  sequence_init(data__, retain);
  plc_init_member(data__->IPGPOWERONSTATAS, 0, retain);
  R_TRIG_init__(&data__->RTRIGGERPOWERON1, retain);
  F_TRIG_init__(&data__->FTRIGGERPOWERON1, retain);
  TON_init__(&data__->TONIPG1, retain);
  TON_init__(&data__->TONIPG2, retain);
  TON_init__(&data__->TONIPG3, retain);
  TON_init__(&data__->TONIPG4, retain);
  PLC_BIND_GLOBAL(G_BOIPGLASERPOWERON1, retain);
  PLC_BIND_GLOBAL(G_BOIPGLASERPOWERON2, retain);
  PLC_BIND_GLOBAL(G_BOIPGLASERPOWERON3, retain);
  PLC_BIND_GLOBAL(G_BOIPGLASERPOWERON4, retain);
  PLC_BIND_GLOBAL(G_BPLCRESETBUFFER, retain);
}

namespace {

// The staged power-on output n (1 to 4).
void ipg_stage_store(FB_LASERPOWERONIPG* data__, int n, BOOL on) {
  switch (n) {
    case 1:
      PLC_WRITE_GLOBAL(G_BOIPGLASERPOWERON1, on);
      break;
    case 2:
      PLC_WRITE_GLOBAL(G_BOIPGLASERPOWERON2, on);
      break;
    case 3:
      PLC_WRITE_GLOBAL(G_BOIPGLASERPOWERON3, on);
      break;
    default:
      PLC_WRITE_GLOBAL(G_BOIPGLASERPOWERON4, on);
      break;
  }
}

}  // namespace

void FB_LASERPOWERONIPG_body__(FB_LASERPOWERONIPG* data__) {
  if (!sequence_start(data__)) return;
  follow_request(data__);
  // The staging is driven by the output, not by the request: a change of G_BOLASERPOWERON made by
  // other code starts or ends it too. A change made by follow_request is seen in the same scan.
  const bool on = PLC_GLOBAL(G_BOLASERPOWERON);
  if (plc_rtrig(data__->RTRIGGERPOWERON1, on)) {
    // An earlier ramp may have been cut off within stage 1 and left this timer started. The timers
    // of stages 2 to 4 are reset on the hand-over from the stage before.
    plc_ton_reset(data__->TONIPG1);
    plc_set_member(data__->IPGPOWERONSTATAS, 10);
  }
  // State 100 replaces any stage, so a ramp under way stops; it then holds until the next rising
  // edge.
  if (plc_ftrig(data__->FTRIGGERPOWERON1, on)) plc_set_member(data__->IPGPOWERONSTATAS, 100);

  switch (data__->IPGPOWERONSTATAS.value) {
    case 10:
    case 20:
    case 30:
    case 40: {  // stage n (1 to 4) in state 10 n
      // State 20 gives n = 2: TONIPG2 is timed, then TONIPG3 is made ready, output 2 written and
      // the state set to 30. State 40 gives n = 4, which has no next timer, so the n < 4 tests
      // keep the index inside the array and end the ramp in state 0.
      const int n = data__->IPGPOWERONSTATAS.value / 10;
      TON* const timers[] = {&data__->TONIPG1, &data__->TONIPG2, &data__->TONIPG3, &data__->TONIPG4};
      if (plc_ton(*timers[n - 1], true, IPG_STAGE)) {
        plc_ton_reset(*timers[n - 1]);
        if (n < 4) plc_ton_reset(*timers[n]);
        ipg_stage_store(data__, n, PLC_GLOBAL(G_BOLASERPOWERON));
        plc_set_member(data__->IPGPOWERONSTATAS, n < 4 ? 10 * (n + 1) : 0);
      }
      break;
    }
    case 0:
      plc_set_member(data__->IPGPOWERONSTATAS, 0);
      plc_set_member(data__->NLASERSTATE, 0);
      break;
    case 100:
      // Switching off is not staggered: the four outputs drop in one scan and are written 0 again
      // in each scan spent in state 100.
      for (int n = 1; n <= 4; ++n) ipg_stage_store(data__, n, 0);
      break;
    default:
      break;
  }
  // Placed after the switch to have the last word: while the flag stands, all four outputs take
  // the power-on output at once, without the 200 ms steps. The stage state is left alone, so a
  // ramp under way runs on.
  if (PLC_GLOBAL(G_BPLCRESETBUFFER)) {
    const BOOL now = PLC_GLOBAL(G_BOLASERPOWERON);
    for (int n = 1; n <= 4; ++n) ipg_stage_store(data__, n, now);
  }
}

void FB_LASERPOWERONNL_init__(FB_LASERPOWERONNL* data__, BOOL retain) {
  sequence_init(data__, retain);
  TON_init__(&data__->TON0, retain);
  PLC_BIND_GLOBAL(G_BOMAINSON, retain);
  PLC_BIND_GLOBAL(G_BOEXTENIN, retain);
}

void FB_LASERPOWERONNL_body__(FB_LASERPOWERONNL* data__) {
  if (!sequence_start(data__)) return;
  switch (data__->NLASERSTATE.value) {
    case 2:
      PLC_WRITE_GLOBAL(G_BOLASERPOWERON, 1);
      // State 3 is first run in the next scan, so G_BOMAINSON follows G_BOLASERPOWERON by one
      // scan, and G_BOEXTENIN comes 3 s after that.
      plc_set_member(data__->NLASERSTATE, 3);
      break;
    case 3:
      PLC_WRITE_GLOBAL(G_BOMAINSON, 1);
      if (plc_ton(data__->TON0, true, NL_ENABLE_DELAY)) {
        PLC_WRITE_GLOBAL(G_BOEXTENIN, 1);
        plc_ton_reset(data__->TON0);
        plc_set_member(data__->NLASERSTATE, 0);
      }
      break;
    case 1:
      PLC_WRITE_GLOBAL(G_BOLASERPOWERON, 0);
      PLC_WRITE_GLOBAL(G_BOMAINSON, 0);
      PLC_WRITE_GLOBAL(G_BOEXTENIN, 0);
      // The request may fall within the 3 s wait; the timer must then start from zero at the next
      // power-on.
      plc_ton_reset(data__->TON0);
      plc_set_member(data__->NLASERSTATE, 0);
      break;
    default:
      break;
  }
}

void FB_LASERPOWERONTK_init__(FB_LASERPOWERONTK* data__, BOOL retain) {
  sequence_init(data__, retain);
  plc_init_member(data__->NTKLED, 0, retain);
  plc_init_member(data__->NERRORID, 0, retain);
  // Seconds allowed for each of the three answers, not for the whole sequence: with 60, three slow
  // answers can take nearly 180 s without an error.
  plc_init_member(data__->NTKTIMEOUT, 60, retain);
  handshake_init(data__, retain);
}

namespace {

// One handshake step of the TK sequence: the output, then the answer within NTKTIMEOUT seconds.
void tk_step(FB_LASERPOWERONTK* data__, IecRef<BOOL>& output, IEC_BYTE output_flags, bool reply, TON& timer,
             INT next, INT error) {
  // The output goes on before the answer is looked at, and is written again in each scan of the
  // step.
  plc_guarded_store(output, output_flags, BOOL{1});
  // The answer is tested before the timer, so one that arrives in the scan in which the time runs
  // out still counts. An answer already standing moves the state on in the step's first scan.
  if (reply) {
    plc_ton_reset(timer);
    plc_set_member(data__->NLASERSTATE, next);
  } else if (plc_ton(timer, true, plc_s(data__->NTKTIMEOUT.value))) {
    // A timeout only records the error and goes to state 50. The block leaves the power-on output
    // and the handshake outputs raised so far as they are until the request falls.
    plc_ton_reset(timer);
    plc_set_member(data__->NERRORID, error);
    plc_set_member(data__->NLASERSTATE, 50);
  }
}

}  // namespace

void FB_LASERPOWERONTK_body__(FB_LASERPOWERONTK* data__) {
  if (!sequence_start(data__)) return;
  switch (data__->NLASERSTATE.value) {
    case 2:
      PLC_WRITE_GLOBAL(G_BOLASERPOWERON, 1);
      plc_set_member(data__->NLASERSTATE, 3);
      break;
    case 3:
      // Clears what the last attempt left, one scan after the power-on output and before state 4
      // raises the first handshake output in the following scan.
      PLC_WRITE_GLOBAL(G_BOLASERPOWERLED, 0);
      PLC_WRITE_GLOBAL(G_BOLASERACTIVATE, 0);
      PLC_WRITE_GLOBAL(G_BOLASERPOWERSIG, 0);
      PLC_WRITE_GLOBAL(G_BOLASERASKSIG, 0);
      plc_set_member(data__->BLASERACTIVATEREPLY, 0);
      plc_set_member(data__->BLASERPOWERSIGREPLY, 0);
      plc_set_member(data__->BLASERASKSIGREPLY, 0);
      plc_ton_reset(data__->TON1);
      plc_ton_reset(data__->TON2);
      plc_ton_reset(data__->TON3);
      plc_set_member(data__->NTKLED, 1);
      plc_set_member(data__->NERRORID, 0);
      plc_set_member(data__->NLASERSTATE, 4);
      break;
    case 4:
      // The error numbers 501, 502 and 503 tell which step got no answer; state 50 turns them into
      // the matching flag.
      tk_step(data__, data__->G_BOLASERACTIVATE, __GET_GLOBALFLAGS_G_BOLASERACTIVATE(),
              PLC_GLOBAL(G_BILASERACTIVATEREPLY), data__->TON0, 5, 501);
      break;
    case 5:
      tk_step(data__, data__->G_BOLASERPOWERSIG, __GET_GLOBALFLAGS_G_BOLASERPOWERSIG(),
              PLC_GLOBAL(G_BILASERPOWERSIGREPLY), data__->TON1, 6, 502);
      break;
    case 6:
      tk_step(data__, data__->G_BOLASERASKSIG, __GET_GLOBALFLAGS_G_BOLASERASKSIG(),
              PLC_GLOBAL(G_BILASERASKSIGREPLY), data__->TON2, 7, 503);
      break;
    case 7:
      plc_set_member(data__->NTKLED, 2);
      plc_set_member(data__->NLASERSTATE, 0);
      break;
    case 50:
      // TRUE in these flags means that the answer is missing, in spite of their names. NERRORID
      // keeps its value afterwards, until the next power-on or power-off clears it.
      switch (data__->NERRORID.value) {
        case 501:
          plc_set_member(data__->BLASERACTIVATEREPLY, 1);
          break;
        case 502:
          plc_set_member(data__->BLASERPOWERSIGREPLY, 1);
          break;
        case 503:
          plc_set_member(data__->BLASERASKSIGREPLY, 1);
          break;
        default:
          break;
      }
      plc_set_member(data__->NTKLED, 3);
      plc_set_member(data__->NLASERSTATE, 0);
      break;
    case 1:
      // Without this the lamp switch below would go on blinking the lamp that handshake_off puts
      // out.
      plc_set_member(data__->NTKLED, 0);
      plc_set_member(data__->NERRORID, 0);
      handshake_off(data__);
      break;
    default:
      break;
  }

  // Runs after the sequence in each scan. NTKLED 1 persists and blinks the lamp; 2 and 3 are
  // carried out in the scan that sets them and fall back to 0, in which the lamp keeps its last
  // state.
  switch (data__->NTKLED.value) {
    case 1:
      // The lamp toggles each second, so a full blink takes about 2 s. Without the reset the
      // elapsed timer would toggle it in every scan.
      if (plc_ton(data__->TON3, true, TK_LAMP_BLINK)) {
        plc_ton_reset(data__->TON3);
        PLC_WRITE_GLOBAL(G_BOLASERPOWERLED, !PLC_GLOBAL(G_BOLASERPOWERLED));
      }
      break;
    case 2:
      PLC_WRITE_GLOBAL(G_BOLASERPOWERLED, 1);
      plc_ton_reset(data__->TON3);
      plc_set_member(data__->NTKLED, 0);
      break;
    case 3:
      PLC_WRITE_GLOBAL(G_BOLASERPOWERLED, 0);
      plc_ton_reset(data__->TON3);
      plc_set_member(data__->NTKLED, 0);
      break;
    default:
      break;
  }
}

void FB_LASERPOWERONLJ_init__(FB_LASERPOWERONLJ* data__, BOOL retain) {
  sequence_init(data__, retain);
  handshake_init(data__, retain);
}

void FB_LASERPOWERONLJ_body__(FB_LASERPOWERONLJ* data__) {
  if (!sequence_start(data__)) return;
  switch (data__->NLASERSTATE.value) {
    case 2:
      PLC_WRITE_GLOBAL(G_BOLASERACTIVATE, 0);
      PLC_WRITE_GLOBAL(G_BOLASERPOWERSIG, 0);
      PLC_WRITE_GLOBAL(G_BOLASERASKSIG, 0);
      plc_ton_reset(data__->TON0);
      plc_ton_reset(data__->TON1);
      // State 5 leaves TON2 elapsed. Unless it is reset before the next run, G_BOLASERASKSIG would
      // go on without its 6 s wait.
      plc_ton_reset(data__->TON2);
      PLC_WRITE_GLOBAL(G_BOLASERPOWERON, 1);
      plc_set_member(data__->NLASERSTATE, 3);
      break;
    case 3:  // the timer runs only while the answer stands
      // The order is the reverse of the TK handshake: here the input must stand first and the
      // output follows it. There is no time limit, so without the input the sequence stays in this
      // state until the request falls.
      if (PLC_GLOBAL(G_BILASERACTIVATEREPLY) && plc_ton(data__->TON0, true, LJ_ACTIVATE_DELAY)) {
        PLC_WRITE_GLOBAL(G_BOLASERACTIVATE, 1);
        plc_ton_reset(data__->TON0);
        plc_set_member(data__->NLASERSTATE, 4);
      }
      break;
    case 4:
      if (PLC_GLOBAL(G_BILASERPOWERSIGREPLY) && plc_ton(data__->TON1, true, LJ_POWER_DELAY)) {
        PLC_WRITE_GLOBAL(G_BOLASERPOWERSIG, 1);
        plc_ton_reset(data__->TON1);
        plc_set_member(data__->NLASERSTATE, 5);
      }
      break;
    case 5:
      // This step waits for time alone, not for an input. With both earlier inputs standing from
      // the start, G_BOLASERASKSIG comes about 0.5 + 1 + 6 = 7.5 s after power-on.
      if (plc_ton(data__->TON2, true, LJ_ASK_DELAY)) {
        PLC_WRITE_GLOBAL(G_BOLASERASKSIG, 1);
        plc_set_member(data__->NLASERSTATE, 6);
      }
      break;
    case 6:
      plc_set_member(data__->NLASERSTATE, 0);
      break;
    case 1:
      handshake_off(data__);
      break;
    default:
      break;
  }
}

void FB_LASERPOWERONCONTROL_init__(FB_LASERPOWERONCONTROL* data__, BOOL retain) {
  plc_init_member(data__->EN, 1, retain);
  plc_init_member(data__->ENO, 1, retain);
  FB_LASERPOWERONTY_init__(&data__->FBLASERPOWERONTY, retain);
  FB_LASERPOWERONIPG_init__(&data__->FBLASERPOWERONIPG, retain);
  FB_LASERPOWERONNL_init__(&data__->FBLASERPOWERONNL, retain);
  FB_LASERPOWERONLJ_init__(&data__->FBLASERPOWERONLJ, retain);
  FB_LASERPOWERONTK_init__(&data__->FBLASERPOWERONTK, retain);
  TON_init__(&data__->TON_LASERPOWERON, retain);
  PLC_BIND_GLOBAL(G_NLASERBRAND, retain);
  PLC_BIND_GLOBAL(G_BLASERENABLEPOWERONSYNCHRONIZATION, retain);
  PLC_BIND_GLOBAL(G_BLASERPOWERONHMI, retain);
  PLC_BIND_GLOBAL(G_BOLASERENABLE, retain);
  PLC_BIND_GLOBAL(G_BOLASERENABLEDELAYPOWERON, retain);
}

void FB_LASERPOWERONCONTROL_body__(FB_LASERPOWERONCONTROL* data__) {
  if (!plc_block_runs(data__)) return;
  // Only the selected block runs; the triggers, timers and states of the others stand still. After
  // a change of G_NLASERBRAND the new block compares the request with what its own triggers last
  // saw. A value without a sequence leaves the power-on outputs as they were.
  switch (PLC_GLOBAL(G_NLASERBRAND)) {
    case 0:
      FB_LASERPOWERONIPG_body__(&data__->FBLASERPOWERONIPG);
      break;
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 9:
      FB_LASERPOWERONTY_body__(&data__->FBLASERPOWERONTY);
      break;
    case 2:
      FB_LASERPOWERONNL_body__(&data__->FBLASERPOWERONNL);
      break;
    case 4:
      FB_LASERPOWERONTK_body__(&data__->FBLASERPOWERONTK);
      break;
    case 10:
      FB_LASERPOWERONLJ_body__(&data__->FBLASERPOWERONLJ);
      break;
    default:  // 6 and above 10: no sequence
      break;
  }
  // Without synchronisation the delayed output is a plain copy of the gate, and TON_LASERPOWERON
  // is not called.
  if (!PLC_GLOBAL(G_BLASERENABLEPOWERONSYNCHRONIZATION)) {
    PLC_WRITE_GLOBAL(G_BOLASERENABLEDELAYPOWERON, PLC_GLOBAL(G_BOLASERENABLE));
  } else {
    // Follows the HMI switch alone, not the gate or G_BLASERPOWERONENABLE: TRUE once the switch
    // has stood on for 500 ms, FALSE in the scan that sees it off. A switch on for only 300 ms
    // gives no output.
    const bool q = plc_ton(data__->TON_LASERPOWERON, PLC_GLOBAL(G_BLASERPOWERONHMI), POWERON_SYNCHRONISATION);
    PLC_WRITE_GLOBAL(G_BOLASERENABLEDELAYPOWERON, q);
  }
}

void FB_LASERPOWERONTKETHERCAT_init__(FB_LASERPOWERONTKETHERCAT* data__, BOOL retain) {
  plc_init_member(data__->EN, 1, retain);
  plc_init_member(data__->ENO, 1, retain);
  R_TRIG_init__(&data__->RTRIGGERPOWERON, retain);
  F_TRIG_init__(&data__->FTRIGGERPOWERON, retain);
  plc_init_member(data__->NLASERSTATE, 0, retain);
  PLC_BIND_GLOBAL(G_BLASERPOWERONHMI, retain);
  PLC_BIND_GLOBAL(G_BLASERPOWERONENABLE, retain);
  PLC_BIND_GLOBAL(G_BOLASERREDLIGHT, retain);
  PLC_BIND_GLOBAL(G_BLASERRESETHMI, retain);
  PLC_BIND_GLOBAL(G_BOLASERENABLE, retain);
  PLC_BIND_GLOBAL(G_NPOWER, retain);
  PLC_BIND_GLOBAL(G_NMAXPOWER, retain);
  PLC_BIND_GLOBAL(G_NPWMFREQ, retain);
  PLC_BIND_GLOBAL(G_NPWMDUTY, retain);
  PLC_BIND_GLOBAL(G_OUTDMODULE_ENABLE_BITS, retain);
  PLC_BIND_GLOBAL(G_OUTDRAL_SOURCE_SELECT, retain);
  PLC_BIND_GLOBAL(G_OUTDMODULATION_FREQUENCY, retain);
  PLC_BIND_GLOBAL(G_OUTDMODULATION_DUTY_CYCLE, retain);
  PLC_BIND_GLOBAL(G_OUTDPOWER_LEVEL, retain);
  PLC_BIND_GLOBAL(G_OUTDANB_CONTROL_BITS, retain);
}

namespace {

// The masks combine in one word: power-on sets 0x0001 and 0x0040, an open gate adds 0x0080, which
// makes 0x00C1, and the red light makes it 0x00C3.
constexpr DWORD ANB_POWERED = 0x0001;
constexpr DWORD ANB_RED_LIGHT = 0x0002;
constexpr DWORD ANB_SOURCE_ON = 0x0040;
constexpr DWORD ANB_GATE = 0x0080;
constexpr DWORD ANB_RESET = 0x0100;

// Clears as well as sets, so a bit follows its input in each scan instead of latching.
DWORD with_bit(DWORD word, DWORD mask, bool on) { return on ? (word | mask) : (word & ~mask); }

}  // namespace

void FB_LASERPOWERONTKETHERCAT_body__(FB_LASERPOWERONTKETHERCAT* data__) {
  if (!plc_block_runs(data__)) return;
  const bool request = PLC_GLOBAL(G_BLASERPOWERONHMI) || PLC_GLOBAL(G_BLASERPOWERONENABLE);
  // Here 1 is on and 2 is off, the reverse of sequence_start. The state is not cleared afterwards,
  // so the words are written again in each scan; before the first edge it is 0 and the enable and
  // source words are left untouched.
  if (plc_rtrig(data__->RTRIGGERPOWERON, request)) plc_set_member(data__->NLASERSTATE, 1);
  if (plc_ftrig(data__->FTRIGGERPOWERON, request)) plc_set_member(data__->NLASERSTATE, 2);

  // Read, changed and written back as a whole, so bits without a mask here keep their value.
  DWORD control = PLC_GLOBAL(G_OUTDANB_CONTROL_BITS);
  if (data__->NLASERSTATE.value == 1) {
    PLC_WRITE_GLOBAL(G_OUTDMODULE_ENABLE_BITS, DWORD{7});
    PLC_WRITE_GLOBAL(G_OUTDRAL_SOURCE_SELECT, DWORD{1});
    control |= ANB_POWERED | ANB_SOURCE_ON;
  } else if (data__->NLASERSTATE.value == 2) {
    PLC_WRITE_GLOBAL(G_OUTDMODULE_ENABLE_BITS, DWORD{0});
    PLC_WRITE_GLOBAL(G_OUTDRAL_SOURCE_SELECT, DWORD{0});
    control &= ~ANB_SOURCE_ON;
  }
  // Read once, so that the gate bit and the three words below agree within a scan.
  const bool gate = PLC_GLOBAL(G_BOLASERENABLE);
  control = with_bit(control, ANB_RED_LIGHT, PLC_GLOBAL(G_BOLASERREDLIGHT));
  control = with_bit(control, ANB_RESET, PLC_GLOBAL(G_BLASERRESETHMI));
  control = with_bit(control, ANB_GATE, gate);
  PLC_WRITE_GLOBAL(G_OUTDANB_CONTROL_BITS, control);

  // These zeros go out while the gate is closed, whatever the set-points hold.
  DWORD duty = 0, level = 0, frequency = 0;
  if (gate) {
    // The duty goes out in tenths: a set-point of 55.5 becomes 555. The clamp keeps the result
    // between 0 and the largest 16-bit value.
    duty = static_cast<DWORD>(plc_round_within(PLC_GLOBAL(G_NPWMDUTY) * 10.0, 0.0, 65535.0));
    // Power goes out in thousandths of the maximum: 1500 of 3000 gives 500, and a set-point above
    // the maximum is held at 1000. A maximum of 0 leaves the level at 0 instead of dividing by it.
    // The factor 1000.0 makes this a floating-point division, so the fraction survives until the
    // rounding.
    const UINT maxpower = PLC_GLOBAL(G_NMAXPOWER);
    if (maxpower != 0)
      level = static_cast<DWORD>(plc_round_within(PLC_GLOBAL(G_NPOWER) * 1000.0 / maxpower, 0.0, 1000.0));
    frequency = PLC_GLOBAL(G_NPWMFREQ);
  }
  PLC_WRITE_GLOBAL(G_OUTDMODULATION_DUTY_CYCLE, duty);
  PLC_WRITE_GLOBAL(G_OUTDPOWER_LEVEL, level);
  PLC_WRITE_GLOBAL(G_OUTDMODULATION_FREQUENCY, frequency);
}

namespace {

template <class B>
void status_op_init(B* data__, BOOL retain) {
  plc_init_member(data__->EN, 1, retain);
  plc_init_member(data__->ENO, 1, retain);
  plc_init_member(data__->IDX, 0, retain);
  PLC_BIND_GLOBAL(G_ALARM, retain);
}

// Entry i has only bit i set: 1, 2, 4 and so on up to 128.
__ARRAY_OF_DWORD_8 bit_masks() {
  __ARRAY_OF_DWORD_8 m{};
  for (int i = 0; i < 8; ++i) m.table[i] = DWORD{1} << i;
  return m;
}

// The alarm number of the source's status: the listed status bits in order, then the eight short
// bits from 7 down to 0; the last set bit wins, 0 when none is set.
INT short_bits_number(DINT short_bits, INT first, __IEC___ARRAY_OF_BOOL_8_t& flags, INT number) {
  // Counting down makes the lowest set bit win: with first = 1136 and bits 0 and 2 set, idx 2
  // gives 1138 and idx 0 then replaces it with 1136. With no bit set the caller's number passes
  // through.
  for (int idx = 7; idx >= 0; --idx) {
    const bool set = (static_cast<DWORD>(short_bits) >> idx) & 1u;
    // The array is kept or written as a whole. Keeping it holds back only the flags; the number
    // still follows the bits.
    if (!plc_member_kept(flags)) flags.value.table[idx] = set;
    if (set) number = static_cast<INT>(first + idx);
  }
  return number;
}

}  // namespace

void FB_ETHERCATTKALARMOP_init__(FB_ETHERCATTKALARMOP* data__, BOOL retain) {
  status_op_init(data__, retain);
  // The status masks are members given their bits here, and the body tests the status with their
  // present values.
  plc_init_member(data__->BSTATES_BYTEFLAG10, DWORD{1} << 10, retain);
  plc_init_member(data__->BSTATES_BYTEFLAG19, DWORD{1} << 19, retain);
  plc_init_member(data__->BSTATES_BYTEFLAG22, DWORD{1} << 22, retain);
  plc_init_member(data__->BSTATES_BYTEFLAG23, DWORD{1} << 23, retain);
  plc_init_member(data__->BSTATES_BYTEFLAG24, DWORD{1} << 24, retain);
  plc_init_member(data__->BSTATES_BYTEFLAG25, DWORD{1} << 25, retain);
  plc_init_member(data__->BSTATES_BYTEFLAG26, DWORD{1} << 26, retain);
  plc_init_member(data__->BALARMBIT_BYTEFLAGARR, bit_masks(), retain);
  for (__IEC_BOOL_t* f : {&data__->BLASERALARM, &data__->BLASERALARM19, &data__->BLASERALARM22, &data__->BLASERALARM23,
                          &data__->BLASERALARM24, &data__->BLASERALARM25, &data__->BLASERALARM26})
    plc_init_member(*f, 0, retain);
  plc_init_member(data__->BLASERALARMARR, __ARRAY_OF_BOOL_8{}, retain);
  plc_init_member(data__->G_INSTATUS_BITSTEST, 0, retain);
  plc_init_member(data__->G_INALARM_SHORT_CUT_BITSFORUITEST, 0, retain);
}

void FB_ETHERCATTKALARMOP_body__(FB_ETHERCATTKALARMOP* data__) {
  if (!plc_block_runs(data__)) return;
  const DWORD status = data__->G_INSTATUS_BITSTEST.value;
  // The row order is the priority: a later row replaces the number of an earlier one, while each
  // row still updates its own flag. Bits 10 and 22 together set both flags and give 1154, not
  // 1135.
  const struct {
    __IEC_DWORD_t& mask;
    __IEC_BOOL_t& flag;
    INT number;
  } rows[] = {{data__->BSTATES_BYTEFLAG10, data__->BLASERALARM, 1135},   {data__->BSTATES_BYTEFLAG19, data__->BLASERALARM19, 1153},
              {data__->BSTATES_BYTEFLAG22, data__->BLASERALARM22, 1154}, {data__->BSTATES_BYTEFLAG23, data__->BLASERALARM23, 1155},
              {data__->BSTATES_BYTEFLAG24, data__->BLASERALARM24, 1156}, {data__->BSTATES_BYTEFLAG25, data__->BLASERALARM25, 1157},
              {data__->BSTATES_BYTEFLAG26, data__->BLASERALARM26, 1158}};
  INT number = 0;
  for (const auto& r : rows) {
    const bool set = (status & r.mask.value) != 0;
    plc_set_member(r.flag, set);
    if (set) number = r.number;
  }
  // A set short bit replaces the number from the rows, so that one stands only when all eight
  // short bits are clear. The short bits use 1136 to 1143, clear of the numbers in the table.
  number = short_bits_number(data__->G_INALARM_SHORT_CUT_BITSFORUITEST.value, 1136, data__->BLASERALARMARR, number);
  // IDX ends at -1, where a count from 7 down to 0 stops; the counting itself uses a local index.
  plc_set_member(data__->IDX, -1);
  // The slot takes one number, so with several bits set the flags tell more than the slot does.
  // With no bit set, 0 is passed.
  plc_set_alarm_slot(data__, 353, number);
}

void FB_ETHERCATTKWARNOP_init__(FB_ETHERCATTKWARNOP* data__, BOOL retain) {
  status_op_init(data__, retain);
  plc_init_member(data__->BSTATES_BYTEFLAG11, DWORD{1} << 11, retain);
  plc_init_member(data__->BWARNINGBIT_BYTEFLAGARR, bit_masks(), retain);
  plc_init_member(data__->BLASERWARNING11, 0, retain);
  plc_init_member(data__->BLASERWARNINGARR, __ARRAY_OF_BOOL_8{}, retain);
  plc_init_member(data__->G_INSTATUS_BITSTEST1, 0, retain);
  plc_init_member(data__->G_INWARNING_SHORT_CUT_BITSFORUITEST2, 0, retain);
}

void FB_ETHERCATTKWARNOP_body__(FB_ETHERCATTKWARNOP* data__) {
  if (!plc_block_runs(data__)) return;
  const bool set = (data__->G_INSTATUS_BITSTEST1.value & data__->BSTATES_BYTEFLAG11.value) != 0;
  plc_set_member(data__->BLASERWARNING11, set);
  // The alarm block's scheme with a single status bit: 1144 stands only while the short bits are
  // clear, otherwise 1145 to 1152 replaces it. Short bit 3 alone gives 1148.
  INT number = set ? INT{1144} : INT{0};
  number = short_bits_number(data__->G_INWARNING_SHORT_CUT_BITSFORUITEST2.value, 1145, data__->BLASERWARNINGARR, number);
  plc_set_member(data__->IDX, -1);
  // A slot apart from the alarm block's 353, so a warning and an alarm can stand at the same time.
  plc_set_alarm_slot(data__, 354, number);
}
