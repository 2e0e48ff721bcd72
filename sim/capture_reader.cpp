// A small stand-in of the capture reader and of the engine's circle check for the simulated machine:
// sets segmod's channels up in segment 490 and reads their samples, or switches pinprobe's sampling
// on and drains its rings in segment 600. `man capture_reader` describes it in full.
//
//   capture_reader [--seconds S] [--keep] SOURCE...
//       one channel per SOURCE (group 0 channels 0-9, then group 1), samples for S seconds (default
//       1, at most 3600), flipping the groups' halves every 50 ms and counting only what segmod wrote
//       since the set-up; prints the number of samples and the latest value of each channel. --keep
//       leaves the channels on and returns at once after the set-up.
//       SOURCE: pin:NAME, sig:NAME, param:NAME (type taken from the HAL) or plc:OFFSET (a byte
//       offset in the PLC memory segment, LREAL); :TYPE appended gives the type code 0 to 9.
//   capture_reader --probe [--seconds S] [--keep]
//       switches pinprobe's sampling on, drains both rings for S seconds and prints what each took
//       in that time; --keep leaves sampling on (nothing drains the rings then).
//
// Exit status: 0 every channel or ring took fresh samples (--keep: set up); 1 one of them took none,
// or a ring's indices lay outside the ring; 2 bad command line or a source it cannot sample (nothing
// written); 3 no HAL, or segmod (pinprobe) not loaded. The segments are segmod's and pinprobe's: the
// reader attaches them and never creates one.
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/hal_memory.h"
#include "capture/pinprobe/getCNCInfoMod.h"
#include "capture/pinprobe/pinprobe_shm.h"
#include "capture/sample_store.h"
#include "capture/segmod/segmod_shm.h"
#include "hal.h"
#include "plc/runtime/plc_segment.h"
#include "rtapi.h"
#include "rtapi_mutex.h"
#include "sim/cli_numbers.h"

extern "C" {
void* halpr_find_sig_by_name(const char* name);
void* halpr_find_param_by_name(const char* name);
void* halpr_find_comp_by_name(const char* name);
}

namespace {

using Clock = std::chrono::steady_clock;

enum Status : int { kSampled = 0, kNoSamples = 1, kRefused = 2, kNoModule = 3 };

constexpr double kMaxSeconds = 3600.0;
constexpr int kMaxSources = segmod::SEGMOD_GROUPS * segmod::SEGMOD_GROUP_CHANNELS;
// Halves are flipped this often: a half holds 1000 samples, 50 ms of a 20 kHz unit-thread.
constexpr auto kFlipInterval = std::chrono::milliseconds(50);
// A sampling call of segmod that began before a channel went off ends well within this.
constexpr auto kSettle = std::chrono::milliseconds(10);
constexpr auto kDrainInterval = std::chrono::milliseconds(10);

const char kUsage[] =
    "usage: capture_reader [--seconds S] [--keep] pin:NAME|sig:NAME|param:NAME|plc:OFFSET[:TYPE]...\n"
    "       capture_reader --probe [--seconds S] [--keep]\n"
    "       capture_reader --help\n"
    "S: seconds, more than 0 and at most 3600 (default 1). TYPE: 0 u8, 1 u16, 2 u32, 3 u64, 4 s8,\n"
    "5 s16, 6 s32, 7 s64, 8 float, 9 double (default: the HAL object's type; LREAL for plc:).\n"
    "segmod (or, for --probe, pinprobe) must be loaded. Exit status: 0 fresh samples from every\n"
    "channel or ring, 1 none from one of them, 2 refused, 3 no HAL or module not loaded.\n";

struct Options {
  double seconds = 1.0;
  bool keep = false;
  bool probe = false;
  bool help = false;
  std::vector<std::string> sources;
};

// A number of seconds: the whole text a finite number above 0 and at most kMaxSeconds.
bool ParseSeconds(const char* text, double& seconds) {
  double v = 0.0;
  if (!simcli::Finite(text, v) || !(v > 0.0) || v > kMaxSeconds) return false;
  seconds = v;
  return true;
}

bool ParseArgs(int argc, char** argv, Options& o, std::string& why) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--seconds") {
      if (i + 1 >= argc) {
        why = "--seconds needs a value";
        return false;
      }
      if (!ParseSeconds(argv[++i], o.seconds)) {
        why = std::string("--seconds ") + argv[i] + ": not a number of seconds above 0 and at most 3600";
        return false;
      }
    } else if (a == "--keep") {
      o.keep = true;
    } else if (a == "--probe") {
      o.probe = true;
    } else if (!a.empty() && a[0] == '-') {
      why = "unknown option " + a;
      return false;
    } else {
      o.sources.push_back(a);
    }
  }
  if (o.help) return true;
  if (o.probe && !o.sources.empty()) {
    why = "--probe takes no sources";
    return false;
  }
  if (!o.probe && o.sources.empty()) {
    why = "no source given";
    return false;
  }
  if (static_cast<int>(o.sources.size()) > kMaxSources) {
    why = "more than 20 sources";
    return false;
  }
  return true;
}

