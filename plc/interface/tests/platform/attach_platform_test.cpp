// The attach operations against the platform's RTAPI user side (SysV shared memory; no real-time
// process needed). Runs on its own keys, never the machine's, and removes every segment it made.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "plc/interface/CNCInterface.h"
#include "plc/interface/NCInterface.h"
#include "plc/interface/orvexinterface.h"
#include "plc/interface/shm_keys.h"
#include "plc/runtime/plc_segment.h"
#include "plc/runtime/plc_segment_attach.h"
#include "rtapi.h"

namespace {

// Looks the key up without creating anything: shmget with size 0 and no IPC_CREAT fails for an
// absent segment, giving -1. The size returned is the one requested at creation, not rounded up to
// pages, so 56 bytes reads back as 56.
long segmentBytes(int key) {
  const int id = shmget(key, 0, 0);
  if (id < 0) return -1;
  shmid_ds ds{};
  return shmctl(id, IPC_STAT, &ds) == 0 ? static_cast<long>(ds.shm_segsz) : -1;
}

struct AttachOnPlatform : ::testing::Test {
  int keys[5];
  int owner = -1;  // stands in for the NC kernel and the task controller

  void SetUp() override {
    // The low 16 bits of the process id give a block of 16 keys. Process id 0x1234 yields base
    // 0x5A012340 and keys 0x5A012341 to 0x5A012345.
    const int base = 0x5A000000 | ((getpid() & 0xFFFF) << 4);
    for (int i = 0; i < 5; ++i) keys[i] = base + 1 + i;
    plc_shm_keys.nc = keys[0];
    plc_shm_keys.mcode = keys[1];
    plc_shm_keys.user_var = keys[2];
    plc_shm_keys.cnc_exchange = keys[3];
    plc_shm_keys.plc = keys[4];
    for (int key : keys) ASSERT_EQ(segmentBytes(key), -1) << "test key already in use: " << key;
    owner = rtapi_init("plc_attach_owner");
    ASSERT_GE(owner, 0);
  }
  void TearDown() override {
    if (owner >= 0) rtapi_exit(owner);
    for (int key : keys) {
      const int id = shmget(key, 0, 0);
      if (id >= 0) shmctl(id, IPC_RMID, nullptr);  // the M-code and user-variable segments are never released
    }
  }
  // A fatal assertion cannot be used in a function that returns a value, so failures are only
  // recorded here and the caller must check the pointer for null.
  void* create(int key, unsigned long size) {
    const int id = rtapi_shmem_new(key, owner, size);
    void* p = nullptr;
    EXPECT_GE(id, 0);
    EXPECT_EQ(rtapi_shmem_getptr(id, &p), 0);
    return p;
  }
};

TEST_F(AttachOnPlatform, RefusesWithoutTheNcKernelAndLeavesNoSegment) {
  EXPECT_EQ(initShardMemory(), -1);
  EXPECT_EQ(NcShmem, nullptr);
  EXPECT_EQ(segmentBytes(plc_shm_keys.nc), -1);
}

TEST_F(AttachOnPlatform, AttachesEveryKeyWithItsExactSize) {
  void* nc = create(plc_shm_keys.nc, NC_SHM_SIZE);
  void* exch = create(plc_shm_keys.cnc_exchange, CNC_EXCHANGE_SHMEM_BYTES);
  ASSERT_TRUE(nc && exch);
  std::strcpy(static_cast<char*>(nc) + offsetof(NC_hal_data_t, Version), NC_VERSION_TEXT);
  // The fill makes the zeros found later in the first and last byte proof that connecting cleared
  // them.
  std::memset(exch, 0x77, CNC_EXCHANGE_SHMEM_BYTES);

  ASSERT_EQ(initShardMemory(), 0);
  ASSERT_EQ(ConectCNCShardMemory(), 0);
  ASSERT_EQ(orvexConnectShardMemory(), 0);
  plc_comp_id = rtapi_init("plc_attach_plc");
  ASSERT_EQ(init_comm_buffers(), 0);

  // The expected sizes are written out as numbers, so a change to a shared structure that alters
  // its size fails here even if the size constants change with it.
  EXPECT_EQ(segmentBytes(plc_shm_keys.nc), 2340308);
  EXPECT_EQ(segmentBytes(plc_shm_keys.mcode), 56);
  EXPECT_EQ(segmentBytes(plc_shm_keys.user_var), 3200);
  EXPECT_EQ(segmentBytes(plc_shm_keys.cnc_exchange), 97004);
  EXPECT_EQ(segmentBytes(plc_shm_keys.plc), 3877456);
  EXPECT_STREQ(reinterpret_cast<const char*>(NcShmem) + offsetof(NC_hal_data_t, Version), NC_VERSION_TEXT);
  const auto* cleared = static_cast<const uint8_t*>(exch);  // seen through the owner's own mapping
  EXPECT_EQ(cleared[0], 0);
  EXPECT_EQ(cleared[CNC_EXCHANGE_SHMEM_BYTES - 1], 0);
  EXPECT_EQ(ALLMOMERY->scopecom[0].hal_datatype, -1);

  EXPECT_EQ(destroyShardMemory(), 0);
  EXPECT_EQ(orvexDisconnectShardMemory(), 0);
  // The PLC segment is deleted under the component id that was registered before
  // init_comm_buffers, so that id must not be given up until afterwards.
  rtapi_shmem_delete(plc_shmem_id, plc_comp_id);
  rtapi_exit(plc_comp_id);
  EXPECT_EQ(segmentBytes(plc_shm_keys.nc), 2340308) << "the kernel still holds it";
}

}  // namespace
