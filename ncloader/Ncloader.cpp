// The loader's frame: command line, help and version, attach and detach of the NC record, the run
// and the hand-over of the parameter block.
#include "ncloader/Ncloader.h"

#include <csignal>
#include <cstring>
#include <iterator>
#include <sys/stat.h>
#include <thread>

#include "nc/NC_ParaHold.h"
#include "nc/NC_Ring.h"
#include "ncloader/iniedit.h"

namespace {

bool OneOf(const std::string &arg, std::initializer_list<const char *> words) {
  for (const char *w : words)
    if (arg == w) return true;
  return false;
}

// While the loader holds the parameter block, a signal that ends the process puts UpdatePara back
// first, so the PLC is not locked out of parameter writes. What no handler can catch (SIGKILL, a
// crash) is covered by the hold's lease, which the kernel lets run out.
MC_Para_t *g_held_block = nullptr;
bool g_update_value = false;
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_old_actions[std::size(kEndSignals)];

void RestoreUpdateFlag(int sig) {
  if (g_held_block != nullptr) nc_para_hold::Release(*g_held_block, g_update_value);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void ArmRestore(MC_Para_t *block, bool value) {
  g_update_value = value;
  g_held_block = block;
  struct sigaction sa{};
  sa.sa_handler = RestoreUpdateFlag;
  sigemptyset(&sa.sa_mask);
  for (size_t i = 0; i < std::size(kEndSignals); ++i)
    sigaction(kEndSignals[i], &sa, &g_old_actions[i]);
}

void DisarmRestore() {
  for (size_t i = 0; i < std::size(kEndSignals); ++i)
    sigaction(kEndSignals[i], &g_old_actions[i], nullptr);
  g_held_block = nullptr;
}

}  // namespace

Ncloader::Ncloader(int argc, const char *const *argv, NcSegment *segment, std::FILE *out)
    : ParaBuf(std::make_unique<MC_Para_t>()), con_(out), segment_(segment) {
  for (int i = 1; i < argc; ++i) suffixs.emplace_back(argv[i]);
}

Ncloader::~Ncloader() {
  if (connected_) disconnectShardMemory();
  free_config(config_);
}

int Ncloader::SuffixHandle() {
  bool path_pending = false;
  for (const std::string &arg : suffixs) {
    if (OneOf(arg, {"-help", "-h", "-H"})) {
      PrintTipInformation();
      return -1;
    }
    if (OneOf(arg, {"-version", "-v", "-V"})) {
      PrintVersion();
      return -1;
    }
    if (arg == "-upload") return 1;
    if (OneOf(arg, {"-info", "-i", "-I"})) {
      Report.InfoPrint = 1;
    } else if (OneOf(arg, {"-warn", "-w", "-W"})) {
      Report.InfoPrint = 2;
    } else if (OneOf(arg, {"-show", "-s", "-S"})) {
      Report.InfoPrint = 3;
    } else if (OneOf(arg, {"-axis", "-a", "-A"})) {
      Report.InfoType = 1;
    } else if (OneOf(arg, {"-cam", "-c", "-C"})) {
      Report.InfoType = 2;
    } else if (OneOf(arg, {"-follow", "-f", "-F"})) {
      Report.InfoType = 3;
    } else if (OneOf(arg, {"-path", "-p", "-P"})) {
      path_pending = true;
    } else if (arg == "-init") {
      FirstRead = true;
    } else if (path_pending) {
      IniPath = arg;
      path_pending = false;
    } else {
      con_.Print(Colour::Red, "[Error] Unknown Command:%s.", arg.c_str());
      con_.Blank();
      bad_command_line_ = true;
      return -1;
    }
  }
  if (path_pending) {
    con_.Print(Colour::Red, "[Error] Not provide the ini path.");
    con_.Blank();
    bad_command_line_ = true;
    return -1;
  }
  return 0;
}

void Ncloader::PrintTipInformation() {
  static const char *const kLines[][2] = {
      {"-init", "          | Read some important parameters."},
      {"-info -i -I", "    | Show read axis parameter information."},
      {"-warn -w -W", "    | Show read axis parameter warnning."},
      {"-show -s -S", "    | Show read axis parameter information and warnning."},
      {"-path -p -P", "    | Use external ini file path."},
      {"-help -h -H", "    | Print this help screen and exit."},
      {"-axis -a -A", "    | Only show read axis parameter."},
      {"-cam -c -C", "     | Only show read Cam parameter."},
      {"-version -v -V", " | Show NC version and shared memory size."},
  };
  con_.SetColour(Colour::Green);
  con_.Text("\nYou can choose differrnt suffixs to realize differrnt functions.\n");
  con_.Text("The functions of suffixs are as follows:\n");
  for (const auto &line : kLines) {
    con_.SetColour(Colour::Red);
    con_.Text("%s", line[0]);
    con_.SetColour(Colour::Green);
    con_.Text("%s\n", line[1]);
  }
  con_.Text("\n");
  con_.Reset();
}

void Ncloader::PrintVersion() {
  con_.SetColour(Colour::Green);
  con_.Text("The version of Ncloader : %s.\n", NC_VERSION_TEXT);
  con_.Text("The size of shared memory : %d.", static_cast<int>(sizeof(NC_hal_data_t)));
  con_.Reset();
  con_.Text("\n");
}

int Ncloader::connectShardMemory() {
  std::string why;
  NcData = nullptr;
  if (segment_->Connect(&NcData, &why) != 0) {
    con_.Print(Colour::Red, "Connect NC sharedMenory failed");
    con_.Print(Colour::Red, "%s", why.c_str());
    NcData = nullptr;
    return -1;
  }
  NC_shmem_id = segment_->ShmemId();
  NC_comp_id = segment_->ModuleId();
  // An NC record that no kernel of this version set up is not written into.
  if (std::strncmp(NcData->Version, NC_VERSION_TEXT, sizeof NcData->Version) != 0) {
    con_.Print(Colour::Red, "Connect NC sharedMenory failed");
    if (NcData->Version[0] == '\0')
      con_.Print(Colour::Red, "The NC memory segment was not set up by motcore: load motcore first.");
    else
      con_.Print(Colour::Red, "The NC memory segment is of kernel version %.*s; this loader is for %s.",
                 static_cast<int>(sizeof NcData->Version), NcData->Version, NC_VERSION_TEXT);
    segment_->Disconnect();
    NcData = nullptr;
    return -1;
  }
  connected_ = true;
  return 0;
}

int Ncloader::disconnectShardMemory() {
  connected_ = false;
  NcData = nullptr;
  if (segment_->Disconnect() != 0)
    con_.Print(Colour::Red, "Ncloader:disconnect sharedmemory(%d) failed!", NC_comp_id);
  else
    con_.Print(Colour::Green, "Ncloader:disconnect sharedmemory(%d) success!", NC_comp_id);
  return 0;
}

bool Ncloader::CheckFileExist() const {
  struct stat st{};
  return stat(IniPath.c_str(), &st) == 0;
}

int Ncloader::ReadAxisNum() const {
  const int n = NcData->UsedAxisNum;
  return n < 0 ? 0 : n > NC_AXIS_SLOT_NUM - 1 ? NC_AXIS_SLOT_NUM - 1 : n;
}

int Ncloader::ReadChannelNum() const {
  const int n = NcData->UsedChannelNum;
  return n < 0 ? 0 : n > NC_CHANNEL_SLOT_NUM - 1 ? NC_CHANNEL_SLOT_NUM - 1 : n;
}

double Ncloader::PM_Limit(double low, double value, double high) {
  if (low > value) return low;
  if (value > high) return high;
  return value;
}

int Ncloader::ReadProcess() {
  const int mode = SuffixHandle();
  int status;
  if (mode < 0) {
    status = bad_command_line_ ? LOADER_COMMAND_LINE : LOADER_DONE;
  } else if (connectShardMemory() != 0) {
    status = LOADER_NO_KERNEL;
  } else {
    status = mode == 0 ? Load() : Upload();
    disconnectShardMemory();
    if (status == LOADER_DONE && con_.RedLines() > 0) status = LOADER_ERRORS;
  }
  std::fflush(con_.Stream());
  return status;
}

int Ncloader::Load() {
  if (!CheckFileExist()) {
    con_.Print(Colour::Red, "The \"%s\" not exist!", IniPath.c_str());
    return LOADER_NO_FILE;
  }
  con_.Print(Colour::Green, "Read Axis para start....");
  std::fflush(con_.Stream());
  config_ = read_iniconfig(IniPath.c_str());
  if (config_ == nullptr) {
    con_.Print(Colour::Red, "AxisPara:read_iniconfig error!");
    return LOADER_NO_FILE;
  }
  // A hold that ran out while the file was read (the loader stopped or starved) may have let the PLC
  // write parameters, answered Done, into the block after the snapshot: the snapshot is never copied
  // back then. The block is taken again, with a fresh snapshot, and the file applied to it once more.
  // The errors that attempt reported (a drive powered, a channel holding its axes, as the kernel stood
  // then) are not those of the attempt that is written: they no longer count.
  for (int attempt = 1;; ++attempt) {
    const int red_lines = con_.RedLines();
    TakeParameterBlock();
    if (WhileHeld) WhileHeld();
    ReadAxisData(ReadAxisNum());
    ReadChannelData(ReadChannelNum());
    if (ReturnParameterBlock()) break;
    if (attempt == kHoldAttempts) {
      con_.Print(Colour::Red,
                 "The hold on the parameter block ran out again while the file was read: nothing of the axis and "
                 "channel sections is written, parameter writes answered meanwhile stand");
      break;
    }
    con_.Discard(red_lines);
    con_.Print(Colour::Yellow,
               "[Warn] The hold on the parameter block ran out while the file was read: nothing of the above is "
               "written, the block is taken again and the file applied to it once more");
  }
  ReadCamTableIni();
  con_.Print(Colour::Green, "Read Axis para complete!");
  return LOADER_DONE;
}

// The PLC posts no parameter write while UpdatePara is set (it answers its callers with error 20).
// Once the writes it posted before are through the kernel, the block holds every write answered
// Done, and nothing changes it until the loader puts it back. The hold carries a lease that the
// loader renews while it waits; should the loader die inside it, the kernel drops the hold when
// the lease runs out.
void Ncloader::TakeParameterBlock() {
  MC_Para_t &live = NcData->Para;
  // Another loader's hold: wait until it ends or its lease runs out.
  uint32_t found = nc_para_hold::Load(live);
  const auto busy_end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nc_para_hold::Lease(found)) +
                        ParaLease;
  while (nc_para_hold::Flag(found) && nc_para_hold::Lease(found) != 0 && std::chrono::steady_clock::now() < busy_end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    found = nc_para_hold::Load(live);
  }
  if (nc_para_hold::Flag(found) && nc_para_hold::Lease(found) != 0)
    con_.Print(Colour::Yellow, "[Warn] The parameter block is still held by another loader: this load takes it over");
  found = nc_para_hold::Take(live, LeaseMs());
  // A raised flag without a lease is nobody's hold: it goes back as it was found.
  update_para_found_ = nc_para_hold::Flag(found) && nc_para_hold::Lease(found) == 0;
  ArmRestore(&live, update_para_found_);

