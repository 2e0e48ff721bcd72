/*
 * Checks how the PLC attaches and releases its shared segments, using a fake RTAPI that records
 * registrations, attachments, releases and messages. A test creates the segments the other side
 * would own, may name a key or module whose call is to fail, then runs the attach or release
 * function. The results are read from the global pointers and ids and from the fake's records.
 * Those globals outlive a test, so each test depends on SetUp to reset them.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "fake_rtapi.h"
#include "plc/interface/CNCInterface.h"
#include "plc/interface/NCInterface.h"
#include "plc/interface/orvexinterface.h"
#include "plc/interface/shm_keys.h"

namespace {

struct Attach : ::testing::Test {
  // Also called by hand for each row of the table tests, so it has to clear whatever an earlier
  // case can leave: the fake's state, moved keys, record pointers and ids.
  void SetUp() override {
    fake_rtapi::reset();
    plc_shm_keys = PlcShmKeys{};
    NcShmem = nullptr;
    muserCommand = nullptr;
    ve_double_array = nullptr;
    ambrelplcCncData = nullptr;
    NC_comp_id = NC_shmem_id = module_id = shmem_id = 0;
  }
  fake_rtapi::State& rt() { return fake_rtapi::state(); }
  // The NC kernel has loaded: it created the segment and wrote its version text.
  uint8_t* loadNcKernel(const char* version = NC_VERSION_TEXT) {
    // Counts as the kernel's own use of the segment, so users is 1 before the PLC attaches. The
    // literal key fits only while the default keys are set.
    uint8_t* nc = fake_rtapi::create(301, NC_SHM_SIZE);
    std::strcpy(reinterpret_cast<char*>(nc) + offsetof(NC_hal_data_t, Version), version);
    // A mark that an attach clearing the segment would wipe out.
    nc[2000] = 0x5A;
    return nc;
  }
  bool registered(const char* name) {
    // Searched by name because the ids are handed out at run time.
    for (auto& r : rt().registrations)
      if (r.second == name) return true;
    return false;
  }
};

TEST_F(Attach, NcSegmentOfTheLoadedKernelIsAttachedAsItIs) {
  uint8_t* nc = loadNcKernel();
  ASSERT_EQ(initShardMemory(), 0);
  EXPECT_EQ(static_cast<void*>(NcShmem), nc);
  EXPECT_EQ(nc[2000], 0x5A) << "contents untouched";
  EXPECT_EQ(rt().registrations.at(NC_comp_id), "motcore");
  EXPECT_EQ(rt().attachments.at(NC_shmem_id).first, 301);
  // One user is the kernel, the other this attach.
  EXPECT_EQ(fake_rtapi::find(301)->users, 2);

  EXPECT_EQ(destroyShardMemory(), 0);
  // The whole list is compared, so an additional message from the attach or the release would fail
  // here too.
  EXPECT_EQ(rt().messages, std::vector<std::string>{"1:disconnect map user/RT shared memory\n"});
  EXPECT_FALSE(registered("motcore"));
  EXPECT_EQ(NcShmem, nullptr);
  EXPECT_EQ(fake_rtapi::find(301)->users, 1) << "the kernel still holds it";
}

// Attach-or-create would hand an empty segment to a PLC loaded without the NC kernel.
TEST_F(Attach, NcSegmentNotSetUpByTheKernelIsRefusedAndLeftBehindNothing) {
  EXPECT_EQ(initShardMemory(), -1) << "no kernel";
  EXPECT_EQ(NcShmem, nullptr);
  EXPECT_EQ(fake_rtapi::find(301), nullptr) << "the segment it created is deleted";
  EXPECT_TRUE(rt().registrations.empty());

  loadNcKernel("");  // kernel segment present but never set up
  EXPECT_EQ(initShardMemory(), -1);
  EXPECT_EQ(NcShmem, nullptr);
  // Only the kernel's use is left: the refused attach gave back its own.
  EXPECT_EQ(fake_rtapi::find(301)->users, 1);
  EXPECT_TRUE(rt().registrations.empty());
}

// Makes registering, opening and address lookup fail in turn. There is no reset between them, so
// anything one failure left behind still shows in the checks at the end.
TEST_F(Attach, NcFailuresReleaseWhatWasTaken) {
  loadNcKernel();
  rt().fail_init = {"motcore"};
  EXPECT_EQ(initShardMemory(), -1);
  rt().fail_init.clear();
  rt().fail_new = {301};
  EXPECT_EQ(initShardMemory(), -1);
  rt().fail_new.clear();
  rt().fail_getptr = {301};
  EXPECT_EQ(initShardMemory(), -1);
  EXPECT_EQ(NcShmem, nullptr);
  EXPECT_TRUE(rt().registrations.empty());
  EXPECT_TRUE(rt().attachments.empty());
  EXPECT_TRUE(rt().messages.empty()) << "failures print nothing";
}

TEST_F(Attach, TaskControllerRecordsAreAttachedWithTheirSizesAndNotCleared) {
  uint8_t* mcode = fake_rtapi::create(105, CNC_MCONTROL_SHMEM_BYTES);
  // _running is expected to read 1 from this byte below; a cleared record would give 0.
  mcode[4] = 1;  // a pending request
  ASSERT_EQ(ConectCNCShardMemory(), 0);
  EXPECT_EQ(static_cast<void*>(muserCommand), mcode);
  EXPECT_EQ(muserCommand->_running, 1);
  ASSERT_NE(ve_double_array, nullptr);
  // The sizes are written as numbers so that a change to the size constants is noticed; 3200 is
  // 400 variables of 8 bytes.
  EXPECT_EQ(fake_rtapi::find(105)->size, 56u);
  EXPECT_EQ(fake_rtapi::find(106)->size, 3200u);
  EXPECT_TRUE(registered("MUserCommand"));
  EXPECT_TRUE(registered("UserVar"));
}

TEST_F(Attach, UserVariableFailureKeepsTheMcodeRecord) {
  const struct {
    const char* what;
    const char* fail_init;
    // Each row stops the user-variable attach one step later. A 0 matches none of the keys in use,
    // so that step succeeds.
    int fail_new, fail_getptr;
  } cases[] = {{"register", "UserVar", 0, 0}, {"open", "", 106, 0}, {"address", "", 0, 106}};
  for (const auto& c : cases) {
    SetUp();
    rt().fail_init = {c.fail_init};
    rt().fail_new = {c.fail_new};
    rt().fail_getptr = {c.fail_getptr};
    EXPECT_EQ(ConectCNCShardMemory(), -1) << c.what;
    // The call returns -1 with the M-code record still attached, so a caller has to release after
    // this failure as well.
    EXPECT_NE(muserCommand, nullptr) << c.what;
    EXPECT_TRUE(registered("MUserCommand")) << c.what;
    EXPECT_EQ(fake_rtapi::find(105)->users, 1) << c.what;
    EXPECT_EQ(ve_double_array, nullptr) << c.what;
    EXPECT_FALSE(registered("UserVar")) << c.what;
    // Nobody else created this segment, so it must vanish once the failed attach lets go of it.
    EXPECT_EQ(fake_rtapi::find(106), nullptr) << c.what;
  }
}

// Whatever the attach took is released, also the M-code record that a user-variable failure left;
// a second release does nothing.
TEST_F(Attach, TaskControllerRecordsAreReleasedAsFarAsAttached) {
  const struct {
    const char* what;
    int fail_new;
    size_t releases;  // delete and exit per attached record
  } cases[] = {{"both", 0, 4}, {"user variables failed", 106, 2}, {"M-code record failed", 105, 0}};
  // With both records attached, the release makes 2 x 2 = 4 calls. If the user variables failed
  // only the M-code record is left, giving 2; if the M-code record failed there is nothing to
  // release.
  for (const auto& c : cases) {
    SetUp();
    fake_rtapi::create(105, CNC_MCONTROL_SHMEM_BYTES);  // the task controller's
    rt().fail_new = {c.fail_new};
    ConectCNCShardMemory();
    // Drops the releases the failed attach made itself, so the count below covers the disconnect
    // alone.
    rt().releases.clear();
    EXPECT_EQ(DisconnectCNCShardMemory(), 0) << c.what;
    EXPECT_EQ(rt().releases.size(), c.releases) << c.what;
    EXPECT_EQ(muserCommand, nullptr) << c.what;
    EXPECT_EQ(ve_double_array, nullptr) << c.what;
    EXPECT_TRUE(rt().registrations.empty()) << c.what;
    EXPECT_EQ(fake_rtapi::find(105)->users, 1) << c.what << ": the task controller keeps its record";
    EXPECT_EQ(fake_rtapi::find(106), nullptr) << c.what;
    DisconnectCNCShardMemory();
    EXPECT_EQ(rt().releases.size(), c.releases) << c.what;
  }
}

TEST_F(Attach, McodeRecordFailureReturnsBeforeTheUserVariables) {
  // The address lookup fails after the segment was opened, so there is a registration and a
  // segment to undo. The empty segment list also shows that the user variables were not left open.
  rt().fail_getptr = {105};
  EXPECT_EQ(ConectCNCShardMemory(), -1);
  EXPECT_EQ(muserCommand, nullptr);
  EXPECT_TRUE(rt().registrations.empty());
  EXPECT_TRUE(rt().segments.empty());
}

TEST_F(Attach, ExchangeSegmentIsClearedAtEveryAttach) {
  uint8_t* data = fake_rtapi::create(116, CNC_EXCHANGE_SHMEM_BYTES);
  // Non-zero in every byte, so a clear that stops short of the full size is caught.
  std::memset(data, 0x77, CNC_EXCHANGE_SHMEM_BYTES);
  ASSERT_EQ(orvexConnectShardMemory(), 0);
  EXPECT_EQ(static_cast<void*>(ambrelplcCncData), data);
  // ASSERT ends the test at the first byte left over instead of reporting thousands of them.
  for (unsigned long i = 0; i < CNC_EXCHANGE_SHMEM_BYTES; ++i) ASSERT_EQ(data[i], 0) << i;
  EXPECT_EQ(rt().registrations.at(module_id), "ambrelplcCncData");
  EXPECT_EQ(fake_rtapi::find(116)->size, 97004u);

  EXPECT_EQ(orvexDisconnectShardMemory(), 0);
  EXPECT_TRUE(rt().registrations.empty());
  EXPECT_EQ(ambrelplcCncData, nullptr);
  EXPECT_EQ(fake_rtapi::find(116)->users, 1);
}

// No other side created the segment here, so the empty segment list proves that the attach deleted
// what it had created itself.
TEST_F(Attach, ExchangeFailuresReleaseWhatWasTaken) {
  rt().fail_init = {"ambrelplcCncData"};
  EXPECT_EQ(orvexConnectShardMemory(), -1);
  rt().fail_init.clear();
  rt().fail_new = {116};
  EXPECT_EQ(orvexConnectShardMemory(), -1);
  rt().fail_new.clear();
  rt().fail_getptr = {116};
  EXPECT_EQ(orvexConnectShardMemory(), -1);
  EXPECT_EQ(ambrelplcCncData, nullptr);
  EXPECT_TRUE(rt().registrations.empty());
  EXPECT_TRUE(rt().segments.empty());
}

// A failed attach keeps no ids, so the release at module stop touches nothing, not even when RTAPI
// has handed the released ids to another module meanwhile; a second release does nothing either.
TEST_F(Attach, ReleaseTouchesOnlyWhatIsAttached) {
  const struct {
    const char* what;
    int (*connect)();
    int (*disconnect)();
    const char* fail_init;
    int fail_new, fail_getptr;
    // Rows with a kernel get a segment that is set up, so the attach fails at the injected step
    // and not for want of a kernel.
    bool kernel;
  } cases[] = {
      {"exchange register", orvexConnectShardMemory, orvexDisconnectShardMemory, "ambrelplcCncData", 0, 0, false},
      {"exchange open", orvexConnectShardMemory, orvexDisconnectShardMemory, "", 116, 0, false},
      {"exchange address", orvexConnectShardMemory, orvexDisconnectShardMemory, "", 0, 116, false},
      {"nc register", initShardMemory, destroyShardMemory, "motcore", 0, 0, true},
      {"nc open", initShardMemory, destroyShardMemory, "", 301, 0, true},
      {"nc address", initShardMemory, destroyShardMemory, "", 0, 301, true},
      {"nc without kernel", initShardMemory, destroyShardMemory, "", 0, 0, false},
  };
  for (const auto& c : cases) {
    SetUp();
    if (c.kernel) loadNcKernel();
    rt().fail_init = {c.fail_init};
    rt().fail_new = {c.fail_new};
    rt().fail_getptr = {c.fail_getptr};
    // Must be read before the attach, which uses up ids.
    const int first = rt().next_id;  // the id the attach registers under
    EXPECT_EQ(c.connect(), -1) << c.what;
    EXPECT_EQ(NC_comp_id + NC_shmem_id + module_id + shmem_id, 0) << c.what;

    // The attach has already released what it took; clearing the list leaves only what the
    // disconnect does.
    rt().releases.clear();
    rt().registrations[first] = "other";  // RTAPI hands the released slot to another module
    EXPECT_EQ(c.disconnect(), 0) << c.what;
    EXPECT_TRUE(rt().releases.empty()) << c.what;
    EXPECT_TRUE(registered("other")) << c.what;
  }

  SetUp();
  loadNcKernel();
  ASSERT_EQ(initShardMemory(), 0);
  ASSERT_EQ(orvexConnectShardMemory(), 0);
  destroyShardMemory();
  orvexDisconnectShardMemory();
  // Two segments, each with one delete and one exit.
  EXPECT_EQ(rt().releases.size(), 4u);
  EXPECT_EQ(NC_comp_id + NC_shmem_id + module_id + shmem_id, 0);
  destroyShardMemory();
  orvexDisconnectShardMemory();
  EXPECT_EQ(rt().releases.size(), 4u) << "a second release does nothing";
}

TEST_F(Attach, KeysCanBeMovedAwayFromTheMachinesSegments) {
  plc_shm_keys.nc = 0x7301;
  plc_shm_keys.mcode = 0x7105;
  plc_shm_keys.user_var = 0x7106;
  plc_shm_keys.cnc_exchange = 0x7116;
  auto* nc = reinterpret_cast<NC_hal_data_t*>(fake_rtapi::create(0x7301, NC_SHM_SIZE));
  // This text differs from the one loadNcKernel writes by default, and the attach still succeeds:
  // it does not insist on a particular version.
  std::strcpy(nc->Version, "x");
  EXPECT_EQ(initShardMemory(), 0);
  EXPECT_EQ(ConectCNCShardMemory(), 0);
  EXPECT_EQ(orvexConnectShardMemory(), 0);
  // A default key still fixed anywhere in the attach code would have created its segment here.
  // 0x7301 is missing from the next list because the test made it itself.
  for (int key : {301, 105, 106, 116}) EXPECT_EQ(fake_rtapi::find(key), nullptr) << key;
  for (int key : {0x7105, 0x7106, 0x7116}) EXPECT_NE(fake_rtapi::find(key), nullptr) << key;
}

}  // namespace
