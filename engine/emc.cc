// Field routines of the command messages and the layout checks of their images.

#include "engine/emc.hh"

// ---------------------------------------------------------------------------------------------
// Layout: the header is the library's; every member lies (offset - 12) bytes past its end, and
// every item lies inside the class's image.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

#define EMC_OFFSET(C, member) __builtin_offsetof(C, member)

// The serial number closes the library's header. Every offset check below counts from this point,
// so a header of another size has to fail here first.
static_assert(EMC_OFFSET(RCS_CMD_MSG, serial_number) + sizeof(int) == emcHeaderSize,
              "command header size");
static_assert(EMC_OFFSET(EMC_AXIS_CMD_MSG, axis) == emcHeaderSize, "axis index follows the header");
static_assert(sizeof(EMC_AXIS_CMD_MSG) == emcNativeSize(4), "axis command base size");

// Three doubles of 8 bytes each. The nine values of a pose follow the same sum: `tran` fills 0 to
// 23, `a` starts at 24, and `w` at 64 ends the record at 72.
static_assert(sizeof(PmCartesian) == 24 && sizeof(PM_CARTESIAN) == 24 && sizeof(CANON_VECTOR) == 24,
              "Cartesian records");
static_assert(sizeof(EmcPose) == 72 && offsetof(EmcPose, a) == 24 && offsetof(EmcPose, w) == 64,
              "EmcPose layout");
static_assert(sizeof(CANON_POSITION) == 72, "CANON_POSITION layout");

static_assert(sizeof(SegmentPara) == 296, "SegmentPara size");
// The record is packed tighter than doubles are by default: `end` at 80 plus 72 bytes puts `turn`
// at 152, and its 4 bytes put `vel` at 156, where natural alignment would move it to 160. The four
// one-byte members at 260 to 263 bring `slope` to 264.
static_assert(offsetof(SegmentPara, line_num) == 4 && offsetof(SegmentPara, start) == 8 &&
                  offsetof(SegmentPara, end) == 80 && offsetof(SegmentPara, turn) == 152 &&
                  offsetof(SegmentPara, vel) == 156 && offsetof(SegmentPara, ini_maxvel) == 164 &&
                  offsetof(SegmentPara, acc) == 172 && offsetof(SegmentPara, dec) == 180 &&
                  offsetof(SegmentPara, jerk1) == 188 && offsetof(SegmentPara, jerk2) == 196 &&
                  offsetof(SegmentPara, jerk3) == 204 && offsetof(SegmentPara, jerk4) == 212 &&
                  offsetof(SegmentPara, acc_pause) == 220 && offsetof(SegmentPara, jerk_pause) == 228 &&
                  offsetof(SegmentPara, currentFeedRate) == 236 &&
                  offsetof(SegmentPara, feed_mode) == 244 && offsetof(SegmentPara, index_g5) == 248 &&
                  offsetof(SegmentPara, slope_AB) == 252 && offsetof(SegmentPara, m_index) == 260 &&
                  offsetof(SegmentPara, m_start) == 261 && offsetof(SegmentPara, m_end) == 262 &&
                  offsetof(SegmentPara, m_now) == 263 && offsetof(SegmentPara, slope) == 264 &&
                  offsetof(SegmentPara, sharpness) == 272 && offsetof(SegmentPara, theta) == 280 &&
                  offsetof(SegmentPara, length) == 288,
              "SegmentPara layout");

