/*
 * Condenses the PLC globals, the located outputs and the kernel's axis status into one ScanState
 * per call, and carries from scan to scan what a single reading can't show: how long a state has
 * lasted, where an axis lost its guidance, when an alarm last rose. observe() drives the private
 * steps in a fixed order, because the M-code and wait steps compare against the alarm time and
 * positions taken earlier in the same scan. It belongs after each machine cycle, once, since its
 * counters take one call as one millisecond. stop_event() works from the scan observed last.
 */
#include "observer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "nc/NC_Error.h"
#include "plc/runtime/plc_globals.h"
#include "plc/runtime/tests/global_access.h"

namespace {

// A state missing from this list counts as not moving, so axis() then holds the axis to a stopping
// bound.
bool moving_state(int s) {
  return s == MC_Axis_Homing || s == MC_Axis_DiscreteMotion || s == MC_Axis_ContinousMotion ||
         s == MC_Axis_SynchronizedMotion || s == MC_Axis_Following || s == MC_Axis_Calibration ||
         s == MC_Axis_SelfTuning || s == MC_Axis_Interpolation;
}

// Separates names with a comma only once the list has content, so an empty string keeps meaning
// that nothing was found.
void add(std::string& list, const char* name) {
  if (!list.empty()) list += ", ";
  list += name;
}

// M codes that wait for the operator or an outside device by design.
bool operator_wait(int code) {
  for (int c : {114, 115, 116, 119, 120, 122, 123, 128, 134, 156, 302, 521, 522, 599})
    if (c == code) return true;
  return false;
}

}  // namespace

// Sums counter by counter; a new counter has to be added here too or its total is lost when runs
// are merged.
void Coverage::add(const Coverage& o) {
  gate_ms += o.gate_ms;
  following_ms += o.following_ms;
  piercing_ms += o.piercing_ms;
  paused_ms += o.paused_ms;
  table_moving_ms += o.table_moving_ms;
  z_moving_ms += o.z_moving_ms;
  mcodes_completed += o.mcodes_completed;
  stops += o.stops;
  alarms_raised += o.alarms_raised;
}

std::string Coverage::text() const {
  char buf[300];
  std::snprintf(buf, sizeof buf,
                "laser gate on %.1f s, Z following %.1f s, piercing %.1f s, Z moving %.1f s, layer paused %.1f s, "
                "table moving %.1f s; %ld M codes completed, %ld stops, %ld alarms raised",
                gate_ms / 1000.0, following_ms / 1000.0, piercing_ms / 1000.0, z_moving_ms / 1000.0,
                paused_ms / 1000.0, table_moving_ms / 1000.0, mcodes_completed, stops, alarms_raised);
  return buf;
}

// An upper estimate: the ramps into and out of full deceleration are charged at peak speed, on top
// of the whole constant-deceleration distance. With v = 100, a = 0, deceleration 1000 and jerk
// 10000, the peak is 100, the ramps give 100 * (0.1 + 0.1 + 0.003) = 20.3, braking gives 10000 /
// 2000 = 5, in all 25.3.
double StoppingDistance(Machine& m, int axis, double v, double a) {
  const MC_Axis_para& p = m.kernel().para(axis);
  // The floor of 1 here and for the jerk keeps the divisions below defined when a parameter is
  // zero.
  const double dcc = std::max(1.0, p.dData[AxisDcc]);
  const double j = std::max(1.0, p.dData[AxisJerk]);
  const double s = std::fabs(v);
  const double on = std::max(0.0, v >= 0.0 ? a : -a);  // acceleration in the direction of motion
  // Speed still rises while the jerk takes the acceleration to zero: on = 200 with j = 10000 adds
  // 40000 / 20000 = 2.
  const double peak = s + on * on / (2.0 * j);
  return peak * ((on + dcc) / j + dcc / j + 0.003) + peak * peak / (2.0 * dcc);
}

