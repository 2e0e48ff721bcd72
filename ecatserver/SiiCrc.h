// The checksum of a slave's SII: CRC-8 with polynomial x^8 + x^2 + x + 1 (0x07), initial value 0xff,
// bits most significant first, no reflection and no final XOR.  Stored in the low byte of word 7 over
// words 0 to 6 (bytes 0 to 13).
#pragma once

#include <cstdint>

uint8_t calcSiiCrc(const uint8_t *data, unsigned int length);