struct Source {
  std::string text;
  std::string kind;  // pin, sig, param or plc
  std::string name;
  int hal_kind = -1;  // capture::HalSourceKind, -1 for a PLC offset
  uint32_t offset = 0;
  int type = capture::kSampleDouble;
  bool forced = false;  // the type code was given
};

// A type code: one digit, an entry of the sample table.
bool ParseType(const std::string& text, int& type) {
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return false;
  type = text[0] - '0';
  return capture::sample_width(type) != 0;
}

// "kind:NAME[:TYPE]" with what can be checked without the HAL: the kind, the type code and a PLC
// offset whose value (of the type's width) lies inside the PLC memory segment.
bool ParseSource(const std::string& arg, Source& s, std::string& why) {
  s.text = arg;
  const auto colon = arg.find(':');
  if (colon == std::string::npos) {
    why = arg + ": not kind:NAME";
    return false;
  }
  s.kind = arg.substr(0, colon);
  s.name = arg.substr(colon + 1);
  const auto tcolon = s.name.find(':');
  if (tcolon != std::string::npos) {
    if (!ParseType(s.name.substr(tcolon + 1), s.type)) {
      why = arg + ": type code " + s.name.substr(tcolon + 1) + " is not one of 0 to 9";
      return false;
    }
    s.forced = true;
    s.name.resize(tcolon);
  }
  if (s.name.empty()) {
    why = arg + ": no name";
    return false;
  }
  if (s.kind == "plc") {
    char* end = nullptr;
    errno = 0;
    const unsigned long long off = std::strtoull(s.name.c_str(), &end, 0);
    const uint32_t width = capture::sample_width(s.type);
    if (s.name[0] < '0' || s.name[0] > '9' || *end != '\0' || errno != 0 || off > PLC_SEGMENT_BYTES ||
        width > PLC_SEGMENT_BYTES - off) {
      why = arg + ": the value does not lie inside the PLC memory segment (" + std::to_string(PLC_SEGMENT_BYTES) +
            " bytes)";
      return false;
    }
    s.offset = static_cast<uint32_t>(off);
    return true;
  }
  if (s.kind == "pin") s.hal_kind = capture::kHalPin;
  else if (s.kind == "sig") s.hal_kind = capture::kHalSignal;
  else if (s.kind == "param") s.hal_kind = capture::kHalParam;
  else {
    why = arg + ": kind " + s.kind + " is not pin, sig, param or plc";
    return false;
  }
  return true;
}

// The type code of a HAL object's value, whose width is the value's; -1 (width 0) for a type the
// channels cannot sample.
int TypeOf(hal_type_t t) {
  switch (t) {
    case HAL_BIT: return capture::kSampleU8;
    case HAL_S32: return capture::kSampleS32;
    case HAL_U32: return capture::kSampleU32;
    case HAL_FLOAT: return capture::kSampleDouble;
    default: return -1;
  }
}

