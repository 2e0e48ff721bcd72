#include "machine.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "ncloader/Ncloader.h"
#include "plc/interface/NCInterface.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_clock.h"
#include "plc/runtime/plc_module_params.h"
#include "plc/runtime/plc_program_bodies.h"
#include "plc/runtime/tests/global_access.h"

#ifndef MACHINE_INI
#error "MACHINE_INI names the kernel configuration of the machine"
#endif

namespace {

// A located input or output of the PLC by its address.
#define IN(addr) (*__##addr)
#define OUT(addr) (*__##addr)

// The reading at which the kernel's reference curve starts: a nozzle on the sheet.
constexpr int32_t kTouchReading = 2153794;

}  // namespace

Machine::Machine(const MachineConfig& config) {
  kernel_ = std::make_unique<KernelFixture>(kKernelAxes);
  NcShmem = &kernel_->hal();
  __CURRENT_TIME1 = {0, 0};
  NA_Axis_Z = kAxisZ;
  NA_g_FAxis = kAxisFocus;
  config_init__();
  prg_ = reinterpret_cast<PRG_Q7MVERSION2*>(PLCSTRUCT->RESOURCE0__INSTANCE1);
  ext_ = reinterpret_cast<PRG_Q7MVERSION2EXT*>(PLCSTRUCT->RESOURCE0__INSTANCE2);
  cncpin_ = reinterpret_cast<PRG_CNCPIN*>(PLCSTRUCT->RESOURCE0__INSTANCE3);
  configure_kernel();
  configure_plc(config);
  default_layers();
}

Machine::~Machine() {
  NcShmem = nullptr;
  NA_Axis_Z = 100;
  NA_g_FAxis = 100;
  __CURRENT_TIME1 = {0, 0};
}

// The axes of machine.ini through the loader's core, then what the auxiliary application publishes
// for Z: the identity fit of the reading (the sheet reads on the reference curve) and the touch
// reading.
void Machine::configure_kernel() {
  const char* argv[] = {"Ncloader", "-init", "-path", MACHINE_INI};
  std::FILE* quiet = std::fopen("/dev/null", "w");
  {
    MemorySegment segment(&kernel_->hal());
    Ncloader loader(4, argv, &segment, quiet);
    loader.ParaSettle = std::chrono::milliseconds(0);
    loader.ReadProcess();
  }
  if (quiet) std::fclose(quiet);
  NC_aux_data_t& aux = kernel_->aux();
  AuxCalibration_t& c = aux.Axis[kAxisZ].stCali;
  c.Fit_Num = 2;
  c.Fit_Cap[0] = 0;
  c.Fit_Cap[1] = 2147483647;
  c.Fit_Factor[0][0] = 0.0;
  c.Fit_Factor[0][1] = 1.0;
  c.C_0 = kTouchReading;
  c.bCaliComplete = 1;
  aux.AppLoad = 1;
}

