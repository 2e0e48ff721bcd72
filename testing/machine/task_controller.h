// The task controller as the PLC meets it: a small part-program player that moves X and Y through
// the motion controller's position commands and posts the program's M codes into the request record
// of segment 105 one at a time, waiting for each to be completed, as the task controller does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plc/interface/CNCInterface.h"

// One line of a part program: a move of X and Y to (x, y) at `feed` mm/s, or an M code with its
// number words.
struct ProgramLine {
  enum Kind : uint8_t { kMove, kMcode };
  Kind kind = kMove;
  double x = 0, y = 0, feed = 0;
  int code = 0;
  double p = 0, q = 0, h = 0, i = 0, j = 0, k = 0;

  static ProgramLine move(double x, double y, double feed) {
    ProgramLine l;
    l.kind = kMove;
    l.x = x, l.y = y, l.feed = feed;
    return l;
  }
  static ProgramLine mcode(int code, double p = 0, double q = 0, double h = 0, double i = 0, double j = 0,
                           double k = 0) {
    ProgramLine l;
    l.kind = kMcode;
    l.code = code;
    l.p = p, l.q = q, l.h = h, l.i = i, l.j = j, l.k = k;
    return l;
  }
  std::string text() const;
};
using Program = std::vector<ProgramLine>;

class TaskController {
 public:
  enum class State : uint8_t { kIdle, kRunning, kPaused };

  // The program to run at the next cycle start from idle.
  void load(const Program& p) { program_ = p; }
  // The operator's cycle start: a new run from idle, the resume of a paused one.
  void cycle_start();
  void pause();
  // Program stop, reset, emergency stop: the run ends, an M code still pending is withdrawn and the
  // path decelerates to a stop.
  void abort();

  // One millisecond. `hold` is the PLC's motion hold (__QX0_25), `drives_ready` TRUE while the X, Y
  // and Y1 drives are in operation.
  void cycle(bool hold, bool drives_ready);

  State state() const { return state_; }
  bool running() const { return state_ != State::kIdle; }
  // The M code whose request is pending, 0 for none.
  int pending_code() const { return request_.m_Num > 0 && request_._running ? request_.m_Num + 100 : 0; }
  long pending_ms() const { return pending_ms_; }
  const ProgramLine* pending_line() const { return posted_ ? &program_[line_] : nullptr; }
  // The posted request was completed by the PLC (not withdrawn); the next cycle goes on.
  bool completed() const { return posted_ && request_._running == 0; }
  size_t line() const { return line_; }
  const Program& program() const { return program_; }

  Cnc_Mcontrol& request() { return request_; }
  double x() const { return x_; }
  double y() const { return y_; }
  double speed() const { return v_; }
  double vx() const { return vx_; }
  double vy() const { return vy_; }

 private:
  void advance_move(const ProgramLine& l, bool may_move);
  void decelerate();

  Program program_;
  State state_ = State::kIdle;
  size_t line_ = 0;
  bool posted_ = false;
  long pending_ms_ = 0;
  Cnc_Mcontrol request_{};
  double x_ = 0, y_ = 0, v_ = 0, vx_ = 0, vy_ = 0;
  double ux_ = 0, uy_ = 0;  // direction of the current move
};
