// The engine's client of the task controller's NML interface: the command channel "emcCommand",
// the status channel "emcStatus" with the status record EMC_STAT, and the error channel "emcError",
// all joined as process "xemc"; the INI settings; and the command builders, each turning one
// operator request into one command message.
//
// One client serves every request thread of the engine: one lock inside guards the channels, the
// status record, the operator message buffers and the settings. Each operation takes it for its
// own duration, and no wait holds it: tryNml takes it per attempt, a command per look at the
// command buffer. The status record is the client's own copy of the last whole EMC_STAT the status
// channel held, so a message of another type or size there never passes for the status.
//
// Results: 0 for success, -1 for failure (checkStatus: 1 while the status record is present). A
// builder answers -1 when its axis check refuses the axis, when a value cannot be sent (a double
// that is not finite, a text that does not fit its field), when the status record it reads is
// absent, and when the command could not be written; it never waits for the task controller to
// carry the command out.

#ifndef ENGINE_SHCOM_HH
#define ENGINE_SHCOM_HH

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/emc.hh"
#include "engine/emcglb.hh"
#include "engine/shcom_builders.hh"

class NML;
class RCS_CMD_CHANNEL;
class RCS_STAT_CHANNEL;

// The three operator message buffers, as texts.
struct EmcOperatorMessages {
  std::string error_string;
  std::string operator_text_string;
  std::string operator_display_string;
};

class EmcClient {
 public:
  // Channels are created from `nmlfile` until an INI file names another.
  explicit EmcClient(const char* nmlfile = EMC_DEFAULT_NMLFILE);
  // Closes the channels.
  ~EmcClient();
  EmcClient(const EmcClient&) = delete;
  EmcClient& operator=(const EmcClient&) = delete;

  // Opens the command and status channels, then the error channel, each phase retried for
  // `retry_time` seconds every `retry_interval` seconds. 0 when all three are open.
  int tryNml(double retry_time, double retry_interval);
  // Creates the command and the status channel, each only if it is not open yet; the status
  // channel is kept only once it holds a status message.
  int emcTaskNmlGet();
  // Creates the error channel if it is not open yet.
  int emcErrorNmlGet();
  // Refreshes the status record from the status channel: 0 when it holds the newest status (or
  // nothing newer arrived), -1 without a status channel or while the newest message is no whole
  // EMC_STAT (another type, or shorter than its class): the record then keeps the last whole status.
  int updateStatus();
  // Takes at most one message from the error channel into the buffer of its kind; a message shorter
  // than its class is not taken (-1).
  int updateError();
  // Writes one command message. An ordinary command waits (100 ms at most, see setCommandReadWait)
  // until the previous one was read, so that it replaces none the task controller has not seen; a
  // jog stop, an abort or an emergency stop replaces at once only an unread command it makes moot
  // (a motion start it ends) or an unread stop it covers; behind any other unread command it waits
  // for the read (1 s at most, see setStopReadWait), ahead of every ordinary command, and is written
  // right after it (see commandSend). No wait holds the client's lock.
  int emcCommandSend(RCS_CMD_MSG& cmd);
  // How long an ordinary command waits for the task controller to read the previous one.
  void setCommandReadWait(double seconds);
  // How long a stop waits for the task controller to read an unread command the stop does not make
  // moot; past it the stop takes its place, since a stop must get out.
  void setStopReadWait(double seconds);
  // Stops waiting now for an unread command to be read (for tests).
  int stopsWaiting() const;

  // What a command does to motion (see commandSend).
  enum class CommandKind { Ordinary, JogStop, Abort, Estop };
  // 1 while the status record is present, 0 otherwise.
  int checkStatus();
  double convertLinearUnits(double u);
  double convertAngularUnits(double u) { return u; }
  // Loads the INI settings (emcIniLoad): the file is read without the client's lock, which is taken
  // only to put the new settings in place, so no file read holds up a command or a status refresh.
  int iniLoad(const char* filename);

