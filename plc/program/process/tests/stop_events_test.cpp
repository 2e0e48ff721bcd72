// Every stop event over the states of both sequencers, their piercing, lead-in and slag removal,
// with the real laser and gas blocks and the emergency-stop block beside the cutting container: one
// table of moments, one test per event. After a few scans nothing the event ends is left on (laser
// request and gate, the gas as the event wants it), no Z request is pending, no sequence waits for
// something that never comes, and nothing comes back on the next cycle start unless a pause parked it.
#include <cmath>
#include <functional>
#include <limits>

#include "sequencer_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FreshProcess : SequencerFixture {
  FreshProcess() { with_process_blocks(); }
  void TestBody() override {}

  bool laser_off() { return !GGET(G_BLASERCUTTINGENABLE) && !GGET(G_BOLASERENABLE) && GGET(G_NOUPWMDUTY) == 0u; }
  bool gas_closed() {
    return !GGET(G_BGAS_ENABLE) && !GGET(G_BOMASTERVALVE) && !GGET(G_BOAIRVALVE) && !GGET(G_BOOXYGENVALVE) &&
           !GGET(G_BONIRTOGENVALVE);
  }
  bool z_request_pending() {
    return GGET(G_BZRELEXECUTE) || GGET(G_BZABSEXECUTE) || GGET(G_BZFOLLOWEXECUTE) || GGET(G_BZFOLLOWSMOOTHEXECUTE) ||
           GGET(G_BZLEAPFORGENABLE) || GGET(G_BZLIFTINGEXECUTE);
  }
  bool both_idle() {
    return follow().NLAYERSTARTSTATE.value == 0 && follow().NLAYERENDSTATE.value == 0 &&
           coord().NLAYERSTARTSTATE.value == 0 && coord().NLAYERENDSTATE.value == 0;
  }
  // Scans until `done`; FALSE after `limit` scans.
  bool until(const std::function<bool()>& done, int limit = 5000) {
    for (int i = 0; i < limit; ++i) {
      scan();
      if (done()) return true;
    }
    return false;
  }
};

// A moment of the process: a layer set up and driven there. `z_wait` marks a moment at which the
// sequence waits for a Z reply (the responder then never answers that request).
struct Moment {
  const char* name;
  bool coordinate;
  std::function<bool(FreshProcess&)> drive;
};

void coordinate(FreshProcess& f) {
  f.cut().FCUTTINGTYPE = 1.0;
  GSET(G_FZAXISPOSFBDOWN, -20.0);
}
void levels(FreshProcess& f, DINT type, DINT retention) {
  ST_MULTIL_PERFORM_CUTTINGH& l = f.level(1);
  l.BPIERENABLE = 1;
  l.PIERCING_TYPE = type;
  l.PIERCING_HEIGHT = 2.0;
  l.PIERCING_GAS = 1;
  l.PIERCING_POWER = 2000;
  l.PIERCING_DUTY = 50.0;
  l.PIERCING_TIME = 5;
  l.PIERCING_RETENTION_TIME = retention;
}
void non_inductive(FreshProcess& f) {
  ST_DIRECT_CUTTINGH& c = f.cut();
  c.BNOINDUCTIVEPIERENABLE = 1;
  c.FPUNCTUREHEIGH = 5.0;
  c.FPUNCTURETIME = 2000;
  c.FPUNCTUREFOCUS = -1.5;
  c.FPUNCTUREPOWER = 900;
  c.FPUNCTUREFREQUENCY = 800;
  c.FPUNCTUREDUTY = 30.0;
}
bool laser_on() { return GGET(G_BLASERCUTTINGENABLE) != 0; }
bool start_at(FreshProcess& f, INT s, bool laser = false) {
  f.m104();
  return f.until([&] { return f.start_state() == s && (!laser || laser_on()); });
}
bool end_at(FreshProcess& f, INT e, LREAL p = 5.0) {
  if (!start_at(f, 500)) return false;
  f.m105(p);
  return f.until([&] { return f.end_state() == e; });
}

