// The PDO share methods: reads, writes, forced writes and releases of the table's records, by key.
// The request's signed fields stand for the table's unsigned ones bit for bit; a key no record has
// changes nothing and is no error.
#include "ecatserver/ethercatHandler.h"

#include "ecatserver/PdoShare.h"

#include <stdexcept>

namespace {

// The key is made of the four address fields alone; data takes no part. An index of 0xa000 arrives
// as -24576 in the signed 16-bit field and stands for the same bits in the key.
pdo_share::Key keyOf(const pdo_entry_lcec_read_t &r)
{
    return pdo_share::make_key(r.master_index, r.slave_position, r.pdo_index, r.pdo_subindex);
}

pdo_share::Key keyOf(const pdo_entry_lcec_write_t &r)
{
    return pdo_share::make_key(r.master_index, r.slave_position, r.pdo_index, r.pdo_subindex);
}

// The inverse of keyOf, with the value added: each cast narrows to the signed field of the same
// width, so 0xa000 goes out as -24576 and a data word of 0xffffffff as -1.
pdo_entry_lcec_read_t recordOf(const pdo_share::Entry &e)
{
    pdo_entry_lcec_read_t r;
    r.master_index = static_cast<int8_t>(e.key.master_index);
    r.slave_position = static_cast<int16_t>(e.key.slave_position);
    r.pdo_index = static_cast<int16_t>(e.key.pdo_index);
    r.pdo_subindex = static_cast<int8_t>(e.key.pdo_subindex);
    r.data = static_cast<int32_t>(e.data);
    return r;
}

}  // namespace

void ethercatHandler::th_pdo_lcec_read_one(pdo_entry_lcec_read_t &_return, const pdo_entry_lcec_read_t &pdo_read_data)
{
    _return = recordOf(pdoShare_.read_one(keyOf(pdo_read_data)));
}

void ethercatHandler::th_pdo_lcec_read(std::vector<pdo_entry_lcec_read_t> &_return)
{
    // Entries the caller's vector already holds must not mix with the answer.
    _return.clear();
    for (const pdo_share::Entry &e : pdoShare_.snapshot())
        _return.push_back(recordOf(e));
}

int32_t ethercatHandler::th_pdo_lcec_write(const pdo_entry_lcec_write_t &pdo_entry_write_data)
{
    // The cast keeps the bit pattern: a data field of -1 is written as 0xffffffff.
    return pdoShare_.write(keyOf(pdo_entry_write_data), static_cast<uint32_t>(pdo_entry_write_data.data));
}

int32_t ethercatHandler::th_pdo_lcec_write_force(const pdo_entry_lcec_write_t &pdo_entry_write_data)
{
    return pdoShare_.write_force(keyOf(pdo_entry_write_data), static_cast<uint32_t>(pdo_entry_write_data.data));
}

int32_t ethercatHandler::th_pdo_lcec_write_release(const pdo_entry_lcec_write_t &pdo_entry_write_data)
{
    // Only the key fields of the request count here; its data is ignored.
    return pdoShare_.release(keyOf(pdo_entry_write_data));
}

// Borrows the write request type just to carry a key, and changes no record itself.
int8_t ethercatHandler::th_pdo_lcec_get_write_cmd(const pdo_entry_lcec_write_t &pdo_entry_write_data)
{
    return static_cast<int8_t>(pdoShare_.flags_of(keyOf(pdo_entry_write_data)));
}

int8_t ethercatHandler::th_pdo_lcec_write_release_all()
{
    return static_cast<int8_t>(pdoShare_.release_all());
}
