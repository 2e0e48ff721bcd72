// The request numbers of the master module: the encoding rule, and the module's numbers for every
// request whose record carries no buffer address.  (Record sizes and offsets are asserted at compile
// time in the header itself.)
#include "ecatserver/MasterRequests.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks the request numbers that identify each call to the master module. This first test takes
// every entry of kMasterRequests apart into direction, record size, type byte and number, and
// looks it up again by value. The other two compare the constants with fixed numbers, apart from
// the size bits where a record holds an address. The tests share no state and need no device.
TEST(MasterRequests, EveryRequestFollowsTheEncodingRule)
{
    std::set<unsigned> numbers;
    for (const MasterRequestInfo &info : kMasterRequests) {
        SCOPED_TRACE(info.operation);
        // For example, 0x8008a400 splits into direction 2, record size 8, type 0xa4 and number 0.
        EXPECT_EQ(info.value >> 30, static_cast<unsigned long>(info.dir));
        EXPECT_EQ((info.value >> 16) & 0x3fff, info.recordSize);
        EXPECT_EQ((info.value >> 8) & 0xff, 0xa4u);
        EXPECT_EQ(info.value & 0xff, info.nr);
        // The size field has 14 bits, and a larger record would spill into the direction bits
        // above it.
        EXPECT_LT(info.recordSize, 1u << 14);
        // Compares addresses, so the lookup must return the table's own element. Two entries with
        // the same value would fail here.
        EXPECT_EQ(findMasterRequest(info.value), &info);
        numbers.insert(info.nr);
    }
    // Thirty distinct unsigned numbers with 29 as the largest can only be 0 to 29 without a gap.
    // Number 30, in 0x0000a41e, is then the first one the lookup must not find.
    EXPECT_EQ(numbers.size(), 30u);
    EXPECT_EQ(*numbers.rbegin(), 29u);
    EXPECT_EQ(findMasterRequest(0x0000a41e), nullptr);
}

// These records hold no address, so their sizes, and with them the full numbers, are the same on
// 32-bit and 64-bit builds.
TEST(MasterRequests, RecordsWithoutBufferAddressHaveTheModulesNumbers)
{
    const struct {
        unsigned long value;
        unsigned long expected;
    } table[] = {
        {master_request::getModule, 0x8008a400},         {master_request::getMaster, 0x80e8a401},
        {master_request::getSlave, 0xc1a0a402},          {master_request::getSync, 0xc010a403},
        {master_request::getPdo, 0xc050a404},            {master_request::getPdoEntry, 0xc054a405},
        {master_request::getDomain, 0xc014a406},         {master_request::getFmmu, 0xc01ca407},
        {master_request::setDebug, 0x0000a409},          {master_request::rescan, 0x0000a40a},
        {master_request::requestState, 0x4004a40b},      {master_request::getSdo, 0xc048a40c},
        {master_request::getSdoEntry, 0xc054a40d},       {master_request::getConfig, 0xc134a418},
        {master_request::getConfigPdo, 0xc04ca419},      {master_request::getConfigPdoEntry, 0xc050a41a},
        {master_request::getConfigSdo, 0xc414a41b},      {master_request::getConfigIdn, 0xc414a41c},
        {master_request::getEoeHandler, 0xc034a41d},
    };
    for (const auto &row : table)
        EXPECT_EQ(row.value, row.expected) << std::hex << row.expected;
}

TEST(MasterRequests, RecordsWithBufferAddressDifferOnlyInTheirSize)
{
    // On a 32-bit build these are the module's own numbers; elsewhere only the size bits move.
    const struct {
        unsigned long value;
        unsigned long module32;
        std::size_t size;
    } table[] = {
        {master_request::getData, 0xc00ca408, sizeof(ec_ioctl_domain_data_t)},
        {master_request::sdoUpload, 0xc018a40e, sizeof(ec_ioctl_slave_sdo_upload_t)},
        {master_request::sdoDownload, 0xc014a40f, sizeof(ec_ioctl_slave_sdo_download_t)},
        {master_request::readSii, 0xc00ca410, sizeof(ec_ioctl_slave_sii_t)},
        {master_request::writeSii, 0x400ca411, sizeof(ec_ioctl_slave_sii_t)},
        {master_request::readReg, 0xc010a412, sizeof(ec_ioctl_slave_reg_t)},
        {master_request::writeReg, 0x4010a413, sizeof(ec_ioctl_slave_reg_t)},
        {master_request::readFoe, 0xc03ca414, sizeof(ec_ioctl_slave_foe_t)},
        {master_request::writeFoe, 0x403ca415, sizeof(ec_ioctl_slave_foe_t)},
        {master_request::readSoe, 0xc018a416, sizeof(ec_ioctl_slave_soe_read_t)},
        {master_request::writeSoe, 0xc014a417, sizeof(ec_ioctl_slave_soe_write_t)},
    };
    for (const auto &row : table) {
        // The mask clears the 14 size bits on both sides, turning 0xc00ca408 into 0xc000a408, so
        // direction, type and number must still agree.
        EXPECT_EQ(row.value & ~(0x3ffful << 16), row.module32 & ~(0x3ffful << 16)) << std::hex << row.module32;
        EXPECT_EQ((row.value >> 16) & 0x3fff, row.size);
        if (sizeof(void *) == 4) {
            EXPECT_EQ(row.value, row.module32);
        }
    }
}

}  // namespace
