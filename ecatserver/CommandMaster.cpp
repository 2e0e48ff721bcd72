/*
 * Reads the state of each selected master from its device and delivers it in three forms: a text
 * report (execute), a filled record (myexecute) and a plain count (masternum). All three walk
 * getMasterIndices() and go through readMaster, which opens the device read-only for a single
 * query, so nothing is kept between calls. The report scales the raw rates and rounds them for
 * display, while the record takes the rates over unscaled. A new field therefore has to be added
 * to printReport and myexecute separately.
 */
#include "ecatserver/CommandMaster.h"

#include <cstring>
#include <ctime>
#include <iomanip>
#include <iostream>

namespace {

/// Seconds from the Unix epoch to 2000-01-01 00:00:00 UTC, where the master counts application time.
constexpr uint64_t kEpoch2000 = 946684800;

// Returns the structure by value, so the caller's copy does not depend on the device object, which
// ends with this call.
ec_ioctl_master_t readMaster(unsigned int index)
{
    MasterDevice device(index);
    device.open(MasterDevice::ReadOnly);
    ec_ioctl_master_t master;
    device.getMaster(&master);
    return master;
}

// A phase above 2 yields a placeholder instead of a failure, so the rest of the report still
// appears.
const char *phaseText(uint8_t phase)
{
    switch (phase) {
    case 0: return "Waiting for device(s)...";
    case 1: return "Idle";
    case 2: return "Operation";
    default: return "???";
    }
}

/// Frames lost per 100 sent in a rate window; 0 when none were sent.
double frameLossPercent(int32_t lossRate, int32_t txFrameRate)
{
    // Both rates carry the same scale, so it cancels out and the raw values can be used: 25000
    // lost against 1000000 sent gives 2.5. The factor 100.0 makes the arithmetic floating point,
    // and the test for zero keeps inf or nan out of the report.
    return txFrameRate == 0 ? 0.0 : lossRate * 100.0 / txFrameRate;
}

/// The three values of a rate array, each divided, in fields of 6 with `decimals` decimals.
void printRates(std::ostream &out, const char *label, const double (&values)[3], int decimals)
{
    // Fixed notation and precision stay set on the stream, so each call sets its own precision;
    // the width holds for one value only and is repeated in the loop.
    out << label << std::fixed << std::setprecision(decimals);
    for (int i = 0; i < 3; ++i)
        out << (i == 0 ? "" : " ") << std::setw(6) << values[i];
    out << std::endl;
}

void printRates(std::ostream &out, const char *label, const int32_t (&rates)[3], double divisor, int decimals)
{
    const double values[3] = {rates[0] / divisor, rates[1] / divisor, rates[2] / divisor};
    printRates(out, label, values, decimals);
}

// Frame rates arrive in thousandths of a frame per second, hence the divisor 1000; byte rates
// arrive in bytes per second and are shown in units of 1024.
void printTransferRates(std::ostream &out, const int32_t (&txFrames)[3], const int32_t (&txBytes)[3],
                        const int32_t (&rxFrames)[3], const int32_t (&rxBytes)[3])
{
    printRates(out, "      Tx frame rate [1/s]: ", txFrames, 1000.0, 0);
    printRates(out, "      Tx rate [KByte/s]:   ", txBytes, 1024.0, 1);
    printRates(out, "      Rx frame rate [1/s]: ", rxFrames, 1000.0, 0);
    printRates(out, "      Rx rate [KByte/s]:   ", rxBytes, 1024.0, 1);
}

/// The application time as a UTC date: whole seconds, then nine digits of nanoseconds.
std::string applicationDate(uint64_t appTime)
{
    // The application time counts nanoseconds. 1500000000 splits into 1 second, which becomes Unix
    // time 946684801, and a remainder of 500000000, giving "2000-01-01 00:00:01.500000000".
    const std::time_t seconds = static_cast<std::time_t>(appTime / 1000000000u + kEpoch2000);
    std::tm utc{};
    // Starts empty, so that a time gmtime_r cannot convert leaves only the point and the
    // nanoseconds in the result.
    char date[64] = "";
    if (gmtime_r(&seconds, &utc) != nullptr)
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &utc);
    std::stringstream text;
    // The zero fill is needed for the value to read correctly: 5 ns must appear as .000000005, not
    // as .5.
    text << date << "." << std::setw(9) << std::setfill('0') << appTime % 1000000000u;
    return text.str();
}

