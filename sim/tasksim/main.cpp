// tasksim NMLFILE
//
// The task controller stand-in: master of the buffers emcCommand, emcStatus and emcError declared in
// NMLFILE (process "tasksim"; the engine joins them as "xemc"). It publishes EMC_STAT at once, after
// every change and every 100 ms with the task heartbeat advanced (unless a raw status message stands
// in the buffer until "publish"); prints each command it takes as
// one line (number, name, fields) and answers it in the status; reads control lines on standard
// input (see tasksim.hh) and answers each with one line. Ends on SIGTERM or SIGINT, removing the
// buffers. Buffers left by a stand-in that was killed are taken over.

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cmd_msg.hh"
#include "nml.hh"
#include "nml_oi.hh"
#include "rcs_print.hh"
#include "stat_msg.hh"

#include "engine/emc.hh"
#include "sim/tasksim/tasksim.hh"

namespace {

volatile sig_atomic_t stopRequested = 0;

void onStop(int) { stopRequested = 1; }

// A message of any type and size with a body of one byte value, for `raw` and `raw-status`.
class RawMessage : public NMLmsg {
 public:
  RawMessage(NMLTYPE type, long size, uint8_t fill) : NMLmsg(type, sizeof(RawMessage)) {
    std::memset(body, fill, sizeof body);
    this->size = size;
  }
  unsigned char body[kTaskSimRawMax - sizeof(NMLmsg)];
};

int writeRaw(NML& channel, const TaskSimPost& p) {
  auto m = std::make_unique<RawMessage>(p.type, p.size ? p.size : static_cast<long>(sizeof(NMLmsg)) + 256, p.fill);
  return channel.write(*m);
}

template <class M, std::size_t N>
int writeText(NML& channel, M& message, char (&member)[N], const std::string& text) {
  std::memset(member, 0, N);
  std::memcpy(member, text.data(), std::min(N, text.size()));
  return channel.write(message);
}

// An operator message of ours (types 11 to 13): an id, then the text.
template <class M, std::size_t N>
int writeOperator(NML& channel, int32_t id, char (M::*member)[N], const std::string& text) {
  M m;
  m.id = id;
  return writeText(channel, m, m.*member, text);
}

// Writes one message on the error channel; 0 when it was written.
int post(NML& channel, const TaskSimPost& p, int32_t id) {
  if (p.raw) return writeRaw(channel, p);
  switch (p.type) {
    case EMC_OPERATOR_ERROR_TYPE:
      return writeOperator(channel, id, &EMC_OPERATOR_ERROR::error, p.text);
    case EMC_OPERATOR_TEXT_TYPE:
      return writeOperator(channel, id, &EMC_OPERATOR_TEXT::text, p.text);
    case EMC_OPERATOR_DISPLAY_TYPE:
      return writeOperator(channel, id, &EMC_OPERATOR_DISPLAY::display, p.text);
    case NML_ERROR_TYPE: {
      NML_ERROR m;
      return writeText(channel, m, m.error, p.text);
    }
    case NML_TEXT_TYPE: {
      NML_TEXT m;
      return writeText(channel, m, m.text, p.text);
    }
    case NML_DISPLAY_TYPE: {
      NML_DISPLAY m;
      return writeText(channel, m, m.display, p.text);
    }
    default:
      return -1;
  }
}

// Both vocabularies on the error channel, should a configuration encode it neutrally.
int errorFormat(NMLTYPE type, void* buffer, CMS* cms) {
  return emcFormat(type, buffer, cms) || nmlErrorFormat(type, buffer, cms);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tasksim NMLFILE\n");
    return 2;
  }
  const char* file = argv[1];
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  set_rcs_print_destination(RCS_PRINT_TO_STDERR);  // standard output carries the answers

  struct sigaction sa {};
  sa.sa_handler = onStop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // Master of all three: creates the buffers, or takes over those a killed stand-in left.
  auto* command = new NML(emcFormat, "emcCommand", "tasksim", file, 0, 1);
  auto* status = new NML(emcFormat, "emcStatus", "tasksim", file, 0, 1);
  auto* error = new NML(errorFormat, "emcError", "tasksim", file, 0, 1);
  auto closeAll = [&] {
    delete error;
    delete status;
    delete command;
  };
  if (!command->valid() || !status->valid() || !error->valid()) {
    std::fprintf(stderr, "tasksim: cannot open the buffers emcCommand, emcStatus and emcError of %s\n", file);
    closeAll();
    return 1;
  }

  TaskSim sim;
  bool publishFailed = false;
  bool publishing = true;
  bool reading = true;
  auto publish = [&] {
    if (!publishing) return;
    if (status->write(sim.status()) != 0 && !publishFailed) {
      std::printf("error: the status could not be published\n");
      publishFailed = true;
    }
  };
  publish();
  std::printf("tasksim: ready\n");

  using Clock = std::chrono::steady_clock;
  auto nextBeat = Clock::now() + std::chrono::milliseconds(100);
  std::string input;
  bool inputOpen = true;
  int32_t messageId = 0;
  bool readFailed = false;

  while (!stopRequested) {
    pollfd fd{inputOpen ? STDIN_FILENO : -1, POLLIN, 0};
    poll(&fd, 1, sim.churning() ? 1 : 10);

    if (inputOpen && (fd.revents & (POLLIN | POLLHUP))) {
      char buf[4096];
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) {
        inputOpen = false;
      } else {
        input.append(buf, static_cast<std::size_t>(n));
      }
      for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
        std::string line = input.substr(0, end);
        input.erase(0, end + 1);
        TaskSimReply r = sim.control(line);
        if (r.post && post(*error, *r.post, ++messageId) != 0) {
          r.line = "error: the error channel refused the message";
        }
        if (r.publishing) publishing = *r.publishing;
        if (r.reading) reading = *r.reading;
        if (r.statusPost && writeRaw(*status, *r.statusPost) != 0) {
          r.line = "error: the status channel refused the message";
        }
        if (r.changed) publish();
        std::printf("%s\n", r.line.c_str());
      }
    }

    NMLTYPE type = reading ? command->read() : 0;
    if (type > 0) {
      NMLmsg* msg = command->get_address();
      TaskSimCommand c = sim.command(*msg, static_cast<std::size_t>(msg->size));
      publish();
      std::printf("%s\n", c.line.c_str());
    } else if (type < 0 && !readFailed) {
      std::printf("error: reading emcCommand failed\n");
      readFailed = true;
    }

    if (sim.churning()) {
      sim.churn();
      publish();
    }
    if (Clock::now() >= nextBeat) {
      nextBeat += std::chrono::milliseconds(100);
      sim.heartbeat();
      publish();
    }
  }

  closeAll();
  return 0;
}
