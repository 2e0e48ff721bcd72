// One scan of the DE and ME automatic blocks in an exchange state (the lower pallet travelling to the
// rear at high speed), and one scan of the AE block with its switch-axis container (nine motion
// blocks) while the carrier travels in the NC kernel core. Their share of the 1 ms main scan.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <type_traits>

#include "plc/interface/tests/motion/motion_support.h"
#include "plc/interface/tests/plc_scan.h"
#include "plc/program/table/ae_table.h"
#include "plc/program/table/lift_tables.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_module_params.h"
#include "plc/runtime/tests/segment_buffer.h"
#include "../tests/table_model.h"

namespace {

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
#define SET(name, v) put(__GET_GLOBAL_##name(), v)
#define ON(name) (get(__GET_GLOBAL_##name()) != 0)

template <class B>
std::unique_ptr<B> make(void (*init)(B*, BOOL)) {
  std::unique_ptr<B> b(static_cast<B*>(::operator new(sizeof(B))));
  std::memset(static_cast<void*>(b.get()), 0, sizeof(B));
  init(b.get(), 0);
  return b;
}

// A DE or ME table at the front, lift up, upper level empty, asked for the exchange and modelled
// until the lower pallet travels to the rear at high speed; the carriage then stays between the ends.
template <class Auto>
void BM_LiftTableExchangeScan(benchmark::State& state, void (*init)(Auto*, BOOL), void (*body)(Auto*)) {
  constexpr bool me = std::is_same<Auto, FB_MEXTABLE_AUTO>::value;
  SegmentBuffer seg;
  ScanClock clock;
  config_init__();
  auto b = make(init);
  SET(G_BCYLINDERDELAYTIME1, (TIME{0, 50000000}));
  SET(G_BOSWITCHBACKLOADDONE, 1);
  TableCarriage travel;
  TableLift lift;
  Clamp main, upper, lower;
  travel.at_front();
  lift.position = lift.height;
  for (Clamp* c : {&main, &upper, &lower}) c->command_clamp = c->clamped = true, c->loose = false;
  SET(G_BOCYLINDER_B, 1);
  SET(G_BOUPCYLINDER_B, 1);
  SET(G_BODOWNCYLINDER_B, 1);
  SET(G_BDOWNTABLE_CHECK, 1);
  bool model = true;
  const auto scan = [&] {
    if (model) {
      SET(G_BTABLEF_INPLACE, travel.front());
      SET(G_BTABLER_INPLACE, travel.rear());
      SET(G_BTABLE1SLOW, travel.front_slow() && !travel.front());
      SET(G_BTABLE2SLOW, travel.rear_slow() && !travel.rear());
      SET(G_BTABLEUPINPLACE, lift.up());
      SET(G_BTABLEDOWNINPLACE, lift.down());
      SET(G_BCYLINDEROPEN, main.loose);
      SET(G_BCYLINDERLOCK, main.clamped);
      SET(G_BCYLINDERUPOPEN, upper.loose);
      SET(G_BCYLINDERUPLOCK, upper.clamped);
      SET(G_BCYLINDERDOWNOPEN, lower.loose);
      SET(G_BCYLINDERDOWNLOCK, lower.clamped);
    }
    body(b.get());
    b->BTABLEEXCHANGEFLAG.value = 0;
    if (model) {
      const bool travel_power = me ? ON(G_BOFRONTBACKMOTOR) : true;
      const bool lift_power = me ? ON(G_BOUPDOWNMOTOR) : true;
      travel.step(ON(G_BOTABLE_F) && !ON(G_BOTABLE_U), ON(G_BOTABLE_R) && !ON(G_BOTABLE_D), ON(G_BOTABLE_HS),
                  ON(G_BOTABLE_LS), travel_power);
      const bool raise = me ? ON(G_BOTABLE_U) && ON(G_BOTABLE_F) : ON(G_BOTABLE_U);
      const bool lower_lift = me ? ON(G_BOTABLE_D) && ON(G_BOTABLE_R) : ON(G_BOTABLE_D);
      if (lift_power) lift.step(raise, lower_lift);
      main.step(ON(G_BOCYLINDER_B), ON(G_BOCYLINDER_A));
      upper.step(ON(G_BOUPCYLINDER_B), ON(G_BOUPCYLINDER_A));
      lower.step(ON(G_BODOWNCYLINDER_B), ON(G_BODOWNCYLINDER_A));
    }
    clock.tick();
  };
  for (int i = 0; i < 5; ++i) scan();
  b->BTABLEEXCHANGEFLAG.value = 1;
  for (int i = 0; i < 20000 && get(__GET_GLOBAL_G_TABLE_STATE()) != 514; ++i) scan();
  for (int i = 0; i < 20; ++i) scan();
  model = false;  // between the ends: no sensor changes any more
  SET(G_BTABLEF_INPLACE, 0);
  SET(G_BTABLE1SLOW, 0);
  for (auto _ : state) scan();
  if (get(__GET_GLOBAL_G_TABLE_STATE()) != 514 || !ON(G_BOTABLE_R) || !ON(G_BOTABLE_HS))
    state.SkipWithError("the table is not travelling to the rear");
}
BENCHMARK_CAPTURE(BM_LiftTableExchangeScan, de, FB_DEXTABLE_AUTO_init__, FB_DEXTABLE_AUTO_body__);
BENCHMARK_CAPTURE(BM_LiftTableExchangeScan, me, FB_MEXTABLE_AUTO_init__, FB_MEXTABLE_AUTO_body__);

// The AE block and the switch-axis container on NC axis 0 of the kernel core: forward from the back
// end until the carrier travels fast, then scans with the kernel's state of that moment (the kernel
// runs in its own thread on the machine; here it is not stepped while timing).
void BM_AeTableTravelScan(benchmark::State& state) {
  SegmentBuffer seg;
  ScanClock clock;
  config_init__();
  KernelScan k{1};
  NA_g_SwitchAxis = 0;
  auto axis = make(FB_SWITCHAXISLISTEN_init__);
  auto ae = make(FB_AEXTABLE_AUTO_init__);
  SET(G_DSWITCHBOARDFOWARDDIS, 600.0);
  SET(G_DSWITCHBOARDBACKDIS, 100.0);
  SET(G_DSWITCHBOARDSLOWDIS_F, 40.0);
  SET(G_DSWITCHBOARDSLOWDIS_R, 40.0);
  SET(G_DSWITCHAXISFASTVEL, 150.0);
  SET(G_DSWITCHAXISSLOWVEL, 30.0);
  SET(G_DFEEDRATE, 100.0);
  SET(G_BBOLT, 1);
  SET(G_BBOLTIDELAYTIME1, (TIME{0, 50000000}));
  SET(G_BCYLINDERDELAYTIME1, (TIME{0, 50000000}));
  SET(G_BSWITCHAXIS_ENABLE, 1);
  const auto scan = [&] {
    FB_AEXTABLE_AUTO_body__(ae.get());
    ae->BTABLEFORWARTFLAG.value = 0;
    FB_SWITCHAXISLISTEN_body__(axis.get());
    clock.tick();
  };
  for (int i = 0; i < 500; ++i) {
    scan();
    k.step();
  }
  ae->BTABLEFORWARTFLAG.value = 1;
  for (int i = 0; i < 5000 && get(__GET_GLOBAL_G_FSWITCHAXISACTPOS()) < 300.0; ++i) {
    scan();
    k.step();
  }
  for (auto _ : state) scan();
  if (get(__GET_GLOBAL_G_TABLE_STATE()) != 212 || get(__GET_GLOBAL_G_FSWITCHAXISACTPOS()) < 300.0)
    state.SkipWithError("the carrier is not travelling");
  NA_g_SwitchAxis = 100;
}
BENCHMARK(BM_AeTableTravelScan);

}  // namespace
