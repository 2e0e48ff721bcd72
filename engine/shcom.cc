#include "engine/shcom.hh"

#include <chrono>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "cmd_msg.hh"
#include "nml.hh"
#include "nml_oi.hh"
#include "rcs_print.hh"
#include "stat_msg.hh"

namespace {

constexpr const char* kProcess = "xemc";

bool axisValid(int axis) { return static_cast<unsigned>(axis) < static_cast<unsigned>(EMC_AXIS_MAX); }

// Values a builder can send: every int and bool, a finite double.
bool sendable(double v) { return std::isfinite(v); }
bool sendable(int) { return true; }
bool sendable(bool) { return true; }
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
bool sendable(E) {
  return true;
}

// A double that truncates into an int.
bool fitsInt(double v) { return std::isfinite(v) && v > double(INT_MIN) - 1.0 && v < double(INT_MAX) + 1.0; }

// A text that fits a field of N bytes with its terminating zero.
template <std::size_t N>
bool copyText(char (&field)[N], const char* text) {
  if (!text) return false;
  std::size_t n = strnlen(text, N);
  if (n >= N) return false;
  std::memcpy(field, text, n + 1);
  return true;
}

// Copies at most `n` characters of an operator message into its 256-byte buffer, the rest zero:
// nothing of an earlier, longer text stays behind.
void takeText(char (&buffer)[256], const char* text, std::size_t n) {
  std::memset(buffer, 0, sizeof buffer);
  std::memcpy(buffer, text, strnlen(text, n));
}

// The message in a channel's buffer as class M, when it is whole: a message whose size is shorter
// than its class left the rest of the buffer as an earlier message had it.
template <class M>
const M* whole(const NMLmsg* message) {
  return message->size >= static_cast<long>(sizeof(M)) ? static_cast<const M*>(message) : nullptr;
}

bool allZero(const EmcPose& p) {
  return p.tran.x == 0 && p.tran.y == 0 && p.tran.z == 0 && p.a == 0 && p.b == 0 && p.c == 0 && p.u == 0 &&
         p.v == 0 && p.w == 0;
}

// What a command does to motion: a jog stop (an axis abort, or the teleoperation vector of zeros),
// an abort and an emergency stop stop it; every other command is ordinary.
EmcClient::CommandKind kindOf(const RCS_CMD_MSG& m) {
  using Kind = EmcClient::CommandKind;
  switch (m.type) {
    case EMC_TASK_ABORT_TYPE:
      return Kind::Abort;
    case EMC_AXIS_ABORT_TYPE:
      return Kind::JogStop;
    case EMC_TASK_SET_STATE_TYPE:
      return static_cast<const EMC_TASK_SET_STATE&>(m).state == EMC_TASK_STATE_ESTOP ? Kind::Estop : Kind::Ordinary;
    case EMC_TRAJ_SET_TELEOP_VECTOR_TYPE:
      return allZero(static_cast<const EMC_TRAJ_SET_TELEOP_VECTOR&>(m).vector) ? Kind::JogStop : Kind::Ordinary;
    default:
      return Kind::Ordinary;
  }
}

// What an ordinary command starts that a stop would end.
EmcClient::Start startOf(const RCS_CMD_MSG& m, EmcClient::CommandKind kind) {
  EmcClient::Start s;
  if (kind != EmcClient::CommandKind::Ordinary) return s;
  switch (m.type) {
    case EMC_AXIS_JOG_TYPE:
    case EMC_AXIS_INCR_JOG_TYPE:
    case EMC_AXIS_ABS_JOG_TYPE:
      s.motion = true;
      s.axis = static_cast<const EMC_AXIS_CMD_MSG&>(m).axis;
      break;
    case EMC_TRAJ_SET_TELEOP_VECTOR_TYPE:
      s.motion = s.teleop = true;
      break;
    case EMC_TASK_PLAN_RUN_TYPE:
    case EMC_TASK_PLAN_RESUME_TYPE:
    case EMC_TASK_PLAN_STEP_TYPE:
    case EMC_TASK_PLAN_EXECUTE_TYPE:
    case EMC_AXIS_HOME_TYPE:
    case EMC_TRAJ_PROBE_TYPE:
      s.motion = true;
      break;
    default:
      break;
  }
  return s;
}

// Whether the stop `m` (of `kind`) makes an unread command that starts `start` moot: an abort or an
// emergency stop ends every motion start, an axis's jog stop that axis's jog, the teleoperation
// vector of zeros a teleoperation jog.
bool moots(const RCS_CMD_MSG& m, EmcClient::CommandKind kind, const EmcClient::Start& start) {
  using Kind = EmcClient::CommandKind;
  if (!start.motion) return false;
  if (kind == Kind::Abort || kind == Kind::Estop) return true;
  if (kind != Kind::JogStop) return false;
  if (m.type == EMC_AXIS_ABORT_TYPE) return start.axis >= 0 && start.axis == static_cast<const EMC_AXIS_CMD_MSG&>(m).axis;
  return start.teleop;
}

// The bytes of a command that say what it does: its type, then its fields (the serial number the
// channel gives it left out).
std::vector<unsigned char> meaning(const RCS_CMD_MSG& m) {
  std::vector<unsigned char> v(static_cast<std::size_t>(std::max<long>(m.size, emcHeaderSize)));
  std::memcpy(v.data(), &m, v.size());
  std::memset(v.data() + emcHeaderSize - sizeof m.serial_number, 0, sizeof m.serial_number);
  return v;
}

}  // namespace

