// The fly-cut and micro-joint laser of task 3 (fly_laser.h).
#include "plc/program/process/fly_laser.h"

#include <cmath>

#include "plc/interface/iec_std_functions.h"
#include "plc/program/axis/block_support.h"
#include "plc/program/number_word.h"
#include "plc/program/process/laser_interlock.h"
#include "plc/program/process/laser_words.h"

namespace {

constexpr INT QUEUE_ALARM_SLOT = 232;
constexpr INT ALARM_OVERDUE = 967;
constexpr INT ALARM_NEGATIVE_TIME = 968;
constexpr DWORD ALL_ON = 0xFFFFFFFFu;
constexpr DINT WORD_MICROSECONDS = 250;  // one pattern word: 32 slices of 7.8125 µs
constexpr DINT SCAN_MICROSECONDS = PLC_QTR_WORDS * WORD_MICROSECONDS;  // one task-3 scan

constexpr INT FLY_LAYER = 5;
constexpr LREAL STANDSTILL = 0.01;  // mm/s
constexpr INT MICRO_JOINT_MAX = 16000;
constexpr SINT DEVICE_ON = 15;

// --- the monitor ---

// The monitor entries in use: the HMI's MAXQTRMONITORDATA kept within 1..1001, so that no index
// reaches past the monitor's and the ring's 1001 elements.
INT monitor_entries(const FB_VKT3000* data__) {
  const INT n = PLC_GLOBAL(MAXQTRMONITORDATA);
  if (n < 1) return 1;
  return n > PLC_QTR_MONITOR_ENTRIES ? PLC_QTR_MONITOR_ENTRIES : n;
}

QTRDATAMONITOR* monitor(FB_VKT3000* data__) {
  if (!plc_ref_writable(data__->QTRDATAMONITORINST, __GET_GLOBALFLAGS_QTRDATAMONITORINST())) return nullptr;
  return data__->QTRDATAMONITORINST.value.get();
}

void raise_error(FB_VKT3000* data__, DINT kind) {
  plc_set_member(data__->NERRORCODE, kind);
  if (QTRDATAMONITOR* m = monitor(data__)) (kind == 1 ? m->NERRORCODE1 : m->NERRORCODE2) = 1;
}

// One event received: the next monitor index and its record. An index outside the entries in use
// (the member lies in the segment) starts again at the beginning.
void record_event(FB_VKT3000* data__, bool on, DINT offset) {
  const INT entries = monitor_entries(data__);
  const INT last = data__->IDX.value >= 0 && data__->IDX.value < entries ? data__->IDX.value : 0;
  plc_set_member(data__->IDX, static_cast<INT>((last + 1) % entries));
  QTRDATAMONITOR* m = monitor(data__);
  const INT i = data__->IDX.value;
  if (m == nullptr || i < 0 || i >= PLC_QTR_MONITOR_ENTRIES) return;
  m->XPOSCNCQTRTRIGGER[i] = PLC_GLOBAL(G_FIXAXISPOSCMD);
  m->YPOSCNCQTRTRIGGER[i] = PLC_GLOBAL(G_FIMOTIONPOSCMD);
  m->ISOPENLIGHT[i] = on ? 1 : 0;
  m->CNCQTRTRIGGERTIME[i] = offset;
  m->CNCQTRVELOCITY[i] = PLC_GLOBAL(G_FIXYCURRENTSPEEDFILTER);
}

// --- the queue ---

ST_FASTMFUNCTIONBUFFERLTEM* queue(FB_VKT3000* data__) { return data__->ASTQUEUE.value.table; }

void empty_queue(FB_VKT3000* data__) {
  plc_set_member(data__->NQUEUEDCOUNT, 0);
  for (ST_FASTMFUNCTIONBUFFERLTEM& e : data__->ASTQUEUE.value.table) e = {FASTM_EMPTY, 0};
}

// The level off at once: the queue emptied and the static level of this scan's pattern off.
void force_off(FB_VKT3000* data__) {
  empty_queue(data__);
  plc_set_member(data__->ELASTSTATE, FASTM_LAROFF);
  plc_set_member(data__->BSTATECHANGED, 1);
}

void append(FB_VKT3000* data__, E_FASTMSTATE state, DINT time) {
  const DINT n = data__->NQUEUEDCOUNT.value;
  queue(data__)[n] = {state, time};
  plc_set_member(data__->NQUEUEDCOUNT, n + 1);
}

// The events of this scan into the queue; what does not fit is dropped whole and reported. A
// dropped OFF must not leave the level on: the queue is emptied and the level goes off in this scan.
void enqueue(FB_VKT3000* data__) {
  const bool on = data__->BSWITCHON.value, off = data__->BSWITCHOFF.value;
  if (!on && !off) return;
  // A delay plus an event's offset, in µs, kept within DINT.
  const DINT on_time = plc_dint_sum(data__->NDELAYON.value, data__->NSWITCHONOFFSET.value);
  const DINT off_time = plc_dint_sum(data__->NDELAYOFF.value, data__->NSWITCHOFFOFFSET.value);
  const DINT free_slots = PLC_QTR_QUEUE - data__->NQUEUEDCOUNT.value;
  if (free_slots < (on && off ? 2 : 1)) {
    raise_error(data__, 1);
    if (off) force_off(data__);
    return;
  }
  if (on && off) {
    if (on_time < off_time) {
      append(data__, FASTM_LARON, on_time);
      append(data__, FASTM_LAROFF, off_time);
    } else {
      append(data__, FASTM_LAROFF, off_time);
      append(data__, FASTM_LARON, on_time);
    }
    plc_set_member(data__->NSAMECYLCLEONTIME, on_time);
    plc_set_member(data__->NSAMECYLCLEOFFTIME, off_time);
  } else if (off) {
    append(data__, FASTM_LAROFF, off_time);
  } else {
    append(data__, FASTM_LARON, on_time);
  }
}

// One dequeued switch into the pattern. A switch time before this scan is reported; an ON so late
// is dropped, an OFF switches off at the scan's first slice (it must never be lost).
void apply_switch(FB_VKT3000* data__, ST_FASTMFUNCTIONBUFFERLTEM e) {
  DWORD* words = data__->ABYOUTPUT.value.table;
  if (e.NSWITCHTIME < 0) {
    raise_error(data__, 2);
    if (e.ESTATE != FASTM_LAROFF) return;
    e.NSWITCHTIME = 0;
  }
  // The slice within the word, rounded in REAL arithmetic (0 to 32), and the word (0 to 3).
  const REAL slices = static_cast<REAL>(e.NSWITCHTIME % WORD_MICROSECONDS) / 250.0f * 32.0f;
  const DINT bits = static_cast<DINT>(__real_to_sint(slices));
  const DINT word = e.NSWITCHTIME / WORD_MICROSECONDS;
  plc_set_member(data__->NBITS, bits);
  plc_set_member(data__->NBYTES, word);
  if (word < 0 || word >= PLC_QTR_WORDS) return;  // only times below one scan are dequeued
  if (e.ESTATE == FASTM_LAROFF && data__->ELASTSTATE.value == FASTM_LARON) {
    const DINT move = (32 - bits) % 32;
    const DWORD mask = bits == 0 ? 0u : (ALL_ON >> move);  // the lowest `bits` bits stay on
    plc_set_member(data__->NBITMOVE, move);
    plc_set_member(data__->BYBITMASK, mask);
    words[word] &= mask;
    for (DINT w = word + 1; w < PLC_QTR_WORDS; ++w) words[w] = 0;
    plc_set_member(data__->ELASTSTATE, FASTM_LAROFF);
  } else if (e.ESTATE == FASTM_LARON && data__->ELASTSTATE.value == FASTM_LAROFF) {
    const DINT move = bits % 32;
    const DWORD mask = bits == 32 ? 0u : (ALL_ON << move);  // bits `bits` to 31 on
    plc_set_member(data__->NBITMOVE, move);
    plc_set_member(data__->BYBITMASK, mask);
    words[word] |= mask;
    for (DINT w = word + 1; w < PLC_QTR_WORDS; ++w) words[w] = ALL_ON;
    plc_set_member(data__->ELASTSTATE, FASTM_LARON);
  }
}

void dequeue(FB_VKT3000* data__) {
  ST_FASTMFUNCTIONBUFFERLTEM* q = queue(data__);
  while (data__->NQUEUEDCOUNT.value > 0 && q[0].ESTATE != FASTM_EMPTY && q[0].NSWITCHTIME < SCAN_MICROSECONDS) {
    const ST_FASTMFUNCTIONBUFFERLTEM e = q[0];
    plc_set_member(data__->STDEQUEUED, e);
    plc_set_member(data__->NQUEUEDCOUNT, data__->NQUEUEDCOUNT.value - 1);
    for (int i = 1; i < PLC_QTR_QUEUE; ++i) q[i - 1] = q[i];
    q[PLC_QTR_QUEUE - 1] = {FASTM_EMPTY, 0};
    plc_set_member(data__->BSTATECHANGED, 1);
    apply_switch(data__, e);
  }
}

}  // namespace

