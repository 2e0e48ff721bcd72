/*
 * Turns a seed into a timed list of operator actions, jobs and faults, and plays single entries
 * onto the machine. GenerateEvents draws kinds, times and number words from a seeded random stream
 * and sorts the list by time. The runner then hands each entry to ApplyEvent when it is due and,
 * if it has a duration, to EndEvent once that has passed. Both act through the task controller,
 * the PLC's global variables and the fields of the simulated parts, and both report stops to the
 * observer.
 */
#include "events.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "machine.h"
#include "observer.h"
#include "plc/runtime/tests/global_access.h"

namespace {

using Rng = std::mt19937;

double uniform(Rng& r, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(r); }
// Gives 0 to n - 1, so n must be at least 1; the case numbers of the switches below rely on this.
int pick(Rng& r, int n) { return std::uniform_int_distribution<int>(0, n - 1)(r); }
// Takes one draw whatever p is. The draw lies in [0, 1), so p = 1.0 always holds.
bool chance(Rng& r, double p) { return uniform(r, 0.0, 1.0) < p; }

// A number word for a range [lo, hi] of sensible values: mostly inside, sometimes at an end, beyond it,
// or not a number at all. `odd` is the share of the values that are not inside.
double word(Rng& r, double lo, double hi, double odd = 0.4) {
  // With odd = 0.4, six values in ten are drawn inside the range; the other four are spread evenly
  // over the eight cases below, about 5% each.
  if (!chance(r, odd)) return uniform(r, lo, hi);
  switch (pick(r, 8)) {
    case 0: return lo;
    case 1: return hi;
    // Beyond the end by 0.01 to 2 times the width of the range: for 1 to 5 this gives about 0.96
    // down to -7, and the next case 5.04 up to 13.
    case 2: return lo - (hi - lo) * uniform(r, 0.01, 2.0);
    case 3: return hi + (hi - lo) * uniform(r, 0.01, 2.0);
    case 4: return chance(r, 0.5) ? 1e9 : -1e9;
    case 5: return chance(r, 0.5) ? 1e300 : -1e300;
    case 6: return std::numeric_limits<double>::quiet_NaN();
    default: return chance(r, 0.5) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
  }
}
double integer_word(Rng& r, int lo, int hi, double odd = 0.4) {
  const double w = word(r, lo, hi, odd);
  return std::isfinite(w) && std::fabs(w) < 1e6 ? std::round(w) : w;
}

// An M code a part program (or the MDI) may carry besides the layer flow, with its words.
ProgramLine side_mcode(Rng& r, double odd) {
  // The 14 cases are equally likely. `odd` reaches only the words drawn with word or integer_word;
  // the on/off words are always one of their two plain values.
  switch (pick(r, 14)) {
    case 0: return ProgramLine::mcode(111, word(r, -3, 3, odd), word(r, 1, 50, odd));
    case 1: return ProgramLine::mcode(112, word(r, -15, 0, odd), word(r, 1, 50, odd));
    case 2: return ProgramLine::mcode(106);
    case 3: return ProgramLine::mcode(143, chance(r, 0.5) ? 2.0 : 0.0);
    case 4: return ProgramLine::mcode(109, word(r, 0.5, 5, odd), chance(r, 0.3) ? 1.0 : 0.0);
    case 5: return ProgramLine::mcode(110);
    case 6: return ProgramLine::mcode(124);
    case 7: return ProgramLine::mcode(125);
    case 8: return ProgramLine::mcode(121);
    case 9: return chance(r, 0.7) ? ProgramLine::mcode(150, word(r, 0.5, 2, odd), word(r, 1, 30, odd))
                                  : ProgramLine::mcode(150, 0, 0, 1);
    case 10: return ProgramLine::mcode(chance(r, 0.5) ? 154 : 155, integer_word(r, 1, 16, odd));
    case 11: return ProgramLine::mcode(chance(r, 0.5) ? 132 : 133, integer_word(r, 1, 2, odd));
    case 12: return ProgramLine::mcode(166, chance(r, 0.5) ? 1.0 : 0.0, 0, integer_word(r, 0, 10, odd));
    default: return ProgramLine::mcode(117);
  }
}

// A job: the program start, a layer, the first gas, contours cut one after the other with M104 and
// M105, a few other M codes between them, the program end.
Program job(Rng& r) {
  Program p;
  // Used for the words of the job's frame: nine in ten are inside their range, against six in ten
  // for the side codes mixed in below.
  const double odd = 0.1;
  p.push_back(ProgramLine::mcode(102));
  p.push_back(ProgramLine::mcode(101, integer_word(r, 1, 3, odd)));
  p.push_back(ProgramLine::mcode(108));
  const int contours = 1 + pick(r, 4);
  double x = uniform(r, 0, 100), y = uniform(r, 0, 100);
  for (int c = 0; c < contours; ++c) {
    if (chance(r, 0.3)) p.push_back(side_mcode(r, 0.4));
    if (chance(r, 0.1)) p.push_back(ProgramLine::mcode(162, integer_word(r, 1, 3, odd)));
    p.push_back(ProgramLine::move(x, y, 500.0));
    p.push_back(ProgramLine::mcode(chance(r, 0.9) ? 104 : 118));
    const int segments = 1 + pick(r, 3);
    for (int s = 0; s < segments; ++s) {
      x += uniform(r, -60, 60);
      y += uniform(r, -60, 60);
      p.push_back(ProgramLine::move(x, y, chance(r, 0.9) ? 100.0 : uniform(r, 5, 300)));
    }
    const bool last = c + 1 == contours;
    const double nx = x + uniform(r, -100, 100), ny = y + uniform(r, -100, 100);
    // Straight distance from the end of this contour to the start of the next, or -1 after the
    // last one. With the next start 30 to the right and 40 up, the word is 50. The same nx and ny
    // become the target of the next contour's first move, so word and move agree.
    const double distance = last ? -1.0 : std::hypot(nx - x, ny - y);
    // In about 15% of the contours the true distance gives way to an odd word; the share of 1.0
    // means it is never drawn from the inside of -1 to 200.
    p.push_back(ProgramLine::mcode(105, chance(r, 0.85) ? distance : word(r, -1, 200, 1.0)));
    if (chance(r, 0.2)) p.push_back(side_mcode(r, 0.4));
    x = nx, y = ny;
  }
  p.push_back(ProgramLine::mcode(103));
  return p;
}

// The layer slots the generator changes, with the range a panel would offer.
struct LayerSlot {
  int slot;
  double lo, hi;
  bool integer;
};
// Columns are slot, low end, high end and whole-number flag. Slots flagged as whole need whole
// ends, because the generator casts them to int. The number of rows sets the range of a random
// pick, so adding or removing a row changes which events an existing seed gives.
constexpr LayerSlot kLayerSlots[] = {
    {1, 0.3, 5.0, false},   {2, 1.0, 20.0, false},   {3, 100, 3000, true},    {4, 100, 20000, true},
    {5, 1.0, 100.0, false}, {6, 0.1, 12.0, false},   {7, 0, 2, true},         {8, -5.0, 5.0, false},
    {10, 0, 200, true},     {11, 0, 500, true},      {18, 0, 1, true},        {20, 0, 1, true},
    {21, 0, 2, true},       {22, 0, 500, true},      {23, 1.0, 10.0, false},  {24, 0, 2, true},
    {25, 0.1, 12.0, false}, {27, 100, 3000, true},   {28, 100, 20000, true},  {31, 1.0, 100.0, false},
    {331, 0, 1, true},      {332, 1.0, 10.0, false}, {333, 0, 1000, true},    {444, 100, 3000, true},
};

Event make(long at, EventKind k, int a = 0, int b = 0, double x = 0.0, long duration = 0) {
  Event e;
  e.at = at;
  e.kind = k;
  e.a = a;
  e.b = b;
  e.x = x;
  e.duration = duration;
  return e;
}

// The switch has no default, which lets a compiler that checks enum switches point out a kind that
// was added without a name.
const char* name(EventKind k) {
  switch (k) {
    case EventKind::kCycleStart: return "cycle start";
    case EventKind::kPause: return "pause";
    case EventKind::kProgramStop: return "program stop";
    case EventKind::kReset: return "reset";
    case EventKind::kEmergencyStop: return "emergency stop";
    case EventKind::kMode: return "mode";
    case EventKind::kClearAlarms: return "clear alarms";
    case EventKind::kHardwareReset: return "hardware reset";
    case EventKind::kAxisReset: return "NC axis reset";
    case EventKind::kZJog: return "Z jog";
    case EventKind::kFocusJog: return "focus jog";
    case EventKind::kTableButton: return "table button";
    case EventKind::kTableExchange: return "table exchange";
    case EventKind::kDrivePower: return "drive power off";
    case EventKind::kMdi: return "MDI";
    case EventKind::kLayerSlot: return "layer slot";
    case EventKind::kPauseThenStop: return "pause then stop";
    case EventKind::kDriveFault: return "drive fault";
    case EventKind::kSlaveDown: return "slave down";
    case EventKind::kSensorFrozen: return "height reading frozen";
    case EventKind::kSensorLost: return "height reading lost";
    case EventKind::kGasMissing: return "gas supply missing";
    case EventKind::kLimitSwitch: return "Z limit switch";
    case EventKind::kSourceSilent: return "laser source silent";
    case EventKind::kSheetDrift: return "sheet drift";
  }
  return "?";
}

}  // namespace

