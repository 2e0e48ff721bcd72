// The task controller stand-in of the simulated machine: it owns the status message EMC_STAT that
// it publishes, answers each command message in the status, and takes control lines that set status
// members or post operator messages. This is its core; main.cpp connects it to the NML buffers and
// to standard input and output.
//
// Control lines:
//   set OFFSET TYPE VALUE   one member, by its offset in the 32-bit image of EMC_STAT; TYPE is int
//                           (enumerations too), uint, double, uchar, bool (0, 1, true, false) or
//                           text (VALUE is the rest of the line, at most the member's length)
//   fill                    every member below the headers a value of its own, from its offset
//   churn | churn off       republish continuously, every number member from one counter
//   error|text|display TEXT             operator message of type 11, 12 or 13
//   nml-error|nml-text|nml-display TEXT the library's message of type 1, 2 or 3
//   raw TYPE [SIZE [FILL]]  a message of that type on the error channel: its header says SIZE bytes
//                           (default: the header and 256 bytes), every byte after the header FILL
//                           (default 0)
//   raw-status TYPE SIZE [FILL]  such a message on the status channel, in place of the status; the
//                           stand-in publishes nothing more until "publish"
//   publish                 publishes the status again, now and from then on
//   commands hold|read      leaves the command buffer unread, or reads it again (as at start)
// Each line is answered with one line: "ok ..." or "error: ...". A refused line changes nothing.

#ifndef SIM_TASKSIM_TASKSIM_HH
#define SIM_TASKSIM_TASKSIM_HH

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/emc.hh"

// A message to post on the error channel (or, raw, on the status channel).
struct TaskSimPost {
  NMLTYPE type = 0;
  std::string text;  // empty for a raw message
  bool raw = false;
  long size = 0;       // of a raw message, header included; 0: the header and 256 bytes
  uint8_t fill = 0;    // every byte of a raw message after its header
};

// The largest raw message, header included.
constexpr long kTaskSimRawMax = 16384;

struct TaskSimReply {
  bool ok = false;
  std::string line;                 // the answer: "ok ..." or "error: ..."
  bool changed = false;             // the status changed: publish it
  std::optional<TaskSimPost> post;  // a message for the error channel
  std::optional<TaskSimPost> statusPost;  // a raw message for the status channel
  std::optional<bool> publishing;   // publish the status (again), or not
  std::optional<bool> reading;      // read the command buffer, or leave it unread
};

// What the stand-in answers to a command message.
struct TaskSimCommand {
  std::string line;      // number, name and fields of the message
  bool known = false;    // the number belongs to the vocabulary
};

class TaskSim {
 public:
  TaskSim();
  ~TaskSim();
  TaskSim(const TaskSim&) = delete;
  TaskSim& operator=(const TaskSim&) = delete;

  EMC_STAT& status() { return *status_; }
  const EMC_STAT& status() const { return *status_; }

  // Takes one command message (as much of it as `size` bytes hold) into the status.
  TaskSimCommand command(const NMLmsg& msg, std::size_t size);
  TaskSimReply control(std::string_view line);

  // Advances the task heartbeat, as every publication by the clock does.
  void heartbeat();
  bool churning() const { return churning_; }
  // One step of churning: every number member from the next count.
  void churn();

 private:
  struct Member;
  TaskSimReply set(std::string_view args);
  const Member* memberAt(std::size_t offset) const;
  unsigned char* imageAddress(std::size_t offset);

  std::unique_ptr<EMC_STAT> status_;
  std::vector<Member> members_;
  bool churning_ = false;
  uint32_t count_ = 0;
  int32_t messageId_ = 0;
};

// Number, name and every field of a command message, as the stand-in prints it.
std::string taskSimDescribe(const NMLmsg& msg, std::size_t size);

// Fills `status` as the task controller does at start: every nested header stamped, the machine in
// emergency stop, manual mode, free trajectory mode, millimetres.
void taskSimInitialStatus(EMC_STAT& status);

#endif
