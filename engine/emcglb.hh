// The engine's settings towards the task controller: debug flags, the NML file, the jog polarity
// of each axis and the display units, loaded from the INI file that the operator panel names.

#ifndef ENGINE_EMCGLB_HH
#define ENGINE_EMCGLB_HH

#include <cstddef>

#include "engine/emc.hh"

// Where the task controller's NML file lies unless an INI file names another.
constexpr const char* EMC_DEFAULT_NMLFILE = "/opt/velmarin/share/linuxcnc/linuxcnc.nml";
constexpr std::size_t EMC_NMLFILE_LEN = 255;  // a path of at most 254 characters and its zero

// Bit of emc_debug that leaves the NML library's diagnostics alone while channels are opened.
constexpr int EMC_DEBUG_NML = 0x40;

enum LINEAR_UNIT_CONVERSION : int {
  LINEAR_UNITS_CUSTOM = 1,
  LINEAR_UNITS_AUTO = 2,
  LINEAR_UNITS_MM = 3,
  LINEAR_UNITS_INCH = 4,
  LINEAR_UNITS_CM = 5,
};

enum ANGULAR_UNIT_CONVERSION : int {
  ANGULAR_UNITS_CUSTOM = 1,
  ANGULAR_UNITS_AUTO = 2,
  ANGULAR_UNITS_DEG = 3,
  ANGULAR_UNITS_RAD = 4,
  ANGULAR_UNITS_GRAD = 5,
};

// Inches per millimetre (1 / 25.4); lengths are multiplied by it.
constexpr double EMC_INCH_PER_MM = 0.03937007874015748;

struct EmcSettings {
  explicit EmcSettings(const char* nmlfile = EMC_DEFAULT_NMLFILE);

  int emc_debug = 0;
  char emc_nmlfile[EMC_NMLFILE_LEN] = {};
  // Jog polarity of axes 0 to 8: 0 reverses the jog direction, anything else keeps it.
  int jogPol[EMC_AXIS_MAX];
  // 0 (none of the enumerators) until an INI file names a unit.
  LINEAR_UNIT_CONVERSION linearUnitConversion = LINEAR_UNIT_CONVERSION(0);
  ANGULAR_UNIT_CONVERSION angularUnitConversion = ANGULAR_UNIT_CONVERSION(0);
};

// Loads [EMC] DEBUG and NML_FILE, [AXIS_0] to [AXIS_8] JOGGING_POLARITY and [DISPLAY] LINEAR_UNITS
// and ANGULAR_UNITS from `filename` into `settings`. -1, and `settings` unchanged, when the file
// is no regular file (a directory, a FIFO, a device: refused before it is opened, so no read can
// block), cannot be opened, or its NML_FILE does not fit; 0 otherwise.
int emcIniLoad(const char* filename, EmcSettings& settings);

// A length in machine units (`status->motion.traj.linearUnits` per millimetre) in the display unit
// that `conversion` names. `u` unchanged without a status record, when the status names no usable
// machine unit (0 or not finite), and for a conversion that names no unit.
double emcConvertLinearUnits(double u, const EMC_STAT* status, LINEAR_UNIT_CONVERSION conversion);

#endif