EmcClient::EmcClient(const char* nmlfile) : settings_(nmlfile) {}

EmcClient::~EmcClient() {
  std::lock_guard<std::mutex> lock(mutex_);
  delete emcErrorBuffer_;
  delete emcStatusBuffer_;
  delete emcCommandBuffer_;
}

// ---------------------------------------------------------------------------------------------
// Channels

int EmcClient::emcTaskNmlGet() {
  std::lock_guard<std::mutex> lock(mutex_);
  return taskNmlGetLocked();
}

int EmcClient::taskNmlGetLocked() {
  int r = 0;
  if (!emcCommandBuffer_) {
    emcCommandBuffer_ = new RCS_CMD_CHANNEL(emcFormat, "emcCommand", kProcess, settings_.emc_nmlfile, 0);
    if (!emcCommandBuffer_->valid()) {
      delete emcCommandBuffer_;
      emcCommandBuffer_ = nullptr;
      r = -1;
    }
  }
  if (!emcStatusBuffer_) {
    emcStatusBuffer_ = new RCS_STAT_CHANNEL(emcFormat, "emcStatus", kProcess, settings_.emc_nmlfile, 0);
    // Accepted once the task controller has published its whole status, in a buffer that holds it.
    if (emcStatusBuffer_->valid() && emcStatusBuffer_->cms->size >= static_cast<long>(sizeof(EMC_STAT)) &&
        takeStatusLocked(emcStatusBuffer_->peek())) {
      emcStatus_ = status_.get();
      stale_ = false;
    } else {
      delete emcStatusBuffer_;
      emcStatusBuffer_ = nullptr;
      emcStatus_ = nullptr;
      r = -1;
    }
  }
  return r;
}

int EmcClient::emcErrorNmlGet() {
  std::lock_guard<std::mutex> lock(mutex_);
  return errorNmlGetLocked();
}

int EmcClient::errorNmlGetLocked() {
  if (emcErrorBuffer_) return 0;
  emcErrorBuffer_ = new NML(nmlErrorFormat, "emcError", kProcess, settings_.emc_nmlfile, 0, 0);
  if (emcErrorBuffer_->valid()) return 0;
  delete emcErrorBuffer_;
  emcErrorBuffer_ = nullptr;
  return -1;
}

// The library's diagnostics of failed attempts go nowhere, unless the debug flags ask for them.
void EmcClient::quietLocked(bool quiet) {
  if (settings_.emc_debug & EMC_DEBUG_NML) return;
  set_rcs_print_destination(quiet ? RCS_PRINT_TO_NULL : RCS_PRINT_TO_STDOUT);
}

int EmcClient::tryNml(double retry_time, double retry_interval) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    attempts_ = Attempts{};
  }
  // One phase: the first attempt at once, each failed one followed by a sleep, until the time is
  // spent. The lock is held per attempt only.
  auto phase = [&](int (EmcClient::*get)(), int Attempts::*count) {
    for (double remaining = retry_time;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++(attempts_.*count);
        if ((this->*get)() == 0) return true;
      }
      if (!(retry_interval > 0)) return false;  // no interval: one attempt
      std::this_thread::sleep_for(std::chrono::duration<double>(retry_interval));
      remaining -= retry_interval;
      if (!(remaining > 0)) return false;
    }
  };
  auto quiet = [&](bool q) {
    std::lock_guard<std::mutex> lock(mutex_);
    quietLocked(q);
  };

  quiet(true);
  bool ok = phase(&EmcClient::taskNmlGetLocked, &Attempts::task);
  quiet(false);
  if (!ok) return -1;
  quiet(true);
  ok = phase(&EmcClient::errorNmlGetLocked, &Attempts::error);
  quiet(false);
  return ok ? 0 : -1;
}