// The moments of the tables: both sequencers waiting, cutting, piercing with the laser on, the
// smooth and relative ramps, lead-in and slag removal, the layer end with its lifts and leapfrog.
const Moment kMoments[] = {
    {"follow, gas settling (423)", false, [](FreshProcess& f) { return start_at(f, 423); }},
    {"follow, cutting (500)", false, [](FreshProcess& f) { return start_at(f, 500, true); }},
    {"follow, piercing dwell, laser on (124)", false,
     [](FreshProcess& f) {
       levels(f, 0, 5000);
       return start_at(f, 124, true);
     }},
    {"follow, piercing height change, laser on", false,
     [](FreshProcess& f) {
       levels(f, 1, 5);
       f.z.smooth_scans = Responder::kNever;
       f.m104();
       if (!f.until([] { return GGET(G_NHPOWERSTATE) == 120 && laser_on(); })) return false;
       f.scans(2);  // the smooth follow-in taken
       return laser_on();
     }},
    {"follow, smooth piercing, laser on (210)", false,
     [](FreshProcess& f) {
       non_inductive(f);
       f.z.smooth_scans = Responder::kNever;
       return start_at(f, 210, true);
     }},
    {"follow, lead-in (403)", false,
     [](FreshProcess& f) {
       ST_DIRECT_CUTTINGH& c = f.cut();
       c.BLEADPROCESSENABLE = 1;
       c.FLEAD_HEIGHT = 1.0;
       c.NLEADCUTTING_DUTY = 40.0;
       c.FLEADCUTTING_FREQUENCY = 2000;
       c.FLEADCUTTING_SPEED = 3.0;
       GSET(G_BOPENLEADM146, 1);
       GSET(G_FLEADDIS, 5.0);
       return start_at(f, 403, true);
     }},
    {"follow, slag removal (134)", false,
     [](FreshProcess& f) {
       ST_HPSLAG& s = f.layer().SLAG;
       s.BPIERCINGSLAGENABLE = 1;
       s.FSLAGHEIGHT = 2.0;
       s.NSLAGGAS = 1;
       s.NSLAGPOWER = 800;
       s.NSLAGDUTY = 40.0;
       GSET(G_NOPENSLAGM148, 1);
       return start_at(f, 134, true);
     }},
    {"follow, fixed-height move (419)", false,
     [](FreshProcess& f) {
       f.cut().FCUTTING_HEIGHT = 3.0;
       GSET(G_DZFOLLOWMAXHEIGHT, 2.0);
       f.z.rel_scans = Responder::kNever;
       return start_at(f, 419);
     }},
    {"follow end, stop-light time (100)", false,
     [](FreshProcess& f) {
       GSET(G_NLAYERENDSTOPLIGHT_TIME, 200);
       return end_at(f, 100);
     }},
    {"follow end, short lift (305)", false,
     [](FreshProcess& f) {
       f.z.rel_scans = Responder::kNever;
       return end_at(f, 305);
     }},
    {"follow end, leapfrog (420)", false,
     [](FreshProcess& f) {
       GSET(G_BFROGLEAPENABLE, 1);
       f.leap_scans = 1000000;
       return end_at(f, 420);
     }},
    {"follow end, resting with the gas on (601)", false,
     [](FreshProcess& f) {
       GSET(G_BNOUPLIFTSHORTDTGENABLE, 1);
       GSET(G_DNOUPLIFTSHORTDTG, 10.0);
       return end_at(f, 601);
     }},
    {"coordinate, cutting (500)", true,
     [](FreshProcess& f) {
       coordinate(f);
       return start_at(f, 500, true);
     }},
    {"coordinate, relative ramp, laser on (212)", true,
     [](FreshProcess& f) {
       coordinate(f);
       non_inductive(f);
       f.z.rel_scans = Responder::kNever;
       return start_at(f, 212, true);
     }},
    {"coordinate, piercing dwell, laser on (124)", true,
     [](FreshProcess& f) {
       coordinate(f);
       levels(f, 0, 5000);
       return start_at(f, 124, true);
     }},
    {"coordinate end, lift (305)", true,
     [](FreshProcess& f) {
       coordinate(f);
       f.z.rel_scans = Responder::kNever;
       return end_at(f, 305);
     }},
};

