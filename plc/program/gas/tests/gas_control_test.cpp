#include <cstdint>
#include <limits>

#include "gas_fixture.h"

namespace {

enum : UINT { AIR = 0, OXYGEN = 1, NITROGEN = 2 };

// The container at its place in the segment, the machine set up for 12 bar valves.
struct GasListen : GasFixture {
  FB_GASLISTEN* listen = reinterpret_cast<FB_GASLISTEN*>(seg.bytes() + PLC_GAS_PLACES::GASLISTEN);

  GasListen() {
    FB_GASLISTEN_init__(listen, 0);
    GSET(G_DAIR_MAXVALUE, 12.0);
    GSET(G_DOXYGEN_MAXVALUE, 12.0);
    GSET(G_DNITOGEN_MAXVALUE, 12.0);
  }
  void step(int n = 1) { scan(listen, FB_GASLISTEN_body__, n); }
  void gas_on(UINT type, double pressure) {
    GSET(G_UGAS_TYPE, type);
    GSET(G_DAIR_PRESSURE, pressure);
    GSET(G_DOXYGEN_PRESSURE, pressure);
    GSET(G_DNITOGEN_PRESSURE, pressure);
    GSET(G_BGAS_ENABLE, 1);
  }
  struct Valves {
    bool master, air, oxygen, nitrogen;
    int32_t m, a, o, n, shared;
  };
  Valves valves() {
    return {GGET(G_BOMASTERVALVE) != 0,  GGET(G_BOAIRVALVE) != 0,          GGET(G_BOOXYGENVALVE) != 0,
            GGET(G_BONIRTOGENVALVE) != 0, GGET(G_UOMASTERPRESSUREOUT),    GGET(G_UOAIRPRESSUREOUT),
            GGET(G_UOOXYGENPRESSUREOUT),  GGET(G_UONIRTOGENPRESSUREOUT), GGET(G_UOSHAREPRESSUREOUT)};
  }
  void expect_closed(const char* when) {
    const Valves v = valves();
    EXPECT_FALSE(v.master || v.air || v.oxygen || v.nitrogen) << when;
    EXPECT_EQ(v.m | v.a | v.o | v.n | v.shared, 0) << when;
  }
};

TEST_F(GasListen, EachGasOpensItsValveAndWords) {
  const struct {
    UINT type;
    bool air, oxygen, nitrogen;
  } cases[] = {{AIR, true, false, false}, {OXYGEN, false, true, false}, {NITROGEN, false, false, true}};
  for (const auto& c : cases) {
    gas_on(c.type, 6.0);
    GSET(G_DSIDE_GAS_PRESSURE, 3.0);
    GSET(G_DGAS2PRESSURE, 12.0);
    step();
    SCOPED_TRACE(c.type);
    const Valves v = valves();
    EXPECT_TRUE(v.master);
    EXPECT_EQ(v.air, c.air);
    EXPECT_EQ(v.oxygen, c.oxygen);
    EXPECT_EQ(v.nitrogen, c.nitrogen);
    EXPECT_EQ(v.m, 16384);
    EXPECT_EQ(v.shared, 16384);
    EXPECT_EQ(v.a, c.air ? 16384 : 0);
    EXPECT_EQ(v.o, c.oxygen ? 16384 : 0);
    EXPECT_EQ(v.n, c.nitrogen ? 16384 : 0);
    EXPECT_EQ(GGET(G_UOSIDE_GAS_PRESSUREOUT), 8192);
    EXPECT_EQ(GGET(G_BOGAS2VALVE), 1);
    EXPECT_EQ(GGET(G_UOGAS2PRESSUREOUT), 32767);
  }
  GSET(G_DGAS_PRESSUREFEED, 0.5);  // the factor on every request
  step();
  EXPECT_EQ(valves().n, 8192);

  GSET(G_BGAS_ENABLE, 0);
  step();
  expect_closed("gas off");
  EXPECT_EQ(GGET(G_BOGAS2VALVE), 0);
  EXPECT_EQ(GGET(G_UOGAS2PRESSUREOUT), 0);
  EXPECT_EQ(GGET(G_UOSIDE_GAS_PRESSUREOUT), 0);
}

// A request that cannot reach the head (a type without a valve, a working pressure that is not a
// number above 0) opens nothing: every valve closes and every word is 0 in its scan, as with the gas
// off, also when it follows an open gas.
TEST_F(GasListen, ARequestThatCannotReachTheHeadOpensNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    UINT type;
    double pressure, feed;
  } cases[] = {{"gas type 7", 7, 6.0, 1.0},         {"oxygen at NaN", OXYGEN, nan, 1.0},
               {"oxygen at -3 bar", OXYGEN, -3.0, 1.0}, {"nitrogen at 0 bar", NITROGEN, 0.0, 1.0},
               {"air, feed 0", AIR, 6.0, 0.0},         {"air, feed NaN", AIR, 6.0, nan}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    gas_on(OXYGEN, 6.0);
    GSET(G_DGAS_PRESSUREFEED, 1.0);
    GSET(G_DGAS2PRESSURE, 6.0);
    step();
    ASSERT_TRUE(valves().oxygen);
    gas_on(c.type, c.pressure);
    GSET(G_DGAS_PRESSUREFEED, c.feed);
    step();
    expect_closed(c.name);
    EXPECT_EQ(GGET(G_BOGAS2VALVE), 0);
    EXPECT_EQ(GGET(G_UOGAS2PRESSUREOUT), 0);
  }
}

