#include "plc/program/FB_MACHINESTATERINGBUFFER.h"

#include <initializer_list>

#include "plc/interface/iec_block.h"

namespace {

// The ring lies in the PLC memory segment, which any process may write: a length outside 1 to 100
// counts as 100 (0 keeps every entry in element 0), a head outside the table restarts the ring at
// element 0, and no entry is ever written outside the table.
int32_t ring_length(int32_t max_length) {
  return max_length < 0 || max_length > static_cast<int32_t>(PLC_RING_ENTRIES) ? PLC_RING_ENTRIES : max_length;
}

bool in_table(int32_t index) { return index >= 0 && index < static_cast<int32_t>(PLC_RING_ENTRIES); }

void record(FB_MACHINESTATERINGBUFFER* data__, int32_t state, int32_t code) {
  const int32_t length = ring_length(data__->MAXLENGTH.value);
  const int32_t head = data__->HEADIDX.value;
  int32_t next = 0;
  if (in_table(head) && length > 0) next = (head + 1) % length;
  plc_set_member(data__->HEADIDX, next);
  const int32_t at = data__->HEADIDX.value;  // a kept head stays where it is
  if (!in_table(at) || plc_member_kept(data__->MACHINESTATEBUFFER)) return;
  data__->MACHINESTATEBUFFER.value.table[at] =
      static_cast<int32_t>(static_cast<uint32_t>(state) + static_cast<uint32_t>(code));
}

}  // namespace

void FB_MACHINESTATERINGBUFFER_init__(FB_MACHINESTATERINGBUFFER* data__, BOOL retain) {
  plc_init_member(data__->EN, true, retain);
  plc_init_member(data__->ENO, true, retain);
  for (__IEC_DINT_t* in : {&data__->LAYERSTARTSTATEIN, &data__->LAYERENDSTATEIN, &data__->NFOLLOWSTATEIN,
                           &data__->NFOLLOWMANUSTATEIN, &data__->NLIFTSTATEIN, &data__->NHPOWERSTATEIN,
                           &data__->NZLEAPSTATEIN})
    plc_init_member(*in, 0, retain);
  if (!plc_member_kept(data__->MACHINESTATEBUFFER)) plc_init_member(data__->MACHINESTATEBUFFER, PLC_RING_TABLE{}, retain);
  plc_init_member(data__->MAXLENGTH, PLC_RING_ENTRIES, retain);
  plc_init_member(data__->HEADIDX, 0, retain);
  for (__IEC_DINT_t* prev : {&data__->LAYERSTARTSTATEIN_1, &data__->LAYERENDSTATEIN_1, &data__->NFOLLOWSTATEIN_1,
                             &data__->NFOLLOWMANUSTATEIN_1, &data__->NLIFTSTATEIN_1, &data__->NHPOWERSTATEIN_1,
                             &data__->NZLEAPSTATEIN_1})
    plc_init_member(*prev, 0, retain);
}

void FB_MACHINESTATERINGBUFFER_body__(FB_MACHINESTATERINGBUFFER* data__) {
  if (!data__->EN.value) {
    plc_set_member(data__->ENO, false);
    return;
  }
  plc_set_member(data__->ENO, true);

  // Sources in the order their changes enter the ring, with their code.
  struct Source {
    __IEC_DINT_t& in;
    __IEC_DINT_t& prev;
    int32_t code;
  };
  const Source sources[] = {
      {data__->LAYERSTARTSTATEIN, data__->LAYERSTARTSTATEIN_1, PLC_RING_LAYERSTART},
      {data__->LAYERENDSTATEIN, data__->LAYERENDSTATEIN_1, PLC_RING_LAYEREND},
      {data__->NHPOWERSTATEIN, data__->NHPOWERSTATEIN_1, PLC_RING_PIERCING},
      {data__->NFOLLOWSTATEIN, data__->NFOLLOWSTATEIN_1, PLC_RING_FOLLOW},
      {data__->NFOLLOWMANUSTATEIN, data__->NFOLLOWMANUSTATEIN_1, PLC_RING_FOLLOWMANU},
      {data__->NLIFTSTATEIN, data__->NLIFTSTATEIN_1, PLC_RING_LIFT},
      {data__->NZLEAPSTATEIN, data__->NZLEAPSTATEIN_1, PLC_RING_ZLEAP},
  };
  for (const Source& s : sources)
    if (s.in.value != s.prev.value) record(data__, s.in.value, s.code);
  for (const Source& s : sources) plc_set_member(s.prev, s.in.value);
}
