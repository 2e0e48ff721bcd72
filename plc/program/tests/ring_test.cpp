// The machine-state ring: entries of changed sequence states, the ring's wrap, and a table that any
// process may have written.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "plc/program/FB_MACHINESTATERINGBUFFER.h"
#include "program_fixture.h"

namespace {

// Fixture around one ring, driven by hand: a test writes the state inputs, step() runs one scan of
// the body, and at() reads the table. Each input has a twin with the suffix _1 that holds the
// state of the last scan; a difference between the two makes an entry. The head moves on before
// the entry is stored, so the first entry lands in element 1 and element 0 is filled only by the
// wrap.
struct Ring : ::testing::Test {
  FB_MACHINESTATERINGBUFFER ring{};
  void SetUp() override { FB_MACHINESTATERINGBUFFER_init__(&ring, 0); }
  void step() { FB_MACHINESTATERINGBUFFER_body__(&ring); }
  DINT at(int i) const { return ring.MACHINESTATEBUFFER.value.table[i]; }
  // Makes one entry of the layer-start sequence.
  void entry(DINT state) {
    // A state equal to the one before makes no entry, so callers pass a new value each time.
    ring.LAYERSTARTSTATEIN.value = state;
    step();
  }
};

TEST_F(Ring, StartsEmptyWithTheFullLength) {
  EXPECT_EQ(ring.EN.value, 1);
  EXPECT_EQ(ring.MAXLENGTH.value, 100);
  EXPECT_EQ(ring.HEADIDX.value, 0);
  step();
  EXPECT_EQ(ring.HEADIDX.value, 0) << "nothing changed";
}

TEST_F(Ring, ChangesOfOneScanTakeConsecutiveElementsInSourceOrder) {
  // An entry is the input's own base plus its state: 300000 + 20 and 600000 + 3 here.
  ring.NHPOWERSTATEIN.value = 20;
  ring.NLIFTSTATEIN.value = 3;
  step();
  EXPECT_EQ(at(1), 300020);
  EXPECT_EQ(at(2), 600003);
  EXPECT_EQ(ring.HEADIDX.value, 2);

  ring.NZLEAPSTATEIN.value = 1;
  ring.NFOLLOWMANUSTATEIN.value = 1;
  ring.NFOLLOWSTATEIN.value = 1;
  ring.LAYERENDSTATEIN.value = 1;
  ring.LAYERSTARTSTATEIN.value = 1;
  step();
  EXPECT_EQ((std::vector<DINT>{at(3), at(4), at(5), at(6), at(7)}),
            (std::vector<DINT>{100001, 200001, 400001, 500001, 700001}));
  step();
  EXPECT_EQ(ring.HEADIDX.value, 7) << "a repeated state is no change";
}

TEST_F(Ring, TheHundredAndFirstEntryOverwritesElementOne) {
  // Entry 100 moves the head from 99 to 0 and entry 101 to 1, so element 2 still holds the second
  // entry.
  for (DINT i = 1; i <= 101; ++i) entry(i);
  EXPECT_EQ(at(0), 100100);
  EXPECT_EQ(at(1), 100101);
  EXPECT_EQ(at(2), 100002);
  EXPECT_EQ(ring.HEADIDX.value, 1);
}

TEST_F(Ring, LengthAndHeadOutsideTheTableNeverWriteOutsideIt) {
  // The entry goes where the head stands after the step. Length 10 with head 9 steps to 10, which
  // is the length, and wraps to 0; a head of -3 or INT_MAX also ends at 0.
  const struct {
    const char* name;
    DINT length, head;
    DINT expected_head;
  } cases[] = {
      {"length 0 keeps the head at 0", 0, 0, 0},
      {"length 10", 10, 9, 0},
      {"negative length counts as 100", -5, 99, 0},
      {"length above 100 counts as 100", 1000, 99, 0},
      {"length above 100, head inside", INT_MAX, 50, 51},
      {"head beyond the table", 100, 5000, 0},
      {"negative head", 100, -3, 0},
      {"head at INT_MAX", 100, INT_MAX, 0},
  };
  for (const auto& c : cases) {
    // A fresh initialisation makes state 7 a change again in every case.
    SetUp();
    ring.MAXLENGTH.value = c.length;
    ring.HEADIDX.value = c.head;
    entry(7);
    EXPECT_EQ(ring.HEADIDX.value, c.expected_head) << c.name;
    EXPECT_EQ(at(c.expected_head), 100007) << c.name;
  }
}

TEST_F(Ring, AKeptHeadOutsideTheTableWritesNoEntryAKeptTableNone) {
  // The keep flag stops the block's writes to the head, so it can neither advance nor wrap back
  // from 100.
  ring.HEADIDX.value = 100;
  ring.HEADIDX.flags = PLC_FLAG_KEEP;
  const FB_MACHINESTATERINGBUFFER before = ring;
  entry(5);
  EXPECT_EQ(ring.HEADIDX.value, 100);
  EXPECT_EQ(0, std::memcmp(&before.MACHINESTATEBUFFER, &ring.MACHINESTATEBUFFER, sizeof ring.MACHINESTATEBUFFER));
  // The twin follows although nothing was stored, so the lost change is not tried again in the
  // next scan.
  EXPECT_EQ(ring.LAYERSTARTSTATEIN_1.value, 5);

  ring.HEADIDX.value = 40;
  entry(6);
  EXPECT_EQ(at(40), 100006) << "a kept head inside the table takes the entry where it stands";

  // Drops the head's keep flag, so that the head can advance to 1 below while the table refuses
  // the entry.
  ring = {};
  SetUp();
  ring.MACHINESTATEBUFFER.flags = PLC_FLAG_KEEP;
  entry(8);
  EXPECT_EQ(ring.HEADIDX.value, 1);
  EXPECT_EQ(at(1), 0);
  FB_MACHINESTATERINGBUFFER_init__(&ring, 0);
  ring.MACHINESTATEBUFFER.value.table[3] = 9;
  ring.MACHINESTATEBUFFER.flags = PLC_FLAG_KEEP;
  FB_MACHINESTATERINGBUFFER_init__(&ring, 0);
  EXPECT_EQ(at(3), 9) << "the initialisation leaves a kept table";
}

TEST_F(Ring, LargeStatesAreStoredAsTheirSumWrappingAt32Bits) {
  entry(150000);
  EXPECT_EQ(at(1), 250000);
  entry(INT_MAX);
  // INT_MAX + 100000 wraps to INT_MIN + 99999; the expected value is written so that the test's
  // own arithmetic does not overflow.
  EXPECT_EQ(at(2), INT_MIN + 100000 - 1);
  ring.NZLEAPSTATEIN.value = -5;
  step();
  EXPECT_EQ(at(3), 699995);
}

TEST_F(Ring, AKeptTwinRecordsTheStateAgainEveryScan) {
  // The twin stays at its initial value, so state 4 differs from it in both scans and fills
  // elements 1 and 2.
  ring.NLIFTSTATEIN_1.flags = PLC_FLAG_KEEP;
  ring.NLIFTSTATEIN.value = 4;
  step();
  step();
  EXPECT_EQ(ring.HEADIDX.value, 2);
  EXPECT_EQ(at(2), 600004);
}

TEST_F(Ring, RetainMarksEveryMember) {
  FB_MACHINESTATERINGBUFFER_init__(&ring, 1);
  for (IEC_BYTE f : {ring.EN.flags, ring.LAYERSTARTSTATEIN.flags, ring.MACHINESTATEBUFFER.flags, ring.MAXLENGTH.flags,
                     ring.NZLEAPSTATEIN_1.flags})
    EXPECT_EQ(f, PLC_FLAG_RETAIN);
}

using RingInTheMainScan = ProgramFixture;

TEST_F(RingInTheMainScan, TheMainScanFeedsTheSevenStatesIntoTheGlobalRing) {
  FB_MACHINESTATERINGBUFFER& ring = *G(MACHINESSTATERINGBUFFER);
  ASSERT_EQ(plc_segment_offset(&ring), 3656640u);
  // The blocks set the states during the scan and the entries appear in that same scan. The Z-axis
  // block runs before the cutting block, yet its state is entered last: the ring's order decides,
  // not the order of writing.
  recorded::on("FB_CUTTINGLISTEN", [](void*) {
    put(G(G_NHPOWERSTATE), 20);
    put(G(G_NLAYERSTARTSTATETEST), 440);
  });
  recorded::on("FB_ZAXISLISTEN", [](void*) { put(G(G_NTESTLIFTSTATE), 3); });
  task1();
  EXPECT_EQ(ring.HEADIDX.value, 3);
  EXPECT_EQ((std::vector<DINT>{ring.MACHINESTATEBUFFER.value.table[1], ring.MACHINESTATEBUFFER.value.table[2],
                               ring.MACHINESTATEBUFFER.value.table[3]}),
            (std::vector<DINT>{100440, 300020, 600003}));

  ring.NLIFTSTATEIN.flags = PLC_FLAG_KEEP;  // a kept input keeps its value
  // The Z-axis action must be gone before the 9 is put, or it would write 3 again and the keep
  // flag would not be tested.
  recorded::reset();
  put(G(G_NTESTLIFTSTATE), 9);
  task1();
  EXPECT_EQ(ring.NLIFTSTATEIN.value, 3);
  EXPECT_EQ(ring.HEADIDX.value, 3);
}

}  // namespace