int EmcClient::updateStatus() {
  std::lock_guard<std::mutex> lock(mutex_);
  return updateStatusLocked();
}

int EmcClient::updateStatusLocked() {
  if (!emcStatus_ || !emcStatusBuffer_ || !emcStatusBuffer_->valid()) return -1;
  NMLTYPE t = emcStatusBuffer_->peek();
  if (t != 0) stale_ = !takeStatusLocked(t);
  return stale_ ? -1 : 0;
}

// Takes the message the status channel's buffer holds (of type `type`) into the status record when
// it is a whole EMC_STAT; false, the record as it was, for anything else.
bool EmcClient::takeStatusLocked(NMLTYPE type) {
  if (type != EMC_STAT_TYPE) return false;
  const EMC_STAT* status = whole<EMC_STAT>(emcStatusBuffer_->get_address());
  if (!status) return false;
  std::memcpy(static_cast<void*>(status_.get()), status, sizeof(EMC_STAT));
  return true;
}

int EmcClient::updateError() {
  std::lock_guard<std::mutex> lock(mutex_);
  return updateErrorLocked();
}

int EmcClient::updateErrorLocked() {
  if (!emcErrorBuffer_ || !emcErrorBuffer_->valid()) return -1;
  NMLTYPE t = emcErrorBuffer_->read();
  if (t == 0) return 0;
  if (t == -1) return -1;
  // A message shorter than its class is not taken: the rest of the buffer is an earlier message's.
  const NMLmsg* msg = emcErrorBuffer_->get_address();
  auto take = [](char(&buffer)[256], const auto* m, auto text, std::size_t n) {
    if (!m) return -1;
    takeText(buffer, m->*text, n);
    return 0;
  };
  switch (t) {
    case NML_ERROR_TYPE:
      return take(error_string_, whole<NML_ERROR>(msg), &NML_ERROR::error, 255);
    case NML_TEXT_TYPE:
      return take(operator_text_string_, whole<NML_TEXT>(msg), &NML_TEXT::text, 255);
    case NML_DISPLAY_TYPE:
      return take(operator_display_string_, whole<NML_DISPLAY>(msg), &NML_DISPLAY::display, 255);
    case EMC_OPERATOR_ERROR_TYPE:
      return take(error_string_, whole<EMC_OPERATOR_ERROR>(msg), &EMC_OPERATOR_ERROR::error, 254);
    case EMC_OPERATOR_TEXT_TYPE:
      return take(operator_text_string_, whole<EMC_OPERATOR_TEXT>(msg), &EMC_OPERATOR_TEXT::text, 254);
    case EMC_OPERATOR_DISPLAY_TYPE:
      return take(operator_display_string_, whole<EMC_OPERATOR_DISPLAY>(msg), &EMC_OPERATOR_DISPLAY::display, 254);
    default:
      std::snprintf(error_string_, sizeof error_string_, "unrecognized error %d", t);
      return -1;
  }
}

int EmcClient::emcCommandSend(RCS_CMD_MSG& cmd) { return commandSend(cmd); }

// The command that lies unread in the command buffer, if any. The buffer holds one command (unless
// the channel queues): a buffer nothing was ever written to counts as read. What another writer put
// there is taken for an ordinary command that starts nothing.
EmcClient::Unread EmcClient::unreadLocked() const {
  Unread u;
  if (emcCommandBuffer_->cms->queuing_enabled) return u;
  const int count = emcCommandBuffer_->get_msg_count();
  if (count == 0 || emcCommandBuffer_->check_if_read() == 1) return u;
  u.pending = true;
  if (lastSent_.count == count) {
    u.kind = lastSent_.kind;
    u.start = lastSent_.start;
    u.meaning = &lastSent_.meaning;
  }
  return u;
}

int EmcClient::writeLocked(RCS_CMD_MSG& cmd, CommandKind kind) {
  if (emcCommandBuffer_->write(&cmd) != 0) return -1;
  lastSent_ = Sent{kind, startOf(cmd, kind), meaning(cmd), emcCommandBuffer_->get_msg_count()};
  return 0;
}

int EmcClient::commandSend(RCS_CMD_MSG& cmd) { return commandSend(cmd, kindOf(cmd)); }