TEST_F(GasListen, CalibrationTableInPlaceOfTheLinearScale) {
  ST_DAARRAY table{};
  table.DAOUTPUTVOL[0] = 0.5;
  table.ACTUALPRESSURE[0] = 1.0;
  table.DAOUTPUTVOL[1] = 1.0;
  table.ACTUALPRESSURE[1] = 3.0;
  GSET(G_DANIROUTPUTARR, table);
  GSET(G_DANIRGROUPNUM, 2);
  GSET(G_BCHECKNIRDA, 1);
  gas_on(NITROGEN, 2.0);
  step();
  EXPECT_EQ(valves().n, 2458);
  GSET(G_DANIRGROUPNUM, 0);  // a table switched on before any point was entered
  step();
  EXPECT_EQ(valves().n, 0);
  EXPECT_TRUE(valves().nitrogen);
}

// The safety pressure after the gas goes off: while the program runs, for 5 s after a pause, none
// once it ended or when not enabled.
TEST_F(GasListen, SafetyPressureAfterTheGasGoesOff) {
  GSET(G_BAUTO_SAFEENABLE, 1);
  GSET(G_DAUTO_PRESSURE, 3.0);
  GSET(G_DCURPLCSTATE, 1.0);
  gas_on(OXYGEN, 6.0);
  step();
  EXPECT_EQ(listen->GASCONTROL.BSAFESTATE.value, 5);
  GSET(G_BGAS_ENABLE, 0);
  step(1000);
  EXPECT_TRUE(valves().oxygen) << "running: the safety pressure stays";
  EXPECT_EQ(valves().o, 8192);
  EXPECT_EQ(listen->GASCONTROL.BAUTOSAFESTATE.value, 1);

  GSET(G_DCURPLCSTATE, 2.0);
  step();
  EXPECT_EQ(listen->GASCONTROL.BSAFESTATE.value, 7);
  step(5000);
  EXPECT_TRUE(valves().oxygen) << "5 s after the pause";
  step();
  expect_closed("5 s after the pause");
  EXPECT_EQ(listen->GASCONTROL.BSAFESTATE.value, 9);

  // Gas again, then the program ends: closed at once.
  gas_on(OXYGEN, 6.0);
  GSET(G_DCURPLCSTATE, 1.0);
  step();
  GSET(G_BGAS_ENABLE, 0);
  step();
  EXPECT_TRUE(valves().oxygen);
  GSET(G_DCURPLCSTATE, 0.0);
  step();
  expect_closed("program ended");

  // Not enabled: the valves close in the scan in which the request falls.
  GSET(G_BAUTO_SAFEENABLE, 0);
  GSET(G_DCURPLCSTATE, 1.0);
  gas_on(OXYGEN, 6.0);
  step();
  GSET(G_BGAS_ENABLE, 0);
  step();
  expect_closed("no safety pressure");
}

