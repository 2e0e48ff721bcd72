// NML message vocabulary of the task controller: the command message classes, the shared
// pose and Cartesian records, the type numbers and names, and the format function that the
// NML library calls to put a message into the neutral encoding or take it out of it.
//
// The status message EMC_STAT and the records nested in it follow the command classes.
//
// Each message has two forms. The message image is the record as it lies in memory: the
// library's native header (NMLmsg + RCS_CMD_MSG), then the class's members exactly as the
// 32-bit x86 image lays them out after its 12-byte header (4-byte packing, fixed-width
// members). The neutral
// encoding is the header, which the library encodes itself, followed by the items that the
// class's field routine `update(CMS*)` hands to the library's encoder/decoder.
//
// The classes are generated from the tables in emc_msg_table.hh.

#ifndef ENGINE_EMC_HH
#define ENGINE_EMC_HH

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "cmd_msg.hh"  // RCS_CMD_MSG, NMLmsg (libnml)
#include "cms.hh"      // CMS
#include "posemath.h"  // PmCartesian, PM_CARTESIAN
#include "stat_msg.hh" // RCS_STAT_MSG (libnml)

#include "engine/emc_msg_table.hh"

// ---------------------------------------------------------------------------------------------
// Header

// The command header as the library lays it out natively: NMLmsg's type (4 bytes, then 4 of
// padding) and size (a long), then RCS_CMD_MSG's serial_number (4). A class's own members
// start right after serial_number (checked in emc.cc).
constexpr std::size_t emcHeaderSize = 20;
// Size of the header in the 32-bit image that the tables give offsets in.
constexpr std::size_t emcImageHeaderSize = 12;

// Native size of a class whose members take `body` bytes of the 32-bit image after the header.
constexpr std::size_t emcNativeSize(std::size_t body) { return emcHeaderSize + body; }

// ---------------------------------------------------------------------------------------------
// Enumerations (4-byte ints; no member has the value 0)

enum EMC_TASK_MODE_ENUM : int32_t {
  EMC_TASK_MODE_MANUAL = 1,
  EMC_TASK_MODE_AUTO = 2,
  EMC_TASK_MODE_MDI = 3,
};

enum EMC_TASK_STATE_ENUM : int32_t {
  EMC_TASK_STATE_ESTOP = 1,
  EMC_TASK_STATE_ESTOP_RESET = 2,
  EMC_TASK_STATE_OFF = 3,
  EMC_TASK_STATE_ON = 4,
  EMC_TASK_STATE_RESET = 5,
};

enum EMC_TASK_EXEC_ENUM : int32_t {
  EMC_TASK_EXEC_ERROR = 1,
  EMC_TASK_EXEC_DONE = 2,
  EMC_TASK_EXEC_WAITING_FOR_MOTION = 3,
  EMC_TASK_EXEC_WAITING_FOR_MOTION_QUEUE = 4,
  EMC_TASK_EXEC_WAITING_FOR_IO = 5,
  EMC_TASK_EXEC_WAITING_FOR_MOTION_AND_IO = 7,
  EMC_TASK_EXEC_WAITING_FOR_DELAY = 8,
  EMC_TASK_EXEC_WAITING_FOR_SYSTEM_CMD = 9,
  EMC_TASK_EXEC_WAITING_FOR_SPINDLE_ORIENTED = 10,
};

enum EMC_TASK_INTERP_ENUM : int32_t {
  EMC_TASK_INTERP_IDLE = 1,
  EMC_TASK_INTERP_READING = 2,
  EMC_TASK_INTERP_PAUSED = 3,
  EMC_TASK_INTERP_WAITING = 4,
};

enum EMC_TRAJ_MODE_ENUM : int32_t {
  EMC_TRAJ_MODE_FREE = 1,
  EMC_TRAJ_MODE_COORD = 2,
  EMC_TRAJ_MODE_TELEOP = 3,
};

#pragma pack(push, 4)

// ---------------------------------------------------------------------------------------------
// Shared records

// Nine-axis pose: the Cartesian part, then the rotary and auxiliary axes.
struct EmcPose {
  PmCartesian tran;
  double a, b, c;
  double u, v, w;
};

struct CANON_VECTOR {
  double x, y, z;
};

