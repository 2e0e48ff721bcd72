// Numbered slots of the ethercat records: slot k is the field of slot k, for every container, in the
// order the fields are declared (their ids), and the count is the number of slot fields.
#include "ecatserver/RecordSlots.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace {

using record_slots::slot;
using record_slots::slotCount;

// Every slot is a field of its own, the slots run in declaration order, and `byName` checks chosen
// slots against their fields by name.
template <class Container, class Check>
void expectSlotsInIdOrder(Check byName)
{
    SCOPED_TRACE(typeid(Container).name());
    auto record = std::make_unique<Container>();
    const Container &seen = *record;
    for (int k = 0; k < slotCount<Container>; ++k)
        EXPECT_EQ(&slot(*record, k), &slot(seen, k));
    for (int k = 1; k < slotCount<Container>; ++k)  // distinct fields, in declaration order
        EXPECT_LT(reinterpret_cast<const char *>(&slot(seen, k - 1)), reinterpret_cast<const char *>(&slot(seen, k)));
    byName(*record);
}

TEST(RecordSlots, EveryContainerReachesItsFieldsInSlotOrder)
{
    EXPECT_EQ(slotCount<slaveinfo_all>, 50);
    EXPECT_EQ(slotCount<PDO_ENTRY>, 32);
    EXPECT_EQ(slotCount<domaininfo_all>, 10);
    EXPECT_EQ(slotCount<th_slavesyncs>, 8);
    EXPECT_EQ(slotCount<MAC_address>, 6);
    EXPECT_EQ(slotCount<PORT>, 4);
    EXPECT_EQ(slotCount<Frame_loss>, 3);

    expectSlotsInIdOrder<slaveinfo_all>([](slaveinfo_all &r) {
        EXPECT_EQ(&slot(r, 0), &r.slave0);
        EXPECT_EQ(&slot(r, 37), &r.slave37);
        EXPECT_EQ(&slot(r, 49), &r.slave49);
    });
    expectSlotsInIdOrder<configinfo_all>([](configinfo_all &r) { EXPECT_EQ(&slot(r, 49), &r.config49); });
    expectSlotsInIdOrder<SYNCS>([](SYNCS &r) { EXPECT_EQ(&slot(r, 15), &r.syncs15); });
    expectSlotsInIdOrder<SYNCS_PDO>([](SYNCS_PDO &r) { EXPECT_EQ(&slot(r, 15), &r.pdo15); });
    expectSlotsInIdOrder<PDO_ENTRY>([](PDO_ENTRY &r) {
        EXPECT_EQ(&slot(r, 29), &r.entry29);
        EXPECT_EQ(&slot(r, 31), &r.entry31);
    });
    expectSlotsInIdOrder<domaininfo_all>([](domaininfo_all &r) { EXPECT_EQ(&slot(r, 9), &r.domain9); });
    expectSlotsInIdOrder<FMMU_info_st>([](FMMU_info_st &r) { EXPECT_EQ(&slot(r, 49), &r.fmmu_info49); });
    expectSlotsInIdOrder<FMMU_data>([](FMMU_data &r) { EXPECT_EQ(&slot(r, 15), &r.data15); });
    expectSlotsInIdOrder<MAC_address>([](MAC_address &r) { EXPECT_EQ(&slot(r, 5), &r.devices_mac_address5); });
    expectSlotsInIdOrder<Devices_rx_byte_rates>(
        [](Devices_rx_byte_rates &r) { EXPECT_EQ(&slot(r, 2), &r.devices_rx_byte_rates2); });
    expectSlotsInIdOrder<Loss_rates>([](Loss_rates &r) { EXPECT_EQ(&slot(r, 2), &r.loss_rates2); });
    expectSlotsInIdOrder<Frame_loss>([](Frame_loss &r) { EXPECT_EQ(&slot(r, 2), &r.frame_loss2); });
    expectSlotsInIdOrder<pdoinfo_all>([](pdoinfo_all &r) { EXPECT_EQ(&slot(r, 49), &r.pdoinfo49); });
    expectSlotsInIdOrder<th_slavesyncs>([](th_slavesyncs &r) { EXPECT_EQ(&slot(r, 7), &r.th_slavesync7); });
    expectSlotsInIdOrder<th_syncspdos>([](th_syncspdos &r) { EXPECT_EQ(&slot(r, 15), &r.syncspdo15); });
    expectSlotsInIdOrder<sdoinfo_all>([](sdoinfo_all &r) { EXPECT_EQ(&slot(r, 49), &r.sdoinfo49); });
    expectSlotsInIdOrder<th_slavesdo_st>([](th_slavesdo_st &r) { EXPECT_EQ(&slot(r, 15), &r.th_slavesdo15); });
    expectSlotsInIdOrder<th_mysdo_entry_st>([](th_mysdo_entry_st &r) { EXPECT_EQ(&slot(r, 15), &r.th_entry15); });
    expectSlotsInIdOrder<crc_port_all>([](crc_port_all &r) { EXPECT_EQ(&slot(r, 49), &r.crcport49); });
    expectSlotsInIdOrder<PORT>([](PORT &r) { EXPECT_EQ(&slot(r, 3), &r.port3); });
}

}  // namespace