TEST_F(GasListen, ValveFeedbackAlarmAfterTheDelayWhileTheValveIsOpen) {
  GSET(G_DDELAYTIME, 200.0);
  GSET(G_BIAIRVALVEALARM, 1);  // level 1 means alarm (normally-open flag TRUE)
  GSET(G_BAIRNORMALLYOPEN, 1);
  step(500);
  EXPECT_EQ(GGET(G_BAIRPRESSUREALARM), 0) << "valve closed";
  gas_on(AIR, 6.0);
  step(200);
  EXPECT_EQ(GGET(G_BAIRPRESSUREALARM), 0);
  step();
  EXPECT_EQ(GGET(G_BAIRPRESSUREALARM), 1);
  GSET(G_BIAIRVALVEALARM, 0);
  step();
  EXPECT_EQ(GGET(G_BAIRPRESSUREALARM), 0);
}

// Supply pressure below its share of the request, judged only while the gas is on and for its gas.
TEST_F(GasListen, SupplyAlarmOnlyWhileTheGasIsOn) {
  GSET(G_DDELAYTIME, 100.0);
  GSET(G_DOXYMAXFBFROMHMI, 25.0);
  GSET(G_DOXYGEN_MAXPRESSUREVALUE, 10.0);
  GSET(G_DOXYGEN_MAXFEEDPERCENTANCE, 80.0);
  GSET(G_UIOXYGENFEEDPRESSURE, 6554);  // 5 bar, below 80 % of 8
  gas_on(OXYGEN, 8.0);
  step(100);
  EXPECT_EQ(GGET(G_BOXYGENMAXPRESSUREALARM), 0);
  step();
  EXPECT_EQ(GGET(G_BOXYGENMAXPRESSUREALARM), 1);
  EXPECT_EQ(GGET(G_BNIRTOGENMAXPRESSUREALARM), 0);
  EXPECT_NEAR(GGET(G_DOXYPRESSUREFB), 5.0, 0.001);
  GSET(G_BGAS_ENABLE, 0);
  GSET(G_UIOXYGENFEEDPRESSURE, 32767);
  step(10);
  EXPECT_EQ(GGET(G_BOXYGENMAXPRESSUREALARM), 1) << "kept while the gas is off";
  EXPECT_NEAR(GGET(G_DOXYPRESSUREFB), 25.0, 0.001);
  GSET(G_BGAS_ENABLE, 1);
  step();
  EXPECT_EQ(GGET(G_BOXYGENMAXPRESSUREALARM), 0);

  // A share of the request that is not a number fails closed: the alarm after its delay.
  GSET(G_DOXYGEN_MAXFEEDPERCENTANCE, std::numeric_limits<double>::quiet_NaN());
  step(101);
  EXPECT_EQ(GGET(G_BOXYGENMAXPRESSUREALARM), 1);
}

