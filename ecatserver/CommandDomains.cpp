/*
 * Takes a snapshot of the selected domains into a file-level table, which callers then read
 * through return_domain_info and get_num_domains. execute walks the masters and their domains, and
 * recordDomain fills one record with the domain's figures, its FMMUs and the bytes each of them
 * maps. Table and count are shared by all instances and restart at each execute, so a result must
 * be used before the next run.
 */
#include "ecatserver/CommandDomains.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <vector>

namespace {

mydomain_info mydomaininfo[CommandDomains::kTableSize];
int domaincount = 0;

constexpr uint32_t kFmmuInput = 2;   // direction code of an FMMU that maps inputs

/// Fills one record, cleared first, from a domain of an open master, with the process data as it is now.
void recordDomain(MasterDevice &device, const ec_ioctl_master_t &master, const ec_ioctl_domain_t &domain,
                  mydomain_info &info)
{
    std::memset(static_cast<void *>(&info), 0, sizeof info);
    info.index = domain.index;
    info.logical_base_address = domain.logical_base_address;
    info.expected_working_counter = domain.expected_working_counter;
    info.working_counter = master.num_devices >= 1 ? domain.working_counter : 0;
    info.data_size = domain.data_size;

    // The domain's data is fetched once, ahead of the FMMU loop, so that all windows are cut from
    // the same copy.
    std::vector<uint8_t> data(domain.data_size);
    ec_ioctl_domain_data_t request;
    device.getData(&request, domain.index, domain.data_size, data.data());

    // The stored count is the clamped one and also bounds the loop: a domain with 70 FMMUs keeps
    // the first 64, and its record says 64.
    info.fmmu_count = std::min<uint32_t>(domain.fmmu_count, kDomainFmmus);
    ec_ioctl_domain_fmmu_t fmmu;
    for (uint32_t f = 0; f < info.fmmu_count; ++f) {
        device.getFmmu(&fmmu, domain.index, f);
        mydomain_fmmu &stored = info.fmmus[f];
        stored.slave_config_alias = fmmu.slave_config_alias;
        stored.slave_config_position = fmmu.slave_config_position;
        stored.sync_index = fmmu.sync_index;
        stored.dir = fmmu.dir == kFmmuInput ? 1 : 0;
        stored.logical_address = fmmu.logical_address;
        stored.data_size = fmmu.data_size;

        // The window must lie inside the domain's data; the sum is formed in 64 bits so that a window
        // wrapping around the 32-bit address space cannot pass.
        if (fmmu.logical_address < domain.logical_base_address ||
            uint64_t{fmmu.logical_address - domain.logical_base_address} + fmmu.data_size > domain.data_size)
            throw CommandException(std::string("Fmmu information corrupted!"));
        // The check above guarantees that this subtraction cannot wrap and that the copy stays
        // inside the buffer. With base 0x1000, a data size of 16 and an FMMU of 6 bytes at 0x1004,
        // the offset is 4, 4 + 6 = 10 fits, and bytes 4 to 9 are copied.
        const uint32_t offset = fmmu.logical_address - domain.logical_base_address;
        const uint32_t bytes = std::min<uint32_t>(fmmu.data_size, kDomainFmmuData);
        for (uint32_t b = 0; b < bytes; ++b)
            stored.data[b] = data[offset + b];
    }
}

}  // namespace

CommandDomains::CommandDomains() : Command("domains", "Show configured domains.") {}

std::string CommandDomains::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << helpHeading(binaryBaseName) << std::endl
         << "Without --verbose every domain takes one line: its index," << std::endl
         << "the logical base address and size of its process data, and" << std::endl
         << "the working counter of its last exchange beside the one" << std::endl
         << "expected." << std::endl
         << std::endl
         << "With --verbose the FMMUs of each domain follow, with the" << std::endl
         << "configuration that owns each, its sync manager, direction," << std::endl
         << "logical address and size, and the process data it maps as" << std::endl
         << "hexadecimal bytes." << std::endl
         << std::endl
         << "Command-specific options:" << std::endl
         << "  --domain  -d <index>  Positive numerical domain index." << std::endl
         << "                        If omitted, all domains are shown." << std::endl
         << "  --verbose -v          Show FMMUs and process data" << std::endl
         << "                        in addition." << std::endl
         << std::endl
         << numericInfo();
    return text.str();
}

void CommandDomains::execute(const StringVector &args)
{
    // The count is cleared even before the arguments are checked, so a refused call also leaves an
    // empty table.
    domaincount = 0;
    requireNoArguments(args);

    const MasterIndexList masters = getMasterIndices();
    for (const unsigned int index : masters) {
        MasterDevice device(index);
        device.open(MasterDevice::ReadOnly);
        ec_ioctl_master_t master;
        device.getMaster(&master);
        const DomainList domains = selectedDomains(device, master);
        if (!domains.empty() && masters.size() > 1)
            std::cout << "Master" << index << std::endl;
        for (const ec_ioctl_domain_t &domain : domains) {
            // This ends the loop over the current master's domains only; later masters are still
            // opened and may print their heading, but nothing more is stored.
            if (domaincount == kTableSize)
                break;
            recordDomain(device, master, domain, mydomaininfo[domaincount]);
            // Counting comes after recordDomain returns, so a record abandoned by an exception
            // halfway is not reported, while the ones before it remain.
            ++domaincount;
        }
    }
}

const mydomain_info *CommandDomains::return_domain_info() const
{
    return domaincount == 0 ? nullptr : mydomaininfo;
}

int CommandDomains::get_num_domains() const
{
    return domaincount;
}