// Position, velocity and acceleration come from the last observed scan, not from the machine as it
// stands now. A further stop while one is active is counted but doesn't move the start or enlarge
// the room.
void Observer::stop_event(Machine& m, const char* what) {
  ++coverage_.stops;
  if (stop_.active) return;  // the first stop's bound holds
  stop_.active = true;
  stop_.event = what;
  stop_at_ = m.now() - origin_;
  stop_.z_from = s_.z.position;
  stop_.z_room = StoppingDistance(m, kAxisZ, s_.z.velocity, s_.z.acceleration);
  stop_.focus_from = s_.focus.position;
  stop_.focus_room = StoppingDistance(m, kAxisFocus, s_.focus.velocity, s_.focus.acceleration);
}

void Observer::axis(Machine& m, int a, AxisScan& out, AxisScan& last) {
  const MC_NcToPlc& st = m.kernel().status(a);
  AxisScan now;
  now.state = st.iState[NTP_AxisState];
  now.position = st.dState[NTP_SetPos];
  now.velocity = st.dState[NTP_SetVelo];
  now.acceleration = st.dState[NTP_SetAcc];
  now.stop_distance = StoppingDistance(m, a, now.velocity, now.acceleration);
  // Any moving state ends the unguided stretch. Otherwise the stretch continues with its first
  // bound, or begins from the previous scan, the last one in which the axis was still guided or
  // had velocity. An axis following at 10 with a stopping distance of 2 that drops out keeps from
  // = 10 and room = 2 until it moves under a state again.
  if (moving_state(now.state)) {
    now.unguided = false;
  } else if (last.unguided) {
    // The scan is built from scratch, so the bound must be carried over by hand; taking it anew
    // each scan would let a creeping axis drag its limit along.
    now.unguided = true;
    now.unguided_from = last.unguided_from;
    now.unguided_room = last.unguided_room;
  } else if (moving_state(last.state) || last.velocity != 0.0) {
    now.unguided = true;
    now.unguided_from = last.position;
    now.unguided_room = last.stop_distance;
  }
  out = now;
}

void Observer::alarms(ScanState& s) {
  const DT_ALARM& table = *__GET_GLOBAL_G_ALARM();
  s.any_alarm = false;
  for (int i = 0; i < 400; ++i) {
    s.alarm[i] = global_get(&table.ALARMARRAY[i]);
    // A raise is a nonzero entry that differs from the previous scan: a standing alarm counts
    // once, a change from one number to another counts again, and clearing doesn't count.
    if (s.alarm[i] != 0 && last_alarm_[i] != s.alarm[i]) last_alarm_raise_ = s.t, ++coverage_.alarms_raised;
    s.any_alarm = s.any_alarm || s.alarm[i] != 0;
    last_alarm_[i] = s.alarm[i];
  }
  // NC alarms feed the same raise time, so an alarm from either table answers a waiting M code or
  // sequence.
  for (int i = 0; i < 200; ++i) {
    s.nc_alarm[i] = global_get(&table.NCALARMARRAY[i]);
    if (s.nc_alarm[i] != 0 && last_nc_alarm_[i] != s.nc_alarm[i]) last_alarm_raise_ = s.t, ++coverage_.alarms_raised;
    s.any_alarm = s.any_alarm || s.nc_alarm[i] != 0;
    last_nc_alarm_[i] = s.nc_alarm[i];
  }
}

void Observer::mcode(Machine& m, ScanState& s) {
  McodeScan& out = s.mcode;
  out = McodeScan{};
  const ProgramLine* line = m.tc.pending_line();
  if (line == nullptr) {
    posted_code_ = 0;
    return;
  }
  // Zero means no line is being tracked; the age therefore starts at the first scan that sees the
  // line pending.
  if (posted_code_ == 0) {
    posted_code_ = line->code;
    posted_at_ = s.t;
    z_at_post_ = s.z.position;
  }
  out.code = line->code;
  out.p = line->p;
  out.q = line->q;
  out.h = line->h;
  out.age_ms = s.t - posted_at_;
  out.completed = m.tc.completed();
  out.alarm_since_post = last_alarm_raise_ >= posted_at_;
  out.z_at_post = z_at_post_;
  out.operator_wait = operator_wait(line->code);
  // Forgetting the code on completion gives the next line its own start time, even when it repeats
  // the same code.
  if (out.completed) posted_code_ = 0;
}

