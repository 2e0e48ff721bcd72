// What the engine's message tests share: deterministic test bytes, the byte form of the library's
// neutral (XDR) items to spell out an expected item sequence, and an encoder outside any channel.

#ifndef ENGINE_TESTS_NML_TEST_SUPPORT_HH
#define ENGINE_TESTS_NML_TEST_SUPPORT_HH

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/emc.hh"

// Deterministic bytes; every message body gets its own stream.
struct Bytes {
  uint32_t state;
  uint8_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<uint8_t>(state >> 11);
  }
};

// XDR: the byte form of the library's items.
struct Xdr {
  std::vector<unsigned char> bytes;
  Xdr& word(uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<unsigned char>(v >> s));
    return *this;
  }
  Xdr& i32(int32_t v) { return word(static_cast<uint32_t>(v)); }
  Xdr& u8(uint8_t v) { return word(v); }
  Xdr& boolean(bool v) { return word(v ? 1 : 0); }
  Xdr& f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    word(static_cast<uint32_t>(bits >> 32));
    return word(static_cast<uint32_t>(bits));
  }
  Xdr& chars(const void* p, size_t n) {  // counted bytes, padded to a word
    word(static_cast<uint32_t>(n));
    const unsigned char* c = static_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), c, c + n);
    while (bytes.size() % 4) bytes.push_back(0);
    return *this;
  }
  Xdr& cart(double x, double y, double z) { return f64(x).f64(y).f64(z); }
  Xdr& pose(const EmcPose& p) {
    return cart(p.tran.x, p.tran.y, p.tran.z).f64(p.a).f64(p.b).f64(p.c).f64(p.u).f64(p.v).f64(p.w);
  }
};

// An XDR encoder of the library's, outside any channel, rewound. One for the whole run: the library
// does not free all of an encoder's buffers when it is deleted.
inline CMS* xdrEncoder() {
  static CMS* cms = [] {
    CMS* c = new CMS(1 << 16);
    c->pointer_check_disabled = 1;  // no channel has set the message's bounds
    c->set_temp_updater(CMS_XDR_ENCODING);
    c->set_mode(CMS_ENCODE);
    return c;
  }();
  cms->rewind();
  return cms;
}

// The bytes `cms` encoded since it was rewound.
inline std::vector<unsigned char> encodedBy(CMS* cms) {
  const unsigned char* e = static_cast<const unsigned char*>(cms->encoded_data);
  return std::vector<unsigned char>(e, e + cms->get_encoded_msg_size());
}

#endif
