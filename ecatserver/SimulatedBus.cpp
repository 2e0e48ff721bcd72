// The bus the simulated master comes up with, and the SII images of simulated slaves.
#include "ecatserver/SimulatedMaster.h"

#include "ecatserver/SiiCrc.h"

#include <cstring>

namespace {

constexpr uint32_t kSimVendor = 0x00000e1a;

// Lays a value out least significant byte first: 0x0237 in 2 bytes becomes 37 02. A count below
// the value's width drops the upper bytes, and it must not exceed 8, since a 64-bit value cannot
// be shifted by 64 or more.
std::vector<uint8_t> littleEndian(uint64_t value, std::size_t bytes)
{
    std::vector<uint8_t> image(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        image[i] = static_cast<uint8_t>(value >> (8 * i));
    return image;
}

// No terminating zero is added, so "SIM-DRV1" gives 8 bytes, which agrees with the 64 bits
// declared for the device name object.
std::vector<uint8_t> textBytes(const std::string &text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Write access is given in all three states (PREOP, SAFEOP, OP) or in none. Read access keeps the
// default of SimSdoEntry; an object that differs has to change it afterwards.
SimSdoEntry entry(uint8_t subindex, uint16_t dataType, uint16_t bitLength, std::vector<uint8_t> value,
                  bool writable, const std::string &description)
{
    SimSdoEntry e;
    e.subindex = subindex;
    e.dataType = dataType;
    e.bitLength = bitLength;
    e.writeAccess = writable ? std::array<uint8_t, 3>{{1, 1, 1}} : std::array<uint8_t, 3>{{0, 0, 0}};
    e.description = description;
    e.value = std::move(value);
    return e;
}

// Fills in what the simulated slaves have in common. The ports start with 0xffff, meaning no
// neighbour, and wireLine later replaces that where a link exists.
SimSlave slave(uint32_t product, uint32_t serial, const std::string &name, const std::string &order,
               const std::string &group)
{
    SimSlave s;
    s.info.vendor_id = kSimVendor;
    s.info.product_code = product;
    s.info.revision_number = 0x00010000;
    s.info.serial_number = serial;
    s.info.al_state = AlOp;
    s.info.current_on_ebus = 100;
    setRecordText(s.info.name, name);
    setRecordText(s.info.order, order);
    setRecordText(s.info.group, group);
    for (auto &port : s.info.ports)
        port.next_slave = 0xffff;
    return s;
}

/// Links the slaves in a line: port 0 towards the master, port 1 to the next slave; the last one closes the loop.
void wireLine(std::vector<SimSlave> &slaves)
{
    // With three slaves, slave 1 gets neighbour 0 on port 0 and neighbour 2 on port 1, a receive
    // time of 1100 and a transmission delay of 100, which is the 100 per hop set in
    // delay_to_next_dc.
    for (std::size_t k = 0; k < slaves.size(); ++k) {
        ec_ioctl_slave_t &info = slaves[k].info;
        info.ports[0].desc = k == 0 ? 3 : 2;
        info.ports[0].link_up = 1;
        info.ports[0].signal_detected = 1;
        info.ports[0].next_slave = k == 0 ? 0xffff : static_cast<uint16_t>(k - 1);
        info.ports[0].receive_time = static_cast<uint32_t>(1000 + 100 * k);
        info.ports[1].desc = 2;
        if (k + 1 < slaves.size()) {
            info.ports[1].link_up = 1;
            info.ports[1].signal_detected = 1;
            info.ports[1].next_slave = static_cast<uint16_t>(k + 1);
            info.ports[1].delay_to_next_dc = 100;
        } else {
            // The next_slave of this port is left at the 0xffff that slave() gave it.
            info.ports[1].loop_closed = 1;
        }
        info.transmission_delay = static_cast<uint32_t>(100 * k);
    }
}

SimPdo pdo(uint16_t index, const std::string &name, std::vector<SimPdoEntry> entries)
{
    SimPdo p;
    p.index = index;
    p.name = name;
    p.entries = std::move(entries);
    return p;
}

SimSync sync(uint16_t start, uint16_t size, uint8_t control, std::vector<SimPdo> pdos)
{
    SimSync s;
    s.physicalStartAddress = start;
    s.defaultSize = size;
    s.controlRegister = control;
    s.enable = 1;
    s.pdos = std::move(pdos);
    return s;
}

// Vendor and product are copied from the slave itself, so the configuration matches the device at
// that position. Directions, PDOs and SDOs are left for the caller to add.
SimConfig configFor(uint16_t position, const SimSlave &slave)
{
    SimConfig config;
    config.position = position;
    config.vendorId = slave.info.vendor_id;
    config.productCode = slave.info.product_code;
    config.slavePosition = position;
    config.watchdogDivider = 2498;
    config.watchdogIntervals = 1000;
    return config;
}

// Places the next block of process data directly behind the earlier ones, so the order of the
// calls decides the domain's layout. The size is in bytes.
void appendFmmu(SimDomain &domain, uint16_t position, uint8_t sync, uint32_t dir, uint32_t size)
{
    SimFmmu fmmu;
    fmmu.configPosition = position;
    fmmu.syncIndex = sync;
    fmmu.dir = dir;
    // Must be computed before the data grows: the present size is the offset of the new block.
    // After blocks of 1, 1 and 6 bytes the next one starts at base + 8.
    fmmu.logicalAddress = domain.logicalBaseAddress + static_cast<uint32_t>(domain.data.size());
    fmmu.dataSize = size;
    domain.fmmus.push_back(fmmu);
    domain.data.resize(domain.data.size() + size, 0);
    // Direction 1 is output here. A successful write counts 2 and a read counts 1, as in the
    // working counter of an EtherCAT LRW datagram.
    domain.expectedWorkingCounter += dir == 1 ? 2 : 1;
}

}  // namespace

// Builds the fixed area of 64 words, then one strings category and the end marker. It reads the
// alias, identity and mailbox fields of info, so those must be final before the call.
std::vector<uint16_t> makeSiiImage(const ec_ioctl_slave_t &info)
{
    std::vector<uint16_t> words(64, 0);
    words[0] = 0x0c80;   // PDI control
    words[4] = info.alias;
    // 32-bit identity values are stored low word first: product 0x00030001 becomes 0x0001 in word
    // 10 and 0x0003 in word 11.
    words[8] = static_cast<uint16_t>(info.vendor_id);
    words[9] = static_cast<uint16_t>(info.vendor_id >> 16);
    words[10] = static_cast<uint16_t>(info.product_code);
    words[11] = static_cast<uint16_t>(info.product_code >> 16);
    words[12] = static_cast<uint16_t>(info.revision_number);
    words[13] = static_cast<uint16_t>(info.revision_number >> 16);
    words[14] = static_cast<uint16_t>(info.serial_number);
    words[15] = static_cast<uint16_t>(info.serial_number >> 16);
    words[20] = info.boot_rx_mailbox_offset;
    words[21] = info.boot_rx_mailbox_size;
    words[22] = info.boot_tx_mailbox_offset;
    words[23] = info.boot_tx_mailbox_size;
    words[24] = info.std_rx_mailbox_offset;
    words[25] = info.std_rx_mailbox_size;
    words[26] = info.std_tx_mailbox_offset;
    words[27] = info.std_tx_mailbox_size;
    words[28] = info.mailbox_protocols;
    words[62] = 0x0001;   // EEPROM size: 2 KiB
    words[63] = 0x0001;   // layout version

    // The checksum runs over words 0 to 6 as 14 bytes, low byte first, so the PDI control word and
    // the alias have to be set by now. The result leaves the high byte of word 7 at zero.
    uint8_t head[14];
    for (int i = 0; i < 7; ++i) {
        head[2 * i] = static_cast<uint8_t>(words[i]);
        head[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    words[7] = calcSiiCrc(head, sizeof head);

    // Strings category: count, then each string as length and characters, padded to whole words.
    const std::string name(info.name, strnlen(info.name, sizeof info.name));
    // The braces list two elements, not a size and a fill value: one string in the category, then
    // that string's length.
    std::vector<uint8_t> strings{1, static_cast<uint8_t>(name.size())};
    strings.insert(strings.end(), name.begin(), name.end());
    if (strings.size() % 2 != 0)
        strings.push_back(0);
    words.push_back(10);
    // The category length is in words and excludes its two header words. "SIM-DRV1 Servo drive"
    // has 20 characters, so 22 bytes or 11 words; a name of 21 characters would give 23 bytes,
    // padded to 24, or 12 words.
    words.push_back(static_cast<uint16_t>(strings.size() / 2));
    // The padding above makes the size even, which keeps strings[i + 1] in range on the last pass.
    for (std::size_t i = 0; i < strings.size(); i += 2)
        words.push_back(static_cast<uint16_t>(strings[i] | (strings[i + 1] << 8)));
    // Marks the end of the categories. For the servo drive the image comes to 64 + 2 + 11 + 1 = 78
    // words.
    words.push_back(0xffff);
    return words;
}

// Builds one master with three slaves, their configurations and one domain. The order matters: the
// slaves are completed, copied into the master, wired and given their SII images, and the
// configurations then copy identity and PDOs from the master's slaves.
SimModule defaultSimulatedBus()
{
    SimMaster master;
    ec_ioctl_master_t &info = master.info;
    info.phase = 2;
    info.active = 1;
    info.num_devices = 1;
    const uint8_t mac[6] = {0x02, 0x00, 0x00, 0xec, 0xa7, 0x01};
    std::memcpy(info.devices[0].mac_address, mac, sizeof mac);
    info.devices[0].attached = 1;
    info.devices[0].link_state = 1;
    info.devices[0].tx_count = info.tx_count = 1000000;
    info.devices[0].rx_count = info.rx_count = 1000000;
    info.devices[0].tx_bytes = info.tx_bytes = 60000000;
    info.devices[0].rx_bytes = info.rx_bytes = 60000000;
    for (int i = 0; i < 3; ++i) {
        info.devices[0].tx_frame_rates[i] = info.tx_frame_rates[i] = 1000000;   // 1000 frames/s
        info.devices[0].rx_frame_rates[i] = info.rx_frame_rates[i] = 1000000;
        info.devices[0].tx_byte_rates[i] = info.tx_byte_rates[i] = 60000;
        info.devices[0].rx_byte_rates[i] = info.rx_byte_rates[i] = 60000;
    }
    info.app_time = 852076800000000000ull;
    info.dc_ref_time = 852076800000000000ull;
    // The bus position of the servo drive, which is the slave given distributed clocks below.
    info.ref_clock = 2;

    // Position 0: bus coupler, no process data of its own.
    SimSlave coupler = slave(0x00010001, 1001, "SIM-CPL1 Bus coupler", "SIM-CPL1", "Couplers");
    // Negative because the coupler feeds current to the bus, where the other slaves draw 100.
    coupler.info.current_on_ebus = -2000;

    // Position 1: eight digital outputs and eight digital inputs.
    SimSlave io = slave(0x00020001, 2001, "SIM-DIO8 Digital I/O 8+8", "SIM-DIO8", "Digital I/O");
    std::vector<SimPdoEntry> outputs, inputs;
    // Eight entries of one bit, with subindices 1 to 8, fill exactly the 1 byte given to each sync
    // manager and to each FMMU of this slave.
    for (uint8_t bit = 1; bit <= 8; ++bit) {
        outputs.push_back({0x7000, bit, 1, "Output " + std::to_string(bit)});
        inputs.push_back({0x6000, bit, 1, "Input " + std::to_string(bit)});
    }
    io.syncs.push_back(sync(0x0f00, 1, 0x44, {pdo(0x1600, "Outputs", outputs)}));
    io.syncs.push_back(sync(0x1000, 1, 0x00, {pdo(0x1a00, "Inputs", inputs)}));

    // Position 2: servo drive with CoE (and FoE, SoE), distributed clocks.
    SimSlave drive = slave(0x00030001, 3001, "SIM-DRV1 Servo drive", "SIM-DRV1", "Drives");
    drive.info.std_rx_mailbox_offset = 0x1000;
    drive.info.std_rx_mailbox_size = 128;
    drive.info.std_tx_mailbox_offset = 0x1080;
    drive.info.std_tx_mailbox_size = 128;
    drive.info.boot_rx_mailbox_offset = 0x1000;
    drive.info.boot_rx_mailbox_size = 128;
    drive.info.boot_tx_mailbox_offset = 0x1080;
    drive.info.boot_tx_mailbox_size = 128;
    drive.info.mailbox_protocols = 0x0c | 0x10;   // CoE, FoE, SoE
    drive.info.has_general_category = 1;
    drive.info.coe_details = 0x3f;
    drive.info.dc_supported = 1;
    drive.info.has_dc_system_time = 1;
    drive.info.dc_range = 1;
    // The place in syncs is the sync manager's index, so the two mailboxes must come first as 0
    // and 1. Their addresses and sizes repeat the mailbox fields above: 0x1000 + 128 = 0x1080.
    drive.syncs.push_back(sync(0x1000, 128, 0x26, {}));
    drive.syncs.push_back(sync(0x1080, 128, 0x22, {}));
    // 16 + 32 bits make the 6 bytes of this sync manager; the inputs below add up the same way.
    drive.syncs.push_back(sync(0x1100, 6, 0x64,
                               {pdo(0x1600, "Outputs", {{0x6040, 0, 16, "Controlword"},
                                                        {0x607a, 0, 32, "Target position"}})}));
    drive.syncs.push_back(sync(0x1400, 6, 0x20,
                               {pdo(0x1a00, "Inputs", {{0x6041, 0, 16, "Statusword"},
                                                       {0x6064, 0, 32, "Position actual value"}})}));
    // The order here is the order in which SDOs are listed by position. Read by their CoE data
    // types, 0x3f800000 is 1.0, 0x4004000000000000 is 2.5 and 0xfffe is -2.
    drive.sdos = {
        {0x1000, "Device type", {entry(0, 0x0007, 32, littleEndian(0x00020192, 4), false, "Device type")}},
        {0x1008, "Device name", {entry(0, 0x0009, 64, textBytes("SIM-DRV1"), false, "Device name")}},
        {0x1018,
         "Identity",
         {entry(0, 0x0005, 8, {4}, false, "SubIndex 000"),
          entry(1, 0x0007, 32, littleEndian(kSimVendor, 4), false, "Vendor ID"),
          entry(2, 0x0007, 32, littleEndian(0x00030001, 4), false, "Product code"),
          entry(3, 0x0007, 32, littleEndian(0x00010000, 4), false, "Revision"),
          entry(4, 0x0007, 32, littleEndian(3001, 4), false, "Serial number")}},
        {0x2000, "Following error window", {entry(0, 0x0008, 32, littleEndian(0x3f800000, 4), true, "Window")}},
        {0x2001, "Gear ratio", {entry(0, 0x0011, 64, littleEndian(0x4004000000000000ull, 8), true, "Ratio")}},
        {0x2002, "Temperature", {entry(0, 0x0003, 16, littleEndian(0xfffe, 2), false, "Temperature")}},
        {0x2003, "Password", {entry(0, 0x0007, 32, littleEndian(0, 4), true, "Password")}},
        {0x6040, "Controlword", {entry(0, 0x0006, 16, littleEndian(0, 2), true, "Controlword")}},
        {0x6041, "Statusword", {entry(0, 0x0006, 16, littleEndian(0x0237, 2), false, "Statusword")}},
        {0x6060, "Modes of operation", {entry(0, 0x0002, 8, {8}, true, "Modes of operation")}},
        {0x6064, "Position actual value", {entry(0, 0x0004, 32, littleEndian(0, 4), false, "Position")}},
        {0x607a, "Target position", {entry(0, 0x0004, 32, littleEndian(0, 4), true, "Target position")}},
    };
    // Addressed by position in the list above, so an object inserted before 0x2003 shifts this
    // index.
    drive.sdos[6].entries[0].readAccess = {{0, 0, 0}};   // the password object can only be written
    drive.files["firmware.bin"] = textBytes("SIM-DRV1 firmware 1.0");
    drive.idns[{0, 0x0011}] = littleEndian(0, 2);      // class 2 diagnostic
    drive.idns[{0, 0x0030}] = textBytes("SIM-DRV1 1.0");   // manufacturer version

    // The master holds copies from here on; a later change to coupler, io or drive would not reach
    // the bus.
    master.slaves = {coupler, io, drive};
    wireLine(master.slaves);
    for (SimSlave &each : master.slaves)
        each.sii = makeSiiImage(each.info);

    // One configuration per slave, all attached.
    SimConfig couplerConfig = configFor(0, master.slaves[0]);
    SimConfig ioConfig = configFor(1, master.slaves[1]);
    // The indices match the slave's own sync managers. Direction 1 is output and 2 is input, as in
    // the FMMUs below.
    ioConfig.syncs[0].dir = 1;
    ioConfig.syncs[0].pdos = master.slaves[1].syncs[0].pdos;
    ioConfig.syncs[1].dir = 2;
    ioConfig.syncs[1].pdos = master.slaves[1].syncs[1].pdos;
    SimConfig driveConfig = configFor(2, master.slaves[2]);
    // Sync managers 0 and 1 are the mailboxes: they get a direction but no PDOs.
    driveConfig.syncs[0].dir = 1;
    driveConfig.syncs[1].dir = 2;
    driveConfig.syncs[2].dir = 1;
    driveConfig.syncs[2].pdos = master.slaves[2].syncs[2].pdos;
    driveConfig.syncs[3].dir = 2;
    driveConfig.syncs[3].pdos = master.slaves[2].syncs[3].pdos;
    driveConfig.sdos.push_back({0x6060, 0, false, {8}});
    driveConfig.dcAssignActivate = 0x0300;
    driveConfig.dcSync[0] = {1000000, 0};
    master.configs = {couplerConfig, ioConfig, driveConfig};

    // One domain with the process data of both slaves.
    SimDomain domain;
    // Arguments are configuration position, sync manager, direction and bytes. The blocks land at
    // offsets 0, 1, 2 and 8, giving 14 bytes of data and an expected working counter of 2 + 1 + 2
    // + 1 = 6.
    appendFmmu(domain, 1, 0, 1, 1);
    appendFmmu(domain, 1, 1, 2, 1);
    appendFmmu(domain, 2, 2, 1, 6);
    appendFmmu(domain, 2, 3, 2, 6);
    // Equal counters present the domain as fully exchanged.
    domain.workingCounter = domain.expectedWorkingCounter;
    master.domains = {domain};

    SimModule module;
    module.masters = {master};
    return module;
}
