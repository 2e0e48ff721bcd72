// The two ring buffers of the capacitive calibration: FB_RINGBUFFER (the one-scan change of the
// filtered reading) and FB_RINGBUFFERCHECKTOUCH (touch from the sums of that change over blocks of
// NCHECKCYCLE scans).
#include "plc/program/zaxis/z_support.h"

// Keeps two rings whose head index starts at -1, so the first store lands in slot 0. One stores a
// sample per scan and outputs its difference from the slot before. The other adds its input up
// over NCHECKCYCLE scans, stores each sum as a block and looks for a fall across six blocks that
// has just ended. Its result is recomputed every scan, but the blocks change only when a sum is
// completed.
void FB_RINGBUFFER_init__(FB_RINGBUFFER* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->INVALUE, 0.0, retain);
  plc_init_member(data__->HEADVALUE, 0.0, retain);
  plc_init_member(data__->PREVVALUE, 0.0, retain);
  plc_init_member(data__->DERIV, 0.0, retain);
  for (auto& d : data__->DATA) plc_init_member(d, 0.0, retain);
  plc_init_member(data__->MAXLENGTH, 300, retain);
  plc_init_member(data__->HEADIDX, -1, retain);
  plc_init_member(data__->PREVIDX, 0, retain);
}

void FB_RINGBUFFER_body__(FB_RINGBUFFER* data__) {
  if (!plc_block_runs(data__)) return;
  FB_RINGBUFFER& b = *data__;
  // A length outside the array makes both indices 0.
  const int n = b.MAXLENGTH.value;
  const bool usable = n > 0 && n <= 300;
  const int head = usable ? (b.HEADIDX.value + 1) % n : 0;
  const int head_ok = head < 0 ? 0 : head;
  plc_set_member(b.HEADIDX, static_cast<INT>(head_ok));
  plc_set_member(b.DATA[head_ok], b.INVALUE.value);
  // Adding n - 1 steps back one slot without going negative: with n = 300, head 5 gives 4 and head
  // 0 gives 299.
  const int prev = usable ? (n - 1 + head_ok) % n : 0;
  plc_set_member(b.PREVIDX, static_cast<INT>(prev));
  plc_set_member(b.PREVVALUE, b.DATA[prev].value);
  plc_set_member(b.HEADVALUE, b.DATA[head_ok].value);
  // On the first scan the previous slot still holds 0.0, so a reading of 12.5 gives a change of
  // 12.5.
  plc_set_member(b.DERIV, b.HEADVALUE.value - b.PREVVALUE.value);
}

void FB_RINGBUFFERCHECKTOUCH_init__(FB_RINGBUFFERCHECKTOUCH* data__, BOOL retain) {
  plc_block_init_en(data__, retain);
  plc_init_member(data__->INVALUE, 0.0, retain);
  plc_init_member(data__->NCHECKCYCLE, 50, retain);
  plc_init_member(data__->HEADVALUE, 0.0, retain);
  plc_init_member(data__->BDECREASING, 0, retain);
  plc_init_member(data__->BTOUCHED, 0, retain);
  for (auto& d : data__->DATA) plc_init_member(d, 0.0, retain);
  plc_init_member(data__->SUM, 0.0, retain);
  plc_init_member(data__->MAXLENGTH, 6, retain);
  plc_init_member(data__->HEADIDX, -1, retain);
  plc_init_member(data__->COUNT, 0, retain);
  plc_init_member(data__->IDX, 0, retain);
  plc_init_member(data__->IDX1, 0, retain);
  plc_init_member(data__->IDX2, 0, retain);
  plc_init_member(data__->IDX3, 0, retain);
  plc_init_member(data__->MAXSUMDEV, -10000.0, retain);
}

void FB_RINGBUFFERCHECKTOUCH_body__(FB_RINGBUFFERCHECKTOUCH* data__) {
  if (!plc_block_runs(data__)) return;
  FB_RINGBUFFERCHECKTOUCH& b = *data__;
  constexpr int kBlocks = 6;
  plc_set_member(b.COUNT, static_cast<INT>(b.COUNT.value + 1));
  plc_set_member(b.SUM, b.SUM.value + b.INVALUE.value);
  if (b.COUNT.value == b.NCHECKCYCLE.value) {
    // The second modulo keeps the slot in 0 to 5 even for a negative index, since % keeps the sign
    // in C++.
    const int head = ((b.HEADIDX.value + 1) % kBlocks + kBlocks) % kBlocks;
    plc_set_member(b.HEADIDX, static_cast<INT>(head));
    plc_set_member(b.DATA[head], b.SUM.value);
    plc_set_member(b.COUNT, 0);
    plc_set_member(b.SUM, 0.0);
  }
  // Before the first block the head is -1: the blocks are read as from slot 0 on.
  const int head = b.HEADIDX.value < 0 ? 0 : b.HEADIDX.value % kBlocks;
  bool decreasing = true;
  // Capped at 4 because the pair after that would include the newest block, which is compared
  // separately below.
  const int last = b.MAXLENGTH.value - 2 < kBlocks - 2 ? b.MAXLENGTH.value - 2 : kBlocks - 2;
  for (int idx = 1; idx <= last; ++idx) {
    const int i1 = (idx + head) % kBlocks, i2 = (i1 + 1) % kBlocks;
    plc_set_member(b.IDX, static_cast<INT>(idx));
    plc_set_member(b.IDX1, static_cast<INT>(i1));
    plc_set_member(b.IDX2, static_cast<INT>(i2));
    // Slot head + 1 is the oldest block, so the pairs run from old to new and an equal pair breaks
    // the fall. Two unfilled slots are equal at 0.0, so touch needs at least five stored blocks,
    // 250 scans at 50 per block.
    if (b.DATA[i1].value <= b.DATA[i2].value) {
      decreasing = false;
      break;
    }
  }
  const int i3 = (5 + head) % kBlocks;
  plc_set_member(b.IDX3, static_cast<INT>(i3));
  plc_set_member(b.BDECREASING, decreasing);
  // Touch means the fall went below MAXSUMDEV and the newest block is no lower. Sums of -1000,
  // -3000, -6000, -9000, -12000, -11000 from oldest to newest give touch with the limit -10000; a
  // newest sum of -13000 would not, as the fall still goes on.
  plc_set_member(b.BTOUCHED, decreasing && b.DATA[i3].value < b.MAXSUMDEV.value &&
                                 b.DATA[i3].value <= b.DATA[head].value);
  plc_set_member(b.HEADVALUE, b.DATA[head].value);
}
