// The whole program as the module links it, scanned while the PLC memory segment fills with garbage:
// the operator panel (and the pins) can write any value into the globals and into the members of the
// program instances, indices, counts, states and selectors among them. Whatever they hold, a scan of
// the three programs neither crashes nor writes outside the segment; under the sanitizers it also
// reads nothing outside its arrays' storage and does nothing undefined.
//
// Garbage goes into every 4-byte word of the program instances, the global cells and blocks and the
// located variables, except the words that hold a reference (an offset the initialisation bound to a
// global): the panel does not write those, and the blocks take them as they are.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "nc/NC_AxisRef.h"
#include "plc/interface/NCInterface.h"
#include "plc/program/programs.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/configuration0.h"
#include "plc/runtime/plc_clock.h"
#include "plc/runtime/plc_program_bodies.h"
#include "plc/runtime/resource0.h"
#include "global_table.h"

namespace {

// The segment on the heap between two guard zones that nothing may touch.
class GuardedSegment {
 public:
  static constexpr size_t kGuard = 4096;
  static constexpr uint8_t kPattern = 0xC5;

  GuardedSegment() : storage_((PLC_SEGMENT_BYTES + 2 * kGuard + 7) / 8) {
    std::memset(raw(), kPattern, kGuard);
    std::memset(bytes(), 0, PLC_SEGMENT_BYTES);
    std::memset(bytes() + PLC_SEGMENT_BYTES, kPattern, kGuard);
    plc_bind_segment(bytes());
    configuration0_bind();
    resource0_bind();
  }
  uint8_t* bytes() { return raw() + kGuard; }
  // The guard zones are as they were.
  bool guards_intact() {
    for (size_t i = 0; i < kGuard; ++i)
      if (raw()[i] != kPattern || bytes()[PLC_SEGMENT_BYTES + i] != kPattern) return false;
    return true;
  }

 private:
  uint8_t* raw() { return reinterpret_cast<uint8_t*>(storage_.data()); }
  std::vector<uint64_t> storage_;
};

// Offsets of `p` in the segment, or -1 outside it.
int64_t segment_offset_of(const void* p, const uint8_t* base) {
  const auto* b = static_cast<const uint8_t*>(p);
  return b >= base && b < base + PLC_SEGMENT_BYTES ? b - base : -1;
}

// What a reference can hold: the offset of every global (its cell, block or located variable) in the
// segment, and of every located array's table in the module area.
std::set<uint32_t> reference_values(const uint8_t* base) {
  std::set<uint32_t> values;
  for (const GlobalRow& r : all_rows()) {
    const int64_t at = segment_offset_of(r.get(), base);
    if (at > 0) values.insert(static_cast<uint32_t>(at));
    if (r.kind == GlobalRow::located) {
      const int64_t v = segment_offset_of(r.variable(0), base);
      if (v > 0) values.insert(static_cast<uint32_t>(v));
    }
    if (r.kind == GlobalRow::located_array) {
      values.insert(static_cast<uint32_t>(static_cast<const uint8_t*>(r.get()) - plc_module_area));
      for (int i = 0; i < 11; ++i) {
        const int64_t e = segment_offset_of(r.element(i), base);
        if (e > 0) values.insert(static_cast<uint32_t>(e));
      }
    }
  }
  return values;
}

// Values that reach the edges of what a member can mean.
constexpr int32_t kInts[] = {0,   1,    -1,   2,     3,     4,      5,      6,      7,      8,         9,
                             10,  11,   12,   -2,    -3,    20,     99,     100,    101,    128,       255,
                             256, 499,  500,  799,   800,   999,    1000,   1999,   2000,   19999,     20000,
                             20001, 30000, 32767, -32768, 65535, 1000000, INT32_MAX, INT32_MIN, 0x7FFF0000};
const double kReals[] = {0.0,  1.0,  -1.0, 0.5,  2.5,  -2.5, 1e300, -1e300, 3.5e38, 1e40, 1e9,
                         -1e9, 9.0,  10.0, 11.0, std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};

class Garbage {
 public:
  Garbage(uint8_t* base, const std::vector<uint32_t>& words, uint32_t seed) : base_(base), words_(words), rng_(seed) {}