// Writes the main device, then the counters common to all devices, then the distributed clocks. It
// changes the number format of the stream it is given, so the caller passes one that is used for
// nothing else.
void printReport(std::ostream &out, unsigned int index, const ec_ioctl_master_t &master)
{
    const ec_ioctl_master_device_t &device = master.devices[0];
    out << "Master" << index << std::endl
        << "  Phase: " << phaseText(master.phase) << std::endl
        << "  Active: " << (master.active ? "yes" : "no") << std::endl
        << "  Slaves: " << master.slave_count << std::endl
        << "  Ethernet devices:" << std::endl;

    // Hex and the zero fill stay in force until reset, which happens right after the address;
    // without that reset the counters below would print in hex. The cast in the loop makes each
    // byte print as a number rather than a character, so 0x0a appears as "0a".
    out << "    Main: " << std::hex << std::setfill('0');
    for (int i = 0; i < 6; ++i)
        out << (i == 0 ? "" : ":") << std::setw(2) << static_cast<unsigned int>(device.mac_address[i]);
    out << std::dec << std::setfill(' ') << " (" << (device.attached ? "attached" : "waiting...") << ")"
        << std::endl
        << "      Link: " << (device.link_state ? "UP" : "DOWN") << std::endl
        << "      Tx frames:   " << device.tx_count << std::endl
        << "      Tx bytes:    " << device.tx_bytes << std::endl
        << "      Rx frames:   " << device.rx_count << std::endl
        << "      Rx bytes:    " << device.rx_bytes << std::endl
        << "      Tx errors:   " << device.tx_errors << std::endl;
    printTransferRates(out, device.tx_frame_rates, device.tx_byte_rates, device.rx_frame_rates,
                       device.rx_byte_rates);

    // With 1000 frames sent and 997 received this shows 3; with 999 received the difference of 1
    // is shown as 0.
    uint32_t lost = static_cast<uint32_t>(master.tx_count - master.rx_count);
    if (lost == 1)
        lost = 0;   // one frame is always on its way
    out << "    Common:" << std::endl
        << "      Tx frames:   " << master.tx_count << std::endl
        << "      Tx bytes:    " << master.tx_bytes << std::endl
        << "      Rx frames:   " << master.rx_count << std::endl
        << "      Rx bytes:    " << master.rx_bytes << std::endl
        << "      Lost frames: " << lost << std::endl;
    printTransferRates(out, master.tx_frame_rates, master.tx_byte_rates, master.rx_frame_rates,
                       master.rx_byte_rates);
    printRates(out, "      Loss rate [1/s]:     ", master.loss_rates, 1000.0, 0);
    // Loss and sent frames are paired by window index, so each percentage compares figures of the
    // same time window.
    double loss[3];
    for (int i = 0; i < 3; ++i)
        loss[i] = frameLossPercent(master.loss_rates[i], master.tx_frame_rates[i]);
    printRates(out, "      Frame loss [%]:      ", loss, 1);

    out << "  Distributed clocks:" << std::endl << "    Reference clock:   ";
    // 0xffff is the mark for "no reference clock"; other values are a slave's ring position.
    if (master.ref_clock == 0xffff)
        out << "None";
    else
        out << "Slave " << master.ref_clock;
    out << std::endl
        << "    Application time:  " << master.app_time << std::endl
        << "                       " << applicationDate(master.app_time) << std::endl;
}

// Taking both arrays by reference makes a length mismatch fail to compile, and lets sizeof give
// the size of the whole array rather than of a pointer.
template <std::size_t N>
void copyRates(int32_t (&to)[N], const int32_t (&from)[N])
{
    std::memcpy(to, from, sizeof to);
}

}  // namespace

CommandMaster::CommandMaster() : Command("master", "Show master and Ethernet device information.") {}

