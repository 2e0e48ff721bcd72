#include "engine/emcglb.hh"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "inifile.hh"  // IniFile (liblinuxcncini)

EmcSettings::EmcSettings(const char* nmlfile) {
  std::snprintf(emc_nmlfile, sizeof emc_nmlfile, "%s", nmlfile);
  for (int& p : jogPol) p = 1;
}

namespace {

struct Keyword {
  const char* text;
  int value;
};

constexpr Keyword kLinearUnits[] = {
    {"AUTO", LINEAR_UNITS_AUTO}, {"INCH", LINEAR_UNITS_INCH}, {"MM", LINEAR_UNITS_MM}, {"CM", LINEAR_UNITS_CM}};
constexpr Keyword kAngularUnits[] = {
    {"AUTO", ANGULAR_UNITS_AUTO}, {"DEG", ANGULAR_UNITS_DEG}, {"RAD", ANGULAR_UNITS_RAD}, {"GRAD", ANGULAR_UNITS_GRAD}};

// The value of the first keyword that `text` equals exactly, or `keep`.
template <std::size_t N>
int keyword(const char* text, const Keyword (&table)[N], int keep) {
  if (!text) return keep;
  for (const Keyword& k : table) {
    if (std::strcmp(text, k.text) == 0) return k.value;
  }
  return keep;
}

// The INI library reads lines of at most this many characters and takes the rest of a longer line
// for further lines, so the value of a longer line arrives cut.
constexpr std::size_t kIniLineMax = 255;

// An NML_FILE line that the library would cut: its value would name another file.
bool nmlFileLineCut(const char* filename) {
  std::ifstream in(filename);
  for (std::string line; std::getline(in, line);) {
    std::size_t key = line.find_first_not_of(" \t");
    if (key != std::string::npos && line.compare(key, 8, "NML_FILE") == 0 && line.size() > kIniLineMax) return true;
  }
  return false;
}

// An open descriptor of a regular file; anything else (a directory, a FIFO, a device, a socket) is
// refused before it is opened, and once more on the descriptor, so that nothing the name turns into
// meanwhile is read: a FIFO without a writer would never open, a device never end.
class RegularFile {
 public:
  explicit RegularFile(const char* name) {
    struct stat st;
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return;
    fd_ = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return;
    if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd_);
      fd_ = -1;
      return;
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);  // the file opened, whatever the name is now
  }
  ~RegularFile() {
    if (fd_ >= 0) close(fd_);
  }
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;
  bool open() const { return fd_ >= 0; }
  const char* path() const { return path_.c_str(); }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace

int emcIniLoad(const char* filename, EmcSettings& settings) {
  if (!filename) return -1;
  const RegularFile file(filename);
  if (!file.open()) return -1;
  IniFile ini(0, nullptr);
  if (!ini.Open(file.path())) return -1;
  EmcSettings next = settings;

  int debug = 0;
  const char* value = ini.Find("DEBUG", "EMC");
  if (!value || std::sscanf(value, "%i", &debug) != 1) debug = 0;
  next.emc_debug = debug;

  if ((value = ini.Find("NML_FILE", "EMC"))) {
    // A cut path would name another file.
    if (std::strlen(value) >= sizeof next.emc_nmlfile || nmlFileLineCut(file.path())) {
      ini.Close();
      return -1;
    }
    std::snprintf(next.emc_nmlfile, sizeof next.emc_nmlfile, "%s", value);
  }

  for (int axis = 0; axis < EMC_AXIS_MAX; ++axis) {
    char section[16];
    std::snprintf(section, sizeof section, "AXIS_%d", axis);
    int polarity = 1;
    next.jogPol[axis] = 1;
    if ((value = ini.Find("JOGGING_POLARITY", section)) && std::sscanf(value, "%d", &polarity) == 1 &&
        polarity == 0) {
      next.jogPol[axis] = 0;
    }
  }

  next.linearUnitConversion =
      LINEAR_UNIT_CONVERSION(keyword(ini.Find("LINEAR_UNITS", "DISPLAY"), kLinearUnits, next.linearUnitConversion));
  next.angularUnitConversion = ANGULAR_UNIT_CONVERSION(
      keyword(ini.Find("ANGULAR_UNITS", "DISPLAY"), kAngularUnits, next.angularUnitConversion));

  ini.Close();
  settings = next;
  return 0;
}

double emcConvertLinearUnits(double u, const EMC_STAT* status, LINEAR_UNIT_CONVERSION conversion) {
  if (!status) return u;
  double perMm = status->motion.traj.linearUnits;
  if (perMm == 0.0 || !std::isfinite(perMm)) return u;
  double inMm = u / perMm;
  switch (conversion) {
    case LINEAR_UNITS_AUTO:
      switch (status->task.programUnits) {
        case 1: return inMm * EMC_INCH_PER_MM;
        case 2: return inMm;
        case 3: return inMm * 0.1;
        default: return u;
      }
    case LINEAR_UNITS_MM: return inMm;
    case LINEAR_UNITS_INCH: return inMm * EMC_INCH_PER_MM;
    case LINEAR_UNITS_CM: return inMm * 0.1;
    default: return u;
  }
}
