#include "nc/NC_Ring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "nc/NC_shm.h"

namespace {

// Every ring of the segment follows the same rule; each typed case runs on all of them.
template <typename Q>
class RingTest : public ::testing::Test {
 protected:
  static constexpr int32_t N = nc_ring::slots<Q>();
  Q q{};

  static nc_ring::entry_t<Q> entry(int seq) {
    nc_ring::entry_t<Q> e{};
    std::memset(static_cast<void*>(&e), 0, sizeof(e));
    std::memcpy(static_cast<void*>(&e), &seq, sizeof(seq));  // first int32 of every entry
    return e;
  }
  static int seq_of(const nc_ring::entry_t<Q>& e) {
    int seq;
    std::memcpy(&seq, static_cast<const void*>(&e), sizeof(seq));
    return seq;
  }
};

using RingTypes = ::testing::Types<MC_Axis_BufQueue, MC_Axis_CmdQueue, MC_Axis_RdWdPara, MC_Profile_FormQueue,
                                   MC_Superimposed_BufQueue, Itp_BufQueue, Itp_CmdQueue>;
TYPED_TEST_SUITE(RingTest, RingTypes);

TYPED_TEST(RingTest, EmptyUntilPostedAndFullAtNMinusOneEntries) {
  auto& q = this->q;
  constexpr int32_t N = TestFixture::N;
  EXPECT_TRUE(nc_ring::empty(q));
  EXPECT_EQ(nc_ring::front(q), nullptr);

  for (int i = 0; i < N - 1; ++i) {
    EXPECT_FALSE(nc_ring::full(q));
    EXPECT_EQ(nc_ring::post(q, this->entry(i)), i);
  }
  EXPECT_TRUE(nc_ring::full(q));
  EXPECT_EQ(nc_ring::count(q), N - 1);

  // A post into a full ring is refused and changes nothing.
  TypeParam before;
  std::memcpy(static_cast<void*>(&before), static_cast<const void*>(&q), sizeof(q));
  EXPECT_EQ(nc_ring::post(q, this->entry(999)), -1);
  EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&q), sizeof(q)), 0);

  for (int i = 0; i < N - 1; ++i) {
    auto* e = nc_ring::front(q);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(this->seq_of(*e), i);
    nc_ring::pop(q);
  }
  EXPECT_TRUE(nc_ring::empty(q));
  EXPECT_EQ(nc_ring::front(q), nullptr);
  nc_ring::pop(q);  // popping an empty ring does nothing
  EXPECT_EQ(q.RdIdx, q.WdIdx);
}

TYPED_TEST(RingTest, WrapsAroundAfterTheLastSlot) {
  auto& q = this->q;
  constexpr int32_t N = TestFixture::N;
  // Walk the indices twice around the ring with one entry in flight.
  for (int i = 0; i < 2 * N + 1; ++i) {
    const int32_t slot = nc_ring::post(q, this->entry(i));
    EXPECT_EQ(slot, i % N);
    EXPECT_EQ(q.WdIdx, (i + 1) % N);
    auto* e = nc_ring::front(q);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(this->seq_of(*e), i);
    EXPECT_EQ(nc_ring::front_index(q), i % N);
    nc_ring::pop(q);
    EXPECT_EQ(q.RdIdx, (i + 1) % N);
  }
}

TYPED_TEST(RingTest, AbortPendingReleasesEverythingWaiting) {
  auto& q = this->q;
  for (int i = 0; i < 3 && !nc_ring::full(q); ++i) nc_ring::post(q, this->entry(i));
  const int32_t waiting = nc_ring::count(q);
  EXPECT_EQ(nc_ring::abort_pending(q), waiting);
  EXPECT_TRUE(nc_ring::empty(q));
  EXPECT_EQ(q.RdIdx, q.WdIdx);
}

