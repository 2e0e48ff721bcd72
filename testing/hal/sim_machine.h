// The simulated machine's HAL configuration brought up line by line in a test, so that the test can
// change a line (module parameters, drive counts) or add commands before it.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "hal_harness.h"

namespace halharness {

// Runs every command of `hal_file` (comments and blank lines skipped, leading blanks dropped), each
// after `edit(line)` has had its say.
template <class Edit>
void load_sim_machine(HalSession& hal, const std::string& hal_file, Edit edit) {
  std::ifstream in(hal_file);
  if (!in.good()) throw std::runtime_error("cannot read " + hal_file);
  for (std::string line; std::getline(in, line);) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    line = line.substr(first);
    edit(line);
    hal.must(line);
  }
}

// The PLC module's three task functions on `thread`, in the order they share it: 1, 3, 2.
inline void add_plc_tasks(HalSession& hal, const std::string& thread = "pt_Q7MVersion2_0_Task1") {
  for (const char* f : {"pf_Q7MVersion2_0_Task1", "pf_Q7MVersion2_0_Task3", "pf_Q7MVersion2_0_Task2"})
    hal.must(std::string("addf ") + f + " " + thread);
}

// The kernel and the PLC beside it, running: the emergency-stop chain closed and, with
// `panel_closed`, the panel's pause and stop contacts too.
inline void run_kernel_and_plc(HalSession& hal, bool panel_closed) {
  hal.must("loadrt motcore");
  hal.must("loadrt plc_Q7MVersion2_0");
  add_plc_tasks(hal);
  hal.must("setp pin_0.__IX0_38 1");
  if (panel_closed) {
    hal.must("setp pin_0.__IX0_36 1");
    hal.must("setp pin_0.__IX0_37 1");
  }
  hal.must("start");
}

// Wires NC axis `axis` to the CiA 402 stand-in `drive`, as the machine's own axes are wired; the
// signals are named <prefix><axis>-...
inline void net_drive(HalSession& hal, int axis, int drive, const std::string& prefix) {
  const std::string d = std::to_string(drive), n = std::to_string(axis), p = prefix + n;
  hal.must("net " + p + "-control nc.driveControl." + n + ".drive-control => cia402sim." + d + ".control");
  hal.must("net " + p + "-status cia402sim." + d + ".status => nc.driveControl." + n + ".drive-status");
  hal.must("net " + p + "-error cia402sim." + d + ".error-code => nc.driveControl." + n + ".drive-errorcode");
  hal.must("net " + p + "-pos-cmd nc.axis." + n + ".motor-pos-cmd => cia402sim." + d + ".pos-cmd");
  hal.must("net " + p + "-pos-fb cia402sim." + d + ".pos-fb => nc.axis." + n + ".motor-pos-fb");
}

// The simulated machine's NC configuration (`sim_dir`/NcConfig.ini) with Z (axis 3) following on the
// kernel's height and its calibration topping out at `lift`, as when Z is handed to the PLC; written
// to a file of its own under /tmp whose path is returned.
inline std::string z_following_config(const std::string& sim_dir, double lift, const std::string& name) {
  std::ifstream in(sim_dir + "/NcConfig.ini");
  std::stringstream out;
  for (std::string line; std::getline(in, line);) {
    out << line << "\n";
    if (line == "[AXIS_3]") out << "BD_HEIGHT_TYPE = 1\nCAL_OVER_UP_COORD = " << lift << "\n";
  }
  const std::string path = "/tmp/" + name + "_" + std::to_string(getpid()) + ".ini";
  std::ofstream(path) << out.str();
  return path;
}

// Configures the kernel with the loader `ncloader` from the file `config`, which is removed after;
// the loader's result.
inline Result load_nc_config(const std::string& ncloader, const std::string& config) {
  Result loaded = run(ncloader, "-init -path " + config);
  std::remove(config.c_str());
  return loaded;
}

}  // namespace halharness