struct CANON_POSITION {
  double x, y, z;
  double a, b, c;
  double u, v, w;
};

// One segment of a read-ahead batch (EMC_TRAJ_READAHEAD_SEGMENT).
struct SegmentPara {
  int32_t type;
  int32_t line_num;
  EmcPose start;
  EmcPose end;
  int32_t turn;
  double vel;
  double ini_maxvel;
  double acc;
  double dec;
  double jerk1;
  double jerk2;
  double jerk3;
  double jerk4;
  double acc_pause;
  double jerk_pause;
  double currentFeedRate;
  int32_t feed_mode;
  int32_t index_g5;
  double slope_AB;
  uint8_t m_index;
  uint8_t m_start;
  uint8_t m_end;
  uint8_t m_now;
  double slope;
  double sharpness;
  double theta;
  double length;
};

constexpr int EMC_READAHEAD_SEGMENTS = 10;

void PmCartesian_update(CMS* cms, PmCartesian* x);
void EmcPose_update(CMS* cms, EmcPose* x);
void CANON_VECTOR_update(CMS* cms, CANON_VECTOR* x);
void CANON_POSITION_update(CMS* cms, CANON_POSITION* x);

// ---------------------------------------------------------------------------------------------
// Items: how each member type is handed to the encoder/decoder.

inline void emcItem(CMS* cms, int32_t& x) { cms->update(x); }
inline void emcItem(CMS* cms, uint32_t& x) { cms->update(x); }
inline void emcItem(CMS* cms, double& x) { cms->update(x); }
inline void emcItem(CMS* cms, uint8_t& x) { cms->update(x); }
inline void emcItem(CMS* cms, bool& x) { cms->update(x); }
inline void emcItem(CMS* cms, PmCartesian& x) { PmCartesian_update(cms, &x); }
inline void emcItem(CMS* cms, EmcPose& x) { EmcPose_update(cms, &x); }
inline void emcItem(CMS* cms, PM_CARTESIAN& x) { cms->update(x); }

// An enumeration travels as an int array of length 1. The library accepts only items that lie
// inside the message, so the member itself is handed over.
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
inline void emcItem(CMS* cms, E& x) {
  static_assert(sizeof(E) == sizeof(int) && std::is_same_v<std::underlying_type_t<E>, int32_t>);
  cms->update(reinterpret_cast<int*>(&x), 1);
}

// Number of image bytes an item of type T covers. A 255-character text is handed over with
// the byte that follows it (padding in every class that has one).
template <class T>
constexpr std::size_t emcItemExtent() {
  return std::is_same_v<T, char[255]> ? 256 : sizeof(T);
}

template <std::size_t N>
inline void emcItem(CMS* cms, char (&x)[N]) {
  cms->update(x, static_cast<unsigned int>(emcItemExtent<char[N]>()));
}
template <std::size_t N>
inline void emcItem(CMS* cms, int32_t (&x)[N]) { cms->update(x, N); }
template <std::size_t N>
inline void emcItem(CMS* cms, double (&x)[N]) { cms->update(x, N); }

// ---------------------------------------------------------------------------------------------
// Family base classes

#define EMC_FAMILY_BASE(Name)                                            \
  class Name : public RCS_CMD_MSG {                                      \
   public:                                                               \
    Name(NMLTYPE t, long s) : RCS_CMD_MSG(t, s) {}                       \
    void update(CMS*) {}                                                 \
  };

EMC_FAMILY_BASE(EMC_CMD_MSG)
EMC_FAMILY_BASE(EMC_TASK_CMD_MSG)
EMC_FAMILY_BASE(EMC_TRAJ_CMD_MSG)
EMC_FAMILY_BASE(EMC_TOOL_CMD_MSG)
EMC_FAMILY_BASE(EMC_IO_CMD_MSG)
EMC_FAMILY_BASE(EMC_SPINDLE_CMD_MSG)
EMC_FAMILY_BASE(EMC_COOLANT_CMD_MSG)
EMC_FAMILY_BASE(EMC_LUBE_CMD_MSG)
EMC_FAMILY_BASE(EMC_AUX_CMD_MSG)
EMC_FAMILY_BASE(EMC_MOTION_CMD_MSG)
EMC_FAMILY_BASE(EMC_BREAK_POINT_CMD_MSG)
#undef EMC_FAMILY_BASE