// Finds a HAL source by name (this process has joined the HAL): its record's offset in HAL memory
// and its type, unless a type code narrower or as wide as the value was given.
bool ResolveHal(Source& s, std::string& why) {
  hal_type_t type = HAL_TYPE_UNINITIALIZED;
  hal_data_u* data = nullptr;
  bool flag = false;
  int r = -1;
  if (s.hal_kind == capture::kHalPin) r = hal_get_pin_value_by_name(s.name.c_str(), &type, &data, &flag);
  if (s.hal_kind == capture::kHalSignal) r = hal_get_signal_value_by_name(s.name.c_str(), &type, &data, &flag);
  if (s.hal_kind == capture::kHalParam) r = hal_get_param_value_by_name(s.name.c_str(), &type, &data);
  capture::HalDataHead* head = capture::hal_data_head();
  void* rec = nullptr;
  if (r == 0) {
    rtapi_mutex_get(&head->mutex);
    rec = s.hal_kind == capture::kHalPin      ? halpr_find_pin_by_name(s.name.c_str())
          : s.hal_kind == capture::kHalSignal ? halpr_find_sig_by_name(s.name.c_str())
                                              : halpr_find_param_by_name(s.name.c_str());
    rtapi_mutex_give(&head->mutex);
  }
  if (rec == nullptr) {
    why = s.text + ": no such " + s.kind + " in the HAL";
    return false;
  }
  const int natural = TypeOf(type);
  const uint32_t width = capture::sample_width(natural);
  if (width == 0) {
    why = s.text + ": a " + s.kind + " of this HAL type cannot be sampled";
    return false;
  }
  if (!s.forced) s.type = natural;
  if (capture::sample_width(s.type) > width) {
    why = s.text + ": type code " + std::to_string(s.type) + " is wider than the " + s.kind + "'s value";
    return false;
  }
  s.offset = static_cast<uint32_t>(static_cast<char*>(rec) - hal_shmem_base);
  return true;
}

bool ComponentLoaded(const char* name) {
  capture::HalDataHead* head = capture::hal_data_head();
  rtapi_mutex_get(&head->mutex);
  const bool found = halpr_find_comp_by_name(name) != nullptr;
  rtapi_mutex_give(&head->mutex);
  return found;
}

// The segment of a loaded module, attached; never created here (a segment the reader made would be
// one no module fills). base stays null when it does not exist or is smaller than the record.
struct Segment {
  int module = -1, id = -1;
  void* base = nullptr;
  Segment(int key, uint32_t size) {
    const int sysv = shmget(key, 0, 0);
    shmid_ds ds{};
    if (sysv < 0 || shmctl(sysv, IPC_STAT, &ds) != 0 || ds.shm_segsz < size) return;
    module = rtapi_init("capture_reader_seg");
    if (module >= 0) id = rtapi_shmem_new(key, module, size);
    if (id >= 0 && rtapi_shmem_getptr(id, &base) != 0) base = nullptr;
  }
  ~Segment() {
    if (id >= 0) rtapi_shmem_delete(id, module);
    if (module >= 0) rtapi_exit(module);
  }
  Segment(const Segment&) = delete;
  Segment& operator=(const Segment&) = delete;
};

// Joins the HAL long enough to check that `component` is loaded and to resolve the HAL sources.
int JoinHal(const char* component, std::vector<Source>& sources) {
  // A name of its own: a reader killed earlier may have left its component behind.
  const std::string name = "capture_reader_" + std::to_string(getpid());
  const int comp = hal_init(name.c_str());
  if (comp < 0) {
    std::fprintf(stderr, "capture_reader: cannot join the HAL (is it running?)\n");
    return kNoModule;
  }
  int status = kSampled;
  if (!ComponentLoaded(component)) {
    std::fprintf(stderr, "capture_reader: %s is not loaded (halcmd loadrt %s)\n", component, component);
    status = kNoModule;
  }
  for (Source& s : sources) {
    std::string why;
    if (status == kSampled && s.hal_kind >= 0 && !ResolveHal(s, why)) {
      std::fprintf(stderr, "capture_reader: %s\n", why.c_str());
      status = kRefused;
    }
  }
  hal_exit(comp);
  return status;
}

// The module's segment once the HAL has it loaded and the sources resolve; null with the exit status
// in `status` otherwise.
std::unique_ptr<Segment> AttachModule(const char* component, int key, uint32_t bytes, std::vector<Source>& sources,
                                      int& status) {
  status = JoinHal(component, sources);
  if (status != kSampled) return nullptr;
  auto seg = std::make_unique<Segment>(key, bytes);
  if (seg->base == nullptr) {
    std::fprintf(stderr, "capture_reader: %s's segment %d cannot be attached\n", component, key);
    status = kNoModule;
    return nullptr;
  }
  return seg;
}

void PrintSample(int64_t v, int type) {
  if (type == capture::kSampleFloat || type == capture::kSampleDouble) {
    double d;
    std::memcpy(&d, &v, sizeof d);
    std::printf("%.6f", d);
  } else if (type == capture::kSample64) {
    std::printf("%llu", static_cast<unsigned long long>(v));
  } else {
    std::printf("%lld", static_cast<long long>(v));
  }
}