  // Takes at most one message from the error channel and hands out and clears all three buffers,
  // as one step: each message is handed out once.
  EmcOperatorMessages takeOperatorMessages();
  // Refreshes the status record and calls `read` with it (null while absent) as one step; answers
  // what updateStatus answered.
  template <class F>
  int refreshStatus(F&& read) {
    std::lock_guard<std::mutex> lock(mutex_);
    int r = updateStatusLocked();
    std::forward<F>(read)(static_cast<const EMC_STAT*>(emcStatus_));
    return r;
  }

  // What is there now, for logs and tests.
  EmcSettings settings() const;
  EmcOperatorMessages operatorMessages() const;
  struct Channels {
    const void* command;  // identity of each channel object, null while absent
    const void* status;
    const void* error;
  };
  Channels channels() const;
  // Attempts of the last tryNml: how often the command and status channels and the error channel
  // were tried.
  struct Attempts {
    int task = 0;
    int error = 0;
  };
  Attempts lastAttempts() const;

  // The command builders (shcom_builders.hh).
#define SHCOM_DECLARE_BUILDER(builder, Class, params, check, assignments) int builder params;
#define SHCOM_DECLARE_HAND_WRITTEN(builder, params) int builder params;
#define SHCOM_NOTHING(...)
  SHCOM_BUILDERS(SHCOM_DECLARE_BUILDER, SHCOM_DECLARE_HAND_WRITTEN, SHCOM_NOTHING, SHCOM_NOTHING, SHCOM_NOTHING,
                 SHCOM_NOTHING, SHCOM_NOTHING, SHCOM_NOTHING)
#undef SHCOM_DECLARE_BUILDER
#undef SHCOM_DECLARE_HAND_WRITTEN
#undef SHCOM_NOTHING

 private:
  int taskNmlGetLocked();
  int errorNmlGetLocked();
  using Clock = std::chrono::steady_clock;
 public:
  // What an ordinary command starts that a stop ends: a jog of one axis, a teleoperation jog, or
  // other motion (a program run, resume or step, an MDI command, homing, a probe move).
  struct Start {
    bool motion = false;
    bool teleop = false;
    int axis = -1;  // of an axis jog
  };

 private:
  // The command last written, as far as it tells what lies unread.
  struct Sent {
    CommandKind kind = CommandKind::Ordinary;
    Start start;
    std::vector<unsigned char> meaning;  // type and fields
    int count = -1;                      // the buffer's message count after it
  };
  struct Unread {
    bool pending = false;
    CommandKind kind = CommandKind::Ordinary;
    Start start;
    const std::vector<unsigned char>* meaning = nullptr;  // null: not ours
  };

  int updateStatusLocked();
  bool takeStatusLocked(NMLTYPE type);
  int updateErrorLocked();
  int commandSend(RCS_CMD_MSG& cmd);
  // `kind` as the builder means it: a teleoperation jog start of an axis without a component is an
  // all-zero vector, and still a start.
  int commandSend(RCS_CMD_MSG& cmd, CommandKind kind);
  Unread unreadLocked() const;
  int writeLocked(RCS_CMD_MSG& cmd, CommandKind kind);
  void quietLocked(bool quiet);
  double jogVelocityLocked(int axis, double speed) const;
  int spindleOn(double sign);

  mutable std::mutex mutex_;
  RCS_CMD_CHANNEL* emcCommandBuffer_ = nullptr;
  RCS_STAT_CHANNEL* emcStatusBuffer_ = nullptr;
  std::unique_ptr<EMC_STAT> status_ = std::make_unique<EMC_STAT>();  // the last whole status taken
  EMC_STAT* emcStatus_ = nullptr;     // status_ while the status channel is open
  bool stale_ = false;                // the channel's newest message was no whole status
  NML* emcErrorBuffer_ = nullptr;
  char error_string_[256] = {};
  char operator_text_string_[256] = {};
  char operator_display_string_[256] = {};
  EmcSettings settings_;
  Attempts attempts_;
  double commandReadWait_ = 0.1;  // seconds
  double stopReadWait_ = 1.0;     // seconds
  int stopsWaiting_ = 0;          // stops waiting for the read of an unread command
  Sent lastSent_;
};

#endif