// What an ended process must show: both sequences idle, laser and gas off, no Z request, Z out of
// following, the part program released or held; and the next cycle start brings nothing back.
void expect_ended(FreshProcess& f, bool held) {
  EXPECT_TRUE(f.both_idle()) << f.start_state() << " " << f.end_state();
  EXPECT_TRUE(f.laser_off());
  EXPECT_EQ(GGET(G_NOULASERPOWERVALUE), 0);
  EXPECT_TRUE(f.gas_closed());
  EXPECT_FALSE(f.z_request_pending());
  EXPECT_FALSE(f.following) << "Z left following";
  EXPECT_EQ(GGET(G_BOCNCMOVEDISABLE) != 0, held);
  const size_t z_before = f.z.log.size();
  f.out.log.clear();
  f.cycle_start();
  f.scans(500);
  EXPECT_TRUE(f.both_idle());
  EXPECT_TRUE(f.laser_off());
  EXPECT_TRUE(f.gas_closed());
  EXPECT_EQ(f.z.log.size(), z_before) << "nothing moves on the next start";
  for (const std::string& e : f.out.log) EXPECT_TRUE(e == "hold" || e == "release") << e;
}

// What a parked process must show: the laser off, the gas off after its close delay, no Z request
// left once the head is lifted, each active sequence waiting for the cycle start (after its lift, or
// before it where an emergency stop held the lift back), the part program held.
void expect_parked(FreshProcess& f) {
  EXPECT_TRUE(f.laser_off());
  EXPECT_TRUE(f.gas_closed());
  EXPECT_FALSE(f.z_request_pending());
  const INT s = f.start_state(), e = f.end_state();
  EXPECT_TRUE(s == 0 || s == 615 || s == 620) << s;
  EXPECT_TRUE(e == 0 || e == 715 || e == 720) << e;
  if (s != 0 || e != 0) {
    EXPECT_TRUE(GGET(G_BOCNCMOVEDISABLE));
  }
}

template <class Event>
void for_each_moment(Event event) {
  for (const Moment& m : kMoments) {
    SCOPED_TRACE(m.name);
    FreshProcess f;
    ASSERT_TRUE(m.drive(f)) << "start " << f.start_state() << " end " << f.end_state();
    event(f);
  }
}

TEST(StopEvents, ProgramStopEndsTheProcessAsAResetDoes) {
  for_each_moment([](FreshProcess& f) {
    f.program_stop();
    EXPECT_TRUE(f.laser_off()) << "the gate closes in the scan of the stop";
    f.scans(20);
    expect_ended(f, false);
  });
}

TEST(StopEvents, ResetEndsTheProcess) {
  for_each_moment([](FreshProcess& f) {
    f.reset();
    f.scans(20);
    expect_ended(f, false);
  });
}

TEST(StopEvents, PauseParksThePathThenTheLaser) {
  for_each_moment([](FreshProcess& f) {
    GSET(G_FIXYCURRENTSPEEDFILTER, 0.0);
    f.pause();
    EXPECT_FALSE(f.z_request_pending() && GGET(G_BZFOLLOWEXECUTE)) << "no follow-in of the scan left standing";
    f.scans(300);
    expect_parked(f);
  });
}

// Modes 2.0 and 4.0: the emergency stop pauses, for as long as it stands (a cycle start under it
// resumes nothing). Modes 1.0 and 3.0: it ends the process and keeps the part program held.
TEST(StopEvents, EmergencyStopInEveryMode) {
  for (LREAL mode : {1.0, 2.0, 3.0, 4.0}) {
    SCOPED_TRACE(mode);
    const bool pauses = mode == 2.0 || mode == 4.0;
    for_each_moment([&](FreshProcess& f) {
      GSET(G_DCURMODE, mode);
      GSET(G_FIXYCURRENTSPEEDFILTER, 0.0);
      GSET(G_BCONTROLPANELEMERGENCYSTOP, 1);
      for (int i = 0; i < 300; ++i) {
        f.scan();
        ASSERT_TRUE(f.laser_off()) << "scan " << i;
        if (i == 100) f.cycle_start();
      }
      if (pauses) {
        expect_parked(f);
      } else {
        EXPECT_TRUE(f.both_idle());
        EXPECT_TRUE(GGET(G_BOCNCMOVEDISABLE)) << "no path runs without its process";
      }
      GSET(G_BCONTROLPANELEMERGENCYSTOP, 0);
      f.scans(20);
      if (pauses) {
        expect_parked(f);
      } else {
        expect_ended(f, true);
      }
    });
  }
}