// --- FB_VKT3000QTROUTRINGBUFFER ---

void FB_VKT3000QTROUTRINGBUFFER_init__(FB_VKT3000QTROUTRINGBUFFER* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NPWMOUTDATA0, 0, retain);
  plc_init_member(data__->NPWMOUTDATA1, 0, retain);
  plc_init_member(data__->NPWMOUTDATA2, 0, retain);
  plc_init_member(data__->NPWMOUTDATA3, 0, retain);
  plc_init_member(data__->ICOUNT, 0, retain);
  plc_init_member(data__->NPWMOUTDATABUFF0, PLC_QTR_HISTORY{}, retain);
  plc_init_member(data__->NPWMOUTDATABUFF1, PLC_QTR_HISTORY{}, retain);
  plc_init_member(data__->NPWMOUTDATABUFF2, PLC_QTR_HISTORY{}, retain);
  plc_init_member(data__->NPWMOUTDATABUFF3, PLC_QTR_HISTORY{}, retain);
}

void FB_VKT3000QTROUTRINGBUFFER_body__(FB_VKT3000QTROUTRINGBUFFER* data__) {
  if (!plc_block_runs(data__)) return;
  const INT i = data__->ICOUNT.value;
  if (i < 0 || i >= PLC_QTR_MONITOR_ENTRIES) return;
  data__->NPWMOUTDATABUFF0.value.table[i] = data__->NPWMOUTDATA0.value;
  data__->NPWMOUTDATABUFF1.value.table[i] = data__->NPWMOUTDATA1.value;
  data__->NPWMOUTDATABUFF2.value.table[i] = data__->NPWMOUTDATA2.value;
  data__->NPWMOUTDATABUFF3.value.table[i] = data__->NPWMOUTDATA3.value;
}

// --- FB_VKT3000 ---