// The test output owns the valves: gas requests and alarms have no effect while it stands.
TEST_F(GasListen, TestOutputOwnsTheValves) {
  FB_GASDAOUTPUT& da = listen->DACONTROL;
  da.DAOUTPUTVOL.value = 5.0;
  da.GAS_TYPE.value = OXYGEN;
  da.BDAOUTPUTVOLENABLE.value = 1;
  step();
  EXPECT_EQ(da.BDAOUTPUTVOLENABLE.value, 0) << "the command is taken";
  EXPECT_EQ(GGET(G_BDAOUTPUTVOLENABLE), 1);
  Valves v = valves();
  EXPECT_TRUE(v.master && v.oxygen && !v.air && !v.nitrogen);
  EXPECT_EQ(v.m, 16384);
  EXPECT_EQ(v.o, 16384);
  EXPECT_EQ(v.shared, 16384);

  GSET(G_DDELAYTIME, 10.0);
  GSET(G_BIOXYGENVALVEALAM, 0);  // feedback level 0 = alarm, with the valve open
  gas_on(AIR, 12.0);
  step(50);
  v = valves();
  EXPECT_TRUE(v.oxygen && !v.air) << "gas requests do nothing";
  EXPECT_EQ(v.m, 16384);
  EXPECT_EQ(GGET(G_BOXYGENPRESSUREALARM), 0) << "alarms do not change";
  GSET(G_BGAS_ENABLE, 0);

  da.BDAOUTPUTVOLCLOSEENABLE.value = 1;
  step();
  EXPECT_EQ(GGET(G_BDAOUTPUTVOLENABLE), 0);
  expect_closed("test output ended");

  // A reset forgets the gas: the next test opens only the master valve.
  da.BDAOUTPUTVOLENABLE.value = 1;
  step();
  GSET(G_BPLCRESETBUFFER, 1);
  step();
  GSET(G_BPLCRESETBUFFER, 0);
  EXPECT_EQ(da.GAS_TYPE.value, -1);
  EXPECT_EQ(GGET(G_BDAOUTPUTVOLENABLE), 0);
  step();
  expect_closed("after the reset the gas control closes");
  da.BDAOUTPUTVOLENABLE.value = 1;
  step();
  v = valves();
  EXPECT_TRUE(v.master);
  EXPECT_FALSE(v.air || v.oxygen || v.nitrogen);
  EXPECT_EQ(v.m, 16384);
  EXPECT_EQ(v.a | v.o | v.n, 0);
}