// The emergency stop of modes 2.0 and 4.0 pauses with the drives off: the pause's lift is not
// requested while it stands, nor once it is gone; the operator's next cycle start lifts the head
// and resumes. Also when the stop comes while the paused sequence lifts (a pause first, the lift
// never answered).
TEST(StopEvents, EmergencyStopHoldsThePauseLiftUntilTheNextStart) {
  for (bool lifting : {false, true}) {
    SCOPED_TRACE(lifting ? "while the pause lifts" : "from the moment");
    for_each_moment([&](FreshProcess& f) {
      GSET(G_DCURMODE, 2.0);
      GSET(G_FIXYCURRENTSPEEDFILTER, 0.0);
      if (lifting) {
        f.lift_scans = 1000000;  // the lift stays under way
        f.pause();
        if (!f.until([&] { return f.logged("lift"); }, 300)) return;  // this moment parks without a lift
      }
      const size_t before = f.z.log.size();
      GSET(G_BCONTROLPANELEMERGENCYSTOP, 1);
      f.scans(300);
      GSET(G_BCONTROLPANELEMERGENCYSTOP, 0);
      f.scans(300);
      expect_parked(f);
      for (size_t i = before; i < f.z.log.size(); ++i) EXPECT_NE(f.z.log[i], "lift") << "Z lifted without a start";
      if (lifting || (f.start_state() == 0 && f.end_state() == 0)) return;
      f.cycle_start();
      EXPECT_TRUE(f.until([&] {
        const INT s = f.start_state(), e = f.end_state();
        return !(s >= 600 && s <= 620) && !(e >= 700 && e <= 720);
      })) << "resumed: start " << f.start_state() << ", end " << f.end_state();
      EXPECT_TRUE(f.logged("lift") || f.z.z >= GGET(G_FLIFTCOORD)) << "the start lifted the head first";
    });
  }
}

// A stop event in the very scan in which a sequence writes a Z request (the follow-in of 420, the
// smooth follow-in of 206, the leapfrog of the end's 410): the Z container runs before the cutting
// container, so the request is withdrawn in that scan and the Z axis never takes it.
TEST(StopEvents, AZRequestOfTheStopScanIsNeverTaken) {
  const struct {
    const char* name;
    std::function<bool(FreshProcess&)> drive;
    const char* request;
  } moments[] = {
      {"follow-in (420)", [](FreshProcess& f) { return start_at(f, 420); }, "follow"},
      {"smooth follow-in (206)",
       [](FreshProcess& f) {
         non_inductive(f);
         f.z.focus_scans = 0;
         return start_at(f, 206);
       },
       "smooth"},
      {"leapfrog (410)",
       [](FreshProcess& f) {
         GSET(G_BFROGLEAPENABLE, 1);
         return end_at(f, 410);
       },
       "leap"},
  };
  const struct {
    const char* name;
    void (FreshProcess::*event)();
  } events[] = {{"pause", &FreshProcess::pause}, {"reset", &FreshProcess::reset},
                {"program stop", &FreshProcess::program_stop}};
  for (const auto& m : moments) {
    for (const auto& e : events) {
      SCOPED_TRACE(m.name);
      SCOPED_TRACE(e.name);
      FreshProcess f;
      ASSERT_TRUE(m.drive(f));
      const size_t before = f.z.log.size();
      (f.*e.event)();
      EXPECT_FALSE(f.z_request_pending() && !GGET(G_BZLIFTINGEXECUTE));
      f.scans(50);
      for (size_t i = before; i < f.z.log.size(); ++i) {
        EXPECT_NE(f.z.log[i].compare(0, std::string(m.request).size(), m.request), 0) << f.z.log[i];
      }
    }
  }
}

