// RTAPI keys of the segments the PLC opens. The defaults are the system's keys; a test sets its own
// keys before attaching so that it never touches the segments of a running machine.
#pragma once

struct PlcShmKeys {
  int nc = 301;            // NC memory segment
  int mcode = 105;         // M-code request record
  int user_var = 106;      // user variables
  int cnc_exchange = 116;  // CNC exchange record
  int plc = 500;           // PLC memory segment
};

extern PlcShmKeys plc_shm_keys;