void FB_VKT3000_init__(FB_VKT3000* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BLASERONBYPLC, 0, retain);
  plc_init_member(data__->QTRLASERON, 0, retain);
  plc_init_member(data__->QTRLASEROFF, 0, retain);
  plc_init_member(data__->QTRLASERONTIME, 0, retain);
  plc_init_member(data__->QTRLASEROFFTIME, 0, retain);
  plc_init_member(data__->NDELAYON, 0, retain);
  plc_init_member(data__->NDELAYOFF, 0, retain);
  plc_init_member(data__->QTRLASERPWMOUT0, 0, retain);
  plc_init_member(data__->QTRLASERPWMOUT1, 0, retain);
  plc_init_member(data__->QTRLASERPWMOUT2, 0, retain);
  plc_init_member(data__->QTRLASERPWMOUT3, 0, retain);
  plc_init_member(data__->QTRLASERON_1, 0, retain);
  plc_init_member(data__->QTRLASEROFF_1, 0, retain);
  plc_init_member(data__->CYCLE_TIME, 1000, retain);
  plc_init_member(data__->MAX_OUTLEN, PLC_QTR_WORDS, retain);
  plc_init_member(data__->ABYOUTPUT, PLC_QTR_PATTERN{}, retain);
  plc_init_member(data__->ASTQUEUE, PLC_QTR_QUEUE_ARRAY{}, retain);
  plc_init_member(data__->MAX_QLEN, PLC_QTR_QUEUE, retain);
  plc_init_member(data__->NQUEUEDCOUNT, 0, retain);
  plc_init_member(data__->ELASTSTATE, FASTM_LAROFF, retain);
  plc_init_member(data__->BSTATECHANGED, 0, retain);
  plc_init_member(data__->BFIRSTCYCLE, 1, retain);
  plc_init_member(data__->BYSTATICVALUE, 0, retain);
  plc_init_member(data__->BSWITCHON, 0, retain);
  plc_init_member(data__->BSWITCHOFF, 0, retain);
  plc_init_member(data__->NSWITCHONOFFSET, 0, retain);
  plc_init_member(data__->NSWITCHOFFOFFSET, 0, retain);
  plc_init_member(data__->STDEQUEUED, ST_FASTMFUNCTIONBUFFERLTEM{}, retain);
  plc_init_member(data__->NBITS, 0, retain);
  plc_init_member(data__->NBYTES, 0, retain);
  plc_init_member(data__->BYBITMASK, 0, retain);
  plc_init_member(data__->NBITMOVE, 0, retain);
  plc_init_member(data__->NLOOP, 0, retain);
  plc_init_member(data__->NERRORCODE, 0, retain);
  plc_init_member(data__->NSAMECYLCLEONTIME, 0, retain);
  plc_init_member(data__->NSAMECYLCLEOFFTIME, 0, retain);
  plc_init_member(data__->UNLASTQTRDATA0, 0, retain);
  plc_init_member(data__->UNLASTQTRDATA1, 0, retain);
  plc_init_member(data__->UNLASTQTRDATA2, 0, retain);
  plc_init_member(data__->UNLASTQTRDATA3, 0, retain);
  plc_init_member(data__->IDX, 0, retain);
  R_TRIG_init__(&data__->RPRORAMSTARTTRIGGER, retain);
  plc_init_member(data__->BLASERONBYPLC_1, 0, retain);
  plc_init_member(data__->BCLEAR, 0, retain);
  FB_VKT3000QTROUTRINGBUFFER_init__(&data__->FBVKT3000QTROUTRINGBUFF, retain);
  PLC_BIND_GLOBAL(QTRDATAMONITORINST, retain);
  PLC_BIND_GLOBAL(MAXQTRMONITORDATA, retain);
  PLC_BIND_GLOBAL(G_BOPROCESSSTART, retain);
  PLC_BIND_GLOBAL(G_FIXAXISPOSCMD, retain);
  PLC_BIND_GLOBAL(G_FIMOTIONPOSCMD, retain);
  PLC_BIND_GLOBAL(G_FIXYCURRENTSPEEDFILTER, retain);
  PLC_BIND_GLOBAL(G_ALARM, retain);
}

