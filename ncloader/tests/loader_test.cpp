// The loader's frame: command line, help and version, the kernel check, exit statuses and the
// hand-over of the parameter block.
#include "ncloader/tests/loader_fixture.h"

#include <thread>

namespace {

// SuffixHandle returns 0 to go on with a load, 1 for an upload and -1 when the run is to end.
// Help, version and a bad command line share the -1; only the status of ReadProcess tells them
// apart, LOADER_DONE for -help and LOADER_COMMAND_LINE for -Info.
TEST(LoaderOptions, ParseAsTheCommandLineSays) {
  struct Case {
    std::vector<std::string> args;
    int result;
    // For info_print, -info is 1, -warn 2 and -show 3; for info_type, -axis is 1, -cam 2 and
    // -follow 3. A later option replaces an earlier one of its kind and is not combined with it:
    // -info -warn gives 2, not 3.
    int info_print, info_type;
    bool init;
    const char *path;
    const char *printed;  // part of the output, or ""
  };
  // Options take effect as they are read, and a later failure does not take them back: {"-init",
  // "x.ini"} returns -1 with init already true.
  const Case cases[] = {
      {{}, 0, 0, 0, false, "./NcConfig.ini", ""},
      {{"-info", "-warn"}, 0, 2, 0, false, "./NcConfig.ini", ""},
      {{"-i", "-I", "-s"}, 0, 3, 0, false, "./NcConfig.ini", ""},
      {{"-W", "-axis", "-C"}, 0, 2, 2, false, "./NcConfig.ini", ""},
      {{"-follow", "-init"}, 0, 0, 3, true, "./NcConfig.ini", ""},
      {{"-F", "-A"}, 0, 0, 1, false, "./NcConfig.ini", ""},
      {{"-p", "my.ini", "-S"}, 0, 3, 0, false, "my.ini", ""},
      {{"-path", "-info", "my.ini"}, 0, 1, 0, false, "my.ini", ""},  // an option after -path is the option
      {{"-path", "-info"}, -1, 1, 0, false, "./NcConfig.ini", "[Error] Not provide the ini path."},
      {{"-path", "my.ini", "-upload"}, 1, 0, 0, false, "my.ini", ""},
      {{"-upload", "-path", "my.ini"}, 1, 0, 0, false, "./NcConfig.ini", ""},
      {{"-upload", "-bogus"}, 1, 0, 0, false, "./NcConfig.ini", ""},  // nothing after -upload is looked at
      {{"-Info"}, -1, 0, 0, false, "./NcConfig.ini", "[Error] Unknown Command:-Info."},
      {{"-init", "x.ini"}, -1, 0, 0, true, "./NcConfig.ini", "[Error] Unknown Command:x.ini."},
      {{"-version", "-upload"}, -1, 0, 0, false, "./NcConfig.ini", "The size of shared memory : 2340308."},
      {{"-H"}, -1, 0, 0, false, "./NcConfig.ini", "Print this help screen and exit."},
  };
  for (const auto &c : cases) {
    std::vector<const char *> argv{"Ncloader"};
    std::string line;
    // argv holds pointers into the strings of c.args, so these must outlive the loader.
    for (const auto &a : c.args) argv.push_back(a.c_str()), line += a + " ";
    SCOPED_TRACE(line);
    char *buf = nullptr;
    size_t len = 0;
    std::FILE *out = open_memstream(&buf, &len);
    // Parsing alone needs no record, so the segment is given none.
    MemorySegment none(nullptr);
    Ncloader loader(static_cast<int>(argv.size()), argv.data(), &none, out);
    EXPECT_EQ(loader.SuffixHandle(), c.result);
    EXPECT_EQ(loader.Report.InfoPrint, c.info_print);
    EXPECT_EQ(loader.Report.InfoType, c.info_type);
    EXPECT_EQ(loader.FirstRead, c.init);
    EXPECT_EQ(loader.IniPath, c.path);
    // The stream has to be closed before buf and len are read: open_memstream brings them up to
    // date only on a flush or close. The buffer is then the caller's to free.
    std::fclose(out);
    EXPECT_NE(std::string(buf, len).find(c.printed), std::string::npos) << std::string(buf, len);
    std::free(buf);
  }
}

TEST_F(LoaderTest, HelpVersionAndBadCommandLinesStopBeforeTheRecord) {
  // A cleared version ends a load with LOADER_NO_KERNEL, so the other statuses below show that the
  // kernel check was not made.
  nc->Version[0] = '\0';  // not reached
  LoaderRun r = Run({"-help"});
  EXPECT_EQ(r.status, LOADER_DONE);
  // Compared whole: spelling, spacing and colour sequences must match the loader's output byte for
  // byte.
  EXPECT_EQ(r.out,
            "\033[1;32m\nYou can choose differrnt suffixs to realize differrnt functions.\n"
            "The functions of suffixs are as follows:\n"
            "\033[1;31m-init\033[1;32m          | Read some important parameters.\n"
            "\033[1;31m-info -i -I\033[1;32m    | Show read axis parameter information.\n"
            "\033[1;31m-warn -w -W\033[1;32m    | Show read axis parameter warnning.\n"
            "\033[1;31m-show -s -S\033[1;32m    | Show read axis parameter information and warnning.\n"
            "\033[1;31m-path -p -P\033[1;32m    | Use external ini file path.\n"
            "\033[1;31m-help -h -H\033[1;32m    | Print this help screen and exit.\n"
            "\033[1;31m-axis -a -A\033[1;32m    | Only show read axis parameter.\n"
            "\033[1;31m-cam -c -C\033[1;32m     | Only show read Cam parameter.\n"
            "\033[1;31m-version -v -V\033[1;32m | Show NC version and shared memory size.\n"
            "\n\033[0m");
  r = Run({"-v"});
  EXPECT_EQ(r.status, LOADER_DONE);
  EXPECT_EQ(r.out,
            "\033[1;32mThe version of Ncloader : 1.29.48a34157.\n"
            "The size of shared memory : 2340308.\033[0m\n");
  r = Run({"-path"});
  EXPECT_EQ(r.status, LOADER_COMMAND_LINE);
  EXPECT_TRUE(r.Has(Colour::Red, "[Error] Not provide the ini path.")) << r.out;
  r = Run({"-Info"});
  EXPECT_EQ(r.status, LOADER_COMMAND_LINE);
  EXPECT_TRUE(r.Has(Colour::Red, "[Error] Unknown Command:-Info.")) << r.out;
  // A run that gets as far as looking for its file reports the disconnect at its end; a refused
  // command line stops before that.
  EXPECT_FALSE(r.Has("disconnect"));
}

TEST_F(LoaderTest, RecordOfNoOrAnotherKernelIsNotWritten) {
  const std::string path = dir.write("NcConfig.ini", "[AXIS_0]\nDD_AXIS_VEL = 123\n");
  nc->Version[0] = '\0';
  LoaderRun r = Run({"-path", path});
  EXPECT_EQ(r.status, LOADER_NO_KERNEL);
  EXPECT_TRUE(r.Has(Colour::Red, "Connect NC sharedMenory failed")) << r.out;
  EXPECT_TRUE(r.Has("not set up by motcore")) << r.out;
  // Still the zero of KernelStart, not the 123 of the file.
  EXPECT_EQ(Axis(0).dData[AxisVeloMax], 0.0);

  // Seven bytes are the six characters of the version and its terminator.
  std::memcpy(nc->Version, "1.28.0", 7);
  r = Run({"-upload", "-path", path});
  EXPECT_EQ(r.status, LOADER_NO_KERNEL);
  EXPECT_TRUE(r.Has("kernel version 1.28.0; this loader is for 1.29.48a34157")) << r.out;
  EXPECT_EQ(ReadFileText(path), "[AXIS_0]\nDD_AXIS_VEL = 123\n");
}

TEST_F(LoaderTest, MissingOrUnreadableFileWritesNothing) {
  // A value that neither KernelStart nor the file would give, so that any write to it shows.
  Axis(0).dData[AxisVeloMax] = 7.0;
  // Without -path the loader looks for ./NcConfig.ini, so the tests must run in a directory that
  // has no such file.
  LoaderRun r = Run({});
  EXPECT_EQ(r.status, LOADER_NO_FILE);
  EXPECT_TRUE(r.Has(Colour::Red, "The \"./NcConfig.ini\" not exist!")) << r.out;
  EXPECT_TRUE(r.Has(Colour::Green, "Ncloader:disconnect sharedmemory(0) success!")) << r.out;

  // A directory passes the check for existence and fails only on reading, hence the same status
  // with another message.
  r = Run({"-path", dir.path()});  // exists, but is no file
  EXPECT_EQ(r.status, LOADER_NO_FILE);
  EXPECT_TRUE(r.Has(Colour::Red, "AxisPara:read_iniconfig error!")) << r.out;
  EXPECT_EQ(Axis(0).dData[AxisVeloMax], 7.0);

  r = Run({"-upload", "-p"});  // -path after -upload is not looked at: ./NcConfig.ini
  EXPECT_EQ(r.status, LOADER_NO_FILE);
  EXPECT_TRUE(r.Has(Colour::Red, "Upload Axis para failed: cannot load \"./NcConfig.ini\"!")) << r.out;
  EXPECT_FALSE(r.Has("Upload Axis para complete!"));
}

TEST_F(LoaderTest, CleanLoadIsStatusZeroAndErrorsAreStatusOne) {
  // One section for each of the 6 axes and 3 channels that the fixture sets, so that none is
  // missing.
  std::string file;
  for (int a = 0; a < 6; ++a) file += "[AXIS_" + std::to_string(a) + "]\nCAL_NUM = 1\nCAL_HEIGHT_0 = 1\n";
  for (int c = 0; c < 3; ++c) file += "[CHANNEL_" + std::to_string(c) + "]\n";
  LoaderRun r = Load(file);
  EXPECT_EQ(r.status, LOADER_DONE) << r.out;
  EXPECT_TRUE(r.Has(Colour::Green, "Read Axis para start....")) << r.out;
  EXPECT_TRUE(r.Has(Colour::Green, "Axis_5 read complete!")) << r.out;
  EXPECT_TRUE(r.Has(Colour::Green, "Channel_2 read complete!")) << r.out;
  EXPECT_TRUE(r.Has(Colour::Green, "Read Axis para complete!")) << r.out;

  r = Load(file + "[AXIS_1]\n", {});  // a second AXIS_1 is never reached: still clean
  EXPECT_EQ(r.status, LOADER_DONE) << r.out;
  // The seventh axis, Axis_6, has no section. That is an error for this axis only: the load runs
  // to its end and prints the complete line, so the status, not that line, tells whether it was
  // clean.
  nc->UsedAxisNum = 7;  // one axis more than the file has
  r = Load(file);
  EXPECT_EQ(r.status, LOADER_ERRORS);
  EXPECT_TRUE(r.Has(Colour::Red, "AxisPara:get_config_section error!")) << r.out;
  EXPECT_FALSE(r.Has("Axis_6 read complete!"));
  EXPECT_TRUE(r.Has(Colour::Green, "Read Axis para complete!")) << r.out;
}

TEST_F(LoaderTest, CountsOfTheRecordAreKeptWithinTheSlots) {
  // The counts come from the record and are clamped before they serve as loop bounds: 100000 axes
  // become 100, the last being Axis_99, and -4 channels become none.
  nc->UsedAxisNum = 100000;
  nc->UsedChannelNum = -4;
  LoaderRun r = Load("");
  EXPECT_EQ(r.status, LOADER_ERRORS);
  EXPECT_TRUE(r.Has("Axis_99 read start....")) << r.out.substr(0, 300);
  EXPECT_FALSE(r.Has("Axis_100 read start"));
  EXPECT_FALSE(r.Has("Channel_"));
}

TEST_F(LoaderTest, UpdateFlagIsRaisedForTheLoadAndPutBack) {
  // Both start values are tried because the flag must return to what was found; a loader that
  // simply cleared it would pass with 0 and fail with 1.
  for (uint8_t found : {0, 1}) {
    nc->Para.UpdatePara = found;
    LoaderRun r = Load("[AXIS_0]\n");
    EXPECT_EQ(nc->Para.UpdatePara, found);
    EXPECT_FALSE(r.Has("still pending")) << r.out;
  }
  // A parameter ring the kernel does not drain: the load goes on after the limit, with a warning.
  nc->Axis[2].RdWdPara.WdIdx = 1;
  // WdIdx is 1 and RdIdx still 0, so one write is pending, and no kernel runs here to take it. The
  // short limit replaces the fixture's 5000 ms wait and appears in the warning.
  drain_limit = std::chrono::milliseconds(20);
  LoaderRun r = Load("[AXIS_0]\n");
  EXPECT_TRUE(r.Has(Colour::Yellow, "[Warn] Parameter writes to Axis_2 still pending after 20 ms: this load may overwrite them"))
      << r.out;
  EXPECT_EQ(nc->Para.UpdatePara, 1);  // as found by the last run
}

TEST_F(LoaderTest, ParameterRingsAreDrainedBeforeTheBlockIsCopied) {
  // A kernel stand-in applies one waiting write 5 ms after the flag rises.
  MC_Axis_RdWdPara &ring = nc->Axis[1].RdWdPara;
  ring.WdIdx = 1;
  // The thread waits for the flag, so it can apply the write only once the loader has announced
  // itself.
  std::thread kernel([&] {
    while (!__atomic_load_n(&nc->Para.UpdatePara, __ATOMIC_ACQUIRE)) std::this_thread::yield();
    // The pause gives a loader that does not wait for the ring time to copy the block first;
    // putting that copy back would turn the 42 into 0 again.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    nc->Para.AxisPara[1].dData[55] = 42.0;
    // The value is stored before the index moves on with release order, so whoever sees the ring
    // drained through an acquire load also sees the 42.
    __atomic_store_n(&ring.RdIdx, 1, __ATOMIC_RELEASE);
  });
  nc->Para.UpdatePara = 0;
  LoaderRun r = Load("[AXIS_1]\n");
  // Joined before the record is read, and before ring and nc, which the thread holds by reference,
  // go away.
  kernel.join();
  EXPECT_EQ(nc->Para.AxisPara[1].dData[55], 42.0);  // kept: no key sets it
  EXPECT_FALSE(r.Has("still pending")) << r.out;
}

}  // namespace
