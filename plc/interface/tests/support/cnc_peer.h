// A stand-in of the task controller for tests: a ULAPI user of the platform's RTAPI that attaches the
// CNC exchange segment and the user variables on test keys and works them only through raw byte
// offsets, as the real task controller does. Run it in a process of its own (fork).
#pragma once

#include <cstdint>

struct CncPeerPlan {
  int exchange_key;   // segment 116's stand-in
  int user_var_key;   // segment 106's stand-in
  int commands;       // entries to take from the command ring
  int messages;       // error messages to hand over one after another, "[nnnn] ..." with
  int first_message;  // the numbers first_message, first_message + 1, ...
};

// The status the peer publishes before it takes any command.
struct CncPeerStatus {
  static constexpr int32_t kMode = 2;         // AUTO
  static constexpr int32_t kState = 4;        // ON
  static constexpr int32_t kInterp = 4;       // WAITING: run, jog and parameter writes all pass
  static constexpr int32_t kReadLine = 77;    // published last
  static constexpr const char* kFile = "peer.nc";
  static constexpr const char* kVersion = "PEER0001";  // all eight bytes, no terminator
  static double axisOutput(int k) { return 100.0 + k; }
  static constexpr int kUserVariable = 399;
  static constexpr double kUserValue = 4242.5;
};

// One command as the peer took it: the code and the first 20 bytes of its parameters.
struct CncPeerEntry {
  int32_t code;
  uint8_t params[20];
};

// Publishes the status, waits until the PLC has found the ring full once (so the PLC side meets a
// full ring for certain), then takes `commands` entries in ring order while it hands over the
// messages, and writes the entries it took to `out_fd`. 0 when all went through, else the number of
// the step that failed or timed out.
int runCncPeer(const CncPeerPlan& plan, int out_fd);