// A Z request with a value that is not a number is refused by the Z blocks without an answer. Made
// with the laser on, or waited for, it ends the sequences with alarm 1113, laser and gas off and the
// part program held until the reset.
TEST(StopEvents, RefusedZMoveEndsTheSequences) {
  const struct {
    const char* name;
    std::function<bool(FreshProcess&)> drive;
  } cases[] = {
      {"coordinate ramp after the laser came on",
       [](FreshProcess& f) {
         coordinate(f);
         non_inductive(f);
         if (!start_at(f, 204)) return false;
         f.cut().FCUTTING_HEIGHT = kNaN;
         return true;
       }},
      {"follow piercing, height change with the laser on",
       [](FreshProcess& f) {
         levels(f, 1, 50);
         f.m104();
         if (!f.until([] { return GGET(G_NHPOWERSTATE) == 85 && laser_on(); })) return false;
         f.cut().FCUTTING_HEIGHT = kNaN;
         return true;
       }},
      {"coordinate, to the cutting height above a plate that is not a number",
       [](FreshProcess& f) {
         coordinate(f);
         if (!start_at(f, 410)) return false;
         GSET(G_FZAXISPOSFBDOWN, kNaN);
         return true;
       }},
      {"follow end, leapfrog down to a piercing height that is not a number",
       [](FreshProcess& f) {
         levels(f, 0, 5);
         GSET(G_BFROGLEAPENABLE, 1);
         if (!start_at(f, 500)) return false;
         f.level(1).PIERCING_HEIGHT = kNaN;
         f.m105(5.0);
         return true;
       }},
      {"follow end, full lift to a lift coordinate that is not a number",
       [](FreshProcess& f) {
         if (!start_at(f, 500)) return false;
         GSET(G_FLIFTCOORD, kNaN);
         f.m105(-1.0);
         return true;
       }},
      {"follow, cutting focus that is not a number",
       [](FreshProcess& f) {
         if (!start_at(f, 11)) return false;
         f.cut().FCUTTING_FOCUS = kNaN;
         return true;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshProcess f;
    ASSERT_TRUE(c.drive(f));
    f.scans(3000);
    EXPECT_TRUE(GGET(G_BCUTHEIGHTALARM));
    expect_ended(f, true);
  }
}

// A Z axis that stops in error (or is disabled) while a sequence waits for its reply: the wait ends,
// the laser goes off with alarm 1113, the part program stays held until the reset.
TEST(StopEvents, FailedZMoveEndsTheSequences) {
  for (const Moment& m : kMoments) {
    SCOPED_TRACE(m.name);
    FreshProcess f;
    ASSERT_TRUE(m.drive(f));
    const INT s = f.start_state(), e = f.end_state();
    const bool waits = !(s == 0 || s == 500) || !(e == 0 || e == 601);
    f.following = false;
    f.idle_axis_state = zaxis_state::kErrorStop;
    f.scans(20);
    if (waits) {
      EXPECT_TRUE(GGET(G_BCUTHEIGHTALARM));
      expect_ended(f, true);
    } else {
      EXPECT_FALSE(GGET(G_BCUTHEIGHTALARM)) << "cutting and the rest state wait for nothing";
    }
  }
}

// A start whose layer cannot be run is refused before anything is switched on, with alarm 1113 and
// the part program held.
TEST(StopEvents, LayerThatCannotBeRunIsRefusedBeforeAnythingIsOn) {
  const struct {
    const char* name;
    std::function<void(FreshProcess&)> spoil;
  } cases[] = {
      {"cutting height NaN", [](FreshProcess& f) { f.cut().FCUTTING_HEIGHT = kNaN; }},
      {"cutting gas type 7", [](FreshProcess& f) { f.cut().NCUTTING_GAS = 7; }},
      {"cutting gas pressure -3", [](FreshProcess& f) { f.cut().FCUTTING_GAS_PRESSURE = -3.0; }},
      {"cutting focus NaN", [](FreshProcess& f) { f.cut().FCUTTING_FOCUS = kNaN; }},
      {"pre-cut delay negative", [](FreshProcess& f) { f.cut().NCUTTING_PRECUTDELAY = -5; }},
      {"piercing height NaN",
       [](FreshProcess& f) {
         levels(f, 0, 5);
         f.level(1).PIERCING_HEIGHT = kNaN;
       }},
      {"piercing gas pressure NaN",
       [](FreshProcess& f) {
         levels(f, 0, 5);
         f.level(1).PIERCING_GAS_PRESSURE = kNaN;
       }},
      {"puncture height NaN",
       [](FreshProcess& f) {
         non_inductive(f);
         f.cut().FPUNCTUREHEIGH = kNaN;
       }},
  };
  for (bool coord : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(coord ? "coordinate" : "follow");
      FreshProcess f;
      if (coord) coordinate(f);
      c.spoil(f);
      f.m104();
      f.scans(200);
      EXPECT_TRUE(GGET(G_BCUTHEIGHTALARM));
      EXPECT_TRUE(f.z.log.empty()) << ::testing::PrintToString(f.z.log);
      EXPECT_EQ(f.out.log, std::vector<std::string>{"hold"});
      expect_ended(f, true);
    }
  }
}

}  // namespace
