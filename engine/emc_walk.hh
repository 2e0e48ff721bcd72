// Every member of the status message EMC_STAT with its place in the 32-bit image, generated from
// the status tables: for filling a status record member by member, setting one member by its image
// offset, and checking what the neutral encoding carries.
//
// emcWalk(status, v) calls, in image order:
//   v.record(header, number, image, offset)        at each nested record, before its members;
//   v(x, offset, name, part)                        for each number member, x being an int32_t&
//                                                   (enumerations too), uint32_t&, double&,
//                                                   uint8_t& or bool&;
//   v.text(chars, length, offset, name, part)       for each text member;
// where `offset` is the member's offset in the image of EMC_STAT (96 is the first byte after the
// status header), arrays and poses are visited element by element under the member's name, and
// `part` says what carries the member. The status header of EMC_STAT itself is not visited.

#ifndef ENGINE_EMC_WALK_HH
#define ENGINE_EMC_WALK_HH

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/emc.hh"

enum class EmcPart {
  item,    // handed over by the field routines: travels in both encodings
  image,   // travels only with the message image
  header,  // a member of a nested record's header image: written by the task controller, never an item
};

template <class V>
void emcWalkMember(int32_t& x, std::size_t off, const char* name, EmcPart part, V& v) { v(x, off, name, part); }
template <class V>
void emcWalkMember(uint32_t& x, std::size_t off, const char* name, EmcPart part, V& v) { v(x, off, name, part); }
template <class V>
void emcWalkMember(double& x, std::size_t off, const char* name, EmcPart part, V& v) { v(x, off, name, part); }
template <class V>
void emcWalkMember(uint8_t& x, std::size_t off, const char* name, EmcPart part, V& v) { v(x, off, name, part); }
template <class V>
void emcWalkMember(bool& x, std::size_t off, const char* name, EmcPart part, V& v) { v(x, off, name, part); }

template <class E, class V, std::enable_if_t<std::is_enum_v<E>, int> = 0>
void emcWalkMember(E& x, std::size_t off, const char* name, EmcPart part, V& v) {
  static_assert(std::is_same_v<std::underlying_type_t<E>, int32_t>);
  v(reinterpret_cast<int32_t&>(x), off, name, part);
}

template <std::size_t N, class V>
void emcWalkMember(char (&x)[N], std::size_t off, const char* name, EmcPart part, V& v) {
  v.text(x, N, off, name, part);
}

template <class V>
void emcWalkMember(EmcPose& x, std::size_t off, const char* name, EmcPart part, V& v) {
  double* d[] = {&x.tran.x, &x.tran.y, &x.tran.z, &x.a, &x.b, &x.c, &x.u, &x.v, &x.w};
  for (std::size_t i = 0; i < 9; ++i) v(*d[i], off + 8 * i, name, part);
}

// Part of a member marked as an item inside a record of part `outer`.
constexpr EmcPart emcInner(EmcPart outer) { return outer == EmcPart::item ? EmcPart::item : EmcPart::image; }

template <class V>
void emcWalkMember(CANON_TOOL_TABLE& self, std::size_t base, const char*, EmcPart part, V& v) {
#define EMC_WALK_ENTRY_M(T, n, off) emcWalkMember(self.n, base + (off), #n, emcInner(part), v);
#define EMC_WALK_ENTRY_MI(T, n, off) emcWalkMember(self.n, base + (off), #n, EmcPart::image, v);
  EMC_TOOL_TABLE_ENTRY(EMC_WALK_ENTRY_M, EMC_WALK_ENTRY_MI)
#undef EMC_WALK_ENTRY_M
#undef EMC_WALK_ENTRY_MI
}

