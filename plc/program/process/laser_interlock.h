// The laser interlock: one test for every write that can switch the laser on, in every task.
//
// The laser stays off while the panel's laser switch is off (G_BLASERPOWERONHMI FALSE), a shut-off
// alarm stands in its slot of the alarm table (the gas-pressure and pressure-sensor alarms, the
// cutting-head alarms) or the emergency stop stands. Task 1 applies it after every block that drives
// the laser (the main program's overrides, with FB_ALARMCLOSELASER taking the request back on a
// shut-off alarm); task 3 applies it to the fly-cut laser before its outputs reach the pins.
#pragma once

#include "plc/program/global_refs.h"

struct LaserShutoffAlarm {
  int16_t slot;
  INT number;
};
// Gas pressure stop alarms and the pressure-sensor alarms.
constexpr LaserShutoffAlarm LASER_GAS_ALARMS[] = {{49, 66}, {50, 67}, {51, 68}, {52, 69}, {53, 70}, {54, 71},
                                                  {303, 1076}, {317, 1090}, {321, 1097}};
// Focus-axis and head alarms, the BS12KE head alarms, its rise-speed, rise and dew-point alarms.
constexpr LaserShutoffAlarm LASER_HEAD_ALARMS[] = {
    {202, 936},  {203, 928},  {204, 929},  {205, 930},  {206, 931},  {207, 932},  {208, 933},
    {209, 934},  {210, 935},  {219, 945},  {220, 946},  {223, 949},  {224, 950},  {225, 951},
    {294, 1067}, {295, 1068}, {296, 1069}, {297, 1070}, {312, 1085}, {313, 1086}, {314, 1087},
    {318, 1091}, {319, 1093}, {320, 1095}, {347, 1127}};

template <size_t N>
inline bool laser_alarm_standing(const DT_ALARM& alarms, const LaserShutoffAlarm (&list)[N]) {
  for (const LaserShutoffAlarm& a : list)
    if (alarms.ALARMARRAY[a.slot] == a.number) return true;
  return false;
}
inline bool laser_gas_alarm_standing(const DT_ALARM& alarms) { return laser_alarm_standing(alarms, LASER_GAS_ALARMS); }
inline bool laser_head_alarm_standing(const DT_ALARM& alarms) { return laser_alarm_standing(alarms, LASER_HEAD_ALARMS); }

struct LaserInterlock {
  bool panel_off = false;
  bool shutoff_alarm = false;
  bool emergency = false;
};

// The interlock as the globals hold it now.
inline LaserInterlock laser_interlock() {
  const DT_ALARM& alarms = *__GET_GLOBAL_G_ALARM();
  LaserInterlock i;
  i.panel_off = *__GET_GLOBAL_G_BLASERPOWERONHMI() == 0;
  i.shutoff_alarm = laser_gas_alarm_standing(alarms) || laser_head_alarm_standing(alarms);
  i.emergency = *__GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP() != 0;
  return i;
}
inline bool laser_interlock_closed(const LaserInterlock& i) { return i.panel_off || i.shutoff_alarm || i.emergency; }
