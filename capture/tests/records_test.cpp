// From a HAL record's offset to the value it shows, and from a source value to a sample element.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "capture/hal_records.h"
#include "capture/sample_store.h"
#include "capture/tests/support/fake_hal_memory.h"

namespace {

using capture::HalMemory;

// Covers the two steps of taking a sample: `hal_source_value` turns a record's kind and offset
// into a pointer to its value, and `store_sample` turns the value there into a 64-bit element by
// type code. `FakeHalMemory` lays out the records for the first step, and `Stored` wraps the
// second. Bad input shows as a null pointer in the first step, and as a false result with an
// untouched element in the second.
TEST(HalRecords, EachKindShowsItsValueAndAPinFollowsItsSignal) {
  FakeHalMemory hal;
  const uint32_t pin = hal.pin(3.5);
  const uint32_t sig_value = hal.value(-2.0);
  const uint32_t sig = hal.signal(sig_value);
  const uint32_t par = hal.param(hal.value<int32_t>(42));
  // The view holds only a base and a size. It stays good through the `link` calls below, which
  // change records in place and do not move the buffer.
  const HalMemory m = hal.view();

  // An unlinked pin shows the `dummysig` inside its own record, so the expected address lies in
  // the record and not in a value slot.
  EXPECT_EQ(capture::hal_source_value(m, capture::kHalPin, pin, 8), &hal.at<capture::HalPinHead>(pin).dummysig);
  EXPECT_EQ(capture::hal_source_value(m, capture::kHalSignal, sig, 8), hal.bytes() + sig_value);
  EXPECT_EQ(capture::hal_source_value(m, capture::kHalParam, par, 4), hal.bytes() + hal.at<capture::HalParamHead>(par).data_ptr);
  hal.link(pin, sig);
  EXPECT_EQ(capture::hal_source_value(m, capture::kHalPin, pin, 8), hal.bytes() + sig_value);
  hal.link(pin, 0);
  EXPECT_EQ(capture::hal_source_value(m, capture::kHalPin, pin, 8), &hal.at<capture::HalPinHead>(pin).dummysig);
  // The offset is that of a sound pin, so only the kind can be the reason for null.
  EXPECT_EQ(capture::hal_source_value(m, 3, pin, 8), nullptr);
  EXPECT_EQ(capture::hal_source_value(m, -1, pin, 8), nullptr);
}

// Offsets come from outside (the capture reader, or a pin record): nothing outside HAL memory, in
// its head or off a record's alignment resolves.
TEST(HalRecords, NoOffsetLeadsOutsideHalMemory) {
  struct Case {
    const char* what;
    int kind;
    // Lays out HAL memory of 1,024 bytes and gives the offset to resolve.
    std::function<int64_t(FakeHalMemory&)> offset;
  };
  using H = FakeHalMemory;
  // A linked pin takes two hops and a signal or parameter one, and each hop has its own bad
  // offsets here. A signal value at 1020, for example, starts inside the 1024 bytes, but its eight
  // bytes would end at 1028.
  const Case cases[] = {
      {"record in the head", capture::kHalSignal, [](H&) { return 8; }},
      {"record at the end", capture::kHalSignal, [](H&) { return 1024; }},
      {"record across the end", capture::kHalPin, [](H&) { return 1024 - 16; }},
      {"far beyond", capture::kHalParam, [](H&) { return 0xFFFFFFF8u; }},
      {"misaligned pin", capture::kHalPin, [](H& h) { return h.pin(1) + 4; }},
      {"misaligned signal", capture::kHalSignal, [](H& h) { return h.signal(h.value(1.0)) + 2; }},
      {"pin linked beyond the end", capture::kHalPin,
       [](H& h) { const uint32_t p = h.pin(1); h.link(p, 4096); return p; }},
      {"pin linked to a misaligned signal", capture::kHalPin,
       [](H& h) { const uint32_t p = h.pin(1); h.link(p, h.signal(h.value(1.0)) + 1); return p; }},
      {"pin linked to a negative offset", capture::kHalPin,
       [](H& h) { const uint32_t p = h.pin(1); h.link(p, -8); return p; }},
      {"signal value across the end", capture::kHalSignal, [](H& h) { return h.signal(1020); }},
      {"signal value in the head", capture::kHalSignal, [](H& h) { return h.signal(4); }},
      {"parameter value negative", capture::kHalParam,
       [](H& h) { const uint32_t p = h.param(0); h.at<capture::HalParamHead>(p).data_ptr = -64; return p; }},
  };
  for (const Case& c : cases) {
    // Each case gets memory of its own, because its function may add records or break one.
    FakeHalMemory hal(1024);
    const int64_t offset = c.offset(hal);
    EXPECT_EQ(capture::hal_source_value(hal.view(), c.kind, offset, 8), nullptr) << c.what;
  }
  FakeHalMemory hal(1024);
  const uint32_t pin = hal.pin(1);
  // The counterpart to the cases: a sound pin in memory of the same size does resolve, so the
  // nulls above come from the bad offsets and not from the small memory.
  EXPECT_NE(capture::hal_source_value(hal.view(), capture::kHalPin, pin, 8), nullptr);
  // Asks for a single byte, so even the smallest read is refused when the size is 0.
  EXPECT_EQ(capture::hal_source_value(HalMemory{hal.bytes(), 0}, capture::kHalPin, pin, 1), nullptr) << "size unknown";
  EXPECT_EQ(capture::hal_source_value(HalMemory{}, capture::kHalPin, pin, 1), nullptr) << "no HAL memory";
}

// `before` fills the element first, so bytes that a code failed to overwrite would show up in the
// result.
int64_t Stored(const void* src, int code, int64_t before = 0x1234) {
  int64_t element = before;
  capture::store_sample(&element, src, code);
  return element;
}

int64_t Bits(double d) {
  int64_t i;
  std::memcpy(&i, &d, sizeof i);
  return i;
}

TEST(SampleStore, TypeCodesWidenConvertOrCopy) {
  const uint64_t ones = ~uint64_t{0};
  // Set bits only in the lower four bytes. Together with `ones` it shows that the 32-bit codes
  // ignore the upper half: 4294967295 unsigned and -1 signed for both sources.
  const uint64_t low_ones = 0x00000000FFFFFFFFull;
  // The low byte 0x7F and the low half-word 0x7F7F have their top bit clear, so the signed codes
  // must widen them with zeros.
  const uint64_t positive = 0x0102030405067F7Full;
  // Exact both as float and as double, so the widened value can be compared bit for bit.
  const float quarter = 0.25f;
  // Has no exact float form, so a detour through float would change its bits.
  const double third = 1.0 / 3.0;
  struct Case {
    int code;
    const void* src;
    int64_t expected;
  };
  const Case cases[] = {
      {capture::kSampleU8, &ones, 255},
      {capture::kSampleU16, &ones, 65535},
      {capture::kSampleU32, &ones, 4294967295},
      {capture::kSampleU32, &low_ones, 4294967295},
      {capture::kSample64, &ones, -1},
      {capture::kSampleS8, &ones, -1},
      {capture::kSampleS16, &ones, -1},
      {capture::kSampleS32, &ones, -1},
      {capture::kSampleS32, &low_ones, -1},
      {capture::kSample64b, &positive, 0x0102030405067F7Fll},
      {capture::kSampleS8, &positive, 0x7F},
      {capture::kSampleS16, &positive, 0x7F7F},
      {capture::kSampleFloat, &quarter, Bits(0.25)},
      {capture::kSampleDouble, &third, Bits(third)},
  };
  for (const Case& c : cases) EXPECT_EQ(Stored(c.src, c.code), c.expected) << "code " << c.code;

  const float nan = std::numeric_limits<float>::quiet_NaN();
  double d;
  const int64_t e = Stored(&nan, capture::kSampleFloat);
  std::memcpy(&d, &e, sizeof d);
  // NaN is unequal even to itself, so the stored bits are turned back into a double and tested as
  // such.
  EXPECT_TRUE(std::isnan(d));

  // One below the first code, the first two past the last code 9, and the largest value a 16-bit
  // type field can hold.
  for (int code : {-1, 10, 11, 0x7FFF}) {
    int64_t element = 0x1234;
    EXPECT_FALSE(capture::store_sample(&element, &ones, code));
    EXPECT_EQ(element, 0x1234) << "code " << code << " stores nothing";
    EXPECT_EQ(capture::sample_width(code), 0u);
  }
}

}  // namespace
