/*
 * Computes the SII checksum bit by bit, without a table; a zero length gives 0xff.
 */
#include "ecatserver/SiiCrc.h"

uint8_t calcSiiCrc(const uint8_t *data, unsigned int length)
{
    uint8_t crc = 0xff;
    for (unsigned int i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}
