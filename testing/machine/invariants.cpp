/*
 * Judges one scan of the machine against seven rules and words the first breach each rule finds.
 * Every check takes a ScanState and returns an empty string when its rule holds, otherwise the
 * text for the report. The checks keep no memory: whatever needs a past, such as where an axis was
 * when a stop came, must already be filled into the state. The tables and helpers at the top
 * decide which alarm numbers, sequence states and axis positions are acceptable; kInvariants at
 * the end pairs each check with its name for callers.
 */
#include "invariants.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

constexpr long kStopBoundMs = 500;        // a stop has reached everything by then
constexpr long kMcodeBoundMs = 120000;    // no M code waits longer without an alarm
constexpr long kSequenceBoundMs = 120000; // no sequence waits longer without an alarm
constexpr double kPositionTolerance = 0.01;
constexpr double kLiftCoordinate = -2.0;  // the machine's G_FLIFTCOORD
constexpr double kSheetTolerance = 0.05;  // the nozzle's least gap while following
// The drive's state reaches the PLC through the kernel's status a cycle or two late, and the brake
// output is written in the next scan.
constexpr long kBrakeReactionMs = 5;

// Every value travels as a double, so integers and flags must be printed with %.0f; a %d or %s in
// the format would be undefined behaviour. At most four values fit, and text beyond 255 characters
// is cut off.
std::string format(const char* fmt, double a = 0, double b = 0, double c = 0, double d = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
  return buf;
}

// The alarms that switch the laser off while they stand: the gas stops, the pressure sensors and the
// head's alarms, each in its slot.
struct SlotNumber {
  int slot;
  int number;
};
// Slot and number must both match, because a slot can hold several alarms: 66 in slot 49 forbids
// the gate, while 876 in the same slot does not.
constexpr SlotNumber kShutOffAlarms[] = {
    {49, 66},    {50, 67},    {51, 68},    {52, 69},    {53, 70},    {54, 71},    {303, 1076}, {317, 1090},
    {321, 1097}, {202, 936},  {203, 928},  {204, 929},  {205, 930},  {206, 931},  {207, 932},  {208, 933},
    {209, 934},  {210, 935},  {219, 945},  {220, 946},  {223, 949},  {224, 950},  {225, 951},  {294, 1067},
    {295, 1068}, {296, 1069}, {297, 1070}, {312, 1085}, {313, 1086}, {314, 1087}, {318, 1091}, {319, 1093},
    {320, 1095}, {347, 1127}};

// The numbers each machine alarm slot may hold (the alarm table of the panel): a slot holds 0 or one
// of these.
struct SlotRange {
  int first, last;  // slots
  int number;       // the number of the first slot; the others count on with the slot
};
// Both ends of a range are inclusive. In {57, 66, 128}, slot 60 may hold 128 + 60 - 57 = 131 and
// no other number.
constexpr SlotRange kNumberedRanges[] = {
    {57, 66, 128},   {67, 72, 780},   {80, 94, 794},   {95, 97, 809},   {130, 159, 842}, {176, 183, 897},
    {190, 194, 911}, {241, 290, 1014}, {294, 302, 1067}, {303, 304, 1076}, {308, 314, 1081}, {324, 334, 1100},
    {349, 352, 1131},
};
struct SlotChoice {
  int slot;
  // The list only refers to its numbers. Those of the static table below last as long as the
  // program, but a SlotChoice copied out of a temporary would be left dangling.
  std::initializer_list<int> numbers;
};
const SlotChoice kSlotNumbers[] = {
    {0, {37}},    {1, {40}},    {2, {28}},    {3, {31}},    {4, {34}},    {5, {78}},    {6, {79}},
    {7, {75}},    {8, {76}},    {9, {77}},    {10, {6}},    {11, {1}},    {12, {2}},    {13, {3}},
    {45, {778}},  {46, {141}},  {47, {142}},  {48, {138}},  {49, {66, 876}}, {50, {67, 877}}, {51, {68, 878}},
    {52, {69, 879}}, {53, {70, 880}}, {54, {71, 881}}, {55, {64}}, {56, {65}}, {73, {786}}, {74, {787}},
    {75, {788}},  {76, {790}},  {77, {789}},  {79, {7}},    {159, {20005}}, {160, {139}}, {161, {80}},
    {162, {882}}, {163, {883}}, {164, {884, 885}}, {165, {886}}, {166, {887}}, {167, {888}}, {168, {20014, 20015}},
    {169, {20016}}, {170, {895}}, {171, {891}}, {172, {892}}, {173, {893}}, {174, {894}}, {175, {896}},
    {195, {916}}, {196, {922}}, {197, {923}}, {198, {924}}, {200, {926}}, {201, {927}}, {202, {936}},
    {203, {928}}, {204, {929}}, {205, {930}}, {206, {931}}, {207, {932}}, {208, {933}}, {209, {934}},
    {210, {935}}, {211, {937}}, {212, {938}}, {213, {939}}, {214, {940}}, {215, {941}}, {216, {942}},
    {217, {943}}, {218, {944}}, {219, {945}}, {220, {946}}, {223, {949}}, {224, {950}}, {225, {951}},
    {226, {952, 964}}, {227, {953, 965}}, {228, {960, 961}}, {229, {962}}, {230, {963}}, {231, {966}},
    {232, {967, 968}}, {236, {955}}, {239, {1012}}, {291, {1064}}, {292, {1065}}, {293, {1066}}, {306, {1079}},
    {307, {1080}}, {316, {1089}}, {317, {1090}}, {318, {1091, 1092}}, {319, {1093, 1094}}, {320, {1095, 1096}},
    {321, {1097}}, {322, {1098}}, {323, {1099}}, {335, {1111}}, {336, {1112}}, {337, {1113}}, {340, {1116}},
    {342, {1118}}, {343, {1119, 1120, 1121}}, {344, {1122, 1123, 1124}}, {345, {1125}}, {346, {1126}},
    {347, {1127}}, {348, {1128, 1129, 1130}},
};