using Channel = volatile segmod::SCOPEMEMORY;

Channel& ChannelOf(volatile segmod::SEGMOD_MOMERY* mem, size_t i) {
  return mem->scopecom[i / segmod::SEGMOD_GROUP_CHANNELS][i % segmod::SEGMOD_GROUP_CHANNELS];
}

// The channels off, then their sources, half selectors and fill state set anew, then on: what segmod
// writes from here on is this run's.
void SetUpChannels(volatile segmod::SEGMOD_MOMERY* mem, const std::vector<Source>& sources) {
  for (size_t i = 0; i < sources.size(); ++i) ChannelOf(mem, i).readflag = -1;
  __atomic_thread_fence(__ATOMIC_SEQ_CST);
  std::this_thread::sleep_for(kSettle);
  for (int g = 0; g * segmod::SEGMOD_GROUP_CHANNELS < static_cast<int>(sources.size()); ++g) mem->scopereadFlag[g] = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    Channel& ch = ChannelOf(mem, i);
    ch.isplcoffset = sources[i].hal_kind < 0 ? 1 : 0;
    ch.plcid = 0;
    ch.offset = sources[i].offset;
    ch.hal_datatype = static_cast<int16_t>(sources[i].hal_kind);
    ch.haloffset = sources[i].offset;
    ch.typeflag = static_cast<int16_t>(sources[i].type);
    ch.readalreadyflag = -1;
    ch.nowchangeindex = 0;
    ch.nowchangeindex_1 = 0;
  }
  __atomic_thread_fence(__ATOMIC_SEQ_CST);
  for (size_t i = 0; i < sources.size(); ++i) ChannelOf(mem, i).readflag = 0;
}

struct Tally {
  long long count = 0;
  bool full = false;     // a half filled up: its last element was written over
  bool bad_index = false;
  int64_t latest = 0;
};

int Channels(const Options& o, std::vector<Source> sources) {
  int status = kSampled;
  const auto seg = AttachModule("segmod", segmod::SEGMOD_SHMEM_KEY, segmod::SEGMOD_SHMEM_BYTES, sources, status);
  if (seg == nullptr) return status;
  auto* mem = static_cast<volatile segmod::SEGMOD_MOMERY*>(seg->base);
  SetUpChannels(mem, sources);
  if (o.keep) return kSampled;

  // Each flip first notes which channels segmod wrote into the half it fills (that half is then
  // theirs since the last flip or the set-up), then hands segmod the other half and reads this one.
  const int groups = (static_cast<int>(sources.size()) + segmod::SEGMOD_GROUP_CHANNELS - 1) / segmod::SEGMOD_GROUP_CHANNELS;
  std::vector<Tally> tally(sources.size());
  std::vector<bool> fresh(sources.size());
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  for (int half = 0;; half = 1 - half) {
    const auto next = Clock::now() + kFlipInterval;
    std::this_thread::sleep_until(next < deadline ? next : deadline);
    for (size_t i = 0; i < sources.size(); ++i) fresh[i] = ChannelOf(mem, i).readalreadyflag == half;
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    for (int g = 0; g < groups; ++g) mem->scopereadFlag[g] = 1 - half;
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    for (size_t i = 0; i < sources.size(); ++i) {
      if (!fresh[i]) continue;
      Channel& ch = ChannelOf(mem, i);
      const int32_t last = half == 0 ? ch.nowchangeindex : ch.nowchangeindex_1;
      __atomic_thread_fence(__ATOMIC_ACQUIRE);
      if (last < 0 || last >= segmod::SEGMOD_HALF_SAMPLES) {
        tally[i].bad_index = true;
        continue;
      }
      tally[i].count += last + 1;
      tally[i].full = tally[i].full || last == segmod::SEGMOD_HALF_SAMPLES - 1;
      tally[i].latest = ch.data.tmpi_data[segmod::SEGMOD_HALF_SAMPLES * half + last];
    }
    if (Clock::now() >= deadline) break;
  }
  for (size_t i = 0; i < sources.size(); ++i) ChannelOf(mem, i).readflag = -1;

  for (size_t i = 0; i < sources.size(); ++i) {
    const Tally& t = tally[i];
    std::printf("%-40s %s%4lld samples", sources[i].text.c_str(), t.full ? "at least " : "", t.count);
    if (t.count > 0) {
      std::printf("  latest ");
      PrintSample(t.latest, sources[i].type);
    } else {
      std::printf("  (none fresh)");
    }
    if (t.bad_index) std::printf("  (an index outside its half was skipped)");
    std::printf("\n");
    if (t.count == 0) status = kNoSamples;
  }
  return status;
}

