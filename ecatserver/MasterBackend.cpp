/*
 * Hands device calls straight to the POSIX functions and picks the backend a new device gets. The
 * mutex guards installedBackend alone and is held just while that pointer is copied or replaced; a
 * device keeps its backend alive through its own shared pointer.
 */
#include "ecatserver/MasterBackend.h"

#include "ecatserver/SimulatedMaster.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/ioctl.h>
#include <unistd.h>

int PosixMasterBackend::open(const std::string &path, int flags)
{
    return ::open(path.c_str(), flags);
}

int PosixMasterBackend::request(int fd, unsigned long request, unsigned long argument)
{
    return ::ioctl(fd, request, argument);
}

int PosixMasterBackend::close(int fd)
{
    return ::close(fd);
}

namespace {

std::mutex backendMutex;
std::shared_ptr<MasterBackend> installedBackend;

bool simulationRequested()
{
    const char *value = std::getenv(kSimulationVariable);
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

std::shared_ptr<MasterBackend> currentMasterBackend()
{
    {
        std::lock_guard<std::mutex> lock(backendMutex);
        if (installedBackend)
            return installedBackend;
    }
    if (simulationRequested())
        return processSimulatedMaster();
    // Made by the first call that gets here and shared afterwards; C++ makes this initialisation
    // thread-safe.
    static const std::shared_ptr<MasterBackend> posix = std::make_shared<PosixMasterBackend>();
    return posix;
}

void setMasterBackend(std::shared_ptr<MasterBackend> backend)
{
    std::lock_guard<std::mutex> lock(backendMutex);
    installedBackend = std::move(backend);
}