void Observer::waits(Machine& m, ScanState& s) {
  const FB_ZAXISLISTEN& z = m.main_program()->ZAXISLISTEN;
  // The order must match sequences_, and the index also selects the resting states below.
  const int states[6] = {s.start_state, s.end_state, s.piercing_state, static_cast<int>(z.FBZAXISLIFT.NLIFTSTATE.value),
                         GGET(G_BOHETABLE_STATE), static_cast<int>(m.main_program()->SWITCHBOARDLISTEN.NSWITCHSTATE.value)};
  s.wait = WaitScan{};
  for (int i = 0; i < 6; ++i) {
    Sequence& q = sequences_[i];
    // Resting states are tracked as well, so that a wait entered from rest starts at age 0.
    if (states[i] != q.state) {
      q.state = states[i];
      q.since = s.t;
    }
    // Resting states: idle, cutting, the finished end and piercing, the pauses waiting for the
    // operator (before their lift too, where an emergency stop held it back) and the exchange table
    // ready for a request.
    const int st = q.state;
    const bool rest = st == 0 || (i == 0 && (st == 500 || st == 615 || st == 620)) ||
                      (i == 1 && (st == 601 || st == 715 || st == 720)) ||
                      (i == 2 && (st == 250 || st == 260)) || (i == 5 && st == 10);
    if (rest) continue;
    // Only the longest wait is reported: at t = 5000, one begun at 1000 (age 4000) hides one begun
    // at 3000 (age 2000). On a tie the earlier sequence stays.
    if (s.t - q.since > s.wait.age_ms) {
      s.wait.sequence = q.name;
      s.wait.state = st;
      s.wait.age_ms = s.t - q.since;
      // An alarm raised before this state was entered doesn't count, even if it still stands.
      s.wait.alarm_since = last_alarm_raise_ >= q.since;
    }
  }
}

