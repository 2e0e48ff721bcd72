// Snapshots of a status that tasksim rewrites as fast as it can, every number member from one
// counter, while 15 clients keep the engine's 15 workers busy: each snapshot comes from one whole
// status message, so every number in it holds the same count.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include "engine/tests/engine_process.hh"

namespace {

using EngineThrift::Interface::Th_EMC_STAT;

// Walks the binary encoding of a snapshot and reports the first number that differs from `n`
// (bytes compare their low eight bits); the five enumerations, flags and texts are not counted.
class SameCount {
 public:
  SameCount(const std::string& encoding, int32_t n)
      : p_(reinterpret_cast<const uint8_t*>(encoding.data())), end_(p_ + encoding.size()), n_(n) {}

  std::string firstDifference() {
    path_.clear();
    structure();
    return problem_;
  }

 private:
  template <class T>
  T take() {
    T v;
    uint8_t bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = p_[sizeof(T) - 1 - i];  // big-endian
    std::memcpy(&v, bytes, sizeof v);
    p_ += sizeof(T);
    return v;
  }
  // The enumerations: task's fields 1 to 4 and the trajectory's mode.
  bool enumeration() const {
    return (path_.size() == 2 && path_[0] == 1 && path_[1] >= 1 && path_[1] <= 4) ||
           (path_.size() == 3 && path_[0] == 2 && path_[1] == 1 && path_[2] == 6);
  }
  void differs(const std::string& value) {
    if (!problem_.empty()) return;
    problem_ = "field";
    for (int16_t id : path_) problem_ += " " + std::to_string(id);
    problem_ += " holds " + value + " in the snapshot of " + std::to_string(n_);
  }
  void structure() {
    while (p_ < end_) {
      uint8_t type = *p_++;
      if (type == 0) return;  // stop
      path_.push_back(take<int16_t>());
      switch (type) {
        case 2:  // bool
          ++p_;
          break;
        case 3: {  // byte
          uint8_t b = *p_++;
          if (b != static_cast<uint8_t>(n_)) differs(std::to_string(static_cast<int8_t>(b)));
          break;
        }
        case 4: {  // double
          double d = take<double>();
          if (d != static_cast<double>(n_)) differs(std::to_string(d));
          break;
        }
        case 8: {  // i32
          int32_t v = take<int32_t>();
          if (v != n_ && !enumeration()) differs(std::to_string(v));
          break;
        }
        case 11:  // string
          p_ += take<int32_t>();
          break;
        case 12:
          structure();
          break;
        default:
          differs("an unexpected type " + std::to_string(type));
          p_ = end_;
      }
      path_.pop_back();
    }
  }

  const uint8_t* p_;
  const uint8_t* end_;
  int32_t n_;
  std::vector<int16_t> path_;
  std::string problem_;
};

std::string encode(const Th_EMC_STAT& status) {
  auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
  apache::thrift::protocol::TBinaryProtocol out(buffer);
  status.write(&out);
  return buffer->getBufferAsString();
}

TEST(Snapshot, EverySnapshotHoldsOneStatusMessage) {
  engine_test::Machine machine("torn");
  ASSERT_EQ("ok churn", machine.tasksim().control("churn"));
  {
    // The counts start at 1: wait until the churned status reaches the engine, so that no client
    // checks the status from before the churn.
    engine_test::Client client(machine.port());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    Th_EMC_STAT status;
    do client->Th_updateStatus(status);
    while (status.task.motionLine == 0 && std::chrono::steady_clock::now() < limit);
    ASSERT_NE(0, status.task.motionLine) << "the churned status never reached the engine";
  }

  // Each client reads until it has seen the status change often enough; the limit only guards a
  // stand-in that stopped churning, so a loaded machine takes longer instead of failing.
  constexpr int kClients = 15;
  constexpr std::size_t kChanges = 10;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::mutex lock;
  std::vector<std::string> problems;
  std::vector<std::size_t> counts;
  std::atomic<long> snapshots{0};

  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&] {
      engine_test::Client client(machine.port());
      std::set<int32_t> seen;
      while (seen.size() <= kChanges && std::chrono::steady_clock::now() < end) {
        Th_EMC_STAT status;
        client->Th_updateStatus(status);
        ++snapshots;
        int32_t n = status.task.motionLine;
        seen.insert(n);
        std::string problem = SameCount(encode(status), n).firstDifference();
        if (!problem.empty()) {
          std::lock_guard<std::mutex> l(lock);
          problems.push_back(problem);
          break;
        }
      }
      std::lock_guard<std::mutex> l(lock);
      counts.push_back(seen.size());
    });
  }
  for (std::thread& t : clients) t.join();

  EXPECT_TRUE(problems.empty()) << problems.size() << " torn snapshots, the first: " << problems.front();
  ASSERT_EQ(static_cast<std::size_t>(kClients), counts.size());
  for (std::size_t seen : counts) EXPECT_GT(seen, kChanges) << "the status changed under every client";
  EXPECT_EQ("ok churn off", machine.tasksim().control("churn off"));
  RecordProperty("snapshots", static_cast<int>(snapshots.load()));
}

}  // namespace