void FB_VKT3000_body__(FB_VKT3000* data__) {
  if (!plc_block_runs(data__)) return;
  const DINT cycle = SCAN_MICROSECONDS;
  ST_FASTMFUNCTIONBUFFERLTEM* q = queue(data__);

  // The queue's count lies in the segment: one outside 0..10 would index past the queue, so the
  // queue is emptied and the loss reported like a dropped event.
  if (data__->NQUEUEDCOUNT.value < 0 || data__->NQUEUEDCOUNT.value > PLC_QTR_QUEUE) {
    empty_queue(data__);
    raise_error(data__, 1);
  }

  // 1. Ageing: an entry that should already have been switched stays and is reported.
  const DINT queued = data__->NQUEUEDCOUNT.value;
  if (queued > 0) {
    for (DINT i = 0; i < queued; ++i) {
      if (q[i].NSWITCHTIME < cycle) {
        raise_error(data__, 1);
      } else {
        q[i].NSWITCHTIME -= cycle;  // at least `cycle`: no overflow
      }
    }
  }

  // 2. A change of the static level empties the queue. While the process is stopped the queue stays
  // empty and the pattern is the static level, whatever switch an event had left in it.
  const bool level = data__->BLASERONBYPLC.value != 0;
  const bool stopped = data__->BCLEAR.value != 0;
  if (level != (data__->BLASERONBYPLC_1.value != 0)) {
    empty_queue(data__);
    plc_set_member(data__->BSTATECHANGED, 1);
    plc_set_member(data__->ELASTSTATE, level ? FASTM_LARON : FASTM_LAROFF);
  }
  if (stopped) {
    empty_queue(data__);
    plc_set_member(data__->ELASTSTATE, level ? FASTM_LARON : FASTM_LAROFF);
  }
  plc_set_member(data__->BLASERONBYPLC_1, level);

  // 3. and 4. The events of this scan, each into the monitor.
  plc_set_member(data__->BSWITCHON, 0);
  plc_set_member(data__->BSWITCHOFF, 0);
  plc_set_member(data__->NSWITCHONOFFSET, 0);
  plc_set_member(data__->NSWITCHOFFOFFSET, 0);
  if (plc_rtrig(data__->RPRORAMSTARTTRIGGER, PLC_GLOBAL(G_BOPROCESSSTART))) plc_set_member(data__->IDX, 0);
  if (data__->QTRLASERON.value != data__->QTRLASERON_1.value) {
    plc_set_member(data__->BSWITCHON, 1);
    plc_set_member(data__->NSWITCHONOFFSET, data__->QTRLASERONTIME.value);
    record_event(data__, true, data__->NSWITCHONOFFSET.value);
  }
  if (data__->QTRLASEROFF.value != data__->QTRLASEROFF_1.value) {
    plc_set_member(data__->BSWITCHOFF, 1);
    plc_set_member(data__->NSWITCHOFFOFFSET, data__->QTRLASEROFFTIME.value);
    record_event(data__, false, data__->NSWITCHOFFOFFSET.value);
  }
  plc_set_member(data__->QTRLASERON_1, data__->QTRLASERON.value);
  plc_set_member(data__->QTRLASEROFF_1, data__->QTRLASEROFF.value);

  // 5. Into the queue (not while stopped: the events are recorded and dropped).
  if (!stopped) enqueue(data__);

  // 6. After a pattern with a switch in it, or a level change, the static level again.
  if (data__->BSTATECHANGED.value || data__->BFIRSTCYCLE.value || stopped) {
    plc_set_member(data__->BSTATECHANGED, 0);
    const DWORD fill = data__->ELASTSTATE.value == FASTM_LARON ? ALL_ON : 0u;
    plc_set_member(data__->BYSTATICVALUE, fill);
    for (DWORD& w : data__->ABYOUTPUT.value.table) w = fill;
  }

  // 7. The switches due within this scan.
  dequeue(data__);

  // 8. The pattern out.
  const DWORD* words = data__->ABYOUTPUT.value.table;
  plc_set_member(data__->QTRLASERPWMOUT0, words[0]);
  plc_set_member(data__->QTRLASERPWMOUT1, words[1]);
  plc_set_member(data__->QTRLASERPWMOUT2, words[2]);
  plc_set_member(data__->QTRLASERPWMOUT3, words[3]);

  // 9. A pattern with a switch into the monitor and the ring.
  if (data__->BSTATECHANGED.value) {
    plc_set_member(data__->UNLASTQTRDATA0, data__->QTRLASERPWMOUT0.value);
    plc_set_member(data__->UNLASTQTRDATA1, data__->QTRLASERPWMOUT1.value);
    plc_set_member(data__->UNLASTQTRDATA2, data__->QTRLASERPWMOUT2.value);
    plc_set_member(data__->UNLASTQTRDATA3, data__->QTRLASERPWMOUT3.value);
    const INT i = data__->IDX.value;
    if (i >= 1 && i < monitor_entries(data__)) {
      if (QTRDATAMONITOR* m = monitor(data__)) {
        m->XPOSOUTTOVKT[i] = PLC_GLOBAL(G_FIXAXISPOSCMD);
        m->YPOSOUTTOVKT[i] = PLC_GLOBAL(G_FIMOTIONPOSCMD);
        m->QTRDATA0[i] = data__->QTRLASERPWMOUT0.value;
        m->QTRDATA1[i] = data__->QTRLASERPWMOUT1.value;
        m->QTRDATA2[i] = data__->QTRLASERPWMOUT2.value;
        m->QTRDATA3[i] = data__->QTRLASERPWMOUT3.value;
      }
      FB_VKT3000QTROUTRINGBUFFER& ring = data__->FBVKT3000QTROUTRINGBUFF;
      plc_set_member(ring.NPWMOUTDATA0, data__->QTRLASERPWMOUT0.value);
      plc_set_member(ring.NPWMOUTDATA1, data__->QTRLASERPWMOUT1.value);
      plc_set_member(ring.NPWMOUTDATA2, data__->QTRLASERPWMOUT2.value);
      plc_set_member(ring.NPWMOUTDATA3, data__->QTRLASERPWMOUT3.value);
      plc_set_member(ring.ICOUNT, i);
      FB_VKT3000QTROUTRINGBUFFER_body__(&ring);
    }
  }

  // 10.
  plc_set_member(data__->BFIRSTCYCLE, 0);
  const DINT err = data__->NERRORCODE.value;
  plc_set_alarm_slot(data__, QUEUE_ALARM_SLOT, err == 1 ? ALARM_OVERDUE : err == 2 ? ALARM_NEGATIVE_TIME : 0);
}

// --- FB_FLYPOWERON ---

void FB_FLYPOWERON_init__(FB_FLYPOWERON* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->BON, 0, retain);
  plc_init_member(data__->NPWMFREQ, 0, retain);
  plc_init_member(data__->NPWMDUTY, 0.0, retain);
  PLC_BIND_GLOBAL(CURUSELAYEROBJ, retain);
  PLC_BIND_GLOBAL(G_NPOWER, retain);
  PLC_BIND_GLOBAL(G_NMAXPOWER, retain);
  PLC_BIND_GLOBAL(G_NMAXVOLTAGE, retain);
  PLC_BIND_GLOBAL(DPOWERSCALE, retain);
  PLC_BIND_GLOBAL(G_DDUTYSCALE, retain);
  PLC_BIND_GLOBAL(G_DFRESCALE, retain);
  PLC_BIND_GLOBAL(G_NOULASERPOWERVALUE, retain);
  PLC_BIND_GLOBAL(G_NOUPWMFREQ, retain);
  PLC_BIND_GLOBAL(G_NOUPWMDUTY, retain);
  PLC_BIND_GLOBAL(G_BOLASERENABLE, retain);
}

