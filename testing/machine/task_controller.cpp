/*
 * Plays a part program one millisecond per call of cycle(). Moves advance the position along a
 * velocity ramp, while an M code is written into the shared request record and holds its line
 * until the other side clears _running. The current line, the speed and the path direction persist
 * between cycles, so a pause or abort brakes along the last direction from the speed reached.
 */
#include "task_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr double kDt = 0.001;     // s per cycle
constexpr double kAcc = 2000.0;   // mm/s^2 of the path
constexpr double kAbortAcc = 5000.0;
}  // namespace

std::string ProgramLine::text() const {
  char buf[160];
  if (kind == kMove) {
    std::snprintf(buf, sizeof buf, "G01 X%.3f Y%.3f F%.1f", x, y, feed);
  } else {
    std::snprintf(buf, sizeof buf, "M%d P%.17g Q%.17g H%.17g I%.17g J%.17g K%.17g", code, p, q, h, i, j, k);
  }
  return buf;
}

void TaskController::cycle_start() {
  if (state_ == State::kPaused) {
    state_ = State::kRunning;
    return;
  }
  // A new run starts only from idle with a program loaded; a start while running changes nothing.
  if (state_ == State::kIdle && !program_.empty()) {
    state_ = State::kRunning;
    line_ = 0;
    posted_ = false;
  }
}

void TaskController::pause() {
  if (state_ == State::kRunning) state_ = State::kPaused;
}

void TaskController::abort() {
  state_ = State::kIdle;
  posted_ = false;
  pending_ms_ = 0;
  // Clearing posted_ as well keeps completed() from taking this withdrawal for a completion.
  __atomic_store_n(&request_._running, 0, __ATOMIC_RELEASE);
}

void TaskController::decelerate() {
  v_ = std::max(0.0, v_ - kAbortAcc * kDt);
  x_ += ux_ * v_ * kDt;
  y_ += uy_ * v_ * kDt;
}

// The path moves towards the line's end along a straight line with a velocity ramp, so that it ends
// at rest on the target; while it may not move it ramps down where it is.
void TaskController::advance_move(const ProgramLine& l, bool may_move) {
  const double dx = l.x - x_, dy = l.y - y_;
  const double left = std::hypot(dx, dy);
  if (left < 1e-9 && v_ == 0.0) {
    ++line_;
    return;
  }
  if (left > 1e-9) {
    ux_ = dx / left;
    uy_ = dy / left;
  }
  const double feed = std::isfinite(l.feed) && l.feed > 0 ? std::min(l.feed, 1000.0) : 100.0;
  // The root is the highest speed that can still brake to rest in the distance left: 2.5 mm allows
  // sqrt(2 * 2000 * 2.5) = 100 mm/s.
  double target = may_move ? std::min(feed, std::sqrt(2.0 * kAcc * left)) : 0.0;
  if (target > v_) {
    v_ = std::min(target, v_ + kAcc * kDt);
  } else {
    v_ = std::max(target, v_ - kAcc * kDt);
  }
  const double step = v_ * kDt;
  // Landing exactly on the target stops rounding errors from carrying over into the next line.
  if (step >= left) {
    x_ = l.x;
    y_ = l.y;
    v_ = 0.0;
    ++line_;
    return;
  }
  x_ += ux_ * step;
  y_ += uy_ * step;
}

void TaskController::cycle(bool hold, bool drives_ready) {
  if (posted_ && request_._running) ++pending_ms_;
  if (state_ != State::kRunning) {
    decelerate();
  } else if (line_ >= program_.size()) {
    decelerate();
    if (v_ == 0.0) state_ = State::kIdle;
  } else {
    const ProgramLine& l = program_[line_];
    if (l.kind == ProgramLine::kMove) {
      advance_move(l, !hold && drives_ready);
    } else {
      decelerate();
      // The request waits until the path is at rest.
      if (!posted_ && v_ == 0.0) {
        // pending_code() adds the 100 back, so M130 is posted as 30.
        request_.m_Num = l.code - 100;
        request_.h_number = l.h;
        request_.i_number = l.i;
        request_.j_number = l.j;
        request_.k_number = l.k;
        request_.p_number = l.p;
        request_.q_number = l.q;
        // Stored last with release order, so a reader that acquires _running as 1 also sees the
        // number words above.
        __atomic_store_n(&request_._running, 1, __ATOMIC_RELEASE);
        posted_ = true;
        pending_ms_ = 0;
      } else if (posted_ && __atomic_load_n(&request_._running, __ATOMIC_ACQUIRE) == 0) {
        posted_ = false;
        pending_ms_ = 0;
        ++line_;
      }
    }
  }
  vx_ = ux_ * v_;
  vy_ = uy_ * v_;
}
