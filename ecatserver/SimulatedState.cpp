/*
 * Turns the state of a simulated bus into lines of text and back, and keeps that text in a locked
 * file. The SimulatedStateFile constructor opens and locks the file, load reads it whole and hands
 * it to applySimulatedState, and save stores what simulatedStateText gives. Writer and reader must
 * agree on the fields of each line and their number bases. Within one object load belongs before
 * save, because the descriptor stays on the file first locked while save puts another under the
 * path.
 */
#include "ecatserver/SimulatedState.h"

#include "ecatserver/FileStore.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iomanip>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// No bytes give "-", so the field still reads back as one word. The width lasts for one number
// only and is set again for each byte: 0x0a, 0xff gives "0aff".
std::string hexBytes(const std::vector<uint8_t> &bytes)
{
    if (bytes.empty())
        return "-";
    std::ostringstream text;
    text << std::hex << std::setfill('0');
    for (const uint8_t byte : bytes)
        text << std::setw(2) << static_cast<unsigned>(byte);
    return text.str();
}

// Reads what hexBytes writes, lower-case digits only: "0aff" gives 0x0a, 0xff, while "0AFF" is
// refused. After a false return, bytes may still hold the pairs before the bad digit, so callers
// must not use it.
bool parseHexBytes(const std::string &text, std::vector<uint8_t> &bytes)
{
    bytes.clear();
    if (text == "-")
        return true;
    if (text.empty() || text.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        for (std::size_t k = i; k < i + 2; ++k) {
            const char c = text[k];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0)
                return false;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return true;
}

// Returns a pointer into the module itself, not to be kept across changes to its lists, or null
// when any part of the address is missing. If an index is listed twice, the later SDO is searched
// too when the first lacks the subindex.
SimSdoEntry *findEntry(SimModule &module, unsigned master, unsigned position, unsigned index, unsigned subindex)
{
    if (master >= module.masters.size() || position >= module.masters[master].slaves.size())
        return nullptr;
    for (SimSdo &sdo : module.masters[master].slaves[position].sdos) {
        if (sdo.index != index)
            continue;
        for (SimSdoEntry &entry : sdo.entries) {
            if (entry.subindex == subindex)
                return &entry;
        }
    }
    return nullptr;
}

}  // namespace

std::string simulatedStateText(const SimModule &module)
{
    std::ostringstream text;
    for (std::size_t m = 0; m < module.masters.size(); ++m) {
        const std::vector<SimSlave> &slaves = module.masters[m].slaves;
        for (std::size_t position = 0; position < slaves.size(); ++position) {
            const SimSlave &slave = slaves[position];
            for (const SimSdo &sdo : slave.sdos) {
                for (const SimSdoEntry &entry : sdo.entries) {
                    // Master and position are decimal, index and subindex hexadecimal: "sdo 0 10
                    // 6060 00 08" is slave ten, index 0x6060. The stream must return to decimal
                    // before the next line.
                    text << "sdo " << m << " " << position << " " << std::hex << std::setfill('0') << std::setw(4)
                         << sdo.index << " " << std::setw(2) << static_cast<unsigned>(entry.subindex) << std::dec
                         << " " << hexBytes(entry.value) << "\n";
                }
            }
            // This line must precede the reg and foe lines, since reading it clears what they fill
            // in.
            text << "slave " << m << " " << position << "\n";
            text << "state " << m << " " << position << " " << std::hex << static_cast<unsigned>(slave.info.al_state)
                 << std::dec << "\n";
            // The register space as its runs of non-zero bytes.
            const std::vector<uint8_t> &registers = slave.registers;
            // Registers 00 05 06 00 07 give two lines, address 0001 with 0506 and address 0004
            // with 07. The zeros can be left out because the slave line zeroes the space on
            // reading.
            for (std::size_t at = 0; at < registers.size();) {
                if (registers[at] == 0) {
                    ++at;
                    continue;
                }
                std::size_t end = at;
                while (end < registers.size() && registers[end] != 0)
                    ++end;
                text << "reg " << m << " " << position << " " << std::hex << std::setfill('0') << std::setw(4) << at
                     << std::dec << " " << hexBytes(std::vector<uint8_t>(registers.begin() + at, registers.begin() + end))
                     << "\n";
                at = end;
            }
            std::vector<uint8_t> sii;
            for (const uint16_t word : slave.sii) {
                sii.push_back(static_cast<uint8_t>(word));
                sii.push_back(static_cast<uint8_t>(word >> 8));
            }
            text << "sii " << m << " " << position << " " << hexBytes(sii) << "\n";
            // Names go out as hexadecimal bytes, so a blank or line break in one cannot split the
            // line.
            for (const auto &file : slave.files) {
                text << "foe " << m << " " << position << " "
                     << hexBytes(std::vector<uint8_t>(file.first.begin(), file.first.end())) << " "
                     << hexBytes(file.second) << "\n";
            }
        }
    }
    return text.str();
}

