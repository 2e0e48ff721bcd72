// Ncloader against the running kernel: the sample configuration of the simulated machine loaded
// into segment 301, uploaded and loaded again, parameter writes of the PLC during a load, and a
// run without the kernel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>

#include "hal_harness.h"
#include "nc/NC_Ring.h"
#include "nc/NC_shm.h"
#include "ncloader/RtapiSegment.h"
#include "ncloader/tests/cam_sample.h"
#include "ncloader/tests/generated_config.h"
#include "ncloader/tests/temp_dir.h"

using halharness::HalSession;

namespace {

const std::string kSample = SIM_DIR "/NcConfig.ini";

void StartKernel(HalSession &hal, int axes = 6, int channels = 3) {
  hal.must("loadrt motcore NC_joints_num=" + std::to_string(axes) + " NC_channel_num=" + std::to_string(channels));
  hal.must("addf nc-controller nc-thread");
  hal.must("start");
}

halharness::Result Ncloader(const std::string &args) { return halharness::run(NCLOADER, args); }

// Segment 301 as another user of it sees it.
class Segment {
 public:
  Segment() {
    std::string why;
    EXPECT_EQ(seg_.Connect(&nc_, &why), 0) << why;
  }
  ~Segment() {
    if (nc_ != nullptr) seg_.Disconnect();
  }
  NC_hal_data_t *operator->() const { return nc_; }
  std::unique_ptr<MC_Para_t> CopyPara() const { return std::make_unique<MC_Para_t>(nc_->Para); }

 private:
  RtapiSegment seg_;
  NC_hal_data_t *nc_ = nullptr;
};

// The kernel with every axis slot and a file that configures them all, so a load takes a few
// milliseconds: time for the PLC's writes, or a signal, to come in while the loader holds the block.
struct EveryAxisSlot {
  HalSession hal;
  TempDir dir;
  std::string file;
  EveryAxisSlot() {
    StartKernel(hal, 100, 12);
    file = dir.write("NcConfig.ini", generated::Config(100, 12, 0, 0));
  }
};

TEST(NcloaderOnTheKernel, LoadsTheSampleAndUploadsItBack) {
  TempDir dir;
  std::unique_ptr<MC_Para_t> first;
  const std::string copy = dir.file("NcConfig.ini");
  {
    HalSession hal;
    StartKernel(hal);
    halharness::Result r = Ncloader("-init -path " + kSample);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Read Axis para complete!"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Ncloader:disconnect sharedmemory("), std::string::npos) << r.output;

    Segment nc;
    const MC_Para_t &p = nc->Para;
    EXPECT_EQ(p.UpdatePara, 0);
    // X: the values of the file, the scale and encoder direction the machine test relies on.
    EXPECT_EQ(p.AxisPara[0].dData[AxisVeloMax], 1000.0);
    EXPECT_EQ(p.AxisPara[0].dData[AxisAcc], 8000.0);
    EXPECT_EQ(p.AxisPara[0].dData[AxisOutPutScale], 0.0001);
    EXPECT_EQ(p.AxisPara[0].bData[EncoderDir], 0);
    EXPECT_EQ(p.AxisPara[0].bData[EnableLimitPos], 1);
    // Defaults of keys the file leaves out, clamped where the axis is slower.
    EXPECT_EQ(p.AxisPara[2].dData[AxisDefaultVel], 300.0);
    EXPECT_EQ(p.AxisPara[2].dData[FollowTimeOut], 9000.0);
    EXPECT_EQ(p.AxisPara[2].bData[EncoderDir], 0);  // "off"
    EXPECT_EQ(p.AxisPara[3].dData[FollowVel], 200.0);
    EXPECT_EQ(p.AxisPara[3].dData[AxisOutPutScale], 0.00005);
    // Z's calibration table, the default table elsewhere.
    EXPECT_EQ(p.AxisPara[3].stCali.num, 12);
    EXPECT_EQ(p.AxisPara[3].stCali.H[11], 10.0);
    EXPECT_EQ(p.AxisPara[0].stCali.num, 16);
    EXPECT_EQ(p.AxisPara[0].stCali.H[15], 20.0);
    // The gantry pair.
    EXPECT_EQ(p.AxisPara[4].dData[AxisType], 2.0);
    EXPECT_EQ(p.AxisPara[4].stGantry.iSlaveNum, 1);
    EXPECT_EQ(p.AxisPara[4].stGantry.iSlaveId[0], 5);
    EXPECT_EQ(p.AxisPara[5].stGantry.bDir, 1);
    EXPECT_EQ(p.AxisPara[5].stGantry.dMaxDiff, 2.0);
    // Channels.
    EXPECT_EQ(p.ChanPara[0].AxisNum, 3);
    EXPECT_EQ(p.ChanPara[0].AxisID[2], 3);
    EXPECT_EQ(p.ChanPara[0].dData[ItpEmergDcc], 20000.0);
    EXPECT_EQ(p.ChanPara[1].AxisID[0], 4);
    EXPECT_EQ(p.ChanPara[2].AxisID[0], 2);
    first = nc.CopyPara();