// The panel's test voltage reaches the words only within 0..10 V.
TEST_F(GasListen, TestVoltageOutsideTheWordsRange) {
  FB_GASDAOUTPUT& da = listen->DACONTROL;
  const struct {
    double volts;
    int32_t word;
  } cases[] = {{50.0, 32767}, {10.0, 32767}, {-3.0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {1e30, 32767}};
  for (const auto& c : cases) {
    da.DAOUTPUTVOL.value = c.volts;
    da.GAS_TYPE.value = NITROGEN;
    da.BDAOUTPUTVOLENABLE.value = 1;
    step();
    EXPECT_EQ(valves().m, c.word) << c.volts;
    EXPECT_EQ(valves().n, c.word) << c.volts;
    da.BDAOUTPUTVOLCLOSEENABLE.value = 1;
    step();
  }
}

// Supplies follow the last gas opened and stay after it closes; the shared words follow the open
// valve; the regulator's selection keeps bits of gases chosen while a valve stays open.
TEST_F(GasListen, SharedValvesAndRegulatorSelection) {
  gas_on(OXYGEN, 6.0);
  step();
  EXPECT_EQ(GGET(G_BOOXYPROVALVEPOWER), 1);
  EXPECT_EQ(GGET(G_BOAIRPROVALVEPOWER), 0);
  EXPECT_EQ(GGET(G_BOOXYAIRPROVALVEPOWER), 1);
  EXPECT_EQ(GGET(G_BOOXYNIRTOPROVALVEPOWER), 1);
  EXPECT_EQ(GGET(G_BOAIRNIRTOPROVALVEPOWER), 0);
  EXPECT_EQ(GGET(G_BOMASTERPROVALVEPOWER), 1);
  EXPECT_EQ(GGET(G_UOOXYAIRPRESSUREOUT), 16384);
  EXPECT_EQ(GGET(G_UOOXYNIRTOPRESSUREOUT), 16384);
  EXPECT_EQ(GGET(G_UOAIRNIRTOPRESSUREOUT), 0);
  EXPECT_EQ(GGET(G_OUTLGRGASSELECTION), 0x1);
  EXPECT_EQ(GGET(G_OUTLGRP_SOLL), 16384);

  GSET(G_UGAS_TYPE, NITROGEN);
  step();
  EXPECT_EQ(GGET(G_OUTLGRGASSELECTION), 0x3) << "oxygen then nitrogen with the gas on";
  EXPECT_EQ(GGET(G_BONIRTOPROVALVEPOWER), 1);
  EXPECT_EQ(GGET(G_BOOXYPROVALVEPOWER), 0);
  EXPECT_EQ(GGET(G_UOOXYNIRTOPRESSUREOUT), 16384);
  EXPECT_EQ(GGET(G_UOOXYAIRPRESSUREOUT), 0);
  EXPECT_DOUBLE_EQ(GGET(G_LGRGASSELECTION), 3.0);

  GSET(G_BOPENLGRCALREQUEST, 1);
  GSET(G_BGAS_ENABLE, 0);
  step();
  EXPECT_EQ(GGET(G_OUTLGRGASSELECTION), 0x8);
  EXPECT_EQ(GGET(G_BONIRTOPROVALVEPOWER), 1) << "the supply stays after the valve closes";

  // End of the process with the supplies to be switched off.
  listen->GASSHARECONTROL.BCLOSEGASPOWER.value = 1;
  GSET(G_BPROCESSDONE, 1);
  step();
  EXPECT_EQ(GGET(G_BONIRTOPROVALVEPOWER), 0);
  EXPECT_EQ(GGET(G_BOMASTERPROVALVEPOWER), 0);
}

TEST_F(GasListen, RegulatorStatusAlarmsInTheirSlots) {
  GSET(G_BCLOSELGRGASWARN, 1);
  GSET(G_BCLOSELGRGASALARM, 1);
  GSET(G_DLGRGASWARNDELAY, 50.0);
  GSET(G_DLGRGASALARMDELAY, 100.0);
  GSET(G_INLGRGAS_STA, 0x18);
  step(50);
  EXPECT_EQ(alarm_slot(214), 0);
  step();
  EXPECT_EQ(alarm_slot(214), 940);
  step(49);
  EXPECT_EQ(alarm_slot(215), 0);
  step();
  EXPECT_EQ(alarm_slot(215), 941);
  GSET(G_INLGRGAS_STA, 0x10);
  step();
  EXPECT_EQ(alarm_slot(214), 0);
  EXPECT_EQ(alarm_slot(215), 941);
  EXPECT_DOUBLE_EQ(GGET(G_LGRGAS_STA), 16.0);
}

// Manual gas: a Z move of more than 0.5 mm ends it; with Z still, a height sensor change of more
// than 2000 counts is an alarm; exactly 0.5 mm does neither. Sensor values near both ends of UDINT.
TEST_F(GasListen, ManualGasWatchesZAndTheHeightSensor) {
  AXIS_REF* z = __GET_GLOBAL_AXIS_Z();
  const struct {
    double move;
    uint32_t sensor_at_start;
    int64_t sensor_change;
    bool still_open, alarm;
  } cases[] = {
      {0.6, 1000, 5000, false, false},
      {-0.6, 1000, 0, false, false},
      {0.0, 1000, 2001, true, true},
      {0.0, 5000, -2001, true, true},
      {0.0, 1000, 2000, true, false},
      {0.5, 1000, 5000, true, false},
      {0.0, 4294967000u, 295, true, false},   // near the top of UDINT: no wrap into an alarm
      {0.0, 10, 4294967000, true, true},      // a change beyond DINT's range
      {0.0, 4294967000u, -4294966000, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "move " << c.move << " change " << c.sensor_change);
    GSET(G_BTRAMANOPENGASERROR, 0);
    z->NCTOPLC.ACTPOS = 10.0;
    GSET(G_NIZSENSORVALUE, c.sensor_at_start);
    GSET(G_BMANUALOPENGASHMI, 1);
    step();
    z->NCTOPLC.ACTPOS = 10.0 + c.move;
    GSET(G_NIZSENSORVALUE, static_cast<uint32_t>(c.sensor_at_start + c.sensor_change));
    step();
    EXPECT_EQ(GGET(G_BMANUALOPENGASHMI), c.still_open);
    EXPECT_EQ(GGET(G_BTRAMANOPENGASERROR), c.alarm);
    GSET(G_BMANUALOPENGASHMI, 0);
    step();
  }
}

// The container's HMI members stay where the panel writes them.
TEST_F(GasListen, PanelWritesReachTheBlocks) {
  uint8_t* base = seg.bytes();
  global_put(reinterpret_cast<double*>(base + PLC_GAS_PLACES::DACONTROL_DAOUTPUTVOL), 2.5);
  global_put(reinterpret_cast<int16_t*>(base + PLC_GAS_PLACES::DACONTROL_GAS_TYPE), 2);
  global_put(reinterpret_cast<uint8_t*>(base + PLC_GAS_PLACES::DACONTROL_BDAOUTPUTVOLENABLE), 1);
  step();
  EXPECT_TRUE(valves().nitrogen);
  EXPECT_EQ(valves().n, 8192);
  global_put(reinterpret_cast<uint8_t*>(base + PLC_GAS_PLACES::DACONTROL_BDAOUTPUTVOLCLOSEENABLE), 1);
  step();
  expect_closed("closed from the panel");
  global_put(reinterpret_cast<int32_t*>(base + PLC_GAS_PLACES::BAROCEPTOR_DURATIONTIME), 1234);
  global_put(reinterpret_cast<int32_t*>(base + PLC_GAS_PLACES::BAROCEPTOR_OPENGASTIME), 321);
  global_put(reinterpret_cast<double*>(base + PLC_GAS_PLACES::BAROCEPTOR_OPENGASDEVIATION), 7.0);
  global_put(reinterpret_cast<double*>(base + PLC_GAS_PLACES::BAROCEPTOR_PROCESSALLOWABLEDEVIATION), 9.0);
  global_put(reinterpret_cast<uint8_t*>(base + PLC_GAS_PLACES::GASSHARECONTROL_BCLOSEGASPOWER), 1);
  EXPECT_EQ(listen->BAROCEPTOR.DURATIONTIME.value, 1234);
  EXPECT_EQ(listen->BAROCEPTOR.OPENGASTIME.value, 321);
  EXPECT_EQ(listen->BAROCEPTOR.OPENGASDEVIATION.value, 7.0);
  EXPECT_EQ(listen->BAROCEPTOR.PROCESSALLOWABLEDEVIATION.value, 9.0);
  EXPECT_EQ(listen->GASSHARECONTROL.BCLOSEGASPOWER.value, 1);
}

// The first gas at program start: the cutting gas, or the highest enabled piercing level's.
struct FirstGas : GasFixture {
  std::unique_ptr<FB_FIRSTGAS> block = make(FB_FIRSTGAS_init__);
  ST_TECHDATAH& layer() { return *reinterpret_cast<ST_TECHDATAH*>(__GET_GLOBAL_CURUSELAYEROBJ()); }
  void step(int n = 1) { scan(block.get(), FB_FIRSTGAS_body__, n); }
};

TEST_F(FirstGas, OpensTheLayersGasAndServesM108) {
  layer().DIRECUT_CUTTING.NCUTTING_GAS = 2;
  layer().DIRECUT_CUTTING.FCUTTING_GAS_PRESSURE = 14.0;
  layer().MULTIL_PIERCING_CUTTING[0].BPIERENABLE = 1;
  layer().MULTIL_PIERCING_CUTTING[0].PIERCING_GAS = 0;
  layer().MULTIL_PIERCING_CUTTING[2].BPIERENABLE = 1;
  layer().MULTIL_PIERCING_CUTTING[2].PIERCING_GAS = 1;
  layer().MULTIL_PIERCING_CUTTING[2].PIERCING_GAS_PRESSURE = 0.8;
  CNC_MCONTROL* m = __GET_GLOBAL_M();
  m->ENABLE[8] = 1;
  GSET(G_NFIRSTGASDELAYTIME, 100);
  GSET(G_BSTARTRUNOPENGAS, 1);
  step(3);
  EXPECT_EQ(GGET(G_BSTARTRUNOPENGAS), 0);
  EXPECT_EQ(GGET(G_BGAS_ENABLE), 1);
  EXPECT_EQ(GGET(G_UGAS_TYPE), OXYGEN);
  EXPECT_EQ(GGET(G_DOXYGEN_PRESSURE), 0.8);
  EXPECT_EQ(GGET(G_DMASTER_PRESSURE), 0.8);
  step(100);
  EXPECT_EQ(m->ENABLE[8], 1);
  step(2);
  EXPECT_EQ(m->ENABLE[8], 0);
  EXPECT_EQ(block->FIRSTGASSTATE.value, 30);

  layer().MULTIL_PIERCING_CUTTING[0].BPIERENABLE = 0;
  GSET(G_BSTARTRUNOPENGAS, 1);
  step(3);
  EXPECT_EQ(GGET(G_UGAS_TYPE), NITROGEN);
  EXPECT_EQ(GGET(G_DNITOGEN_PRESSURE), 14.0);
}

// Every stop event of the scan closes the first gas, also in the scan that opens it: the pause, the
// reset, the program stop and the emergency stop of every mode.
TEST_F(FirstGas, EveryStopEventClosesTheGas) {
  const struct {
    const char* name;
    BOOL* flag;
    LREAL mode;
  } cases[] = {{"pause", __GET_GLOBAL_G_BPLCPAUSEBUFFER(), 0.0},
               {"reset", __GET_GLOBAL_G_BPLCRESETBUFFER(), 0.0},
               {"program stop", __GET_GLOBAL_G_BPLCSTOPBUFFER(), 0.0},
               {"emergency stop, mode 1", __GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP(), 1.0},
               {"emergency stop, mode 2", __GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP(), 2.0}};
  layer().DIRECUT_CUTTING.NCUTTING_GAS = 2;
  layer().DIRECUT_CUTTING.FCUTTING_GAS_PRESSURE = 14.0;
  GSET(G_NFIRSTGASDELAYTIME, 100);
  for (const auto& c : cases) {
    for (const int scans_before : {1, 3}) {  // in the scan that opens the gas, and while it settles
      SCOPED_TRACE(testing::Message() << c.name << ", after " << scans_before << " scans");
      GSET(G_DCURMODE, c.mode);
      GSET(G_BSTARTRUNOPENGAS, 1);
      step(scans_before);
      *c.flag = 1;
      step();
      *c.flag = 0;
      EXPECT_EQ(GGET(G_BGAS_ENABLE), 0);
      GSET(G_BSTARTRUNOPENGAS, 0);
      step(200);
      EXPECT_EQ(GGET(G_BGAS_ENABLE), 0);
    }
  }
}

TEST_F(FirstGas, HeightSensorMovingWhileTheGasOpensIsAnAlarm) {
  const struct {
    uint32_t start;
    int64_t change;
    bool alarm;
  } cases[] = {{1000, 3001, true}, {5000, -3001, true}, {1000, 3000, false}, {4294967000u, 200, false}};
  for (const auto& c : cases) {
    GSET(G_BTRAFIRSTGASERROR, 0);
    GSET(G_NIZSENSORVALUE, c.start);
    GSET(G_BSTARTRUNOPENGAS, 1);
    step(3);
    ASSERT_EQ(GGET(G_BGAS_ENABLE), 1);
    GSET(G_NIZSENSORVALUE, static_cast<uint32_t>(c.start + c.change));
    step();
    EXPECT_EQ(GGET(G_BTRAFIRSTGASERROR), c.alarm) << c.change;
    EXPECT_EQ(GGET(G_BGAS_ENABLE), !c.alarm);
    GSET(G_BSTARTRUNOPENGAS, 0);
    step();
  }
}

}  // namespace
