// The stop events of one scan, in one place.
//
// Which of the panel's program stop, reset and pause and the emergency stop stand in this scan, and
// what each asks of a sequence. Every sequence reads them through scan_stops() and the three
// questions below, so that no block picks its own subset of the stop flags:
//
//   scan_stops_end(s)     the sequence ends as a reset ends it: whatever it switched on goes off,
//                         its requests are withdrawn, it is back in its idle state and nothing of it
//                         resumes on a later cycle start. A reset, a program stop, or an emergency
//                         stop in a mode in which it does not pause (every mode but 2.0 and 4.0),
//                         for as long as it stands.
//   scan_stops_pause(s)   the sequence parks, to resume on a cycle start: a pause, or an emergency
//                         stop in modes 2.0 and 4.0 for as long as it stands (so no cycle start
//                         resumes anything while it stands). Never together with an end: an end
//                         wins.
//   scan_stops_release(s) an ending sequence releases the part program (reset, program stop); an
//                         emergency stop leaves it held, so that no path runs without its process.
//
// The flags are the one-scan command flags the main program latches at the start of its scan
// (G_BPLCRESETBUFFER, G_BPLCSTOPBUFFER, G_BPLCPAUSEBUFFER; the emergency-stop block raises the pause
// flag on a new stop in modes 2.0 and 4.0), the conditioned emergency stop
// G_BCONTROLPANELEMERGENCYSTOP and the machine mode G_DCURMODE. They are read from the globals
// directly, whatever a block's own references hold, and never written.
#pragma once

#include <cstring>

#include "plc/program/global_refs.h"

struct ScanStops {
  bool reset = false;             // G_BPLCRESETBUFFER
  bool program_stop = false;      // G_BPLCSTOPBUFFER: the panel's program stop
  bool pause = false;             // G_BPLCPAUSEBUFFER
  bool emergency = false;         // G_BCONTROLPANELEMERGENCYSTOP stands
  bool emergency_pauses = false;  // the mode (2.0, 4.0) in which the emergency stop pauses
};

// The machine modes in which an emergency stop pauses the program instead of ending it.
constexpr bool scan_stops_mode_pauses(LREAL mode) { return mode == 2.0 || mode == 4.0; }

// The events of this scan, as the globals hold them now.
inline ScanStops scan_stops() {
  ScanStops s;
  s.reset = *__GET_GLOBAL_G_BPLCRESETBUFFER() != 0;
  s.program_stop = *__GET_GLOBAL_G_BPLCSTOPBUFFER() != 0;
  s.pause = *__GET_GLOBAL_G_BPLCPAUSEBUFFER() != 0;
  s.emergency = *__GET_GLOBAL_G_BCONTROLPANELEMERGENCYSTOP() != 0;
  LREAL mode;
  std::memcpy(&mode, __GET_GLOBAL_G_DCURMODE(), sizeof mode);  // LREAL cells lie on 4-byte bounds
  s.emergency_pauses = scan_stops_mode_pauses(mode);
  return s;
}

inline bool scan_stops_end(const ScanStops& s) {
  return s.reset || s.program_stop || (s.emergency && !s.emergency_pauses);
}
inline bool scan_stops_pause(const ScanStops& s) {
  return !scan_stops_end(s) && (s.pause || (s.emergency && s.emergency_pauses));
}
inline bool scan_stops_release(const ScanStops& s) { return s.reset || s.program_stop; }
// Any event that stops a sequence: an end or a pause.
inline bool scan_stops_any(const ScanStops& s) { return scan_stops_end(s) || scan_stops_pause(s); }