std::string CommandMaster::helpString(const std::string &binaryBaseName) const
{
    std::stringstream text;
    text << helpHeading(binaryBaseName) << std::endl
         << "Command-specific options:" << std::endl
         << "  --master -m <indices>  Master indices. A comma-separated" << std::endl
         << "                         list with ranges is supported." << std::endl
         << "                         Example: 1,4,5,7-9. Default: - (all)." << std::endl
         << std::endl
         << numericInfo();
    return text.str();
}

void CommandMaster::execute(const StringVector &args)
{
    // Comes before the loop, so a call with stray arguments opens no master and prints nothing.
    requireNoArguments(args);
    for (const unsigned int index : getMasterIndices()) {
        // Each report is written whole, in formats of its own.
        std::stringstream report;
        printReport(report, index, readMaster(index));
        std::cout << report.str() << std::flush;
    }
}

// Differs from the length of the index list in that each master is really opened and queried; the
// state read is dropped.
int CommandMaster::masternum()
{
    int count = 0;
    for (const unsigned int index : getMasterIndices()) {
        readMaster(index);
        ++count;
    }
    return count;
}

// Each pass of the loop overwrites the same fields, which is why the last master's values remain.
mymaster_info CommandMaster::myexecute()
{
    const MasterIndexList indices = getMasterIndices();
    if (indices.empty()) {  // a record of zeros would pass for a master
        std::stringstream message;
        message << getName() << " requires to select a single master!";
        throwInvalidUsageException(message);
    }
    mymaster_info info{};
    for (const unsigned int index : indices) {
        const ec_ioctl_master_t master = readMaster(index);
        info.slave_count = master.slave_count;
        info.phase = master.phase;
        info.active = master.active;

        const ec_ioctl_master_device_t &device = master.devices[0];
        info.devices_master_index = static_cast<uint8_t>(index);
        info.devices_device_main = 0;
        // Copied element by element, since the record keeps each address byte in a 16-bit element
        // of its own.
        for (int i = 0; i < 6; ++i)
            info.devices_mac_address[i] = device.mac_address[i];
        info.devices_attached = device.attached;
        info.devices_link_state = device.link_state;
        info.devices_tx_count = device.tx_count;
        info.devices_rx_count = device.rx_count;
        info.devices_tx_bytes = device.tx_bytes;
        info.devices_rx_bytes = device.rx_bytes;
        info.devices_tx_errors = device.tx_errors;
        // Rates are stored as the master gives them; a reader has to divide frame rates by 1000 to
        // get the figures of the report.
        copyRates(info.devices_tx_frame_rates, device.tx_frame_rates);
        copyRates(info.devices_rx_frame_rates, device.rx_frame_rates);
        copyRates(info.devices_tx_byte_rates, device.tx_byte_rates);
        copyRates(info.devices_rx_byte_rates, device.rx_byte_rates);

        info.tx_count = master.tx_count;
        info.rx_count = master.rx_count;
        info.tx_bytes = master.tx_bytes;
        info.rx_bytes = master.rx_bytes;
        copyRates(info.tx_frame_rates, master.tx_frame_rates);
        copyRates(info.rx_frame_rates, master.rx_frame_rates);
        copyRates(info.tx_byte_rates, master.tx_byte_rates);
        copyRates(info.rx_byte_rates, master.rx_byte_rates);
        copyRates(info.loss_rates, master.loss_rates);
        // 25000 lost against 1000000 sent is 2.5 percent and is stored as 2, where the report
        // prints 2.5. The test for zero also avoids converting an infinite or undefined quotient
        // to an integer.
        for (int i = 0; i < 3; ++i) {
            // Truncated toward zero; the record keeps the low 8 bits.
            const int64_t percent = master.tx_frame_rates[i] == 0
                                        ? 0
                                        : static_cast<int64_t>(master.loss_rates[i] * 100.0 / master.tx_frame_rates[i]);
            info.frame_loss[i] = static_cast<uint8_t>(percent & 0xff);
        }
        info.app_time = master.app_time;
        info.dc_ref_time = master.dc_ref_time;
        // The mark 0xffff is turned into 0 here, while the report prints "None" for it.
        info.ref_clock = master.ref_clock == 0xffff ? 0 : master.ref_clock;
    }
    return info;
}