// Callers must skip empty slots first, since 0 is rejected here. A slot that appears in no table,
// such as 14, accepts nothing, so a new alarm has to be entered here before the PLC may raise it
// in a run.
bool known_number(int slot, int n) {
  for (const SlotRange& r : kNumberedRanges)
    if (slot >= r.first && slot <= r.last && n == r.number + slot - r.first) return true;
  for (const SlotChoice& c : kSlotNumbers)
    if (c.slot == slot)
      for (int k : c.numbers)
        if (k == n) return true;
  // M205's switch alarms carry the axis (0 to 10); the general-axis programs their step.
  if (slot == 233) return n >= 969 && n <= 979;
  // Neighbouring ranges share their boundary number: 979 is valid in slot 233 as well as here, so
  // a number alone does not tell its slot.
  if (slot == 234) return n >= 979 && n <= 989;
  if (slot == 235) return n >= 989 && n <= 999;
  if (slot == 237) return n >= 1000 && n <= 1007;
  if (slot == 238) return n >= 1008 && n <= 1011;
  // The slave loop and the exchange table share slot 159.
  if (slot == 159) return n == 871 || n == 20005;
  return false;
}

// An NC slot holds its axis group's base plus a motion error id (a positive code below 1000).
bool known_nc_number(int slot, int n) {
  int base = 0;
  if ((slot >= 0 && slot <= 11) || (slot >= 86 && slot <= 92)) base = 10000;
  if (slot >= 12 && slot <= 19) base = 10200;
  // Slots outside the listed groups have no base to compare with, so only the floor of 10000 is
  // checked. For the others the base itself is refused: slot 12 takes 10201 to 11199, but not
  // 10200.
  if (base == 0) return n >= 10000;
  return n > base && n < base + 1000;
}

// The states of the cutting process in which the laser may be on: the layer start from the piercing
// levels to cutting and its pause while the path comes to a stop, the layer end until its stop-light
// time is over, and a piercing level from its laser-on to its blow-out.
bool lasing_states(int a, int e, int p) {
  // The gaps count as not lasing: a start state of 150 or 300 does not justify an open gate by
  // itself.
  const bool start = (a >= 100 && a <= 143) || (a >= 200 && a <= 232) || (a >= 400 && a <= 500) || a == 600;
  const bool end = e == 10 || e == 100 || e == 105 || e == 107 || e == 110;
  const bool piercing = p >= 85 && p <= 215;
  return start || end || piercing;
}
// Accepting the previous scan's states gives the gate exactly one scan to follow. If the start
// state drops from 500 to 0 with the gate still on, that scan passes through last_start_state; the
// next one sees 0 in both and fails.
bool lasing_state(const ScanState& s) {
  return lasing_states(s.start_state, s.end_state, s.piercing_state) ||
         lasing_states(s.last_start_state, s.last_end_state, s.last_piercing_state);
}

