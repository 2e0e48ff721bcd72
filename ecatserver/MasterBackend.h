// How MasterDevice reaches the master module: open a device node, issue one request on it, close it.
// Each call fails with -1 and errno, like the POSIX functions it stands for.
//
// The backend in use is chosen once per MasterDevice, when the object is made:
//   - the backend installed by setMasterBackend(), when one is installed (tests);
//   - else the process-wide simulated master, when the environment variable ETHERCAT_SIMULATION is set
//     to anything but "" or "0" (the simulated machine and the service's tests set it);
//   - else the real device nodes, through open(2), ioctl(2) and close(2).
#pragma once

#include <memory>
#include <string>

class MasterBackend {
public:
    virtual ~MasterBackend() = default;

    /// Opens a device node with O_RDONLY or O_RDWR; a descriptor, or -1 with errno.
    virtual int open(const std::string &path, int flags) = 0;
    /// Issues a request with its argument (a record's address, or a value); the module's result, or -1
    /// with errno.
    virtual int request(int fd, unsigned long request, unsigned long argument) = 0;
    /// Closes a descriptor; 0, or -1 with errno.
    virtual int close(int fd) = 0;
};

/// The real device nodes.
class PosixMasterBackend : public MasterBackend {
public:
    int open(const std::string &path, int flags) override;
    int request(int fd, unsigned long request, unsigned long argument) override;
    int close(int fd) override;
};

/// Name of the environment variable that selects the simulated master.
constexpr const char *kSimulationVariable = "ETHERCAT_SIMULATION";

/// The backend a MasterDevice made now would use.
std::shared_ptr<MasterBackend> currentMasterBackend();

/// Installs a backend for every MasterDevice made from now on; nullptr returns to the choice by environment.
void setMasterBackend(std::shared_ptr<MasterBackend> backend);
