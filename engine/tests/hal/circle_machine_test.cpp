// The circle check in the simulated machine: the engine, over TCP, switches pinprobe's sampling on,
// the PLC stand-in moves X and then Y, and the engine's file holds the path the feedback travelled.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "capture/pinprobe/pinprobe_shm.h"
#include "engine/tests/engine_process.hh"
#include "hal_harness.h"

namespace {

// True while process `pid` holds `path` open.
bool holdsOpen(pid_t pid, const std::string& path) {
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code link;
    if (std::filesystem::read_symlink(fd.path(), link) == path) return true;
  }
  return false;
}

std::vector<std::pair<double, double>> pairsIn(const std::string& path) {
  std::vector<std::pair<double, double>> pairs;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    double x, y;
    if (std::sscanf(line.c_str(), "%lf,%lf", &x, &y) != 2) {
      ADD_FAILURE() << "not a pair: " << line;
      break;
    }
    pairs.emplace_back(x, y);
  }
  return pairs;
}

TEST(CircleCheckInTheSimulatedMachine, TheFileHoldsThePathAlongXThenY) {
  halharness::HalSession hal;
  hal.must("-f " SIM_DIR "/machine.hal");
  const halharness::Result loaded = halharness::run(NCLOADER, "-init -path " SIM_DIR "/NcConfig.ini");
  ASSERT_EQ(loaded.status, 0) << loaded.output;

  char dirName[] = "/tmp/engine_circle_machine_XXXXXX";
  const std::string dir = mkdtemp(dirName);
  const std::string file = dir + "/CircleRoundCheck.txt";
  {
    engine_test::Machine machine("circlehal", {{"ENGINE_DATA_DIR", dir}}, pinprobe::PINPROBE_SHMEM_KEY);
    engine_test::Client client(machine.port());
    const double x0 = hal.get_float("cia402sim.0.pos-fb"), y0 = hal.get_float("cia402sim.1.pos-fb");

    ASSERT_EQ(0, client->Th_sendCircleCheck(1));
    for (const char* move : {"--home 0 0 10 50", "--home 0 1 8 50"}) {
      const halharness::Result posted = halharness::run(NC_POST_MOVE, move);
      ASSERT_EQ(posted.status, 0) << move << ": " << posted.output;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(0, client->Th_sendCircleCheck(0));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (holdsOpen(machine.enginePid(), file)) {
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "the sampling thread does not end";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    const double x1 = hal.get_float("cia402sim.0.pos-fb"), y1 = hal.get_float("cia402sim.1.pos-fb");
    ASSERT_GT(std::abs(x1 - x0), 100.0);
    ASSERT_GT(std::abs(y1 - y0), 100.0);
    const auto pairs = pairsIn(file);
    ASSERT_GT(pairs.size(), 20u);

    // X travels while Y stands, then Y travels while X stands at its target; every written pair moved
    // more than 0.01 from the one before, and the last lies within that of where both ended.
    EXPECT_NEAR(x0, pairs.front().first, 0.01);
    EXPECT_EQ(y0, pairs.front().second);
    std::size_t turn = 0;
    while (turn < pairs.size() && pairs[turn].second == y0) ++turn;
    ASSERT_GT(turn, 5u);
    ASSERT_LT(turn, pairs.size() - 5);
    for (std::size_t i = 1; i < pairs.size(); ++i) {
      const auto& [x, y] = pairs[i];
      const auto& [px, py] = pairs[i - 1];
      EXPECT_TRUE(std::abs(x - px) > 0.01 || std::abs(y - py) > 0.01) << i;
      if (i < turn) {
        EXPECT_GE((x - px) * (x1 - x0), 0.0) << "X goes one way, line " << i;
      } else {
        EXPECT_NEAR(x1, x, 0.01) << "X stands, line " << i;
        EXPECT_GE((y - py) * (y1 - y0), 0.0) << "Y goes one way, line " << i;
      }
    }
    EXPECT_NEAR(x1, pairs.back().first, 0.0100001);
    EXPECT_NEAR(y1, pairs.back().second, 0.0100001);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
