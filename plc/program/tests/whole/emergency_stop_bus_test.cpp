// The emergency stop through the whole program as the module links it, while an EtherCAT slave is not
// operational: a pressed stop is never taken as released. The stop output drops and the laser and
// gas requests fall, whether the slave drops in operation or is not yet up at power-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "plc/interface/NCInterface.h"
#include "plc/program/programs.h"
#include "plc/runtime/config_init.h"
#include "plc/runtime/plc_clock.h"
#include "plc/runtime/plc_program_bodies.h"
#include "segment_buffer.h"

namespace {

#define G(name) (*__GET_GLOBAL_##name())

struct WholeProgram : ::testing::Test {
  SegmentBuffer seg;
  NC_hal_data_t* nc = static_cast<NC_hal_data_t*>(std::calloc(1, sizeof(NC_hal_data_t)));
  PRG_Q7MVERSION2* prg = nullptr;
  PRG_Q7MVERSION2EXT* ext = nullptr;
  PRG_CNCPIN* cncpin = nullptr;

  WholeProgram() {
    NcShmem = nc;
    config_init__();
    prg = reinterpret_cast<PRG_Q7MVERSION2*>(PLCSTRUCT->RESOURCE0__INSTANCE1);
    ext = reinterpret_cast<PRG_Q7MVERSION2EXT*>(PLCSTRUCT->RESOURCE0__INSTANCE2);
    cncpin = reinterpret_cast<PRG_CNCPIN*>(PLCSTRUCT->RESOURCE0__INSTANCE3);
    G(G_NSLAVENUMS) = 2;
  }
  ~WholeProgram() override {
    NcShmem = nullptr;
    std::free(nc);
  }
  // One millisecond of the module: the three tasks, then the clock.
  void scan(int n = 1) {
    for (int i = 0; i < n; ++i) {
      PRG_Q7MVERSION2_body__(prg);
      PRG_CNCPIN_body__(cncpin);
      PRG_Q7MVERSION2EXT_body__(ext);
      updateTime();
    }
  }
  // The normally closed chain: closed is released, open is pressed.
  void chain(bool closed) { G(G_BICONTROLPANELEMERGENCYSTOP) = closed; }
  void request_laser_and_gas() {
    G(G_BLASERCUTTINGENABLE) = 1;
    G(G_BGAS_ENABLE) = 1;
  }
  // Over `ms` milliseconds, after the first `settle`: the stop stands, its output and the laser and
  // gas requests stay down. The number of scans where that did not hold.
  int scans_not_stopped(int ms, int settle) {
    int bad = 0;
    for (int i = 0; i < ms; ++i) {
      scan();
      if (i >= settle && (!G(G_BCONTROLPANELEMERGENCYSTOP) || G(G_BOEMERGENCYSTOPOUT) || G(G_BLASERCUTTINGENABLE) ||
                          G(G_BGAS_ENABLE)))
        ++bad;
    }
    return bad;
  }
};

TEST_F(WholeProgram, AStopPressedWhileASlaveIsDownIsTaken) {
  G(G_BISLAVESTATION1ISOP) = 1;
  G(G_BISLAVESTATION2ISOP) = 1;
  chain(true);
  scan(1000);
  ASSERT_EQ(G(G_BSLAVEOPALARM), 0);
  ASSERT_EQ(G(G_BCONTROLPANELEMERGENCYSTOP), 0);
  ASSERT_EQ(G(G_BOEMERGENCYSTOPOUT), 1);

  G(G_BISLAVESTATION2ISOP) = 0;  // slave 2 drops
  scan(200);
  EXPECT_EQ(G(G_BSLAVEOPALARM), 1);
  EXPECT_EQ(G(G_BCONTROLPANELEMERGENCYSTOP), 1) << "a slave down: the stop counts as pressed";
  request_laser_and_gas();
  chain(false);
  EXPECT_EQ(scans_not_stopped(5000, 1), 0);

  // The slave back, the chain still open: the stop stands; closed again: released.
  G(G_BISLAVESTATION2ISOP) = 1;
  EXPECT_EQ(scans_not_stopped(1000, 100), 0);
  chain(true);
  scan(200);
  EXPECT_EQ(G(G_BCONTROLPANELEMERGENCYSTOP), 0);
  EXPECT_EQ(G(G_BOEMERGENCYSTOPOUT), 1);
}

TEST_F(WholeProgram, AtPowerUpWithASlaveNotYetUpAnOpenChainStops) {
  G(G_BISLAVESTATION1ISOP) = 1;
  G(G_BISLAVESTATION2ISOP) = 0;  // not yet operational
  chain(false);
  request_laser_and_gas();
  EXPECT_EQ(scans_not_stopped(5000, 1), 0);
  G(G_BISLAVESTATION2ISOP) = 1;  // the slave comes up, the chain still open
  EXPECT_EQ(scans_not_stopped(2000, 0), 0);
  chain(true);
  scan(200);
  EXPECT_EQ(G(G_BCONTROLPANELEMERGENCYSTOP), 0);
  EXPECT_EQ(G(G_BOEMERGENCYSTOPOUT), 1);
}

}  // namespace