// Arrays element by element; the first `items` elements keep the array's part, the others travel
// only with the image.
template <class T, std::size_t N, class V, std::enable_if_t<!std::is_same_v<T, char>, int> = 0>
void emcWalkFirst(T (&x)[N], std::size_t items, std::size_t off, const char* name, EmcPart part, V& v) {
  for (std::size_t i = 0; i < N; ++i) {
    emcWalkMember(x[i], off + i * sizeof(T), name, i < items ? part : EmcPart::image, v);
  }
}
template <class T, std::size_t N, class V, std::enable_if_t<!std::is_same_v<T, char>, int> = 0>
void emcWalkMember(T (&x)[N], std::size_t off, const char* name, EmcPart part, V& v) {
  emcWalkFirst(x, N, off, name, part, v);
}

template <class V>
void emcWalkHeader(EmcStatHeader& h, std::size_t base, V& v) {
  constexpr EmcPart p = EmcPart::header;
  v(h.type, base + 0, "type", p);
  v(h.size, base + 4, "size", p);
  v(h.command_type, base + 8, "command_type", p);
  v(h.echo_serial_number, base + 12, "echo_serial_number", p);
  v(h.status, base + 16, "status", p);
  v(h.state, base + 20, "state", p);
  v(h.line, base + 24, "line", p);
  v(h.source_line, base + 28, "source_line", p);
  v.text(h.source_file, sizeof h.source_file, base + 32, "source_file", p);
}

// A nested record reports itself and its header image; EMC_STAT's native header is not visited.
template <class V>
void emcWalkHead(EmcStatHeader& h, NMLTYPE num, std::size_t image, std::size_t base, V& v) {
  v.record(h, num, image, base);
  emcWalkHeader(h, base, v);
}
template <class V>
void emcWalkHead(EMC_STAT_MSG&, NMLTYPE, std::size_t, std::size_t, V&) {}

#define EMC_WALK_M(T, n, off) emcWalkMember(self.n, base + (off), #n, emcInner(part), v);
#define EMC_WALK_MI(T, n, off) emcWalkMember(self.n, base + (off), #n, EmcPart::image, v);
#define EMC_WALK_MN(T, n, off, count) emcWalkFirst(self.n, count, base + (off), #n, emcInner(part), v);
#define EMC_WALK_NO_ITEM(n)
#define EMC_WALK_NO_ITEMS(n, count)

#define EMC_WALK_BASE(Base, members)                                        \
  template <class V>                                                        \
  void emcWalkBase(Base& self, std::size_t base, EmcPart part, V& v) {      \
    members                                                                 \
  }
EMC_STATUS_BASES(EMC_WALK_BASE, EMC_WALK_M)
#undef EMC_WALK_BASE
template <class V>
void emcWalkBase(EMC_STAT_MSG&, std::size_t, EmcPart, V&) {}

#define EMC_WALK_RECORD(num, name, C, B, img, members)                              \
  template <class V>                                                                \
  void emcWalkMember(C& self, std::size_t base, const char*, EmcPart part, V& v) {  \
    emcWalkHead(self, num, img, base, v);                                           \
    emcWalkBase(static_cast<B&>(self), base, part, v);                              \
    members                                                                         \
  }
#define EMC_WALK_RECORD_O(num, name, C, B, img, members, items) EMC_WALK_RECORD(num, name, C, B, img, members)
EMC_STATUS_RECORDS(EMC_WALK_RECORD, EMC_WALK_RECORD_O, EMC_WALK_M, EMC_WALK_MI, EMC_WALK_MN, EMC_WALK_NO_ITEM,
                   EMC_WALK_NO_ITEMS)
#undef EMC_WALK_RECORD
#undef EMC_WALK_RECORD_O
#undef EMC_WALK_M
#undef EMC_WALK_MI
#undef EMC_WALK_MN
#undef EMC_WALK_NO_ITEM
#undef EMC_WALK_NO_ITEMS

// Every member of `status` below its header.
template <class V>
void emcWalk(EMC_STAT& status, V& v) {
  emcWalkMember(status, 0, "", EmcPart::item, v);
}

#endif
