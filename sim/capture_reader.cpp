// A small stand-in of the capture reader and of the engine's circle check for the simulated machine:
// sets segmod's channels up in segment 490 and reads their samples, or switches pinprobe's sampling
// on and drains its rings in segment 600.
//
//   capture_reader [--seconds S] [--keep] SOURCE...
//       one channel per SOURCE (group 0 channels 0-9, then group 1), samples for S seconds (default
//       1) and prints the number of samples and the latest value of each channel; --keep leaves the
//       channels on and returns at once.
//       SOURCE: pin:NAME, sig:NAME, param:NAME (type taken from the HAL) or plc:OFFSET (a byte
//       offset in the PLC memory segment, LREAL); :TYPE appended gives the type code.
//   capture_reader --probe [--seconds S] [--keep]
//       switches pinprobe's sampling on, drains both rings for S seconds and prints what each held;
//       --keep leaves sampling on (nothing drains the rings then).
//
// Exit status 0 when every channel or ring took samples.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "capture/hal_memory.h"
#include "capture/pinprobe/pinprobe_shm.h"
#include "capture/segmod/segmod_shm.h"
#include "hal.h"
#include "plc/runtime/plc_segment.h"
#include "rtapi.h"
#include "rtapi_mutex.h"

extern "C" {
void* halpr_find_sig_by_name(const char* name);
void* halpr_find_param_by_name(const char* name);
}

namespace {

struct Source {
  std::string text;
  int kind = -1;  // HAL kind, or -1 for a PLC offset
  uint32_t offset = 0;
  int type = 9;
};

int TypeOf(hal_type_t t) {
  switch (t) {
    case HAL_BIT: return 0;
    case HAL_S32: return 6;
    case HAL_U32: return 2;
    default: return 9;
  }
}

// Resolves "kind:NAME[:TYPE]" in HAL memory; false with a message when it names nothing.
bool Resolve(const std::string& arg, Source& s) {
  s.text = arg;
  const auto colon = arg.find(':');
  if (colon == std::string::npos) return false;
  const std::string kind = arg.substr(0, colon);
  std::string name = arg.substr(colon + 1);
  int forced = -1;
  const auto tcolon = name.rfind(':');
  if (tcolon != std::string::npos) {
    forced = std::atoi(name.c_str() + tcolon + 1);
    name.resize(tcolon);
  }
  hal_type_t type = HAL_FLOAT;
  hal_data_u* data = nullptr;
  bool flag = false;
  void* rec = nullptr;
  capture::HalDataHead* head = capture::hal_data_head();
  if (kind == "plc") {
    char* end = nullptr;
    const unsigned long off = std::strtoul(name.c_str(), &end, 0);
    if (end == name.c_str() || *end != '\0' || off >= PLC_SEGMENT_BYTES) return false;
    s.kind = -1;
    s.offset = static_cast<uint32_t>(off);
  } else if (kind == "pin" || kind == "sig" || kind == "param") {
    int r = -1;
    if (kind == "pin") r = hal_get_pin_value_by_name(name.c_str(), &type, &data, &flag);
    if (kind == "sig") r = hal_get_signal_value_by_name(name.c_str(), &type, &data, &flag);
    if (kind == "param") r = hal_get_param_value_by_name(name.c_str(), &type, &data);
    if (r != 0) return false;
    rtapi_mutex_get(&head->mutex);
    rec = kind == "pin" ? halpr_find_pin_by_name(name.c_str())
                        : kind == "sig" ? halpr_find_sig_by_name(name.c_str()) : halpr_find_param_by_name(name.c_str());
    rtapi_mutex_give(&head->mutex);
    if (rec == nullptr) return false;
    s.kind = kind == "pin" ? capture::kHalPin : kind == "sig" ? capture::kHalSignal : capture::kHalParam;
    s.offset = static_cast<uint32_t>(static_cast<char*>(rec) - hal_shmem_base);
    s.type = TypeOf(type);
  } else {
    return false;
  }
  if (forced >= 0) s.type = forced;
  return true;
}

void PrintSample(volatile int64_t* e, int type) {
  const int64_t v = *e;
  if (type == 8 || type == 9) {
    double d;
    std::memcpy(&d, &v, sizeof d);
    std::printf("%.6f", d);
  } else {
    std::printf("%lld", static_cast<long long>(v));
  }
}

struct Segment {
  int module = -1, id = -1;
  void* base = nullptr;
  Segment(int key, unsigned long size) {
    module = rtapi_init("capture_reader_seg");
    if (module >= 0) id = rtapi_shmem_new(key, module, size);
    if (id >= 0 && rtapi_shmem_getptr(id, &base) != 0) base = nullptr;
  }
  ~Segment() {
    if (id >= 0) rtapi_shmem_delete(id, module);
    if (module >= 0) rtapi_exit(module);
  }
};

int Channels(const std::vector<std::string>& args, double seconds, bool keep) {
  const int comp = hal_init("capture_reader");
  if (comp < 0) {
    std::fprintf(stderr, "capture_reader: no HAL running\n");
    return 2;
  }
  std::vector<Source> sources;
  for (const std::string& a : args) {
    Source s;
    if (!Resolve(a, s) || sources.size() == 20) {
      std::fprintf(stderr, "capture_reader: %s names no source (or more than 20)\n", a.c_str());
      hal_exit(comp);
      return 2;
    }
    sources.push_back(s);
  }
  hal_exit(comp);
  Segment seg(segmod::SEGMOD_SHMEM_KEY, segmod::SEGMOD_SHMEM_BYTES);
  if (seg.base == nullptr) return 2;
  auto* mem = static_cast<volatile segmod::SEGMOD_MOMERY*>(seg.base);
  mem->scopereadFlag[0] = mem->scopereadFlag[1] = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    volatile segmod::SCOPEMEMORY& ch = mem->scopecom[i / 10][i % 10];
    ch.readflag = -1;
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    ch.isplcoffset = sources[i].kind < 0 ? 1 : 0;
    ch.plcid = 0;
    ch.offset = sources[i].offset;
    ch.hal_datatype = static_cast<int16_t>(sources[i].kind);
    ch.haloffset = sources[i].offset;
    ch.typeflag = static_cast<int16_t>(sources[i].type);
    __atomic_thread_fence(__ATOMIC_RELEASE);
    ch.readflag = 0;
  }
  if (keep) return 0;
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  int status = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    volatile segmod::SCOPEMEMORY& ch = mem->scopecom[i / 10][i % 10];
    ch.readflag = -1;
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    const bool sampled = ch.readalreadyflag == 0;
    const int32_t last = ch.nowchangeindex;
    std::printf("%-40s %4d samples  latest ", sources[i].text.c_str(), sampled ? last + 1 : 0);
    if (sampled) PrintSample(&ch.data.tmpi_data[last], sources[i].type);
    std::printf("\n");
    if (!sampled) status = 1;
  }
  return status;
}

