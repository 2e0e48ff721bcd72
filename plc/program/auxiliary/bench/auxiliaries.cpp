// One main scan of the auxiliaries on a PLC memory segment at its start state: the container's own
// members with all 30 stations configured and filtered (goal: under 5 us), and the zone dust
// extraction with 40 cells and its 48 off-delay blocks while the head moves (goal: under 10 us).
#include <benchmark/benchmark.h>

#include <cstring>

#include "plc/interface/tests/plc_scan.h"
#include "plc/program/auxiliary/auxiliary_listen.h"
#include "plc/program/auxiliary/dust_extraction.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/tests/segment_buffer.h"

namespace {

// Measures one scan of two auxiliary parts against a PLC memory segment prepared by config_init__.
// Each benchmark places its block at the block's fixed offset in the segment, initializes it,
// writes the configuration into the global cells, and then changes the inputs and advances the
// scan clock in every iteration. A check after the loop reports an error if the block was not in
// its working state, so an idle block cannot pass as a fast one.
template <class T, class V>
void put(T* at, V v) {
  // The number takes the cell's own type before the copy, so a plain 30 is written with exactly
  // the bytes of that cell.
  const T value = static_cast<T>(v);
  // A byte copy asks for no alignment of the target, which matters for 8-byte values in structures
  // packed to 4.
  std::memcpy(at, &value, sizeof value);
}

void BM_AuxiliaryMembersScanThirtyStations(benchmark::State& state) {
  SegmentBuffer seg;
  ScanClock clock;
  config_init__();
  auto* aux = reinterpret_cast<FB_AUXILIARYLISTEN*>(seg.bytes() + PLC_AUXILIARY_PLACES::AUXILIARYLISTEN);
  // The init binds the members to their globals, so it has to come before the loops below reach
  // the cells through the block.
  FB_AUXILIARYLISTEN_init__(aux, 0);
  put(__GET_GLOBAL_G_NSLAVENUMS(), 30);
  put(__GET_GLOBAL_G_BCAPHEARTNUM(), 3);
  put(__GET_GLOBAL_G_BCAPHEARTENABLE(), 1);
  put(__GET_GLOBAL_G_BCUTTINGPROGRAM(), 1);
  // The start buffer stays at 1, so the state block sets 1.0 again in every scan; the check at the
  // end relies on it.
  put(__GET_GLOBAL_G_BPLCSTARTBUFFER(), 1);
  aux->COMMUNICATIONCHECK.NHEARTCHECKTIME.value = 1;
  // This value starts the HMI watch. It is written once only, so a run that spans two periods also
  // passes through the answer and the loss.
  aux->COMMUNICATIONCHECK.NHEARTBEAT.value = 54321;
  UINT beat = 0;
  bool op = true;
  for (auto _ : state) {
    ++beat;
    // At beat 64 op turns false and goes to index 4 (64 % 30). Beat 65 is true again but goes to
    // index 5, so index 4 stays out until beat 94.
    op = !op || (beat % 64) != 0;  // a station drops now and then
    *aux->COMMUNICATIONCHECK.G_BISLAVESTATIONISOP[beat % 30].value.get() = op;
    // The counters change in every scan, so no device stands still.
    for (auto& counter : aux->COMMUNICATIONCHECK.G_NICAPHEART) put(counter.value.get(), beat);
    FB_PLANPROCESS_body__(&aux->PLANPROCESS);
    FB_AUTOLUBRICATION_body__(&aux->AUTOLUBRICATION);
    FB_COMMUNICATIONCHECK_body__(&aux->COMMUNICATIONCHECK);
    FB_INIT_body__(&aux->INIT);
    FB_INPUTCONTROL_body__(&aux->INPUTCONTROL);
    FB_OUTPUTCONTROL_body__(&aux->OUTPUTCONTROL);
    FB_STATUSPLCUPDATE_body__(&aux->STATUSPLCUPDATE);
    clock.tick();
  }
  if (*__GET_GLOBAL_G_DCURPLCSTATE() != 1.0) state.SkipWithError("the program is not running");
}
BENCHMARK(BM_AuxiliaryMembersScanThirtyStations);

void BM_DustExtractionScanFortyCells(benchmark::State& state) {
  SegmentBuffer seg;
  ScanClock clock;
  config_init__();
  auto* dust = reinterpret_cast<FB_NEWDUSTCNOTROL*>(seg.bytes() + PLC_DUST_PLACES::G_DUSTCLEAN);
  FB_NEWDUSTCNOTROL_init__(dust, 0);
  auto* x = reinterpret_cast<LREAL*>(reinterpret_cast<uint8_t*>(__GET_GLOBAL_STATUSFB()) + PLC_HMIARR_DUSTCLEAN_X);
  auto* y = reinterpret_cast<LREAL*>(reinterpret_cast<uint8_t*>(__GET_GLOBAL_STATUSFB()) + PLC_HMIARR_DUSTCLEAN_Y);
  // Eight zones need nine limits, here 0 to 4000 in X; the five rows below need six, 0 to 2000 in
  // Y.
  for (int i = 0; i <= 8; ++i) put(x + i, 500.0 * i);
  for (int i = 0; i <= 5; ++i) put(y + i, 400.0 * i);
  put(__GET_GLOBAL_G_DDUSTCOLUMNSNUM(), 8.0);
  put(__GET_GLOBAL_G_DDUSTSEGMENT(), 5.0);
  put(__GET_GLOBAL_G_DDUSTPUBLICLENGTH1(), 100.0);
  put(__GET_GLOBAL_G_DDUSTPUBLICLENGTH2(), 100.0);
  put(__GET_GLOBAL_G_DDUSTDELAYTIME(), 0.2);
  // With this off and homing done, the block extracts from the first scan without waiting for a
  // request edge.
  put(__GET_GLOBAL_G_BONLYCUTDUST(), 0);
  put(__GET_GLOBAL_G_BXYHOMEDONE(), 1);
  LREAL pos = 0.0;
  for (auto _ : state) {
    // One sweep takes 4001 scans. Y runs at half of X, so both axes reach their last limit
    // together.
    pos = pos >= 4000.0 ? 0.0 : pos + 1.0;  // the head sweeps across every zone
    put(__GET_GLOBAL_G_FICURRENTCOORDX(), pos);
    put(__GET_GLOBAL_G_FICURRENTCOORDY(), pos / 2);
    FB_NEWDUSTCNOTROL_body__(dust);
    clock.tick();
  }
  if (dust->NDUSTSTATE.value != 10) state.SkipWithError("not extracting");
}
BENCHMARK(BM_DustExtractionScanFortyCells);

}  // namespace
