// The NC configuration loader: copies the axis and channel sections of the configuration file
// into the parameter block of the NC record, or (with -upload) writes the live axis parameters
// back into the file. One object per process, one run.
#ifndef NCLOADER_NCLOADER_H
#define NCLOADER_NCLOADER_H

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "nc/NC_shm.h"
#include "ncloader/CamFit.h"
#include "ncloader/NcSegment.h"
#include "ncloader/console.h"
#include "ncloader/iniconfig.h"

// Exit status of a run.
enum LoaderExit {
  LOADER_DONE = 0,          // also after -help and -version
  LOADER_ERRORS = 1,        // ran to the end and reported errors (red lines)
  LOADER_COMMAND_LINE = 2,  // unknown option or -path without a path
  LOADER_NO_KERNEL = 3,     // no NC record of this kernel version
  LOADER_NO_FILE = 4,       // configuration file missing or unreadable; nothing written
};

class Ncloader {
 public:
  // Arguments as main gets them; the record comes from `segment`; messages go to `out`.
  Ncloader(int argc, const char *const *argv, NcSegment *segment, std::FILE *out = stdout);
  ~Ncloader();
  Ncloader(const Ncloader &) = delete;
  Ncloader &operator=(const Ncloader &) = delete;

  // The whole run; returns the exit status.
  int ReadProcess();

  // -1 stop (help, version or a bad command line), 0 load, 1 upload.
  int SuffixHandle();
  void PrintTipInformation();
  void PrintVersion();
  int connectShardMemory();
  int disconnectShardMemory();
  bool CheckFileExist() const;
  int ReadAxisNum() const;     // UsedAxisNum of the record, within 0 .. 100
  int ReadChannelNum() const;  // UsedChannelNum of the record, within 0 .. 12
  bool ShowCamInfo() const { return Report.ShowCamInfo(); }

  // Axis sections, into ParaBuf.
  int ReadAxisData(int axes);
  int RdWrAxisData(int axis, CONFIG_SECTION *section);
  void SetAxisBoolPara(CONFIG_SECTION *section, const char *key, int index, int axis, bool def);
  void SetAxisDoublePara(CONFIG_SECTION *section, const char *key, int index, int axis, double def);
  int RdWrGantryIni(int axis, CONFIG_SECTION *section);
  int ReadCalibrationPara(int axis, CONFIG_SECTION *section);
  static double PM_Limit(double low, double value, double high);

  // Channel sections, into ParaBuf.
  int ReadChannelData(int channels);
  int RdWrChannelData(int channel, CONFIG_SECTION *section, CONFIG_INI *config);
  // A missing key reads 0; a bad value is reported with `fallback` and reads 0 with *ok false.
  int ReadChanIntPara(CONFIG_SECTION *section, const char *key, int channel, bool *ok,
                      const char *fallback = "will use 0");
  double ReadChanDoublePara(CONFIG_SECTION *section, const char *key, int channel, bool *ok,
                            const char *fallback = "will use 0");

  // Cam tables: read, fitted and written over the cam block of the record in one copy. 0 when
  // done or when the file has no cam tables, -1 when the file, the count section or
  // CAM_TABLE_NUMBER is missing (the block is left as it was).
  int ReadCamTableIni();
  int SetCamTableNum(CONFIG_SECTION *section, const char *key);        // -1 when missing
  int ReadCamTablePointNum(CONFIG_SECTION *section, int table);        // -1 when missing
  int SetCamTableType(CONFIG_SECTION *section, int segment);           // -1 when missing
  // 0 and the value; -1 with its red line when the key is missing (*value untouched).
  int ReadCamTableX(CONFIG_SECTION *section, int point, double *value);
  int ReadCamTableY(CONFIG_SECTION *section, int point, double *value);
  int ReadCamTableY_1(CONFIG_SECTION *section, int point, double *value);
  int ReadCamTableY_2(CONFIG_SECTION *section, int point, double *value);
  int ReadCamTableY_3(CONFIG_SECTION *section, int point, double *value);

