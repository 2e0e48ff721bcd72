// ecatserver as a child process of a test, on a free port of 127.0.0.1 and a PDO share table key of
// the test process, on the simulated bus; the table attached as the driver attaches it; and
// generated ethercat clients connected to the server over TCP.
#pragma once

#include "ecatserver/PdoShare.h"
#include "ethercat.h"
#include "testing/process/child_process.h"
#include "testing/thrift/service_client.h"
#include "testing/thrift/tcp_ports.h"

#include <gtest/gtest.h>
#include <sys/shm.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#ifndef ECATSERVER
#error "ECATSERVER must name the ecatserver program"
#endif

namespace ecatserver_test {

using namespace apache::thrift;
using thrift_testing::freePort;

inline key_t testKey() { return static_cast<key_t>(0x45430000 | (getpid() & 0xFFFF)); }

inline bool segmentExists(key_t key) { return shmget(key, 0, 0) >= 0; }

inline void removeSegment(key_t key)
{
    const int id = shmget(key, 0, 0);
    if (id >= 0)
        shmctl(id, IPC_RMID, nullptr);
}

// The table as the driver attaches it.
class Attached {
public:
    explicit Attached(key_t key) : id_(shmget(key, 0, 0))
    {
        void *p = id_ >= 0 ? shmat(id_, nullptr, 0) : reinterpret_cast<void *>(-1);
        if (p != reinterpret_cast<void *>(-1))
            base_ = static_cast<uint8_t *>(p);
    }
    ~Attached()
    {
        if (base_)
            shmdt(base_);
    }
    uint8_t *base() const { return base_; }
    size_t bytes() const
    {
        shmid_ds ds{};
        return shmctl(id_, IPC_STAT, &ds) == 0 ? ds.shm_segsz : 0;
    }
    uint8_t &flags(int k) { return base_[1 + 16 * k]; }
    uint32_t data(int k) const
    {
        uint32_t v;
        std::memcpy(&v, base_ + 1 + 16 * k + 12, sizeof v);
        return v;
    }

private:
    int id_;
    uint8_t *base_ = nullptr;
};

// The program, its standard output and error on one pipe.
class EcatServer {
public:
    // `before` runs with the port and the key before the program starts.
    explicit EcatServer(const ChildProcess::Environment &extra = {},
                        const std::function<void(int, key_t)> &before = {})
        : port(freePort()), key(testKey())
    {
        removeSegment(key);
        if (before)
            before(port, key);
        ChildProcess::Environment environment = {
            {"ETHERCAT_SIMULATION", "1"},
            {"ETHERCAT_SIMULATION_STATE", std::nullopt},
            {"ECATSERVER_ADDRESS", std::nullopt},
            {"ECATSERVER_DRIVER_PERIOD_NS", std::nullopt},
            {"ECATSERVER_PORT", std::to_string(port)},
            {"ECATSERVER_PDO_SHARE_KEY", std::to_string(key)},
        };
        environment.insert(environment.end(), extra.begin(), extra.end());
        process = std::make_unique<ChildProcess>(std::vector<std::string>{ECATSERVER}, environment, true);
    }
    ~EcatServer()
    {
        process.reset();
        removeSegment(key);
    }

    int port;
    key_t key;
    std::unique_ptr<ChildProcess> process;
};

// A generated client on a connection of its own.
using Client = thrift_testing::ServiceConnection<ethercatClient>;

}  // namespace ecatserver_test