// What the panel's parameter download and the machine builder leave in the PLC: the settings of
// the process HAL test's machine (Z following on the kernel's height, lift coordinate -2), the
// servo focus, the TK laser source, three gases with their supply sensors, three bus slaves and the
// exchange table of the configuration with its valves as the table tests leave them; every normally
// closed contact closed.
void Machine::configure_plc(const MachineConfig& config) {
  GSET(G_FLIFTCOORD, -2.0);
  GSET(G_FZAXISVEL, 50.0);
  GSET(G_NHOMINGMODE, 2);
  GSET(G_NFHOMINGMODE, 2);
  GSET(G_NFAXISCONTROLTYPE, 2);
  GSET(G_NOPENGASDELAYTIME, 100);
  GSET(G_NFIRSTGASDELAYTIME, 200);
  GSET(G_NCLOSEGASDELAYTIME, 50);
  GSET(G_NLAYERENDSTOPLIGHT_TIME, 10);
  GSET(G_DZFOLLOWMAXHEIGHT, 10.0);
  GSET(G_DZPOSSOFTLIMIT, 100.0);
  GSET(G_NMAXPOWER, 3000);
  GSET(G_NLASERBRAND, 4);
  GSET(G_BLASERPOWERONHMI, 1);
  GSET(G_DAIR_MAXVALUE, 12.0);
  GSET(G_DOXYGEN_MAXVALUE, 12.0);
  GSET(G_DNITOGEN_MAXVALUE, 25.0);
  GSET(G_DAIRMAXFBFROMHMI, 25.0);
  GSET(G_DOXYMAXFBFROMHMI, 25.0);
  GSET(G_DNITORMAXFBFROMHMI, 25.0);
  GSET(G_DAIR_MAXPRESSUREVALUE, 10.0);
  GSET(G_DOXYGEN_MAXPRESSUREVALUE, 10.0);
  GSET(G_DNITOGEN_MAXPRESSUREVALUE, 10.0);
  GSET(G_DAIR_MAXFEEDPERCENTANCE, 50.0);
  GSET(G_DOXYGEN_MAXFEEDPERCENTANCE, 50.0);
  GSET(G_DNITOGEN_MAXFEEDPERCENTANCE, 50.0);
  GSET(G_BGASALARMPAUSE, 1);
  GSET(G_DDELAYTIME, 100.0);
  GSET(G_NSLAVENUMS, 3);
  GSET(G_BHMISTART_UP, 1);
  GSET(G_BHEARTCHECKWITHHMI, 1);
  GSET(G_FZAXISMAXPOSERROR, 5.0);
  GSET(G_FFAXISMAXPOSERROR, 5.0);
  GSET(G_DCURMODE, 2.0);
  GSET(G_BSWITCHTABLEOPEN, 1);
  table.type = config.table_type;
  GSET(G_TABLE_MODLE, config.table_type);
  GSET(G_BOCYLINDER_B, 1);
  GSET(G_BODOWNCYLINDER_B, 1);
  GSET(G_BOUPCYLINDER_A, 1);
  GSET(G_BOUPBOLT_B, 1);
  GSET(G_BODOWNBOLT_B, 1);
#define POLARITY(raw, polarity, out) GSET(polarity, 1);
  PLC_SWITCHBOARD_INPUTS(POLARITY)
#undef POLARITY
  GSET(G_BTABLEENABLELOGIC, 1);
  GSET(G_BHIGHPOWERLAYERDATA, 1);
  // Normally closed contacts, closed: emergency-stop chain, panel pause and stop, the limit
  // switches of Z, focus, X and Y; the valves' feedback contacts report healthy valves.
  // The Z middle limit, the two light grids and the cutting head's alarm contact are normally closed too.
  for (BOOL* contact : {__IX0_38, __IX0_36, __IX0_37, __IX0_29, __IX0_30, __IX0_32, __IX0_33, __IX0_182, __IX0_183,
                        __IX0_184, __IX0_185, __IX0_17, __IX0_18, __IX0_19, __IX0_311, __IX4_64, __IX4_65, __IX2_235})
    *contact = 1;
}

void Machine::write_layer_slot(int layer, int slot, double value) {
  if (layer < 1 || layer > 9 || slot < 0 || slot >= PLC_LAYER_TABLE_SLOTS) return;
  HLAYERARR& tables = *__GET_GLOBAL_HLAYERARROBJ();
  __ARRAY_OF_LREAL_500* t[9] = {&tables.HLAYER1, &tables.HLAYER2, &tables.HLAYER3, &tables.HLAYER4, &tables.HLAYER5,
                                &tables.HLAYER6, &tables.HLAYER7, &tables.HLAYER8, &tables.HLAYER9};
  global_put(&t[layer - 1]->table[slot], value);
}

void Machine::reload_layers() { prg_->DATALISTEN.FBHLAYERARRTOLAYEROBJ.BSAVEFLAG.value = 1; }

// Layers 1 to 3 as the process HAL test's layer 1 (cutting 1.0 mm at 6 m/min with oxygen 0.6 bar,
// 1500 W, 5000 Hz, 60 %; piercing level 1 of type 0 at 3.0 mm for 50 ms with oxygen 0.8 bar), layer 2
// with nitrogen and layer 3 with air and a two-level piercing.
void Machine::default_layers() {
  for (int layer = 1; layer <= 3; ++layer) {
    const double gas = layer == 1 ? 1 : layer == 2 ? 2 : 0;
    const std::pair<int, double> slots[] = {
        {1, 1.0},  {2, 6.0},  {3, 1500}, {4, 5000}, {5, 60.0}, {6, 0.6},  {7, gas},  {8, 0.5},  {10, 20},
        {11, 100}, {18, 0.0}, {20, 1},   {21, 0},   {22, 50},  {23, 3.0}, {24, gas}, {25, 0.8}, {27, 2000},
        {28, 1000}, {31, 50.0}};
    for (auto [slot, v] : slots) write_layer_slot(layer, slot, v);
  }
  // Layer 3: a second level above the first.
  const std::pair<int, double> level2[] = {{50, 1}, {51, 0}, {52, 40}, {53, 5.0}, {54, 0}, {55, 0.8}, {57, 2500},
                                           {58, 1000}, {61, 50.0}};
  for (auto [slot, v] : level2) write_layer_slot(3, 20 + slot - 20, v);
}

double Machine::z_position() const { return kernel_->pins(kAxisZ).jointPosFb; }
double Machine::z_gap() const { return sheet.gap(z_position()); }