void Observer::requests(Machine& m, ScanState& s) {
  std::string& r = s.motion_requests;
  r.clear();
  // The Z and focus blocks' own moves, running or paused.
  const FB_ZAXISLISTEN& z = m.main_program()->ZAXISLISTEN;
  const FB_FAXISLISTEN& f = m.main_program()->FAXISLISTEN;
  // Lift state 7 is mapped to 0 and so isn't listed as a move.
  const std::pair<const char*, long> states[] = {
      {"Z absolute move", z.FBZAIXSABS.NABSSTATE.value},
      {"Z relative move", z.FBZAXISREL.NRELSTATE.value},
      {"Z cyclic move", z.CYCLEZRELMOVE.ICYCLEZRELMOVESTATES.value},
      {"Z lift", z.FBZAXISLIFT.NLIFTSTATE.value == 7 ? 0 : z.FBZAXISLIFT.NLIFTSTATE.value},
      {"focus relative move", f.FRELATIVEMOTION.NFRELSWITCH.value},
      {"focus absolute move", f.FABSOLUTEMOTION.NABSOLUTESWITCH.value}};
  for (auto [name, state] : states)
    if (state != 0) add(r, (std::string(name) + " in " + std::to_string(state)).c_str());
// The flag's own identifier goes into the list, so the report names the global that is still set.
#define FLAG(name) \
  if (GGET(name)) add(r, #name);
  FLAG(G_BZFOLLOWEXECUTE)
  FLAG(G_BZFOLLOWSMOOTHEXECUTE)
  FLAG(G_BZLEAPFORGENABLE)
  FLAG(G_BZLIFTINGEXECUTE)
  FLAG(G_BZAXISRELMOVEM)
  FLAG(G_BZAXISABSMOVEM)
  FLAG(G_BZRELEXECUTE)
  FLAG(G_BZABSEXECUTE)
  FLAG(G_BFOLLOWOPENM)
  FLAG(G_BCYCLEZRELMOVEENABLEM)
  FLAG(G_BFOCUSENABLE)
#undef FLAG
#define EXECUTE(name) \
  if (__GET_GLOBAL_##name()->EXECUTE.value) add(r, #name ".EXECUTE");
  EXECUTE(G_ZMOVEABS)
  EXECUTE(G_ZMOVEREL)
  EXECUTE(G_ZMOVEVEL)
  EXECUTE(G_ZFOLLOWIN)
  EXECUTE(G_ZLEAPFROG)
  EXECUTE(G_BZFOLLOWSMOOTH)
  EXECUTE(FBZREALTIMECAL)
  EXECUTE(FBZAXISCAL)
  EXECUTE(FBZSELFTTUNING)
  EXECUTE(G_FABSOLUTE)
  EXECUTE(G_FRELATIVE)
#undef EXECUTE
}

namespace {

// Every located output that carries a real number, by name: where its pointer lies (the pointers are
// bound anew with every segment).
struct RealOutput {
  const char* name;
  // Holds the address of the located pointer, not the pointer itself, so the list built once stays
  // usable after a new segment rebinds it.
  const void* pointer;
  bool is_double;
};
// Only the two real types below switch this on; located variables of other types never enter the
// list.
template <class T>
constexpr bool kReal = false;
template <>
constexpr bool kReal<LREAL> = true;
template <>
constexpr bool kReal<REAL> = true;

const std::vector<RealOutput>& real_outputs() {
  static const std::vector<RealOutput> list = [] {
    std::vector<RealOutput> v;
#define PLC_LOCATED_VARIABLE(addr, T)                                  \
  if (kReal<T> && #addr[0] == 'Q') v.push_back({"__" #addr, &__##addr, sizeof(T) == 8});
#include "plc/runtime/located_variables.inc"
    return v;
  }();
  return list;
}

}  // namespace

void Observer::outputs(Machine& m, ScanState& s) {
  std::string& bad = s.bad_outputs;
  bad.clear();
  for (const RealOutput& o : real_outputs()) {
    double v;
    if (o.is_double) {
      v = global_get(*static_cast<const double* const*>(o.pointer));
    } else {
      v = global_get(*static_cast<const float* const*>(o.pointer));
    }
    if (!std::isfinite(v)) add(bad, o.name);
  }
  for (int a : {kAxisZ, kAxisFocus})
    if (!std::isfinite(m.kernel().pins(a).motorPosCmd)) add(bad, a == kAxisZ ? "Z drive command" : "focus drive command");
  // The wide signed parameter keeps a negative word negative and a large unsigned one large, so
  // both fall outside the range.
  const auto word = [&](const char* name, long long v, long long max) {
    if (v < 0 || v > max) add(bad, name);
  };
  word("__QD0_52 (laser power)", *__QD0_52, 32767);
  word("__QD0_53 (PWM frequency)", *__QD0_53, 65535);
  word("__QD0_54 (PWM duty)", *__QD0_54, 65535);
  word("__QD0_55 (master pressure)", *__QD0_55, 32767);
  word("__QD0_56 (air pressure)", *__QD0_56, 32767);
  word("__QD0_51 (oxygen pressure)", *__QD0_51, 32767);
  word("__QD0_57 (nitrogen pressure)", *__QD0_57, 32767);
}

// The returned reference is to the observer's own scan, which the next call overwrites; copy it to
// keep it.
const ScanState& Observer::observe(Machine& m) {
  ScanState& s = s_;
  s.t = m.now() - origin_;
  s.laser_request = GGET(G_BLASERCUTTINGENABLE);
  s.gate = *__QX0_46;
  s.dry_run = GGET(G_BDRYRUNENABLE);
  s.power_word = *__QD0_52;
  s.frequency_word = *__QD0_53;
  s.duty_word = *__QD0_54;
  s.gas_request = GGET(G_BGAS_ENABLE);
  s.master_valve = *__QX0_11;
  s.valve[0] = *__QX0_12;
  s.valve[1] = *__QX0_13;
  s.valve[2] = *__QX0_14;
  s.gas_type = GGET(G_UGAS_TYPE);
  s.aux_outputs = 0;
  BOOL* const aux[16] = {__QX0_356, __QX0_357, __QX0_358, __QX0_359, __QX0_360, __QX0_361, __QX0_362, __QX0_363,
                         __QX0_364, __QX0_365, __QX0_366, __QX0_367, __QX0_368, __QX0_369, __QX0_370, __QX0_371};
  // Bit 0 is __QX0_356 and bit 15 is __QX0_371; __QX0_358 alone gives 4.
  for (int i = 0; i < 16; ++i)
    if (*aux[i]) s.aux_outputs |= static_cast<uint16_t>(1u << i);
  s.gas_word = *__QD0_55;
  // The previous states must be saved before the new ones are read over them.
  s.last_start_state = s.start_state;
  s.last_end_state = s.end_state;
  s.last_piercing_state = s.piercing_state;
  s.start_state = GGET(G_NLAYERSTARTSTATETEST);
  s.end_state = GGET(G_NLAYERENDSTATETEST);
  s.piercing_state = GGET(G_NHPOWERSTATE);
  alarms(s);
  // Copies, because axis() overwrites s.z and s.focus while it needs their previous values.
  AxisScan z_last = s.z, f_last = s.focus;
  axis(m, kAxisZ, s.z, z_last);
  axis(m, kAxisFocus, s.focus, f_last);
  s.z_brake_open = *__QX0_01;
  s.z_drive_enabled = m.z_drive.operation_enabled();
  // Counts consecutive scans only; one scan with the brake closed or the drive enabled sets it
  // back to 0.
  s.z_brake_unheld_ms = s.z_brake_open && !s.z_drive_enabled ? s.z_brake_unheld_ms + 1 : 0;
  const bool was_following = s.z_following;
  s.z_following = s.z.state == MC_Axis_Following;
  s.gap = m.z_gap();
  // Taken only in the scan where following begins, so later gaps can be compared with where it
  // started.
  if (s.z_following && !was_following) s.follow_start_gap = s.gap;
  s.follow_height = GGET(G_FZFOLLOWHEIGHT);
  s.table_motor = GGET(G_BOTABLE_F) || GGET(G_BOTABLE_R) || GGET(G_BOTABLE_HS) || GGET(G_BOTABLE_LS);
  s.table_brake_released = GGET(G_BOHIGHTTABLEBRAKE);
  s.machine_lock = GGET(G_BOMACHINELOCK);
  s.carriage_moving = s.table_motor && s.table_brake_released;
  requests(m, s);
  outputs(m, s);
  mcode(m, s);
  waits(m, s);
  // A program stop or reset does not end what the operator keeps holding (a jog, a table button).
  const Operator& op = m.op;
  const bool held = op.z_jog_up || op.z_jog_down || op.focus_jog_up || op.focus_jog_down || op.table_forward ||
                    op.table_backward;
  // Drops the whole bound rather than suspending it; releasing the button doesn't bring it back.
  // An emergency stop's bound stays despite held buttons.
  if (held && stop_.active && std::strcmp(stop_.event, "emergency stop") != 0) stop_ = StopScan{};
  s.stop = stop_;
  if (stop_.active) s.stop.since_ms = s.t - stop_at_;
  Coverage& c = coverage_;
  // Each condition adds 0 or 1, which makes the sum milliseconds at one call per cycle.
  c.gate_ms += s.gate;
  c.following_ms += s.z_following;
  c.piercing_ms += s.piercing_state >= 85 && s.piercing_state <= 215;
  c.paused_ms += s.start_state >= 600 && s.start_state <= 620;
  c.table_moving_ms += s.carriage_moving;
  c.z_moving_ms += s.z.velocity != 0.0;
  c.mcodes_completed += s.mcode.completed;
  return s;
}