TYPED_TEST(RingTest, ForeignIndexOutOfRangeNeverLeadsOutsideTheRing) {
  auto& q = this->q;
  constexpr int32_t N = TestFixture::N;
  for (int32_t bad : {N, -1, 1000}) {
    q.RdIdx = 0;
    q.WdIdx = bad;  // as the kernel would find it: written by the other side
    EXPECT_EQ(nc_ring::front(q), nullptr);
    EXPECT_EQ(nc_ring::peek(q, 0), nullptr);
    EXPECT_EQ(nc_ring::abort_pending(q), 0);
    EXPECT_EQ(q.RdIdx, 0);

    q.WdIdx = 0;
    q.RdIdx = bad;  // as the producer would find it
    EXPECT_TRUE(nc_ring::full(q));
    EXPECT_EQ(nc_ring::post(q, this->entry(1)), -1);
    EXPECT_EQ(q.WdIdx, 0);
  }
}

TEST(SuperimposedRing, IndicesCycleZeroOneTwoAndHoldTwoMoves) {
  MC_Superimposed_BufQueue q{};
  Superimposed_ctrl move{};
  move.Type = AxisCmd_MoveSuperimposed;

  EXPECT_EQ(nc_ring::post(q, move), 0);
  EXPECT_EQ(nc_ring::post(q, move), 1);
  EXPECT_EQ(nc_ring::post(q, move), -1);  // third one would fill the last slot
  EXPECT_EQ(q.WdIdx, 2);

  std::vector<int32_t> read_order;
  std::vector<int32_t> write_order;
  for (int i = 0; i < 6; ++i) {
    read_order.push_back(q.RdIdx);
    nc_ring::pop(q);
    write_order.push_back(nc_ring::post(q, move));
  }
  EXPECT_EQ(read_order, (std::vector<int32_t>{0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(write_order, (std::vector<int32_t>{2, 0, 1, 2, 0, 1}));
}

TEST(RingHandshake, PostClearsStaleHandshakeAndFinishSetsOneOutcome) {
  MC_Axis_CmdQueue q{};
  Axis_Cmd_t cmd{};
  cmd.Type = AxisCmd_Stop;
  cmd.CmdData.MoveStop.Dcc = 500.0f;
  cmd.Done = cmd.Active = cmd.Error = 1;  // a producer's reused copy of an old entry
  cmd.ErrorID = MC_ERROR_AXIS_IS_HOMING;
  cmd.iBufidx = 7;

  const int32_t slot = nc_ring::post(q, cmd);
  ASSERT_EQ(slot, 0);
  Axis_Cmd_t& posted = q.CmdBuf[slot];
  EXPECT_EQ(posted.Type, AxisCmd_Stop);
  EXPECT_EQ(posted.CmdData.MoveStop.Dcc, 500.0f);
  EXPECT_EQ(posted.iBufidx, 7);
  EXPECT_FALSE(nc_ring::load_flag(posted.Done));
  EXPECT_FALSE(nc_ring::load_flag(posted.Active));
  EXPECT_FALSE(nc_ring::load_flag(posted.Error));
  EXPECT_EQ(posted.ErrorID, 0);

  // Kernel: accept, then end with an error; the producer polls the slot it kept.
  nc_ring::mark_active(*nc_ring::front(q));
  nc_ring::pop(q);
  EXPECT_TRUE(nc_ring::load_flag(posted.Active));
  nc_ring::finish_error(posted, MC_ERROR_AXIS_NO_POWER);
  EXPECT_TRUE(nc_ring::load_flag(posted.Error));
  EXPECT_FALSE(nc_ring::load_flag(posted.Active));
  EXPECT_FALSE(nc_ring::load_flag(posted.Done));
  EXPECT_EQ(posted.ErrorID, MC_ERROR_AXIS_NO_POWER);

  nc_ring::finish_done(posted);
  EXPECT_TRUE(nc_ring::load_flag(posted.Done));
  EXPECT_FALSE(nc_ring::load_flag(posted.Error));
  EXPECT_EQ(posted.ErrorID, 0);
}

TEST(RingHandshake, AbortMarksEveryWaitingEntryCommandAbort) {
  MC_Axis_BufQueue q{};
  Axis_Buf_t move{};
  move.Type = AxisCmd_Absolute;
  for (int i = 0; i < 4; ++i) nc_ring::post(q, move);
  nc_ring::pop(q);  // the first one is finished and released
  q.CmdBuf[0].Done = 1;

  EXPECT_EQ(nc_ring::abort_pending(q), 3);
  EXPECT_TRUE(nc_ring::empty(q));
  EXPECT_TRUE(nc_ring::load_flag(q.CmdBuf[0].Done));  // released entry untouched
  EXPECT_EQ(q.CmdBuf[0].ErrorID, 0);
  for (int i = 1; i < 4; ++i) {
    EXPECT_TRUE(nc_ring::load_flag(q.CmdBuf[i].Error)) << i;
    EXPECT_FALSE(nc_ring::load_flag(q.CmdBuf[i].Done)) << i;
    EXPECT_EQ(q.CmdBuf[i].ErrorID, MC_ERROR_COMMANDABORT) << i;
  }
  EXPECT_FALSE(nc_ring::load_flag(q.CmdBuf[4].Error));  // never posted

  // A parameter ring entry has no Active flag but is aborted the same way.
  MC_Axis_RdWdPara p{};
  Axis_RdWd_t req{};
  req.type = RDWD_TYPE_DOUBLE;
  nc_ring::post(p, req);
  EXPECT_EQ(nc_ring::abort_pending(p), 1);
  EXPECT_TRUE(nc_ring::load_flag(p.RWBuf[0].Error));
  EXPECT_EQ(p.RWBuf[0].ErrorID, MC_ERROR_COMMANDABORT);
}

// A read index out of range is taken up again at the write index: what is unfinished (no answer,
// or Done and still Active) is answered 51; what is finished and the producer's next slot are not
// touched. With the write index out of range too there is nothing to resync to.
TEST(RingHandshake, ResyncOfAStrayReadIndex) {
  MC_Axis_BufQueue q{};
  Axis_Buf_t move{};
  for (int i = 0; i < 4; ++i) nc_ring::post(q, move);
  nc_ring::finish_done(q.CmdBuf[0]);            // finished
  nc_ring::store_flag(q.CmdBuf[1].Done, true);  // a jog at its velocity
  nc_ring::store_flag(q.CmdBuf[1].Active, true);
  q.RdIdx = -7;
  EXPECT_FALSE(nc_ring::read_index_ok(q));
  EXPECT_TRUE(nc_ring::resync_read(q));
  EXPECT_EQ(q.RdIdx, 4);
  EXPECT_TRUE(nc_ring::empty(q));
  EXPECT_EQ(q.CmdBuf[0].ErrorID, 0);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(q.CmdBuf[i].ErrorID, MC_ERROR_COMMANDABORT) << i;
  EXPECT_FALSE(nc_ring::load_flag(q.CmdBuf[4].Error));  // the producer's next slot

  q.RdIdx = 50;
  q.WdIdx = -1;
  EXPECT_FALSE(nc_ring::resync_read(q));
  EXPECT_EQ(q.RdIdx, 50);
}

TEST(RingPeek, SeesNewerEntriesBehindTheFront) {
  MC_Axis_BufQueue q{};
  q.RdIdx = q.WdIdx = AXIS_BUF_QUEUE_NUM - 1;  // entries straddle the end of the ring
  for (int i = 0; i < 3; ++i) {
    Axis_Buf_t move{};
    move.Type = AxisCmd_Absolute;
    move.BufferMode = i == 2 ? MC_Aborting : MC_Buffered;
    nc_ring::post(q, move);
  }
  ASSERT_NE(nc_ring::peek(q, 2), nullptr);
  EXPECT_EQ(nc_ring::peek(q, 2), &q.CmdBuf[1]);
  EXPECT_EQ(nc_ring::peek(q, 2)->BufferMode, MC_Aborting);
  EXPECT_EQ(nc_ring::peek(q, 0), nc_ring::front(q));
  EXPECT_EQ(nc_ring::peek(q, 3), nullptr);
  EXPECT_EQ(nc_ring::peek(q, -1), nullptr);
}

// Producer and consumer in two threads on a ring of the real segment record. The consumer
// checks that every entry arrives complete and in order and finishes it with Done before
// releasing the slot; the producer checks, whenever it reuses a slot, that the previous
// entry there was finished, which the release of RdIdx must make visible.
template <typename Q, typename Fill, typename Check>
void run_threads(Q& q, int total, Fill fill, Check check) {
  std::thread consumer([&] {
    int expected = 0;
    while (expected < total) {
      auto* e = nc_ring::front(q);
      if (e == nullptr) continue;
      if (!check(*e, expected)) {
        ADD_FAILURE() << "entry " << expected << " arrived torn or out of order";
        return;
      }
      nc_ring::finish_done(*e);
      nc_ring::pop(q);
      ++expected;
    }
  });

  std::vector<int32_t> slot_used(nc_ring::slots<Q>(), 0);
  int bad_handshake = 0;
  for (int seq = 0; seq < total;) {
    auto* slot = nc_ring::reserve(q);
    if (slot == nullptr) continue;
    const int32_t idx = static_cast<int32_t>(slot - nc_ring::entries(q));
    if (slot_used[idx] && !nc_ring::load_flag(slot->Done)) ++bad_handshake;
    nc_ring::entry_t<Q> e{};
    fill(e, seq);
    *slot = e;
    nc_ring::clear_handshake(*slot);
    nc_ring::publish(q);
    slot_used[idx] = 1;
    ++seq;
  }
  consumer.join();
  EXPECT_EQ(bad_handshake, 0);
  EXPECT_TRUE(nc_ring::empty(q));
}

TEST(RingThreads, MillionBufferedMovesPassWithoutLossOrReordering) {
  auto shm = std::make_unique<NC_hal_data_t>();
  std::memset(static_cast<void*>(shm.get()), 0, sizeof(NC_hal_data_t));
  run_threads(
      shm->Axis[7].BufQueue, 1000000,
      [](Axis_Buf_t& e, int seq) {
        e.Type = AxisCmd_Absolute + seq % 14;
        e.BufData.MovePTP.pos = seq;
        e.BufData.MovePTP.vel = 2.0 * seq;
        e.BufData.MovePTP.dir = MC_Positive_Direction;
        e.BufferMode = seq % 6;
        e.iBufidx = seq;
      },
      [](const Axis_Buf_t& e, int seq) {
        return e.iBufidx == seq && e.Type == AxisCmd_Absolute + seq % 14 && e.BufData.MovePTP.pos == seq &&
               e.BufData.MovePTP.vel == 2.0 * seq && e.BufferMode == seq % 6;
      });
}

TEST(RingThreads, SuperimposedRingOfThreeUnderContention) {
  auto shm = std::make_unique<NC_hal_data_t>();
  std::memset(static_cast<void*>(shm.get()), 0, sizeof(NC_hal_data_t));
  run_threads(
      shm->Axis[100].SuperQueue, 300000,
      [](Superimposed_ctrl& e, int seq) {
        e.Type = AxisCmd_MoveSuperimposed;
        e.Distance = seq;
        e.Jerk = -seq;
        e.iBufidx = seq;
      },
      [](const Superimposed_ctrl& e, int seq) {
        return e.iBufidx == seq && e.Distance == seq && e.Jerk == -seq && e.Type == AxisCmd_MoveSuperimposed;
      });
}

}  // namespace