void Machine::outside_parts() {
  KernelFixture& k = *kernel_;
  // The safety circuit: the emergency-stop chain open, or the PLC's emergency-stop output dropped,
  // takes every drive's torque.
  const bool sto = op.estop_pressed || !OUT(QX0_27);
  for (Drive* d : {&z_drive, &focus_drive, &x_drive, &y_drive, &y1_drive}) d->sto = sto;
  // The kernel's drives: Z and the focus.
  for (auto [axis, drive] : {std::pair<int, Drive*>{kAxisZ, &z_drive}, {kAxisFocus, &focus_drive}}) {
    AxisPinValues& p = k.pins(axis);
    drive->cycle(p.driveControl, p.motorPosCmd);
    p.driveStatus = drive->status;
    p.driveErrorCode = drive->error;
    p.motorPosFb = drive->position;
  }
  // The sheet under Z's sensor, read by the kernel and by the PLC.
  sheet.cycle(z_position());
  k.pins(kAxisZ).heightCap = sheet.reading;
  IN(ID0_0) = sheet.reading;

  // The PLC's own drives X, Y and Y1, and the motion controller's commands for X and Y.
  x_drive.cycle(OUT(QD0_42), OUT(QL0_7));
  y_drive.cycle(OUT(QD0_41), OUT(QL0_1));
  y1_drive.cycle(OUT(QD0_43), OUT(QL0_2));
  IN(ID0_27) = x_drive.status;
  IN(ID0_26) = y_drive.status;
  IN(ID0_28) = y1_drive.status;
  IN(IL0_43) = x_drive.position;
  IN(IL0_23) = y_drive.position;
  IN(IL0_25) = y1_drive.position;
  const bool drives_ready = x_drive.operation_enabled() && y_drive.operation_enabled() && y1_drive.operation_enabled();
  tc.cycle(OUT(QX0_25) != 0, drives_ready);
  IN(IL0_41) = tc.x();
  IN(IL0_24) = tc.y();
  IN(IL0_28) = tc.speed();
  IN(IL0_281) = tc.speed();
  IN(IL0_282) = tc.speed();
  IN(IL0_3) = tc.vx();
  IN(IL0_4) = tc.vy();
  IN(IL4_01) = tc.x();
  IN(IL4_02) = tc.y();

  // Gas: the supply sensors and the head pressure behind the open valves.
  IN(ID0_36) = supply[0].sensor_word();
  IN(ID0_37) = supply[1].sensor_word();
  IN(ID0_38) = supply[2].sensor_word();
  const bool valves[3] = {OUT(QX0_12) != 0, OUT(QX0_13) != 0, OUT(QX0_14) != 0};
  bool open = false, supplied = false;
  for (int g = 0; g < 3; ++g) {
    open = open || valves[g];
    supplied = supplied || (valves[g] && !supply[g].missing);
  }
  head.cycle(open && OUT(QX0_11), OUT(QD0_55), supplied);
  IN(ID0_40) = static_cast<DINT>(head.word);

  // The laser source's handshake.
  const bool signals[3] = {OUT(QX0_18) != 0, OUT(QX0_19) != 0, OUT(QX0_20) != 0};
  source.cycle(signals);
  IN(IX0_20) = source.reply[0];
  IN(IX0_21) = source.reply[1];
  IN(IX0_22) = source.reply[2];

  // The bus slaves' OP inputs.
  BOOL* op_inputs[3] = {__IX0_123, __IX0_124, __IX0_125};
  for (int s = 0; s < 3; ++s) *op_inputs[s] = !faults.slave_down[s];

  // The exchange table: HE pulls while its brake is released; ME has a travel and a lift motor, and
  // forward with up lifts, backward with down lowers; DE travels and lifts hydraulically.
  ExchangeTable& t = table;
  const bool he = t.type == 0, me = t.type == 1;
  const bool travel_power = he ? GGET(G_BOHIGHTTABLEBRAKE) != 0 : me ? GGET(G_BOFRONTBACKMOTOR) != 0 : true;
  t.carriage.step(GGET(G_BOTABLE_F) && !GGET(G_BOTABLE_U), GGET(G_BOTABLE_R) && !GGET(G_BOTABLE_D),
                  GGET(G_BOTABLE_HS) != 0, GGET(G_BOTABLE_LS) != 0, travel_power);
  if (!me || GGET(G_BOUPDOWNMOTOR))
    t.lift.step(GGET(G_BOTABLE_U) && (!me || GGET(G_BOTABLE_F)), GGET(G_BOTABLE_D) && (!me || GGET(G_BOTABLE_R)));
  t.main.step(GGET(G_BOCYLINDER_B) != 0, GGET(G_BOCYLINDER_A) != 0);
  t.upper.step(GGET(G_BOUPCYLINDER_B) != 0, GGET(G_BOUPCYLINDER_A) != 0);
  t.lower.step(GGET(G_BODOWNCYLINDER_B) != 0, GGET(G_BODOWNCYLINDER_A) != 0);
  t.up_bolt.step(GGET(G_BOUPBOLT_B) != 0, GGET(G_BOUPBOLT_A) != 0);
  t.down_bolt.step(GGET(G_BODOWNBOLT_B) != 0, GGET(G_BODOWNBOLT_A) != 0);
  GSET(G_BITABLEF_INPLACE, t.carriage.front());
  GSET(G_BITABLER_INPLACE, t.carriage.rear());
  GSET(G_BITABLE1SLOW, t.carriage.front_slow() && !t.carriage.front());
  GSET(G_BITABLE2SLOW, t.carriage.rear_slow() && !t.carriage.rear());
  GSET(G_BITABLEUPINPLACE, t.lift.up());
  GSET(G_BITABLEDOWNINPLACE, t.lift.down());
  GSET(G_BIUPTABLE_CHECK, 0);
  GSET(G_BIDOWNTABLE_CHECK, 1);
  GSET(G_BICYLINDEROPEN, t.main.loose);
  GSET(G_BICYLINDERLOCK, t.main.clamped);
  GSET(G_BICYLINDERUPOPEN, t.upper.loose);
  GSET(G_BICYLINDERUPLOCK, t.upper.clamped);
  GSET(G_BICYLINDERDOWNOPEN, t.lower.loose);
  GSET(G_BICYLINDERDOWNLOCK, t.lower.clamped);
  GSET(G_BIUPBOLTLOOSE, t.up_bolt.loose);
  GSET(G_BIUPBOLTCLAMP, t.up_bolt.clamped);
  GSET(G_BIDOWNBOLTLOOSE, t.down_bolt.loose);
  GSET(G_BIDOWNBOLTCLAMP, t.down_bolt.clamped);
  GSET(G_BITABLEENABLE, 1);
  GSET(G_BITABLE_F, op.table_forward);
  GSET(G_BITABLE_R, op.table_backward);

  // The operator's contacts and held buttons; the limit switches (normally closed: open when hit).
  IN(IX0_38) = !op.estop_pressed;
  IN(IX0_29) = !faults.z_limit_pos;
  IN(IX0_30) = !faults.z_limit_neg;
  FB_ZAXISLISTEN& z = prg_->ZAXISLISTEN;
  z.FBZAXISJOG.BJOGFORWARDENABLE.value = op.z_jog_up;
  z.FBZAXISJOG.BJOGBACKWARDENABLE.value = op.z_jog_down;
  FB_FAXISLISTEN& f = prg_->FAXISLISTEN;
  f.FJOGCONTMOTION.BJOGFORWARDENABLE.value = op.focus_jog_up;
  f.FJOGCONTMOTION.BJOGBACKWARDENABLE.value = op.focus_jog_down;
}