    // A second -init run changes nothing.
    r = Ncloader("-init -path " + kSample);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(std::memcmp(first.get(), &nc->Para, sizeof(MC_Para_t)), 0);

    // Upload into a copy of the file: values in place, comments kept.
    dir.write("NcConfig.ini", ReadFileText(kSample));
    r = Ncloader("-path " + copy + " -upload");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string text = ReadFileText(copy);
    EXPECT_NE(text.find("# NC configuration of the simulated machine"), std::string::npos);
    EXPECT_NE(text.find("DD_AXIS_VEL = 1000.00000000                ; mm/s, every other speed"), std::string::npos)
        << text.substr(0, 2000);
    EXPECT_NE(text.find("[CHANNEL_2]\n# Y2 on its own\nAXIS_NUM = 1\n"), std::string::npos);
  }
  {
    // A fresh kernel loads the uploaded file into the same parameter block.
    HalSession hal;
    StartKernel(hal);
    halharness::Result r = Ncloader("-init -path " + copy);
    ASSERT_EQ(r.status, 0) << r.output;
    Segment nc;
    EXPECT_EQ(std::memcmp(first.get(), &nc->Para, sizeof(MC_Para_t)), 0);

    const std::string uploaded = ReadFileText(copy);
    r = Ncloader("-p " + copy + " -upload");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadFileText(copy), uploaded);
  }
}

// The sample with cam tables: the fitted block in segment 301; an upload leaves the cam
// sections alone, so a fresh kernel loading the uploaded file gets the same block byte for byte.
TEST(NcloaderOnTheKernel, CamTablesSurviveAnUpload) {
  TempDir dir;
  const std::string file = dir.write("NcConfig.ini", ReadFileText(kSample) + cam_sample::kTables);
  auto first = std::make_unique<MC_CamTables>();
  {
    HalSession hal;
    StartKernel(hal);
    halharness::Result r = Ncloader("-init -info -cam -path " + file);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Polynom3:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Modsin_V:"), std::string::npos) << r.output;
    Segment nc;
    const MC_CamTables &cam = nc->CamTable;
    EXPECT_EQ(cam.CamTableNum, 3);
    EXPECT_EQ(cam.CamPoint[0].PointNum, 3);
    EXPECT_EQ(cam.CamPoint[1].PointNum, 4);
    EXPECT_EQ(cam.CamPoint[1].type[2], MC_CamLineType_Modsin_V);
    EXPECT_EQ(cam.CamPoint[2].type[1], MC_CamLineType_Sinusline);
    // Rise of 10 over 0 .. 50 with zero slopes: -2h/L^3, 3h/L^2, 0, 0.
    EXPECT_NEAR(cam.CamPoint[0].Solve[0][0], -20.0 / 125000.0, 1e-15);
    EXPECT_NEAR(cam.CamPoint[0].Solve[0][1], 30.0 / 2500.0, 1e-14);
    EXPECT_EQ(cam.CamPoint[3].PointNum, 0);
    *first = cam;

    r = Ncloader("-info -follow -path " + file + " -upload");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(ReadFileText(file).find("[CAMTABLE_3]\nCAMTABLE_POINT_X1 = 0\n"), std::string::npos);
  }
  {
    HalSession hal;
    StartKernel(hal);
    const halharness::Result r = Ncloader("-info -follow -path " + file);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Polynom3:"), std::string::npos) << r.output;
    Segment nc;
    EXPECT_EQ(std::memcmp(first.get(), &nc->CamTable, sizeof(MC_CamTables)), 0);
  }
}