void FB_FLYPOWERON_body__(FB_FLYPOWERON* data__) {
  if (!plc_block_runs(data__)) return;
  // The source is switched on only through the laser interlock, the test task 1 applies too.
  if (!data__->BON.value || laser_interlock_closed(laser_interlock())) {
    PLC_WRITE_GLOBAL(G_NOULASERPOWERVALUE, 0);
    PLC_WRITE_GLOBAL(G_BOLASERENABLE, 0);
    PLC_WRITE_GLOBAL(G_NOUPWMFREQ, 0u);
    PLC_WRITE_GLOBAL(G_NOUPWMDUTY, 0u);
    return;
  }
  const ST_DIRECT_CUTTINGH& cut = data__->CURUSELAYEROBJ.value->DIRECUT_CUTTING;
  PLC_WRITE_GLOBAL(G_NPOWER, cut.NCUTTING_POWER);
  PLC_WRITE_GLOBAL(G_BOLASERENABLE, 1);
  const LREAL analog =
      std::round(laser_power_analog(PLC_GLOBAL(G_NPOWER), PLC_GLOBAL(G_NMAXPOWER), PLC_GLOBAL(G_NMAXVOLTAGE)));
  PLC_WRITE_GLOBAL(G_NOULASERPOWERVALUE, laser_scaled_power_word(analog, PLC_GLOBAL(DPOWERSCALE)));
  plc_set_member(data__->NPWMFREQ, cut.NCUTTING_FREQUENCY);
  plc_set_member(data__->NPWMDUTY, cut.NCUTTING_DUTY);
  PLC_WRITE_GLOBAL(G_NOUPWMFREQ,
                   laser_scaled_pwm_word(laser_frequency_word(data__->NPWMFREQ.value), PLC_GLOBAL(G_DFRESCALE)));
  PLC_WRITE_GLOBAL(G_NOUPWMDUTY,
                   laser_scaled_pwm_word(laser_duty_word(data__->NPWMDUTY.value), PLC_GLOBAL(G_DDUTYSCALE)));
}

// --- FB_VKT2000FLY_MICRO ---

void FB_VKT2000FLY_MICRO_init__(FB_VKT2000FLY_MICRO* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->NLAYERSTARTSTATE, 0, retain);
  plc_init_member(data__->NFLYCUTTINGSTATE, 0, retain);
  plc_init_member(data__->BQTRPWMENABLE, 0, retain);
  plc_init_member(data__->DCOMMUNICATIONDELAYTEMP, 0.0, retain);
  TON_init__(&data__->TONFLYOPENLIGHTDELAY, retain);
  TON_init__(&data__->TONFLYCLOSELIGHTDELAY, retain);
  R_TRIG_init__(&data__->RMICROCONNECTOPEN, retain);
  R_TRIG_init__(&data__->RTRIGFLYOPEN, retain);
  R_TRIG_init__(&data__->RTRIGFLYCUTENABLEM64P1, retain);
  F_TRIG_init__(&data__->FMICROCONNECTCLOSE, retain);
  F_TRIG_init__(&data__->FTRIGFLYCLOSE, retain);
  F_TRIG_init__(&data__->FTRIGFLYCUTENABLEM64P1, retain);
  FB_VKT3000_init__(&data__->FB_VKT3000PWM, retain);
  FB_FLYPOWERON_init__(&data__->FBFLYPOWERON, retain);
  PLC_BIND_GLOBAL(G_NIQTRLASERON_CNCPIN, retain);
  PLC_BIND_GLOBAL(G_NIQTRLASEROFF_CNCPIN, retain);
  PLC_BIND_GLOBAL(G_NIQTRLASERONTIME_CNCPIN, retain);
  PLC_BIND_GLOBAL(G_NIQTRLASEROFFTIME_CNCPIN, retain);
  PLC_BIND_GLOBAL(G_NOQTRLASERDATA0, retain);
  PLC_BIND_GLOBAL(G_NOQTRLASERDATA1, retain);
  PLC_BIND_GLOBAL(G_NOQTRLASERDATA2, retain);
  PLC_BIND_GLOBAL(G_NOQTRLASERDATA3, retain);
  PLC_BIND_GLOBAL(G_NOUPWMFREQ, retain);
  PLC_BIND_GLOBAL(G_NOUPWMDUTY, retain);
  PLC_BIND_GLOBAL(G_NOPWMFREQFLY, retain);
  PLC_BIND_GLOBAL(G_NOPWMDUTYFLY, retain);
  PLC_BIND_GLOBAL(G_DOFLYCUTENABLE, retain);
  PLC_BIND_GLOBAL(G_DOFLYCUTSWITCH, retain);
  PLC_BIND_GLOBAL(G_DOFLYCUTXPOS, retain);
  PLC_BIND_GLOBAL(G_DOFLYCUTYPOS, retain);
  PLC_BIND_GLOBAL(G_DIFLYCUTXPOS, retain);
  PLC_BIND_GLOBAL(G_DIFLYCUTYPOS, retain);
  PLC_BIND_GLOBAL(G_NOMICROCONNECTENABLE, retain);
  PLC_BIND_GLOBAL(G_NOMICROCONNECTDIS, retain);
  PLC_BIND_GLOBAL(G_BIFLYCUTENABLEM64P1, retain);
  PLC_BIND_GLOBAL(G_BIFLYCUTOPENLIGHTM62P0, retain);
  PLC_BIND_GLOBAL(G_BIMICROCONNECTOPENLIGHTM62P5, retain);
  PLC_BIND_GLOBAL(G_BIFLYCUTSWITCH, retain);
  PLC_BIND_GLOBAL(G_BFLYCUTOPENLIGHTCNC, retain);
  PLC_BIND_GLOBAL(G_FIXYCURRENTSPEEDFILTER, retain);
  PLC_BIND_GLOBAL(TESTNFLYCUTTINGSTATE, retain);
  PLC_BIND_GLOBAL(G_BOPENVKT2000FLYCUT, retain);
  PLC_BIND_GLOBAL(G_NFLYCUTTYPE, retain);
  PLC_BIND_GLOBAL(G_NMICROCONNECTTYPE, retain);
  PLC_BIND_GLOBAL(G_FMICROCONNECTDIS, retain);
  PLC_BIND_GLOBAL(G_FFLYCUTCOMMUNICATIONCYCLE, retain);
  PLC_BIND_GLOBAL(G_DFLYCUTWEILIANCOMUNICATION, retain);
  PLC_BIND_GLOBAL(G_BFLYCUTOPENLIGHTDELAY, retain);
  PLC_BIND_GLOBAL(G_BFLYCUTCLOSELIGHTDELAY, retain);
  PLC_BIND_GLOBAL(G_BMICROCONNECTENABLE, retain);
  PLC_BIND_GLOBAL(G_DCURPLCSTATE, retain);
  PLC_BIND_GLOBAL(G_BDRYRUNENABLE, retain);
  PLC_BIND_GLOBAL(G_BPLCENDM, retain);
  PLC_BIND_GLOBAL(G_NTOOLNUM, retain);
  PLC_BIND_GLOBAL(G_NPWMFREQ, retain);
  PLC_BIND_GLOBAL(G_NPWMDUTY, retain);
  PLC_BIND_GLOBAL(G_BLASERDOTENABLE, retain);
  PLC_BIND_GLOBAL(G_BLASERCUTTINGENABLE, retain);
  PLC_BIND_GLOBAL(G_BCONTROLPANELEMERGENCYSTOP, retain);
}