// An ordinary command waits (up to the read wait) until the previous one has been read, and until
// no stop waits, so that it replaces none and passes no stop. A stop never replaces a command the
// task controller has not seen unless it makes that command moot: it replaces an unread motion
// start it ends, and an unread stop it covers, it leaves an unread stop that does all it would (an
// emergency stop does everything, an abort every jog stop, a jog stop the same jog stop), and two
// different jog stops become an abort, which does both. Behind any other unread command (a spindle
// or coolant off, a brake, a mode) it waits for the read and goes right after it; should the task
// controller read nothing for the stop read wait, the stop takes the command's place all the same.
// No wait holds the client's lock.
int EmcClient::commandSend(RCS_CMD_MSG& cmd, CommandKind kind) {
  const bool stop = kind != CommandKind::Ordinary;
  Clock::time_point until;
  bool counted = false;  // this stop is among stopsWaiting_
  struct Uncount {
    EmcClient& client;
    bool& counted;
    ~Uncount() {
      if (!counted) return;
      std::lock_guard<std::mutex> lock(client.mutex_);
      --client.stopsWaiting_;
    }
  } uncount{*this, counted};
  for (bool first = true;; first = false) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!emcCommandBuffer_) return -1;
      if (first) {
        until = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(stop ? stopReadWait_ : commandReadWait_));
      }
      const Unread u = unreadLocked();
      if (stop) {
        if (!u.pending) return writeLocked(cmd, kind);
        const bool covered = u.kind == CommandKind::Estop ||
                             (u.kind == CommandKind::Abort && kind != CommandKind::Estop) ||
                             (u.kind == kind && u.meaning && *u.meaning == meaning(cmd));
        if (covered) return 0;
        if (u.kind == CommandKind::JogStop && kind == CommandKind::JogStop) {
          EMC_TASK_ABORT abort;
          return writeLocked(abort, CommandKind::Abort);
        }
        // An unread stop left here is one this stop covers.
        if (u.kind != CommandKind::Ordinary || moots(cmd, kind, u.start) || Clock::now() >= until)
          return writeLocked(cmd, kind);
        if (!counted) {
          ++stopsWaiting_;
          counted = true;
        }
      } else {
        if (!u.pending && stopsWaiting_ == 0) return writeLocked(cmd, kind);
        if (Clock::now() >= until) return -1;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void EmcClient::setCommandReadWait(double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  commandReadWait_ = seconds > 0 ? seconds : 0;
}

void EmcClient::setStopReadWait(double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  stopReadWait_ = seconds > 0 ? seconds : 0;
}

int EmcClient::stopsWaiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopsWaiting_;
}

int EmcClient::checkStatus() {
  std::lock_guard<std::mutex> lock(mutex_);
  return emcStatus_ ? 1 : 0;
}

double EmcClient::convertLinearUnits(double u) {
  std::lock_guard<std::mutex> lock(mutex_);
  return emcConvertLinearUnits(u, emcStatus_, settings_.linearUnitConversion);
}

int EmcClient::iniLoad(const char* filename) {
  EmcSettings next = settings();
  if (emcIniLoad(filename, next) != 0) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  settings_ = next;
  return 0;
}

EmcOperatorMessages EmcClient::takeOperatorMessages() {
  std::lock_guard<std::mutex> lock(mutex_);
  updateErrorLocked();
  EmcOperatorMessages m{error_string_, operator_text_string_, operator_display_string_};
  std::memset(error_string_, 0, sizeof error_string_);
  std::memset(operator_text_string_, 0, sizeof operator_text_string_);
  std::memset(operator_display_string_, 0, sizeof operator_display_string_);
  return m;
}

EmcSettings EmcClient::settings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return settings_;
}

EmcOperatorMessages EmcClient::operatorMessages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return EmcOperatorMessages{error_string_, operator_text_string_, operator_display_string_};
}

EmcClient::Channels EmcClient::channels() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return Channels{emcCommandBuffer_, emcStatusBuffer_, emcErrorBuffer_};
}

EmcClient::Attempts EmcClient::lastAttempts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return attempts_;
}

// ---------------------------------------------------------------------------------------------
// Builders from the table

double EmcClient::jogVelocityLocked(int axis, double speed) const {
  double perSecond = speed / 60.0;
  return settings_.jogPol[axis] ? perSecond : -perSecond;
}

#define SHCOM_CHECK_AXIS \
  if (!axisValid(axis)) return -1;
#define SHCOM_CHECK_NONE
#define SHCOM_SET(field, value)     \
  if (!sendable(value)) return -1;  \
  m.field = value;
#define SHCOM_TEXT(field, text) \
  if (!copyText(m.field, text)) return -1;
#define SHCOM_TRUNC(field, value)  \
  if (!fitsInt(value)) return -1;  \
  m.field = static_cast<int32_t>(value);
#define SHCOM_ATLEAST0(field, value) \
  if (!sendable(value)) return -1;   \
  m.field = value < 0 ? 0.0 : value;