  // Upload of the live axis parameters through the editor (the file is loaded).
  int UploadIniData(int axes);
  // The axis's parameters came from a load (not the kernel's start values).
  bool AxisLoaded(int axis) const;
  void LoadAxisBoolPara(const char *section, const char *key, int index, int axis);
  void LoadAxisDoublePara(const char *section, const char *key, int index, int axis);
  void LoadCalibrationPara(const char *section, int axis);
  void LoadGantryPara(const char *section, int slave, int master);
  int LoadDoublePara(const char *section, const char *key, double value);
  // Every value written reads back as the load reads the file (see Upload.cpp).
  bool UploadReadsBack();

  // Options and state.
  std::vector<std::string> suffixs;
  std::string IniPath = "./NcConfig.ini";
  int NC_shmem_id = -1;
  int NC_comp_id = -1;
  ReportOptions Report;  // InfoPrint, InfoType
  bool FirstRead = false;
  NC_hal_data_t *NcData = nullptr;
  std::unique_ptr<MC_Para_t> ParaBuf;

  // Hand-over of the parameter block: after raising UpdatePara the loader waits ParaSettle (longer
  // than a PLC scan, so a write the PLC decided on before is posted) and then for the parameter
  // rings of the axes to drain, at most ParaDrainLimit.
  std::chrono::milliseconds ParaSettle{10};
  std::chrono::milliseconds ParaDrainLimit{1000};
  // Lease of the hold (at most 65,535 ms): how long the PLC stays locked out should the loader die
  // inside the hand-over. Renewed while the loader waits; reading the file takes far less.
  std::chrono::milliseconds ParaLease{3000};
  // Called once the block is copied, before the file is applied to it (a test holds the loader there).
  std::function<void()> WhileHeld;

  Console &console() { return con_; }

 private:
  int Load();
  int Upload();
  void TakeParameterBlock();
  // Copies the working copy back while the hold still stands; false (nothing copied) when it ran out.
  bool ReturnParameterBlock();
  static constexpr int kHoldAttempts = 2;
  uint16_t LeaseMs() const;
  void ReadAxisKeys(CONFIG_SECTION *section, int axis, int first, int last);
  void ReadAxisDouble(CONFIG_SECTION *section, const char *key, int index, int axis, double def,
                      bool (*valid)(double), const char *what);
  const CONFIG_DATA *ChanEntry(CONFIG_SECTION *section, const char *key, int channel);
  // The channel runs in Auto or Manual: the kernel holds its axes.
  bool ChannelHoldsAxes(int channel) const;
  // The kernel reports the axis's drive powered.
  bool AxisPowered(int axis) const;
  // The channel in Auto or Manual whose axis list (as the kernel holds it) names the axis; -1 none.
  int HoldingChannel(int axis) const;
  // A list the kernel would refuse to run, each reason with its red line.
  bool ChannelListUsable(int channel, const int *ids, int num, const char *keep);
  // Takes the lists read (channel_lists_) that share no axis with another channel's (see ChannelPara.cpp).
  void ResolveChannelOverlaps(int channels);
  void ReadGantryPass(int axes, const MC_Para_t &before);
  bool RegisterGantrySlave(int slave, CONFIG_SECTION *section);
  void ReportBadValue(const char *owner, int number, const char *key, const char *text, const char *what,
                      const char *fallback);
  CONFIG_SECTION *AxisSection(int axis);
  int ReadCamInt(CONFIG_SECTION *section, const char *key);
  int ReadCamPointKey(CONFIG_SECTION *section, const char *format, int point, double *value);
  void ReadCamTable(CONFIG_SECTION *count_section, int k, MC_CamPoints *table);
  void ReportCamSegment(const CamSegmentFit &fit);
  bool CamRunning();

  Console con_;
  NcSegment *segment_;
  bool bad_command_line_ = false;
  bool connected_ = false;
  CONFIG_INI *config_ = nullptr;  // the file, parsed once per run
  std::vector<CONFIG_SECTION *> axis_sections_;  // per axis, null when missing
  bool update_para_found_ = false;
  // Per channel, the axis list this -init load takes once no other channel's list shares an axis with it.
  struct ChannelList {
    bool taken = false;
    int num = 0;
    int ids[CHAN_AXIS_MAX] = {};
  };
  std::vector<ChannelList> channel_lists_;
  // What the upload wrote, to be read back before the file is written.
  struct UploadedKey {
    std::string section, key;
    double value;
  };
  std::vector<UploadedKey> uploaded_;
};

#endif  // NCLOADER_NCLOADER_H
