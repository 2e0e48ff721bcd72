// Field routines of the status records and the layout checks of their images.

#include "engine/emc.hh"

// Checks at compile time that the status records lie in memory as their message images demand,
// then generates the update methods that hand members to a CMS object. Both halves expand the same
// member tables, so a changed row alters check and transfer together. Updating a record runs its
// base class first and then its own members, in table order or in the order of a separate items
// list. The constructor passes on the message type and the native size.
EMC_STAT_MSG::EMC_STAT_MSG() : RCS_STAT_MSG(EMC_STAT_TYPE, emcStatNativeSize) {}

// ---------------------------------------------------------------------------------------------
// Layout: EMC_STAT keeps every member (offset - 96) bytes past the native status header; a nested
// record carries the 96-byte header image, so its members lie exactly at their image offsets.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

#define EMC_OFFSET(C, member) __builtin_offsetof(C, member)

// The 64 bytes from source_file on must end exactly at the header size, which the next check makes
// the size of the whole class. Together they rule out padding at the end, where a compiler may
// place a derived class's first member.
static_assert(EMC_OFFSET(RCS_STAT_MSG, source_file) + 64 == emcStatHeaderSize, "status header size");
static_assert(sizeof(RCS_STAT_MSG) == emcStatHeaderSize, "status header size");
static_assert(sizeof(EmcStatHeader) == emcStatImageHeaderSize && offsetof(EmcStatHeader, status) == 16 &&
                  offsetof(EmcStatHeader, source_line) == 28 && offsetof(EmcStatHeader, source_file) == 32,
              "status header image");
// The constructor above reports emcStatNativeSize as the message size, so a member that changes
// the class size must stop the build until the constant follows.
static_assert(sizeof(EMC_STAT) == emcStatNativeSize, "EMC_STAT size on this build");

// Distance from a member's image offset to its place in the C++ object. A class derived from
// NMLmsg begins with the native header; any other record begins with the header image itself, so
// nothing is added.
template <class C>
constexpr std::size_t emcRecordStart() {
  // Image offset 96 thus becomes emcStatHeaderSize in EMC_STAT, the first byte after its native
  // header, and stays 96 in a nested record.
  return std::is_base_of_v<NMLmsg, C> ? emcStatHeaderSize - emcStatImageHeaderSize : 0;
}