// Compares distances past the header, because the native header and the image header differ in
// size. With an image header of 12 bytes, a member listed at offset 16 must lie 4 bytes past the
// native header. The second check keeps the member's whole extent, not just its start, within the
// body. `Self` and `body` come from the namespace that EMC_CHECK_CLASS opens around the members.
#define EMC_CHECK_MEMBER(T, n, off)                                                          \
  static_assert(EMC_OFFSET(Self, n) - emcHeaderSize == (off) - emcImageHeaderSize,         \
                "offset of member " #n);                                                   \
  static_assert((off) - emcImageHeaderSize + emcItemExtent<T>() <= body, "member " #n " inside the image");
// Each class gets a namespace of its own so that `Self` and `body` can be defined anew for every
// row. The expansion holds only compile-time checks and adds no code to the program.
#define EMC_CHECK_CLASS(num, name, C, B, img, flags, members)                               \
  namespace emc_layout_##C {                                                                \
  using Self = C;                                                                           \
  constexpr std::size_t body = (img) - emcImageHeaderSize;                                  \
  static_assert(sizeof(Self) == emcNativeSize(body), "image size of " #C);                \
  members                                                                                   \
  }
// The item list is dropped here: it sets the order of transfer, which has no bearing on the
// layout.
#define EMC_CHECK_CLASS_O(num, name, C, B, img, flags, members, items) \
  EMC_CHECK_CLASS(num, name, C, B, img, flags, members)
#define EMC_NO_ITEM(n)

// The checkers stand in for all three row kinds and both member kinds, so classes with a
// hand-written update and members that travel only with the image are checked as well.
EMC_COMMAND_MESSAGES(EMC_CHECK_CLASS, EMC_CHECK_CLASS_O, EMC_CHECK_CLASS, EMC_CHECK_MEMBER,
                     EMC_CHECK_MEMBER, EMC_NO_ITEM)

#undef EMC_CHECK_CLASS_O
#undef EMC_CHECK_CLASS
#undef EMC_CHECK_MEMBER

#pragma GCC diagnostic pop

// ---------------------------------------------------------------------------------------------
// Shared records

void PmCartesian_update(CMS* cms, PmCartesian* x) {
  // The order of these calls is the order of transfer, and CMS runs the same routine for writing
  // and for reading, so reordering them breaks the exchange with a peer built on the old order.
  cms->update(x->x);
  cms->update(x->y);
  cms->update(x->z);
}

void EmcPose_update(CMS* cms, EmcPose* x) {
  PmCartesian_update(cms, &x->tran);
  cms->update(x->a);
  cms->update(x->b);
  cms->update(x->c);
  cms->update(x->u);
  cms->update(x->v);
  cms->update(x->w);
}

void CANON_VECTOR_update(CMS* cms, CANON_VECTOR* x) {
  cms->update(x->x);
  cms->update(x->y);
  cms->update(x->z);
}

// u, v and w are not handed over.
void CANON_POSITION_update(CMS* cms, CANON_POSITION* x) {
  cms->update(x->x);
  cms->update(x->y);
  cms->update(x->z);
  cms->update(x->a);
  cms->update(x->b);
  cms->update(x->c);
}

// ---------------------------------------------------------------------------------------------
// Field routines generated from the tables

#define EMC_ITEM(T, n, off) emcItem(cms, n);
// Expands to nothing, so such a member is absent from the generated update although its offset was
// checked above.
#define EMC_IMAGE_ONLY(T, n, off)
#define EMC_ORDERED_ITEM(n) emcItem(cms, n);
// Used for rows with an item list: their member list must yield no calls, or each listed item
// would be handed over twice.
#define EMC_NO_MEMBER(T, n, off)

// The base class's fields go first, through the cast to `B`, then the members in table order.
// Moving a row's member in the table therefore changes the order of transfer, even if its offset
// stays the same.
#define EMC_DEFINE_UPDATE(num, name, C, B, img, flags, members) \
  void C::update(CMS* cms) {                                    \
    emcBaseUpdate(static_cast<B*>(this), cms);                  \
    members                                                     \
  }
#define EMC_DEFINE_UPDATE_O(num, name, C, B, img, flags, members, items) \
  void C::update(CMS* cms) {                                             \
    emcBaseUpdate(static_cast<B*>(this), cms);                           \
    items                                                                \
  }
// Emits nothing. The variadic tail lets it absorb rows with and without an item list, so each pass
// below can mute the row kinds it does not define, and no class gets two definitions. A class of
// the third kind needs its update written by hand, as below.
#define EMC_HAND_WRITTEN(num, name, C, B, img, flags, ...)

// Expanded twice so that each row kind sees its own member visitor: rows of kind X hand over
// their M members in order, rows of kind XO their I list.
EMC_COMMAND_MESSAGES(EMC_DEFINE_UPDATE, EMC_HAND_WRITTEN, EMC_HAND_WRITTEN, EMC_ITEM, EMC_IMAGE_ONLY,
                     EMC_NO_ITEM)
EMC_COMMAND_MESSAGES(EMC_HAND_WRITTEN, EMC_DEFINE_UPDATE_O, EMC_HAND_WRITTEN, EMC_NO_MEMBER,
                     EMC_NO_MEMBER, EMC_ORDERED_ITEM)

// All ten segments travel whatever segmentNum says; each segment is followed by its centre
// and normal. dec, acc_pause, jerk_pause, currentFeedRate, index_g5 and slope_AB of a segment
// travel only with the image.
void EMC_TRAJ_READAHEAD_SEGMENT::update(CMS* cms) {
  emcBaseUpdate(static_cast<EMC_TRAJ_CMD_MSG*>(this), cms);
  for (int i = 0; i < EMC_READAHEAD_SEGMENTS; ++i) {
    SegmentPara& s = segmentpara[i];
    // This order is not the order in memory: `end` at offset 80 goes before `start` at 8, and
    // `line_num` before `type`. Sorting the calls by offset would change the exchange.
    emcItem(cms, s.end);
    emcItem(cms, s.start);
    emcItem(cms, s.line_num);
    emcItem(cms, s.type);
    emcItem(cms, s.vel);
    emcItem(cms, s.ini_maxvel);
    emcItem(cms, s.acc);
    emcItem(cms, s.jerk1);
    emcItem(cms, s.jerk2);
    emcItem(cms, s.jerk3);
    emcItem(cms, s.jerk4);
    emcItem(cms, s.feed_mode);
    emcItem(cms, s.turn);
    emcItem(cms, s.slope);
    emcItem(cms, s.sharpness);
    emcItem(cms, s.theta);
    emcItem(cms, s.length);
    emcItem(cms, s.m_index);
    emcItem(cms, s.m_start);
    emcItem(cms, s.m_end);
    emcItem(cms, s.m_now);
    emcItem(cms, center[i]);
    emcItem(cms, normal[i]);
  }
  // The count comes last, after 23 items for each of the ten segments, so code reading the items
  // in order learns it only once all 230 have passed.
  emcItem(cms, segmentNum);
}
