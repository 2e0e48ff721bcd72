// What the simulated master keeps between processes.  With a state file (named by the environment
// variable ETHERCAT_SIMULATION_STATE for the process-wide simulated master), every request is answered
// on the bus as the file last left it, and what a request writes goes back into the file, so a value
// one tool run downloads is what the next run uploads.  The file holds, per slave, one line per SDO
// entry, then the slave's application-layer state, registers, SII and FoE files:
//   sdo <master> <slave position> <index> <subindex> <value>
//   slave <master> <slave position>
//   state <master> <slave position> <AL state>
//   reg <master> <slave position> <address> <bytes>
//   sii <master> <slave position> <bytes>
//   foe <master> <slave position> <name> <bytes>
// with numbers and byte strings in hexadecimal ("-" for no bytes); the AL state is the one last
// requested (1 INIT, 2 PREOP, 3 BOOT, 4 SAFEOP, 8 OP), which the slave has reached.  A "slave" line clears the slave's
// registers and FoE files, which the lines after it give whole: one "reg" line per run of non-zero
// register bytes and one "foe" line per file; "sii" gives the SII image, each word low byte first.
// Lines for things the bus does not have, or that do not read, are passed over.  Requests hold the file under
// a lock (shared to read, exclusive to write), so processes sharing it see each other's writes whole.
#pragma once

#include "ecatserver/SimulatedMaster.h"

#include <string>

/// Name of the environment variable that names the process-wide simulated master's state file.
constexpr const char *kSimulationStateVariable = "ETHERCAT_SIMULATION_STATE";

/// The state file's text for a bus.
std::string simulatedStateText(const SimModule &module);
/// Applies a state file's text to a bus.
void applySimulatedState(const std::string &text, SimModule &module);

/// The state file, opened (created when missing) and locked for one request.  It must be a regular
/// file.  A save replaces it whole (FileStore.h): a save that fails or is killed leaves the file as
/// it was.
class SimulatedStateFile {
public:
    SimulatedStateFile(const std::string &path, bool exclusive);
    ~SimulatedStateFile();
    SimulatedStateFile(const SimulatedStateFile &) = delete;
    SimulatedStateFile &operator=(const SimulatedStateFile &) = delete;

    /// Applies the file to the bus; 0, or the errno of opening, locking or reading it.
    int load(SimModule &module);
    /// Replaces the file's text by the bus's state; 0, or the errno of the failure.
    int save(const SimModule &module);

private:
    /// Times a lock is taken again because the file was replaced before the lock was had.
    static constexpr int kLockAttempts = 1000;

    std::string path;
    int fd = -1;
    int openError = 0;
};
