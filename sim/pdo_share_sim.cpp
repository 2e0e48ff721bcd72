// A stand-in for the EtherCAT HAL driver's side of ecatserver's PDO share table, for the simulated
// machine. It attaches the table ecatserver made, keys one record per PDO entry mapped in the bus's
// slave configurations (the simulated bus with ETHERCAT_SIMULATION=1), and every driver period
// publishes a changing value for each input entry and applies the value of each overridden record to
// its output. It prints a line when an override starts, changes its value or ends:
//   override 0 2 0x6040:00 = 0x0000000f
//   released 0 2 0x6040:00
// The table's key and the period are ecatserver's settings (ECATSERVER_PDO_SHARE_KEY,
// ECATSERVER_DRIVER_PERIOD_NS). Ends on SIGTERM or SIGINT; exit status 1 when there is no table or
// the bus cannot be listed, 2 when it is given an argument (it takes none).
#include "ecatserver/CommandConfig.h"
#include "ecatserver/PdoShare.h"
#include "ecatserver/ServerSettings.h"
#include "ecatserver/ServiceCommand.h"

#include "rtapi.h"

#include <signal.h>
#include <sys/shm.h>

#include <cstdio>
#include <exception>
#include <map>
#include <thread>

namespace {

volatile sig_atomic_t running = 1;

void stop(int) { running = 0; }

void print(const char *what, const pdo_share::Key &k)
{
    std::printf("%s %u %u 0x%04x:%02x", what, k.master_index, k.slave_position, k.pdo_index, k.pdo_subindex);
}

}  // namespace

int main(int argc, char **)
{
    // Its settings are ecatserver's environment: a word on the command line is a mistake.
    if (argc > 1) {
        std::fprintf(stderr, "usage: pdo_share_sim   (no arguments; see ECATSERVER_PDO_SHARE_KEY and "
                             "ECATSERVER_DRIVER_PERIOD_NS)\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    EcatServerSettings settings;
    std::string why;
    if (!ecatServerSettingsFromEnvironment(settings, why)) {
        std::fprintf(stderr, "pdo_share_sim: %s\n", why.c_str());
        return 1;
    }

    std::vector<pdo_share::DriverStandIn::Slot> slots;
    int entries = 0;
    try {
        CommandConfig command;
        ecat_service::commonSetup(command);
        command.setVerbosity(Command::Quiet);
        command.execute(ecat_service::commandArgs);
        entries = pdo_share::mapped_entries(command.return_config_info(), command.get_num_config());
        slots = pdo_share::configured_slots(command.return_config_info(), command.get_num_config());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "pdo_share_sim: %s\n", e.what());
        return 1;
    }
    // Only ecatserver makes the table: without it there is nothing to drive.
    if (shmget(settings.pdoShareKey, 0, 0) < 0) {
        std::fprintf(stderr, "pdo_share_sim: there is no PDO share table (key %d): ecatserver is not running\n",
                     settings.pdoShareKey);
        return 1;
    }
    const int module = rtapi_init("pdo_share_sim");
    if (module < 0) {
        std::fprintf(stderr, "pdo_share_sim: rtapi_init failed (%d)\n", module);
        return 1;
    }
    const int segment = rtapi_shmem_new(settings.pdoShareKey, module, pdo_share::segment_bytes(entries));
    void *base = nullptr;
    if (segment < 0 || rtapi_shmem_getptr(segment, &base) < 0 || base == nullptr) {
        std::fprintf(stderr, "pdo_share_sim: cannot attach the PDO share table of %d entries\n", entries);
        if (segment >= 0)
            rtapi_shmem_delete(segment, module);
        rtapi_exit(module);
        return 1;
    }

    signal(SIGTERM, stop);
    signal(SIGINT, stop);
    pdo_share::DriverStandIn driver(static_cast<uint8_t *>(base), entries);
    driver.attach(slots);
    std::printf("pdo_share_sim: %zu records, period %lld ns\n", slots.size(),
                static_cast<long long>(settings.driverPeriod.count()));
    std::map<int, uint32_t> overridden;  // record -> value applied in the last period
    auto next = std::chrono::steady_clock::now();
    while (running) {
        driver.cycle();
        std::map<int, uint32_t> now;
        for (const pdo_share::DriverStandIn::Applied &a : driver.take_applied())
            now[a.record] = a.data;
        for (const auto &[record, value] : now) {
            auto before = overridden.find(record);
            if (before == overridden.end() || before->second != value) {
                print("override", slots[record].key);
                std::printf(" = 0x%08x\n", value);
            }
        }
        for (const auto &[record, value] : overridden) {
            if (now.count(record) == 0) {
                print("released", slots[record].key);
                std::printf("\n");
            }
        }
        overridden = std::move(now);
        next += settings.driverPeriod;
        std::this_thread::sleep_until(next);
    }
    rtapi_shmem_delete(segment, module);
    rtapi_exit(module);
    return 0;
}