class EMC_AXIS_CMD_MSG : public RCS_CMD_MSG {
 public:
  EMC_AXIS_CMD_MSG(NMLTYPE t, long s) : RCS_CMD_MSG(t, s) {}
  void update(CMS* cms) { emcItem(cms, axis); }
  int32_t axis;  // index of the axis the command is for
};

// The field routine of a class's base: nothing for classes derived from RCS_CMD_MSG directly.
template <class Base>
inline void emcBaseUpdate(Base* base, CMS* cms) { base->update(cms); }
inline void emcBaseUpdate(RCS_CMD_MSG*, CMS*) {}

// ---------------------------------------------------------------------------------------------
// Message classes and type numbers

template <class T>
using emc_member_t = T;  // lets the tables declare array members as `T name`

#define EMC_TYPE_NUMBER_CASE(num, C) constexpr NMLTYPE C##_TYPE = num;
#define EMC_TYPE_NUMBER_NAMED(num, C) constexpr NMLTYPE C##_TYPE = num;
#define EMC_TYPE_NUMBER_NONUM(num, C)

#define EMC_DECLARE_MEMBER(T, n, off) emc_member_t<T> n;
#define EMC_DECLARE_CLASS(num, name, C, B, img, flags, members)          \
  EMC_TYPE_NUMBER_##flags(num, C) class C : public B {                   \
   public:                                                               \
    C() : B(num, static_cast<long>(sizeof(C))) {}                        \
    void update(CMS* cms);                                               \
    members                                                              \
  };
#define EMC_DECLARE_CLASS_O(num, name, C, B, img, flags, members, items) \
  EMC_DECLARE_CLASS(num, name, C, B, img, flags, members)
#define EMC_NO_ITEM(n)

EMC_COMMAND_MESSAGES(EMC_DECLARE_CLASS, EMC_DECLARE_CLASS_O, EMC_DECLARE_CLASS, EMC_DECLARE_MEMBER,
                     EMC_DECLARE_MEMBER, EMC_NO_ITEM)

#undef EMC_DECLARE_CLASS_O
#undef EMC_DECLARE_CLASS
#undef EMC_DECLARE_MEMBER
#undef EMC_NO_ITEM
#undef EMC_TYPE_NUMBER_CASE
#undef EMC_TYPE_NUMBER_NAMED
#undef EMC_TYPE_NUMBER_NONUM

// ---------------------------------------------------------------------------------------------
// Status message

// The status header as the library lays it out natively: NMLmsg's type, padding and size (a long),
// then RCS_STAT_MSG's members. EMC_STAT's own members start right after it (checked in emc_stat.cc).
constexpr std::size_t emcStatHeaderSize = 104;
// Size of the status header in the 32-bit image that the tables give offsets in.
constexpr std::size_t emcStatImageHeaderSize = 96;
// Image size of EMC_STAT, and its size on this build.
constexpr std::size_t emcStatImageSize = 12312;
constexpr std::size_t emcStatNativeSize = emcStatHeaderSize + emcStatImageSize - emcStatImageHeaderSize;

constexpr int EMC_AXIS_MAX = 9;        // elements of motion.axis
constexpr int CANON_POCKETS_MAX = 56;  // entries of io.tool.toolTable

// RCS_STATUS: what the task controller reports of the command named in a status header.
enum RCS_STATUS : int32_t {
  UNINITIALIZED_STATUS = -1,
  RCS_DONE = 1,
  RCS_EXEC = 2,
  RCS_ERROR = 3,
};

// The status header as the 32-bit image lays it out: the first 96 bytes of every record nested in
// EMC_STAT. The task controller fills it; no field routine hands any of it over.
struct EmcStatHeader {
  NMLTYPE type;
  int32_t size;
  NMLTYPE command_type;
  int32_t echo_serial_number;
  int32_t status;  // RCS_STATUS
  int32_t state;
  int32_t line;
  int32_t source_line;
  char source_file[64];
};

// One tool of the tool table.
struct CANON_TOOL_TABLE {
#define EMC_DECLARE_ENTRY_MEMBER(T, n, off) emc_member_t<T> n;
  EMC_TOOL_TABLE_ENTRY(EMC_DECLARE_ENTRY_MEMBER, EMC_DECLARE_ENTRY_MEMBER)
#undef EMC_DECLARE_ENTRY_MEMBER
};