namespace {

struct FlyEdges {
  bool enable_on, enable_off;  // M64 P1
  bool open_on, open_off;      // M62 P0
};

bool cutting_state(INT s) { return s == 500 || s == 440; }
// The path stands: a speed that is not a number counts as standing, so a pause always switches the
// fly cut off.
bool stands(const FB_VKT2000FLY_MICRO* data__) { return !(PLC_GLOBAL(G_FIXYCURRENTSPEEDFILTER) > STANDSTILL); }
// A delay in ms as µs for the pattern generator: rounded and held at the DINT range; not a number: 0.
DINT delay_us(LREAL ms) {
  const LREAL us = ms * 1000.0;
  if (std::isnan(us)) return 0;
  if (us >= 2147483647.0) return INT32_MAX;
  if (us <= -2147483648.0) return INT32_MIN;
  return static_cast<DINT>(__real_to_sint(us));
}
bool running(const FB_VKT2000FLY_MICRO* data__) { return PLC_GLOBAL(G_DCURPLCSTATE) == 1.0; }
void set_state(FB_VKT2000FLY_MICRO* data__, INT s) { plc_set_member(data__->NFLYCUTTINGSTATE, s); }

void fly_power(FB_VKT2000FLY_MICRO* data__, bool on) {
  plc_set_member(data__->FBFLYPOWERON.BON, on);
  FB_FLYPOWERON_body__(&data__->FBFLYPOWERON);
}

// A fly cut is on from M64 P1 to M65 P1: only then does a pause park it to resume with cutting.
bool fly_cut_on(const FB_VKT2000FLY_MICRO* data__) { return PLC_GLOBAL(G_BIFLYCUTENABLEM64P1) != 0; }

// The motion controller's fly-cut positions to the device, rounded, with the switch. A position that
// is not a number or beyond the device's 32-bit word cannot be given: the switch stays off, the last
// positions stay, and the fly-cut error 968 (slot 232) is raised.
void device_positions(FB_VKT2000FLY_MICRO* data__, bool switch_on) {
  const LREAL x = PLC_GLOBAL(G_DIFLYCUTXPOS), y = PLC_GLOBAL(G_DIFLYCUTYPOS);
  if (!plc_word_fits<DINT>(x) || !plc_word_fits<DINT>(y)) {
    PLC_WRITE_GLOBAL(G_DOFLYCUTSWITCH, 0);
    raise_error(&data__->FB_VKT3000PWM, 2);
    return;
  }
  PLC_WRITE_GLOBAL(G_DOFLYCUTSWITCH, static_cast<SINT>(switch_on ? DEVICE_ON : 0));
  PLC_WRITE_GLOBAL(G_DOFLYCUTXPOS, plc_word_to<DINT>(x));
  PLC_WRITE_GLOBAL(G_DOFLYCUTYPOS, plc_word_to<DINT>(y));
}

// The device's fly cut off: enable, switch and the fly PWM words.
void device_off(FB_VKT2000FLY_MICRO* data__) {
  PLC_WRITE_GLOBAL(G_DOFLYCUTENABLE, 0);
  PLC_WRITE_GLOBAL(G_DOFLYCUTSWITCH, 0);
  PLC_WRITE_GLOBAL(G_NOPWMFREQFLY, 0u);
  PLC_WRITE_GLOBAL(G_NOPWMDUTYFLY, 0u);
}

void micro_joints(FB_VKT2000FLY_MICRO* data__) {
  const bool open = PLC_GLOBAL(G_BIMICROCONNECTOPENLIGHTM62P5) != 0;
  const bool rising = plc_rtrig(data__->RMICROCONNECTOPEN, open);   // the laser opens after a joint
  const bool falling = plc_ftrig(data__->FMICROCONNECTCLOSE, open);  // a joint begins
  switch (PLC_GLOBAL(G_NMICROCONNECTTYPE)) {
    case 1:  // by the device
      if (rising && running(data__) && !PLC_GLOBAL(G_BDRYRUNENABLE)) PLC_WRITE_GLOBAL(G_NOMICROCONNECTENABLE, 0);
      if (falling && !PLC_GLOBAL(G_BPLCENDM) && PLC_GLOBAL(G_DCURPLCSTATE) != 0.0) {
        const UINT length = PLC_GLOBAL(G_FMICROCONNECTDIS);
        PLC_WRITE_GLOBAL(G_NOMICROCONNECTDIS, static_cast<UINT>(length > MICRO_JOINT_MAX ? MICRO_JOINT_MAX : length));
        PLC_WRITE_GLOBAL(G_NOMICROCONNECTENABLE, static_cast<USINT>(DEVICE_ON));
      }
      break;
    case 0:  // by the PLC
      if (rising) PLC_WRITE_GLOBAL(G_BMICROCONNECTENABLE, 0);
      if (falling) PLC_WRITE_GLOBAL(G_BMICROCONNECTENABLE, 1);
      break;
    default:
      break;
  }
}

// Type 2: the switching device follows the PLC's static level.
void fly_type2(FB_VKT2000FLY_MICRO* data__, const FlyEdges& e) {
  const INT layer_state = data__->NLAYERSTARTSTATE.value;
  if (e.enable_on && !PLC_GLOBAL(G_BDRYRUNENABLE)) {
    PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 1);
    set_state(data__, 1000);
  }
  if (e.enable_off) {
    PLC_WRITE_GLOBAL(G_NOUPWMFREQ, 0u);
    PLC_WRITE_GLOBAL(G_NOUPWMDUTY, 0u);
    plc_set_member(data__->BQTRPWMENABLE, 0);
    PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
    set_state(data__, 0);
  }
  if (layer_state == 600 && fly_cut_on(data__)) set_state(data__, 620);
  switch (data__->NFLYCUTTINGSTATE.value) {
    case 620:
      if (stands(data__)) {
        PLC_WRITE_GLOBAL(G_NOUPWMFREQ, 0u);
        PLC_WRITE_GLOBAL(G_NOUPWMDUTY, 0u);
        plc_set_member(data__->BQTRPWMENABLE, 0);
        PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
        set_state(data__, 700);
      }
      break;
    case 700:
      if (cutting_state(layer_state)) {
        PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 1);
        if (PLC_GLOBAL(G_BFLYCUTOPENLIGHTCNC) && running(data__)) plc_set_member(data__->BQTRPWMENABLE, 1);
        set_state(data__, 2000);
      }
      break;
    case 1000:
      if (cutting_state(layer_state) && PLC_GLOBAL(G_NTOOLNUM) == FLY_LAYER) {
        plc_set_member(data__->BQTRPWMENABLE, 1);
        set_state(data__, 2000);
      }
      break;
    default:
      break;
  }
}

