// The height controller on a small sheet, without the kernel: the axis integrates the
// velocity of the follow controller (or of the leapfrog plan around it), its drive reports the
// position one cycle late, and the sensor measures the gap to the sheet some cycles later still.
#pragma once

#include <algorithm>
#include <iterator>

#include "nc/Plan_Frog.h"

constexpr double T = 0.001;

class Rig {
 public:
  // The head `height` above the sheet, to follow at setH.
  Rig(double height, double setH) {
    f.down_protect = true;
    f.followtype = 1;
    f.h0_tdki = 20;
    f.vel = 50.0;
    f.downVel = 20.0;
    f.acc = 1000.0;
    f.dcc = 1000.0;
    f.period = T;
    f.width = 0.1;
    f.kp_down = 10.0;
    f.kp = 20.0;
    f.maxH = 40.0;
    f.lpfreq = 5.0;
    f.weight = 0.25;
    f.cf = 2.0;
    f.fh = 2.0;
    f.node_num = 1;
    f.H_s[0] = f.setH = setH;
    surface = -height;
    std::fill(std::begin(past), std::end(past), height);
    Plan_Follow_Init(&f);
  }
  Rig(const Rig &) = delete;
  Rig &operator=(const Rig &) = delete;

  // Two heights: down to the node height h1, then to h2 within t.
  void node(double h1, double h2, double t) {
    f.node_num = 2;
    f.H_s[0] = h1;
    f.H_s[1] = h2;
    f.t_s[0] = t;
    f.setH = h2;
  }

  void cycle(bool enable = true) {
    sense();
    const double v0 = f.fCalVel;
    Plan_Follow_Cycle(&f, enable);
    step = f.fCalVel - v0;
    move(f.fCalVel);
  }
  // One cycle of the leapfrog plan instead, with what is left of the cross move.
  void frog(bool enable, double remainT, double remainDis, double h_trip = 1e20) {
    sense();
    Plan_Leapfrog_Cycle(&g, enable, remainT, remainDis, h_trip);
    move(g.fCalVel);
  }
  // Cycles until cond holds (at most limit); whether it held.
  template <class Cond>
  bool run_until(Cond cond, int limit = 5000) {
    for (int i = 0; i < limit; ++i) {
      if (cond()) return true;
      cycle();
    }
    return cond();
  }
  double gap() const { return fb - surface; }

  Plan_Frog g{};
  Plan_Follow &f = g.follow;
  double pos = 0.0, fb = 0.0, surface = 0.0, step = 0.0;
  int lag = 2;

 private:
  void sense() {
    head = (head + 1) % 32;
    past[head] = fb - surface;
    f.curH = past[(head - lag + 32) % 32];
    f.pos_cmd = pos;
    f.pos_fb = fb;
  }
  void move(double v) {
    fb = pos;
    pos += v * T;
  }

  double past[32];
  int head = 0;
};