void CANON_TOOL_TABLE_update(CMS* cms, CANON_TOOL_TABLE* x);

inline void emcItem(CMS* cms, CANON_TOOL_TABLE& x) { CANON_TOOL_TABLE_update(cms, &x); }

// A nested status record is handed over through its own field routine.
template <class R, std::enable_if_t<std::is_base_of_v<EmcStatHeader, R>, int> = 0>
inline void emcItem(CMS* cms, R& x) { x.update(cms); }

// An array of records: every element, one item each.
template <class R, std::size_t N, std::enable_if_t<std::is_class_v<R>, int> = 0>
inline void emcItem(CMS* cms, R (&x)[N]) {
  for (R& e : x) emcItem(cms, e);
}

// The first n elements of an array, one item each.
template <class T, std::size_t N>
inline void emcItems(CMS* cms, T (&x)[N], std::size_t n) {
  for (std::size_t i = 0; i < n && i < N; ++i) emcItem(cms, x[i]);
}

// Bases of the nested records.
#define EMC_DECLARE_MEMBER(T, n, off) emc_member_t<T> n;
#define EMC_DECLARE_STATUS_BASE(Base, members) \
  struct Base : EmcStatHeader {                \
    void update(CMS* cms);                     \
    members                                    \
  };
EMC_STATUS_BASES(EMC_DECLARE_STATUS_BASE, EMC_DECLARE_MEMBER)
#undef EMC_DECLARE_STATUS_BASE

// Base of EMC_STAT itself, the one status message: the library's status header. Constructing it
// stamps EMC_STAT's number and size and clears the rest (the library's constructor does that).
class EMC_STAT_MSG : public RCS_STAT_MSG {
 public:
  EMC_STAT_MSG();
  void update(CMS*) {}
};

// The records, each after those nested in it. The nested records are plain aggregates; EMC_STAT
// is the message. A record's field routine hands over its body only, so the same routine serves a
// record nested in EMC_STAT and one that travels on its own behind a native status header.
#define EMC_DECLARE_RECORD(num, name, C, B, img, members) \
  constexpr NMLTYPE C##_TYPE = num;                       \
  struct C : B {                                          \
    void update(CMS* cms);                                \
    members                                               \
  };
#define EMC_DECLARE_RECORD_O(num, name, C, B, img, members, items) \
  EMC_DECLARE_RECORD(num, name, C, B, img, members)
#define EMC_DECLARE_MEMBER_N(T, n, off, count) emc_member_t<T> n;
#define EMC_NO_ITEM(n)
#define EMC_NO_ITEMS(n, count)
EMC_STATUS_RECORDS(EMC_DECLARE_RECORD, EMC_DECLARE_RECORD_O, EMC_DECLARE_MEMBER, EMC_DECLARE_MEMBER,
                   EMC_DECLARE_MEMBER_N, EMC_NO_ITEM, EMC_NO_ITEMS)
#undef EMC_DECLARE_RECORD
#undef EMC_DECLARE_RECORD_O
#undef EMC_DECLARE_MEMBER_N
#undef EMC_DECLARE_MEMBER
#undef EMC_NO_ITEM
#undef EMC_NO_ITEMS

// The record of status number `type` in a message buffer: EMC_STAT is the message itself; a
// nested record that travels on its own has its body right after the native status header, where
// the record's own 96-byte header image would end.
template <class R>
R* emcStatusRecord(void* buffer) {
  if constexpr (std::is_base_of_v<NMLmsg, R>) {
    return static_cast<R*>(buffer);
  } else {
    return reinterpret_cast<R*>(static_cast<char*>(buffer) + emcStatHeaderSize - emcStatImageHeaderSize);
  }
}

#pragma pack(pop)

// ---------------------------------------------------------------------------------------------
// Type table

// Name of a type number, or "UNKNOWN". The text is constant and shared.
const char* emc_symbol_lookup(uint32_t type);

// Format function of the command and status channels: runs the field routine of the class of
// `type` on `buffer` with `cms` and returns 1, or returns 0 and touches nothing when `type` has
// no format case.
int emcFormat(NMLTYPE type, void* buffer, CMS* cms);

#endif
