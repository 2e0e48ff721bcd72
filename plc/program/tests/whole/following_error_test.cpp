// Every axis's following-error check, each with the block that owns it as the module links it: the
// alarm rises on an error above the limit, and also when the limit (a panel download) or the error
// (a position from the kernel) is not a number; it stays down only for a finite error within a finite
// limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "plc/program/axis/c_axes.h"
#include "plc/program/axis/tests/block_fixture.h"
#include "plc/program/flycut/FB_FLYCUTLINSTEN.h"
#include "plc/program/focus/FB_FAXISLISTEN.h"
#include "plc/program/generalaxis/swing_axis.h"
#include "plc/program/table/switch_axis.h"
#include "plc/program/zaxis/FB_ZAXISLISTEN.h"

namespace {

constexpr LREAL kNaN = std::numeric_limits<LREAL>::quiet_NaN();

// A block instance on the heap, initialised as its program does.
template <class B>
std::shared_ptr<B> instance(void (*init)(B*, BOOL)) {
  std::shared_ptr<B> b(static_cast<B*>(::operator new(sizeof(B))), [](B* p) { ::operator delete(p); });
  std::memset(static_cast<void*>(b.get()), 0, sizeof(B));
  init(b.get(), 0);
  return b;
}
template <class B>
std::function<void()> scanner(void (*init)(B*, BOOL), void (*body)(B*)) {
  auto b = instance(init);
  return [b, body] { body(b.get()); };
}

struct Check {
  std::string name;
  std::function<void()> scan;        // one scan of the block that owns the check
  AXIS_REF* axis;                    // the axis whose set and actual positions give the error
  std::function<void(LREAL)> limit;  // the panel's limit
  BOOL* alarm;
};

TEST_F(SegmentFixture, EveryFollowingErrorAlarmFailsClosed) {
  const std::vector<Check> checks = {
      {"Z", scanner(FB_ZAXISPOWERCONTROL_init__, FB_ZAXISPOWERCONTROL_body__), &G(AXIS_Z),
       [](LREAL v) { SETL(G_FZAXISMAXPOSERROR, v); }, &G(G_BZAXISPOSERRORALARM)},
      {"focus", scanner(FB_FPOWER_init__, FB_FPOWER_body__), &G(G_FAXIS),
       [](LREAL v) { SETL(G_FFAXISMAXPOSERROR, v); }, &G(G_BFAXISPOSERRORALARM)},
      {"swing", scanner(FB_SWINGAXISLISTEN_init__, FB_SWINGAXISLISTEN_body__), &G(G_SWINGAXIS),
       [](LREAL v) { SETL(G_FSWINGAXISMAXPOSERROR, v); }, &G(G_BSWINGAXISPOSERRORALARM)},
      {"switch axis", scanner(FB_SWITCHAXISPOWER_init__, FB_SWITCHAXISPOWER_body__), &G(G_SWITCHAXIS),
       [](LREAL v) { SETL(G_FSWITCHAXISMAXPOSERROR, v); }, &G(G_BSWITCHAXISPOSERRORALARM)},
      {"fly-cut master", scanner(FB_FLYCUTPOWERCONTROL_init__, FB_FLYCUTPOWERCONTROL_body__), &G(AXIS_FLYCUTMASTER),
       [](LREAL v) { SETL(G_FFLYCUTMASTERMAXPOSERROR, v); }, &G(G_BFLYCUTMASTERPOSERRORALARM)},
      {"fly-cut slave", scanner(FB_FLYCUTPOWERCONTROL_init__, FB_FLYCUTPOWERCONTROL_body__), &G(AXIS_FLYCUTSLAVE),
       [](LREAL v) { SETL(G_FFLYCUTSLAVEMAXPOSERROR, v); }, &G(G_BFLYCUTSLAVEPOSERRORALARM)},
      {"fly-cut load", scanner(FB_FLYCUTPOWERCONTROL_init__, FB_FLYCUTPOWERCONTROL_body__), &G(AXIS_FLYCUTLOAD),
       [](LREAL v) { SETL(G_FFLYCUTLOADMAXPOSERROR, v); }, &G(G_BFLYCUTLOADPOSERRORALARM)},
      {"fly-cut B", scanner(FB_FLYCUTPOWERCONTROL_init__, FB_FLYCUTPOWERCONTROL_body__), &G(G_BAXIS),
       [](LREAL v) { SETL(G_FBAXISMAXPOSERROR, v); }, &G(G_BBAXISPOSERRORALARM)},
      {"C1", scanner(FB_C1C2AXISPOWER_init__, FB_C1C2AXISPOWER_body__), &G(AXIS_C1),
       [](LREAL v) { SETL(G_DC1MAXPOSERROR, v); }, &G(G_BC1POSERRORALARM)},
      {"C2", scanner(FB_C1C2AXISPOWER_init__, FB_C1C2AXISPOWER_body__), &G(AXIS_C2),
       [](LREAL v) { SETL(G_DC2MAXPOSERROR, v); }, &G(G_BC2POSERRORALARM)},
  };
  const struct {
    const char* name;
    LREAL limit, setpos, actpos;
    BOOL alarm;
  } cases[] = {
      {"within the limit", 1.0, 10.0, 10.5, 0}, {"above the limit", 1.0, 10.0, 60.0, 1},
      {"limit NaN, error 50", kNaN, 10.0, 60.0, 1}, {"limit NaN, no error", kNaN, 10.0, 10.0, 1},
      {"actual position NaN", 1.0, 10.0, kNaN, 1},  {"set position NaN", 1.0, kNaN, 10.0, 1},
      {"both NaN", kNaN, kNaN, kNaN, 1},
  };
  for (const Check& check : checks) {
    for (const auto& c : cases) {
      check.limit(c.limit);
      check.axis->NCTOPLC.SETPOS = c.setpos;
      check.axis->NCTOPLC.ACTPOS = c.actpos;
      *check.alarm = !c.alarm;
      check.scan();
      EXPECT_EQ(*check.alarm, c.alarm) << check.name << ": " << c.name;
    }
    check.limit(1.0);
    check.axis->NCTOPLC.SETPOS = check.axis->NCTOPLC.ACTPOS = 0.0;
  }
}

}  // namespace