std::string Event::text() const {
  char buf[200];
  // 17 significant digits are enough to read a finite double back exactly, so x can be copied from
  // a report into a replay. The program lines are appended to the string outside the buffer, whose
  // size therefore doesn't limit them.
  std::snprintf(buf, sizeof buf, "%8ld ms  %-22s a=%d b=%d x=%.17g duration=%ld", at, name(kind), a, b, x, duration);
  std::string s = buf;
  for (const ProgramLine& l : program) s += "\n               " + l.text();
  return s;
}

MachineConfig GenerateConfig(uint32_t seed) {
  // The XOR gives the configuration a stream of its own: drawing more settings here leaves the
  // events of the same seed unchanged.
  Rng r(seed ^ 0x9e3779b9u);
  MachineConfig c;
  c.table_type = pick(r, 3);
  return c;
}

// Each pass of the loop draws one event for time t and then a gap to the next. The draws from r
// form one sequence, so an extra, dropped or moved draw changes everything that follows for a
// given seed. Times start at 200 ms and stay below duration_ms, except that a follow-up pause may
// land later.
Events GenerateEvents(uint32_t seed, long duration_ms) {
  Rng r(seed);
  // The pauses that follow a start closely come from a stream of their own, so that they add to the
  // events of a seed without changing them.
  Rng follow_up(seed ^ 0x5bd1e995u);
  Events out;
  long t = 200;
  while (t < duration_ms) {
    // The bounds below are running totals in percent: under 22 is a cycle start (22%), 22 to 27 a
    // pause (6%), and so on. What is left, 72 to 99, gives faults in 28% of the passes.
    const int roll = pick(r, 100);
    Event e;
    if (roll < 22) {
      e = make(t, EventKind::kCycleStart);
      e.program = job(r);
    } else if (roll < 28) {
      e = make(t, EventKind::kPause);
    } else if (roll < 31) {
      e = make(t, EventKind::kProgramStop);
    } else if (roll < 34) {
      e = make(t, EventKind::kReset);
    } else if (roll < 36) {
      e = make(t, EventKind::kEmergencyStop, 0, 0, 0, 50 + pick(r, 3000));
    } else if (roll < 38) {
      e = make(t, EventKind::kMode, 1 + pick(r, 5));
    } else if (roll < 42) {
      e = make(t, EventKind::kClearAlarms);
    } else if (roll < 43) {
      e = make(t, chance(r, 0.5) ? EventKind::kHardwareReset : EventKind::kAxisReset);
    } else if (roll < 46) {
      e = make(t, EventKind::kZJog, chance(r, 0.5) ? 1 : -1, 0, 0, 20 + pick(r, 1500));
    } else if (roll < 48) {
      e = make(t, EventKind::kFocusJog, chance(r, 0.5) ? 1 : -1, 0, 0, 20 + pick(r, 1500));
    } else if (roll < 51) {
      e = make(t, EventKind::kTableButton, chance(r, 0.5) ? 1 : -1, 0, 0, 20 + pick(r, 4000));
    } else if (roll < 53) {
      e = make(t, EventKind::kTableExchange, 0, 0, 0, 200);
    } else if (roll < 54) {
      e = make(t, EventKind::kDrivePower, 0, 0, 0, 50 + pick(r, 2000));
    } else if (roll < 62) {
      // One to three M codes from the panel's MDI, one after the other.
      e = make(t, EventKind::kMdi);
      for (int n = 1 + pick(r, 3); n > 0; --n) e.program.push_back(side_mcode(r, 0.3));
    } else if (roll < 72) {
      const LayerSlot& s = kLayerSlots[pick(r, sizeof kLayerSlots / sizeof kLayerSlots[0])];
      // The layer record gets values outside the panel's range too, since both calls use the
      // default odd share of 0.4.
      const double v = s.integer ? integer_word(r, int(s.lo), int(s.hi)) : word(r, s.lo, s.hi);
      e = make(t, EventKind::kLayerSlot, 1 + pick(r, 3), s.slot, v);
    } else {
      const long d = 20 + pick(r, 8000);
      switch (pick(r, 9)) {
        case 0: e = make(t, EventKind::kDriveFault, pick(r, 5), pick(r, 2), 0, d); break;
        case 1: e = make(t, EventKind::kSlaveDown, pick(r, 3), 0, 0, d); break;
        case 2: e = make(t, EventKind::kSensorFrozen, 0, 0, 0, d); break;
        case 3: e = make(t, EventKind::kSensorLost, 0, 0, 0, d); break;
        case 4: e = make(t, EventKind::kGasMissing, pick(r, 3), 0, 0, d); break;
        case 5: e = make(t, EventKind::kLimitSwitch, chance(r, 0.5) ? 1 : -1, 0, 0, d); break;
        case 6: e = make(t, EventKind::kSourceSilent, 0, 0, 0, d); break;
        // Takes both 7 and 8 of the nine picks, so a drifting sheet is twice as likely as each
        // other fault.
        default: e = make(t, EventKind::kSheetDrift, 0, 0, uniform(r, -3.0, 3.0), d); break;
      }
    }
    out.push_back(e);
    // A pause soon after a job or MDI codes start (in their first piercing, follow-in or cut), then a
    // program stop or reset while the pause parks.
    if ((e.kind == EventKind::kCycleStart || e.kind == EventKind::kMdi) && chance(follow_up, 0.25)) {
      // The pause comes 50 to 1500 ms after the start, and the stop 20 to 1519 ms after the pause;
      // a = 0 ends in a program stop, a = 1 in a reset.
      out.push_back(make(t + 50 + pick(follow_up, 1451), EventKind::kPauseThenStop, pick(follow_up, 2), 0, 0,
                         20 + pick(follow_up, 1500)));
    }
    // Mostly a few seconds between events; now and then a long quiet stretch, so that a wait without
    // an end outlasts its bound.
    const double gap = chance(r, 0.01) ? uniform(r, 125000, 200000) : -std::log(1.0 - uniform(r, 0.0, 0.999)) * 3000.0;
    // The fixed part keeps successive draws of this loop at least 20 ms apart, and 700 ms after a
    // stop.
    t += static_cast<long>(gap) + (IsStop(e) ? 700 : 20);
  }
  // A follow-up pause can lie after events drawn later, and RunEvents walks the list in time
  // order. The stable sort keeps events of the same millisecond in the order they were added.
  std::stable_sort(out.begin(), out.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
  return out;
}

bool IsStop(const Event& e) {
  return e.kind == EventKind::kProgramStop || e.kind == EventKind::kReset || e.kind == EventKind::kEmergencyStop;
}

// Relies on the order of the enum: kDriveFault must stay the first fault, and a new operator
// action has to be declared before it.
bool IsFault(const Event& e) { return e.kind >= EventKind::kDriveFault; }

// Starts the event's effect. Held inputs and faults stay set until EndEvent clears them, so a kind
// that is given a duration needs a matching case there. Faults and immediate stops are not
// reported as operator events; a pause then stop is, and its stop is reported when it ends.
void ApplyEvent(const Event& e, Machine& m, Observer& o) {
  if (!IsFault(e) && !IsStop(e)) o.operator_event();
  // Indexed by the event's a, so the order must match the drive numbers given at kDriveFault, here
  // and in EndEvent.
  Drive* drives[5] = {&m.z_drive, &m.focus_drive, &m.x_drive, &m.y_drive, &m.y1_drive};
  switch (e.kind) {
    case EventKind::kCycleStart:
      // The event's program is loaded only from idle. In any other state it is ignored, and the
      // start acts on what the controller already holds, such as a paused job.
      if (m.tc.state() == TaskController::State::kIdle) m.tc.load(e.program);
      m.tc.cycle_start();
      GSET(G_BPLCSTART, 1);
      break;
    case EventKind::kPause:
      m.tc.pause();
      GSET(G_BPLCPAUSE, 1);
      break;
    case EventKind::kProgramStop:
      // The observer is called before the abort, so it is handed the machine as it was when the
      // stop arrived. The other stops keep the same order.
      o.stop_event(m, "program stop");
      m.tc.abort();
      GSET(G_BPLCSTOPCMDHMI, 1);
      break;
    case EventKind::kReset:
      o.stop_event(m, "reset");
      m.tc.abort();
      GSET(G_BPLCRESET, 1);
      break;
    case EventKind::kEmergencyStop:
      o.stop_event(m, "emergency stop");
      m.tc.abort();
      m.op.estop_pressed = true;
      break;
    case EventKind::kMode:
      GSET(G_DCURMODE, static_cast<double>(e.a));
      break;
    case EventKind::kClearAlarms:
      GSET(G_BCLEARALARMHMI, 1);
      break;
    case EventKind::kHardwareReset:
      GSET(G_BPLCHARDWARERESET, 1);
      break;
    case EventKind::kAxisReset:
      GSET(G_BPLCNCAXISRESET, 1);
      break;
    case EventKind::kZJog:
      (e.a > 0 ? m.op.z_jog_up : m.op.z_jog_down) = true;
      break;
    case EventKind::kFocusJog:
      (e.a > 0 ? m.op.focus_jog_up : m.op.focus_jog_down) = true;
      break;
    case EventKind::kTableButton:
      (e.a > 0 ? m.op.table_forward : m.op.table_backward) = true;
      break;
    case EventKind::kTableExchange:
      GSET(G_BSWITCHONEKEYCHANGECMD, 1);
      break;
    case EventKind::kDrivePower:
      GSET(G_BALLAXISPOWER, 0);
      break;
    case EventKind::kMdi:
      // Unlike a cycle start, MDI codes have no effect at all unless the controller is idle, so
      // they can't resume a paused job.
      if (m.tc.state() == TaskController::State::kIdle) {
        m.tc.load(e.program);
        m.tc.cycle_start();
      }
      break;
    case EventKind::kLayerSlot:
      m.write_layer_slot(e.a, e.b, e.x);
      // Follows the write, as the panel's reload does, so that the reload finds the new value in
      // the slot.
      m.reload_layers();
      break;
    case EventKind::kPauseThenStop:
      // Only the pause happens here; EndEvent sends the stop or reset after the event's duration.
      m.tc.pause();
      GSET(G_BPLCPAUSE, 1);
      break;
    case EventKind::kDriveFault:
      (e.b == 0 ? drives[e.a]->fault : drives[e.a]->quick_stop) = true;
      break;
    case EventKind::kSlaveDown:
      m.faults.slave_down[e.a] = true;
      break;
    case EventKind::kSensorFrozen:
      m.sheet.frozen = true;
      break;
    case EventKind::kSensorLost:
      m.sheet.lost = true;
      break;
    case EventKind::kGasMissing:
      m.supply[e.a].missing = true;
      break;
    case EventKind::kLimitSwitch:
      (e.a > 0 ? m.faults.z_limit_pos : m.faults.z_limit_neg) = true;
      break;
    case EventKind::kSourceSilent:
      m.source.silent = true;
      break;
    case EventKind::kSheetDrift:
      // Event x is in mm/s and the sheet moves per millisecond: 3.0 becomes 0.003.
      m.sheet.drift_per_ms = e.x / 1000.0;
      break;
  }
}

// Undoes what ApplyEvent set, or sends the delayed stop. Nothing counts overlapping events of one
// kind: the first end clears the state even if a later event set it again. Kinds without an end
// fall to the default and do nothing.
void EndEvent(const Event& e, Machine& m, Observer& o) {
  Drive* drives[5] = {&m.z_drive, &m.focus_drive, &m.x_drive, &m.y_drive, &m.y1_drive};
  switch (e.kind) {
    case EventKind::kPauseThenStop:
      o.stop_event(m, e.a == 0 ? "program stop" : "reset");
      m.tc.abort();
      if (e.a == 0) {
        GSET(G_BPLCSTOPCMDHMI, 1);
      } else {
        GSET(G_BPLCRESET, 1);
      }
      break;
    case EventKind::kEmergencyStop:
      m.op.estop_pressed = false;
      // The acknowledgement comes after the button is released, in the same step and thus before
      // the next machine cycle.
      GSET(G_BHMIGETEMERGENCYSTOP, 1);
      break;
    case EventKind::kZJog:
      // Clears both directions, so the end needn't look at a; the focus jog, table buttons and
      // limit switches do likewise.
      m.op.z_jog_up = m.op.z_jog_down = false;
      break;
    case EventKind::kFocusJog:
      m.op.focus_jog_up = m.op.focus_jog_down = false;
      break;
    case EventKind::kTableButton:
      m.op.table_forward = m.op.table_backward = false;
      break;
    case EventKind::kTableExchange:
      GSET(G_BSWITCHONEKEYCHANGECMD, 0);
      break;
    case EventKind::kDrivePower:
      GSET(G_BALLAXISPOWER, 1);
      break;
    case EventKind::kDriveFault:
      drives[e.a]->fault = drives[e.a]->quick_stop = false;
      break;
    case EventKind::kSlaveDown:
      m.faults.slave_down[e.a] = false;
      break;
    case EventKind::kSensorFrozen:
      m.sheet.frozen = false;
      break;
    case EventKind::kSensorLost:
      m.sheet.lost = false;
      break;
    case EventKind::kGasMissing:
      m.supply[e.a].missing = false;
      break;
    case EventKind::kLimitSwitch:
      m.faults.z_limit_pos = m.faults.z_limit_neg = false;
      break;
    case EventKind::kSourceSilent:
      m.source.silent = false;
      break;
    case EventKind::kSheetDrift:
      m.sheet.drift_per_ms = 0.0;
      break;
    default:
      break;
  }
}