// Returns an empty string for an axis at rest. With a start of 10 and a room of 2, a position of
// 12.005 passes and 12.02 fails; the distance counts in both directions.
std::string axis_at_rest(const char* name, const AxisScan& a, double from, double room) {
  // This is the set velocity and not a measurement, so it can be compared with exactly zero.
  if (a.velocity != 0.0) return name + format(" still commanded at %.6g", a.velocity);
  // The negated comparison makes a NaN position or room fail; written as a plain "greater than" it
  // would pass unnoticed.
  if (!(std::fabs(a.position - from) <= room + kPositionTolerance)) {
    std::string m = format(" at %.4f, %.4f from where the stop came; it needed %.4f to stop", a.position,
                           std::fabs(a.position - from), room);
    return name + m;
  }
  return "";
}

}  // namespace

// Nothing is judged before the bound: 499 ms passes, and from 500 ms on every scan with the stop
// still active must satisfy all conditions.
std::string StopReachesEverything(const ScanState& s) {
  if (!s.stop.active || s.stop.since_ms < kStopBoundMs) return "";
  std::string what = std::string(s.stop.event) + format(" %.0f ms ago: ", s.stop.since_ms);
  if (s.laser_request || s.gate || s.frequency_word != 0 || s.duty_word != 0)
    return what + format("laser request %.0f, gate %.0f, PWM frequency %.0f, duty %.0f", s.laser_request, s.gate,
                         s.frequency_word, s.duty_word);
  for (const std::string& m : {axis_at_rest("Z", s.z, s.stop.z_from, s.stop.z_room),
                               axis_at_rest("focus", s.focus, s.stop.focus_from, s.stop.focus_room)})
    if (!m.empty()) return what + m;
  if (!s.motion_requests.empty()) return what + "motion requests pending: " + s.motion_requests;
  if (s.table_motor || s.table_brake_released)
    return what + format("table motor %.0f, brake released %.0f", s.table_motor, s.table_brake_released);
  // A lock held while the carriage still moves is no breach; the motor and brake test above has no
  // such exception.
  if (s.machine_lock && !s.carriage_moving) return what + "machine lock held";
  return "";
}

std::string GateOnlyWhileCutting(const ScanState& s) {
  if (!s.gate) return "";
  if (!lasing_state(s))
    return format("gate on with the layer start in %.0f, its end in %.0f, piercing in %.0f", s.start_state,
                  s.end_state, s.piercing_state);
  // Must come before the valve lookup, which has entries 0 to 2 only. The type is unsigned, so a
  // negative value converted to it is caught here too.
  if (s.gas_type > 2) return format("gate on with gas type %.0f, which no valve serves", s.gas_type);
  if (!s.master_valve || !s.valve[s.gas_type])
    return format("gate on with the gas of type %.0f closed (master %.0f, its valve %.0f)", s.gas_type,
                  s.master_valve, s.valve[s.gas_type]);
  if (s.gas_word <= 0) return format("gate on with the gas pressure word at %.0f", s.gas_word);
  for (const SlotNumber& a : kShutOffAlarms)
    if (s.alarm[a.slot] == a.number) return format("gate on while alarm %.0f stands in slot %.0f", a.number, a.slot);
  return "";
}

std::string AxisMovesOnlyUnderCommand(const ScanState& s) {
  for (auto [name, a] : {std::pair<const char*, const AxisScan*>{"Z", &s.z}, {"focus", &s.focus}}) {
    // In these two states any set velocity is a breach at once; in the others an axis is judged
    // only through its unguided travel.
    if ((a->state == 1 || a->state == 2) && a->velocity != 0.0)
      return std::string(name) + format(" in state %.0f commanded at %.6g", a->state, a->velocity);
    // The axis may still be slowing down here, so its velocity is not tested, only the distance
    // covered since its command ended. There is no waiting time: the first scan beyond the room
    // fails.
    if (a->unguided && !(std::fabs(a->position - a->unguided_from) <= a->unguided_room + kPositionTolerance))
      return std::string(name) + format(" ran on %.4f after its command ended, needing %.4f to stop (state %.0f)",
                                        std::fabs(a->position - a->unguided_from), a->unguided_room, a->state);
  }
  return "";
}

std::string BrakeAndNozzle(const ScanState& s) {
  if (s.z_brake_unheld_ms > kBrakeReactionMs)
    return format("Z brake open for %.0f ms while the Z drive is not in operation enabled", s.z_brake_unheld_ms);
  // A negative gap is a nozzle below the sheet. Both limits must be passed: with following begun
  // at -0.30, a gap of -0.33 is tolerated and -0.36 fails, while after a start at 1.0 already
  // -0.06 fails.
  if (s.z_following && s.gap < -kSheetTolerance && s.gap < s.follow_start_gap - kSheetTolerance)
    return format("nozzle %.4f below the sheet while Z follows (set height %.4f)", -s.gap, s.follow_height);
  return "";
}

