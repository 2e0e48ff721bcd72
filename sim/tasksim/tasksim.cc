#include "sim/tasksim/tasksim.hh"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "engine/emc_walk.hh"

namespace {

// ---------------------------------------------------------------------------------------------
// Describing a command message

void put(std::string& o, int32_t v) { o += std::to_string(v); }
// std::to_string takes the byte as an integer, so 65 prints as 65 and not as the letter A.
void put(std::string& o, uint8_t v) { o += std::to_string(v); }
void put(std::string& o, bool v) { o += v ? "1" : "0"; }
void put(std::string& o, double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  o.append(buf, r.ptr);
}
// Enumerations print as their number, as the int32_t overload writes it.
template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
void put(std::string& o, E v) {
  put(o, static_cast<int32_t>(v));
}
// Text up to its terminator or the end of the member, quoted, other than printable ASCII escaped.
template <std::size_t N>
void put(std::string& o, const char (&x)[N]) {
  o += '"';
  // The length is tested before the character, so a member filled to its last byte without a
  // terminator is not read past its end.
  for (std::size_t i = 0; i < N && x[i]; ++i) {
    // Plain char may be signed; as unsigned char a byte such as 0xE9 compares as 233 and takes the
    // escape branch.
    unsigned char c = static_cast<unsigned char>(x[i]);
    if (c == '"' || c == '\\') {
      o += '\\';
      o += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // An escape is four characters and a terminator, for example \x09 for a tab.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      o += buf;
    } else {
      o += static_cast<char>(c);
    }
  }
  o += '"';
}
// Writes the values in parentheses without blanks, for example (1,2.5,0), so that a pose stays one
// word in the description line.
void putList(std::string& o, std::initializer_list<double> values) {
  o += '(';
  bool first = true;
  for (double v : values) {
    if (!first) o += ',';
    first = false;
    put(o, v);
  }
  o += ')';
}
void put(std::string& o, const PM_CARTESIAN& p) { putList(o, {p.x, p.y, p.z}); }
void put(std::string& o, const EmcPose& p) { putList(o, {p.tran.x, p.tran.y, p.tran.z, p.a, p.b, p.c, p.u, p.v, p.w}); }
void put(std::string& o, const SegmentPara& s) {
  o += "{type=";
  put(o, s.type);
  o += " line=";
  put(o, s.line_num);
  o += " vel=";
  put(o, s.vel);
  o += '}';
}
// Arrays of char are excluded here so that they go to the quoted text overload. Each element goes
// through put again, so arrays of records or nested arrays work as well: three ints print as [1 2
// 3].
template <class T, std::size_t N, std::enable_if_t<!std::is_same_v<T, char>, int> = 0>
void put(std::string& o, const T (&x)[N]) {
  o += '[';
  for (std::size_t i = 0; i < N; ++i) {
    if (i) o += ' ';
    put(o, x[i]);
  }
  o += ']';
}

// The leading blank separates the field from what the line already holds, so fields can be
// appended one after another without tracking which is first.
template <class T>
void field(std::string& o, const char* name, const T& value) {
  o += ' ';
  o += name;
  o += '=';
  put(o, value);
}

// Adds the axis number for commands derived from EMC_AXIS_CMD_MSG and nothing for others. The
// qualified name picks the base's member even if the derived class has its own axis.
template <class C>
void baseFields(std::string& o, const C& m) {
  if constexpr (std::is_base_of_v<EMC_AXIS_CMD_MSG, C>) field(o, "axis", m.EMC_AXIS_CMD_MSG::axis);
}

// ---------------------------------------------------------------------------------------------
// The status members by image offset

// Calls `leaf(kind, length, address, offset, name)` for every member of `s` below its own header.
enum class Kind { Int, UInt, Double, UChar, Bool, Text };
// These words serve twice: set() compares the typed TYPE with them, and its refusals print them.
// Changing one changes the control language.
const char* kindName(Kind k) {
  switch (k) {
    case Kind::Int: return "int";
    case Kind::UInt: return "uint";
    case Kind::Double: return "double";
    case Kind::UChar: return "uchar";
    case Kind::Bool: return "bool";
    case Kind::Text: return "text";
  }
  return "?";
}

// The visitor handed to emcWalk. Its overloads turn the C++ type of a member into a Kind and a
// byte length, so a callback can treat all members through one signature and cast the address back
// by Kind. Record headers are skipped because they are no leaves.
template <class F>
struct Leaves {
  F f;
  void record(EmcStatHeader&, NMLTYPE, std::size_t, std::size_t) {}
  void operator()(int32_t& x, std::size_t off, const char* n, EmcPart p) { f(Kind::Int, 4, &x, off, n, p); }
  void operator()(uint32_t& x, std::size_t off, const char* n, EmcPart p) { f(Kind::UInt, 4, &x, off, n, p); }
  void operator()(double& x, std::size_t off, const char* n, EmcPart p) { f(Kind::Double, 8, &x, off, n, p); }
  void operator()(uint8_t& x, std::size_t off, const char* n, EmcPart p) { f(Kind::UChar, 1, &x, off, n, p); }
  void operator()(bool& x, std::size_t off, const char* n, EmcPart p) { f(Kind::Bool, 1, &x, off, n, p); }
  // Text arrives as a bare pointer, so its capacity must travel beside it.
  void text(char* x, std::size_t len, std::size_t off, const char* n, EmcPart p) { f(Kind::Text, len, x, off, n, p); }
};
// Visits the members in the order of emcWalk, which callers must not take for offset order; the
// constructor sorts for that reason. The callback is copied, so it should keep results through
// captured references or pointers.
template <class F>
void forEachLeaf(EMC_STAT& s, F f) {
  Leaves<F> leaves{f};
  emcWalk(s, leaves);
}

// Clears the whole member first, so no tail of a longer earlier text survives. Text as long as the
// member or longer fills it without a terminator: "abcdef" into four bytes leaves "abcd". Readers
// must therefore bound their scan by the member's length.
void copyText(char* member, std::size_t length, std::string_view text) {
  std::memset(member, 0, length);
  std::memcpy(member, text.data(), std::min(length, text.size()));
}

// ---------------------------------------------------------------------------------------------
// Parsing control lines

std::string_view word(std::string_view& rest) {
  std::size_t start = rest.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  std::size_t end = rest.find_first_of(" \t");
  std::string_view w = rest.substr(0, end);
  // The blank that ended the word stays in rest, because textAfter() removes exactly one. After
  // the keyword of "text  hi" the rest is two blanks and hi, and the message text keeps one of the
  // blanks.
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  return w;
}

// The rest of the line after the one blank that ends the keyword.
std::string_view textAfter(std::string_view rest) {
  if (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t')) rest.remove_prefix(1);
  return rest;
}

// Accepts decimal, or hexadecimal after 0x, so 0x1F gives 31. The whole word must be used up and
// the value must fit T: 12a is refused, and so is 256 for a uint8_t or -1 for an unsigned type.
template <class T>
bool parseInteger(std::string_view s, T& out, int base = 10) {
  if (s.empty()) return false;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  auto r = std::from_chars(s.data(), s.data() + s.size(), out, base);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool parseDouble(std::string_view s, double& out) {
  if (s.empty()) return false;
  // strtod needs a terminated string, which a view into the control line does not give.
  std::string text(s);
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an old ERANGE would otherwise
  // refuse a good number. With the test below, 1e999 is refused.
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && errno != ERANGE;
}

TaskSimReply refused(std::string text) {
  TaskSimReply r;
  r.line = "error: " + text;
  return r;
}

// changed tells the caller that the status record was altered and is to be published; it stays
// false for replies that only post a message or switch a mode.
TaskSimReply accepted(std::string text, bool changed) {
  TaskSimReply r;
  r.ok = true;
  r.line = "ok " + text;
  r.changed = changed;
  return r;
}

constexpr std::size_t kTextMax = 255;  // characters an operator message holds

struct MessageKind {
  const char* keyword;
  NMLTYPE type;
};
// Maps each control keyword to the message type it posts. A type added here also needs a case in
// post() of main.cpp, whose default returns -1 and so turns the reply into an error.
constexpr MessageKind kMessages[] = {
    {"error", EMC_OPERATOR_ERROR_TYPE}, {"text", EMC_OPERATOR_TEXT_TYPE}, {"display", EMC_OPERATOR_DISPLAY_TYPE},
    {"nml-error", 1},                   {"nml-text", 2},                  {"nml-display", 3},
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Describing

#define TS_MEMBER(T, n, off) field(o, #n, m.n);
// The command description leaves out the items that the message list passes through this macro.
#define TS_NO_ITEM(n)
// One case of the switch in describe(). The size is checked before the cast because the field
// writers read every listed member, and a shorter message would be read beyond its end. A short
// message ends the description with its declared size and false.
#define TS_DESCRIBE_CASE(num, C, members)                    \
  case num: {                                                \
    if (size < sizeof(C)) {                                  \
      o += " short: size=" + std::to_string(msg.size);       \
      return false;                                          \
    }                                                        \
    const C& m = static_cast<const C&>(msg);                 \
    baseFields(o, m);                                        \
    members return true;                                     \
  }
// The flags argument of the list is pasted onto TS_DESCRIBE_ to choose between these two: NAMED
// yields a case, NONUM yields nothing, so such an entry adds no label to the switch.
#define TS_DESCRIBE_NAMED(num, C, members) TS_DESCRIBE_CASE(num, C, members)
#define TS_DESCRIBE_NONUM(num, C, members)
#define TS_DESCRIBE(num, name, C, B, img, flags, members) TS_DESCRIBE_##flags(num, C, members)
#define TS_DESCRIBE_O(num, name, C, B, img, flags, members, items) TS_DESCRIBE_##flags(num, C, members)

namespace {

// Appends the description; false when the message is shorter than its class.
bool describe(const NMLmsg& msg, std::size_t size, std::string& o) {
  // Assigns rather than appends, so whatever o held is replaced; the fields follow behind the
  // number and name.
  o = std::to_string(msg.type) + " " + emc_symbol_lookup(static_cast<uint32_t>(msg.type));
  switch (msg.type) {
    EMC_COMMAND_MESSAGES(TS_DESCRIBE, TS_DESCRIBE_O, TS_DESCRIBE, TS_MEMBER, TS_MEMBER, TS_NO_ITEM)
    default:
      // A type without a case has no layout to check against, so it counts as whole, and command()
      // judges it by its symbol name instead.
      o += " size=" + std::to_string(msg.size);
      return true;
  }
}

}  // namespace

// The result of describe() can be dropped here, since a short message is marked in the text
// itself.
std::string taskSimDescribe(const NMLmsg& msg, std::size_t size) {
  std::string o;
  describe(msg, size, o);
  return o;
}

// ---------------------------------------------------------------------------------------------
// Status

namespace {

// Stamps each nested record's number and image size into its header.
struct Stamp {
  // Nested records carry their own type and size, and the size written is that of the image, not
  // sizeof the C++ record.
  void record(EmcStatHeader& h, NMLTYPE type, std::size_t image, std::size_t) {
    h.type = type;
    h.size = static_cast<int32_t>(image);
  }
  template <class T>
  void operator()(T&, std::size_t, const char*, EmcPart) {}
  void text(char*, std::size_t, std::size_t, const char*, EmcPart) {}
};

}  // namespace

// Headers are stamped first, then the start values are set: emergency stop, manual mode, idle
// interpreter. Members not assigned here keep what the EMC_STAT was constructed with.
void taskSimInitialStatus(EMC_STAT& s) {
  Stamp stamp;
  emcWalk(s, stamp);

  s.status = RCS_DONE;
  EMC_TASK_STAT& task = s.task;
  task.mode = EMC_TASK_MODE_MANUAL;
  task.state = EMC_TASK_STATE_ESTOP;
  task.execState = EMC_TASK_EXEC_DONE;
  task.interpState = EMC_TASK_INTERP_IDLE;
  task.programUnits = 2;  // millimetres
  copyText(task.CNC_Version, sizeof task.CNC_Version, "tasksim");

  EMC_TRAJ_STAT& traj = s.motion.traj;
  traj.linearUnits = 1.0;
  traj.angularUnits = 1.0;
  traj.cycleTime = 0.001;
  traj.axes = EMC_AXIS_MAX;
  // Sets one bit per axis from bit 0 up; three axes would give (1 << 3) - 1 = 7.
  traj.axis_mask = (1 << EMC_AXIS_MAX) - 1;
  traj.mode = EMC_TRAJ_MODE_FREE;
  traj.scale = traj.rapid_scale = traj.spindle_scale = 1.0;
  for (int i = 0; i < EMC_AXIS_MAX; ++i) {
    s.motion.axis[i].axis = i;
    s.motion.axis[i].units = 1.0;
  }
  s.io.cycleTime = 0.1;
  // Agrees with the EMC_TASK_STATE_ESTOP set above, so both places report the stop.
  s.io.aux.estop = 1;
}

// One entry of the offset table: where a leaf starts in the status image, how to interpret it and
// how many bytes it holds. The address is not kept, as imageAddress() derives it from the offset.
struct TaskSim::Member {
  std::size_t offset;
  Kind kind;
  std::size_t length;
  const char* name;
};

TaskSim::TaskSim() : status_(std::make_unique<EMC_STAT>()) {
  taskSimInitialStatus(*status_);
  forEachLeaf(*status_, [this](Kind k, std::size_t len, void*, std::size_t off, const char* name, EmcPart) {
    members_.push_back({off, k, len, name});
  });
  // memberAt() searches by bisection and needs ascending offsets. The table is not altered after
  // this, so pointers into it stay good for the life of the object.
  std::sort(members_.begin(), members_.end(), [](const Member& a, const Member& b) { return a.offset < b.offset; });
}

// Defined here, where Member is a complete type, because destroying members_ requires that.
TaskSim::~TaskSim() = default;

void TaskSim::heartbeat() { ++status_->task.heartbeat; }

// Gives every numeric member outside the header part the same new count, so one published status
// is uniform and differs from the one before. Narrow members keep the low bits: at count 300 a
// uint8_t holds 44. Flags and texts stay as they were.
void TaskSim::churn() {
  uint32_t n = ++count_;
  forEachLeaf(*status_, [n](Kind k, std::size_t, void* x, std::size_t, const char*, EmcPart part) {
    if (part == EmcPart::header) return;
    switch (k) {
      case Kind::Int: *static_cast<int32_t*>(x) = static_cast<int32_t>(n); break;
      case Kind::UInt: *static_cast<uint32_t*>(x) = n; break;
      case Kind::Double: *static_cast<double*>(x) = n; break;
      case Kind::UChar: *static_cast<uint8_t*>(x) = static_cast<uint8_t>(n); break;
      case Kind::Bool:
      case Kind::Text: break;
    }
  });
}

// Converts an image offset to an address in the C++ record by exchanging one header size for the
// other. With a header of 16 bytes in the image and 24 in memory, offset 20 would be byte 28 of
// the object. This relies on both layouts agreeing after the header, and the offset must not lie
// inside the image header.
unsigned char* TaskSim::imageAddress(std::size_t offset) {
  return reinterpret_cast<unsigned char*>(status_.get()) + emcStatHeaderSize + offset - emcStatImageHeaderSize;
}

// Finds a member by its first byte. For a double at offset 40, asking for 44 lands on the next
// entry, whose offset differs, and gives null.
const TaskSim::Member* TaskSim::memberAt(std::size_t offset) const {
  auto it = std::lower_bound(members_.begin(), members_.end(), offset,
                             [](const Member& m, std::size_t off) { return m.offset < off; });
  return it != members_.end() && it->offset == offset ? &*it : nullptr;
}

// Describes the message, acknowledges it in the status and applies the few commands that have a
// visible effect. The status is complete on return, and the caller publishes it.
TaskSimCommand TaskSim::command(const NMLmsg& msg, std::size_t size) {
  TaskSimCommand out;
  bool whole = describe(msg, size, out.line);
  // Known means that the symbol table has a name for the type, not that the switch below handles
  // it; a named command without a case is still answered RCS_DONE.
  out.known = std::strcmp(emc_symbol_lookup(static_cast<uint32_t>(msg.type)), "UNKNOWN") != 0;
  EMC_STAT& s = *status_;
  s.command_type = msg.type;
  // The serial number lies beyond the plain NMLmsg header, so it is read when the message is long
  // enough to contain it and echoed as 0 otherwise.
  s.echo_serial_number = size >= sizeof(RCS_CMD_MSG) ? static_cast<const RCS_CMD_MSG&>(msg).serial_number : 0;
  s.status = out.known ? RCS_DONE : RCS_ERROR;
  // A truncated command still has its type echoed, but is reported as an error and must not reach
  // the casts in the switch.
  if (!whole) {
    s.status = RCS_ERROR;
    return out;
  }
  switch (msg.type) {
    case EMC_TASK_SET_STATE_TYPE:
      s.task.state = static_cast<const EMC_TASK_SET_STATE&>(msg).state;
      break;
    case EMC_TASK_SET_MODE_TYPE:
      s.task.mode = static_cast<const EMC_TASK_SET_MODE&>(msg).mode;
      break;
    case EMC_TRAJ_SET_SCALE_TYPE:
      s.motion.traj.scale = static_cast<const EMC_TRAJ_SET_SCALE&>(msg).scale;
      break;
    case EMC_TRAJ_SET_RAPID_SCALE_TYPE:
      s.motion.traj.rapid_scale = static_cast<const EMC_TRAJ_SET_RAPID_SCALE&>(msg).scale;
      break;
    case EMC_TRAJ_SET_SPINDLE_SCALE_TYPE:
      s.motion.traj.spindle_scale = static_cast<const EMC_TRAJ_SET_SPINDLE_SCALE&>(msg).scale;
      break;
    case EMC_TRAJ_SET_TELEOP_ENABLE_TYPE:
      s.motion.traj.mode =
          static_cast<const EMC_TRAJ_SET_TELEOP_ENABLE&>(msg).enable ? EMC_TRAJ_MODE_TELEOP : EMC_TRAJ_MODE_FREE;
      break;
    case EMC_TASK_PLAN_OPEN_TYPE: {
      const char* file = static_cast<const EMC_TASK_PLAN_OPEN&>(msg).file;
      // strnlen bounds the scan by the size of the status member, so at most that many characters
      // are taken; copyText clears the rest of an earlier file name.
      copyText(s.task.file, sizeof s.task.file, std::string_view(file, strnlen(file, sizeof s.task.file)));
      break;
    }
    case EMC_TASK_PLAN_EXECUTE_TYPE: {
      const char* command = static_cast<const EMC_TASK_PLAN_EXECUTE&>(msg).command;
      copyText(s.task.command, sizeof s.task.command,
               std::string_view(command, strnlen(command, sizeof s.task.command)));
      break;
    }
    default:
      break;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Control lines

TaskSimReply TaskSim::control(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  // word() eats from rest while line stays whole for quoting in the refusals.
  std::string_view rest = line;
  std::string_view keyword = word(rest);

  if (keyword == "set") return set(rest);
  if (keyword == "fill") {
    if (!word(rest).empty()) return refused("fill takes nothing after it");
    // Gives each member a value derived from its own offset, so a reader can tell which member it
    // got. At offset 300 an int holds 300, a double 300.5, a uint8_t 44 (300 - 256), a bool false
    // and a text "m300".
    forEachLeaf(*status_, [](Kind k, std::size_t len, void* x, std::size_t off, const char*, EmcPart part) {
      if (part == EmcPart::header) return;
      switch (k) {
        case Kind::Int: *static_cast<int32_t*>(x) = static_cast<int32_t>(off); break;
        case Kind::UInt: *static_cast<uint32_t*>(x) = static_cast<uint32_t>(off); break;
        case Kind::Double: *static_cast<double*>(x) = off + 0.5; break;
        case Kind::UChar: *static_cast<uint8_t*>(x) = static_cast<uint8_t>(off); break;
        case Kind::Bool: *static_cast<bool*>(x) = off & 1; break;
        case Kind::Text: copyText(static_cast<char*>(x), len, "m" + std::to_string(off)); break;
      }
    });
    return accepted("fill", true);
  }
  if (keyword == "churn") {
    std::string_view arg = word(rest);
    if (arg.empty() || arg == "on") {
      // Only the switch is set here; the main loop sees it through churning() and then calls
      // churn() and publishes on every pass.
      churning_ = true;
      return accepted("churn", false);
    }
    if (arg == "off") {
      churning_ = false;
      return accepted("churn off", false);
    }
    return refused("churn takes nothing, on or off, not '" + std::string(arg) + "'");
  }
  for (const MessageKind& m : kMessages) {
    if (keyword != m.keyword) continue;
    std::string_view text = textAfter(rest);
    // Refused here because writeText() in main.cpp would cut a text that is too long without
    // saying so.
    if (text.size() > kTextMax) {
      return refused(std::string(m.keyword) + ": the text has " + std::to_string(text.size()) +
                     " characters; the message holds " + std::to_string(kTextMax));
    }
    TaskSimReply r = accepted(std::string(m.keyword) + " " + std::to_string(m.type), false);
    // The message is handed to the caller, which writes it and replaces the ok line if the channel
    // refuses it.
    r.post = TaskSimPost{m.type, std::string(text), false};
    return r;
  }
  if (keyword == "raw" || keyword == "raw-status") {
    const bool status = keyword == "raw-status";
    // The declarators are evaluated from left to right, so the three words are taken in the order
    // typed; missing ones come out empty.
    std::string_view typeWord = word(rest), sizeWord = word(rest), fillWord = word(rest);
    TaskSimPost p{0, {}, true};
    // The size may be left out for raw but not for raw-status; main.cpp reads a size of 0 as the
    // NMLmsg header plus 256 bytes. A given size must cover that header and may not exceed the
    // largest body RawMessage has room for. The last word() catches surplus arguments.
    bool ok = parseInteger(typeWord, p.type) && (!status || !sizeWord.empty()) &&
              (sizeWord.empty() || (parseInteger(sizeWord, p.size) && p.size >= static_cast<long>(sizeof(NMLmsg)) &&
                                    p.size <= kTaskSimRawMax)) &&
              (fillWord.empty() || parseInteger(fillWord, p.fill)) && word(rest).empty();
    if (!ok) {
      return refused(std::string(keyword) + (status ? " takes TYPE SIZE [FILL]" : " takes TYPE [SIZE [FILL]]") +
                     ", a size from " + std::to_string(sizeof(NMLmsg)) + " to " + std::to_string(kTaskSimRawMax) +
                     ", not '" + std::string(textAfter(line.substr(keyword.size()))) + "'");
    }
    TaskSimReply r = accepted(std::string(keyword) + " " + std::to_string(p.type), false);
    if (status) {
      r.statusPost = p;
      // Without this the next heartbeat, at most about 100 ms later, would overwrite the raw
      // message in the status buffer.
      r.publishing = false;
    } else {
      r.post = p;
    }
    return r;
  }
  if (keyword == "publish") {
    if (!word(rest).empty()) return refused("publish takes nothing after it");
    // The caller applies publishing before it looks at changed, so the current status goes out at
    // once and replaces a raw one.
    TaskSimReply r = accepted("publish", true);
    r.publishing = true;
    return r;
  }
  if (keyword == "commands") {
    std::string_view arg = word(rest);
    if ((arg != "hold" && arg != "read") || !word(rest).empty())
      return refused("commands takes hold or read, not '" + std::string(textAfter(line.substr(8))) + "'");
    TaskSimReply r = accepted("commands " + std::string(arg), false);
    // While this is false the main loop does not read emcCommand, so what a sender writes stays in
    // the buffer until "commands read".
    r.reading = arg == "read";
    return r;
  }
  if (keyword.empty()) return refused("empty control line");
  return refused("unknown control line '" + std::string(line) +
                 "'; expected set, fill, churn, error, text, display, nml-error, nml-text, nml-display, raw, "
                 "raw-status, publish or commands");
}

// Checks offset, type, member and value in that order, and writes only when all of them fit, so a
// refused line leaves the status untouched.
TaskSimReply TaskSim::set(std::string_view args) {
  std::string_view offsetWord = word(args);
  std::string_view typeWord = word(args);
  if (offsetWord.empty() || typeWord.empty()) return refused("set: expected OFFSET TYPE VALUE");
  std::size_t offset = 0;
  if (!parseInteger(offsetWord, offset)) return refused("set: the offset must be a number, not '" + std::string(offsetWord) + "'");
  // Keeps the offset within the range imageAddress() can convert; the message header is out of
  // reach of set.
  if (offset < emcStatImageHeaderSize || offset >= emcStatImageSize) {
    return refused("set: offset " + std::to_string(offset) + " is outside the status record (" +
                   std::to_string(emcStatImageHeaderSize) + " to " + std::to_string(emcStatImageSize - 1) + ")");
  }
  std::optional<Kind> kind;
  for (Kind k : {Kind::Int, Kind::UInt, Kind::Double, Kind::UChar, Kind::Bool, Kind::Text}) {
    if (typeWord == kindName(k)) kind = k;
  }
  if (!kind) return refused("set: unknown type '" + std::string(typeWord) + "' (int, uint, double, uchar, bool, text)");
  const Member* m = memberAt(offset);
  if (!m) return refused("set: no member starts at offset " + std::to_string(offset));
  // The type is asked for although the table knows it: a mismatch shows that the sender's idea of
  // the layout differs, and is refused before any bytes change.
  if (m->kind != *kind) {
    return refused("set: the member at offset " + std::to_string(offset) + " (" + m->name + ") is " + kindName(m->kind) +
                   ", not " + kindName(*kind));
  }

  // Taken before word() consumes args, so a text value keeps its inner and trailing blanks. The
  // other kinds take a single word instead.
  std::string_view text = textAfter(args);
  std::string_view value = text;
  if (*kind != Kind::Text) {
    value = word(args);
    if (!word(args).empty()) return refused("set: one value only, after the type");
  }
  unsigned char* at = imageAddress(offset);
  auto bad = [&] { return refused("set: '" + std::string(value) + "' is no " + kindName(*kind) + " value"); };
  // The numeric and bool cases parse into a local variable first and copy it to the member after
  // the parse succeeded.
  switch (*kind) {
    case Kind::Int: {
      int32_t v;
      if (!parseInteger(value, v)) return bad();
      std::memcpy(at, &v, sizeof v);
      break;
    }
    case Kind::UInt: {
      uint32_t v;
      if (!parseInteger(value, v)) return bad();
      std::memcpy(at, &v, sizeof v);
      break;
    }
    case Kind::Double: {
      double v;
      if (!parseDouble(value, v)) return bad();
      std::memcpy(at, &v, sizeof v);
      break;
    }
    case Kind::UChar: {
      uint8_t v;
      if (!parseInteger(value, v)) return bad();
      *at = v;
      break;
    }
    case Kind::Bool: {
      bool v;
      if (value == "1" || value == "true") v = true;
      else if (value == "0" || value == "false") v = false;
      else return bad();
      std::memcpy(at, &v, 1);
      break;
    }
    case Kind::Text:
      // A text of exactly the member's length is accepted and stored without a terminator.
      if (text.size() > m->length) {
        return refused("set: the text has " + std::to_string(text.size()) + " characters; " + m->name + " holds " +
                       std::to_string(m->length));
      }
      copyText(reinterpret_cast<char*>(at), m->length, text);
      break;
  }
  return accepted("set " + std::to_string(offset) + " " + m->name, true);
}