// Type 1: the device cuts on the fly with the positions it is given.
void fly_type1(FB_VKT2000FLY_MICRO* data__, const FlyEdges& e) {
  const INT layer_state = data__->NLAYERSTARTSTATE.value;
  const bool allowed = PLC_GLOBAL(G_BOPENVKT2000FLYCUT) != 0;
  if (e.enable_on && !PLC_GLOBAL(G_BDRYRUNENABLE) && allowed && data__->NFLYCUTTINGSTATE.value == 0) {
    fly_power(data__, true);
    set_state(data__, 1000);
  }
  // M65 P1 ends the fly cut in whatever state it is: nothing switches the device on after it.
  if (e.enable_off) {
    device_off(data__);
    fly_power(data__, false);
    set_state(data__, 0);
  }
  if (layer_state == 600 && fly_cut_on(data__)) set_state(data__, 620);
  switch (data__->NFLYCUTTINGSTATE.value) {
    case 10:
      if (e.open_on) {
        fly_power(data__, true);
        PLC_WRITE_GLOBAL(G_DOFLYCUTENABLE, DEVICE_ON);
        set_state(data__, 20);
      }
      break;
    case 15:
      PLC_WRITE_GLOBAL(G_DOFLYCUTSWITCH, DEVICE_ON);
      set_state(data__, 20);
      break;
    case 20:
      device_positions(data__, PLC_GLOBAL(G_BIFLYCUTSWITCH) && allowed);
      if (!PLC_GLOBAL(G_BIFLYCUTENABLEM64P1)) {
        device_off(data__);
        set_state(data__, 0);
      }
      break;
    case 620:
      if (stands(data__)) {
        device_off(data__);
        fly_power(data__, false);
      }
      if (cutting_state(layer_state)) {
        if (PLC_GLOBAL(G_BFLYCUTOPENLIGHTCNC) && running(data__)) {
          fly_power(data__, true);
          PLC_WRITE_GLOBAL(G_DOFLYCUTENABLE, DEVICE_ON);
          set_state(data__, 15);
        } else {
          set_state(data__, 10);
        }
      }
      break;
    case 1000:
      if (cutting_state(layer_state) && PLC_GLOBAL(G_NTOOLNUM) == FLY_LAYER) {
        PLC_WRITE_GLOBAL(G_DOFLYCUTENABLE, DEVICE_ON);
        set_state(data__, 20);
      }
      break;
    default:
      break;
  }
  // The fly PWM words within 0..65535, as every PWM word.
  if (running(data__) && PLC_GLOBAL(G_BIFLYCUTENABLEM64P1) && cutting_state(layer_state)) {
    PLC_WRITE_GLOBAL(G_NOPWMFREQFLY, laser_frequency_word(PLC_GLOBAL(G_NPWMFREQ)));
    PLC_WRITE_GLOBAL(G_NOPWMDUTYFLY, laser_duty_word(PLC_GLOBAL(G_NPWMDUTY)));
  }
}

// Type 0: the laser window of M62 P0 with the PLC's on and off delays.
void fly_type0(FB_VKT2000FLY_MICRO* data__, const FlyEdges& e) {
  const INT layer_state = data__->NLAYERSTARTSTATE.value;
  const bool dry = PLC_GLOBAL(G_BDRYRUNENABLE) != 0;
  if (e.enable_on && !dry && PLC_GLOBAL(G_BOPENVKT2000FLYCUT)) set_state(data__, 5);
  if (e.open_on && running(data__) && !dry) set_state(data__, 10);
  if (e.open_off) set_state(data__, 20);
  if (layer_state == 620) set_state(data__, 620);
  switch (data__->NFLYCUTTINGSTATE.value) {
    case 5:
      if (PLC_GLOBAL(G_BFLYCUTOPENLIGHTCNC)) {
        PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 1);
        set_state(data__, 0);
      }
      break;
    case 10:
      plc_ton_reset(data__->TONFLYCLOSELIGHTDELAY);
      if (plc_ton(data__->TONFLYOPENLIGHTDELAY, true,
                  plc_ms(static_cast<LREAL>(__real_to_sint(PLC_GLOBAL(G_BFLYCUTOPENLIGHTDELAY)))))) {
        PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 1);
        set_state(data__, 0);
      }
      break;
    case 20:
      plc_ton_reset(data__->TONFLYOPENLIGHTDELAY);
      if (plc_ton(data__->TONFLYCLOSELIGHTDELAY, true,
                  plc_ms(static_cast<LREAL>(__real_to_sint(PLC_GLOBAL(G_BFLYCUTCLOSELIGHTDELAY)))))) {
        PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 0);
        set_state(data__, 0);
      }
      break;
    case 620:
      if (cutting_state(layer_state)) {
        if (PLC_GLOBAL(G_BFLYCUTOPENLIGHTCNC) && running(data__)) PLC_WRITE_GLOBAL(G_BLASERCUTTINGENABLE, 1);
        set_state(data__, 0);
      }
      break;
    default:
      break;
  }
}

