// ecatserver: the EtherCAT RPC server. It serves the ethercat service to the operator panel and
// publishes the PDO share table through which the EtherCAT HAL driver's PDO values are read and its
// outputs overridden. Takes no arguments; its settings come from the environment (ServerSettings.h).
//
// Start: registers with RTAPI as "SHMEM_USR", sizes the PDO share table from the PDO entries mapped
// in the bus's slave configurations, creates it, opens its port and prints "start1 server". SIGTERM
// or SIGINT end serving: it prints "start2 server", deletes the table and leaves RTAPI. A start that
// fails prints why, undoes the RTAPI steps taken and ends with status 255. Should serving end by
// itself (the listening socket failed), it prints why, stops as on SIGTERM and ends with status 1.

#include "ecatserver/PdoShare.h"
#include "ecatserver/ServerSettings.h"
#include "ecatserver/ServiceCommand.h"
#include "ecatserver/ServiceProcessor.h"
#include "ecatserver/ethercatHandler.h"
#include "rpc/server_frame.hh"

#include "rtapi.h"

#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <thread>

namespace {

int lcec_module = -1;
int shmem_id = -1;
uint8_t *shmem_addr = nullptr;
int pdo_count = 0;

// Leaves RTAPI after a start that failed, deleting the table when it was made.
int failedStart()
{
    if (shmem_id >= 0)
        rtapi_shmem_delete(shmem_id, lcec_module);
    rtapi_exit(lcec_module);
    return -1;
}

}  // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::signal(SIGPIPE, SIG_IGN);  // a client gone is an error of its own connection
    // SIGTERM and SIGINT are taken by one thread that ends serving; every other thread keeps them
    // blocked, so none of them is interrupted in the middle of a call.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    EcatServerSettings settings;
    std::string why;
    if (!ecatServerSettingsFromEnvironment(settings, why)) {
        std::fprintf(stderr, "ecatserver: %s\n", why.c_str());
        return -1;
    }

    lcec_module = rtapi_init("SHMEM_USR");
    if (lcec_module <= 0) {
        rtapi_print_msg(RTAPI_MSG_ERR, "shmemusr main: rtapi_init returned %d\n", lcec_module);
        return -1;
    }
    try {
        pdo_count = get_pdo_num();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return failedStart();
    }
    shmem_id = rtapi_shmem_new(settings.pdoShareKey, lcec_module, pdo_share::segment_bytes(pdo_count));
    if (shmem_id < 0) {
        rtapi_print_msg(RTAPI_MSG_ERR, "shmemusr main: rtapi_shmem_new returned %d\n", shmem_id);
        return failedStart();
    }
    void *address = nullptr;
    const int mapped = rtapi_shmem_getptr(shmem_id, &address);
    if (mapped < 0 || address == nullptr) {
        rtapi_print_msg(RTAPI_MSG_ERR, "shmemusr main: rtapi_shmem_getptr returned %d\n", mapped);
        return failedStart();
    }
    shmem_addr = static_cast<uint8_t *>(address);
    pdo_share::Table table(shmem_addr, pdo_count, pdo_share::hold_for(settings.driverPeriod));

    std::unique_ptr<rpc::Server> server;
    try {
        auto handler = std::make_shared<ethercatHandler>(table);
        rpc::ServerFrame frame;
        frame.name = "ecatserver";
        frame.bind = settings.address;
        frame.port = settings.port;
        frame.limits = settings.limits;
        // Releasing every override never waits for a call slot: no flood of momentary writes keeps
        // the outputs from going back to the driver.
        frame.reserved = {(static_cast<void>(&ethercatIf::th_pdo_lcec_write_release_all),
                           "th_pdo_lcec_write_release_all")};
        server = std::make_unique<rpc::Server>(std::make_shared<ethercatServiceProcessor>(handler), frame);
        server->listen();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "ecatserver: cannot serve on %s port %d: %s\n", settings.address.c_str(), settings.port,
                     e.what());
        server.reset();
        return failedStart();
    }

    std::thread stopper([&server, &stops] {
        int signal = 0;
        sigwait(&stops, &signal);
        server->stop();
    });
    std::printf("start1 server\n");
    std::fflush(stdout);
    const std::string ended = server->serve();
    if (!ended.empty())
        std::fprintf(stderr, "ecatserver: serving ended: %s\n", ended.c_str());
    std::printf("start2 server\n");
    std::fflush(stdout);
    pthread_kill(stopper.native_handle(), SIGTERM);  // serving may have ended by itself
    stopper.join();
    server.reset();  // every worker has left the table

    const int deleted = rtapi_shmem_delete(shmem_id, lcec_module);
    if (deleted < 0)
        rtapi_print_msg(RTAPI_MSG_ERR, "shmemusr main: rtapi_free_shmem returned %d\n", deleted);
    rtapi_exit(lcec_module);
    return ended.empty() ? 0 : 1;
}
