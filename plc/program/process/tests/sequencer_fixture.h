// The cutting container on a heap segment in its start state, scanned against the scripted Z axis
// and focus of the technique tests, with what the layer sequencers need besides: the Z axis state
// (9 while following, 2 standing), SETPOS and ACTPOS, the lift to G_FLIFTCOORD and the leapfrog.
//
// Each scan is: Z and focus, FB_CUTTINGLISTEN, the output trace, the clock + 1 ms. The state traces
// hold every start and end state worked on, in order (a state that hands over in the scan it is
// entered shows through its _BAK copy), so a test can compare a whole road.
//
// with_process_blocks() adds the real blocks around the cutting container in the programs' order:
// the emergency-stop block of task 2 before each scan, the laser (step 2.4) and gas (step 2.5)
// containers at their places in the segment between Z and the cutting container, and the end of the
// main scan that clears the served one-scan commands; the panel's laser switch on, a 3000 W source.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "plc/program/FB_EMERGENCYSTOP.h"
#include "plc/program/gas/gas_blocks.h"
#include "plc/program/process/cutting_listen.h"
#include "plc/program/process/laser.h"
#include "plc/program/technique/tests/technique_fixture.h"

struct SequencerFixture : TechniqueFixture {
  std::unique_ptr<FB_CUTTINGLISTEN> cl;
  std::vector<INT> starts, ends;
  bool following = false;
  DINT idle_axis_state = 2;  // AXISSTATE when not following (2 stand still)
  int lift_scans = 3, leap_scans = 3;

  SequencerFixture() {
    GSET(G_NTOOLNUM, 1);
    GSET(G_NTOOLNUMPREVM101, 1);  // M101 P1 ran
    GSET(G_DZPOSSOFTLIMIT, 100.0);
    GSET(G_DZFOLLOWMAXHEIGHT, 10.0);
    GSET(G_NOPENGASDELAYTIME, 100);
    GSET(G_NCLOSEGASDELAYTIME, 50);
    GSET(G_NFIRSTGASDELAYTIME, 200);
    GSET(G_NCHANGEGASDELAYTIME, 30);
    GSET(G_FLIFTCOORD, 50.0);
    GSET(G_DUPLIFTHEIGHT, 5.0);
    GSET(G_NFAXISCONTROLTYPE, 3);
    ST_DIRECT_CUTTINGH& c = cut();
    c.FCUTTING_HEIGHT = 1.0;
    c.FCUTTING_SPEED = 6.0;
    c.NCUTTING_GAS = 1;
    c.FCUTTING_GAS_PRESSURE = 0.6;
    c.NCUTTING_POWER = 1500;
    c.NCUTTING_FREQUENCY = 5000;
    c.NCUTTING_DUTY = 60.0;
    c.FCUTTING_FOCUS = 0.5;
    c.NCUTTING_PRECUTDELAY = 20;
    // Every piercing level and the slag removal with a gas the valves can give, so that a test
    // enabling one runs it (a start refuses a layer whose gas cannot reach the head).
    for (int n = 1; n <= 6; ++n) level(n).PIERCING_GAS_PRESSURE = 1.0;
    layer().SLAG.FSLAGGASPRESSUER = 1.0;
    cl = make(FB_CUTTINGLISTEN_init__);
    starts.push_back(0);
    ends.push_back(0);
  }

  std::unique_ptr<FB_EMERGENCYSTOP> estop;
  FB_LASERLISTEN* laser = nullptr;
  FB_GASLISTEN* gas = nullptr;
  void with_process_blocks() {
    GSET(G_BLASERPOWERONHMI, 1);
    GSET(G_NMAXPOWER, 3000);
    GSET(G_NMAXVOLTAGE, 10.0);
    GSET(G_DOXYGEN_MAXVALUE, 12.0);
    estop = make(FB_EMERGENCYSTOP_init__);
    laser = reinterpret_cast<FB_LASERLISTEN*>(seg.bytes() + PLC_LASER_PLACES::LASERLISTEN);
    FB_LASERLISTEN_init__(laser, 0);
    gas = reinterpret_cast<FB_GASLISTEN*>(seg.bytes() + PLC_GAS_PLACES::GASLISTEN);
    FB_GASLISTEN_init__(gas, 0);
  }