  // `n` words get garbage: a 16-bit or 32-bit integer, a double over two words, or a single byte.
  void write(int n) {
    for (int i = 0; i < n; ++i) {
      const size_t k = pick(words_.size());
      const uint32_t at = words_[k];
      switch (pick(10)) {
        case 0:
          put(at + static_cast<uint32_t>(pick(4)), static_cast<uint8_t>(pick(256)));
          break;
        case 1:
        case 2:
        case 3:
          put(at, static_cast<int16_t>(integer()));
          break;
        case 4:
        case 5:
        case 6:
          put(at, integer());
          break;
        default:
          if (k + 1 < words_.size() && words_[k + 1] == at + 4) put(at, real());
          break;
      }
    }
  }

 private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  int32_t integer() {
    if (pick(4) == 0) return static_cast<int32_t>(rng_());
    return kInts[pick(sizeof kInts / sizeof kInts[0])];
  }
  double real() { return kReals[pick(sizeof kReals / sizeof kReals[0])]; }
  template <class T>
  void put(uint32_t at, T v) {
    std::memcpy(base_ + at, &v, sizeof v);
  }

  uint8_t* base_;
  const std::vector<uint32_t>& words_;
  std::mt19937 rng_;
};

TEST(SegmentFuzz, GarbageInGlobalsAndInstancesNeverTakesAScanOutsideTheSegment) {
  GuardedSegment seg;
  NC_hal_data_t* nc = static_cast<NC_hal_data_t*>(std::calloc(1, sizeof(NC_hal_data_t)));
  ASSERT_NE(nc, nullptr);
  NcShmem = nc;
  // Every word of the instances, cells, blocks and located variables that holds no reference.
  config_init__();
  const std::set<uint32_t> refs = reference_values(seg.bytes());
  std::vector<uint32_t> words;
  for (uint32_t at = 0; at + 4 <= PLC_PINMOMERY_OFFSET + PLC_PINMOMERY_BYTES; at += 4) {
    uint32_t v;
    std::memcpy(&v, seg.bytes() + at, sizeof v);
    if (v == 0 || refs.count(v) == 0) words.push_back(at);
  }
  ASSERT_GT(words.size(), PLC_SEGMENT_BYTES / 8);

  auto* prg = reinterpret_cast<PRG_Q7MVERSION2*>(PLCSTRUCT->RESOURCE0__INSTANCE1);
  auto* ext = reinterpret_cast<PRG_Q7MVERSION2EXT*>(PLCSTRUCT->RESOURCE0__INSTANCE2);
  auto* cncpin = reinterpret_cast<PRG_CNCPIN*>(PLCSTRUCT->RESOURCE0__INSTANCE3);
  constexpr int kRounds = 10;
  constexpr int kScans = 3000;
  for (uint32_t round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    if (round > 0) config_init__();  // a fresh start state, other garbage
    std::memset(nc, 0, sizeof(NC_hal_data_t));
    Garbage garbage(seg.bytes(), words, 0x5eed0000u + round);
    std::mt19937 states(round);
    for (int scan = 0; scan < kScans; ++scan) {
      garbage.write(scan < 20 ? 2000 : 60);
      // The axes the blocks command change their state as the kernel would, any state at any time.
      const int32_t axis_states[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 50, 100};
      nc->Axis[states() % NC_AXIS_SLOT_NUM].NcToPlc.iState[NTP_AxisState] = axis_states[states() % 16];
      PRG_Q7MVERSION2_body__(prg);
      PRG_CNCPIN_body__(cncpin);
      PRG_Q7MVERSION2EXT_body__(ext);
      updateTime();
    }
    ASSERT_TRUE(seg.guards_intact()) << "a write outside the segment";
  }
  NcShmem = nullptr;
  std::free(nc);
}

// The outcome of hostile downloads: the panel downloads NaN into every machine parameter slot (every
// following-error limit, soft limit, gantry joint error among them) and into the limits it writes
// directly. With the protection alarms standing, 6 s of scans of the whole program never clear one:
// a limit that is not a number keeps (or raises) its alarm.
TEST(SegmentFuzz, NaNInEveryDownloadedLimitNeverClearsAProtectionAlarm) {
  GuardedSegment seg;
  NC_hal_data_t* nc = static_cast<NC_hal_data_t*>(std::calloc(1, sizeof(NC_hal_data_t)));
  ASSERT_NE(nc, nullptr);
  NcShmem = nc;
  config_init__();
  auto* prg = reinterpret_cast<PRG_Q7MVERSION2*>(PLCSTRUCT->RESOURCE0__INSTANCE1);
  auto* ext = reinterpret_cast<PRG_Q7MVERSION2EXT*>(PLCSTRUCT->RESOURCE0__INSTANCE2);
  auto* cncpin = reinterpret_cast<PRG_CNCPIN*>(PLCSTRUCT->RESOURCE0__INSTANCE3);
  auto scan = [&] {
    PRG_Q7MVERSION2_body__(prg);
    PRG_CNCPIN_body__(cncpin);
    PRG_Q7MVERSION2EXT_body__(ext);
    updateTime();
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto set = [](LREAL* global, LREAL v) { std::memcpy(global, &v, sizeof v); };
  auto get = [](const LREAL* global) {
    LREAL v;
    std::memcpy(&v, global, sizeof v);
    return v;
  };

  // The download: NaN in all 500 slots, saved.
  HMIARR& panel = *__GET_GLOBAL_STATUSFB();
  for (LREAL& slot : panel.AXISPARAMARR) slot = nan;
  prg->DATALISTEN.FBDOWNLOADAXISPARATOPLC.BSAVEFLAG.value = 1;
  scan();
  for (const LREAL* limit : {__GET_GLOBAL_G_FZAXISMAXPOSERROR(), __GET_GLOBAL_G_FFAXISMAXPOSERROR(),
                             __GET_GLOBAL_G_FFLYCUTMASTERMAXPOSERROR(), __GET_GLOBAL_G_FFLYCUTSLAVEMAXPOSERROR(),
                             __GET_GLOBAL_G_FFLYCUTLOADMAXPOSERROR(), __GET_GLOBAL_G_FSWINGAXISMAXPOSERROR(),
                             __GET_GLOBAL_G_FSWITCHAXISMAXPOSERROR(), __GET_GLOBAL_G_FBAXISMAXPOSERROR(),
                             __GET_GLOBAL_G_DY1NEGSOFPOS(), __GET_GLOBAL_G_DY1POSSOFPOS(),
                             __GET_GLOBAL_G_DZPOSSOFTLIMIT(), __GET_GLOBAL_G_DGANTRYAXISJOINTERRORSET()})
    ASSERT_TRUE(std::isnan(get(limit))) << "downloaded";
  // The limits the panel writes directly, and a machine with every optional axis and power on.
  for (LREAL* limit : {__GET_GLOBAL_G_DC1MAXPOSERROR(), __GET_GLOBAL_G_DC2MAXPOSERROR(),
                       __GET_GLOBAL_G_BAXISSTOPPOSERRORSET(), __GET_GLOBAL_G_DGANTRYAXISJOINTERRORTIME()})
    set(limit, nan);
  *__GET_GLOBAL_G_NMACHINETYPE() = 1;
  *__GET_GLOBAL_G_NFAXISCONTROLTYPE() = 2;
  *__GET_GLOBAL_G_BSWINGAXISOPEN() = 1;
  *__GET_GLOBAL_G_BAXISOPEN() = 1;
  *__GET_GLOBAL_G_BGANTRYCALENABLE() = 1;
  *__GET_GLOBAL_G_BALLAXISPOWER() = 1;

  BOOL* const alarms[] = {
      __GET_GLOBAL_G_BZAXISPOSERRORALARM(),        __GET_GLOBAL_G_BFAXISPOSERRORALARM(),
      __GET_GLOBAL_G_BFLYCUTMASTERPOSERRORALARM(), __GET_GLOBAL_G_BFLYCUTSLAVEPOSERRORALARM(),
      __GET_GLOBAL_G_BFLYCUTLOADPOSERRORALARM(),   __GET_GLOBAL_G_BBAXISPOSERRORALARM(),
      __GET_GLOBAL_G_BSWINGAXISPOSERRORALARM(),    __GET_GLOBAL_G_BSWITCHAXISPOSERRORALARM(),
      __GET_GLOBAL_G_BC1POSERRORALARM(),           __GET_GLOBAL_G_BC2POSERRORALARM(),
      __GET_GLOBAL_G_BZAXISSTOPPOSERRORALARM(),    __GET_GLOBAL_G_BYAXISSTOPPOSERRORALARM(),
      __GET_GLOBAL_G_BY1AXISSTOPPOSERRORALARM(),   __GET_GLOBAL_G_BXAXISSTOPPOSERRORALARM(),
  };
  for (BOOL* alarm : alarms) *alarm = 1;
  DT_ALARM& table = *__GET_GLOBAL_G_ALARM();
  table.ALARMARRAY[79] = 7;  // the gantry joint
  for (int i = 0; i < 6000; ++i) {
    scan();
    for (size_t k = 0; k < std::size(alarms); ++k) ASSERT_EQ(*alarms[k], 1) << "alarm " << k << ", scan " << i;
    ASSERT_EQ(table.ALARMARRAY[79], 7) << "scan " << i;
  }
  ASSERT_TRUE(seg.guards_intact());
  NcShmem = nullptr;
  std::free(nc);
}

// The reference words themselves, written from outside: whatever offset a reference holds, a scan
// reaches nothing past the segment's end (an out-of-range reference is refused, not followed). The
// heartbeat's reference word in the main program's instance first, then every reference word at once.
TEST(SegmentFuzz, ReferenceWordsOutOfRangeKeepEveryScanInsideTheSegment) {
  GuardedSegment seg;
  NC_hal_data_t* nc = static_cast<NC_hal_data_t*>(std::calloc(1, sizeof(NC_hal_data_t)));
  ASSERT_NE(nc, nullptr);
  NcShmem = nc;
  config_init__();
  const std::set<uint32_t> refs = reference_values(seg.bytes());
  std::vector<uint32_t> ref_words;
  for (uint32_t at = 0; at + 4 <= PLC_PINMOMERY_OFFSET + PLC_PINMOMERY_BYTES; at += 4) {
    uint32_t v;
    std::memcpy(&v, seg.bytes() + at, sizeof v);
    if (v != 0 && refs.count(v) != 0) ref_words.push_back(at);
  }
  constexpr uint32_t kHeartbeatRef = 3020832;
  uint32_t heartbeat_ref;
  std::memcpy(&heartbeat_ref, seg.bytes() + kHeartbeatRef, sizeof heartbeat_ref);
  ASSERT_EQ(heartbeat_ref, static_cast<uint32_t>(reinterpret_cast<uint8_t*>(__GET_GLOBAL_G_BOPLCHEARTBEAT()) - seg.bytes()));

  auto* prg = reinterpret_cast<PRG_Q7MVERSION2*>(PLCSTRUCT->RESOURCE0__INSTANCE1);
  auto* ext = reinterpret_cast<PRG_Q7MVERSION2EXT*>(PLCSTRUCT->RESOURCE0__INSTANCE2);
  auto* cncpin = reinterpret_cast<PRG_CNCPIN*>(PLCSTRUCT->RESOURCE0__INSTANCE3);
  auto scans = [&](int n) {
    for (int i = 0; i < n; ++i) {
      PRG_Q7MVERSION2_body__(prg);
      PRG_CNCPIN_body__(cncpin);
      PRG_Q7MVERSION2EXT_body__(ext);
      updateTime();
    }
  };
  const uint32_t hostile[] = {PLC_SEGMENT_BYTES + 4096 - 1, PLC_SEGMENT_BYTES, PLC_SEGMENT_BYTES - 1,
                              PLC_SEGMENT_BYTES + 4096, 0x80000000u, 0xFFFFFFFFu};
  for (const uint32_t v : hostile) {
    SCOPED_TRACE(v);
    config_init__();
    const uint32_t refused = plc_refused_references;
    std::memcpy(seg.bytes() + kHeartbeatRef, &v, sizeof v);
    scans(20);
    if (v >= PLC_SEGMENT_BYTES) EXPECT_GT(plc_refused_references, refused) << "the heartbeat's reference is refused";
    ASSERT_TRUE(seg.guards_intact()) << "a write outside the segment";
  }
  for (size_t k = 0; k < std::size(hostile); ++k) {
    SCOPED_TRACE(k);
    config_init__();
    for (size_t i = 0; i < ref_words.size(); ++i) {
      const uint32_t v = hostile[(i + k) % std::size(hostile)];
      std::memcpy(seg.bytes() + ref_words[i], &v, sizeof v);
    }
    scans(20);
    ASSERT_TRUE(seg.guards_intact()) << "a write outside the segment";
  }
  NcShmem = nullptr;
  std::free(nc);
}

}  // namespace