int Probe(double seconds, bool keep) {
  Segment seg(pinprobe::PINPROBE_SHMEM_KEY, pinprobe::PINPROBE_SHMEM_BYTES);
  if (seg.base == nullptr) return 2;
  auto* mem = static_cast<volatile pinprobe::SEGMOD_MOMERY*>(seg.base);
  mem->scopereadFlag = 1;
  if (keep) return 0;
  int count[2] = {0, 0};
  double first[2] = {0, 0}, last[2] = {0, 0};
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    for (int r = 0; r < 2; ++r) {
      volatile pinprobe::SCOPEMEMORY& ring = mem->scopecom[r];
      int32_t read = ring.readindex;
      const int32_t write = ring.writeindex;
      __atomic_thread_fence(__ATOMIC_ACQUIRE);
      for (; read != write; read = (read + 1) % pinprobe::PINPROBE_RING_SAMPLES) {
        last[r] = ring.data.tmpd_data[read];
        if (count[r]++ == 0) first[r] = last[r];
      }
      ring.readindex = read;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  mem->scopereadFlag = 0;
  for (int r = 0; r < 2; ++r)
    std::printf("axis.%d.coarse-pos-fb  %d samples  first %.6f  last %.6f\n", r, count[r], first[r], last[r]);
  return count[0] > 0 && count[1] > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 1.0;
  bool keep = false, probe = false;
  std::vector<std::string> sources;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (a == "--keep") {
      keep = true;
    } else if (a == "--probe") {
      probe = true;
    } else {
      sources.push_back(a);
    }
  }
  if (probe == !sources.empty()) {
    std::fprintf(stderr,
                 "usage: capture_reader [--seconds S] [--keep] pin:NAME|sig:NAME|param:NAME|plc:OFFSET[:TYPE]...\n"
                 "       capture_reader --probe [--seconds S] [--keep]\n");
    return 2;
  }
  return probe ? Probe(seconds, keep) : Channels(sources, seconds, keep);
}