#define SHCOM_WITHIN01(field, value) \
  if (!sendable(value)) return -1;   \
  m.field = value < 0 ? 0.0 : value > 1 ? 1.0 : value;
#define SHCOM_JOGVEL(field, axis, speed) \
  if (!sendable(speed)) return -1;       \
  m.field = jogVelocityLocked(axis, speed);

#define SHCOM_DEFINE_BUILDER(builder, Class, params, check, assignments) \
  int EmcClient::builder params {                                        \
    Class m;                                                             \
    {                                                                    \
      std::lock_guard<std::mutex> lock(mutex_);                          \
      SHCOM_CHECK_##check assignments                                    \
    }                                                                    \
    return commandSend(m);                                               \
  }
#define SHCOM_HAND_WRITTEN(builder, params)

SHCOM_BUILDERS(SHCOM_DEFINE_BUILDER, SHCOM_HAND_WRITTEN, SHCOM_SET, SHCOM_TEXT, SHCOM_TRUNC, SHCOM_ATLEAST0,
               SHCOM_WITHIN01, SHCOM_JOGVEL)

// ---------------------------------------------------------------------------------------------
// Builders by hand

// In teleoperation a jog is a velocity vector of the trajectory: axes 0 to 5 are its x, y, z, a, b,
// c (without the jog polarity); axes 6 to 8 have no component and leave it all zero, which is still
// a start (an ordinary command), never a stop. The mode is read from the status refreshed here, under
// the same lock: a start whose status is in doubt (the newest status message is no whole status)
// is not sent.
int EmcClient::sendJogCont(int axis, double speed) {
  EMC_TRAJ_SET_TELEOP_VECTOR teleop;
  EMC_AXIS_JOG jog;
  RCS_CMD_MSG* command = &jog;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!axisValid(axis) || !sendable(speed) || !emcStatus_) return -1;
    if (updateStatusLocked() != 0) return -1;
    if (emcStatus_->motion.traj.mode == EMC_TRAJ_MODE_TELEOP) {
      teleop.vector = EmcPose{};
      double* component[] = {&teleop.vector.tran.x, &teleop.vector.tran.y, &teleop.vector.tran.z,
                             &teleop.vector.a,      &teleop.vector.b,      &teleop.vector.c};
      if (axis < 6) *component[axis] = speed / 60.0;
      command = &teleop;
    } else {
      jog.axis = axis;
      jog.vel = jogVelocityLocked(axis, speed);
    }
  }
  return commandSend(*command, CommandKind::Ordinary);
}

// The stop of the mode the status refreshed here names: the vector of zeros in teleoperation, the
// axis abort otherwise. While the status is in doubt both go out, the vector first (an unread
// vector and an axis abort become an abort, which stops either).
int EmcClient::sendJogStop(int axis) {
  EMC_TRAJ_SET_TELEOP_VECTOR teleop;
  teleop.vector = EmcPose{};
  EMC_AXIS_ABORT abort;
  bool sendTeleop = false, sendAbort = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!axisValid(axis) || !emcStatus_) return -1;
    abort.axis = axis;
    const bool fresh = updateStatusLocked() == 0;
    const bool teleoperation = emcStatus_->motion.traj.mode == EMC_TRAJ_MODE_TELEOP;
    sendTeleop = teleoperation || !fresh;
    sendAbort = !teleoperation || !fresh;
  }
  int r = 0;
  if (sendTeleop && commandSend(teleop, CommandKind::JogStop) != 0) r = -1;
  if (sendAbort && commandSend(abort, CommandKind::JogStop) != 0) r = -1;
  return r;
}

int EmcClient::sendAxisEnable(int axis, int val) {
  EMC_AXIS_ENABLE enable;
  EMC_AXIS_DISABLE disable;
  enable.axis = axis;
  disable.axis = axis;
  return val ? commandSend(enable) : commandSend(disable);
}

// The program's spindle speed S (task.activeSettings[2]) in the direction of `sign`; 500 while S
// is 0. A speed that is not a number is not sent.
int EmcClient::spindleOn(double sign) {
  EMC_SPINDLE_ON on;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!emcStatus_) return -1;
    double s = emcStatus_->task.activeSettings[2];
    if (!sendable(s)) return -1;
    on.speed = sign * (s == 0 ? 500.0 : std::fabs(s));
  }
  on.factor = 0;
  on.xoffset = 0;
  return commandSend(on);
}

int EmcClient::sendSpindleForward() { return spindleOn(1.0); }

int EmcClient::sendSpindleReverse() { return spindleOn(-1.0); }