  const auto settle_end = std::chrono::steady_clock::now() + ParaSettle;
  while (std::chrono::steady_clock::now() < settle_end) {
    nc_para_hold::Renew(live, LeaseMs());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto deadline = std::chrono::steady_clock::now() + ParaDrainLimit;
  const int axes = ReadAxisNum();
  for (int a = 0; a < axes; ++a) {
    const MC_Axis_RdWdPara &ring = NcData->Axis[a].RdWdPara;
    while (nc_ring::count(ring) != 0 && std::chrono::steady_clock::now() < deadline) {
      nc_para_hold::Renew(live, LeaseMs());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (nc_ring::count(ring) != 0) {
      con_.Print(Colour::Yellow, "[Warn] Parameter writes to Axis_%d still pending after %lld ms: this load may overwrite them",
                 a, static_cast<long long>(ParaDrainLimit.count()));
      break;
    }
  }
  // (A hold that ran out before this copy is found when the block goes back.)
  std::memcpy(ParaBuf.get(), &live, sizeof(MC_Para_t));
  nc_para_hold::Release(*ParaBuf, update_para_found_);
}

bool Ncloader::ReturnParameterBlock() {
  MC_Para_t &live = NcData->Para;
  if (!nc_para_hold::Renew(live, LeaseMs())) {
    // The kernel dropped the hold: the flag is no longer the loader's to put back.
    DisarmRestore();
    return false;
  }
  // Everything after the hold's word, then the word itself.
  constexpr size_t skip = sizeof(uint32_t);
  std::memcpy(reinterpret_cast<char *>(&live) + skip, reinterpret_cast<const char *>(ParaBuf.get()) + skip,
              sizeof(MC_Para_t) - skip);
  nc_para_hold::Release(live, update_para_found_);
  DisarmRestore();
  return true;
}

uint16_t Ncloader::LeaseMs() const {
  const long long ms = ParaLease.count();
  return static_cast<uint16_t>(ms < 1 ? 1 : ms > nc_para_hold::kMaxLeaseMs ? nc_para_hold::kMaxLeaseMs : ms);
}

int Ncloader::Upload() {
  con_.Print(Colour::Green, "Upload Axis para start....");
  if (iniFileLoad(IniPath.c_str()) == 0) {
    con_.Print(Colour::Red, "Upload Axis para failed: cannot load \"%s\"!", IniPath.c_str());
    return LOADER_NO_FILE;
  }
  const int axes = ReadAxisNum();
  bool any_loaded = axes == 0;
  for (int a = 0; a < axes && !any_loaded; ++a) any_loaded = AxisLoaded(a);
  if (!any_loaded) {
    iniFileFree();
    con_.Print(Colour::Red,
               "Upload Axis para failed: no configuration was ever loaded into the NC record,\"%s\" is left as it is!",
               IniPath.c_str());
    return LOADER_ERRORS;
  }
  iniBatchBegin();
  uploaded_.clear();
  UploadIniData(axes);
  if (!UploadReadsBack()) {
    iniFileFree();
    return LOADER_ERRORS;
  }
  const int written = iniBatchCommit();
  iniFileFree();
  if (!written) {
    con_.Print(Colour::Red, "Upload Axis para failed: \"%s\" could not be written: %s!", IniPath.c_str(),
               std::strerror(iniWriteError()));
    return LOADER_ERRORS;
  }
  con_.Print(Colour::Green, "Upload Axis para complete!");
  return LOADER_DONE;
}

void Ncloader::ReportBadValue(const char *owner, int number, const char *key, const char *text, const char *what,
                              const char *fallback) {
  con_.Print(Colour::Red, "[Error] (%s_%d)%s:\"%s\" is not %s,%s", owner, number, key, text != nullptr ? text : "",
             what, fallback);
}
