// One scan of the exchange tables while a table travels: the two-motor top block with both tables
// moving, and the supervisor with the dispatcher and the HE table moving forward. Their share of the
// 1 ms main scan.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "plc/interface/tests/plc_scan.h"
#include "plc/program/table/switchboard.h"
#include "plc/program/table/two_motor.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/tests/segment_buffer.h"

namespace {

// The value is converted to the global's own type before the copy, so a literal 1 fills a BOOL or
// an INT with exactly the bytes it holds. Copying bytes also works where the address is not
// aligned for T.
template <class T, class V>
void put(T* at, V v) {
  const T value = static_cast<T>(v);
  std::memcpy(at, &value, sizeof value);
}
template <class T>
T get(const T* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// The block gets raw storage and no constructor runs: the memory is zeroed first, then the block's
// init function sets its fields with retain 0. Zeroing has to come first, or it would wipe what
// init wrote.
template <class B>
std::unique_ptr<B> make(void (*init)(B*, BOOL)) {
  std::unique_ptr<B> b(static_cast<B*>(::operator new(sizeof(B))));
  std::memset(static_cast<void*>(b.get()), 0, sizeof(B));
  init(b.get(), 0);
  return b;
}

void machine_ready() {
  put(__GET_GLOBAL_G_BHMISTART_UP(), 1);
  put(__GET_GLOBAL_G_BHEARTCHECKWITHHMI(), 1);
  put(__GET_GLOBAL_G_BOEMERGENCYSTOPOUT(), 1);
  put(__GET_GLOBAL_G_BSWITCHTABLEOPEN(), 1);
  put(__GET_GLOBAL_G_BZHOMEDONE(), 1);
  __GET_GLOBAL_AXIS_Z()->NCTOPLC.HOMINGSTATE = 1;
  // Z stands at 60.0, which is 10.0 above the lift coordinate of 50.0.
  put(__GET_GLOBAL_G_FZCOORDINATE(), 60.0);
  put(__GET_GLOBAL_G_FLIFTCOORD(), 50.0);
}

void BM_TwoMotorScanBothTablesTravelling(benchmark::State& state) {
  SegmentBuffer seg;
  ScanClock clock;
  config_init__();
  machine_ready();
  put(__GET_GLOBAL_G_TABLE_MODLE(), 6);
  auto top = make(FB_2MOTORTABLESWITCHCTRL_init__);
  for (int i : {0, 1, 2, 7, 8, 9, 10, 11, 12, 13, 14, 28, 29, 30, 31, 32, 33, 34, 35})
    top->FBSWITCHDATA.A_DUALMOTORPALLET.value.table[i] = 1.0;
  put(__GET_GLOBAL_G_BITABLEENABLE(), 1);
  put(__GET_GLOBAL_G_BIZINSAFEPOS(), 1);
  // The start position is high table at the front and low table at the rear, so the command must
  // send the high one rearward and the low one forward.
  put(__GET_GLOBAL_G_BIHIGHTTABLEF_INPLACE(), 1);
  put(__GET_GLOBAL_G_BILOWTABLER_INPLACE(), 1);
  for (auto* loose : {__GET_GLOBAL_G_BIHIGHTF_LOOSEINPLACE(), __GET_GLOBAL_G_BIHIGHTR_LOOSEINPLACE(),
                      __GET_GLOBAL_G_BILOWF_LOOSEINPLACE(), __GET_GLOBAL_G_BILOWR_LOOSEINPLACE()})
    put(loose, 1);
  const auto scan = [&] {
    FB_2MOTORTABLESWITCHCTRL_body__(top.get());
    clock.tick();
  };
  // Five scans see the command low before it rises, and it is then held for 100 scans.
  for (int i = 0; i < 5; ++i) scan();
  put(__GET_GLOBAL_G_BAUTOSWITCH_CMD(), 1);
  for (int i = 0; i < 100; ++i) scan();
  put(__GET_GLOBAL_G_BAUTOSWITCH_CMD(), 0);
  // Both tables leave their ends: no sensor answers any more, so they stay travelling.
  put(__GET_GLOBAL_G_BIHIGHTTABLEF_INPLACE(), 0);
  put(__GET_GLOBAL_G_BILOWTABLER_INPLACE(), 0);
  for (int i = 0; i < 10; ++i) scan();
  for (auto _ : state) scan();
  // Checked after the timing loop, so a block that stopped early is reported as an error and not
  // as a fast scan.
  if (!get(__GET_GLOBAL_G_BOHIGHTTABLER()) || !get(__GET_GLOBAL_G_BOLOWTABLEF()))
    state.SkipWithError("the tables are not travelling");
}
BENCHMARK(BM_TwoMotorScanBothTablesTravelling);

void BM_SupervisorScanHeTableTravelling(benchmark::State& state) {
  SegmentBuffer seg;
  ScanClock clock;
  config_init__();
  machine_ready();
  put(__GET_GLOBAL_G_TABLE_MODLE(), 0);
  put(__GET_GLOBAL_G_BTABLEEXCHANGE_LOGIC(), 1);
  put(__GET_GLOBAL_G_BITABLER_INPLACE(), 1);
  auto top = make(FB_SWITCHBOARDLISTEN_init__);
  const auto scan = [&] {
    FB_SWITCHBOARDLISTEN_body__(top.get());
    clock.tick();
  };
  for (int i = 0; i < 5; ++i) scan();
  // The command is a pulse of exactly one scan.
  put(__GET_GLOBAL_G_BSWITCHONEKEYCHANGECMD(), 1);
  scan();
  put(__GET_GLOBAL_G_BSWITCHONEKEYCHANGECMD(), 0);
  // The limit of 2000 scans ends the wait if the forward output never comes; the check after the
  // timing then reports it.
  for (int i = 0; i < 2000 && !get(__GET_GLOBAL_G_BOTABLE_F()); ++i) scan();
  put(__GET_GLOBAL_G_BITABLER_INPLACE(), 0);  // left the back end
  for (auto _ : state) scan();
  if (!get(__GET_GLOBAL_G_BOTABLE_F())) state.SkipWithError("the table is not travelling");
}
BENCHMARK(BM_SupervisorScanHeTableTravelling);

}  // namespace