// Both indices of ring r lie inside the ring; else says so.
bool InRing(int r, int32_t read, int32_t write) {
  const auto in = [](int32_t i) { return i >= 0 && i < pinprobe::PINPROBE_RING_SAMPLES; };
  if (in(read) && in(write)) return true;
  std::fprintf(stderr, "capture_reader: ring %d has read index %d and write index %d, outside 0 to %d\n", r,
               static_cast<int>(read), static_cast<int>(write), pinprobe::PINPROBE_RING_SAMPLES - 1);
  return false;
}

int Probe(const Options& o) {
  std::vector<Source> none;
  int status = kSampled;
  const auto seg = AttachModule("pinprobe", pinprobe::PINPROBE_SHMEM_KEY, pinprobe::PINPROBE_SHMEM_BYTES, none, status);
  if (seg == nullptr) return status;
  auto* mem = static_cast<volatile pinprobe::SEGMOD_MOMERY*>(seg->base);
  // What the rings hold from before is not this run's: it is skipped.
  for (int r = 0; r < pinprobe::PINPROBE_RINGS; ++r) {
    volatile pinprobe::SCOPEMEMORY& ring = mem->scopecom[r];
    const int32_t read = ring.readindex, write = ring.writeindex;
    if (!InRing(r, read, write)) return kNoSamples;
    ring.readindex = write;
  }
  __atomic_thread_fence(__ATOMIC_SEQ_CST);
  mem->scopereadFlag = 1;
  if (o.keep) return kSampled;

  long long count[pinprobe::PINPROBE_RINGS] = {0, 0};
  double first[pinprobe::PINPROBE_RINGS] = {0, 0}, last[pinprobe::PINPROBE_RINGS] = {0, 0};
  bool bad[pinprobe::PINPROBE_RINGS] = {false, false};
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  for (;;) {
    for (int r = 0; r < pinprobe::PINPROBE_RINGS; ++r) {
      if (bad[r]) continue;
      volatile pinprobe::SCOPEMEMORY& ring = mem->scopecom[r];
      int32_t read = ring.readindex;
      const int32_t write = ring.writeindex;
      __atomic_thread_fence(__ATOMIC_ACQUIRE);
      if (!InRing(r, read, write)) {
        bad[r] = true;
        continue;
      }
      for (; read != write; read = (read + 1) % pinprobe::PINPROBE_RING_SAMPLES) {
        last[r] = ring.data.tmpd_data[read];
        if (count[r]++ == 0) first[r] = last[r];
      }
      __atomic_thread_fence(__ATOMIC_RELEASE);
      ring.readindex = read;
    }
    const auto now = Clock::now();
    if (now >= deadline) break;
    std::this_thread::sleep_until(now + kDrainInterval < deadline ? now + kDrainInterval : deadline);
  }
  mem->scopereadFlag = 0;
  for (int r = 0; r < pinprobe::PINPROBE_RINGS; ++r) {
    std::printf("%s  %lld samples", pinprobe::kProbePinNames[r], count[r]);
    if (count[r] > 0) std::printf("  first %.6f  last %.6f", first[r], last[r]);
    else std::printf("  (none fresh)");
    std::printf("%s\n", bad[r] ? "  (ring indices out of range)" : "");
    if (count[r] == 0 || bad[r]) status = kNoSamples;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string why;
  if (!ParseArgs(argc, argv, o, why)) {
    std::fprintf(stderr, "capture_reader: %s\n%s", why.c_str(), kUsage);
    return kRefused;
  }
  if (o.help) {
    std::fputs(kUsage, stdout);
    return kSampled;
  }
  std::vector<Source> sources(o.sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    if (!ParseSource(o.sources[i], sources[i], why)) {
      std::fprintf(stderr, "capture_reader: %s\n%s", why.c_str(), kUsage);
      return kRefused;
    }
  }
  return o.probe ? Probe(o) : Channels(o, sources);
}