// The end of a fly cut by a program end, reset or emergency stop: every state back to 0 with the
// PLC's static level off, the delays restarted, and a device fly cut (type 1) switched off.
void end_fly_cut(FB_VKT2000FLY_MICRO* data__, INT type) {
  plc_set_member(data__->BQTRPWMENABLE, 0);
  plc_ton_reset(data__->TONFLYOPENLIGHTDELAY);
  plc_ton_reset(data__->TONFLYCLOSELIGHTDELAY);
  if (type == 1 && data__->NFLYCUTTINGSTATE.value != 0) fly_power(data__, false);
  if (type == 1) device_off(data__);
  set_state(data__, 0);
}

}  // namespace

void FB_VKT2000FLY_MICRO_body__(FB_VKT2000FLY_MICRO* data__) {
  if (!plc_block_runs(data__)) return;
  micro_joints(data__);

  const bool enable = PLC_GLOBAL(G_BIFLYCUTENABLEM64P1) != 0;
  const bool open = PLC_GLOBAL(G_BIFLYCUTOPENLIGHTM62P0) != 0;
  FlyEdges e;
  e.enable_on = plc_rtrig(data__->RTRIGFLYCUTENABLEM64P1, enable);
  e.enable_off = plc_ftrig(data__->FTRIGFLYCUTENABLEM64P1, enable);
  e.open_on = plc_rtrig(data__->RTRIGFLYOPEN, open);
  e.open_off = plc_ftrig(data__->FTRIGFLYCLOSE, open);
  const INT type = PLC_GLOBAL(G_NFLYCUTTYPE);
  if (type == 2) fly_type2(data__, e);
  if (type == 1) fly_type1(data__, e);
  if (type == 0) fly_type0(data__, e);
  const bool fly_layer = PLC_GLOBAL(G_NTOOLNUM) == FLY_LAYER;
  if ((type == 0 || type == 1 || type == 2) && !fly_layer) set_state(data__, 0);

  // The delay of the switching device's events: outside the fly-cut layer the static level follows
  // the laser request, with the longer delay.
  if (fly_layer) {
    plc_set_member(data__->DCOMMUNICATIONDELAYTEMP, PLC_GLOBAL(G_FFLYCUTCOMMUNICATIONCYCLE));
  } else {
    plc_set_member(data__->BQTRPWMENABLE, PLC_GLOBAL(G_BLASERCUTTINGENABLE));
    plc_set_member(data__->DCOMMUNICATIONDELAYTEMP,
                   PLC_GLOBAL(G_DFLYCUTWEILIANCOMUNICATION) + PLC_GLOBAL(G_FFLYCUTCOMMUNICATIONCYCLE));
  }

  // A stop of the process (program ended, reset or paused, or the emergency stop): the PLC's static
  // level is held off and the events of the motion controller are dropped, so nothing but the laser
  // dot reaches the switching device. An end or the emergency stop also ends the fly cut.
  const bool ended = PLC_GLOBAL(G_DCURPLCSTATE) == 0.0;
  const bool emergency = PLC_GLOBAL(G_BCONTROLPANELEMERGENCYSTOP) != 0;
  if (ended || emergency) end_fly_cut(data__, type);
  const bool stopped = !running(data__) || emergency;

  // The static level on every layer needs the laser request as well (a shut-off or a lost panel
  // takes the request back) and the laser interlock open, as every laser-on write of every task;
  // under a closed interlock the device's fly cut is off too.
  const bool interlock = laser_interlock_closed(laser_interlock());
  if (interlock && type == 1) device_off(data__);
  FB_VKT3000& pwm = data__->FB_VKT3000PWM;
  const bool level = data__->BQTRPWMENABLE.value && PLC_GLOBAL(G_BLASERCUTTINGENABLE) && !stopped;
  plc_set_member(pwm.BLASERONBYPLC, !interlock && (level || PLC_GLOBAL(G_BLASERDOTENABLE)));
  plc_set_member(pwm.BCLEAR, stopped);
  plc_set_member(pwm.QTRLASERON, PLC_GLOBAL(G_NIQTRLASERON_CNCPIN));
  plc_set_member(pwm.QTRLASERONTIME, PLC_GLOBAL(G_NIQTRLASERONTIME_CNCPIN));
  plc_set_member(pwm.QTRLASEROFF, PLC_GLOBAL(G_NIQTRLASEROFF_CNCPIN));
  plc_set_member(pwm.QTRLASEROFFTIME, PLC_GLOBAL(G_NIQTRLASEROFFTIME_CNCPIN));
  const DINT delay = delay_us(data__->DCOMMUNICATIONDELAYTEMP.value);
  plc_set_member(pwm.NDELAYON, delay);
  plc_set_member(pwm.NDELAYOFF, delay);
  FB_VKT3000_body__(&pwm);
  PLC_WRITE_GLOBAL(G_NOQTRLASERDATA0, pwm.QTRLASERPWMOUT0.value);
  PLC_WRITE_GLOBAL(G_NOQTRLASERDATA1, pwm.QTRLASERPWMOUT1.value);
  PLC_WRITE_GLOBAL(G_NOQTRLASERDATA2, pwm.QTRLASERPWMOUT2.value);
  PLC_WRITE_GLOBAL(G_NOQTRLASERDATA3, pwm.QTRLASERPWMOUT3.value);
  PLC_WRITE_GLOBAL(TESTNFLYCUTTINGSTATE, data__->NFLYCUTTINGSTATE.value);
}
