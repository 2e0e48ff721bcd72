#include "engine/shcom.hh"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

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
    // Accepted once the task controller has published its status, in a buffer that holds it.
    if (emcStatusBuffer_->valid() && emcStatusBuffer_->cms->size >= static_cast<long>(sizeof(EMC_STAT)) &&
        emcStatusBuffer_->peek() == EMC_STAT_TYPE) {
      emcStatus_ = reinterpret_cast<EMC_STAT*>(emcStatusBuffer_->get_address());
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
  return t == 0 || t == EMC_STAT_TYPE ? 0 : -1;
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
  const NMLmsg* msg = emcErrorBuffer_->get_address();
  switch (t) {
    case NML_ERROR_TYPE:
      takeText(error_string_, static_cast<const NML_ERROR*>(msg)->error, 255);
      return 0;
    case NML_TEXT_TYPE:
      takeText(operator_text_string_, static_cast<const NML_TEXT*>(msg)->text, 255);
      return 0;
    case NML_DISPLAY_TYPE:
      takeText(operator_display_string_, static_cast<const NML_DISPLAY*>(msg)->display, 255);
      return 0;
    case EMC_OPERATOR_ERROR_TYPE:
      takeText(error_string_, static_cast<const EMC_OPERATOR_ERROR*>(msg)->error, 254);
      return 0;
    case EMC_OPERATOR_TEXT_TYPE:
      takeText(operator_text_string_, static_cast<const EMC_OPERATOR_TEXT*>(msg)->text, 254);
      return 0;
    case EMC_OPERATOR_DISPLAY_TYPE:
      takeText(operator_display_string_, static_cast<const EMC_OPERATOR_DISPLAY*>(msg)->display, 254);
      return 0;
    default:
      std::snprintf(error_string_, sizeof error_string_, "unrecognized error %d", t);
      return -1;
  }
}

int EmcClient::emcCommandSend(RCS_CMD_MSG& cmd) {
  std::lock_guard<std::mutex> lock(mutex_);
  return commandSendLocked(cmd);
}

// The buffer holds one command: the previous one must have been read before the next replaces it.
// A buffer nothing was ever written to counts as read.
bool EmcClient::previousCommandReadLocked() {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(commandReadWait_);
  for (;;) {
    if (emcCommandBuffer_->get_msg_count() == 0 || emcCommandBuffer_->check_if_read() == 1) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

int EmcClient::commandSendLocked(RCS_CMD_MSG& cmd) {
  if (!emcCommandBuffer_) return -1;
  if (!previousCommandReadLocked()) return -1;
  return emcCommandBuffer_->write(&cmd) == 0 ? 0 : -1;
}

void EmcClient::setCommandReadWait(double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  commandReadWait_ = seconds > 0 ? seconds : 0;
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
  std::lock_guard<std::mutex> lock(mutex_);
  return emcIniLoad(filename, settings_);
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
    std::lock_guard<std::mutex> lock(mutex_);                            \
    Class m;                                                             \
    SHCOM_CHECK_##check assignments return commandSendLocked(m);         \
  }
#define SHCOM_HAND_WRITTEN(builder, params)

SHCOM_BUILDERS(SHCOM_DEFINE_BUILDER, SHCOM_HAND_WRITTEN, SHCOM_SET, SHCOM_TEXT, SHCOM_TRUNC, SHCOM_ATLEAST0,
               SHCOM_WITHIN01, SHCOM_JOGVEL)

// ---------------------------------------------------------------------------------------------
// Builders by hand

// In teleoperation a jog is a velocity vector of the trajectory: axes 0 to 5 are its x, y, z, a, b,
// c (without the jog polarity); axes 6 to 8 have no component and leave it all zero.
int EmcClient::sendJogCont(int axis, double speed) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!axisValid(axis) || !sendable(speed) || !emcStatus_) return -1;
  if (emcStatus_->motion.traj.mode == EMC_TRAJ_MODE_TELEOP) {
    EMC_TRAJ_SET_TELEOP_VECTOR teleop;
    teleop.vector = EmcPose{};
    double* component[] = {&teleop.vector.tran.x, &teleop.vector.tran.y, &teleop.vector.tran.z,
                           &teleop.vector.a,      &teleop.vector.b,      &teleop.vector.c};
    if (axis < 6) *component[axis] = speed / 60.0;
    return commandSendLocked(teleop);
  }
  EMC_AXIS_JOG jog;
  jog.axis = axis;
  jog.vel = jogVelocityLocked(axis, speed);
  return commandSendLocked(jog);
}

int EmcClient::sendJogStop(int axis) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!axisValid(axis) || !emcStatus_) return -1;
  if (emcStatus_->motion.traj.mode == EMC_TRAJ_MODE_TELEOP) {
    EMC_TRAJ_SET_TELEOP_VECTOR teleop;
    teleop.vector = EmcPose{};
    return commandSendLocked(teleop);
  }
  EMC_AXIS_ABORT abort;
  abort.axis = axis;
  return commandSendLocked(abort);
}

int EmcClient::sendAxisEnable(int axis, int val) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (val) {
    EMC_AXIS_ENABLE enable;
    enable.axis = axis;
    return commandSendLocked(enable);
  }
  EMC_AXIS_DISABLE disable;
  disable.axis = axis;
  return commandSendLocked(disable);
}

// The program's spindle speed S (task.activeSettings[2]) in the direction of `sign`; 500 while S
// is 0. A speed that is not a number is not sent.
int EmcClient::spindleOnLocked(double sign) {
  if (!emcStatus_) return -1;
  double s = emcStatus_->task.activeSettings[2];
  if (!sendable(s)) return -1;
  EMC_SPINDLE_ON on;
  on.speed = sign * (s == 0 ? 500.0 : std::fabs(s));
  on.factor = 0;
  on.xoffset = 0;
  return commandSendLocked(on);
}

int EmcClient::sendSpindleForward() {
  std::lock_guard<std::mutex> lock(mutex_);
  return spindleOnLocked(1.0);
}

int EmcClient::sendSpindleReverse() {
  std::lock_guard<std::mutex> lock(mutex_);
  return spindleOnLocked(-1.0);
}