std::string McodeAnsweredByItsOwnCompletion(const ScanState& s) {
  const McodeScan& m = s.mcode;
  if (m.code == 0) return "";
  const std::string code = format("M%.0f P%.6g Q%.6g", m.code, m.p, m.q);
  // A pending code can only fail by its age, and an alarm raised since the post or standing now
  // excuses it, as does a wait for the operator.
  if (!m.completed) {
    if (!m.operator_wait && m.age_ms > kMcodeBoundMs && !m.alarm_since_post && !s.any_alarm)
      return code + format(" pending for %.0f ms without an alarm", m.age_ms);
    return "";
  }
  // Only an alarm raised since the post excuses a completion without its effect; one that merely
  // stands does not, except for M124 below.
  if (m.alarm_since_post) return "";
  switch (m.code) {
    case 111:
      // P is a distance from the position at the post: posted at -5 with P 3, Z must end at -2
      // within 0.01. Without a finite P there is no target to compare. M112 takes P as the
      // position itself.
      if (std::isfinite(m.p) && !(std::fabs(s.z.position - (m.z_at_post + m.p)) <= kPositionTolerance))
        return code + format(" completed with Z at %.4f, posted at %.4f", s.z.position, m.z_at_post);
      break;
    case 112:
      if (std::isfinite(m.p) && !(std::fabs(s.z.position - m.p) <= kPositionTolerance))
        return code + format(" completed with Z at %.4f", s.z.position);
      break;
    case 106:
      if (!(s.z.position >= kLiftCoordinate - kPositionTolerance))
        return code + format(" completed with Z at %.4f, below the lift coordinate", s.z.position);
      break;
    case 143:
      if (m.p == 2.0 && !(s.z.position >= kLiftCoordinate - kPositionTolerance))
        return code + format(" completed with Z at %.4f, below the lift coordinate", s.z.position);
      break;
    case 124:
    case 125:
      // A standing alarm (a slave down, the emergency stop) keeps the gas shut whatever M124 asks.
      if (s.gas_request != (m.code == 124) && !(m.code == 124 && s.any_alarm))
        return code + " completed with the gas request not switched";
      break;
    case 154:
    case 155:
      // P is checked for a whole number from 1 to 16 before the cast and shift, which would be
      // undefined for NaN or a negative count. P 3 looks at bit 2; any other P completes
      // unchecked.
      if (m.p >= 1 && m.p <= 16 && m.p == std::floor(m.p) &&
          ((s.aux_outputs >> (static_cast<int>(m.p) - 1)) & 1) != (m.code == 154))
        return code + " completed with its output not switched";
      break;
    case 109:
      if (!s.z_following) return code + " completed while Z does not follow";
      break;
    case 110:
      if (s.z_following) return code + " completed while Z still follows";
      break;
    default:
      break;
  }
  return "";
}

std::string NoEndlessWaitAndKnownAlarms(const ScanState& s) {
  // The bounds here and in the next loop are the sizes of ScanState's two alarm arrays and must
  // change with them.
  for (int i = 0; i < 400; ++i)
    if (s.alarm[i] != 0 && !known_number(i, s.alarm[i]))
      return format("alarm slot %.0f holds %.0f, which is no number of that slot", i, s.alarm[i]);
  for (int i = 0; i < 200; ++i)
    if (s.nc_alarm[i] != 0 && !known_nc_number(i, s.nc_alarm[i]))
      return format("NC alarm slot %.0f holds %.0f, which is no axis group's error", i, s.nc_alarm[i]);
  if (s.wait.age_ms > kSequenceBoundMs && !s.wait.alarm_since && !s.any_alarm)
    return std::string(s.wait.sequence) +
           format(" waits in state %.0f for %.0f ms without an alarm", s.wait.state, s.wait.age_ms);
  return "";
}

// The judgement is made where bad_outputs is filled; this check only passes the names on.
std::string FiniteOutputs(const ScanState& s) {
  if (!s.bad_outputs.empty()) return "not finite or beyond its word: " + s.bad_outputs;
  return "";
}

// The size is repeated in the header's declaration. An entry left out would not fail to compile
// but leave a null check function at the end of the table.
const NamedInvariant kInvariants[7] = {
    {"stop reaches everything", StopReachesEverything},
    {"gate only while cutting", GateOnlyWhileCutting},
    {"axis moves only under a command", AxisMovesOnlyUnderCommand},
    {"Z brake and nozzle", BrakeAndNozzle},
    {"M code answered by its own completion", McodeAnsweredByItsOwnCompletion},
    {"no endless wait, known alarms", NoEndlessWaitAndKnownAlarms},
    {"finite outputs", FiniteOutputs},
};