// One PLC cycle as the task functions and the resource run it: the M-code handshake, the main
// program, the clock, then task 2 on every 20th and task 3 on every 2nd tick.
void Machine::plc_scan() {
  plc_mcode_handshake(&tc.request(), __GET_GLOBAL_M(), latches_);
  PRG_Q7MVERSION2_body__(prg_);
  updateTime();
  if (now_ % 20 == 0) PRG_Q7MVERSION2EXT_body__(ext_);
  if (now_ % 2 == 0) PRG_CNCPIN_body__(cncpin_);
}

void Machine::kernel_cycle() { kernel_->cycle(); }

void Machine::cycle() {
  outside_parts();
  plc_scan();
  kernel_cycle();
  ++now_;
}

bool Machine::make_ready() {
  GSET(G_BALLAXISPOWER, 1);
  for (int i = 0; i < 3000 && !(GGET(G_BOZAXISHOLDBRAKE) && x_drive.operation_enabled()); ++i) cycle();
  prg_->ZAXISLISTEN.FBZAXISHOME.BHOMEENABLE.value = 1;
  prg_->FAXISLISTEN.FAXISHOME.BFHOMEENABLE.value = 1;
  for (int i = 0; i < 5000 && !(GGET(G_BZHOMEDONE) && GGET(G_BOFHOMEDONE)); ++i) cycle();
  cycles(100);
  return GGET(G_BZHOMEDONE) && GGET(G_BOFHOMEDONE) && x_drive.operation_enabled() && y_drive.operation_enabled() &&
         y1_drive.operation_enabled() && z_drive.operation_enabled() && focus_drive.operation_enabled();
}
