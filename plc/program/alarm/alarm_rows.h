// Rows of single alarms and the parts that the machine and the NC alarm blocks share.
//
// A single alarm is one slot of ALARMARRAY with its number, its kind and the flag it watches:
//   level   the number while the flag holds, 0 while it does not;
//   chosen  a level alarm with two numbers: `number` while the second flag holds, `other` while not;
//   event   a request flag: the number is written and the flag cleared; 0 is never written;
//   sticky  the number while the flag holds, never 0; the second flag then follows the slot;
//   held    the flag through a 1,000 ms off-delay: the number while the delay's output holds, else 0;
//   pulse   as event, but a scan that finds the flag FALSE writes 0;
//   coded   the number when an INT code has `code_value`; the code is set to 0;
//   own     a rule of its own (`rule`).
// Every write of a slot and of a global obeys the force rule (plc_set_alarm_slot, plc_guarded_store).
#pragma once

#include "plc/interface/iec_std_blocks.h"
#include "plc/program/scan_helpers.h"

enum class AlarmKind : uint8_t { level, chosen, event, sticky, held, pulse, coded, own };

constexpr uint8_t kQuietInDebug = 1;       // not raised while G_BDEBUGMODE or G_BTOUCHPANELIGNORE
constexpr uint8_t kExchangeTableOnly = 2;  // the row runs only while G_BSWITCHTABLEOPEN

// A BOOL global of the block: its reference member and the global's flags byte.
template <class Block>
struct AlarmFlag {
  __IEC_BOOL_p Block::*ref;
  IEC_BYTE (*flags)();
};
template <class Block>
struct AlarmCode {
  __IEC_INT_p Block::*ref;
  IEC_BYTE (*flags)();
};

template <class Block>
struct SingleAlarm {
  int16_t slot;
  AlarmKind kind;
  uint8_t options;
  INT number;
  INT other;
  AlarmFlag<Block> flag;
  AlarmFlag<Block> second;  // chosen: the number's selector; sticky: the flag that follows the slot
  TOF Block::*timer;        // held
  AlarmCode<Block> code;    // coded
  INT code_value;
  void (*rule)(Block*);     // own
};

template <class Block>
constexpr SingleAlarm<Block> level(int16_t slot, INT number, AlarmFlag<Block> flag, uint8_t options = 0) {
  return {slot, AlarmKind::level, options, number, 0, flag, {}, nullptr, {}, 0, nullptr};
}
template <class Block>
constexpr SingleAlarm<Block> chosen(int16_t slot, INT number, INT other, AlarmFlag<Block> flag,
                                    AlarmFlag<Block> selector) {
  return {slot, AlarmKind::chosen, 0, number, other, flag, selector, nullptr, {}, 0, nullptr};
}
template <class Block>
constexpr SingleAlarm<Block> event(int16_t slot, INT number, AlarmFlag<Block> flag) {
  return {slot, AlarmKind::event, 0, number, 0, flag, {}, nullptr, {}, 0, nullptr};
}
template <class Block>
constexpr SingleAlarm<Block> sticky(int16_t slot, INT number, AlarmFlag<Block> flag, AlarmFlag<Block> follower) {
  return {slot, AlarmKind::sticky, 0, number, 0, flag, follower, nullptr, {}, 0, nullptr};
}
template <class Block>
constexpr SingleAlarm<Block> held(int16_t slot, INT number, AlarmFlag<Block> flag, TOF Block::*timer) {
  return {slot, AlarmKind::held, 0, number, 0, flag, {}, timer, {}, 0, nullptr};
}
template <class Block>
constexpr SingleAlarm<Block> pulse(int16_t slot, INT number, AlarmFlag<Block> flag) {
  return {slot, AlarmKind::pulse, 0, number, 0, flag, {}, nullptr, {}, 0, nullptr};
}
template <class Block>
constexpr SingleAlarm<Block> coded(int16_t slot, INT number, AlarmCode<Block> code, INT value) {
  return {slot, AlarmKind::coded, kExchangeTableOnly, number, 0, {}, {}, nullptr, code, value, nullptr};
}
template <class Block>
constexpr SingleAlarm<Block> own(int16_t slot, void (*rule)(Block*)) {
  return {slot, AlarmKind::own, 0, 0, 0, {}, {}, nullptr, {}, 0, rule};
}

// The off-delay run with IN and PT; its Q.
inline bool plc_tof(TOF& t, bool in, TIME pt) {
  plc_set_member(t.IN, in);
  plc_set_member(t.PT, pt);
  TOF_body__(&t);
  return t.Q.value != 0;
}