namespace {

SimSlave *findSlave(SimModule &module, unsigned master, unsigned position)
{
    if (master >= module.masters.size() || position >= module.masters[master].slaves.size())
        return nullptr;
    return &module.masters[master].slaves[position];
}

/// Applies one line of a kind other than "sdo"; false for a line the bus cannot take.
bool applySlaveLine(const std::string &kind, std::istringstream &fields, SimModule &module)
{
    unsigned master = 0, position = 0;
    if (!(fields >> master >> position))
        return false;
    SimSlave *slave = findSlave(module, master, position);
    if (slave == nullptr)
        return false;
    // Reading a word into rest succeeds only when the line has a surplus field, which refuses it.
    // Each kind checks its whole line before it changes the slave.
    std::string rest;
    if (kind == "slave") {
        if (fields >> rest)
            return false;
        // The lines after it give the slave's registers and files whole.
        std::fill(slave->registers.begin(), slave->registers.end(), 0);
        slave->files.clear();
        return true;
    }
    if (kind == "state") {
        unsigned state = 0;
        if (!(fields >> std::hex >> state) || fields >> rest || !isSimAlState(state))
            return false;
        slave->info.al_state = static_cast<uint8_t>(state);
        return true;
    }
    if (kind == "reg") {
        unsigned address = 0;
        std::string bytesText;
        std::vector<uint8_t> bytes;
        // The bytes must end within the register space: with 16 registers, address 0x0e takes two
        // bytes (14 + 2 = 16) but not three. The address is widened before the addition so that
        // the sum is formed in size_t.
        if (!(fields >> std::hex >> address >> bytesText) || fields >> rest || !parseHexBytes(bytesText, bytes) ||
            static_cast<std::size_t>(address) + bytes.size() > slave->registers.size())
            return false;
        std::copy(bytes.begin(), bytes.end(), slave->registers.begin() + address);
        return true;
    }
    if (kind == "sii") {
        std::string bytesText;
        std::vector<uint8_t> bytes;
        if (!(fields >> bytesText) || fields >> rest || !parseHexBytes(bytesText, bytes) || bytes.size() % 2 != 0)
            return false;
        slave->sii.assign(bytes.size() / 2, 0);
        // The low byte comes first, so the bytes 34 12 become the word 0x1234.
        for (std::size_t i = 0; i < slave->sii.size(); ++i)
            slave->sii[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        if (slave->sii.size() > 4)
            slave->info.alias = slave->sii[4];   // the configured station alias lives in SII word 4
        return true;
    }
    if (kind == "foe") {
        std::string nameText, dataText;
        std::vector<uint8_t> name, data;
        if (!(fields >> nameText >> dataText) || fields >> rest || !parseHexBytes(nameText, name) || name.empty() ||
            !parseHexBytes(dataText, data))
            return false;
        slave->files[std::string(name.begin(), name.end())] = std::move(data);
        return true;
    }
    return false;
}

}  // namespace

// A line that fails is skipped alone and the others still apply. An empty text changes nothing, so
// a newly created file leaves the bus as it was passed in.
void applySimulatedState(const std::string &text, SimModule &module)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string kind;
        if (!(fields >> kind))
            continue;
        if (kind != "sdo") {
            applySlaveLine(kind, fields, module);
            continue;
        }
        std::string valueText, rest;
        unsigned master = 0, position = 0, index = 0, subindex = 0;
        if (!(fields >> master >> position >> std::hex >> index >> subindex >> valueText) || fields >> rest)
            continue;
        // The value is parsed aside first, so a bad one leaves the entry alone; a good one
        // replaces the old value whole, length included.
        std::vector<uint8_t> value;
        SimSdoEntry *entry = findEntry(module, master, position, index, subindex);
        if (entry != nullptr && parseHexBytes(valueText, value))
            entry->value = std::move(value);
    }
}

SimulatedStateFile::SimulatedStateFile(const std::string &path, bool exclusive) : path(path)
{
    // A save puts a new file in place of the one locked, so a lock taken on a file that has been
    // replaced meanwhile is let go and taken again on the file the path names now.
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        // O_CLOEXEC matters for the lock: flock belongs to the open file, so a descriptor
        // inherited by another program would keep it held after this object is gone. O_NOCTTY
        // stops a terminal named by the path from becoming the controlling one.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0) {
            openError = errno;
            return;
        }
        struct stat locked {};
        struct stat named {};
        int result;
        do {
            result = ::flock(fd, exclusive ? LOCK_EX : LOCK_SH);
        } while (result != 0 && errno == EINTR);
        if (result != 0 || ::fstat(fd, &locked) != 0) {
            // Kept before the close below, which may change errno.
            openError = errno;
        } else if (!S_ISREG(locked.st_mode)) {
            openError = EINVAL;   // a device or FIFO holds no state
        } else if (::stat(path.c_str(), &named) == 0 && named.st_dev == locked.st_dev &&
                   named.st_ino == locked.st_ino) {
            // openError may still hold EAGAIN from an earlier round; load and save look at it only
            // when fd is negative.
            return;
        } else {
            // Remains the reported error if the attempts run out. A path that has vanished also
            // ends up here, and the next open creates it anew.
            openError = EAGAIN;
            ::close(fd);
            fd = -1;
            continue;
        }
        ::close(fd);
        fd = -1;
        return;
    }
}

SimulatedStateFile::~SimulatedStateFile()
{
    if (fd >= 0)
        ::close(fd);   // releases the lock
}

int SimulatedStateFile::load(SimModule &module)
{
    if (fd < 0)
        return openError;
    std::string text;
    char chunk[4096];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, chunk, sizeof chunk, offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            break;
        text.append(chunk, static_cast<std::size_t>(got));
        offset += got;
    }
    // Applied only once the file has been read to its end, so a read error leaves the bus
    // untouched.
    applySimulatedState(text, module);
    return 0;
}

// Needs an object constructed with exclusive set: nothing here checks the kind of lock, and under
// a shared one two processes could each load, change and save, losing one change.
int SimulatedStateFile::save(const SimModule &module)
{
    if (fd < 0)
        return openError;
    const std::string text = simulatedStateText(module);
    return file_store::store(path, text.data(), text.size(), file_store::LastLink::Follow).error;
}