namespace emc_layout_CANON_TOOL_TABLE {
using Self = CANON_TOOL_TABLE;
#define EMC_CHECK_ENTRY_MEMBER(T, n, off) \
  static_assert(EMC_OFFSET(Self, n) == (off), "offset of tool table member " #n);
// The same check serves both kinds of row, so members that the field routine leaves out still have
// their offsets verified.
EMC_TOOL_TABLE_ENTRY(EMC_CHECK_ENTRY_MEMBER, EMC_CHECK_ENTRY_MEMBER)
#undef EMC_CHECK_ENTRY_MEMBER
static_assert(sizeof(Self) == 104, "tool table entry size");
}  // namespace emc_layout_CANON_TOOL_TABLE

// The member must end where the class ends, so a base can hold just one member of its own: with
// two, the first would fail. This also excludes padding before the members of a derived record.
#define EMC_CHECK_BASE_MEMBER(T, n, off) \
  static_assert(EMC_OFFSET(Self, n) == (off) && (off) + sizeof(T) == sizeof(Self), "base member " #n);
#define EMC_CHECK_BASE(Base, members)                                                      \
  namespace emc_layout_##Base {                                                            \
  using Self = Base;                                                                       \
  members static_assert(sizeof(Self) >= emcStatImageHeaderSize, "status base " #Base);   \
  }
EMC_STATUS_BASES(EMC_CHECK_BASE, EMC_CHECK_BASE_MEMBER)
#undef EMC_CHECK_BASE
#undef EMC_CHECK_BASE_MEMBER

#define EMC_CHECK_MEMBER(T, n, off)                                                         \
  static_assert(EMC_OFFSET(Self, n) == emcRecordStart<Self>() + (off), "offset of member " #n); \
  static_assert((off) + emcItemExtent<T>() <= image, "member " #n " inside the image");
#define EMC_CHECK_MEMBER_N(T, n, off, count) \
  EMC_CHECK_MEMBER(T, n, off)                \
  static_assert((count) <= std::extent_v<T>, "items of member " #n);
#define EMC_CHECK_RECORD(num, name, C, B, img, members)                              \
  namespace emc_layout_##C {                                                         \
  using Self = C;                                                                    \
  constexpr std::size_t image = (img);                                               \
  static_assert(sizeof(Self) == emcRecordStart<Self>() + image, "image size of " #C); \
  members                                                                            \
  }
#define EMC_CHECK_RECORD_O(num, name, C, B, img, members, items) EMC_CHECK_RECORD(num, name, C, B, img, members)
#define EMC_NO_ITEM(n)
#define EMC_NO_ITEMS(n, count)

EMC_STATUS_RECORDS(EMC_CHECK_RECORD, EMC_CHECK_RECORD_O, EMC_CHECK_MEMBER, EMC_CHECK_MEMBER,
                   EMC_CHECK_MEMBER_N, EMC_NO_ITEM, EMC_NO_ITEMS)

#undef EMC_CHECK_RECORD
#undef EMC_CHECK_RECORD_O
#undef EMC_CHECK_MEMBER
#undef EMC_CHECK_MEMBER_N

// Where the nested records lie in the whole message (image offsets).
#define EMC_STAT_AT(path) (EMC_OFFSET(EMC_STAT, path) - emcStatHeaderSize + emcStatImageHeaderSize)
static_assert(EMC_STAT_AT(motion.traj) == 1276 && EMC_STAT_AT(motion.axis) == 1896 &&
                  EMC_STAT_AT(motion.axis[1]) == 1896 + 260 && EMC_STAT_AT(motion.spindle) == 4236 &&
                  EMC_STAT_AT(motion.synch_di) == 4364 && EMC_STAT_AT(motion.analog_output) == 5388 &&
                  EMC_STAT_AT(motion.debug) == 5900 && EMC_STAT_AT(motion.slag_enable) == 5948,
              "motion record inside EMC_STAT");
// The tool table starts 6176 - 6072 = 104 bytes into the I/O record, and the 5824 bytes from there
// to coolant equal 56 entries of 104 bytes.
static_assert(EMC_STAT_AT(io.tool) == 6072 && EMC_STAT_AT(io.tool.toolTable) == 6176 &&
                  EMC_STAT_AT(io.tool.toolTable[1]) == 6176 + 104 && EMC_STAT_AT(io.coolant) == 12000 &&
                  EMC_STAT_AT(io.aux) == 12104 && EMC_STAT_AT(io.lube) == 12204,
              "I/O record inside EMC_STAT");
#undef EMC_STAT_AT

#pragma GCC diagnostic pop

// ---------------------------------------------------------------------------------------------
// Field routines generated from the tables

void CANON_TOOL_TABLE_update(CMS* cms, CANON_TOOL_TABLE* x) {
#define EMC_ENTRY_ITEM(T, n, off) emcItem(cms, x->n);
#define EMC_ENTRY_IMAGE_ONLY(T, n, off)
  // Row order is the order of the emcItem calls, so swapping two item rows changes the sequence
  // that the CMS object sees.
  EMC_TOOL_TABLE_ENTRY(EMC_ENTRY_ITEM, EMC_ENTRY_IMAGE_ONLY)
#undef EMC_ENTRY_ITEM
#undef EMC_ENTRY_IMAGE_ONLY
}

#define EMC_ITEM(T, n, off) emcItem(cms, n);
#define EMC_IMAGE_ONLY(T, n, off)
// The record updates below call this before handing over their own items, so base members come
// first.
#define EMC_DEFINE_BASE_UPDATE(Base, members) \
  void Base::update(CMS* cms) { members }
EMC_STATUS_BASES(EMC_DEFINE_BASE_UPDATE, EMC_ITEM)
#undef EMC_DEFINE_BASE_UPDATE

#define EMC_ITEMS_N(T, n, off, count) emcItems(cms, n, count);
#define EMC_NO_MEMBER(T, n, off)
#define EMC_NO_MEMBER_N(T, n, off, count)
#define EMC_ORDERED_ITEM(n) emcItem(cms, n);
#define EMC_ORDERED_ITEMS(n, count) emcItems(cms, n, count);

#define EMC_DEFINE_UPDATE(num, name, C, B, img, members) \
  void C::update(CMS* cms) {                             \
    B::update(cms);                                      \
    members                                              \
  }
#define EMC_DEFINE_UPDATE_O(num, name, C, B, img, members, items) \
  void C::update(CMS* cms) {                                      \
    B::update(cms);                                               \
    items                                                         \
  }
#define EMC_HAND_WRITTEN(num, name, C, B, img, ...)

// Expanded twice, as for the commands: X rows hand over their M members in order, XO rows their
// I and IN entries.
EMC_STATUS_RECORDS(EMC_DEFINE_UPDATE, EMC_HAND_WRITTEN, EMC_ITEM, EMC_IMAGE_ONLY, EMC_ITEMS_N, EMC_NO_ITEM,
                   EMC_NO_ITEMS)
EMC_STATUS_RECORDS(EMC_HAND_WRITTEN, EMC_DEFINE_UPDATE_O, EMC_NO_MEMBER, EMC_NO_MEMBER, EMC_NO_MEMBER_N,
                   EMC_ORDERED_ITEM, EMC_ORDERED_ITEMS)