  FB_PROCESSFOLLWOCUTHIGHTPOWER& follow() { return cl->FBPROCESSFOLLOWCUTHIGHTPOWER; }
  FB_PROCESSCOORDCUTHIGHTPOWER& coord() { return cl->FBPROCESSCOORDCUTHIGHTPOWER; }
  bool coordinate() const { return GGET(G_FCUTTINGTYPE) == 1.0; }
  INT start_state() { return coordinate() ? coord().NLAYERSTARTSTATE.value : follow().NLAYERSTARTSTATE.value; }
  INT end_state() { return coordinate() ? coord().NLAYERENDSTATE.value : follow().NLAYERENDSTATE.value; }
  AXIS_REF& axis() { return *reinterpret_cast<AXIS_REF*>(__GET_GLOBAL_AXIS_Z()); }
  CNC_MCONTROL& m() { return *reinterpret_cast<CNC_MCONTROL*>(__GET_GLOBAL_M()); }

  void scan() {
    if (estop) FB_EMERGENCYSTOP_body__(estop.get());
    const size_t logged_before = z.log.size();
    z.step();
    // The smooth follow-in reaches the piercing height in the scan it takes the request.
    for (size_t i = logged_before; i < z.log.size(); ++i) {
      if (z.log[i].compare(0, 6, "smooth") == 0) {
        GSET(G_BZFOLLOWSMOOTHPIERCESTART, 1);
        following = true;
      }
    }
    axis_step();
    if (laser) FB_LASERLISTEN_body__(laser);
    if (gas) FB_GASLISTEN_body__(gas);
    FB_CUTTINGLISTEN_body__(cl.get());
    out.step();
    trace();
    if (estop) {
      for (BOOL* served : {__GET_GLOBAL_G_BPLCPAUSEBUFFER(), __GET_GLOBAL_G_BPLCRESETBUFFER(),
                           __GET_GLOBAL_G_BPLCSTOPBUFFER(), __GET_GLOBAL_G_BPLCSTARTBUFFER()}) {
        global_put(served, BOOL{0});
      }
    }
    clock.tick();
  }
  void scans(int n) {
    for (int i = 0; i < n; ++i) scan();
  }
  // Scans until the start (or end) state is `wanted`; FALSE after `limit` scans.
  bool until_start(INT wanted, int limit = 5000) {
    for (int i = 0; i < limit; ++i) {
      scan();
      if (start_state() == wanted) return true;
    }
    return false;
  }
  bool until_end(INT wanted, int limit = 5000) {
    for (int i = 0; i < limit; ++i) {
      scan();
      if (end_state() == wanted) return true;
    }
    return false;
  }
  // One-scan command flags as the main program latches them.
  void command(BOOL* flag) {
    global_put(flag, 1);
    scan();
    global_put(flag, 0);
  }
  void pause() { command(__GET_GLOBAL_G_BPLCPAUSEBUFFER()); }
  void cycle_start() { command(__GET_GLOBAL_G_BPLCSTARTBUFFER()); }
  void reset() { command(__GET_GLOBAL_G_BPLCRESETBUFFER()); }
  void program_stop() { command(__GET_GLOBAL_G_BPLCSTOPBUFFER()); }
  void m104() { GSET(G_BLAYERSTARTM, 1); }
  void m105(LREAL p) {
    GSET(G_BLAYERENDM, 1);
    GSET(G_DNESTINGDISTANCETOGO, p);
  }
  // The Z axis already following from an earlier cut.
  void already_following() {
    following = true;
    GSET(G_BZFOLLOWDONE, 1);
  }
  // From the trace: the states from the first occurrence of `from` on.
  static std::vector<INT> from(const std::vector<INT>& t, INT first) {
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i] == first) return std::vector<INT>(t.begin() + static_cast<long>(i), t.end());
    }
    return {};
  }
  bool logged(const std::string& what) const {
    for (const std::string& e : z.log) {
      if (e == what) return true;
    }
    return false;
  }
  bool logged_prefix(const std::string& what) const {
    for (const std::string& e : z.log) {
      if (e.compare(0, what.size(), what) == 0) return true;
    }
    return false;
  }

 private:
  int lift_left_ = -1, leap_age_ = -1;
  bool done_prev_ = false, out_prev_ = false, leap_prev_ = false;
  INT start_bak_prev_ = 0, end_bak_prev_ = 0;

  void axis_step() {
    const bool done = GGET(G_BZFOLLOWDONE), out = GGET(G_BZFOLLOWOUTDONE);
    if (done && !done_prev_) following = true;
    if (out && !out_prev_) following = false;
    done_prev_ = done, out_prev_ = out;
    // The lift: level, taken and cleared when idle; done after lift_scans, at once when the head is
    // already at the lift coordinate.
    if (lift_left_ > 0 && --lift_left_ == 0) {
      z.z = GGET(G_FLIFTCOORD);
      GSET(G_BZLIFTINGDONE, 1);
      lift_left_ = -1;
    }
    if (GGET(G_BZLIFTINGEXECUTE) && lift_left_ < 0) {
      GSET(G_BZLIFTINGEXECUTE, 0);
      if (z.z >= GGET(G_FLIFTCOORD)) {
        GSET(G_BZLIFTINGDONE, 1);
      } else {
        GSET(G_BZLIFTINGDONE, 0);
        z.log.push_back("lift");
        lift_left_ = lift_scans;
      }
    }
    // The leapfrog: rising edge, cleared at the edge; taken over at once, piercing start and end
    // after leap_scans.
    const bool leap = GGET(G_BZLEAPFORGENABLE);
    if (leap && !leap_prev_) {
      GSET(G_BZLEAPFORGENABLE, 0);
      GSET(G_BZLEAPDONE, 1);
      GSET(G_BZLEAPFORGDONE, 0);
      GSET(G_BZLEAPFROGPIERCESTART, 0);
      z.log.push_back("leap " + num(GGET(G_FZLEAPUPHEIGHT)) + " " + num(GGET(G_FZLEAPDOWNHEIGHT)) + " rem " +
                      num(GGET(G_FZLEAPTIME_REM)));
      leap_age_ = 0;
    } else if (leap_age_ >= 0 && ++leap_age_ >= leap_scans) {
      GSET(G_BZLEAPFROGPIERCESTART, 1);
      GSET(G_BZLEAPFORGDONE, 1);
      leap_age_ = -1;
    }
    leap_prev_ = GGET(G_BZLEAPFORGENABLE);
    AXIS_REF& a = axis();
    a.NCTOPLC.AXISSTATE = following ? 9 : idle_axis_state;
    a.NCTOPLC.SETPOS = z.z;
    a.NCTOPLC.ACTPOS = z.z;
  }
  void trace() {
    const INT sb = coordinate() ? coord().NLAYERSTARTSTATE_BAK.value : follow().NLAYERSTARTSTATE_BAK.value;
    const INT eb = coordinate() ? coord().NLAYERENDSTATE_BAK.value : follow().NLAYERENDSTATE_BAK.value;
    if (sb != start_bak_prev_ && sb != 0 && sb != starts.back()) starts.push_back(sb);
    if (eb != end_bak_prev_ && eb != 0 && eb != ends.back()) ends.push_back(eb);
    start_bak_prev_ = sb, end_bak_prev_ = eb;
    const INT s = GGET(G_NLAYERSTARTSTATETEST), e = GGET(G_NLAYERENDSTATETEST);
    if (s != starts.back()) starts.push_back(s);
    if (e != ends.back()) ends.push_back(e);
  }
};

using States = std::vector<INT>;

// A second, fresh segment and container inside a test, for one row of a table of cases.
struct FreshSequencer : SequencerFixture {
  void TestBody() override {}
};