// The PLC's generic parameter write: posts one double parameter and waits for the answer, unless
// UpdatePara refuses writes (error 20 to its caller) while the loader holds the block.
TEST(NcloaderOnTheKernel, ParameterWritesAnsweredDuringALoadAreKept) {
  EveryAxisSlot kernel;
  const std::string &file = kernel.file;
  Segment nc;
  std::atomic<bool> stop{false};
  std::atomic<int> refused{0}, writes{0}, lost{0};
  std::thread plc([&] {
    MC_Axis_RdWdPara &ring = nc->Axis[0].RdWdPara;
    const double &stored = nc->Para.AxisPara[0].dData[55];  // no key sets it: only this writer
    double last_done = stored;
    for (double v = 1.0; !stop; v += 1.0) {
      // A write answered Done stays until the next one.
      if (stored != last_done) {
        ++lost;
        last_done = stored;
      }
      if (__atomic_load_n(&nc->Para.UpdatePara, __ATOMIC_ACQUIRE)) {
        ++refused;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      Axis_RdWd_t e{};
      e.type = RDWD_TYPE_DOUBLE;
      e.ParaID = 55;
      e.Value = v;
      const int slot = nc_ring::post(ring, e);
      if (slot < 0) continue;
      const Axis_RdWd_t &s = ring.RWBuf[slot];
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (!nc_ring::load_flag(s.Done) && !nc_ring::load_flag(s.Error) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      if (nc_ring::load_flag(s.Done)) {
        last_done = v;
        ++writes;
      }
    }
  });
  for (int run = 0; run < 20; ++run) {
    const halharness::Result r = Ncloader("-path " + file);
    EXPECT_EQ(r.status, 0) << r.output;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  stop = true;
  plc.join();
  EXPECT_EQ(lost.load(), 0);
  EXPECT_GT(writes.load(), 0);
  EXPECT_GT(refused.load(), 0);
  EXPECT_EQ(nc->Para.UpdatePara, 0);
}

// A loader that ends inside the hand-over: on a signal it can catch it puts UpdatePara back before
// it goes; killed outright, its hold stands only until the kernel lets the hold's lease run out.
TEST(NcloaderOnTheKernel, NoHoldOutlivesItsLoader) {
  EveryAxisSlot kernel;
  const std::string &file = kernel.file;
  Segment nc;
  for (int sig : {SIGHUP, SIGINT, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    bool caught = false;
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
      halharness::Background loader(NCLOADER, "-path " + file);
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!__atomic_load_n(&nc->Para.UpdatePara, __ATOMIC_ACQUIRE) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(20));
      loader.stop(sig);
      // The loader may have finished its hold before the signal came: try again.
      caught = __atomic_load_n(&nc->Para.UpdatePara, __ATOMIC_ACQUIRE) != 0 || sig != SIGKILL;
      if (sig != SIGKILL) {
        // The handler released the hold before the process ended.
        EXPECT_EQ(nc->Para.UpdatePara, 0);
        EXPECT_EQ(nc->Para.UpdateParaLease, 0);
      }
    }
    if (sig != SIGKILL) continue;
    ASSERT_TRUE(caught);
    EXPECT_GT(nc->Para.UpdateParaLease, 0);  // the kernel is counting it down
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (__atomic_load_n(&nc->Para.UpdatePara, __ATOMIC_ACQUIRE) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(nc->Para.UpdatePara, 0);
    EXPECT_EQ(nc->Para.UpdateParaLease, 0);
    // The next load finds no hold and leaves none.
    const halharness::Result r = Ncloader("-path " + file);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(nc->Para.UpdatePara, 0);
  }
}

TEST(NcloaderOnTheKernel, WithoutTheKernelNothingIsMadeOrWritten) {
  HalSession hal;
  hal.must("loadrt threads name1=keep-alive period1=1000000");
  const halharness::Result r = Ncloader("-init -path " + kSample);
  EXPECT_EQ(r.status, 3) << r.output;
  EXPECT_NE(r.output.find("\033[1;31mConnect NC sharedMenory failed\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("motcore is not loaded"), std::string::npos) << r.output;
  EXPECT_LT(shmget(NC_SHM_KEY, 0, 0), 0);
}

}  // namespace
